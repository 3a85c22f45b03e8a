#pragma once

#include "catalogue/KelListSort.h"
#include "catalogue/ListRows.h"
#include "catalogue/ListSorter.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QTreeView>

class IUserPrompt;
class QPalette;

// The grey of rows that need a fix: between the text and the background, but never below a
// contrast of 4.5:1 against the background, so the rows stay readable and do not look disabled.
QColor MismatchTextColor(const QPalette& palette);
// The contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);
class QDialog;
class QLineEdit;
class QMenu;

// The list rows of the core, shown as a table; the rows stay in the core so that commands
// never depend on widgets.
class TKelListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  TKelListModel(TListRows& rows, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // After the core changed its rows.
  void Reload();
  TListRows& Rows() const { return FRows; }

 private:
  QColor MismatchColor() const;

  TListRows& FRows;
  mutable qint64 FMismatchPaletteKey = -1;
  mutable QColor FMismatchColor;
};

// The main list: sorts by a column on a header click (arrow in the header, direction flips on
// a second click) and searches all texts through a small find dialog.
class TKelListView : public QTreeView {
  Q_OBJECT

 public:
  TKelListView(TListRows& rows, IUserPrompt& prompt, QWidget* parent = nullptr);

  TKelListModel& Model() { return FModel; }
  void SetPrompt(IUserPrompt& prompt) { FPrompt = &prompt; }
  int FindOptions = foIgnoreAccentedChars;

  void Sort(int ColumnIndex, bool SortAscending);
  void SortAsIs();
  // The rows are in no column's order (as a browse leaves them): no arrow in the header.
  void MarkUnsorted();
  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FSortAscending; }

  void Find();
  void FindNext();
  void FindRefresh();
  // Runs the search for a text (what the dialog's Find Next does).
  void SearchFor(const QString& text);

  // The columns shown, in the order the header shows them.
  TColumnList ShownColumns() const;
  // Shows these columns in this order and hides the others; nothing shown keeps the list as it
  // is, since a list without a column cannot be brought back.
  void ShowColumns(const TColumnList& columns);
  // The menu the header's context menu shows: one checkable entry per column, in table order.
  QMenu* ColumnsMenu() const { return FColumnsMenu; }

  // The core rows the selection covers, in list order.
  QList<TListRow*> SelectedRows() const;
  void SelectRow(int row);

 signals:
  // A click on the list, also fired by a successful search (the owner's click handling).
  void ListClicked();

 private:
  void HeaderClicked(int column);
  void BuildColumnsMenu();
  void ColumnToggled(TColumnId id, bool shown);
  void SyncColumnsMenu();
  bool viewportEvent(QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  TKelListModel FModel;
  IUserPrompt* FPrompt;
  void SelectMoved(const QModelIndexList& selected, const std::vector<qsizetype>& order);

  TListSorter FSorter;
  int FSortColumn = -1;
  bool FSortAscending = true;
  int FFindStart = 0;
  int FFindOldStart = -1;
  QDialog* FFindDialog = nullptr;
  QLineEdit* FFindText = nullptr;
  QMenu* FColumnsMenu = nullptr;
};
