#pragma once

#include "catalogue/SortedTextList.h"
#include "export/Statistics.h"

#include <QDialog>

#include <array>

class IStatisticsHost;
class QChartView;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTreeWidget;

// The Statistics dialog: the summary of the main list, and per tab (artists, years, genres) a
// table and a bar chart of it. From a table the user selects the rows of an entry in the main
// list or exports the table.
class StatisticsDialog : public QDialog {
  Q_OBJECT

 public:
  enum TTab { tabArtists, tabYears, tabGenres };

  explicit StatisticsDialog(IStatisticsHost& host, QWidget* parent = nullptr);

  // Puts the figures into the labels, tables and charts; the Artists tab comes first.
  void Fill(const TStatisticsFigures& figures);
  // Shows the dialog modally.
  void Execute();

  // Selects the main list's rows of the entry selected in the list; their number.
  int SelectAssociatedItems(QTreeWidget* StatisticsKelListView);
  void ExportKelListView(QTreeWidget* AKelListView);
  void ExportSummary();
  void StatisticsPageControlChange();

  QTreeWidget* List(TTab tab) const { return FLists[tab]; }
  QChartView* Chart(TTab tab) const { return FCharts[tab]; }
  QTabWidget* PageControl() const { return FPages; }
  QLabel* StatusLabel() const { return FStatus; }
  // The value labels of the summary, top to bottom.
  QLabel* ValueLabel(int index) const { return FValues[index]; }
  QMenu* ListPopup(TTab tab) const { return FPopups[tab]; }
  QMenu* SummaryPopup() const { return FSummaryPopup; }

 private:
  QWidget* MakePage(TTab tab);
  void FillTab(TTab tab);
  // A header click sorts the table by that column as the main list sorts (the direction flips
  // on a second click); the chart stays as it is.
  void SortTable(TTab tab, int column);
  TTab TabOf(const QTreeWidget* list) const;
  // The name to write a statistics file to (".csv" added to a name without extension), or
  // empty when the user cancelled.
  QString AskExportName();
  void WriteLines(const QString& fileName, const QStringList& lines);

  IStatisticsHost& FHost;
  TTextCollation FCollation;
  TStatisticsFigures FFigures;
  QGroupBox* FSummary = nullptr;
  std::array<QLabel*, 5> FTitles{};
  std::array<QLabel*, 5> FValues{};
  QMenu* FSummaryPopup = nullptr;
  QTabWidget* FPages = nullptr;
  std::array<QTreeWidget*, 3> FLists{};
  std::array<QChartView*, 3> FCharts{};
  std::array<QMenu*, 3> FPopups{};
  std::array<int, 3> FSortColumns{};
  std::array<bool, 3> FSortAscending{};
  QLabel* FStatus = nullptr;
};
