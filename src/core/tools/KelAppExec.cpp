/*
 * Runs an outside program on this system while keeping the argument handling of a Windows
 * launcher. Execute joins the program name and parameters into one command line (ProgramName,
 * QuoteParameter, the length limit). SplitParameters then cuts everything after the name back into
 * the arguments QProcess receives, so no shell ever sees them. A missing folder or file becomes an
 * exception with an error number before anything starts. A waited run polls the process, handling
 * events, passing whole output lines on and honouring stop requests; an unwaited run is detached,
 * and a timer polls its pid until it is gone, then emits Finished.
 */
#include "tools/KelAppExec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Poll interval of the waited loop: every 20 ms events are handled, finished output lines are
// passed on and a stop request is checked.
constexpr int kPollMilliseconds = 20;
// Interval of the timer that asks whether a detached program is still alive.
constexpr int kWatchMilliseconds = 250;

const QString kRedirectWarning = QStringLiteral(
    "This warning indicates that output will not be redirected properly as Wait property is "
    "equal to False.");

// One row of the error table: a number with its text in the three languages Pick chooses from.
struct TErrorText {
  std::uint32_t Number;
  const char16_t* English;
  const char16_t* French;
  const char16_t* Italian;
};

// Numbers at and above 32 are not errors; numbers missing below have no text.
const std::array<TErrorText, 16> kErrorTexts = {{
    {0, u"System was out of memory, executable file was corrupt, or relocations were invalid",
     u"Le système ne disposait pas d'assez de mémoire, le fichier exécutable était endommagé ou "
     u"les relocalisations n'étaient pas valides",
     u"Memoria di sistema esaurita, file eseguibile danneggiato o rilocazioni non valide"},
    {2, u"File was not found", u"Fichier non trouvé", u"File non trovato"},
    {3, u"Path was not found", u"Chemin non trouvé", u"Percorso non trovato"},
    {5,
     u"Attempt was made to dynamically link to a task, or there was a sharing or "
     u"network-protection error",
     u"Une tentative de liaison dynamique à une tâche a eu lieu, ou une erreur de partage ou de "
     u"protection réseau s'est produite",
     u"Si è tentato di collegare dinamicamente un'attività, oppure si è verificato un errore di "
     u"condivisione o di protezione di rete"},
    {6, u"Library required separate data segments for each task",
     u"La bibliothèque nécessitait des segments de données distincts pour chaque tâche",
     u"La libreria richiedeva segmenti di dati separati per ogni attività"},
    {8, u"There was insufficient memory to start the application",
     u"La mémoire était insuffisante pour démarrer l'application",
     u"Memoria insufficiente per avviare l'applicazione"},
    {10, u"Windows version was incorrect", u"La version de Windows était incorrecte",
     u"Versione di Windows non corretta"},
    {11,
     u"Executable file was invalid. Either it was not a Windows application or there was an "
     u"error in the .EXE image",
     u"Le fichier exécutable n'était pas valide. Soit ce n'était pas une application Windows, "
     u"soit l'image .EXE contenait une erreur",
     u"File eseguibile non valido. Non era un'applicazione Windows oppure l'immagine .EXE "
     u"conteneva un errore"},
    {12, u"Application was designed for a different operating system",
     u"L'application a été conçue pour un autre système d'exploitation",
     u"L'applicazione è stata progettata per un sistema operativo diverso"},
    {13, u"Application was designed for MS-DOS 4.0", u"L'application a été conçue pour MS-DOS 4.0",
     u"L'applicazione è stata progettata per MS-DOS 4.0"},
    {14, u"Type of executable file was unknown", u"Le type du fichier exécutable était inconnu",
     u"Tipo di file eseguibile sconosciuto"},
    {15,
     u"Attempt was made to load a real-mode application (developed for an earlier version of "
     u"Windows)",
     u"Une tentative de chargement d'une application en mode réel (développée pour une version "
     u"antérieure de Windows) a eu lieu",
     u"Si è tentato di caricare un'applicazione in modalità reale (sviluppata per una versione "
     u"precedente di Windows)"},
    {16,
     u"Attempt to load second instance of an executable containing multiple data segments not "
     u"marked read-only",
     u"Tentative de chargement d'une seconde instance d'un exécutable contenant plusieurs "
     u"segments de données non marqués en lecture seule",
     u"Tentativo di caricare una seconda istanza di un eseguibile contenente più segmenti di "
     u"dati non contrassegnati come di sola lettura"},
    {19,
     u"Attempt was made to load a compressed executable file. The file must be decompressed "
     u"before it can be loaded",
     u"Une tentative de chargement d'un fichier exécutable compressé a eu lieu. Le fichier doit "
     u"être décompressé avant de pouvoir être chargé",
     u"Si è tentato di caricare un file eseguibile compresso. Il file deve essere decompresso "
     u"prima di poter essere caricato"},
    {20,
     u"Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this "
     u"application was corrupt",
     u"Le fichier de bibliothèque de liens dynamiques (DLL) n'était pas valide. L'une des DLL "
     u"nécessaires à l'exécution de cette application était endommagée",
     u"File di libreria a collegamento dinamico (DLL) non valido. Una delle DLL necessarie per "
     u"eseguire questa applicazione era danneggiata"},
    {21, u"Application requires 32-bit extensions",
     u"L'application nécessite les extensions 32 bits",
     u"L'applicazione richiede le estensioni a 32 bit"},
}};

// Returns the French or Italian text for those languages; English, and any value not named, falls
// through to the English text.
const char16_t* Pick(const char16_t* english, const char16_t* french, const char16_t* italian,
                     TKelAppExec::TLangType lang) {
  switch (lang) {
    case TKelAppExec::ltFrench:
      return french;
    case TKelAppExec::ltItalian:
      return italian;
    case TKelAppExec::ltEnglish:
      break;
  }
  return english;
}

// Only space and tab separate arguments; a newline stays inside the argument that holds it.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The arguments after the program name, by the rules SplitWindowsCommandLine describes.
QStringList SplitParameters(QStringView text) {
  QStringList arguments;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (true) {
    while (i < n && IsBlank(text[i])) ++i;
    // Only blanks were left, so trailing blanks never produce an empty last argument: "a  " gives
    // just a.
    if (i >= n) break;
    QString argument;
    // The flag flips on every quote that isn't escaped, so blanks inside a quoted part stay in the
    // argument; the quote characters themselves are dropped.
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(text[i]))) {
      // A run of backslashes is counted whole. With three backslashes before a quote, one
      // backslash is kept and, the count being odd, the quote is literal and consumed. With two,
      // one backslash is kept and the quote is left for the branch below to toggle quoting.
      if (text[i] == u'\\') {
        qsizetype slashes = 0;
        while (i < n && text[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && text[i] == u'"') {
          argument += QString(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            argument += u'"';
            ++i;
          }
        } else {
          // Backslashes not followed by a quote stand as written, so C:\dir\file keeps both of its
          // separators.
          argument += QString(slashes, u'\\');
        }
        continue;
      }
      if (text[i] == u'"') {
        // Inside a quoted part a doubled quote gives one literal quote and quoting stays on:
        // "a""b" gives a"b.
        if (quoted && i + 1 < n && text[i + 1] == u'"') {
          argument += u'"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument += text[i];
      ++i;
    }
    // The argument is added even when empty, so a lone "" yields one empty argument.
    arguments << argument;
  }
  return arguments;
}

// True only when the last period lies after the last separator of either kind: "dir.v2/tool" has
// no extension, "tool.exe" has one, and so does a name like ".rc".
bool HasExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot >= 0 && dot > name.lastIndexOf(u'/') && dot > name.lastIndexOf(u'\\');
}

// Decodes in the local 8-bit encoding and treats CRLF, a lone CR and LF alike as line ends. The
// empty piece after a final line end is dropped, so "a\nb\n" gives two lines and an empty buffer
// gives none.
QStringList SplitLines(const QByteArray& bytes) {
  QString text = QString::fromLocal8Bit(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Niceness for a priority class; the raised ones work only with the right to raise.
int Niceness(TKelAppExec::TPriorityClass priority) {
  // pcNormal gives 0, which Execute takes as leaving the priority untouched.
  switch (priority) {
    case TKelAppExec::pcIdle:
      return 19;
    case TKelAppExec::pcHigh:
      return -10;
    case TKelAppExec::pcRealtime:
      return -20;
    case TKelAppExec::pcNormal:
      break;
  }
  return 0;
}

// The wait cursor and whatever else the window shows during a run, put back however it ends.
class TWaitFrame {
 public:
  // Calls begin with the configured cursor at once and keeps end for the destructor. The cursor
  // therefore comes back also when StartFailed or a stop request throws out of RunWaited.
  TWaitFrame(const TKelAppExec& exec, const std::function<void(Qt::CursorShape)>& begin,
             std::function<void()> end)
      : FEnd(std::move(end)) {
    if (begin) begin(exec.WaitCursor());
  }
  ~TWaitFrame() {
    if (FEnd) FEnd();
  }
  TWaitFrame(const TWaitFrame&) = delete;
  TWaitFrame& operator=(const TWaitFrame&) = delete;

 private:
  std::function<void()> FEnd;
};

// A stat file that can't be opened (the process is gone, or there is no /proc) counts as no
// zombie, so WatchUnwaited then relies on its signal probe alone.
bool IsZombie(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  // The state follows the command name, which is in parentheses and may hold anything.
  const qsizetype close = line.lastIndexOf(')');
  // With "123 (a) b) Z ...", lastIndexOf finds the second ')', and close + 2 is the state letter
  // Z.
  return close >= 0 && line.size() > close + 2 && line.at(close + 2) == 'Z';
}

}  // namespace

// Blank input gives an empty list. A quoted name runs to the next quote, or to the end when none
// closes it, and text right after the closing quote starts the parameters: "\"a b\"c d" gives a b,
// c and d.
QStringList SplitWindowsCommandLine(const QString& commandLine) {
  const QStringView text(commandLine);
  qsizetype i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i >= text.size()) return {};
  QString program;
  if (text[i] == u'"') {
    const qsizetype close = text.indexOf(u'"', i + 1);
    const qsizetype end = close < 0 ? text.size() : close;
    program = text.mid(i + 1, end - i - 1).toString();
    i = close < 0 ? end : close + 1;
  } else {
    const qsizetype start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    program = text.mid(start, i - start).toString();
  }
  return QStringList{program} + SplitParameters(text.mid(i));
}

// Always wraps the text in quotes, so empty text becomes "" and survives as an empty argument. A
// quote gets a backslash, and the backslashes before it are doubled: a"b becomes "a\"b".
QString QuoteWindowsArgument(const QString& text) {
  QString quoted = QStringLiteral("\"");
  qsizetype slashes = 0;
  for (const QChar c : text) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    // Backslashes count double only when a quote follows them.
    quoted += QString(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
    slashes = 0;
    quoted += c;
  }
  quoted += QString(slashes * 2, u'\\');
  return quoted + u'"';
}

// The watch timer is a child of this object; it runs only from StartUnwaited until WatchUnwaited
// finds the program gone.
TKelAppExec::TKelAppExec(QObject* parent) : QObject(parent), FWatch(new QTimer(this)) {
  FWatch->setInterval(kWatchMilliseconds);
  connect(FWatch, &QTimer::timeout, this, &TKelAppExec::WatchUnwaited);
}

TKelAppExec::~TKelAppExec() = default;

void TKelAppExec::SetExePath(const QString& value) {
  if (value == FExePath) return;
  FExePath = value;
  // "C:\" and "/" are roots and keep their separator.
  if (FExePath.endsWith(u'\\') && FExePath.size() > 3) FExePath.chop(1);
  // Only one trailing separator goes, so "dir//" becomes "dir/".
  if (FExePath.endsWith(u'/') && FExePath.size() > 1) FExePath.chop(1);
}

void TKelAppExec::SetWindowState(TWindowState value) {
  if (value == FWindowState) return;
  FWindowState = value;
  FMode = value == wsMinimized ? 2 : value == wsMaximized ? 3 : 1;
}

// Resets the error number, the program, its folder, its parameters and both outputs. The switches
// (wait, redirect, priority, language, keyword list) and the limit keep their values.
void TKelAppExec::Clear() {
  FErrNo = kNoError;
  FExeName.clear();
  FExePath.clear();
  FExeParams.clear();
  FOutput.clear();
  FErrorOutput.clear();
}

// A plain join of name and parameters, without quoting, extension lookup or length limit, so it
// can differ from what Execute starts. With exclusion on, a parameter is skipped when it contains
// any non-empty keyword of the list, case-sensitively.
QString TKelAppExec::GetCommandLine() const {
  QString line = FExeName;
  for (const QString& parameter : FExeParams) {
    if (FExcludeKeywords) {
      bool excluded = false;
      for (const QString& keyword : FExcludeKeywordsList)
        if (!keyword.isEmpty() && parameter.contains(keyword, Qt::CaseSensitive)) excluded = true;
      if (excluded) continue;
    }
    line += u' ' + parameter;
  }
  return line;
}

QString TKelAppExec::ErrorString(std::uint32_t number, TLangType lang) {
  // Every number from 32 up reads as no error, exit codes of 32 or more included. A number below
  // 32 without a row gives an empty string, for instance exit code 1 after a waited run.
  if (number >= kNoError)
    return QString::fromUtf16(Pick(u"No error", u"Aucune erreur", u"Nessun errore", lang));
  for (const TErrorText& entry : kErrorTexts)
    if (entry.Number == number)
      return QString::fromUtf16(Pick(entry.English, entry.French, entry.Italian, lang));
  return {};
}

QString TKelAppExec::GetErrorString() const { return ErrorString(FErrNo, FLangType); }

QString TKelAppExec::QuoteParameter(const QString& parameter) {
  // Quotes only when all three tests hold. "My Music\a.mp3" gains quotes; "a b", with no backslash
  // or period, stays as it is. Text already holding a quote is also left alone, so output of
  // QuoteWindowsArgument passes through unchanged.
  const bool quote = parameter.contains(u' ') && !parameter.contains(u'"') &&
                     (parameter.contains(u'\\') || parameter.contains(u'.'));
  return quote ? u'"' + parameter + u'"' : parameter;
}

QString TKelAppExec::ProgramName() const {
  // A name with an extension is used as written, without any check that the file exists.
  if (HasExtension(FExeName)) return FExeName;
  const QString base = FExePath.isEmpty() ? FExeName : FExePath + u'/' + FExeName;
  // Windows finds "name.exe" for "name" by itself and needs ".bat" spelt out; this system does
  // neither, so the name found is the name used.
  if (!FExePath.isEmpty() && !QFileInfo(base).isFile()) {
    for (const char* extension : {".exe", ".bat"})
      if (QFileInfo(base + QLatin1String(extension)).isFile())
        return FExeName + QLatin1String(extension);
  }
  return FExeName;
}

// Parameters are added in order until one would bring the length to the limit or past it. That one
// and every later one are dropped, even shorter ones: with limit 10, "prog" and "abc" give 8
// characters, then 8 + 1 + 5 for "defgh" is 14, so the loop stops.
QString TKelAppExec::BuildCommandLine() const {
  QString line = ProgramName();
  for (const QString& parameter : FExeParams) {
    const QString quoted = QuoteParameter(parameter);
    if (line.size() + 1 + quoted.size() >= FCommandLineLimit) break;
    line += u' ' + quoted;
  }
  return line;
}

// Counts the parameter as the kernel will: QuoteParameter and SplitParameters give the argv
// entries Execute passes, each costing its encoded bytes, a terminating zero and a pointer. With
// 8-byte pointers, "a b" stays unquoted, splits into a and b, and costs (1 + 1 + 8) × 2 = 20.
qsizetype TKelAppExec::ArgumentCost(const QString& parameter) {
  qsizetype cost = 0;
  for (const QString& argument : SplitParameters(QuoteParameter(parameter)))
    cost += QFile::encodeName(argument).size() + 1 + qsizetype(sizeof(char*));
  return cost;
}

qsizetype TKelAppExec::SystemArgumentSpace() {
  // Linux takes at most a quarter of the stack limit, and never more than 6 MiB, for the
  // arguments and the environment together.
  constexpr qsizetype kKernelCeiling = 6 * 1024 * 1024;
  constexpr qsizetype kMargin = 8192;
  const long limit = ::sysconf(_SC_ARG_MAX);
  // When sysconf gives no limit, four times the default command-line length, 32768, is the
  // starting room.
  qsizetype space = limit > 0 ? std::min<qsizetype>(limit, kKernelCeiling) : kMaxCommandLine * 4;
  // Each environment entry is charged like an argument, because the started program inherits the
  // environment.
  for (char** variable = environ; variable && *variable; ++variable)
    space -= qsizetype(std::strlen(*variable)) + 1 + qsizetype(sizeof(char*));
  // The room never drops below kMaxCommandLine, however much the environment takes.
  return std::max<qsizetype>(space - kMargin, kMaxCommandLine);
}

// A missing path gives ENOENT, a file gives ENOTDIR, and a folder that can't be searched gives the
// error from access. The exception carries the system's text for that number.
void TKelAppExec::CheckWorkingFolder() const {
  const QFileInfo folder(FExePath);
  int error = 0;
  if (!folder.isDir())
    error = folder.exists() ? ENOTDIR : ENOENT;
  else if (::access(QFile::encodeName(FExePath).constData(), X_OK) != 0)
    error = errno;
  if (error != 0) throw EKelAppExecChDir(QString::fromLocal8Bit(std::strerror(error)));
}

QString TKelAppExec::ResolveProgram(const QString& workingFolder, std::uint32_t& number) const {
  const QString name = ProgramName();
  QString candidate;
  if (!FExePath.isEmpty()) {
    // Only the configured folder: a tool of the same name elsewhere on the search path is not
    // the one the user chose.
    candidate = QDir(FExePath).absoluteFilePath(name);
  } else if (name.contains(u'/')) {
    // A relative name holding a slash is resolved against the working folder, or the current
    // folder when none is set.
    candidate =
        QDir(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder).absoluteFilePath(name);
  }
  if (candidate.isEmpty()) {
    // A bare name with no configured folder is looked up on the search path; not finding it gives
    // 2.
    candidate = QStandardPaths::findExecutable(name);
    if (candidate.isEmpty()) {
      number = 2;
      return {};
    }
  }
  const QFileInfo file(candidate);
  if (!file.exists()) {
    // A candidate that doesn't exist gives 2 when its folder exists and 3 when the folder itself
    // is missing.
    number = QFileInfo(file.absolutePath()).isDir() ? 2 : 3;
    return {};
  }
  // A folder, or a file without execute permission, gives 5.
  if (!file.isFile() || !file.isExecutable()) {
    number = 5;
    return {};
  }
  return file.absoluteFilePath();
}

// FErrNo is set before the throw, so ErrNo and the exception text report the same number.
void TKelAppExec::StartFailed(std::uint32_t number) {
  FErrNo = number;
  throw EKelAppExecWinExec(GetErrorString());
}

void TKelAppExec::Execute() {
  FOutput.clear();
  FErrorOutput.clear();
  // Only a warning: the run still goes ahead unwaited, and nothing is captured.
  if (FRedirectOutput && !FWait && OnWarning) OnWarning(kRedirectWarning);

  const QString name = ProgramName();
  const QString commandLine = BuildCommandLine();
  QString workingFolder;
  // The folder is checked before the program is resolved, so a bad folder is reported as a folder
  // error rather than as a missing file.
  if (FChangeDir && !FExePath.isEmpty()) {
    CheckWorkingFolder();
    workingFolder = FExePath;
  }
  std::uint32_t number = kNoError;
  const QString program = ResolveProgram(workingFolder, number);
  if (program.isEmpty()) StartFailed(number);

  QProcess process;
  process.setProgram(program);
  // The arguments are the command line minus the program name, so quoting and the length limit
  // apply exactly as on the command line. ProgramName must give the same text here as inside
  // BuildCommandLine for this cut to land after the name.
  process.setArguments(SplitParameters(QStringView(commandLine).mid(name.size())));
  if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
  // Standard input is the null device, so a tool that asks for input reads end-of-file instead of
  // waiting for it.
  process.setStandardInputFile(QProcess::nullDevice());
  const int niceness = Niceness(FPriorClass);
  if (niceness != 0)
    process.setChildProcessModifier([niceness] { ::setpriority(PRIO_PROCESS, 0, niceness); });
  if (FWait)
    RunWaited(process);
  else
    StartUnwaited(process);
}

void TKelAppExec::RunWaited(QProcess& process) {
  // Without redirection the child writes straight to this program's own output and error.
  if (FRedirectOutput)
    process.setProcessChannelMode(QProcess::SeparateChannels);
  else
    process.setProcessChannelMode(QProcess::ForwardedChannels);
  const TWaitFrame frame(*this, OnWaitBegin, OnWaitEnd);
  process.start();
  // A failed start gives 11 when the resolved file exists and 2 otherwise.
  if (!process.waitForStarted(-1)) StartFailed(QFileInfo::exists(process.program()) ? 11 : 2);
  FErrNo = kNoError;
  pHandle = process.processId();
  if (OnProcessEvents) OnProcessEvents();
  QByteArray output;
  qsizetype told = 0;  // how much of the output OnOutputLines has been given
  const auto takeOutput = [&] {
    if (!FRedirectOutput || !OnOutputLines) return;
    output += process.readAllStandardOutput();
    // Only text up to the last newline is passed on. With "a\nb\nc" buffered and told at 0, end is
    // 4: a and b go out, told becomes 4, and c waits for its newline or the end of the run.
    const qsizetype end = output.lastIndexOf('\n') + 1;
    if (end <= told) return;
    const qsizetype start = std::exchange(told, end);
    OnOutputLines(SplitLines(output.mid(start, end - start)));
  };
  // Standard output and error are read into their buffers while this waits, so a talkative
  // program never blocks on a full pipe.
  while (!process.waitForFinished(kPollMilliseconds)) {
    // A process already gone ends the loop even when waitForFinished did not report the end.
    if (process.state() == QProcess::NotRunning) break;
    takeOutput();
    if (OnProcessEvents) OnProcessEvents();
    // A stop kills the program, waits for it without limit and throws; FErrNo keeps the value set
    // after the start.
    if (OnStopWanted && OnStopWanted()) {
      process.kill();
      process.waitForFinished(-1);
      throw EKelAppExecStopped(QStringLiteral("%1 was stopped before it ended.")
                                   .arg(QFileInfo(process.program()).fileName()));
    }
  }
  // A program ended by a signal reports 128 and the signal's number, as shells do.
  FErrNo = process.exitStatus() == QProcess::CrashExit
               ? 128u + static_cast<std::uint32_t>(process.exitCode())
               : static_cast<std::uint32_t>(process.exitCode());
  if (FRedirectOutput) {
    // After the end, what is left in the pipe is read and the rest, final line without newline
    // included, goes to OnOutputLines, so each line is passed once. FOutput holds the whole output
    // even with no callback, since takeOutput then reads nothing and the read below takes it all.
    takeOutput();
    output += process.readAllStandardOutput();
    if (OnOutputLines && told < output.size()) OnOutputLines(SplitLines(output.mid(told)));
    FOutput = SplitLines(output);
    FErrorOutput = SplitLines(process.readAllStandardError());
  }
}

void TKelAppExec::StartUnwaited(QProcess& process) {
  // Nobody reads the pipes of a program that is not waited for; it writes where we write.
  qint64 pid = 0;
  if (!process.startDetached(&pid)) StartFailed(QFileInfo::exists(process.program()) ? 11 : 2);
  FErrNo = kNoError;
  // A new unwaited start replaces the watched pid, so only the latest program is followed and
  // reported by Finished.
  FDetachedPid = pid;
  FWatch->start();
}

void TKelAppExec::WatchUnwaited() {
  if (FDetachedPid == 0) {
    FWatch->stop();
    return;
  }
  // Started on its own, the program is no child of ours: it is gone when no signal reaches it,
  // or when it waits as a zombie for a first process that does not reap.
  const bool alive = ::kill(static_cast<pid_t>(FDetachedPid), 0) == 0 || errno == EPERM;
  if (alive && !IsZombie(FDetachedPid)) return;
  // Cleared before the signal, so receivers of Finished already see Running() as false.
  FDetachedPid = 0;
  FWatch->stop();
  emit Finished();
}
