#include "components/KelMatch.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

struct TMatchCase {
  const char* pattern;
  const char* text;
  bool caseSensitive;
  bool extraChars;
  bool counting;
  bool matches;
  int hits;
};

TEST(KelMatch, StringSources) {
  const TMatchCase cases[] = {
      {"ab", "xxabyy", false, false, false, true, 0},
      {"ab", "xxabyy", false, false, true, true, 1},
      {"a?c", "abc", false, false, false, true, 0},
      {"a?c", "ac", false, false, false, false, 0},
      {"ÉTÉ", "été", false, false, false, false, 0},
      {"ÔTER", "ôter", false, true, false, true, 0},
      {"ÔTER", "ôter", false, false, false, false, 0},
      {"AB", "xaby", false, false, false, true, 0},
      {"AB", "xaby", true, false, false, false, 0},
      {"ab", "abxab", false, false, true, true, 2},
      {"aa", "aaa", false, false, true, true, 2},
      {"[!0..9]", "12345", false, false, true, false, 0},
      {"[!0..9]", "123x5", false, false, true, true, 0},
      {"[3:0..9]", "ab123cd", false, false, true, true, 0},
      {"[3:0..9]", "ab12c3d", false, false, true, false, 0},
      {"[a,c]x", "zcx", false, false, true, true, 0},
      {"[A.C]", "b", false, false, true, true, 0},
      {"[z..a]", "m", false, false, true, false, 0},
      {"[ab]", "ab", false, false, true, false, 0},
      {"[a", "a", false, false, true, false, 0},
      {"[0:a]", "a", false, false, true, false, 0},
      {"[!a]", "\u4e2d", false, false, true, true, 0},
      {"", "anything", false, false, false, true, 0},
  };
  for (const TMatchCase& c : cases) {
    TKelMatch matcher;
    matcher.SetPattern(QString::fromUtf8(c.pattern));
    matcher.SetSource(QString::fromUtf8(c.text));
    matcher.CaseSensitive = c.caseSensitive;
    matcher.ExtraChars = c.extraChars;
    matcher.HitsCountEnabled = c.counting;
    EXPECT_EQ(matcher.Match(), c.matches) << c.pattern << " in " << c.text;
    EXPECT_EQ(matcher.HitsCount(), c.hits) << c.pattern << " in " << c.text;
  }
}

TEST(KelMatch, PatternIsStoredWithStars) {
  TKelMatch matcher;
  matcher.SetPattern("ab");
  EXPECT_EQ(matcher.Pattern(), QStringLiteral("ab"));
  EXPECT_TRUE(matcher.PlainMatch("**", ""));
}

TEST(KelMatch, FileSources) {
  TTestFolder folder;
  const QString binary = folder.Write("binary.txt", "caf\xE9 needle\n");
  const QString text = folder.Write("text.txt", "first line\r\nsecond needle\rthird needle needle\n");
  TKelMatch matcher;
  matcher.SourceIsFile = true;
  matcher.SetPattern("needle");
  matcher.SetSource(folder.Path("missing.txt") + u';' + text);
  EXPECT_TRUE(matcher.Match());
  matcher.HitsCountEnabled = true;
  EXPECT_TRUE(matcher.Match());
  EXPECT_EQ(matcher.HitsCount(), 3);
  matcher.HitsCountEnabled = false;
  matcher.SkipBinaryFile = true;
  matcher.SetSource(binary);
  EXPECT_FALSE(matcher.Match());
  matcher.SkipBinaryFile = false;
  EXPECT_TRUE(matcher.Match());
  EXPECT_EQ(matcher.Source(), binary);
}

}  // namespace
