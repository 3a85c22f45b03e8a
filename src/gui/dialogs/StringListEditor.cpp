/*
 * Provides a modal check-list editor. SetItems clears the list and turns each TCheckItem into a
 * checkable, editable row. The user adds, edits, checks and deletes rows, and Items reads them
 * back in list order as text plus checked state. AddItem is the one place rows are made, so rows
 * from SetItems and rows from the Add button get the same flags.
 */
#include "dialogs/StringListEditor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

StringListEditor::StringListEditor(QWidget* parent)
    : QDialog(parent), FList(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("String List Editor"));
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  FList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  AddButton = new QPushButton(QStringLiteral("Add"), this);
  DeleteButton = new QPushButton(QStringLiteral("Delete"), this);
  // Add appends an empty, checked row and opens its editor at once. The new row is the last one
  // because AddItem always appends.
  connect(AddButton, &QPushButton::clicked, this, [this] {
    AddItem({QString(), true});
    QListWidgetItem* added = FList->item(FList->count() - 1);
    FList->setCurrentItem(added);
    FList->editItem(added);
  });
  connect(DeleteButton, &QPushButton::clicked, this,
          [this] { qDeleteAll(FList->selectedItems()); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* side = new QVBoxLayout;
  side->addWidget(AddButton);
  side->addWidget(DeleteButton);
  side->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(FList);
  row->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  resize(420, 420);
}

void StringListEditor::AddItem(const TCheckItem& item) {
  auto* row = new QListWidgetItem(item.Text, FList);
  // Without ItemIsUserCheckable the box could not be toggled, and without ItemIsEditable the edit
  // triggers set in the constructor would open no editor.
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
  row->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
}

void StringListEditor::SetItems(const QList<TCheckItem>& items) {
  FList->clear();
  for (const TCheckItem& item : items) AddItem(item);
}

QList<TCheckItem> StringListEditor::Items() const {
  QList<TCheckItem> items;
  for (int i = 0; i < FList->count(); ++i)
    items.append({FList->item(i)->text(), FList->item(i)->checkState() == Qt::Checked});
  return items;
}
