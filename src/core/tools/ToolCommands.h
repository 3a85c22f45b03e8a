#pragma once

#include "prompts/CommandProgress.h"
#include "tools/KelAppExec.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class IUserPrompt;
class TApplicationState;
struct TListRow;
struct TOptionValues;

// The Output dialog as the tool commands use it.
class IToolOutputView {
 public:
  virtual ~IToolOutputView() = default;
  virtual void SetText(const QStringList& lines) = 0;
  // The files the report is about, under a heading; an empty list shows none.
  virtual void SetFiles(const QString& heading, const QStringList& files) = 0;
  // Shows the dialog under the caption until the user closes it; true when Fix was chosen.
  // With errorCount < 0 neither the count nor the backup box are shown.
  virtual bool Execute(const QString& caption, int errorCount) = 0;
  virtual bool DeleteBackupFiles() const = 0;
};

// The lines of MP3val's report that tell of a problem.
int CountMP3valWarnings(const QStringList& lines);
// How many dB MP3Gain is to move the files by: the album line's gain (the last line of a
// tab-separated analysis) rounded, shifted by the chosen target volume; 0 when the last line
// is not the album line.
int MP3GainChange(const QStringList& lines, int defaultVolume);
// The listed files that MP3val's warnings name, each once, in the order of the report; a
// warning about a file not in the list gives the name as the report spells it.
QStringList MP3valWarningFiles(const QStringList& lines, const QStringList& files);
// The listed files for which MP3Gain's tab-separated analysis holds no line.
QStringList MP3GainUnanalysedFiles(const QStringList& lines, const QStringList& files);
// A file's path as one argument of a tool's command line.
QString ToolPathParameter(const QString& path);
// The files in list order, cut into groups whose path parameters take at most room of the
// system's argument space (a file too large for it on its own goes alone).
QList<QStringList> SplitIntoRuns(const QStringList& paths, qsizetype room);

// The commands that run MP3val, MP3Gain and Mp3tag on the listed files. They build the tools'
// parameters, run them through their runners, read what MP3val and MP3Gain report and offer
// the correcting run. Only one tool runs at a time; Running() tells the window to keep the
// commands that write files or start a tool disabled until RunningChanged(false).
class TToolCommands : public QObject {
  Q_OBJECT

 public:
  TToolCommands(TApplicationState& state, const TOptionValues& options, IUserPrompt& prompt,
                QObject* parent = nullptr);

  void SetPrompt(IUserPrompt& prompt) { FPrompt = &prompt; }
  void SetOutputView(IToolOutputView* view) { FView = view; }
  // Where a check or analysis shows how many files it has come to.
  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  // The window's whole-list refresh and fix, run after a correcting run.
  std::function<void()> RefreshAll;
  std::function<void()> FixAll;

  TKelAppExec MP3valKelAppExec;
  TKelAppExec MP3GainKelAppExec;
  TKelAppExec Mp3tagKelAppExec;
  // The room for the files of one MP3val or MP3Gain run; the files that do not fit go to
  // further runs.
  qsizetype ArgumentSpace = TKelAppExec::SystemArgumentSpace();

  // The one folder the list shows completely, or empty.
  QString GetCommonPath() const;

  void MP3valToolButtonClick();
  // MP3val on the selected rows' files only (the damaged ones a check found, say).
  void MP3valOnSelected(const QList<TListRow*>& selected);
  void MP3GainToolButtonClick();
  void Mp3tagToolButtonClick();
  // Mp3tag on the one selected row.
  void Mp3tagOnSelected(const QList<TListRow*>& selected);

  bool Running() const;

 signals:
  void RunningChanged(bool running);

 private:
  class TRunFrame;
  // What the runs of a tool over the files gave back.
  struct TRuns {
    QList<QStringList> Outputs;  // run by run
    QStringList ErrorOutput;
    std::uint32_t ExitCode = 0;  // the first that was not 0
    QStringList Output() const;
  };
  QStringList Paths() const;
  void RunMP3val(const QStringList& paths);
  QStringList PathParameters() const;
  // While the runs go on, the status shows the activity and how many of the files the tool's
  // report has come to: each line for which countsFile holds stands for one more.
  TRuns RunOver(TKelAppExec& exec, const QStringList& switches, const QList<QStringList>& runs,
                const QString& activity = {}, bool (*countsFile)(const QString&) = nullptr);
  void RunMP3GainUserInterface();
  void RunMP3Gain();
  void StartMp3tag(const QStringList& parameters);
  // Runs a correcting pass and refreshes the list; false (after saying so) when the tool
  // reported that it failed.
  bool RunCorrection(TKelAppExec& exec, const QString& tool, const QStringList& switches,
                     const QList<QStringList>& runs);
  // The files MP3Gain could not analyse, each with the tool's word on it.
  void ReportUnanalysed(const QStringList& files, const QStringList& errorLines);
  void ToolEnded();

  TApplicationState& FState;
  const TOptionValues& FOptions;
  IUserPrompt* FPrompt;
  IToolOutputView* FView = nullptr;
  ICommandProgress* FProgress = nullptr;
  bool FCommandRunning = false;
};
