/*
 * Drives three outside tools over the files of the list through TKelAppExec runners: two run
 * waited with their output captured, the tag editor runs unwaited. Each command runs inside a
 * TRunFrame, so Running() and RunningChanged reflect it. SplitIntoRuns cuts the paths into groups
 * that fit the system's argument room, and RunOver executes one run per group, counting progress
 * from the output lines. Parsing helpers read that output to find files with warnings, files
 * without figures and the gain change; correction reruns the tool over the same groups and
 * refreshes the list. Runner exceptions are shown through the prompt.
 */
#include "tools/ToolCommands.h"

#include "catalogue/ApplicationState.h"
#include "catalogue/StopProtocol.h"
#include "components/KelFileFind.h"
#include "options/OptionValues.h"
#include "prompts/UserPrompt.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The gain MP3Gain's target volume is measured from.
constexpr int kReferenceVolume = 89;

// Capture and wait go together: a tool whose output is read is waited for, and one that isn't runs
// unwaited, so the redirect warning never fires. The limit is set back to the default here because
// RunOver lifts it.
void Configure(TKelAppExec& exec, const QString& program, bool capture) {
  exec.SetExeName(program);
  exec.SetRedirectOutput(capture);
  exec.SetWait(capture);
  exec.SetHide(true);
  exec.SetChangeDir(true);
  exec.SetWaitCursor(Qt::WaitCursor);
  exec.SetCommandLineLimit(TKelAppExec::kMaxCommandLine);
  exec.OnProcessEvents = ProcessPendingEvents;
}

}  // namespace

// Every WARNING line counts, several for one file included, so the count can exceed the number of
// files MP3valWarningFiles names.
int CountMP3valWarnings(const QStringList& lines) {
  int count = 0;
  for (const QString& line : lines)
    if (line.startsWith(QLatin1String("WARNING"))) ++count;
  return count;
}

QStringList MP3valWarningFiles(const QStringList& lines, const QStringList& files) {
  const QSet<QString> listed(files.cbegin(), files.cend());
  // MP3val names a file by its real path, which differs from the listed one behind a link.
  QHash<QString, QString> byRealPath;
  // The real-path table is built once, and only when a name isn't found in the list as written.
  // Files whose canonical path can't be found stay out of it.
  const auto realPaths = [&]() -> const QHash<QString, QString>& {
    if (byRealPath.isEmpty())
      for (const QString& file : files) {
        const QString real = QFileInfo(file).canonicalFilePath();
        if (!real.isEmpty()) byRealPath.insert(real, file);
      }
    return byRealPath;
  };
  const QLatin1String prefix("WARNING: \"");
  QStringList named;
  QSet<QString> seen;
  for (const QString& line : lines) {
    if (!line.startsWith(prefix)) continue;
    // A name may hold quotes itself: try every closing quote, shortest first, and fall back on
    // the one that the report's own text follows.
    QString file;
    QString spelt;
    // For WARNING: "a"b.mp3": ..., the candidates are a, then a"b.mp3. The first one that is
    // listed, or reaches a listed file through its real path, wins. When none does, the first one
    // followed by ':' or " (" is kept as spelt.
    for (qsizetype close = line.indexOf(u'"', prefix.size()); close >= 0 && file.isEmpty();
         close = line.indexOf(u'"', close + 1)) {
      const QString candidate = line.mid(prefix.size(), close - prefix.size());
      if (listed.contains(candidate))
        file = candidate;
      else if (const QString real = realPaths().value(candidate); !real.isEmpty())
        file = real;
      else if (spelt.isEmpty() && (QStringView(line).mid(close + 1).startsWith(u':') ||
                                   QStringView(line).mid(close + 1).startsWith(u" (")))
        spelt = candidate;
    }
    if (file.isEmpty()) file = spelt;
    // Each file is named once, in the order of its first warning.
    if (!file.isEmpty() && !seen.contains(file)) {
      seen.insert(file);
      named << file;
    }
  }
  return named;
}

QStringList MP3GainUnanalysedFiles(const QStringList& lines, const QStringList& files) {
  // A line of figures is the file as given, then the figures after tabs; the path may hold a
  // tab itself, so every tab is a possible end of it.
  QSet<QString> analysed;
  const QSet<QString> listed(files.cbegin(), files.cend());
  for (const QString& line : lines) {
    // For "my\tsong.mp3\t-3.2\t...", the candidates are my and my\tsong.mp3; only one that is in
    // the list counts as analysed.
    for (qsizetype tab = line.indexOf(u'\t'); tab >= 0; tab = line.indexOf(u'\t', tab + 1)) {
      const QString candidate = line.left(tab);
      if (listed.contains(candidate)) analysed.insert(candidate);
    }
  }
  QStringList missing;
  // The missing files keep the order of the list, and a path listed twice is reported twice.
  for (const QString& file : files)
    if (!analysed.contains(file)) missing << file;
  return missing;
}

int MP3GainChange(const QStringList& lines, int defaultVolume) {
  // What MP3Gain says after its figures (a file it could not open, a blank line) is no figure.
  qsizetype last = lines.size() - 1;
  while (last >= 0 && !lines[last].contains(u'\t')) --last;
  // No line with a tab, or only the first line having one, gives 0.
  if (last < 1) return 0;
  const QStringList fields = lines[last].split(u'\t');
  if (fields.size() < 3 || fields[0] != QLatin1String("\"Album\"")) return 0;
  bool ok = false;
  // The third field is read with the C locale, so a decimal point is expected whatever the user's
  // locale. With -3.5 and a default volume of 92: nearbyint gives -4, and -4 + 92 - 89 = -1.
  const double gain = QLocale::c().toDouble(fields[2].trimmed(), &ok);
  // A value that is no number asks for no change rather than for a wrong one.
  if (!ok || !std::isfinite(gain) || std::fabs(gain) > 1000) return 0;
  // Halves go to the even neighbour.
  return static_cast<int>(std::nearbyint(gain)) + defaultVolume - kReferenceVolume;
}

// Paths are always quoted by the Windows rule, so they come back unchanged after splitting.
// QuoteParameter leaves them alone because they already contain quotes.
QString ToolPathParameter(const QString& path) { return QuoteWindowsArgument(path); }

// Greedy: a path joins the current run while the run's cost stays within room, otherwise it opens
// a new run. A single path dearer than room still gets a run of its own. With room 100 and costs
// 40, 40, 30 the runs are [40, 40] and [30]; no paths give no runs.
QList<QStringList> SplitIntoRuns(const QStringList& paths, qsizetype room) {
  QList<QStringList> runs;
  qsizetype used = 0;
  for (const QString& path : paths) {
    const qsizetype cost = TKelAppExec::ArgumentCost(ToolPathParameter(path));
    if (runs.isEmpty() || used + cost > room) {
      runs.append(QStringList());
      used = 0;
    }
    runs.last() << path;
    used += cost;
  }
  return runs;
}

// Marks a tool command as running for as long as it lasts, however it ends.
class TToolCommands::TRunFrame {
 public:
  // The flag is set before anything runs, so Running() already turns away a second command.
  explicit TRunFrame(TToolCommands& owner) : FOwner(owner) {
    FOwner.FCommandRunning = true;
    emit FOwner.RunningChanged(true);
  }
  ~TRunFrame() {
    // Progress goes back to 0 of 1. RunningChanged reports Running(), which stays true while an
    // unwaited tool is still open.
    if (FOwner.FProgress) FOwner.FProgress->Progress(0, 1);
    FOwner.FCommandRunning = false;
    emit FOwner.RunningChanged(FOwner.Running());
  }
  TRunFrame(const TRunFrame&) = delete;
  TRunFrame& operator=(const TRunFrame&) = delete;

 private:
  TToolCommands& FOwner;
};

// Each runner gets its program and capture mode once here; the gain runner is configured again on
// each click, since the same runner serves both its modes.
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
  // An end reported while a command runs refreshes nothing; the command's frame emits
  // RunningChanged when it ends.
  if (FCommandRunning) return;
  // The tool may have changed the files behind the list.
  if (RefreshAll) RefreshAll();
  emit RunningChanged(Running());
}

QStringList TToolCommands::Paths() const {
  QStringList paths;
  for (qsizetype i = 0; i < FState.Rows.Count(); ++i) paths << RowFilePath(*FState.Rows.At(i));
  return paths;
}

QStringList TToolCommands::PathParameters() const {
  QStringList parameters;
  for (const QString& path : Paths()) parameters << ToolPathParameter(path);
  return parameters;
}

// The outputs of the runs, joined in run order.
QStringList TToolCommands::TRuns::Output() const {
  QStringList lines;
  for (const QStringList& output : Outputs) lines += output;
  return lines;
}

namespace {

// MP3val starts its report on each file with this line.
bool StartsMP3valFile(const QString& line) { return line.startsWith(u"Analyzing file "); }

// A line of MP3Gain's figures for one file: neither the head of the table nor the album's.
bool IsMP3GainFileLine(const QString& line) {
  // The table head and the album line are left out, so progress counts only lines about files.
  return line.contains(u'\t') && !line.startsWith(u"File\t") && !line.startsWith(u"\"Album\"\t");
}

// Leaves the runner without the counting of a command that ended, however it ended.
struct TLinesWatch {
  TKelAppExec& Exec;
  // Clears the callback when RunOver is left, by an exception too, so the lambda holding
  // references to RunOver's locals is never called after they are gone.
  ~TLinesWatch() { Exec.OnOutputLines = nullptr; }
};

}  // namespace

TToolCommands::TRuns TToolCommands::RunOver(TKelAppExec& exec, const QStringList& switches,
                                            const QList<QStringList>& runs, const QString& activity,
                                            bool (*countsFile)(const QString&)) {
  // The runs are cut to the system's own limit, which the command line must not cut again.
  exec.SetCommandLineLimit(std::numeric_limits<qsizetype>::max());
  const TLinesWatch watch{exec};
  int total = 0;
  for (const QStringList& files : runs) total += int(files.size());
  int done = 0;
  const auto show = [this, &activity, &done, total] {
    FProgress->Status(QStringLiteral("%1: %2 of %3 file(s)").arg(activity).arg(done).arg(total));
    FProgress->Progress(done, total);
  };
  if (FProgress && countsFile) {
    // done is shared by all runs and capped at total, so a tool writing more file lines than
    // expected never shows more than all files done.
    exec.OnOutputLines = [&done, total, countsFile, &show](const QStringList& lines) {
      for (const QString& line : lines)
        if (countsFile(line) && done < total) ++done;
      show();
    };
    show();
  }
  TRuns result;
  for (const QStringList& files : runs) {
    QStringList parameters = switches;
    for (const QString& file : files) parameters << ToolPathParameter(file);
    exec.SetExeParams(parameters);
    exec.Execute();
    result.Outputs << exec.Output();
    result.ErrorOutput += exec.ErrorOutput();
    // The first non-zero exit code is kept; later runs still go ahead.
    if (result.ExitCode == 0) result.ExitCode = exec.ErrNo();
  }
  return result;
}

// Gives the folder only when every row lies in one folder (compared upper-cased) that is not the
// library home. A search of it under the current options must also find as many mp3 files as there
// are rows; otherwise the result is empty and callers pass the files one by one.
QString TToolCommands::GetCommonPath() const {
  QSet<QString> seen;
  QString folder;
  for (qsizetype i = 0; i < FState.Rows.Count(); ++i) {
    const QString location = RowLocation(*FState.Rows.At(i));
    if (!seen.contains(location.toUpper())) {
      seen.insert(location.toUpper());
      folder = location;
    }
  }
  // An empty list gives no folder at all, so this also returns empty.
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
                                  const QStringList& switches, const QList<QStringList>& runs) {
  const TRuns result = RunOver(exec, switches, runs);
  // The list is refreshed before the result is judged, so files the tool changed are read again
  // even when it failed.
  if (RefreshAll) RefreshAll();
  if (result.ExitCode == 0) return true;
  QString text = QStringLiteral("%1 could not correct every file (exit code %2).")
                     .arg(tool)
                     .arg(result.ExitCode);
  // The error lines are joined with carriage returns, the line break the other message texts use.
  if (!result.ErrorOutput.isEmpty()) text += u'\r' + result.ErrorOutput.join(u'\r');
  FPrompt->MessageBox(pkError, text, pbOK);
  return false;
}

// The reason is the first error line that contains the file as listed, otherwise a general one.
void TToolCommands::ReportUnanalysed(const QStringList& files, const QStringList& errorLines) {
  QStringList lines;
  for (const QString& file : files) {
    QString reason = QStringLiteral("MP3Gain gave no figures for it");
    for (const QString& error : errorLines) {
      if (error.contains(file)) {
        reason = error.trimmed();
        break;
      }
    }
    lines << file + QStringLiteral(": ") + reason;
  }
  FPrompt->ShowFailures(QStringLiteral("MP3Gain could not analyse these files:"), lines);
}

void TToolCommands::MP3valToolButtonClick() { RunMP3val(Paths()); }

void TToolCommands::MP3valOnSelected(const QList<TListRow*>& selected) {
  QStringList paths;
  for (const TListRow* row : selected) paths << RowFilePath(*row);
  RunMP3val(paths);
}

void TToolCommands::RunMP3val(const QStringList& paths) {
  // An empty selection, a command still running or an unwaited tool still open does nothing.
  if (paths.isEmpty() || Running()) return;
  const TRunFrame frame(*this);
  TKelAppExec& exec = MP3valKelAppExec;
  try {
    exec.SetExePath(FOptions.MP3valPath);
    // Checking and fixing use the same runs, so the correction covers exactly the checked files,
    // split the same way.
    const QList<QStringList> runs = SplitIntoRuns(paths, ArgumentSpace);
    const QStringList output =
        RunOver(exec, {}, runs, QStringLiteral("MP3val is checking the files"), StartsMP3valFile)
            .Output();
    if (FView) FView->SetText(output);
    const int warnings = CountMP3valWarnings(output);
    if (warnings == 0) {
      FPrompt->MessageBox(pkInformation, QStringLiteral("No need to run MP3val against file(s)."),
                          pbOK);
      return;
    }
    // Without a view the warnings are shown nowhere and nothing is fixed.
    if (!FView) return;
    const QStringList named = MP3valWarningFiles(output, paths);
    FView->SetFiles(QStringLiteral("Warnings in %1 file(s):").arg(named.size()), named);
    if (!FView->Execute(QStringLiteral("MP3val Output"), warnings)) return;
    // The fixing switches go before the files of every run; RunOver copies them into each run's
    // parameters.
    QStringList switches{QStringLiteral("-f")};
    if (FOptions.PreserveFileDateTime) switches << QStringLiteral("-t");
    if (FView->DeleteBackupFiles()) switches << QStringLiteral("-nb");
    if (!RunCorrection(exec, QStringLiteral("MP3val"), switches, runs)) return;
    // The question comes only after every run of the correction ended with exit code 0.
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

// The same runner is configured unwaited, so its end arrives through Finished and ToolEnded
// refreshes the list; RunMP3Gain configures it for capture again.
void TToolCommands::RunMP3GainUserInterface() {
  TKelAppExec& exec = MP3GainKelAppExec;
  Configure(exec, QStringLiteral("MP3GainGUI"), false);
  const QString common = GetCommonPath();
  // The paths are not split into runs here, so parameters past the default command-line limit are
  // left out by BuildCommandLine.
  exec.SetExeParams(common.isEmpty() ? PathParameters() : QStringList{ToolPathParameter(common)});
  exec.Execute();
}

void TToolCommands::RunMP3Gain() {
  TKelAppExec& exec = MP3GainKelAppExec;
  Configure(exec, QStringLiteral("mp3gain"), true);
  const QStringList paths = Paths();
  const QList<QStringList> runs = SplitIntoRuns(paths, ArgumentSpace);
  // "/s s" keeps the analysis out of the files altogether: it stores no figures there, so that
  // looking changes nothing, and reads none, which would otherwise make the later correction
  // stop short of the target.
  const TRuns analysis =
      RunOver(exec, {QStringLiteral("/o"), QStringLiteral("/s s")}, runs,
              QStringLiteral("MP3Gain is analysing the files"), IsMP3GainFileLine);
  const QStringList output = analysis.Output();
  if (FView) FView->SetText(output);
  const QStringList unanalysed = MP3GainUnanalysedFiles(output, paths);
  // When no file was analysed, only the failure list is shown and nothing is asked.
  if (unanalysed.size() == paths.size()) {
    ReportUnanalysed(unanalysed, analysis.ErrorOutput);
    return;
  }
  // Each run is an album of its own to MP3Gain: the correction is wanted when one of them is
  // off its target.
  int change = 0;
  for (const QStringList& lines : analysis.Outputs) {
    const int runChange = MP3GainChange(lines, FOptions.MP3GainDefaultVolume);
    if (std::abs(runChange) > std::abs(change)) change = runChange;
  }
  // A change within one step either way corrects nothing, but files that weren't analysed are
  // still reported.
  if (change >= -1 && change <= 1) {
    FPrompt->MessageBox(pkInformation, QStringLiteral("No need to run MP3Gain against file(s)."),
                        pbOK);
    if (!unanalysed.isEmpty()) ReportUnanalysed(unanalysed, analysis.ErrorOutput);
    return;
  }
  if (!FView) return;
  FView->SetFiles(QStringLiteral("MP3Gain could not analyse %1 file(s):").arg(unanalysed.size()),
                  unanalysed);
  if (!FView->Execute(QStringLiteral("MP3Gain Output"), -1)) return;
  // "/d 3" (for a default volume of 92) is one parameter, but with no backslash or period it stays
  // unquoted and reaches the tool as two arguments, as "/s s" does above.
  QStringList switches{
      FState.Rows.Count() == 1 ? QStringLiteral("/r") : QStringLiteral("/a"),
      QStringLiteral("/d ") + QString::number(FOptions.MP3GainDefaultVolume - kReferenceVolume),
      QStringLiteral("/c")};
  if (FOptions.PreserveFileDateTime) switches << QStringLiteral("/p");
  // The files it could not analyse it cannot correct either; the others keep their runs.
  const QSet<QString> skipped(unanalysed.cbegin(), unanalysed.cend());
  // Runs only shrink and are never merged, so each still fits the room it was cut for.
  QList<QStringList> correction;
  for (const QStringList& run : runs) {
    QStringList kept;
    for (const QString& file : run)
      if (!skipped.contains(file)) kept << file;
    if (!kept.isEmpty()) correction << kept;
  }
  if (!RunCorrection(exec, QStringLiteral("MP3Gain"), switches, correction)) return;
  FPrompt->MessageBox(pkInformation,
                      QStringLiteral("MP3Gain has been run succesfully against file(s)."), pbOK);
}

// The start is unwaited, so the frame ends at once and Running() stays true through the detached
// pid until Finished.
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
  // The prefix sits outside the quoted path: /fp:"C:\Music" splits to the single argument
  // /fp:C:\Music, because the quotes only toggle quoting in the middle of it.
  if (!common.isEmpty())
    StartMp3tag({QStringLiteral("/fp:") + ToolPathParameter(common)});
  else if (FState.Rows.Count() == 1)
    StartMp3tag({QStringLiteral("/fn:") + ToolPathParameter(RowFilePath(*FState.Rows.At(0)))});
  else
    StartMp3tag(PathParameters());
}

void TToolCommands::Mp3tagOnSelected(const QList<TListRow*>& selected) {
  // Only exactly one selected row opens the editor.
  if (selected.size() != 1 || Running()) return;
  StartMp3tag({QStringLiteral("/fn:") + ToolPathParameter(RowFilePath(*selected.first()))});
}
