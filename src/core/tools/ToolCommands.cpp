#include "tools/ToolCommands.h"

#include "catalogue/ApplicationState.h"
#include "catalogue/StopProtocol.h"
#include "components/KelFileFind.h"
#include "options/OptionValues.h"
#include "prompts/UserPrompt.h"

#include <QLocale>
#include <QSet>

#include <cmath>

namespace {

// The gain MP3Gain's target volume is measured from.
constexpr int kReferenceVolume = 89;

void Configure(TKelAppExec& exec, const QString& program, bool capture) {
  exec.SetExeName(program);
  exec.SetRedirectOutput(capture);
  exec.SetWait(capture);
  exec.SetHide(true);
  exec.SetChangeDir(true);
  exec.SetWaitCursor(Qt::WaitCursor);
  exec.OnProcessEvents = ProcessPendingEvents;
}

}  // namespace

int CountMP3valWarnings(const QStringList& lines) {
  int count = 0;
  for (const QString& line : lines)
    if (line.startsWith(QLatin1String("WARNING"))) ++count;
  return count;
}

int MP3GainChange(const QStringList& lines, int defaultVolume) {
  if (lines.size() < 2) return 0;
  const QStringList fields = lines.last().split(u'\t');
  if (fields.size() < 3 || fields[0] != QLatin1String("\"Album\"")) return 0;
  bool ok = false;
  const double gain = QLocale::c().toDouble(fields[2].trimmed(), &ok);
  // A value that is no number asks for no change rather than for a wrong one.
  if (!ok || !std::isfinite(gain) || std::fabs(gain) > 1000) return 0;
  // Halves go to the even neighbour.
  return static_cast<int>(std::nearbyint(gain)) + defaultVolume - kReferenceVolume;
}

QString ToolPathParameter(const QString& path) { return QuoteWindowsArgument(path); }

// Marks a tool command as running for as long as it lasts, however it ends.
class TToolCommands::TRunFrame {
 public:
  explicit TRunFrame(TToolCommands& owner) : FOwner(owner) {
    FOwner.FCommandRunning = true;
    emit FOwner.RunningChanged(true);
  }
  ~TRunFrame() {
    FOwner.FCommandRunning = false;
    emit FOwner.RunningChanged(FOwner.Running());
  }
  TRunFrame(const TRunFrame&) = delete;
  TRunFrame& operator=(const TRunFrame&) = delete;

 private:
  TToolCommands& FOwner;
};

TToolCommands::TToolCommands(TApplicationState& state, const TOptionValues& options,
                             IUserPrompt& prompt, QObject* parent)
    : QObject(parent), FState(state), FOptions(options), FPrompt(&prompt) {
  Configure(MP3valKelAppExec, QStringLiteral("mp3val"), true);
  Configure(MP3GainKelAppExec, QStringLiteral("mp3gain"), true);
  Configure(Mp3tagKelAppExec, QStringLiteral("Mp3tag"), false);
  for (TKelAppExec* exec : {&MP3GainKelAppExec, &Mp3tagKelAppExec})
    connect(exec, &TKelAppExec::Finished, this, &TToolCommands::ToolEnded);
}

bool TToolCommands::Running() const {
  return FCommandRunning || MP3GainKelAppExec.Running() || Mp3tagKelAppExec.Running();
}

void TToolCommands::ToolEnded() {
  if (FCommandRunning) return;
  // The tool may have changed the files behind the list.
  if (RefreshAll) RefreshAll();
  emit RunningChanged(Running());
}

QStringList TToolCommands::PathParameters() const {
  QStringList parameters;
  for (qsizetype i = 0; i < FState.Rows.Count(); ++i)
    parameters << ToolPathParameter(RowFilePath(*FState.Rows.At(i)));
  return parameters;
}

QString TToolCommands::GetCommonPath() const {
  QSet<QString> seen;
  QString folder;
  for (qsizetype i = 0; i < FState.Rows.Count(); ++i) {
    const QString& location = FState.Rows.At(i)->SubItems[siLocation];
    if (!seen.contains(location.toUpper())) {
      seen.insert(location.toUpper());
      folder = location;
    }
  }
  if (seen.size() != 1 || folder == FOptions.MusicLibraryHomePath) return {};
  TKelFileFind find;
  find.SetStartDir(folder);
  find.SetFilePattern(QStringLiteral("*.mp3"));
  find.FileType = ftReadOnly | ftHidden | ftSystem | ftArchive | ftNormal;
  find.Recursive = FOptions.Recursive;
  try {
    find.Execute();
  } catch (const EGeneralError&) {
    // What was found counts.
  }
  if (FOptions.LimitSearchDepth) find.FilterFilesFoundDepth(0, FOptions.MaxSearchDepth);
  return find.FilesFound().size() == FState.Rows.Count() ? folder : QString();
}

bool TToolCommands::RunCorrection(TKelAppExec& exec, const QString& tool,
                                  const QStringList& parameters) {
  exec.SetExeParams(parameters);
  exec.Execute();
  if (RefreshAll) RefreshAll();
  if (exec.ErrNo() == 0) return true;
  QString text =
      QStringLiteral("%1 could not correct every file (exit code %2).").arg(tool).arg(exec.ErrNo());
  if (!exec.ErrorOutput().isEmpty()) text += u'\r' + exec.ErrorOutput().join(u'\r');
  FPrompt->MessageBox(pkError, text, pbOK);
  return false;
}

void TToolCommands::MP3valToolButtonClick() {
  if (FState.Rows.Count() == 0 || Running()) return;
  const TRunFrame frame(*this);
  TKelAppExec& exec = MP3valKelAppExec;
  try {
    exec.SetExePath(FOptions.MP3valPath);
    const QStringList files = PathParameters();
    exec.SetExeParams(files);
    exec.Execute();
    if (FView) FView->SetText(exec.Output());
    const int warnings = CountMP3valWarnings(exec.Output());
    if (warnings == 0) {
      FPrompt->MessageBox(pkInformation, QStringLiteral("No need to run MP3val against file(s)."),
                          pbOK);
      return;
    }
    if (!FView || !FView->Execute(QStringLiteral("MP3val Output"), warnings)) return;
    // The switches go first: when the files fill the command line, a file is left out rather
    // than the switch that makes this run a correcting one.
    QStringList parameters{QStringLiteral("-f")};
    if (FOptions.PreserveFileDateTime) parameters << QStringLiteral("-t");
    if (FView->DeleteBackupFiles()) parameters << QStringLiteral("-nb");
    if (!RunCorrection(exec, QStringLiteral("MP3val"), parameters + files)) return;
    if (FPrompt->MessageBox(pkConfirmation,
                            QStringLiteral("MP3val has been run succesfully against file(s).\r"
                                           "Do you want to re-fix file(s)?"),
                            pbYes | pbNo) == pbYes &&
        FixAll)
      FixAll();
  } catch (const EKelAppExec& error) {
    FPrompt->MessageBox(pkError, error.Message(), pbOK);
  }
}

void TToolCommands::MP3GainToolButtonClick() {
  if (FState.Rows.Count() == 0 || Running()) return;
  const TRunFrame frame(*this);
  try {
    MP3GainKelAppExec.SetExePath(FOptions.MP3GainPath);
    if (FOptions.UseMP3GainUserInterface)
      RunMP3GainUserInterface();
    else
      RunMP3Gain();
  } catch (const EKelAppExec& error) {
    FPrompt->MessageBox(pkError, error.Message(), pbOK);
  }
}

void TToolCommands::RunMP3GainUserInterface() {
  TKelAppExec& exec = MP3GainKelAppExec;
  Configure(exec, QStringLiteral("MP3GainGUI"), false);
  const QString common = GetCommonPath();
  exec.SetExeParams(common.isEmpty() ? PathParameters() : QStringList{ToolPathParameter(common)});
  exec.Execute();
}

void TToolCommands::RunMP3Gain() {
  TKelAppExec& exec = MP3GainKelAppExec;
  Configure(exec, QStringLiteral("mp3gain"), true);
  const QStringList files = PathParameters();
  // mp3gain keeps what it measured in a tag of the file, so even the analysis writes: the
  // file's date is kept there too when dates are to be kept.
  QStringList analysis{QStringLiteral("/o")};
  if (FOptions.PreserveFileDateTime) analysis << QStringLiteral("/p");
  exec.SetExeParams(analysis + files);
  exec.Execute();
  if (FView) FView->SetText(exec.Output());
  const int change = MP3GainChange(exec.Output(), FOptions.MP3GainDefaultVolume);
  if (change >= -1 && change <= 1) {
    FPrompt->MessageBox(pkInformation, QStringLiteral("No need to run MP3Gain against file(s)."),
                        pbOK);
    return;
  }
  if (!FView || !FView->Execute(QStringLiteral("MP3Gain Output"), -1)) return;
  QStringList parameters{
      FState.Rows.Count() == 1 ? QStringLiteral("/r") : QStringLiteral("/a"),
      QStringLiteral("/d ") + QString::number(FOptions.MP3GainDefaultVolume - kReferenceVolume),
      QStringLiteral("/c")};
  if (FOptions.PreserveFileDateTime) parameters << QStringLiteral("/p");
  if (!RunCorrection(exec, QStringLiteral("MP3Gain"), parameters + files)) return;
  FPrompt->MessageBox(pkInformation,
                      QStringLiteral("MP3Gain has been run succesfully against file(s)."), pbOK);
}

void TToolCommands::StartMp3tag(const QStringList& parameters) {
  const TRunFrame frame(*this);
  try {
    Mp3tagKelAppExec.SetExePath(FOptions.MP3tagPath);
    Mp3tagKelAppExec.SetExeParams(parameters);
    Mp3tagKelAppExec.Execute();
  } catch (const EKelAppExec& error) {
    FPrompt->MessageBox(pkError, error.Message(), pbOK);
  }
}

void TToolCommands::Mp3tagToolButtonClick() {
  if (FState.Rows.Count() == 0 || Running()) return;
  const QString common = GetCommonPath();
  if (!common.isEmpty())
    StartMp3tag({QStringLiteral("/fp:") + ToolPathParameter(common)});
  else if (FState.Rows.Count() == 1)
    StartMp3tag({QStringLiteral("/fn:") + ToolPathParameter(RowFilePath(*FState.Rows.At(0)))});
  else
    StartMp3tag(PathParameters());
}

void TToolCommands::Mp3tag2Click(const QList<TListRow*>& selected) {
  if (selected.size() != 1 || Running()) return;
  StartMp3tag({QStringLiteral("/fn:") + ToolPathParameter(RowFilePath(*selected.first()))});
}
