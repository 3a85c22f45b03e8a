#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/SortedTextList.h"
#include "prompts/CommandProgress.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// One table of the statistics: its column captions and its entries, each entry its caption and
// then its sub-items, in the order shown (most tracks first). Beside each entry, the texts of
// the rows it counts: its spelling and those that differ from it only in letter case.
struct TStatisticsTable {
  QStringList Columns;
  QList<QStringList> Entries;
  QList<QStringList> Spellings;
};

struct TStatisticsFigures {
  int Artists = 0;
  int Albums = 0;
  int Tracks = 0;
  int Years = 0;
  int Genres = 0;
  TStatisticsTable ArtistsTable{{"Artist", "Albums", "Tracks"}, {}, {}};
  TStatisticsTable YearsTable{{"Year", "Tracks", "% Tracks"}, {}, {}};
  TStatisticsTable GenresTable{{"Genre", "Tracks", "% Tracks"}, {}, {}};
};

// The values once each, sorted; values equal but for letter case (in the collation's locale)
// count once, in the spelling met first.
QStringList DistinctValues(const QStringList& values, const TTextCollation& collation);

// The values that are equal but for letter case, gathered: in sorted order, each group shown in
// the spelling most of its values use (of equally used ones, the first met).
struct TValueGroup {
  QString Shown;
  QStringList Spellings;
  int Count = 0;
};
QList<TValueGroup> GroupValues(const QStringList& values, const TTextCollation& collation);

// A count as the summary shows it: digits grouped as the locale groups them, "0" for zero.
QString StatisticsCountText(int count, const QLocale& locale);
// Tracks as a share of all rows, with two decimals and a period: 1 of 3 is "33.33".
QString TrackPercentageText(int tracks, int rows);

// The title labels of the summary, top to bottom.
const QStringList& StatisticsSummaryTitles();
// The value label texts of the figures, in the order of the titles.
QStringList StatisticsSummaryValues(const TStatisticsFigures& figures, const QLocale& locale);

// The lines of a table's export file: the column captions, then the entries sorted as whole
// lines without regard to letter case; every field quoted.
QStringList StatisticsTableLines(const TStatisticsTable& table, const TTextCollation& collation);
// The lines of the summary's export file, from the texts of its title and value labels.
QStringList StatisticsSummaryLines(const QStringList& titles, const QStringList& values);

// A bar of a statistics chart: the entry it stands for (-1 for the sum of the others).
struct TChartBar {
  QString Label;
  int Tracks = 0;
  int Entry = -1;
};
// The bars of a table's chart: its entries with the most tracks (ties in the table's order),
// the rest summed as "Other" at the end; in year order when inYearOrder is set.
QList<TChartBar> StatisticsChartBars(const TStatisticsTable& table, int tracksColumn,
                                     bool inYearOrder, int top = 20);

// Counts artists, albums, tracks, years and genres of the main list's rows as they are shown.
class TStatisticsComputer {
 public:
  TStatisticsComputer(TApplicationState& state, const QLocale& locale = QLocale())
      : FState(state), FCollation(locale) {}

  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  TEventPump EventPump = ThrottledEventPump();
  const TTextCollation& Collation() const { return FCollation; }

  // Follows the stop protocol; false when stopped, the figures then as far as they got.
  bool Compute(TStatisticsFigures& figures);

 private:
  TApplicationState& FState;
  TTextCollation FCollation;
  ICommandProgress* FProgress = nullptr;
};
