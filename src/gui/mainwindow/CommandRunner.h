#pragma once

#include "prompts/CommandProgress.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class IUserPrompt;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class TKelListView;
class TSonariumCore;
class TStatusBarProgress;

// What the window hands its long commands to: while one runs, the wait cursor
// and the commands disabled; its status and progress on the status bar; a
// Cancel while it waits for another run's write lock; afterwards the list
// reloaded and every file the command could not handle listed under the caption
// (and in the log).
class CommandRunner : public QObject {
 public:
  CommandRunner(QMainWindow& window, TSonariumCore& core, TKelListView& list, IUserPrompt& prompt);
  ~CommandRunner() override;

  // Where the core's commands report their status and progress.
  ICommandProgress& Progress();
  void SetPrompt(IUserPrompt& prompt) { FPrompt = &prompt; }
  QString StatusText() const;
  void SetStatusText(const QString& text);
  void AppendStatusText(const QString& text);

  // Runs one command at a time (none while another is under way) and puts the
  // window back however the work ends; an exception it throws becomes a failure
  // without a file.
  TCommandOutcome Run(const QString& status, const QString& failureCaption,
                      const std::function<TCommandOutcome()>& work);
  // One dialog with every file a command could not handle, and the same lines
  // in the log.
  void ReportFailures(const QString& caption, const QList<TFileFailure>& failures);
  // Called after each command, once the list shows the rows again.
  std::function<void()> Finished;

 private:
  // While a writing command waits for another run's lock: its Cancel shown, the
  // list painted.
  void ShowLockWait(bool waiting);

  QMainWindow& FWindow;
  TSonariumCore& FCore;
  TKelListView& FList;
  IUserPrompt* FPrompt;
  QLabel* FStatus = nullptr;
  QProgressBar* FProgress = nullptr;
  QPushButton* FWaitCancel = nullptr;
  bool FWaitCancelled = false;
  bool FListLockedBeforeWait = false;
  std::unique_ptr<TStatusBarProgress> FBarProgress;
};
