/*
 * Checks the naming rules that turn tag values into MP3 file names, and the helpers around them.
 * Parameterised suites feed artist, title, track and album through BuildMP3Name in a given mode,
 * with cleaning and title formatting on. Other tests switch options off and check that no control
 * character reaches a name, and how the mixed mode picks the folded form from the folder name. The
 * rest cover title casing, cleaning, year, caption and file-name parsing, and how FitMP3Name
 * shortens a name to a length limit.
 */
#include "catalogue/NameRules.h"

#include <QTextBoundaryFinder>

#include <cerrno>

#include <gtest/gtest.h>

#include <ostream>

namespace {

TMP3TagData Tags(const QString& artist, const QString& title, const QString& track,
                 const QString& album) {
  TMP3TagData tags;
  tags.Artist = artist;
  tags.Title = title;
  tags.TrackNumber = track;
  tags.AlbumTitle = album;
  return tags;
}

// Mode defaults to nmMixed, the mode that looks at the file's folder.
TNamingOptionValues Options(bool clean, bool format, int mode = nmMixed) {
  TNamingOptionValues options;
  options.CleanAttributes = clean;
  options.FormatTitle = format;
  options.Mode = mode;
  return options;
}

struct TNameCase {
  const char* artist;
  const char* title;
  const char* track;
  const char* album;
  // Passed to BuildMP3Name as a plain int. In these cases 0 joins parts with "-" and no spaces, 1
  // joins artist, album, track and title with " - ", and 2 keeps only track and title.
  int mode;
  const char* expected;
  friend void PrintTo(const TNameCase& c, std::ostream* os) {
    *os << c.artist << " | " << c.title << " | " << c.track << " | " << c.album << " | " << c.mode;
  }
};

class BuildMP3NameTest : public testing::TestWithParam<TNameCase> {};

TEST_P(BuildMP3NameTest, GivesTheNameOfTheMode) {
  const TNameCase& c = GetParam();
  // Cleaning and title formatting are both on for every case.
  const TNamingOptionValues options = Options(true, true);
  const TNameRules rules(options);
  const TMP3TagData tags = Tags(QString::fromUtf8(c.artist), QString::fromUtf8(c.title),
                                QString::fromUtf8(c.track), QString::fromUtf8(c.album));
  EXPECT_EQ(rules.BuildMP3Name(tags, c.mode), QString::fromUtf8(c.expected));
}

// The track is padded to two digits ("2" gives "02") and "123" is kept. "AC/DC" becomes "ACDC" in
// the joined shape and "AC DC" in the spaced one. The joined shape drops apostrophes and spaces,
// while the spaced one keeps apostrophes but drops ":" and "?", as in "Best Vol 1" and "What".
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, BuildMP3NameTest,
    testing::Values(
        TNameCase{"AC/DC", "highway to hell", "2", "Highway to Hell", 0,
                  "ACDC-HighwayToHell.mp3"},
        TNameCase{"AC/DC", "highway to hell", "2", "Highway to Hell", 1,
                  "AC DC - Highway to Hell - 02 - Highway To Hell.mp3"},
        TNameCase{"AC/DC", "highway to hell", "2", "Highway to Hell", 2,
                  "02 - Highway To Hell.mp3"},
        TNameCase{"Guns N' Roses", "sweet child o' mine", "", "", 0,
                  "GunsNRoses-SweetChildOMine.mp3"},
        TNameCase{"Guns N' Roses", "sweet child o' mine", "", "", 1,
                  "Guns N' Roses - Sweet Child O' Mine.mp3"},
        TNameCase{"Simon & Garfunkel", "mrs. robinson", "", "Bookends", 1,
                  "Simon & Garfunkel - Bookends - Mrs. Robinson.mp3"},
        TNameCase{"Artist", "what? (live)", "123", "Best: Vol 1", 1,
                  "Artist - Best Vol 1 - 123 - What (Live).mp3"},
        // An empty artist is left out with its separator: no name begins with one.
        TNameCase{"", "intro", "0", "", 0, "Intro.mp3"},
        TNameCase{"", "intro", "0", "", 1, "Intro.mp3"},
        TNameCase{"", "intro", "0", "", 2, "Intro.mp3"}));

// Each missing part is left out with its separator; "song" with only album and track 5 gives
// "Album - 05 - Song.mp3".
INSTANTIATE_TEST_SUITE_P(
    EmptyParts, BuildMP3NameTest,
    testing::Values(
        TNameCase{"", "no tags at all", "", "", 1, "No Tags At All.mp3"},
        TNameCase{"", "song", "5", "Album", 1, "Album - 05 - Song.mp3"},
        TNameCase{"", "song", "", "Album", 1, "Album - Song.mp3"},
        // Parts that are nothing but replaced characters or spaces count as empty.
        TNameCase{"???", "song", "5", "Album", 1, "Album - 05 - Song.mp3"},
        TNameCase{"  ", "song", "", "", 1, "Song.mp3"},
        TNameCase{"Band", "song", "5", "<|>", 1, "Band - 05 - Song.mp3"},
        TNameCase{"/", "song", "", "*", 1, "Song.mp3"},
        TNameCase{"...", "song", "", "", 0, "Song.mp3"},
        TNameCase{"Band", "song", "", "", 0, "Band-Song.mp3"}));

// Refused: a stem before ".mp3" that is empty, only blank (an ideographic space counts), only
// dots, or begins with a dot. Two dots before the extension after other text are allowed.
TEST(IsUsableMP3Name, RefusesNamesThatAreEmptyBlankOrHidden) {
  const std::pair<const char*, bool> cases[] = {
      {"Band - Song.mp3", true}, {"05 - Song.mp3", true},     {"a.mp3", true},
      {"Song..mp3", true},       {".mp3", false},             {" .mp3", false},
      {"\u3000.mp3", false},    {"..mp3", false},            {"...mp3", false},
      {".hidden.mp3", false},    {".hack - Sign.mp3", false}, {"", false},
  };
  for (const auto& [name, usable] : cases)
    EXPECT_EQ(IsUsableMP3Name(QString::fromUtf8(name)), usable) << name;
}

// Track "0" counts as no track and is left out with its separator in both shapes, while "5"
// becomes "05".
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, BuildMP3NameTest,
    testing::Values(
        // A title made only of removable characters vanishes from a Compact name.
        TNameCase{"Band", " .-'\u00B4\u2019,;:/\\?*\"<>|~", "", "", 0, "Band-.mp3"},
        TNameCase{"Band", "song", "5", "", 2, "05 - Song.mp3"},
        TNameCase{"Band", "song", "123", "", 2, "123 - Song.mp3"},
        TNameCase{"Band", "song", "0", "Album", 1, "Band - Album - Song.mp3"},
        TNameCase{"Band", "song", "", "Album", 1, "Band - Album - Song.mp3"},
        TNameCase{"Band", "song", "0", "", 2, "Song.mp3"},
        // "~" is not allowed in a file name the program makes.
        TNameCase{"A~B", "x~y", "", "", 1, "A B - X y.mp3"},
        // The track number is neither cleaned nor replaced.
        TNameCase{"Band", "song", "1/2", "Album", 1, "Band - Album - 1/2 - Song.mp3"},
        // Typographic quotes become plain ones, which a name then drops; a quote opening the
        // title does not capitalise the word after it.
        TNameCase{"Band", "\u201Cquoted\u201D\u2026", "", "", 1, "Band - quoted ....mp3"},
        TNameCase{"  Spaced   Out ", "a\u00A0\u00A0b", "", "", 1, "Spaced Out - A B.mp3"},
        // Control characters are dropped from every value in every mode; a tab in the title is
        // cleaned into a space first.
        TNameCase{"A\u0001B\u007F", "so\u001Fng", "", "", 0, "AB-Song.mp3"},
        TNameCase{"\u001BBand", "x\ty\r\n", "1\u0002", "Al\u007Fbum", 1,
                  "Band - Album - 01 - X Y.mp3"},
        TNameCase{"Band", " \u0003 song \u0004", "\u0005", "", 2, "Song.mp3"},
        TNameCase{"Band", "one \u0006 two", "\u007F3", "", 2, "03 - One Two.mp3"}));

// With formatting off the title keeps its lower case, yet the artist still becomes "AC DC" and the
// track "02".
TEST(BuildMP3Name, TitleFormattingOffKeepsTheTitleAsItIs) {
  const TNamingOptionValues options = Options(true, false);
  const TNameRules rules(options);
  EXPECT_EQ(rules.BuildMP3Name(Tags("AC/DC", "highway to hell", "2", "Highway to Hell"), 1),
            QStringLiteral("AC DC - Highway to Hell - 02 - highway to hell.mp3"));
}

TEST(BuildMP3Name, NoControlCharacterReachesTheName) {
  for (const bool clean : {false, true}) {
    const TNamingOptionValues options = Options(clean, false);
    const TNameRules rules(options);
    // Walks codes 0 to 0x1F, then jumps to 0x7F. The step after 0x7F gives 0x80 and ends the loop,
    // so exactly the 33 ASCII control characters are tried.
    for (char16_t code = 0; code <= 0x7F; code = code == 0x1F ? 0x7F : code + 1) {
      const QChar ch(code);
      const TMP3TagData tags =
          Tags(QStringLiteral("A") + ch + u'B', QStringLiteral("x") + ch + u'y',
               QStringLiteral("1") + ch, QStringLiteral("Al") + ch + "bum");
      for (const int mode : {nmCompact, nmExpanded, nmFolded}) {
        const QString name = rules.BuildMP3Name(tags, mode);
        for (const QChar c : name) {
          EXPECT_FALSE(c.unicode() < 0x20 || c.unicode() == 0x7F)
              << "clean " << clean << " mode " << mode << " code " << int(code);
        }
      }
      if (code == u'\t' && clean) continue;  // cleaning turns a tab into a space first
      // Apart from that tab, the character vanishes as if it had never been there: "1" followed by
      // it still pads to "01".
      EXPECT_EQ(rules.BuildMP3Name(tags, nmCompact), QStringLiteral("AB-xy.mp3")) << int(code);
      EXPECT_EQ(rules.BuildMP3Name(tags, nmExpanded), QStringLiteral("AB - Album - 01 - xy.mp3"))
          << int(code);
    }
  }
}

struct TMixedCase {
  const char* artist;
  const char* album;
  const char* path;
  int expected;
  friend void PrintTo(const TMixedCase& c, std::ostream* os) { *os << c.path; }
};

class MixedModeTest : public testing::TestWithParam<TMixedCase> {};

TEST_P(MixedModeTest, PicksFoldedOnlyInsideTheAlbumFolder) {
  const TMixedCase& c = GetParam();
  // Cleaning and formatting are off, so only the folder test decides the mode.
  const TNamingOptionValues options = Options(false, false, nmMixed);
  const TNameRules rules(options);
  const TMP3TagData tags =
      Tags(QString::fromUtf8(c.artist), "t", "1", QString::fromUtf8(c.album));
  EXPECT_EQ(rules.GetMP3NameComputingMode(tags, QString::fromUtf8(c.path)), c.expected);
}

// Folded is chosen when the file's own folder is named "artist - album". Trailing dots and spaces
// of the album still match, as does an artist whose "/" names turn into a space. A folder named
// only after the album gives Expanded, as does a file in the root.
INSTANTIATE_TEST_SUITE_P(
    Folders, MixedModeTest,
    testing::Values(
        TMixedCase{"Queen", "Greatest Hits", "/music/Queen - Greatest Hits/x.mp3", nmFolded},
        TMixedCase{"Queen", "Greatest Hits", "/music/Greatest Hits/x.mp3", nmExpanded},
        TMixedCase{"Queen", "Greatest Hits...", "/music/Queen - Greatest Hits/x.mp3", nmFolded},
        TMixedCase{"Queen", "Greatest Hits .", "/m/Queen - Greatest Hits/x.mp3", nmFolded},
        TMixedCase{"AC/DC", "Back in Black", "/music/AC DC - Back in Black/x.mp3", nmFolded},
        // "~" stays in the folder test although names replace it.
        TMixedCase{"A~B", "Live", "/music/A~B - Live/x.mp3", nmFolded},
        TMixedCase{"A~B", "Live", "/music/A B - Live/x.mp3", nmExpanded},
        TMixedCase{"Queen\u001F", "Greatest\u0001 Hits", "/music/Queen - Greatest Hits/x.mp3",
                   nmFolded},
        // Letter case counts.
        TMixedCase{"Queen", "Greatest Hits", "/music/queen - greatest hits/x.mp3", nmExpanded},
        TMixedCase{"Queen", "Greatest Hits", "/music//Queen - Greatest Hits//x.mp3", nmFolded},
        // A file in the root has no folder name.
        TMixedCase{"Queen", "Greatest Hits", "/x.mp3", nmExpanded},
        TMixedCase{"", "", "/x.mp3", nmExpanded}));

TEST(GetMP3NameComputingMode, ReturnsAFixedModeUnchanged) {
  // Compact, Expanded and Folded come back as set, even where the folder would match.
  for (int mode : {nmCompact, nmExpanded, nmFolded}) {
    const TNamingOptionValues options = Options(false, false, mode);
    EXPECT_EQ(TNameRules(options).GetMP3NameComputingMode(
                  Tags("Queen", "", "", "Greatest Hits"), "/m/Queen - Greatest Hits/a.mp3"),
              mode);
  }
}

TEST(GetMP3NameComputingMode, ReadsTheOptionOnEveryCall) {
  TNamingOptionValues options = Options(false, false, nmCompact);
  // The rules read the options object at each call, not a copy made at construction, so they see
  // Mode change from Compact to Mixed.
  const TNameRules rules(options);
  const TMP3TagData tags = Tags("Queen", "", "", "Greatest Hits");
  EXPECT_EQ(rules.GetMP3NameComputingMode(tags, "/m/Queen - Greatest Hits/a.mp3"), nmCompact);
  options.Mode = nmMixed;
  EXPECT_EQ(rules.GetMP3NameComputingMode(tags, "/m/Queen - Greatest Hits/a.mp3"), nmFolded);
}

TEST(MixedMode, FoldedNameForTheAlbumFolderExample) {
  const TNamingOptionValues options = Options(true, true, nmMixed);
  const TNameRules rules(options);
  const TMP3TagData tags = Tags("Queen", "bohemian rhapsody", "1", "Greatest Hits");
  const QString path = "/music/Queen - Greatest Hits/track.mp3";
  // Mixed mode picks the folded shape here, so the name holds only track and title.
  EXPECT_EQ(rules.BuildMP3Name(tags, rules.GetMP3NameComputingMode(tags, path)),
            QStringLiteral("01 - Bohemian Rhapsody.mp3"));
}

struct TTextCase {
  const char* input;
  const char* expected;
  friend void PrintTo(const TTextCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }
};

class TitleCaseTest : public testing::TestWithParam<TTextCase> {};

TEST_P(TitleCaseTest, CapitalisesWords) {
  const TNamingOptionValues options = Options(false, true);
  EXPECT_EQ(TNameRules(options).FormatTitle(QString::fromUtf8(GetParam().input)),
            QString::fromUtf8(GetParam().expected));
}

// The first letter of each word is raised and the rest of the word kept, so "hELLO" gives "HELLO".
// A few words get their own casing, such as "iTunes", "iPod" and "iPad". The backtick and acute
// accent become "'", and guillemets become '"'.
INSTANTIATE_TEST_SUITE_P(
    Examples, TitleCaseTest,
    testing::Values(
        TTextCase{"don't stop me now", "Don't Stop Me Now"},
        TTextCase{"o'neil's song", "O'Neil's Song"},
        TTextCase{"la vida de la rosa", "La Vida de la Rosa"},
        TTextCase{"rock 'n' roll", "Rock 'n' Roll"},
        TTextCase{"the itunes store", "The iTunes Store"},
        TTextCase{"l'été indien de la mer", "L'Été Indien De La Mer"},
        TTextCase{"hELLO", "HELLO"},
        TTextCase{"o'k", "O'K"},
        TTextCase{"it's", "It's"},
        TTextCase{"rock'", "Rock'"},
        TTextCase{"", ""},
        // Capital accented letters do not count as accents.
        TTextCase{"ÉTÉ de la mer", "ÉTÉ de la Mer"},
        TTextCase{"sonata in e flat major e minor", "Sonata In E Flat Major E Minor"},
        TTextCase{"tom e jerry", "Tom e Jerry"},
        TTextCase{"salt-n-pepa (live) [remix] {x} \"quote\"",
                  "Salt-N-Pepa (Live) [Remix] {X} \"Quote\""},
        TTextCase{"a(b", "A(b"},
        TTextCase{"café del mar y la luna x tu", "Café del Mar y la Luna x Tu"},
        TTextCase{"my ipod and ipad", "My iPod And iPad"},
        TTextCase{"`quoted´ \u00ABtext\u00BB", "'Quoted' \"Text\""}));

TEST(FormatTitle, OffReturnsTheTextUnchanged) {
  const TNamingOptionValues options = Options(false, false);
  // With formatting off even the ellipsis character stays as it is.
  EXPECT_EQ(TNameRules(options).FormatTitle("don't \u2026"), QStringLiteral("don't \u2026"));
}

class CleanMP3AttributeTest : public testing::TestWithParam<TTextCase> {};

TEST_P(CleanMP3AttributeTest, Cleans) {
  const TNamingOptionValues options = Options(true, false);
  EXPECT_EQ(TNameRules(options).CleanMP3Attribute(QString::fromUtf8(GetParam().input)),
            QString::fromUtf8(GetParam().expected));
}

// Runs of spaces, tabs and no-break spaces become one space and are trimmed. Typographic single
// quotes and the en dash become plain "'" and "-".
INSTANTIATE_TEST_SUITE_P(
    Values, CleanMP3AttributeTest,
    testing::Values(TTextCase{"  a  ", "a"}, TTextCase{"a  b", "a b"},
                    TTextCase{"a   b", "a b"}, TTextCase{"a    b", "a b"},
                    TTextCase{"\u2018x\u2019 \u2013 y", "'x' - y"}, TTextCase{"a\tb", "a b"},
                    TTextCase{"\u00A0a\u00A0", "a"}, TTextCase{"", ""}));

TEST(CleanMP3Attribute, OffReturnsTheTextUnchanged) {
  const TNamingOptionValues options = Options(false, false);
  // With cleaning off, neither the spaces, the tab nor the typographic quote change.
  EXPECT_EQ(TNameRules(options).CleanMP3Attribute("  a\t\u2019 "), QStringLiteral("  a\t\u2019 "));
}

TEST(CleanMP3Name, CollapsesAndTrimsSpaces) {
  // Only plain spaces are collapsed and trimmed; a tab stays as it is, unlike in
  // CleanMP3Attribute.
  const TTextCase cases[] = {{"", ""},         {"   ", ""},         {"x", "x"},
                             {" ", ""},        {"  a  b  ", "a b"}, {"a b", "a b"},
                             {"ab ", "ab"},    {"a\tb", "a\tb"},   {" a", "a"}};
  for (const TTextCase& c : cases)
    EXPECT_EQ(CleanMP3Name(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
        << c.input;
}

TEST(FormatYear, KeepsFourDigitsOrNothing) {
  // Spaces inside are dropped ("1 999" gives "1999") and a date or a longer number keeps its first
  // four digits. "20-04" gives nothing, and "99" is kept as it is.
  const TTextCase cases[] = {{"1 999", "1999"}, {"2004-05-12", "2004"}, {"20045", "2004"},
                             {"20-04", ""},     {"", ""},               {"   ", ""},
                             {"99", "99"},      {"abcd", ""}};
  for (const TTextCase& c : cases)
    EXPECT_EQ(FormatYear(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(FormatCaption, MarksEmptyTextUndefined) {
  // Only truly empty text is marked; a single space comes back unchanged.
  EXPECT_EQ(FormatCaption(""), QStringLiteral("<Undefined>"));
  EXPECT_EQ(FormatCaption(" "), QStringLiteral(" "));
}

struct TFileNameCase {
  const char* path;
  const char* track;
  const char* title;
  friend void PrintTo(const TFileNameCase& c, std::ostream* os) { *os << c.path; }
};

class FileNameTest : public testing::TestWithParam<TFileNameCase> {};

TEST_P(FileNameTest, YieldsTrackAndTitle) {
  const TFileNameCase& c = GetParam();
  EXPECT_EQ(ExtractTrackNumberFromFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.track));
  EXPECT_EQ(ExtractTitleFromFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
}

// A track number is at most two digits at the very start of the name ("123 Song" gives "12" and "3
// Song"); without one the track is "0". After the number and its separator, the title runs up to
// the next dot, whatever the extension's letter case. A dot in the folder is ignored.
INSTANTIATE_TEST_SUITE_P(
    Examples, FileNameTest,
    testing::Values(TFileNameCase{"/m/05 - Song.mp3", "05", "Song"},
                    TFileNameCase{"/m/5. Song.mp3", "5", "Song"},
                    TFileNameCase{"/m/1-Intro.mp3", "1", "Intro"},
                    TFileNameCase{"/m/Song.mp3", "0", "Song"},
                    TFileNameCase{"/m/10 Years.mp3", "10", "Years"},
                    TFileNameCase{"/m/12.mp3", "12", ""},
                    TFileNameCase{"/m/7.mp3", "7", ""},
                    TFileNameCase{"/m/ab", "0", "ab"},
                    TFileNameCase{"/m/Track.MP3", "0", "Track"},
                    TFileNameCase{"/m/My.mp3 Song.mp3", "0", "My"},
                    TFileNameCase{"/m/123 Song.mp3", "12", "3 Song"},
                    TFileNameCase{"/m/ 5 Song.mp3", "0", "5 Song"},
                    TFileNameCase{"/m.d/NoExtension", "0", "NoExtension"}));

// A name too long for the file system loses the end of its title first, then of the album,
// then of the artist; it is cut where a character ends, keeps as much as fits, and a number
// that keeps it unique goes before the extension.
TEST(FitMP3Name, CutsTheTitleFirstAtACharacterBoundaryToTheMostThatFits) {
  const QString e = QString::fromUtf8("\u00E9");                   // 2 bytes, 1 unit
  const QString flag = QString::fromUtf8("\U0001F1EB\U0001F1F7");  // 8 bytes, 4 units, 1 character
  const QString accent = QStringLiteral("e\u0301");                // 3 bytes, 2 units, 1 character
  // Two limits of 255, one in UTF-8 bytes and one in UTF-16 units, as the case names say.
  const TNameLimit bytes{255, 0, false}, units{0, 255, false};
  struct TCase {
    const char* What;
    QString Artist, Album, Track, Title;
    int Mode;
    TNameLimit Limit;
    QString Suffix;
    QString Head;     // what the name keeps whole before the cut part
    QString CutPart;  // the value whose start ends the name
  } cases[] = {
      {"ASCII, Expanded, bytes", "Band", "Album", "3", QString(300, u'a'), nmExpanded, bytes, "",
       "Band - Album - 03 - ", QString(300, u'a')},
      {"two-byte letters, bytes", "Band", "", "", e.repeated(200), nmExpanded, bytes, "", "Band - ",
       e.repeated(200)},
      {"two-byte letters, units: fits whole", "Band", "", "", e.repeated(200), nmExpanded, units,
       "", "Band - ", e.repeated(200)},
      {"flags are not split, bytes", "Band", "", "", flag.repeated(40), nmFolded, bytes, "", "",
       flag.repeated(40)},
      {"flags are not split, units", "Band", "", "", flag.repeated(70), nmFolded, units, "", "",
       flag.repeated(70)},
      {"accents stay on their letters", "", "", "", accent.repeated(100), nmFolded, bytes, "", "",
       accent.repeated(100)},
      {"Compact", "Band", "", "", QString(300, u'b'), nmCompact, bytes, "", "Band-",
       QString(300, u'b')},
      {"with a number", "Band", "", "", QString(300, u'c'), nmExpanded, bytes, " (2)", "Band - ",
       QString(300, u'c')},
      {"the album when the title is not enough", "Band", QString(300, u'd'), "", "Song", nmExpanded,
       bytes, "", "Band - ", QString(300, u'd')},
  };
  const TNamingOptionValues options = Options(false, false);
  const TNameRules rules(options);
  // In the first case the head "Band - Album - 03 - " is 20 bytes and ".mp3" is 4, so 231 of the
  // 300 letters fit in 255 bytes. Two-byte letters after "Band - " fit 122. Counted in units, 200
  // of them need only 211 units and fit whole.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TMP3TagData tags = Tags(c.Artist, c.Title, c.Track, c.Album);
    // The suffix is the number that keeps the name unique, such as " (2)", placed before ".mp3".
    const QString name = rules.FitMP3Name(tags, c.Mode, c.Limit, c.Suffix);
    // NameRefusal returns 0 for a name within the limit, and ENAMETOOLONG for one that is too
    // long, as the check below uses.
    EXPECT_EQ(NameRefusal(name, c.Limit), 0) << name.size();
    const QString ending = c.Suffix + ".mp3";
    ASSERT_TRUE(name.startsWith(c.Head) && name.endsWith(ending)) << name.toStdString();
    // kept is what lies between the head and the ending. In the album case it is the cut album
    // followed by " - Song", so only its first section is compared.
    const QString kept = name.mid(c.Head.size(), name.size() - c.Head.size() - ending.size());
    const QString cut = kept.section(QStringLiteral(" - "), 0, 0);
    ASSERT_TRUE(c.CutPart.startsWith(cut)) << kept.toStdString();
    // A value kept whole means the name fitted as built: BuildMP3Name's result with ".mp3" chopped
    // off, and the ending put back.
    if (cut == c.CutPart) {
      EXPECT_EQ(name, rules.BuildMP3Name(tags, c.Mode).chopped(4) + ending) << "whole when it fits";
      continue;
    }
    // Not one character more would fit, and none is split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, c.CutPart);
    // The cut must fall on a grapheme boundary of the value, so no flag or accent is split.
    finder.setPosition(cut.size());
    EXPECT_TRUE(finder.isAtBoundary());
    const qsizetype next = finder.toNextBoundary();
    QString longer = name;
    // Inserts the next whole grapheme after the cut. The name must then be refused, which proves
    // the cut kept the most that fits.
    longer.insert(c.Head.size() + cut.size(), c.CutPart.mid(cut.size(), next - cut.size()));
    EXPECT_EQ(NameRefusal(longer, c.Limit), ENAMETOOLONG);
  }
}

}  // namespace
