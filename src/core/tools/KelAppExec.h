#pragma once

#include "components/GeneralError.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QProcess;
class QTimer;

class EKelAppExec : public EGeneralError {
 public:
  using EGeneralError::EGeneralError;
};

// The tool folder could not be made the started program's working folder.
class EKelAppExecChDir : public EKelAppExec {
 public:
  using EKelAppExec::EKelAppExec;
};

// The program could not be started, or its end could not be learnt.
class EKelAppExecWinExec : public EKelAppExec {
 public:
  using EKelAppExec::EKelAppExec;
};

// A waited run the user stopped: the program was ended.
class EKelAppExecStopped : public EKelAppExec {
 public:
  using EKelAppExec::EKelAppExec;
};

// The command line as a Windows program's start-up code cuts it into arguments: blanks
// separate them outside double quotes; 2n backslashes before a quote give n backslashes and the
// quote opens or closes a quoted part, 2n+1 give n backslashes and a literal quote; other
// backslashes stand as they are; "" inside a quoted part is a literal quote. The first
// argument, the program name, ends at the first blank, or at the closing quote when it starts
// with one, and knows no escapes.
QStringList SplitWindowsCommandLine(const QString& commandLine);

// A parameter the splitter above gives back unchanged as one argument, whatever the text holds
// (blanks, quotes, backslashes); a plain path comes out as the path in double quotes.
QString QuoteWindowsArgument(const QString& text);

// Starts an outside program with a list of parameters, optionally waits for its end (letting
// the window handle its events meanwhile) and keeps what it wrote to its standard output.
// The parameters are joined into one command line by the quoting rule and the length limit
// below and then cut into arguments as a Windows program would cut them, so a tool receives
// the same arguments here as there. No shell is involved at any point.
class TKelAppExec : public QObject {
  Q_OBJECT

 public:
  enum TLangType : std::uint8_t { ltFrench, ltEnglish, ltItalian };
  enum TPriorityClass : std::uint8_t { pcHigh, pcIdle, pcNormal, pcRealtime };
  enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };

  // The command line never reaches this many characters unless told otherwise; parameters that
  // would make it do so are left out.
  static constexpr int kMaxCommandLine = 8192;
  // FErrNo after a start that went well.
  static constexpr std::uint32_t kNoError = 32;

  explicit TKelAppExec(QObject* parent = nullptr);
  ~TKelAppExec() override;

  bool ChangeDir() const { return FChangeDir; }
  void SetChangeDir(bool value) { FChangeDir = value; }
  bool ExcludeKeywords() const { return FExcludeKeywords; }
  void SetExcludeKeywords(bool value) { FExcludeKeywords = value; }
  QStringList& ExcludeKeywordsList() { return FExcludeKeywordsList; }
  QString ExeName() const { return FExeName; }
  void SetExeName(const QString& value) { FExeName = value; }
  const QStringList& ExeParams() const { return FExeParams; }
  QStringList& ExeParams() { return FExeParams; }
  void SetExeParams(const QStringList& value) { FExeParams = value; }
  QString ExePath() const { return FExePath; }
  // A trailing separator goes, except when the folder is a root ("/", "C:\").
  void SetExePath(const QString& value);
  // The window the program is asked to start in. Kept with the other settings; the tools run
  // here are console programs, so nothing acts on them.
  bool Hide() const { return FHide; }
  void SetHide(bool value) { FHide = value; }
  TLangType LangType() const { return FLangType; }
  void SetLangType(TLangType value) { FLangType = value; }
  TPriorityClass PriorityClass() const { return FPriorClass; }
  void SetPriorityClass(TPriorityClass value) { FPriorClass = value; }
  bool RedirectOutput() const { return FRedirectOutput; }
  void SetRedirectOutput(bool value) { FRedirectOutput = value; }
  bool Wait() const { return FWait; }
  void SetWait(bool value) { FWait = value; }
  Qt::CursorShape WaitCursor() const { return FWaitCursor; }
  void SetWaitCursor(Qt::CursorShape value) { FWaitCursor = value; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState value);
  // The show state the window state stands for: 1 normal, 2 minimised, 3 maximised.
  std::uint16_t Mode() const { return FMode; }
  qsizetype CommandLineLimit() const { return FCommandLineLimit; }
  void SetCommandLineLimit(qsizetype value) { FCommandLineLimit = value; }

  // What a parameter takes of the room the system gives a started program's arguments: each
  // argument it becomes, with its terminator and its pointer.
  static qsizetype ArgumentCost(const QString& parameter);
  // That room, measured the same way: the system's limit less the environment passed on and a
  // margin for the program's name and a tool's switches.
  static qsizetype SystemArgumentSpace();

  // 32 after a good start, the system's error number after a failed one, the exit code after a
  // waited run.
  std::uint32_t ErrNo() const { return FErrNo; }
  // The standard output of the last waited run with RedirectOutput, line by line.
  const QStringList& Output() const { return FOutput; }
  // Its standard error, kept apart so that it never mixes with the lines a command reads.
  const QStringList& ErrorOutput() const { return FErrorOutput; }
  // The process of the last waited run; 0 before one.
  qint64 ProcessId() const { return pHandle; }

  // What the window does while a run is waited for: show the wait cursor, handle pending
  // events, put the cursor back. Without them the wait is a plain wait.
  std::function<void(Qt::CursorShape)> OnWaitBegin;
  std::function<void()> OnWaitEnd;
  std::function<void()> OnProcessEvents;
  // Given, while a waited run with RedirectOutput goes on, the lines of its standard output
  // that came in whole since the last call: a tool that reports file by file shows how far it
  // got.
  std::function<void(const QStringList& lines)> OnOutputLines;
  // Asked while a run is waited for; true ends the program and throws EKelAppExecStopped.
  std::function<bool()> OnStopWanted;
  // Shown when output is to be captured from a run that is not waited for.
  std::function<void(const QString&)> OnWarning;

  void Execute();
  void Clear();
  QString GetCommandLine() const;
  QString GetErrorString() const;
  // The error text for a number in a language: the table of the component.
  static QString ErrorString(std::uint32_t number, TLangType lang);

  // The text the program is started with: the program name, then the quoted parameters as far
  // as they fit under the limit.
  QString BuildCommandLine() const;
  // The program name as the command line shows it (an extension added when only the ".exe"
  // or ".bat" form is in the folder).
  QString ProgramName() const;
  // A parameter in double quotes when it holds a blank and a backslash or a period and no
  // quote; any other parameter as it is.
  static QString QuoteParameter(const QString& parameter);

  // Whether the last program started without waiting is still running. Such a program is
  // started on its own, so it outlives this component and the program if need be.
  bool Running() const { return FDetachedPid != 0; }

 signals:
  // The program last started without waiting has ended.
  void Finished();

 private:
  // The program's file, or empty with the error number in number.
  QString ResolveProgram(const QString& workingFolder, std::uint32_t& number) const;
  void CheckWorkingFolder() const;
  [[noreturn]] void StartFailed(std::uint32_t number);
  void RunWaited(QProcess& process);
  void StartUnwaited(QProcess& process);
  void WatchUnwaited();

  bool FChangeDir = true;
  QStringList FExcludeKeywordsList;
  bool FExcludeKeywords = false;
  std::uint32_t FErrNo = kNoError;
  QString FExeName;
  QString FExePath;
  QStringList FExeParams;
  bool FHide = false;
  TLangType FLangType = ltEnglish;
  std::uint16_t FMode = 1;
  qsizetype FCommandLineLimit = kMaxCommandLine;
  QStringList FOutput;
  TPriorityClass FPriorClass = pcNormal;
  bool FRedirectOutput = false;
  bool FWait = false;
  Qt::CursorShape FWaitCursor = Qt::BusyCursor;
  TWindowState FWindowState = wsNormal;
  qint64 pHandle = 0;
  QStringList FErrorOutput;
  // The program last started without waiting, watched until it ends.
  qint64 FDetachedPid = 0;
  QTimer* FWatch = nullptr;
};
