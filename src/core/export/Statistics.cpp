#include "export/Statistics.h"

#include "catalogue/NameRules.h"
#include "components/KelCommonUnit.h"
#include "export/CsvExport.h"

#include <QHash>
#include <QSet>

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
  std::sort(unique.begin(), unique.end(), [&collation](const auto& a, const auto& b) {
    const int order = collation.Compare(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  QStringList distinct;
  for (const auto& [value, index] : unique) {
    if (!distinct.isEmpty() && collation.Compare(distinct.last(), value) == 0) continue;
    distinct << value;
  }
  return distinct;
}

QString StatisticsCountText(int count, const QLocale& locale) {
  if (count == 0) return QStringLiteral("0");
  QLocale grouped(locale);
  grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
  return grouped.toString(count);
}

QString TrackPercentageText(int tracks, int rows) {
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
  collation.Sort(entries);
  return QStringList{CsvLine(table.Columns)} + entries;
}

QStringList StatisticsSummaryLines(const QStringList& titles, const QStringList& values) {
  QStringList lines{CsvLine({"Statistic", "Items", "% Items"})};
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
  for (qsizetype i = top; i < bars.size(); ++i) others += bars[i].Tracks;
  const bool rest = bars.size() > top;
  if (rest) bars.resize(top);
  if (inYearOrder) {
    // Years as numbers where they are numbers; "<Undefined>" and other texts go first.
    std::stable_sort(bars.begin(), bars.end(), [](const TChartBar& a, const TChartBar& b) {
      bool aNumber = false, bNumber = false;
      const int aYear = a.Label.toInt(&aNumber), bYear = b.Label.toInt(&bNumber);
      if (aNumber != bNumber) return bNumber;
      return aNumber ? aYear < bYear : a.Label < b.Label;
    });
  }
  if (rest) bars << TChartBar{QStringLiteral("Other"), others, -1};
  return bars;
}

namespace {

// The rows of one display text: how many, and the album titles they hold (each text once).
struct TRowGroup {
  int Tracks = 0;
  QSet<QString> Albums;
};

// Entries sorted by their track count, most first; equal counts keep their sorted order.
void SortByTracks(QList<QStringList>& entries, int tracksColumn) {
  std::stable_sort(entries.begin(), entries.end(),
                   [tracksColumn](const QStringList& a, const QStringList& b) {
                     return a[tracksColumn].toInt() > b[tracksColumn].toInt();
                   });
}

}  // namespace

bool TStatisticsComputer::Compute(TStatisticsFigures& figures) {
  figures = TStatisticsFigures();
  const TListRows& rows = FState.Rows;
  const int total = static_cast<int>(rows.Count());
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return false;
  if (FProgress) FProgress->Progress(0, total);

  // Entries count the rows whose shown text is the entry's caption, so rows are grouped by it
  // in the same pass that gathers the values.
  QStringList artists, years, genres;
  QHash<QString, TRowGroup> byArtist;
  QHash<QString, int> byYear, byGenre;
  for (qsizetype i = 0; i < rows.Count(); ++i) {
    if (FProgress) FProgress->Progress(static_cast<int>(i) + 1, total);
    if (!loop.NextPass()) return false;
    const auto& s = rows.At(i)->SubItems;
    artists << s[siArtist];
    years << s[siYear];
    genres << s[siGenre];
    TRowGroup& group = byArtist[FormatCaption(s[siArtist])];
    ++group.Tracks;
    group.Albums.insert(s[siAlbumTitle]);
    ++byYear[FormatCaption(s[siYear])];
    ++byGenre[FormatCaption(s[siGenre])];
  }
  artists = DistinctValues(artists, FCollation);
  years = DistinctValues(years, FCollation);
  genres = DistinctValues(genres, FCollation);
  figures.Artists = static_cast<int>(artists.size());
  figures.Tracks = total;
  figures.Years = static_cast<int>(years.size());
  figures.Genres = static_cast<int>(genres.size());

  const int steps = figures.Artists + figures.Years + figures.Genres;
  int step = 0;
  if (FProgress) FProgress->Progress(0, steps);
  for (const QString& artist : artists) {
    if (FProgress) FProgress->Progress(++step, steps);
    if (!loop.NextPass()) return false;
    const QString caption = FormatCaption(artist);
    const TRowGroup group = byArtist.value(caption);
    const int albums = static_cast<int>(DistinctValues(group.Albums.values(), FCollation).size());
    figures.ArtistsTable.Entries << QStringList{caption, QString::number(albums),
                                                QString::number(group.Tracks)};
    figures.Albums += albums;
  }
  SortByTracks(figures.ArtistsTable.Entries, 2);

  const auto fill = [&](const QStringList& values, const QHash<QString, int>& counts,
                        TStatisticsTable& table) {
    for (const QString& value : values) {
      if (FProgress) FProgress->Progress(++step, steps);
      if (!loop.NextPass()) return false;
      const QString caption = FormatCaption(value);
      const int tracks = counts.value(caption);
      table.Entries << QStringList{caption, QString::number(tracks),
                                   TrackPercentageText(tracks, total)};
    }
    SortByTracks(table.Entries, 1);
    return true;
  };
  if (!fill(years, byYear, figures.YearsTable)) return false;
  if (!fill(genres, byGenre, figures.GenresTable)) return false;
  if (FProgress) FProgress->Progress(steps, steps);
  return true;
}
