/*
 * Builds the window that shows a tool's report: a read-only text pane, an optional heading and
 * file list, an error count, a backup-deletion box and Fix and Close buttons, all in a fixed 760
 * by 560 frame. SetText and SetFiles fill the panes, then Execute runs the dialog modally; Fix
 * accepts and Close rejects, so Execute's result says whether a correcting run was chosen.
 * ShowReport uses the same widgets with Fix hidden, and puts Fix back as the default button
 * afterwards so a later Execute shows the usual choice.
 */
#include "dialogs/OutputDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Every widget is parented to the dialog, so Qt deletes them all with it; the members stay public
// so that callers can reach each control directly.
OutputDialog::OutputDialog(QWidget* parent)
    : QDialog(parent),
      OutputText(new QPlainTextEdit(this)),
      FilesLabel(new QLabel(this)),
      FilesList(new QListWidget(this)),
      ErrorCountLabel(new QLabel(QStringLiteral("0 error"), this)),
      DeleteBackupFilesCheckBox(new QCheckBox(QStringLiteral("Delete backup files"), this)),
      FixButton(new QPushButton(QStringLiteral("Fix"), this)),
      CloseButton(new QPushButton(QStringLiteral("Close"), this)) {
  setWindowTitle(QStringLiteral("Output"));
  OutputText->setObjectName(QStringLiteral("OutputText"));
  OutputText->setReadOnly(true);
  // With no wrapping and both scroll bars always shown, each line of the tool's output stays on
  // one row however long it is.
  OutputText->setLineWrapMode(QPlainTextEdit::NoWrap);
  OutputText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OutputText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FilesLabel->setObjectName(QStringLiteral("FilesLabel"));
  FilesLabel->setTextFormat(Qt::PlainText);
  FilesList->setObjectName(QStringLiteral("FilesList"));
  FilesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FilesList->setUniformItemSizes(true);
  FilesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The heading and the list start hidden; SetFiles shows them only when it is given files.
  FilesLabel->hide();
  FilesList->hide();
  ErrorCountLabel->setObjectName(QStringLiteral("ErrorCountLabel"));
  ErrorCountLabel->setTextFormat(Qt::PlainText);
  DeleteBackupFilesCheckBox->setObjectName(QStringLiteral("DeleteBackupFilesCheckBox"));
  DeleteBackupFilesCheckBox->setChecked(true);
  FixButton->setObjectName(QStringLiteral("FixButton"));
  FixButton->setDefault(true);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  // Fix and Close map onto accept and reject, which is the difference Execute reads from exec().
  connect(FixButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ErrorCountLabel);
  bottom->addSpacing(12);
  bottom->addWidget(DeleteBackupFilesCheckBox);
  bottom->addStretch(1);
  bottom->addWidget(FixButton);
  bottom->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  // Stretch factors 3 and 2 give the text pane three fifths of the spare height whenever the file
  // list is shown.
  layout->addWidget(OutputText, 3);
  layout->addWidget(FilesLabel);
  layout->addWidget(FilesList, 2);
  layout->addLayout(bottom);
  // A fixed frame: the dialog keeps the size it is made with, and offers only to close.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(760, 560);
}

void OutputDialog::SetText(const QStringList& lines) {
  OutputText->setPlainText(lines.join(u'\n'));
}

void OutputDialog::SetFiles(const QString& heading, const QStringList& files) {
  // Clearing first keeps repeated calls from piling up entries; an empty list also hides the
  // heading, so the text pane takes the whole height.
  FilesList->clear();
  FilesList->addItems(files);
  FilesLabel->setText(heading);
  FilesLabel->setVisible(!files.isEmpty());
  FilesList->setVisible(!files.isEmpty());
}

bool OutputDialog::Execute(const QString& caption, int errorCount) {
  setWindowTitle(caption);
  // A negative count means there is nothing to count: -1 hides both the label and the backup box,
  // while 0 shows "0 error(s)".
  const bool counted = errorCount >= 0;
  ErrorCountLabel->setVisible(counted);
  DeleteBackupFilesCheckBox->setVisible(counted);
  if (counted) ErrorCountLabel->setText(QString::number(errorCount) + QStringLiteral(" error(s)"));
  // Fix is the default button, and it gets focus on every run.
  FixButton->setFocus();
  return exec() == QDialog::Accepted;
}

bool OutputDialog::DeleteBackupFiles() const { return DeleteBackupFilesCheckBox->isChecked(); }

// Hides the count, the backup box and Fix, and makes Close the default. Execute sets the
// visibility of the count and the box again on each run, so only Fix and the default button have
// to be put back here.
void OutputDialog::ShowReport(const QString& caption) {
  setWindowTitle(caption);
  ErrorCountLabel->hide();
  DeleteBackupFilesCheckBox->hide();
  FixButton->hide();
  CloseButton->setDefault(true);
  CloseButton->setFocus();
  exec();
  // Close loses its default role before Fix takes it back, so only one button is the default.
  CloseButton->setDefault(false);
  FixButton->show();
  FixButton->setDefault(true);
}
