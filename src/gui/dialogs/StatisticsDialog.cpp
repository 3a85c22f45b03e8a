/*
 * Shows the statistics window: a summary box of five figures and three tabs for artists, years and
 * genres, each a sortable list beside a horizontal bar chart. Fill copies a TStatisticsFigures
 * into FFigures and rebuilds every tab from it; the lists, charts, exports and selection all read
 * FFigures through TableOf, so Fill has to run before Execute. Each list row stores its entry's
 * index in the table under Qt::UserRole; sorting keeps that index, and it links a row back to the
 * table's Spellings and to the chart bars. Selecting associated items asks the host to select rows
 * in the main list, then closes the dialog.
 */
#include "dialogs/StatisticsDialog.h"

#include "catalogue/KelListSort.h"
#include "catalogue/ListColumns.h"
#include "components/KelCommonUnit.h"
#include "dialogs/StatisticsHost.h"
#include "export/CsvExport.h"
#include "prompts/UserPrompt.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCollator>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// Constants for each tab. Unit starts with a space so it can follow a count, as in "12 artist(s)".
// TracksColumn is the column that holds track counts: 2 for artists, 1 for years and genres.
struct TTabInfo {
  const char* Caption;
  const char* Unit;  // of the status label
  TColumnId Column;  // the main list's column that the entries count
  int TracksColumn;
};

// kTabs is indexed by TTab, so its rows must follow the order in which the pages are added.
const TTabInfo kTabs[] = {{"Artists", " artist(s)", TColumnId::Artist, 2},
                          {"Years", " year(s)", TColumnId::Year, 1},
                          {"Genres", " genre(s)", TColumnId::Genre, 1}};

// Any value other than artists or years falls through to the genres table.
const TStatisticsTable& TableOf(const TStatisticsFigures& figures, StatisticsDialog::TTab tab) {
  switch (tab) {
    case StatisticsDialog::tabArtists:
      return figures.ArtistsTable;
    case StatisticsDialog::tabYears:
      return figures.YearsTable;
    case StatisticsDialog::tabGenres:
      break;
  }
  return figures.GenresTable;
}

}  // namespace

StatisticsDialog::StatisticsDialog(IStatisticsHost& host, QWidget* parent)
    : QDialog(parent), FHost(host) {
  setWindowTitle(QStringLiteral("Statistics"));
  setObjectName(QStringLiteral("StatisticsDialog"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  FSummary = new QGroupBox(QStringLiteral("MP3"), this);
  auto* grid = new QGridLayout(FSummary);
  // The summary always has five rows, so StatisticsSummaryTitles and StatisticsSummaryValues must
  // supply at least five entries.
  for (int i = 0; i < 5; ++i) {
    FTitles[i] = new QLabel(StatisticsSummaryTitles()[i], FSummary);
    FValues[i] = new QLabel(QStringLiteral("0"), FSummary);
    FValues[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FValues[i]->setTextFormat(Qt::PlainText);
    grid->addWidget(FTitles[i], i, 0);
    grid->addWidget(FValues[i], i, 1);
  }
  // Stretching the row below the last one keeps the five rows at the top of the box.
  grid->setRowStretch(5, 1);
  FSummaryPopup = new QMenu(this);
  connect(FSummaryPopup->addAction(QStringLiteral("Export...")), &QAction::triggered, this,
          &StatisticsDialog::ExportSummary);
  FSummary->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FSummary, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FSummaryPopup->popup(FSummary->mapToGlobal(at)); });

  FPages = new QTabWidget(this);
  for (const TTab tab : {tabArtists, tabYears, tabGenres})
    FPages->addTab(MakePage(tab), QString::fromLatin1(kTabs[tab].Caption));
  // Connected only after all the pages exist, because the handler reads FLists and FStatus and
  // must not run while pages are still being added.
  connect(FPages, &QTabWidget::currentChanged, this,
          &StatisticsDialog::StatisticsPageControlChange);

  // Matches an empty artists tab until Fill sets the real count.
  FStatus = new QLabel(QStringLiteral("0 artist(s)"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(FSummary);
  top->addWidget(FPages, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FStatus, 1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
  resize(1040, 700);
}

// Builds a page with the list on the left and the chart on the right, and records the list, its
// menu and the chart view in the per-tab arrays that Fill, SortTable and the exports use. Header
// clicks go to SortTable rather than to the tree's own sorting, so the sort indicator is set by
// hand.
QWidget* StatisticsDialog::MakePage(TTab tab) {
  auto* splitter = new QSplitter(Qt::Horizontal);
  auto* list = new QTreeWidget(splitter);
  list->setObjectName(QString::fromLatin1(kTabs[tab].Caption) + QStringLiteral("KelListView"));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHeaderLabels(TableOf(FFigures, tab).Columns);
  list->header()->setStretchLastSection(false);
  list->setColumnWidth(0, 190);
  list->setColumnWidth(1, 60);
  list->setColumnWidth(2, 70);
  FLists[tab] = list;

  list->header()->setSortIndicatorShown(true);
  list->header()->setSectionsClickable(true);
  connect(list->header(), &QHeaderView::sectionClicked, this,
          [this, tab](int column) { SortTable(tab, column); });

  auto* popup = new QMenu(this);
  QAction* select = popup->addAction(QStringLiteral("Select Associated Item(s)"));
  QFont bold = select->font();
  bold.setBold(true);
  select->setFont(bold);
  // Select Associated Item(s) is the bold default action, and a double-click does the same thing.
  popup->setDefaultAction(select);
  popup->addSeparator();
  QAction* exportAction = popup->addAction(QStringLiteral("Export..."));
  FPopups[tab] = popup;
  connect(select, &QAction::triggered, this, [this, list] { SelectAssociatedItems(list); });
  connect(exportAction, &QAction::triggered, this, [this, list] { ExportKelListView(list); });
  connect(list, &QTreeWidget::itemDoubleClicked, this,
          [this, list] { SelectAssociatedItems(list); });
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list, &QWidget::customContextMenuRequested, this,
          [list, popup](const QPoint& at) { popup->popup(list->viewport()->mapToGlobal(at)); });

  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setMargins(QMargins(4, 4, 8, 4));
  chart->setBackgroundRoundness(0);
  chart->setAnimationOptions(QChart::NoAnimation);
  auto* view = new QChartView(chart, splitter);
  view->setRenderHint(QPainter::Antialiasing);
  view->setObjectName(QString::fromLatin1(kTabs[tab].Caption) + QStringLiteral("Chart"));
  FCharts[tab] = view;
  // The list keeps its width while the chart takes any extra width; the sizes start at 340 and
  // 560.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({340, 560});
  return splitter;
}

void StatisticsDialog::Fill(const TStatisticsFigures& figures) {
  // Stored first, because FillTab, the exports and SelectAssociatedItems all read FFigures.
  FFigures = figures;
  const QStringList values = StatisticsSummaryValues(figures, QLocale());
  for (int i = 0; i < 5; ++i) FValues[i]->setText(values[i]);
  for (const TTab tab : {tabArtists, tabYears, tabGenres}) FillTab(tab);
  FPages->setCurrentIndex(tabArtists);
  // Called directly because setCurrentIndex emits nothing when the Artists tab is already current.
  StatisticsPageControlChange();
}

void StatisticsDialog::FillTab(TTab tab) {
  const TStatisticsTable& table = TableOf(FFigures, tab);
  QTreeWidget* list = FLists[tab];
  // Rows are built off-screen and added in one call with updates turned off. Each row's UserRole
  // holds its position in table.Entries, so the third entry stores 2.
  list->setUpdatesEnabled(false);
  list->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(table.Entries.size());
  for (const QStringList& entry : table.Entries) {
    auto* item = new QTreeWidgetItem(entry);
    item->setData(0, Qt::UserRole, static_cast<int>(items.size()));
    for (int column = 1; column < entry.size(); ++column)
      item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  list->addTopLevelItems(items);
  list->setUpdatesEnabled(true);
  // The table comes sorted by its tracks, most first, as a header click on Tracks twice would.
  FSortColumns[tab] = kTabs[tab].TracksColumn;
  FSortAscending[tab] = false;
  list->header()->setSortIndicator(FSortColumns[tab], Qt::DescendingOrder);

  const bool years = tab == tabYears;
  const QList<TChartBar> bars = StatisticsChartBars(table, kTabs[tab].TracksColumn, years);
  QChart* chart = FCharts[tab]->chart();
  // Clears the previous Fill's series and axes; removeAxis hands the axis back to the caller, so
  // it is deleted here.
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  auto* set = new QBarSet(QStringLiteral("Tracks"));
  QStringList labels;
  int most = 0;
  // A horizontal chart draws its first category at the bottom: the list's first bar goes last.
  for (auto bar = bars.crbegin(); bar != bars.crend(); ++bar) {
    *set << bar->Tracks;
    // Axis labels are rich text: a name such as "<Undefined>" would vanish as a tag. Names
    // must also differ, or the axis drops the second one ("Other" may be an artist too).
    QString label = bar->Label.toHtmlEscaped();
    while (labels.contains(label)) label += QChar(0x200B);
    labels << label;
    // The largest track count sets the range of the value axis.
    most = std::max(most, bar->Tracks);
  }
  auto* series = new QHorizontalBarSeries;
  series->append(set);
  series->setBarWidth(0.7);
  chart->addSeries(series);
  auto* categories = new QBarCategoryAxis;
  categories->append(labels);
  // Twenty-one names must fit above each other without being cut to "...".
  QFont small = categories->labelsFont();
  small.setPointSizeF(7.5);
  categories->setLabelsFont(small);
  chart->addAxis(categories, Qt::AlignLeft);
  series->attachAxis(categories);
  auto* counts = new QValueAxis;
  // At least 1, so an empty or all-zero chart still has a valid range.
  counts->setRange(0, std::max(most, 1));
  counts->setLabelFormat(QStringLiteral("%d"));
  counts->setLabelsFont(small);
  // With most at 3, there are 4 ticks at 0, 1, 2 and 3, so every tick lands on a whole number.
  // From 5 up there are 6 ticks, and above 5 applyNiceNumbers rounds the range and spacing.
  counts->setTickCount(std::min(std::max(most, 1), 5) + 1);
  if (most > 5) counts->applyNiceNumbers();
  chart->addAxis(counts, Qt::AlignBottom);
  series->attachAxis(counts);
  // " artist(s)" loses its leading space and "(s)", giving "Tracks by artist".
  chart->setTitle(
      QStringLiteral("Tracks by %1")
          .arg(QString::fromLatin1(kTabs[tab].Unit).mid(1).remove(QStringLiteral("(s)"))));
  // Bars were added in reverse, so the index counts from the bottom: with 4 bars, index 0 is
  // bars[3]. A negative Entry selects nothing. The row is found by its UserRole because sorting
  // moves rows, and bars is captured by value so the lambda keeps its own copy.
  connect(set, &QBarSet::clicked, this, [this, tab, bars](int index) {
    const qsizetype at = bars.size() - 1 - index;
    if (at < 0 || at >= bars.size() || bars[at].Entry < 0) return;
    QTreeWidget* list = FLists[tab];
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      if (item->data(0, Qt::UserRole).toInt() != bars[at].Entry) continue;
      list->setCurrentItem(item);
      list->scrollToItem(item);
      return;
    }
  });
}

void StatisticsDialog::SortTable(TTab tab, int column) {
  QTreeWidget* list = FLists[tab];
  // Clicking the same column flips the order, while a new column starts ascending. After Fill, a
  // click on Tracks therefore gives ascending order.
  const bool ascending = column == FSortColumns[tab] ? !FSortAscending[tab] : true;
  FSortColumns[tab] = column;
  FSortAscending[tab] = ascending;
  list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The main list's comparison (dates, numbers, texts without regard to case) and its
  // sort, which stays within the rows whatever the comparison answers.
  QList<QTreeWidgetItem*> items;
  std::vector<TSortKey> keys;
  // Takes every row out in its current order and builds a key from the clicked column's text;
  // SortedOrder returns indices into items, and the rows are put back in that order.
  while (list->topLevelItemCount() > 0) {
    items << list->takeTopLevelItem(0);
    const QString text = items.back()->text(column);
    keys.push_back(MakeSortKey(text));
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  QList<QTreeWidgetItem*> sorted;
  for (const qsizetype at : SortedOrder(keys, ascending, collator)) sorted << items[at];
  list->addTopLevelItems(sorted);
}

void StatisticsDialog::Execute() { exec(); }

void StatisticsDialog::StatisticsPageControlChange() {
  // Treats an index of -1, when no tab is current, as the Artists tab.
  const int tab = std::max(FPages->currentIndex(), 0);
  FStatus->setText(QString::number(FLists[tab]->topLevelItemCount()) +
                   QString::fromLatin1(kTabs[tab].Unit));
}

// A list that is not one of the three falls back to Artists.
StatisticsDialog::TTab StatisticsDialog::TabOf(const QTreeWidget* list) const {
  for (const TTab tab : {tabArtists, tabYears, tabGenres})
    if (FLists[tab] == list) return tab;
  return tabArtists;
}

int StatisticsDialog::SelectAssociatedItems(QTreeWidget* StatisticsKelListView) {
  const QList<QTreeWidgetItem*> selected = StatisticsKelListView->selectedItems();
  // With nothing selected, only the status bar is refreshed, and the dialog stays open.
  if (selected.isEmpty()) {
    FHost.UpdateStatusBar();
    return 0;
  }
  // The entry's rows are those it counts, whatever their letter case; "<Undefined>" counts the
  // empty ones.
  const TTab tab = TabOf(StatisticsKelListView);
  // Only the first selected row counts; value() gives an empty list when the index is not in
  // Spellings.
  const int entry = selected.first()->data(0, Qt::UserRole).toInt();
  const int count =
      FHost.SelectRowsWithTexts(kTabs[tab].Column, TableOf(FFigures, tab).Spellings.value(entry));
  // The dialog closes before the status bar is refreshed, and the host's count is returned.
  reject();
  FHost.UpdateStatusBar();
  return count;
}

QString StatisticsDialog::AskExportName() {
  const QString last = FHost.LastOpenFile();
  // Starts in the folder of the last opened file, or in Documents when there is none.
  const QString start = !last.isEmpty()
                            ? ExtractFileDir(last)
                            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const TSaveAnswer answer = FHost.Prompt().AskSaveFile({QStringLiteral("Export"),
                                                         start,
                                                         {"CSV files (*.csv)", "All files (*)"},
                                                         "csv",
                                                         FHost.PromptBeforeOverwritingFiles()});
  // Whatever the name, the file is a CSV file; a name without extension says so.
  if (answer.FileName.isEmpty() || !ExtractFileExt(answer.FileName).isEmpty())
    return answer.FileName;
  return answer.FileName + QStringLiteral(".csv");
}

void StatisticsDialog::WriteLines(const QString& fileName, const QStringList& lines) {
  // Any existing file is backed up before the CSV text is written over it.
  BackupExportFile(fileName);
  const QString error = WriteExportFile(fileName, EncodeCsvText(lines));
  // Saying nothing would leave the user believing the file is there.
  if (!error.isEmpty())
    FHost.Prompt().MessageBox(
        pkError, QStringLiteral("Cannot write \"%1\".\r%2").arg(fileName, error), pbOK);
}

void StatisticsDialog::ExportKelListView(QTreeWidget* AKelListView) {
  const QString fileName = AskExportName();
  if (fileName.isEmpty()) return;
  // The lines come from FFigures through StatisticsTableLines with FCollation, not from the list's
  // rows as currently sorted.
  WriteLines(fileName, StatisticsTableLines(TableOf(FFigures, TabOf(AKelListView)), FCollation));
}

void StatisticsDialog::ExportSummary() {
  const QString fileName = AskExportName();
  if (fileName.isEmpty()) return;
  QStringList titles, values;
  // Exports the labels' texts as shown, so the values come out in the locale format that Fill gave
  // them.
  for (int i = 0; i < 5; ++i) {
    titles << FTitles[i]->text();
    values << FValues[i]->text();
  }
  WriteLines(fileName, StatisticsSummaryLines(titles, values));
}
