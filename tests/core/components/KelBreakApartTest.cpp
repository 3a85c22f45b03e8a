#include "components/KelBreakApart.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TSplitCase {
  const char* text;
  const char* separator;
  bool allowEmpty;
  bool caseSensitive;
  QStringList expected;
  friend void PrintTo(const TSplitCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" at \"" << c.separator << '"';
  }
};

class BreakApartTest : public testing::TestWithParam<TSplitCase> {};

TEST_P(BreakApartTest, Splits) {
  const TSplitCase& c = GetParam();
  TKelBreakApart splitter;
  splitter.BaseString = QString::fromUtf8(c.text);
  splitter.BreakString = QString::fromUtf8(c.separator);
  splitter.AllowEmptyString = c.allowEmpty;
  splitter.CaseSensitive = c.caseSensitive;
  splitter.BreakApart();
  EXPECT_EQ(splitter.StringList, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakApartTest,
    testing::Values(
        TSplitCase{"a/b/c", "/", false, false, {"a", "b", "c"}},
        TSplitCase{"/a//b/", "/", false, false, {"a", "b"}},
        TSplitCase{"/a//b/", "/", true, false, {"", "a", "", "b", ""}},
        TSplitCase{"", "/", false, false, {}},
        TSplitCase{"", "/", true, false, {""}},
        TSplitCase{"abc", "", false, false, {"abc"}},
        TSplitCase{"oneANDtwoandthree", "and", false, false, {"one", "two", "three"}},
        TSplitCase{"oneANDtwoandthree", "and", false, true, {"oneANDtwo", "three"}},
        TSplitCase{"x//y", "//", false, false, {"x", "y"}},
        TSplitCase{"a\tb\tc", "\t", false, false, {"a", "b", "c"}}));

TEST(ReverseBreakApart, JoinsAndLeavesOutEmptyPiecesUnlessAllowed) {
  TKelBreakApart joiner;
  joiner.StringList = {"a", "", "b"};
  joiner.BreakString = "|";
  joiner.ReverseBreakApart();
  EXPECT_EQ(joiner.BaseString, QStringLiteral("a|b"));
  joiner.AllowEmptyString = true;
  joiner.ReverseBreakApart();
  EXPECT_EQ(joiner.BaseString, QStringLiteral("a||b"));
  joiner.StringList = {"", "x"};
  joiner.AllowEmptyString = false;
  joiner.ReverseBreakApart();
  EXPECT_EQ(joiner.BaseString, QStringLiteral("x"));
}

TEST(ReverseBreakApart, UndoesBreakApartWithEmptyPiecesAllowed) {
  const QString text = "|a||b|";
  EXPECT_EQ(TKelBreakApart::Join(TKelBreakApart::Split(text, "|", true), "|", true), text);
}

TEST(KelBreakApart, FlagsAreOffByDefault) {
  const TKelBreakApart splitter;
  EXPECT_FALSE(splitter.AllowEmptyString);
  EXPECT_FALSE(splitter.CaseSensitive);
}

}  // namespace
