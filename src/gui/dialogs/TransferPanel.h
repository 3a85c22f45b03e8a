#pragma once

#include "prompts/UserPrompt.h"
#include "update/TransferFields.h"

#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The captioned fields and progress bars that both transfer dialogs show.
class TTransferPanel : public QWidget {
 public:
  // The data file update writes "Elapsed time :", the download "Elapsed Time :"; it also has a
  // second bar for the whole run.
  TTransferPanel(bool capitalTimes, bool twoBars, QWidget* parent = nullptr);
  void Show(const TTransferFields& fields);
  // The source shortened with an ellipsis in the middle to the width of the file field.
  QString Shortened(const QString& source) const;
  // The source the file field stands for, in full, for the reasons of its failures.
  void SetSource(const QString& source) { FSource = source; }
  // The user cancelled the run: the bars stay where they are.
  void Cancelled() { FHeld = true; }
  // Each failure the status field showed, once, as "source: reason".
  const QStringList& Reasons() const { return FReasons; }

  QLabel* KelFileLabel = nullptr;
  QLabel* SpeedLabel = nullptr;
  QLabel* StatusLabel = nullptr;
  QLabel* ElapsedTimeLabel = nullptr;
  QLabel* RemainingTimeLabel = nullptr;
  QLabel* TransferLabel = nullptr;
  QProgressBar* FileProgressBar = nullptr;
  QProgressBar* RunProgressBar = nullptr;

 private:
  QLabel* AddField(QGridLayout* grid, const QString& caption, const QString& text);

  QString FSource;
  QStringList FReasons;
  bool FHeld = false;
  bool FFailed = false;
  bool FFileFailed = false;
};

// A transfer dialog's way of asking: an error message also names the failures its status field
// showed (with their whole source, which the file field cuts), unless it says them already.
class TReasonsPrompt : public IUserPrompt {
 public:
  TReasonsPrompt(IUserPrompt& prompt, std::function<QStringList()> reasons)
      : FPrompt(prompt), FReasons(std::move(reasons)) {}
  TPromptButton MessageBox(TPromptKind kind, const QString& text, int buttons) override;
  TPromptButton MessageBox(TPromptKind kind, const QString& caption, const QString& text,
                           int buttons) override;
  QString AskFolder(const QString& start) override { return FPrompt.AskFolder(start); }
  QString AskOpenFile(const QString& start, const QString& filter) override {
    return FPrompt.AskOpenFile(start, filter);
  }
  // The reasons no message has named yet, each on a line of its own after an empty one.
  QString Untold(const QString& text = QString());

 private:
  IUserPrompt& FPrompt;
  std::function<QStringList()> FReasons;
  QStringList FTold;
};

// The Cancel button of a transfer dialog, on a row of its own at the right below the panel;
// disabled until a transfer starts.
QPushButton* AddCancelRow(QWidget* dialog, QVBoxLayout* layout);
