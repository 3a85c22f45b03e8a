#include "prompts/QtUserPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

TPromptButton TQtUserPrompt::MessageBox(TPromptKind kind, const QString& text, int buttons) {
  return MessageBox(kind, QApplication::applicationName(), text, buttons);
}

namespace {

// A message box grows with its text: beyond this many lines its buttons would leave the screen.
constexpr qsizetype kMaxBoxLines = 20;

const std::pair<TPromptButton, QMessageBox::StandardButton> kButtons[] = {
    {pbOK, QMessageBox::Ok},
    {pbYes, QMessageBox::Yes},
    {pbNo, QMessageBox::No},
    {pbCancel, QMessageBox::Cancel}};

TPromptButton ChosenButton(int chosen, int buttons) {
  for (const auto& [ours, theirs] : kButtons) {
    if (chosen == theirs) return ours;
  }
  return (buttons & pbCancel) ? pbCancel : pbNo;
}

// A heading over lines the user can scroll, select and copy, whatever their number, with the
// buttons asked for; returns the standard button chosen.
int ExecListDialog(QWidget* parent, const QString& title, QMessageBox::Icon icon,
                   const QString& heading, const QString& lines, int buttons) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  auto* top = new QHBoxLayout;
  if (icon != QMessageBox::NoIcon) {
    auto* picture = new QLabel(&dialog);
    const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    const QStyle::StandardPixmap standard =
        icon == QMessageBox::Critical      ? QStyle::SP_MessageBoxCritical
        : icon == QMessageBox::Warning     ? QStyle::SP_MessageBoxWarning
        : icon == QMessageBox::Information ? QStyle::SP_MessageBoxInformation
                                           : QStyle::SP_MessageBoxQuestion;
    picture->setPixmap(dialog.style()->standardIcon(standard, nullptr, &dialog).pixmap(size));
    top->addWidget(picture, 0, Qt::AlignTop);
  }
  auto* label = new QLabel(heading, &dialog);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  top->addWidget(label, 1);
  layout->addLayout(top);
  auto* text = new QPlainTextEdit(&dialog);
  text->setObjectName(QStringLiteral("FailureList"));
  text->setReadOnly(true);
  // A reason cut at the right edge would hide what went wrong; long paths break anywhere.
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text->setPlainText(lines);
  layout->addWidget(text);
  auto* box = new QDialogButtonBox(&dialog);
  for (const auto& [ours, theirs] : kButtons)
    if (buttons & ours) box->addButton(static_cast<QDialogButtonBox::StandardButton>(theirs));
  int chosen = QMessageBox::NoButton;
  QObject::connect(box, &QDialogButtonBox::clicked, &dialog, [&](QAbstractButton* button) {
    chosen = box->standardButton(button);
    dialog.accept();
  });
  layout->addWidget(box);
  dialog.resize(720, 360);
  dialog.exec();
  return chosen;
}

}  // namespace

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
  if (shown.count(u'\n') >= kMaxBoxLines) {
    // A report of many files: its first line over the others in a list that scrolls.
    const qsizetype end = shown.indexOf(u'\n');
    return ChosenButton(
        ExecListDialog(FParent, caption, icon, shown.left(end), shown.mid(end + 1), buttons),
        buttons);
  }
  QMessageBox box(icon, caption, shown, QMessageBox::NoButton, FParent);
  box.setTextFormat(Qt::PlainText);
  // A short text would make the box narrower than its title, and the title would be cut.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int width = box.fontMetrics().horizontalAdvance(caption) + 160;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  for (const auto& [ours, theirs] : kButtons) {
    if (buttons & ours) box.addButton(theirs);
  }
  return ChosenButton(box.exec(), buttons);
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
  ExecListDialog(FParent, QApplication::applicationName(), QMessageBox::NoIcon, caption,
                 lines.join(u'\n'), pbOK);
}
