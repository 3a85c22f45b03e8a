#include "mainwindow/CommandRunner.h"

#include "application/SonariumCore.h"
#include "mainwindow/KelListView.h"
#include "prompts/UserPrompt.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace {

// What a command cannot disturb, so it stays at hand while one runs or waits for the lock.
const char* const kAlwaysAvailable[] = {"About", "Release Notes"};

bool AlwaysAvailable(const QAction* action) {
  for (const char* name : kAlwaysAvailable)
    if (action->objectName() == QLatin1String(name)) return true;
  return false;
}

// The window's busy state for one long command, left however the command ends:
// the wait cursor, the commands disabled, and the progress bar emptied
// afterwards.
class TBusyFrame {
 public:
  TBusyFrame(QWidget& window, QProgressBar* bar) : FBar(bar) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QAction* action : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!action->isEnabled() || action->objectName().isEmpty() || AlwaysAvailable(action))
        continue;
      action->setEnabled(false);
      FDisabled << action;
    }
  }
  ~TBusyFrame() {
    for (QAction* action : FDisabled) action->setEnabled(true);
    FBar->reset();
    QApplication::restoreOverrideCursor();
  }
  TBusyFrame(const TBusyFrame&) = delete;
  TBusyFrame& operator=(const TBusyFrame&) = delete;

 private:
  QProgressBar* FBar;
  QList<QAction*> FDisabled;
};

}  // namespace

// The status and progress bars, as the core's long commands report to them. A
// notice means the command waits (for another run's write lock); the first
// report after it, that it goes on.
class TStatusBarProgress : public ICommandProgress {
 public:
  TStatusBarProgress(QLabel* status, QProgressBar* bar, std::function<void(bool)> waiting)
      : FStatus(status), FBar(bar), FWaiting(std::move(waiting)) {}
  void Status(const QString& text) override {
    EndWait();
    FStatus->setText(text);
  }
  void Progress(int step, int total) override {
    EndWait();
    FBar->setMaximum(std::max(total, 1));
    FBar->setValue(step);
  }
  void Notice(const QString& text) override {
    FStatus->setText(text);
    if (!FWaitingNow) FWaiting(true);
    FWaitingNow = true;
  }
  void EndWait() {
    if (FWaitingNow) FWaiting(false);
    FWaitingNow = false;
  }

 private:
  QLabel* FStatus;
  QProgressBar* FBar;
  std::function<void(bool)> FWaiting;
  bool FWaitingNow = false;
};

CommandRunner::CommandRunner(QMainWindow& window, TSonariumCore& core, TKelListView& list,
                             IUserPrompt& prompt)
    : FWindow(window), FCore(core), FList(list), FPrompt(&prompt) {
  FStatus = new QLabel(&window);
  FStatus->setTextFormat(Qt::PlainText);
  FProgress = new QProgressBar(&window);
  FProgress->setTextVisible(false);
  FWaitCancel = new QPushButton(QStringLiteral("Cancel"), &window);
  FWaitCancel->setObjectName(QStringLiteral("WaitCancel"));
  FWaitCancel->hide();
  connect(FWaitCancel, &QPushButton::clicked, this, [this] {
    FWaitCancelled = true;
    FCore.State.Flags.StopRequested = true;
  });
  window.statusBar()->addWidget(FStatus, 1);
  window.statusBar()->addPermanentWidget(FWaitCancel);
  window.statusBar()->addPermanentWidget(FProgress);
  FBarProgress = std::make_unique<TStatusBarProgress>(FStatus, FProgress,
                                                      [this](bool on) { ShowLockWait(on); });
}

CommandRunner::~CommandRunner() = default;

ICommandProgress& CommandRunner::Progress() { return *FBarProgress; }

QString CommandRunner::StatusText() const { return FStatus->text(); }

void CommandRunner::SetStatusText(const QString& text) { FStatus->setText(text); }

void CommandRunner::AppendStatusText(const QString& text) {
  FStatus->setText(FStatus->text() + text);
}

TCommandOutcome CommandRunner::Run(const QString& status, const QString& failureCaption,
                                   const std::function<TCommandOutcome()>& work) {
  if (FCore.State.Flags.Processing) return {false, {}};  // one long command at a time
  TCommandOutcome outcome;
  FWaitCancelled = false;
  try {
    const TBusyFrame busy(FWindow, FProgress);
    if (!status.isEmpty()) FStatus->setText(status);
    outcome = work();
  } catch (const std::exception& error) {
    outcome = {false, {{QString(), QString::fromLocal8Bit(error.what())}}};
  }
  FBarProgress->EndWait();
  // A command that kept the list from repainting and was given up while it waited for the lock
  // never got to let it paint again.
  FList.setUpdatesEnabled(true);
  FList.Model().Reload();
  if (Finished) Finished();
  if (FWaitCancelled) AppendStatusText(QStringLiteral(" - cancelled, nothing was written"));
  ReportFailures(failureCaption, outcome.Failures);
  return outcome;
}

void CommandRunner::ShowLockWait(bool waiting) {
  FWaitCancel->setVisible(waiting);
  // The list is kept from repainting while files change under it, but not while
  // nothing happens: the wait can be long.
  if (waiting) {
    FListLockedBeforeWait = !FList.updatesEnabled();
    FList.setUpdatesEnabled(true);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
  } else {
    if (FListLockedBeforeWait) FList.setUpdatesEnabled(false);
    QApplication::restoreOverrideCursor();
  }
}

void CommandRunner::ReportFailures(const QString& caption, const QList<TFileFailure>& failures) {
  if (failures.isEmpty()) return;
  QStringList lines;
  for (const TFileFailure& failure : failures) {
    lines << (failure.FileName.isEmpty()
                  ? failure.Message
                  : failure.FileName + QStringLiteral(": ") + failure.Message);
    FCore.Log.SetLogText(caption + u' ' + lines.last());
  }
  FPrompt->ShowFailures(caption, lines);
}
