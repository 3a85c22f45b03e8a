#include "prompts/QtUserPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

TPromptButton TQtUserPrompt::MessageBox(TPromptKind kind, const QString& text, int buttons) {
  return MessageBox(kind, QApplication::applicationName(), text, buttons);
}

TPromptButton TQtUserPrompt::MessageBox(TPromptKind kind, const QString& caption,
                                        const QString& text, int buttons) {
  const QMessageBox::Icon icon = kind == pkError         ? QMessageBox::Critical
                                 : kind == pkWarning     ? QMessageBox::Warning
                                 : kind == pkInformation ? QMessageBox::Information
                                                         : QMessageBox::Question;
  // The program's texts break their lines with a carriage return, which a label here shows as
  // nothing at all: "Cannot rename "x".Permission denied".
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QMessageBox box(icon, caption, shown, QMessageBox::NoButton, FParent);
  box.setTextFormat(Qt::PlainText);
  // A short text would make the box narrower than its title, and the title would be cut.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int width = box.fontMetrics().horizontalAdvance(caption) + 160;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  const std::pair<TPromptButton, QMessageBox::StandardButton> map[] = {
      {pbOK, QMessageBox::Ok},
      {pbYes, QMessageBox::Yes},
      {pbNo, QMessageBox::No},
      {pbCancel, QMessageBox::Cancel}};
  for (const auto& [ours, theirs] : map) {
    if (buttons & ours) box.addButton(theirs);
  }
  const int chosen = box.exec();
  for (const auto& [ours, theirs] : map) {
    if (chosen == theirs) return ours;
  }
  return (buttons & pbCancel) ? pbCancel : pbNo;
}

QString TQtUserPrompt::AskFolder(const QString& start) {
  return QFileDialog::getExistingDirectory(FParent, QString(), start, QFileDialog::ShowDirsOnly);
}

QString TQtUserPrompt::AskOpenFile(const QString& start, const QString& filter) {
  return QFileDialog::getOpenFileName(FParent, QString(), start, filter);
}

namespace {

// The extension a filter stands for ("M3U files (*.m3u)" gives "m3u"); empty when it names none
// or several.
QString FilterSuffix(const QString& filter) {
  static const QRegularExpression kSingle(QStringLiteral(R"(\(\*\.([^\s*?()]+)\)$)"));
  const QRegularExpressionMatch match = kSingle.match(filter);
  return match.hasMatch() ? match.captured(1) : QString();
}

// The folder itself when it exists, else the nearest one above it that does: given a missing
// folder, the file dialog would open its parent with the folder's name typed in as the file.
QString ExistingFolder(const QString& folder) {
  QDir dir(folder.isEmpty() ? QDir::homePath() : folder);
  while (!dir.exists() && !dir.isRoot())
    if (!dir.cdUp()) break;
  return dir.exists() ? dir.absolutePath() : QDir::homePath();
}

}  // namespace

TSaveAnswer TQtUserPrompt::AskSaveFile(const TSaveRequest& request) {
  QFileDialog dialog(FParent, request.Title);
  dialog.setDirectory(ExistingFolder(request.Start));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(request.Filters);
  // A name typed without extension gets the one of the type chosen.
  const auto suffixFor = [&request](const QString& filter) {
    const QString suffix = FilterSuffix(filter);
    return suffix.isEmpty() ? request.DefaultSuffix : suffix;
  };
  dialog.setDefaultSuffix(request.Filters.isEmpty() ? request.DefaultSuffix
                                                    : suffixFor(request.Filters.first()));
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog, suffixFor](const QString& filter) { dialog.setDefaultSuffix(suffixFor(filter)); });
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return {dialog.selectedFiles().first(),
          static_cast<int>(
              std::max<qsizetype>(0, request.Filters.indexOf(dialog.selectedNameFilter())))};
}

void TQtUserPrompt::ShowFailures(const QString& caption, const QStringList& lines) {
  QDialog dialog(FParent);
  dialog.setWindowTitle(QApplication::applicationName());
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(caption, &dialog);
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  auto* text = new QPlainTextEdit(&dialog);
  text->setObjectName(QStringLiteral("FailureList"));
  text->setReadOnly(true);
  // A reason cut at the right edge would hide what went wrong; long paths break anywhere.
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text->setPlainText(lines.join(u'\n'));
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog.resize(720, 360);
  dialog.exec();
}
