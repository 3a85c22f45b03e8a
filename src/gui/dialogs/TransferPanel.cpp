/*
 * Shows the progress of a file transfer. Six captioned plain-text fields sit over one or two
 * progress bars, and each Show call copies a TTransferFields snapshot into them. Show also keeps
 * failure state between calls: once a status starts with "Failed", that file's bar is frozen until
 * a file starts at position 0, and each distinct reason is recorded with its full source.
 * TReasonsPrompt appends to error messages the recorded reasons that no earlier message named.
 */
#include "dialogs/TransferPanel.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Byte counts may pass what a progress bar holds; both ends are then scaled alike.
void SetBar(QProgressBar* bar, qint64 position, qint64 maximum) {
  if (!bar) return;
  constexpr qint64 kLimit = std::numeric_limits<int>::max();
  // For example, a maximum of 5,000,000,000 gives scale 5,000,000,000 / 2,147,483,647 + 1 = 3, so
  // the range becomes 0 to 1,666,666,666. The position is clamped to 0..maximum first, so a
  // negative value or one past the end still fits.
  const qint64 scale = maximum > kLimit ? maximum / kLimit + 1 : 1;
  bar->setRange(0, static_cast<int>(maximum / scale));
  bar->setValue(static_cast<int>(qBound<qint64>(0, position, maximum) / scale));
}

}  // namespace

TTransferPanel::TTransferPanel(bool capitalTimes, bool twoBars, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  const TTransferFields initial;
  KelFileLabel = AddField(grid, QStringLiteral("File :"), initial.File);
  SpeedLabel = AddField(grid, QStringLiteral("Speed :"), initial.Speed);
  StatusLabel = AddField(grid, QStringLiteral("Status :"), initial.Status);
  ElapsedTimeLabel = AddField(
      grid, capitalTimes ? QStringLiteral("Elapsed Time :") : QStringLiteral("Elapsed time :"),
      initial.ElapsedTime);
  RemainingTimeLabel = AddField(
      grid, capitalTimes ? QStringLiteral("Remaining Time :") : QStringLiteral("Remaining time :"),
      initial.RemainingTime);
  TransferLabel = AddField(grid, QStringLiteral("Transfer :"), initial.Transfer);
  FileProgressBar = new QProgressBar(this);
  layout->addWidget(FileProgressBar);
  if (twoBars) {
    RunProgressBar = new QProgressBar(this);
    layout->addWidget(RunProgressBar);
  }
  // A range of 0 to 0 makes a QProgressBar show a busy indicator until Show gives it a real
  // maximum. RunProgressBar is null without twoBars, hence the skip.
  for (QProgressBar* bar : {FileProgressBar, RunProgressBar}) {
    if (!bar) continue;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
  }
  SetBar(FileProgressBar, 0, 0);
  SetBar(RunProgressBar, 0, 0);
}

QLabel* TTransferPanel::AddField(QGridLayout* grid, const QString& caption, const QString& text) {
  // Each call puts its caption and field on the row below the last one added.
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(caption, this), row, 0);
  auto* field = new QLabel(text, this);
  // Plain text, so a file name or status containing markup characters is shown as it is.
  field->setTextFormat(Qt::PlainText);
  field->setMinimumWidth(320);
  grid->addWidget(field, row, 1);
  return field;
}

void TTransferPanel::Show(const TTransferFields& fields) {
  KelFileLabel->setText(fields.File);
  SpeedLabel->setText(fields.Speed);
  StatusLabel->setText(fields.Status);
  ElapsedTimeLabel->setText(fields.ElapsedTime);
  RemainingTimeLabel->setText(fields.RemainingTime);
  TransferLabel->setText(fields.Transfer);
  // A file that failed, or a run that did, is not shown as done: the transfer moves its bars
  // to their ends however it ended.
  const bool failing = fields.Status.startsWith(QLatin1String("Failed"));
  // The next file starts its bar at 0.
  if (fields.FilePosition == 0) FFileFailed = false;
  if (failing) {
    FFailed = FFileFailed = true;
    const QString reason =
        FSource.isEmpty() ? fields.Status : FSource + QStringLiteral(": ") + fields.Status;
    if (!FReasons.contains(reason)) FReasons << reason;
  }
  // Once Cancelled was called, the texts and reasons still update but neither bar moves.
  if (FHeld) return;
  if (!FFileFailed) SetBar(FileProgressBar, fields.FilePosition, fields.FileMaximum);
  // After any failure, a run bar that would reach its maximum keeps its last value. For example,
  // RunPosition 10 of RunMaximum 10 is not drawn, so the run does not look complete.
  const bool filledAfterFailure =
      FFailed && fields.RunMaximum > 0 && fields.RunPosition >= fields.RunMaximum;
  if (!filledAfterFailure) SetBar(RunProgressBar, fields.RunPosition, fields.RunMaximum);
}

QString TTransferPanel::Shortened(const QString& source) const {
  // If the label is narrower than its 320 minimum, as before it is laid out, the text is still
  // elided to 320 pixels.
  return KelFileLabel->fontMetrics().elidedText(source, Qt::ElideMiddle,
                                                qMax(KelFileLabel->width(), 320));
}

QPushButton* AddCancelRow(QWidget* dialog, QVBoxLayout* layout) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setEnabled(false);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  return cancel;
}

TPromptButton TReasonsPrompt::MessageBox(TPromptKind kind, const QString& text, int buttons) {
  // Only error messages get the untold reasons appended; other kinds pass through unchanged.
  return FPrompt.MessageBox(kind, kind == pkError ? text + Untold(text) : text, buttons);
}

TPromptButton TReasonsPrompt::MessageBox(TPromptKind kind, const QString& caption,
                                         const QString& text, int buttons) {
  return FPrompt.MessageBox(kind, caption, kind == pkError ? text + Untold(text) : text, buttons);
}

QString TReasonsPrompt::Untold(const QString& text) {
  QStringList lines;
  // A reason is marked told the first time any message is built, even when that text already names
  // it, so no later error repeats it.
  for (const QString& reason : FReasons()) {
    if (FTold.contains(reason)) continue;
    FTold << reason;
    if (!text.contains(reason)) lines << reason;
  }
  return lines.isEmpty() ? QString() : QStringLiteral("\r\r") + lines.join(u'\r');
}
