/*
 * Tests TStatisticsComputer and the helpers that turn its figures into tables, export lines and
 * chart bars. The fixture builds rows in an English-locale TApplicationState and runs Compute,
 * which must succeed unless a stop is requested. The computed tests pin three things: values equal
 * but for letter case merge into one entry shown in the spelling most rows use, albums are counted
 * per artist, and shares are written with two decimals. The rest call DistinctValues,
 * StatisticsCountText, the table and summary line builders and StatisticsChartBars directly.
 */
#include "export/Statistics.h"

#include "support/ListRowFixture.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

using TEntries = QList<QStringList>;

class StatisticsTest : public testing::Test {
 protected:
  StatisticsTest() : FState(QLocale(QLocale::English)) {}
  void Add(const TRowValues& values) { AddRow(FState, values); }
  TStatisticsFigures Compute() {
    TStatisticsFigures figures;
    EXPECT_TRUE(FComputer.Compute(figures));
    return figures;
  }
  TApplicationState FState;
  // FComputer reads FState, which is declared before it, so the state is built first.
  TStatisticsComputer FComputer{FState, QLocale(QLocale::English)};
};

TEST_F(StatisticsTest, ValuesEqualButForCaseAreOneEntryInTheSpellingMostRowsUse) {
  Add({.Artist = "Massive Attack", .AlbumTitle = "Mezzanine", .Genre = "Rock"});
  Add({.Artist = "massive attack", .AlbumTitle = "mezzanine", .Genre = "rock"});
  Add({.Artist = "massive attack", .AlbumTitle = "Blue Lines", .Genre = "Rock"});
  Add({.Artist = "massive attack", .AlbumTitle = "", .Genre = "rock"});
  Add({.Artist = "ABBA", .AlbumTitle = "Gold", .Genre = "Pop"});
  Add({.Artist = "Abba", .AlbumTitle = "Arrival", .Genre = "pop"});
  Add({.Artist = "", .AlbumTitle = "", .Genre = ""});
  // Massive Attack has one row in that spelling and massive attack has three, so the lower-case
  // spelling names the entry. ABBA and Abba tie at one row each, so the first one met wins.
  const TStatisticsFigures f = Compute();
  EXPECT_EQ(f.Artists, 3);
  EXPECT_EQ(f.Genres, 3);
  EXPECT_EQ(f.Tracks, 7);
  // Of equally used spellings the first met is shown.
  EXPECT_EQ(
      f.ArtistsTable.Entries,
      TEntries({{"massive attack", "3", "4"}, {"ABBA", "2", "2"}, {"<Undefined>", "1", "1"}}));
  // Artist entries are name, albums and tracks. massive attack has Mezzanine, Blue Lines and the
  // empty album, so three albums over four tracks. Entries run by track count, highest first, and
  // Spellings lists the spellings met, in the order met.
  EXPECT_EQ(f.ArtistsTable.Spellings,
            TEntries({{"Massive Attack", "massive attack"}, {"ABBA", "Abba"}, {""}}));
  // Six albums: three for massive attack, two for ABBA and one for the row with no artist.
  EXPECT_EQ(f.Albums, 6);
  // Rock and rock tie at two rows each, so Rock, met first, names the entry. Its 4 of 7 rows is
  // 57.14 per cent, written with two decimals.
  EXPECT_EQ(
      f.GenresTable.Entries,
      TEntries({{"Rock", "4", "57.14"}, {"Pop", "2", "28.57"}, {"<Undefined>", "1", "14.29"}}));
  EXPECT_EQ(f.GenresTable.Spellings, TEntries({{"Rock", "rock"}, {"Pop", "pop"}, {""}}));
}

TEST_F(StatisticsTest, EveryTableAddsUpToTheRows) {
  const QStringList spellings = {"Rock", "rock",  "ROCK",  "Pop",   "pop",  "",
                                 "Jazz", "Émile", "émile", "Emile", "1999", "2000"};
  for (int i = 0; i < 200; ++i) {
    // Artist and genre share a value picked by a formula that mixes the spellings, while the year
    // cycles through them in turn, so each table gets several spellings of one value.
    const QString& value = spellings[(i * 7 + i / 3) % spellings.size()];
    Add({.Artist = value, .Year = spellings[i % spellings.size()], .Genre = value});
  }
  const TStatisticsFigures f = Compute();
  for (const auto& [table, column] :
       {std::pair{&f.ArtistsTable, 2}, std::pair{&f.YearsTable, 1}, std::pair{&f.GenresTable, 1}}) {
    int sum = 0;
    // The track count sits in column 2 of the artists table and in column 1 of the others; each
    // must sum to the 200 rows.
    for (const QStringList& entry : table->Entries) sum += entry[column].toInt();
    EXPECT_EQ(sum, 200) << table->Columns[0].toStdString();
    EXPECT_EQ(table->Spellings.size(), table->Entries.size());
  }
  // Accents make another value, letter case does not.
  EXPECT_EQ(f.Genres, 8);
}

TEST_F(StatisticsTest, AlbumsCountPerArtistWithTheEmptyAlbumOnce) {
  Add({.Artist = "A", .AlbumTitle = ""});
  Add({.Artist = "A", .AlbumTitle = ""});
  Add({.Artist = "A", .AlbumTitle = "Live"});
  Add({.Artist = "A", .AlbumTitle = "LIVE"});
  Add({.Artist = "B", .AlbumTitle = ""});
  Add({.Artist = "B", .AlbumTitle = "Live"});
  const TStatisticsFigures f = Compute();
  // A's two empty albums count once and Live and LIVE merge, so A has two albums over four rows.
  // B's Live counts again under B, making four albums in all.
  EXPECT_EQ(f.ArtistsTable.Entries, TEntries({{"A", "2", "4"}, {"B", "2", "2"}}));
  EXPECT_EQ(f.Albums, 4);
}

TEST_F(StatisticsTest, YearsAndGenresWithTheirShares) {
  struct TCase {
    QStringList Years;
    TEntries Entries;
  } cases[] = {
      {{"2001", "", ""}, {{"<Undefined>", "2", "66.67"}, {"2001", "1", "33.33"}}},
      {{"1999", "2001", "2000"},  // equal counts stay in sorted order
       {{"1999", "1", "33.33"}, {"2000", "1", "33.33"}, {"2001", "1", "33.33"}}},
      {{"1980", "1980", "1980", "1981"}, {{"1980", "3", "75.00"}, {"1981", "1", "25.00"}}},
      {{"2010", "2010"}, {{"2010", "2", "100.00"}}},
  };
  // Each case sets year and genre to the same value, so both tables must match. Two empty rows out
  // of three make <Undefined> 66.67 per cent, and tied counts keep ascending order.
  for (const TCase& c : cases) {
    FState.Rows.Clear();
    for (const QString& year : c.Years) Add({.Year = year, .Genre = year});
    const TStatisticsFigures f = Compute();
    EXPECT_EQ(f.YearsTable.Entries, c.Entries) << c.Years.join(u',').toStdString();
    EXPECT_EQ(f.GenresTable.Entries, c.Entries) << c.Years.join(u',').toStdString();
    // The year and genre counts include the <Undefined> entry.
    EXPECT_EQ(f.Years, c.Entries.size());
    EXPECT_EQ(f.Genres, c.Entries.size());
  }
}

TEST_F(StatisticsTest, AStopLeavesTheFiguresUnfinished) {
  for (int i = 0; i < 20; ++i) Add({.Artist = QString::number(i)});
  for (const int stopAt : {5, 25}) {  // in the pass over the rows, and over the artists
    int passes = 0;
    // passes starts again for each stop point. Compute must return false and clear both flags
    // either way.
    FComputer.EventPump = [&] {
      if (++passes == stopAt) FState.Flags.StopRequested = true;
    };
    TStatisticsFigures figures;
    EXPECT_FALSE(FComputer.Compute(figures)) << stopAt;
    EXPECT_FALSE(FState.Flags.Processing);
    EXPECT_FALSE(FState.Flags.StopRequested);
  }
}

TEST(DistinctValues, SortedOnceEachFirstSpellingKept) {
  const TTextCollation collation(QLocale(QLocale::English));
  // Values differing only in case collapse to the first spelling met, so A, b and é are kept.
  // Accents stay distinct, and the result is sorted with the empty value first.
  EXPECT_EQ(DistinctValues({"b", "A", "B", "a", "", "é", "e", "É"}, collation),
            QStringList({"", "A", "b", "e", "é"}));
}

TEST(StatisticsCountText, GroupsDigitsAsTheLocaleDoes) {
  const QLocale english(QLocale::English), german(QLocale::German);
  EXPECT_EQ(StatisticsCountText(0, english), "0");
  EXPECT_EQ(StatisticsCountText(7, english), "7");
  EXPECT_EQ(StatisticsCountText(1234567, english), "1,234,567");
  EXPECT_EQ(StatisticsCountText(1234, german), "1.234");
  // The C locale groups thousands with a comma, as English does.
  EXPECT_EQ(StatisticsCountText(1234, QLocale::c()), "1,234");
}

TEST(StatisticsExport, TableLinesAreSortedWholeLinesUnderTheQuotedCaptions) {
  TStatisticsTable table{{"Genre", "Tracks", "% Tracks"},
                         {{"Rock", "5", "50.00"},
                          {"<Undefined>", "3", "30.00"},
                          {"abc \"x\"", "1", "10.00"},
                          {"Blues", "1", "10.00"}}};
  // Every field is quoted with inner quotes doubled, and the caption line stays first. The other
  // lines are sorted as whole lines by the collation, not by count: <Undefined> comes first, and
  // abc sorts before Blues regardless of case.
  EXPECT_EQ(StatisticsTableLines(table, TTextCollation(QLocale(QLocale::English))),
            QStringList({"\"Genre\",\"Tracks\",\"% Tracks\"", "\"<Undefined>\",\"3\",\"30.00\"",
                         "\"abc \"\"x\"\"\",\"1\",\"10.00\"", "\"Blues\",\"1\",\"10.00\"",
                         "\"Rock\",\"5\",\"50.00\""}));
}

TEST(StatisticsExport, SummaryLinesTakeTheLabelTexts) {
  TStatisticsFigures figures;
  figures.Artists = 1234;
  figures.Albums = 2;
  figures.Tracks = 3;
  // Summary values are formatted with the locale, so 1234 artists become 1,234. Years and genres
  // left at zero read 0, the share field stays empty, and a title ending in " :" is written
  // without it.
  const QStringList values = StatisticsSummaryValues(figures, QLocale(QLocale::English));
  EXPECT_EQ(
      StatisticsSummaryLines(StatisticsSummaryTitles(), values),
      QStringList(
          {"\"Statistic\",\"Items\",\"% Items\"", "\"Total number of artists\",\"1,234\",\"\"",
           "\"Total number of albums\",\"2\",\"\"", "\"Total number of tracks\",\"3\",\"\"",
           "\"Total number of years\",\"0\",\"\"", "\"Total number of genres\",\"0\",\"\""}));
  // A value with a share in brackets after a tab gives both.
  EXPECT_EQ(StatisticsSummaryLines({"Total number of tracks :"}, {"12\t(40.00)"}),
            QStringList({"\"Statistic\",\"Items\",\"% Items\"",
                         "\"Total number of tracks\",\"12\",\"40.00\""}));
}

}  // namespace

namespace {

QStringList Labels(const QList<TChartBar>& bars) {
  QStringList labels;
  for (const TChartBar& bar : bars)
    labels << QStringLiteral("%1=%2@%3").arg(bar.Label).arg(bar.Tracks).arg(bar.Entry);
  return labels;
}

TEST(StatisticsChartBars, TheTopEntriesThenTheRestAsOther) {
  TStatisticsTable table{{"Year", "Tracks", "% Tracks"},
                         {{"2001", "9", ""},
                          {"<Undefined>", "7", ""},
                          {"1999", "7", ""},
                          {"1980", "2", ""},
                          {"2020", "1", ""}}};
  // With false, the first three entries keep the table's order, and the two left over, with 2 and
  // 1 tracks, make Other with 3. With true, the chosen bars are sorted by label instead.
  EXPECT_EQ(Labels(StatisticsChartBars(table, 1, false, 3)),
            QStringList({"2001=9@0", "<Undefined>=7@1", "1999=7@2", "Other=3@-1"}));
  EXPECT_EQ(Labels(StatisticsChartBars(table, 1, true, 3)),
            QStringList({"<Undefined>=7@1", "1999=7@2", "2001=9@0", "Other=3@-1"}));
  // No "Other" when every entry has its bar.
  EXPECT_EQ(Labels(StatisticsChartBars(table, 1, true, 5)),
            QStringList({"<Undefined>=7@1", "1980=2@3", "1999=7@2", "2001=9@0", "2020=1@4"}));
  // An empty table gives no bars; here the tracks come from column 2 and the fourth argument is
  // left out.
  EXPECT_TRUE(StatisticsChartBars({{"Artist", "Albums", "Tracks"}, {}}, 2, false).isEmpty());
}

}  // namespace
