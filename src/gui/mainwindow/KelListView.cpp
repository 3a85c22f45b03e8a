/*
 * Presents the core's list rows as a table and a tree view that sorts, searches, and lets the user
 * hide and reorder columns. The model reads each cell straight from the core's rows through the
 * column table, so after the core changes its rows only Reload is needed. Sorting reorders the
 * rows themselves through the sorter, then reloads the model and selects the same rows again at
 * their new places. The find start row is kept current by currentChanged, FindRefresh and
 * SearchFor, so Find Next carries on from where the user last stood.
 */
#include "mainwindow/KelListView.h"

#include "export/CsvExport.h"
#include "prompts/UserPrompt.h"

#include <QBrush>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QToolTip>

#include <cmath>

TKelListModel::TKelListModel(TListRows& rows, QObject* parent)
    : QAbstractTableModel(parent), FRows(rows) {}

int TKelListModel::rowCount(const QModelIndex& parent) const {
  // A flat table has no children, so any valid parent gets zero rows, and zero columns below.
  return parent.isValid() ? 0 : static_cast<int>(FRows.Count());
}

int TKelListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ListColumns().size());
}

QVariant TKelListModel::data(const QModelIndex& index, int role) const {
  // The row check keeps an index made before the core shrank its rows from reading past the end.
  if (!index.isValid() || index.row() >= FRows.Count()) return {};
  const TListRow& row = *FRows.At(index.row());
  if (role == Qt::DisplayRole) return ListColumns()[index.column()].Text(row);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(ListColumns()[index.column()].Alignment);
  // A mismatched row changes only its text colour; every other role falls to the defaults.
  if (role == Qt::ForegroundRole && row.Mismatch) return QBrush(MismatchColor());
  return {};
}

QColor TKelListModel::MismatchColor() const {
  // Worked out once per palette: the list asks for it for every cell it paints.
  const QPalette palette = QGuiApplication::palette();
  // The key starts at -1, so the first call always computes; a palette change, such as a switch to
  // a dark theme, gives a new key and a new colour.
  if (palette.cacheKey() != FMismatchPaletteKey) {
    FMismatchPaletteKey = palette.cacheKey();
    FMismatchColor = MismatchTextColor(palette);
  }
  return FMismatchColor;
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      // Turns a gamma-encoded channel from 0 to 1 into linear light; the darkest values lie on the
      // straight part of the curve.
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // The 0.05 added to both keeps black from dividing by zero: black on white gives 1.05 / 0.05 =
  // 21, and a colour against itself gives 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor MismatchTextColor(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  const QColor text = palette.color(QPalette::Active, QPalette::Text);
  // Half way from the text to the background, then closer to the text until it reads well.
  for (double share = 0.5; share > 0; share -= 0.05) {
    const QColor mixed =
        QColor::fromRgbF(float(text.redF() + (base.redF() - text.redF()) * share),
                         float(text.greenF() + (base.greenF() - text.greenF()) * share),
                         float(text.blueF() + (base.blueF() - text.blueF()) * share));
    if (ContrastRatio(mixed, base) >= 4.6) return mixed;
  }
  // When no mix reaches the ratio, as when text and background are already close, the plain text
  // colour is used.
  return text;
}

QVariant TKelListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
    return ListColumnCaptions().value(section);
  return {};
}

void TKelListModel::Reload() {
  // Nothing changes between the two calls: the core has already changed its rows, and the reset
  // makes every attached view drop its indexes and read them again.
  beginResetModel();
  endResetModel();
}

namespace {

QCollator ListCollator() {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

}  // namespace

TKelListView::TKelListView(TListRows& rows, IUserPrompt& prompt, QWidget* parent)
    : QTreeView(parent), FModel(rows, this), FPrompt(&prompt), FSorter(ListCollator()) {
  setModel(&FModel);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  // Section -1 shows no arrow until the first sort.
  header()->setSortIndicator(-1, Qt::AscendingOrder);
  for (size_t column = 0; column < ListColumns().size(); ++column)
    setColumnWidth(int(column), ListColumns()[column].Width);
  // The user arranges the columns by dragging their headers, and picks them from the header's
  // menu.
  header()->setSectionsMovable(true);
  header()->setFirstSectionMovable(true);
  // The menu must exist before ShowColumns, which ends in SyncColumnsMenu and walks the menu's
  // actions.
  BuildColumnsMenu();
  ShowColumns(DefaultColumns());
  connect(header(), &QHeaderView::sectionClicked, this, &TKelListView::HeaderClicked);
  connect(this, &QAbstractItemView::clicked, this, &TKelListView::ListClicked);
}

void TKelListView::Sort(int ColumnIndex, bool SortAscending) {
  if (FModel.columnCount() == 0) return;
  FSortColumn = ColumnIndex;
  FSortAscending = SortAscending;
  header()->setSortIndicator(ColumnIndex, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // Taken before Reload, because the model reset clears the selection and the old row numbers are
  // needed to find where the rows went.
  const QModelIndexList selected = selectionModel()->selectedRows();
  const std::vector<qsizetype> order = FSorter.Sort(FModel.Rows(), ColumnIndex, SortAscending);
  FModel.Reload();
  SelectMoved(selected, order);
}

void TKelListView::SelectMoved(const QModelIndexList& selected,
                               const std::vector<qsizetype>& order) {
  if (selected.isEmpty() || order.empty()) return;
  std::vector<qsizetype> movedTo(order.size());
  // order[at] is the old row now at position at, so this inverts it: order {2, 0, 1} gives movedTo
  // {1, 2, 0}, and old rows 0 and 1 land on rows 1 and 2.
  for (size_t at = 0; at < order.size(); ++at) movedTo[size_t(order[at])] = qsizetype(at);
  std::vector<qsizetype> rows;
  rows.reserve(size_t(selected.size()));
  for (const QModelIndex& index : selected) rows.push_back(movedTo[size_t(index.row())]);
  // Sorted so that neighbours sit next to each other for the run search below; in the example rows
  // 1 and 2 become one range.
  std::sort(rows.begin(), rows.end());
  // One range for each run of neighbours: a list with every row selected is one range, not
  // hundreds of thousands of separate selections.
  QItemSelection selection;
  const int last = FModel.columnCount() - 1;
  for (size_t i = 0; i < rows.size();) {
    size_t end = i + 1;
    while (end < rows.size() && rows[end] == rows[end - 1] + 1) ++end;
    selection.select(FModel.index(int(rows[i]), 0), FModel.index(int(rows[end - 1]), last));
    i = end;
  }
  selectionModel()->select(selection, QItemSelectionModel::Select);
}

void TKelListView::SortAsIs() {
  // Redoes the last sort after the core changed its rows; a list marked unsorted is left as it is.
  if (FSortColumn >= 0) Sort(FSortColumn, FSortAscending);
}

void TKelListView::MarkUnsorted() {
  // Only the arrow and the remembered column go; the rows keep their order, and the next header
  // click sorts ascending.
  FSortColumn = -1;
  header()->setSortIndicator(-1, Qt::AscendingOrder);
}

void TKelListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // Find Next goes on from where the user is now, whether a click, a key or a search put it there.
  if (current.isValid()) FFindStart = current.row();
}

bool TKelListView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  // A point outside any cell gives an invalid index whose data reads as empty text, and the test
  // below hands the event back to the base class.
  const QModelIndex index = indexAt(help->pos());
  const QString text = index.data().toString();
  // Only a cut text needs its whole self in a tip.
  if (!index.isValid() || fontMetrics().horizontalAdvance(text) + 8 <= visualRect(index).width())
    return QTreeView::viewportEvent(event);
  // The tip is bound to the cell's rectangle, so it hides once the mouse leaves the cell.
  QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
  return true;
}

void TKelListView::BuildColumnsMenu() {
  FColumnsMenu = new QMenu(this);
  for (const TListColumn& column : ListColumns()) {
    QAction* action = FColumnsMenu->addAction(QString::fromLatin1(column.Caption));
    action->setCheckable(true);
    // The column id is also the column's logical section in the header; SyncColumnsMenu and
    // ColumnToggled rely on that.
    action->setData(int(column.Id));
    const TColumnId id = column.Id;
    connect(action, &QAction::toggled, this, [this, id](bool shown) { ColumnToggled(id, shown); });
  }
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    SyncColumnsMenu();
    FColumnsMenu->popup(header()->mapToGlobal(at));
  });
}

void TKelListView::SyncColumnsMenu() {
  const TColumnList shown = ShownColumns();
  for (QAction* action : FColumnsMenu->actions()) {
    const auto id = TColumnId(action->data().toInt());
    // Blocking keeps setChecked from firing toggled and calling ColumnToggled while the menu is
    // only being brought in line.
    const QSignalBlocker quiet(action);
    action->setChecked(shown.contains(id));
    // The last column shown stays: a list without one could not show its menu again.
    action->setEnabled(!(shown.size() == 1 && shown.first() == id));
  }
}

void TKelListView::ColumnToggled(TColumnId id, bool shown) {
  const int section = int(id);
  // A toggle that still tries to hide the last column is refused, and the sync puts its check mark
  // back.
  if (!shown && ShownColumns().size() <= 1) {
    SyncColumnsMenu();
    return;
  }
  header()->setSectionHidden(section, !shown);
  // A column shown again comes back at the width it had, or its own when it had none.
  if (shown && header()->sectionSize(section) == 0) setColumnWidth(section, ListColumn(id).Width);
  SyncColumnsMenu();
}

TColumnList TKelListView::ShownColumns() const {
  TColumnList columns;
  for (int visual = 0; visual < header()->count(); ++visual) {
    // Walking visual positions and mapping them to logical sections yields on-screen order, not
    // table order.
    const int section = header()->logicalIndex(visual);
    if (!header()->isSectionHidden(section)) columns << TColumnId(section);
  }
  return columns;
}

void TKelListView::ShowColumns(const TColumnList& columns) {
  if (columns.isEmpty()) return;
  int visual = 0;
  for (const TColumnId id : columns) {
    const int section = int(id);
    // Each named column moves to the next visual place in turn, so they end at the front in the
    // given order, with the hidden rest after them.
    header()->moveSection(header()->visualIndex(section), visual++);
    header()->setSectionHidden(section, false);
  }
  for (const TListColumn& column : ListColumns())
    if (!columns.contains(column.Id)) header()->setSectionHidden(int(column.Id), true);
  SyncColumnsMenu();
}

void TKelListView::HeaderClicked(int column) {
  // A click on the sorted column flips its direction; a click on another column starts ascending.
  Sort(column, column == FSortColumn ? !FSortAscending : true);
}

QList<TListRow*> TKelListView::SelectedRows() const {
  QList<TListRow*> rows;
  if (!selectionModel()) return rows;
  QModelIndexList indexes = selectionModel()->selectedRows();
  // selectedRows gives rows in the order they were selected, so they are put in list order.
  std::sort(indexes.begin(), indexes.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& index : indexes) rows << FModel.Rows().At(index.row());
  return rows;
}

void TKelListView::SelectRow(int row) {
  // Select with Rows both selects the whole row and makes it current, which through currentChanged
  // sets the find start to it.
  clearSelection();
  const QModelIndex index = FModel.index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  scrollTo(index);
}

void TKelListView::Find() {
  // A fresh search starts at the top with no hit yet; FFindOldStart of -1 is what makes a miss say
  // "not found" rather than "no more".
  FFindStart = 0;
  FFindOldStart = -1;
  delete FFindDialog;
  FFindDialog = new QDialog(this);
  FFindDialog->setWindowTitle(QStringLiteral("Find"));
  FFindText = new QLineEdit(FFindDialog);
  auto* next = new QPushButton(QStringLiteral("Find Next"), FFindDialog);
  next->setDefault(true);
  auto* layout = new QHBoxLayout(FFindDialog);
  layout->addWidget(FFindText);
  layout->addWidget(next);
  connect(next, &QPushButton::clicked, this, [this] { SearchFor(FFindText->text()); });
  FFindDialog->show();
}

void TKelListView::FindNext() {
  if (FFindDialog && FFindText && !FFindText->text().isEmpty()) SearchFor(FFindText->text());
}

void TKelListView::FindRefresh() {
  const QList<TListRow*> selected = SelectedRows();
  // The next search begins on the first selected row itself.
  FFindStart = selected.isEmpty() ? 0 : int(FModel.Rows().IndexOf(selected.first()));
}

void TKelListView::SearchFor(const QString& text) {
  const int found = FindListRow(FModel.Rows(), text, FFindStart, FindOptions, ShownColumns());
  if (FFindDialog) FFindDialog->hide();
  if (found >= 0) {
    SelectRow(found);
    // The owner's click handling runs at once and calls FindRefresh, setting the start to the
    // found row; the line after then moves it one further, so this order matters.
    emit ListClicked();
    FFindStart = found + 1;
    FFindOldStart = found + 1;
  } else if (FFindOldStart < 0) {
    FFindStart = 0;
    FFindOldStart = -1;
    // No hit since Find began: the start goes back to the top.
    FPrompt->MessageBox(pkInformation, QStringLiteral("Search Results"),
                        QStringLiteral("Search string \"%1\" not found.").arg(text), pbOK);
  } else {
    // An earlier hit exists, so the message says the text has run out and the start is left as it
    // is.
    FPrompt->MessageBox(pkInformation, QStringLiteral("Search Results"),
                        QStringLiteral("No more instances of \"%1\" found.").arg(text), pbOK);
  }
  setFocus();
}
