/*
 * Turns the main list's rows into the statistics figures and into the label texts, CSV lines and
 * chart bars made from them. GroupValues and DistinctValues first merge exact duplicates by
 * hashing, then sort the remaining spellings with the collation and merge neighbours it calls
 * equal. TStatisticsComputer::Compute gathers each row's artist, year, genre and album texts,
 * groups them and fills the three tables. It then sorts each table by track count through
 * SortByTracks, which keeps Entries and Spellings in step. The other helpers format a finished
 * table or the summary labels.
 */
#include "export/Statistics.h"

#include "catalogue/NameRules.h"
#include "components/KelCommonUnit.h"
#include "export/CsvExport.h"

#include <QHash>

#include <algorithm>
#include <vector>

QStringList DistinctValues(const QStringList& values, const TTextCollation& collation) {
  // Equal texts are settled by hashing; only the different ones need the collation.
  QHash<QString, qsizetype> firstSeen;
  std::vector<std::pair<QString, qsizetype>> unique;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (firstSeen.contains(values[i])) continue;
    firstSeen.insert(values[i], i);
    unique.emplace_back(values[i], i);
  }
  // Ties are broken by first position, so among spellings the collation calls equal, the one met
  // first comes first and survives the merge below.
  std::sort(unique.begin(), unique.end(), [&collation](const auto& a, const auto& b) {
    const int order = collation.Compare(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  QStringList distinct;
  for (const auto& [value, index] : unique) {
    // Compares only with the last kept value; this is enough because the sort has made equal
    // values neighbours. With a collation that takes "b" and "B" as equal, ["b", "B", "a"] gives
    // ["a", "b"].
    if (!distinct.isEmpty() && collation.Compare(distinct.last(), value) == 0) continue;
    distinct << value;
  }
  return distinct;
}

QList<TValueGroup> GroupValues(const QStringList& values, const TTextCollation& collation) {
  struct TSpelling {
    QString Text;
    qsizetype First = 0;
    int Count = 0;
  };
  QHash<QString, qsizetype> indexOf;
  std::vector<TSpelling> spellings;
  // Exact repeats only raise a spelling's count; its First stays the index where it was first met.
  for (qsizetype i = 0; i < values.size(); ++i) {
    const auto found = indexOf.constFind(values[i]);
    if (found != indexOf.cend()) {
      ++spellings[*found].Count;
      continue;
    }
    indexOf.insert(values[i], qsizetype(spellings.size()));
    spellings.push_back({values[i], i, 1});
  }
  std::sort(spellings.begin(), spellings.end(), [&collation](const auto& a, const auto& b) {
    const int order = collation.Compare(a.Text, b.Text);
    return order != 0 ? order < 0 : a.First < b.First;
  });
  QList<TValueGroup> groups;
  qsizetype shownFirst = 0;
  int shownCount = 0;
  // Neighbours the collation calls equal form one group. shownCount restarts at 0 for each group,
  // so a group's first spelling always becomes Shown before the later ones compete. For "abba" met
  // once at index 0 and "ABBA" twice from index 1, the group has a Count of 3 and is shown as
  // "ABBA".
  for (const TSpelling& spelling : spellings) {
    if (groups.isEmpty() ||
        collation.Compare(groups.last().Spellings.first(), spelling.Text) != 0) {
      groups.append(TValueGroup());
      shownCount = 0;
    }
    TValueGroup& group = groups.last();
    group.Spellings << spelling.Text;
    group.Count += spelling.Count;
    if (spelling.Count > shownCount ||
        (spelling.Count == shownCount && spelling.First < shownFirst)) {
      group.Shown = spelling.Text;
      shownCount = spelling.Count;
      shownFirst = spelling.First;
    }
  }
  return groups;
}

QString StatisticsCountText(int count, const QLocale& locale) {
  // Zero is returned directly. For other counts, clearing OmitGroupSeparator forces the separator
  // on even if the given locale had turned it off, so 12345 shows as "12,345" in an English
  // locale.
  if (count == 0) return QStringLiteral("0");
  QLocale grouped(locale);
  grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
  return grouped.toString(count);
}

QString TrackPercentageText(int tracks, int rows) {
  // Multiplying by 100.0 avoids integer division; with no rows the share is "0.00".
  // QString::number ignores the locale, so the decimal mark is always a period.
  return QString::number(rows > 0 ? tracks * 100.0 / rows : 0.0, 'f', 2);
}

const QStringList& StatisticsSummaryTitles() {
  static const QStringList titles = {
      "Total number of artists :", "Total number of albums :", "Total number of tracks :",
      "Total number of years :", "Total number of genres :"};
  return titles;
}

QStringList StatisticsSummaryValues(const TStatisticsFigures& figures, const QLocale& locale) {
  QStringList values;
  for (const int count :
       {figures.Artists, figures.Albums, figures.Tracks, figures.Years, figures.Genres})
    values << StatisticsCountText(count, locale);
  return values;
}

QStringList StatisticsTableLines(const TStatisticsTable& table, const TTextCollation& collation) {
  QStringList entries;
  entries.reserve(table.Entries.size());
  for (const QStringList& entry : table.Entries) entries << CsvLine(entry);
  // Only the entry lines are sorted; the column line is put back in front afterwards.
  collation.Sort(entries);
  return QStringList{CsvLine(table.Columns)} + entries;
}

QStringList StatisticsSummaryLines(const QStringList& titles, const QStringList& values) {
  QStringList lines{CsvLine({"Statistic", "Items", "% Items"})};
  // Walks only as far as the shorter list. Each title loses its trailing " :"; the count is the
  // value's text before a tab, and the share is its text between "(" and ")". The value labels
  // must therefore keep those markers.
  for (qsizetype i = 0; i < titles.size() && i < values.size(); ++i) {
    const QString& value = values[i];
    lines << CsvLine(
        {TextBeforeMarker(titles[i], QStringLiteral(" :")),
         TextBeforeMarker(value, QStringLiteral("\t")),
         TextBeforeMarker(TextAfterMarker(value, QStringLiteral("(")), QStringLiteral(")"))});
  }
  return lines;
}

QList<TChartBar> StatisticsChartBars(const TStatisticsTable& table, int tracksColumn,
                                     bool inYearOrder, int top) {
  QList<TChartBar> bars;
  for (int i = 0; i < table.Entries.size(); ++i)
    bars << TChartBar{table.Entries[i][0], table.Entries[i][tracksColumn].toInt(), i};
  std::stable_sort(bars.begin(), bars.end(),
                   [](const TChartBar& a, const TChartBar& b) { return a.Tracks > b.Tracks; });
  int others = 0;
  // Sums what falls past the top bars: with 25 entries and top 20, "Other" gets the tracks of the
  // last 5. With top or fewer entries there is no "Other".
  for (qsizetype i = top; i < bars.size(); ++i) others += bars[i].Tracks;
  const bool rest = bars.size() > top;
  if (rest) bars.resize(top);
  if (inYearOrder) {
    // Years as numbers where they are numbers; "<Undefined>" and other texts go first.
    std::stable_sort(bars.begin(), bars.end(), [](const TChartBar& a, const TChartBar& b) {
      bool aNumber = false, bNumber = false;
      const int aYear = a.Label.toInt(&aNumber), bYear = b.Label.toInt(&bNumber);
      // A label that is not a number sorts before one that is; two such labels compare as plain
      // text.
      if (aNumber != bNumber) return bNumber;
      return aNumber ? aYear < bYear : a.Label < b.Label;
    });
  }
  // Appended after the year sort, so "Other" is always the last bar.
  if (rest) bars << TChartBar{QStringLiteral("Other"), others, -1};
  return bars;
}

namespace {

// Entries sorted by their track count, most first; equal counts keep their sorted order. The
// spellings stay beside their entries.
void SortByTracks(TStatisticsTable& table, int tracksColumn) {
  // Sorts an index order instead of the lists themselves, so Entries and Spellings can be rebuilt
  // in the same order; both must have the same length.
  std::vector<qsizetype> order(table.Entries.size());
  for (qsizetype i = 0; i < qsizetype(order.size()); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&table, tracksColumn](qsizetype a, qsizetype b) {
    return table.Entries[a][tracksColumn].toInt() > table.Entries[b][tracksColumn].toInt();
  });
  QList<QStringList> entries, spellings;
  for (const qsizetype i : order) {
    entries << table.Entries[i];
    spellings << table.Spellings[i];
  }
  table.Entries = entries;
  table.Spellings = spellings;
}

}  // namespace

bool TStatisticsComputer::Compute(TStatisticsFigures& figures) {
  // Cleared first, so after a stop the figures hold only this run's partial results.
  figures = TStatisticsFigures();
  const TListRows& rows = FState.Rows;
  const int total = static_cast<int>(rows.Count());
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return false;
  // Progress runs in two passes, each starting again at 0: first over the rows, then over the
  // artist, year and genre groups.
  if (FProgress) FProgress->Progress(0, total);

  QStringList artists, years, genres;
  QHash<QString, QStringList> albumsOf;  // by the artist's text as a row has it
  for (qsizetype i = 0; i < rows.Count(); ++i) {
    if (FProgress) FProgress->Progress(static_cast<int>(i) + 1, total);
    if (!loop.NextPass()) return false;
    const TListRow& row = *rows.At(i);
    const QString artist = ColumnText(row, TColumnId::Artist);
    artists << artist;
    years << ColumnText(row, TColumnId::Year);
    genres << ColumnText(row, TColumnId::Genre);
    albumsOf[artist] << ColumnText(row, TColumnId::AlbumTitle);
  }
  // An entry counts every row whose text differs from its own only in letter case, so that
  // every table adds up to the rows.
  const QList<TValueGroup> artistGroups = GroupValues(artists, FCollation);
  const QList<TValueGroup> yearGroups = GroupValues(years, FCollation);
  const QList<TValueGroup> genreGroups = GroupValues(genres, FCollation);
  figures.Artists = static_cast<int>(artistGroups.size());
  figures.Tracks = total;
  figures.Years = static_cast<int>(yearGroups.size());
  figures.Genres = static_cast<int>(genreGroups.size());

  const int steps = figures.Artists + figures.Years + figures.Genres;
  int step = 0;
  if (FProgress) FProgress->Progress(0, steps);
  for (const TValueGroup& group : artistGroups) {
    if (FProgress) FProgress->Progress(++step, steps);
    if (!loop.NextPass()) return false;
    QStringList albums;
    // Albums are gathered from every spelling of the artist, then counted without regard to case.
    // "ABBA"/"Gold" and "abba"/"gold" give one artist with one album. Albums adds the per-artist
    // counts, so one title under two artists counts twice.
    for (const QString& spelling : group.Spellings) albums += albumsOf.value(spelling);
    const int albumCount = static_cast<int>(DistinctValues(albums, FCollation).size());
    figures.ArtistsTable.Entries << QStringList{
        FormatCaption(group.Shown), QString::number(albumCount), QString::number(group.Count)};
    figures.ArtistsTable.Spellings << group.Spellings;
    figures.Albums += albumCount;
  }
  // Column 2 of an artist entry holds its tracks; year and genre entries hold theirs in column 1.
  SortByTracks(figures.ArtistsTable, 2);

  // Shares the step counter with the artist pass, and returns false on a stop so that Compute can
  // stop too.
  const auto fill = [&](const QList<TValueGroup>& groups, TStatisticsTable& table) {
    for (const TValueGroup& group : groups) {
      if (FProgress) FProgress->Progress(++step, steps);
      if (!loop.NextPass()) return false;
      table.Entries << QStringList{FormatCaption(group.Shown), QString::number(group.Count),
                                   TrackPercentageText(group.Count, total)};
      table.Spellings << group.Spellings;
    }
    SortByTracks(table, 1);
    return true;
  };
  if (!fill(yearGroups, figures.YearsTable)) return false;
  if (!fill(genreGroups, figures.GenresTable)) return false;
  if (FProgress) FProgress->Progress(steps, steps);
  return true;
}
