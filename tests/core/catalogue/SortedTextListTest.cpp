#include "catalogue/SortedTextList.h"

#include <gtest/gtest.h>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(SortedTextList, KeepsLinesInAscendingOrderWithoutRegardToCase) {
  TSortedTextList list(kEnglish);
  for (const char* line : {"beta", "Alpha", "gamma", "ALPHA2", "Delta"}) list.Add(line);
  EXPECT_EQ(list.Lines(), QStringList({"Alpha", "ALPHA2", "beta", "Delta", "gamma"}));
}

TEST(SortedTextList, SuppressesALineEqualButForLetterCase) {
  for (const QLocale& locale : {kEnglish, QLocale::c()}) {
    TSortedTextList list(locale);
    EXPECT_TRUE(list.Add("Queen\tGreatest Hits|Rock"));
    EXPECT_FALSE(list.Add("Queen\tGreatest Hits|Rock"));
    EXPECT_FALSE(list.Add("QUEEN\tgreatest hits|rock"));
    EXPECT_TRUE(list.Add("Queen\tGreatest Hits|Pop"));
    EXPECT_EQ(list.Count(), 2) << locale.name().toStdString();
    EXPECT_EQ(list.At(1), QStringLiteral("Queen\tGreatest Hits|Rock"));
  }
}

TEST(SortedTextList, SetLinesSortsAndDropsDuplicates) {
  TSortedTextList list(kEnglish);
  list.SetLines({"b", "A", "a", "B", "c"});
  EXPECT_EQ(list.Lines(), QStringList({"A", "b", "c"}));
  EXPECT_EQ(list.IndexOf("C"), 2);
  EXPECT_EQ(list.IndexOf("d"), -1);
}

TEST(SortedTextList, RevisionMovesOnlyWithChanges) {
  TSortedTextList list(kEnglish);
  const quint64 start = list.Revision();
  list.Add("x");
  const quint64 afterAdd = list.Revision();
  EXPECT_NE(afterAdd, start);
  list.Add("X");
  EXPECT_EQ(list.Revision(), afterAdd);
  list.RemoveAt(0);
  EXPECT_NE(list.Revision(), afterAdd);
}

TEST(ArtistGenreList, GetGenreByArtistIsAnExactPrefixTestIncludingTheTab) {
  TArtistGenreList list(kEnglish);
  list.Add("Queen\tRock");
  list.Add("Queensryche\tMetal");
  list.Add("Abba\tPop");
  struct {
    const char* artist;
    const char* genre;
  } const cases[] = {{"Queen", "Rock"}, {"Queensryche", "Metal"}, {"Queens", ""},
                     {"queen", ""},     {"", ""},               {"Abba", "Pop"},
                     {"Que", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(list.GetGenreByArtist(c.artist), QString::fromUtf8(c.genre)) << c.artist;
}

TEST(ArtistGenreList, SeesLinesAddedAfterTheFirstLookUp) {
  TArtistGenreList list(kEnglish);
  list.Add("Abba\tPop");
  EXPECT_EQ(list.GetGenreByArtist("Queen"), QString());
  list.Add("Queen\tRock");
  EXPECT_EQ(list.GetGenreByArtist("Queen"), QStringLiteral("Rock"));
  list.Clear();
  EXPECT_EQ(list.GetGenreByArtist("Queen"), QString());
}

TEST(ArtistGenreList, ReturnsAllAfterTheFirstTab) {
  TArtistGenreList list(kEnglish);
  list.Add("A\tB\tJazz");
  EXPECT_EQ(list.GetGenreByArtist("A"), QStringLiteral("B\tJazz"));
  EXPECT_EQ(list.GetGenreByArtist("A\tB"), QStringLiteral("B\tJazz"));
}

TEST(ArtistGenreList, FirstLineInListOrderWins) {
  TArtistGenreList list(kEnglish);
  list.Add("Queen\tRock");
  list.Add("Queen\tPop");  // sorts before "Rock"
  EXPECT_EQ(list.GetGenreByArtist("Queen"), QStringLiteral("Pop"));
}

TEST(TextCollation, SortIsCaseInsensitiveAndStable) {
  QStringList lines = {"b", "a", "B", "A"};
  TTextCollation(kEnglish).Sort(lines);
  EXPECT_EQ(lines, QStringList({"a", "A", "b", "B"}));
}

}  // namespace
