#pragma once

#include "components/KelRegistryEnhanced.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// The String List Editor: a check list whose entries are edited in place (double click or F2),
// checked with their check boxes, added and deleted.
class StringListEditor : public QDialog {
  Q_OBJECT

 public:
  explicit StringListEditor(QWidget* parent = nullptr);
  void SetItems(const QList<TCheckItem>& items);
  QList<TCheckItem> Items() const;
  QListWidget* List() const { return FList; }

  QPushButton* AddButton = nullptr;
  QPushButton* DeleteButton = nullptr;

 private:
  void AddItem(const TCheckItem& item);

  QListWidget* FList;
};
