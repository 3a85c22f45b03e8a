#pragma once

#include "components/KelAppExec.h"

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
// A file's path as one argument of a tool's command line.
QString ToolPathParameter(const QString& path);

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
  // The window's whole-list refresh and fix, run after a correcting run.
  std::function<void()> RefreshAll;
  std::function<void()> FixAll;

  TKelAppExec MP3valKelAppExec;
  TKelAppExec MP3GainKelAppExec;
  TKelAppExec Mp3tagKelAppExec;

  // The one folder the list shows completely, or empty.
  QString GetCommonPath() const;

  void MP3valToolButtonClick();
  void MP3GainToolButtonClick();
  void Mp3tagToolButtonClick();
  // Mp3tag on the one selected row.
  void Mp3tag2Click(const QList<TListRow*>& selected);

  bool Running() const;

 signals:
  void RunningChanged(bool running);

 private:
  class TRunFrame;
  QStringList PathParameters() const;
  void RunMP3GainUserInterface();
  void RunMP3Gain();
  void StartMp3tag(const QStringList& parameters);
  // Runs a correcting pass and refreshes the list; false (after saying so) when the tool
  // reported that it failed.
  bool RunCorrection(TKelAppExec& exec, const QString& tool, const QStringList& parameters);
  void ToolEnded();

  TApplicationState& FState;
  const TOptionValues& FOptions;
  IUserPrompt* FPrompt;
  IToolOutputView* FView = nullptr;
  bool FCommandRunning = false;
};
