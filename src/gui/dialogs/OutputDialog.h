#pragma once

#include "tools/ToolCommands.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The Output dialog: what MP3val or MP3Gain reported, and the choice of a correcting run.
// Created once and reused, so the backup box keeps its state between runs.
class OutputDialog : public QDialog, public IToolOutputView {
  Q_OBJECT

 public:
  explicit OutputDialog(QWidget* parent = nullptr);

  void SetText(const QStringList& lines) override;
  void SetFiles(const QString& heading, const QStringList& files) override;
  bool Execute(const QString& caption, int errorCount) override;
  bool DeleteBackupFiles() const override;
  // Shows a report that offers nothing to run after it: only Close.
  void ShowReport(const QString& caption);

  QPlainTextEdit* OutputText = nullptr;
  QLabel* FilesLabel = nullptr;
  QListWidget* FilesList = nullptr;
  QLabel* ErrorCountLabel = nullptr;
  QCheckBox* DeleteBackupFilesCheckBox = nullptr;
  QPushButton* FixButton = nullptr;
  QPushButton* CloseButton = nullptr;
};
