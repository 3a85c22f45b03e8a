#pragma once

#include "update/TransferFields.h"

#include <QWidget>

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

  QLabel* KelFileLabel = nullptr;
  QLabel* SpeedLabel = nullptr;
  QLabel* StatusLabel = nullptr;
  QLabel* ElapsedTimeLabel = nullptr;
  QLabel* RemainingTimeLabel = nullptr;
  QLabel* TransferLabel = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QProgressBar* ProgressBar2 = nullptr;

 private:
  QLabel* AddField(QGridLayout* grid, const QString& caption, const QString& text);
};

// The Cancel button of a transfer dialog, on a row of its own at the right below the panel;
// disabled until a transfer starts.
QPushButton* AddCancelRow(QWidget* dialog, QVBoxLayout* layout);
