#include "dialogs/StringListEditor.h"

#include "options/CheckLists.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TForm3::TForm3(QWidget* parent) : QDialog(parent), FMemo(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("String List Editor"));
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FMemo);
  layout->addWidget(buttons);
  resize(360, 420);
}

void TForm3::SetItems(const QList<TCheckItem>& items) { FMemo->setPlainText(CheckItemsToText(items)); }

QList<TCheckItem> TForm3::Items() const { return TextToCheckItems(FMemo->toPlainText()); }
