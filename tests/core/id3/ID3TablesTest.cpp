/*
 * Checks the ID3 lookup tables: genre names and numbers with and without the Winamp range,
 * matching of genre text by its start, frame ID text in both directions for three- and
 * four-character IDs, ISO 639-2 language codes and names, and how ExpandGenreText renders genre
 * references. Most lookups are checked through arrays of expected pairs, streamed into each
 * failure message. The genre lookups that fail return 255, except ID3GenreToID and LongGenreNumber
 * with the Winamp flag off, which return 12 ("Other"). Language lookups that fail return -1.
 */
#include "components/GeneralError.h"
#include "id3/ID3Tables.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// These rows pin the stored spellings, such as "AlternRock", "Bebob" and "Trash Metal", so
// changing the table text breaks lookups that depend on it.
TEST(Genres, AnchorRowsAndFixedSpellings) {
  const std::pair<int, const char*> rows[] = {
      {0, "Blues"},        {12, "Other"},     {17, "Rock"},     {40, "AlternRock"},
      {67, "Psychedelic"}, {79, "Hard Rock"}, {80, "Folk"},     {85, "Bebob"},
      {123, "A capella"},  {126, "Goa"},      {132, "BritPop"}, {144, "Trash Metal"},
      {146, "JPop"},       {147, "SynthPop"}};
  for (const auto& [number, name] : rows) EXPECT_EQ(GenreName(number), QString(name)) << number;
}

// With false, only numbers 0 to 79 have names. With true or the default, names run up to 191
// ("Psybient"). Numbers 192, 255 and -1 give an empty name.
TEST(Genres, NameRespectsTheBounds) {
  EXPECT_EQ(GenreName(80, false), QString());
  EXPECT_EQ(GenreName(80, true), QStringLiteral("Folk"));
  EXPECT_EQ(GenreName(79, false), QStringLiteral("Hard Rock"));
  EXPECT_EQ(GenreName(148), QStringLiteral("Abstract"));
  EXPECT_EQ(GenreName(150), QStringLiteral("Baroque"));
  EXPECT_EQ(GenreName(191), QStringLiteral("Psybient"));
  EXPECT_EQ(GenreName(150, false), QString());
  EXPECT_EQ(GenreName(192), QString());
  EXPECT_EQ(GenreName(255), QString());
  EXPECT_EQ(GenreName(-1), QString());
}

// GenreNumber ignores case and accepts "psychadelic" for 67 as well as the table spelling, and
// unknown or empty text gives 255. With false, ID3GenreToID maps Folk (80, outside 0 to 79) and
// the empty text to 12.
TEST(Genres, NumberOfANameIgnoresCase) {
  const std::pair<const char*, int> cases[] = {
      {"rock", 17}, {"ROCK", 17}, {"psychadelic", 67}, {"PsychAdelic", 67},
      {"Goa", 126}, {"", 255},    {"Rocky", 255},      {"Folk", 80}};
  for (const auto& [name, number] : cases) EXPECT_EQ(GenreNumber(name), number) << name;
  EXPECT_EQ(TID3TermFinder::ID3GenreToID("Folk", false), 12);
  EXPECT_EQ(TID3TermFinder::ID3GenreToID("", false), 12);
  EXPECT_EQ(TID3TermFinder::ID3GenreToID("Hard Rock", false), 79);
  // The genres of Winamp's later extension by their whole names, in both lookups.
  EXPECT_EQ(GenreNumber("baroque"), 150);
  EXPECT_EQ(LongGenreNumber("Psybient", true), 191);
  // With false, a Winamp name such as Baroque falls back to 12.
  EXPECT_EQ(LongGenreNumber("Baroque", false), 12);
}

// 149 entries are the empty entry (255) plus genres 0 to 147, so numbers above 147 are not in this
// list. The strict ordering check also rules out duplicate names. The plain list holds the 80
// genres 0 to 79 with no empty entry, so "Acid" comes first.
TEST(Genres, ListIsAlphabeticalWithTheEmptyEntryFirst) {
  const QList<TID3Term> withWinamp = TID3TermFinder::ID3Genres(true);
  ASSERT_EQ(withWinamp.size(), 149);
  EXPECT_EQ(withWinamp[0], (TID3Term{QString(), 255}));
  EXPECT_EQ(withWinamp[1], (TID3Term{"A capella", 123}));
  for (qsizetype i = 2; i < withWinamp.size(); ++i)
    EXPECT_LT(withWinamp[i - 1].Text.compare(withWinamp[i].Text, Qt::CaseInsensitive), 0);
  const QList<TID3Term> plain = TID3TermFinder::ID3Genres(false);
  ASSERT_EQ(plain.size(), 80);
  EXPECT_EQ(plain[0], (TID3Term{"Acid", 34}));
}

// One expected genre number with the Winamp range and one without. PrintTo makes gtest show the
// text of a failing case instead of its raw bytes.
struct TLongGenreCase {
  const char* text;
  int withWinamp;
  int withoutWinamp;
  friend void PrintTo(const TLongGenreCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class LongGenreTest : public testing::TestWithParam<TLongGenreCase> {};

// "rock & roll forever" gives 78 rather than 17, so the longest matching name wins, and "Rocky"
// gives 255, so a bare prefix inside a word does not match. Without the Winamp range, texts that
// match only a genre of 80 or above, and texts that match nothing, give 12.
TEST_P(LongGenreTest, FindsTheGenreTheTextBeginsWith) {
  EXPECT_EQ(LongGenreNumber(GetParam().text, true), GetParam().withWinamp);
  EXPECT_EQ(LongGenreNumber(GetParam().text, false), GetParam().withoutWinamp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongGenreTest,
    testing::Values(TLongGenreCase{"Rock Mix", 17, 17}, TLongGenreCase{"Jazz+Funk Fusion", 29, 29},
                    TLongGenreCase{"Christian Rock Band", 141, 12},
                    TLongGenreCase{"Rocky", 255, 12}, TLongGenreCase{"Rock", 17, 17},
                    TLongGenreCase{"rock & roll forever", 78, 78},
                    TLongGenreCase{"Hard Rock Cafe", 79, 79}, TLongGenreCase{"Folk Rock", 80, 12},
                    TLongGenreCase{"Psych", 67, 67},
                    TLongGenreCase{"Psychedelic Rock Live", 93, 12}, TLongGenreCase{"", 255, 12},
                    TLongGenreCase{"Zzz", 255, 12}, TLongGenreCase{"Pop", 13, 13},
                    TLongGenreCase{"Po", 255, 12}));

// "TIT2" and "TT2" name the same kind. Lower case, a hyphen or a wrong length give fiErrorFrame,
// and a well-formed but unknown ID gives fiUnknownFrame. Empty or all-zero text means padding, but
// "TI" followed by zeros is an error.
TEST(FrameIDs, TextToFrameID) {
  const std::pair<QString, TID3FrameID> cases[] = {{"TIT2", fiTitle},
                                                   {"TT2", fiTitle},
                                                   {"tit2", fiErrorFrame},
                                                   {"ZZZZ", fiUnknownFrame},
                                                   {"XYZ", fiUnknownFrame},
                                                   {"TI", fiErrorFrame},
                                                   {"TIT2X", fiErrorFrame},
                                                   {"", fiPaddingFrame},
                                                   {QString(3, QChar(0)), fiPaddingFrame},
                                                   {QString(4, QChar(0)), fiPaddingFrame},
                                                   {"TI\0\0", fiErrorFrame},
                                                   {"TSS", fiEncoderSettings},
                                                   {"CDM", fiMetaCompression},
                                                   {"APIC", fiPicture},
                                                   {"T-T2", fiErrorFrame},
                                                   {"WXXX", fiWWWUser}};
  for (const auto& [text, id] : cases) EXPECT_EQ(TextToFrameID(text), id) << text.toStdString();
}

// Goes through every kind after fiUnknownFrame at both ID lengths. The text always has the asked
// length, and kinds without an ID at that length come back as zeros and are skipped.
TEST(FrameIDs, EveryKindWithAnIDFindsItselfBack) {
  for (int id = fiUnknownFrame + 1; id < kID3FrameIDCount; ++id) {
    for (int length : {3, 4}) {
      const QString text = FrameIDText(static_cast<TID3FrameID>(id), length);
      ASSERT_EQ(text.size(), length);
      if (text[0] != QChar(0)) {
        EXPECT_EQ(TextToFrameID(text), id) << text.toStdString();
      }
    }
  }
}

// fiRecordingTime has no three-character ID and fiMetaCrypto no four-character ID. A length other
// than 3 or 4 throws EGeneralError.
TEST(FrameIDs, FrameIDTextOfAKindWithoutOneIsZeros) {
  EXPECT_EQ(FrameIDText(fiRecordingTime, 3), QString(3, QChar(0)));
  EXPECT_EQ(FrameIDText(fiMetaCrypto, 4), QString(4, QChar(0)));
  EXPECT_EQ(FrameIDText(fiTitle, 4), QStringLiteral("TIT2"));
  try {
    FrameIDText(fiTitle, 2);
    FAIL() << "length 2 must be refused";
  } catch (const EGeneralError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Frame ID size can only be 3 or 4"));
  }
}

// Index 0 is "aar" and the last index is "zun". The list of names has 22 fewer entries than the
// code table.
TEST(Languages, TableHasTheOldListsShape) {
  EXPECT_EQ(TID3TermFinder::ISO_639_2Code(0), QStringLiteral("aar"));
  EXPECT_EQ(TID3TermFinder::ISO_639_2Code(kLanguageCount - 1), QStringLiteral("zun"));
  EXPECT_EQ(TID3TermFinder::ISO_639_2Name(119), QStringLiteral("English"));
  EXPECT_EQ(TID3TermFinder::ISO_639_2Names().size(), kLanguageCount - 22);
}

// Code lookup ignores case and wants exactly three letters. "zxx", "csb", "qaa" and similar codes
// are absent, while "ger", "mul" and "und" are present. Name lookup ignores case as well, and
// "French" lands on the same row as "fra".
TEST(Languages, CodeAndNameLookUps) {
  const std::pair<const char*, int> codes[] = {
      {"ENG", 119}, {"eng", 119}, {"deu", 103}, {"aar", 0},  {"zun", 474}, {"xxx", -1}, {"zxx", -1},
      {"zza", -1},  {"csb", -1},  {"hsb", -1},  {"ady", -1}, {"qaa", -1},  {"en", -1}};
  for (const auto& [code, row] : codes)
    EXPECT_EQ(TID3TermFinder::ISO_639_2CodeToIndex(code), row) << code;
  EXPECT_GE(TID3TermFinder::ISO_639_2CodeToIndex("ger"), 0);
  EXPECT_GE(TID3TermFinder::ISO_639_2CodeToIndex("mul"), 0);
  EXPECT_GE(TID3TermFinder::ISO_639_2CodeToIndex("und"), 0);
  EXPECT_EQ(TID3TermFinder::ISO_639_2NameToIndex("German"), 103);
  EXPECT_EQ(TID3TermFinder::ISO_639_2NameToIndex("german"), 103);
  EXPECT_EQ(TID3TermFinder::ISO_639_2NameToIndex("French"),
            TID3TermFinder::ISO_639_2CodeToIndex("fra"));
  EXPECT_EQ(TID3TermFinder::ISO_639_2NameToIndex("Klingon"), -1);
}

// Upper-case codes such as "FRE" are accepted, and only three-letter codes found in the table
// pass.
TEST(Languages, IsValidLanguageCode) {
  EXPECT_TRUE(IsValidLanguageCode("eng"));
  EXPECT_TRUE(IsValidLanguageCode("FRE"));
  EXPECT_FALSE(IsValidLanguageCode("XXX"));
  EXPECT_FALSE(IsValidLanguageCode("en"));
  EXPECT_FALSE(IsValidLanguageCode("engl"));
  EXPECT_FALSE(IsValidLanguageCode(""));
}

// "((Rock)" becomes "(Rock)", so a doubled parenthesis stands for a literal one. "RX" and "CR"
// expand to Remix and Cover. Bare in-range numbers such as "17" become names, while unknown,
// overflowing or malformed references stay as written, and a trailing space is dropped.
TEST(ExpandGenreText, MakesReferencesReadable) {
  // Text after references refines them and is what shows; references alone show their names.
  const std::pair<const char*, const char*> cases[] = {{"(17)", "Rock"},
                                                       {"(17)Rock", "Rock"},
                                                       {"(17) Rock", "Rock"},
                                                       {"(17)Pop", "Pop"},
                                                       {"(4)(17)", "Disco Rock"},
                                                       {"(RX)", "Remix"},
                                                       {"(CR)(9)", "Cover Metal"},
                                                       {"Rock", "Rock"},
                                                       {"((Rock)", "(Rock)"},
                                                       {"(200)", "(200)"},
                                                       {"(17)(200)", "(200)"},
                                                       {"", ""},
                                                       {"()Rock", "Rock"},
                                                       {"(17)(", "("},
                                                       {"(", "("},
                                                       {"(17)ROCK", "ROCK"},
                                                       {"(17) Pop", "Pop"},
                                                       {"(99999999999)", "(99999999999)"},
                                                       {"(1x)", "(1x)"},
                                                       {"(R)", "(R)"},
                                                       {"(147)", "SynthPop"},
                                                       {"(17)Rock & Roll", "Rock & Roll"},
                                                       {"17", "Rock"},
                                                       {"0", "Blues"},
                                                       {"147", "SynthPop"},
                                                       {"200", "200"},
                                                       {"1999", "1999"},
                                                       {"(17) ", "Rock"}};
  for (const auto& [text, expanded] : cases)
    EXPECT_EQ(ExpandGenreText(text), QString(expanded)) << text;
}

}  // namespace
