#pragma once

#include "components/KelRegistryEnhanced.h"

#include <QDialog>

class QPlainTextEdit;

// The String List Editor: a check list as lines, a checked item with "√" in front.
class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);
  void SetItems(const QList<TCheckItem>& items);
  QList<TCheckItem> Items() const;
  QPlainTextEdit* Memo() const { return FMemo; }

 private:
  QPlainTextEdit* FMemo;
};
