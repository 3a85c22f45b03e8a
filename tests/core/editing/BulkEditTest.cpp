#include "catalogue/ListColumns.h"
#include "editing/BulkEdit.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "options/CheckLists.h"

#include "support/EditFixture.h"
#include "support/OwnerRights.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// One quick edit on one file: what the file holds before, the edit, then what the tags and the
// row must show.
struct TBulkCase {
  const char* Name;
  TBulkEdit Edit;
  QByteArray Frames;
  bool V24 = false;
  QByteArray V1;  // an ID3v1 block behind the audio, when not empty
  bool PictureBeside = false;
  TColumnId Column = TColumnId::Title;
  QString RowValue;
  std::function<void(TID3v2& tag, const TID3v1& v1)> Check;
  bool Written = true;
  // The reason the file is reported with although the edit went through, if any.
  const char* Reported = nullptr;
};

void PrintTo(const TBulkCase& c, std::ostream* os) { *os << c.Name; }

class BulkEditTable : public TEditFixture, public testing::WithParamInterface<TBulkCase> {};

TEST_P(BulkEditTable, ChangesTheFileAndTheRow) {
  const TBulkCase& c = GetParam();
  const QString path = File("Artist - Song.mp3", c.Frames, c.V24);
  if (!c.V1.isEmpty()) AppendBytes(path, c.V1);
  if (c.PictureBeside) FMusic.Write("Cover.jpg", "jpeg bytes");
  SetModified(path, FOldTime);
  const QByteArray before = TTestFolder::Read(path);
  FCore->Options.Suffixes = AllChecked({"(Live)", "(Remix)"});
  TListRow* row = Browse();
  ASSERT_NE(row, nullptr);

  const TCommandOutcome outcome = FCore->BulkEditor.Run(c.Edit, {row});
  EXPECT_TRUE(outcome.Completed);
  if (c.Reported) {
    ASSERT_EQ(outcome.Failures.size(), 1);
    EXPECT_EQ(outcome.Failures[0].FileName, path);
    EXPECT_EQ(outcome.Failures[0].Message, c.Reported);
  } else {
    EXPECT_TRUE(outcome.Failures.isEmpty());
  }
  ASSERT_EQ(FCore->State.Rows.Count(), 1);
  row = FCore->State.Rows.At(0);
  EXPECT_EQ(ColumnText(*row, c.Column), c.RowValue);
  if (c.Column == TColumnId::CoverArt) {
    EXPECT_EQ(CoverArtText(row->Data->MP3TagData.CoverMime), c.RowValue);
  }
  if (!c.Written) {
    EXPECT_EQ(TTestFolder::Read(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), FOldTime) << "nothing written, time kept";
    return;
  }
  EXPECT_NE(TTestFolder::Read(path), before);
  EXPECT_TRUE(TTestFolder::Read(path).contains(FAudio));
  const TID3v1 v1 = V1Of(path);
  c.Check(Reopen(path), v1);
}

const QByteArray kTitle = Frame(3, "TIT2", QByteArray(1, '\0') + "Title");
QByteArray T3(const char* id, const QByteArray& text) {
  return Frame(3, id, QByteArray(1, '\0') + text);
}
QByteArray T4(const char* id, const QByteArray& text) {
  return Frame(4, id, QByteArray(1, '\3') + text);
}
QByteArray Pic(int type, const QByteArray& mime, const QByteArray& data) {
  return Frame(3, "APIC", QByteArray(1, '\0') + mime + '\0' + char(type) + '\0' + data);
}
QByteArray Comm(const QByteArray& description, const QByteArray& text) {
  return Frame(3, "COMM", QByteArray(1, '\0') + "eng" + description + '\0' + text);
}

const TBulkCase kBulkCases[] = {
    {.Name = "SuffixAndEverythingAfterIt",
     .Edit = {bkClearTitleSuffix, {}},
     .Frames = T3("TIT2", "Song (Live) Extended (Remix)"),
     .V1 = V1Block("Song (Live) Extended (Remix)", "", "", ""),
     .RowValue = "Song",
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.Texts().Title(), "Song");
           EXPECT_EQ(v1.SongName, "Song");
         }},
    {.Name = "SuffixWithoutSpace",
     .Edit = {bkClearTitleSuffix, {}},
     .Frames = T3("TIT2", "Song(Live)"),
     .RowValue = "Song(Live)",
     .Written = false},
    {.Name = "SuffixInOtherCase",
     .Edit = {bkClearTitleSuffix, {}},
     .Frames = T3("TIT2", "Song (LIVE)"),
     .RowValue = "Song (LIVE)",
     .Written = false},
    {.Name = "EveryFrontCoverOfTwo",
     .Edit = {bkClearCoverArt, {}},
     .Frames = kTitle + Pic(3, "image/png", "first") + Pic(4, "image/jpeg", "back") +
               Pic(3, "image/jpeg", "second"),
     .Column = TColumnId::CoverArt,
     .RowValue = "No",
     .Check =
         [](TID3v2& tag, const TID3v1&) {
           EXPECT_EQ(tag.Images().Picture(ptCoverFront), "");
           EXPECT_EQ(tag.Images().Picture(ptCoverBack), "back");
           EXPECT_EQ(tag.GetFrameCountFor(fiPicture), 1);
         }},
    {.Name = "OnlyFrontCover",
     .Edit = {bkClearCoverArt, {}},
     .Frames = kTitle + Pic(3, "image/jpeg", "only"),
     .Column = TColumnId::CoverArt,
     .RowValue = "No",
     .Check = [](TID3v2& tag, const TID3v1&) { EXPECT_EQ(tag.GetFrameCountFor(fiPicture), 0); }},
    {.Name = "FirstOfTwoGenres",
     .Edit = {bkClearGenre, {}},
     .Frames = T4("TIT2", "Title") + T4("TCON", QByteArray("Rock\0Pop", 8)),
     .V24 = true,
     .V1 = V1Block("Title", "", "", "", "", 0, 17),
     .Column = TColumnId::Genre,
     .RowValue = "Pop",
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.Texts().ContentType(), QStringList({"Pop"}));
           EXPECT_EQ(v1.Genre, 255);
         }},
    {.Name = "OnlyGenre",
     .Edit = {bkClearGenre, {}},
     .Frames = kTitle + T3("TCON", "(17)"),
     .Column = TColumnId::Genre,
     .RowValue = "",
     .Check = [](TID3v2& tag,
                 const TID3v1&) { EXPECT_EQ(tag.GetFrameCountFor(fiContentType), 0); }},
    {.Name = "GenreSet",
     .Edit = {bkSetGenreTo, "Jazz"},
     .Frames = T4("TIT2", "Title") + T4("TCON", QByteArray("Rock\0Pop", 8)),
     .V24 = true,
     .V1 = V1Block("Title", "", "", ""),
     .Column = TColumnId::Genre,
     .RowValue = "Jazz",
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.Texts().ContentType(), QStringList({"Jazz", "Pop"}));
           EXPECT_EQ(v1.Genre, 8);
         }},
    {.Name = "GenreSetOnATagWithout",
     .Edit = {bkSetGenreTo, "Trip-Hop"},
     .Frames = kTitle,
     .Column = TColumnId::Genre,
     .RowValue = "Trip-Hop",
     .Check =
         [](TID3v2& tag, const TID3v1&) {
           EXPECT_EQ(tag.Texts().ContentType(), QStringList({"Trip-Hop"}));
         }},
    {.Name = "SuffixAddedToEachTagsOwnTitle",
     .Edit = {bkAddSuffixToTitle, "(Demo)"},
     .Frames = T3("TIT2", "Long Title"),
     .V1 = V1Block("Short", "", "", ""),
     .RowValue = "Long Title (Demo)",
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.Texts().Title(), "Long Title (Demo)");
           EXPECT_EQ(v1.SongName, "Short (Demo)");
         }},
    {.Name = "LowercaseEveryLetter",
     .Edit = {bkLowercaseTitle, {}},
     .Frames = T4("TIT2", U("ÉTÉ À ÇA Ł Ž Ì Ú Ω Ж ABC").toUtf8()),
     .V24 = true,
     .V1 = V1Block("OLD \xC9T\xC9", "", "", ""),
     .RowValue = U("été à ça ł ž ì ú ω ж abc"),
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.Texts().Title(), U("été à ça ł ž ì ú ω ж abc"));
           EXPECT_EQ(v1.SongName, "old \xE9t\xE9");
         }},
    {.Name = "Brackets",
     .Edit = {bkReplaceBrackets, {}},
     .Frames = T3("TIT2", "[Intro] Song [Edit]"),
     .V1 = V1Block("A]b[", "", "", ""),
     .RowValue = "(Intro) Song (Edit)",
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.Texts().Title(), "(Intro) Song (Edit)");
           EXPECT_EQ(v1.SongName, "A)b(");
         }},
    {.Name = "TrackNumber",
     .Edit = {bkClearTrackNumber, {}},
     .Frames = kTitle + T3("TRCK", "5/12"),
     .V1 = V1Block("Title", "", "", "", "", 5),
     .Column = TColumnId::TrackNumber,
     .RowValue = "",
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_FALSE(tag.HasFrame(fiTrackNum)) << "no track is no frame, not track 0";
           EXPECT_EQ(v1.AlbumTrack, 0);
         }},
    {.Name = "CommentsButNotThePlayersOwn",
     .Edit = {bkClearComments, {}},
     .Frames = kTitle + Comm("", "hello") + Comm("iTunNORM", " 0000") + Comm("Note", "more"),
     .V1 = V1Block("Title", "", "", "", "old"),
     .Column = TColumnId::Comments,
     .RowValue = "",
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.GetFrameCountFor(fiComment), 1);
           EXPECT_EQ(v1.Comment, "");
         }},
    {.Name = "FolderPictureEmbedded",
     .Edit = {bkEmbedCoverArt, {}},
     .Frames = kTitle + Pic(3, "image/png", "old front"),
     .V1 = V1Block("Title", "", "", ""),
     .PictureBeside = true,
     .Column = TColumnId::CoverArt,
     .RowValue = "Yes (image/jpeg)",
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.Images().Picture(ptCoverFront), "jpeg bytes");
           EXPECT_EQ(tag.GetFrameCountFor(fiPicture), 1) << "replaced in place";
           EXPECT_EQ(v1.SongName, "Title");
         }},
    {.Name = "NoFolderPictureKeepsTheTagsCover",
     .Edit = {bkEmbedCoverArt, {}},
     .Frames = kTitle + Pic(3, "image/png", "own") + T3("TALB", ""),
     .Column = TColumnId::CoverArt,
     .RowValue = "Yes (image/png)",
     // Nothing to embed is nothing to write, not even the empty frame another program left.
     .Written = false,
     .Reported = kNoPictureBeside},
};

INSTANTIATE_TEST_SUITE_P(Edits, BulkEditTable, testing::ValuesIn(kBulkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using BulkEditTest = TEditFixture;

TEST_F(BulkEditTest, AFileThatCannotBeWrittenIsReportedAndItsRowKept) {
  QDir().mkpath(FMusic.Path("a"));
  // A tag with nothing behind it: the write path refuses to write what might not be an MP3.
  const QString refused =
      FMusic.Write("a/A - One.mp3", Tag(3, Text(3, "TPE1", "A") + Text(3, "TIT2", "One"), 64));
  const QString open = File("b/A - Two.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Two"));
  const QByteArray before = TTestFolder::Read(refused);
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), 2);
  const TCommandOutcome outcome = FCore->BulkEditor.Run(
      {bkSetGenreTo, "Blues"}, {FCore->State.Rows.At(0), FCore->State.Rows.At(1)});
  EXPECT_TRUE(outcome.Completed);
  ASSERT_EQ(outcome.Failures.size(), 1);
  EXPECT_EQ(outcome.Failures[0].FileName, refused);
  EXPECT_EQ(outcome.Failures[0].Message, kNoMPEGAudio);
  EXPECT_EQ(outcome.Failures[0].Kind, TFailureKind::NoMPEGAudio);
  EXPECT_EQ(ColumnText(*FCore->State.Rows.At(0), TColumnId::Genre), "")
      << "the row shows what the file holds";
  EXPECT_EQ(FCore->State.Rows.At(0)->Data->MP3TagData.Genre, "");
  EXPECT_EQ(TTestFolder::Read(refused), before);
  EXPECT_EQ(ColumnText(*FCore->State.Rows.At(1), TColumnId::Genre), "Blues");
  EXPECT_EQ(Reopen(open).Texts().ContentType(), QStringList({"Blues"}));
}

TEST_F(BulkEditTest, AFileListedTwiceThroughALinkIsEditedOnce) {
  const QString song = File("A - Song.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Song"));
  ASSERT_TRUE(QFile::link(song, FMusic.Path("Link.mp3")));
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), 2);
  const TCommandOutcome outcome = FCore->BulkEditor.Run(
      {bkAddSuffixToTitle, "Live"}, {FCore->State.Rows.At(0), FCore->State.Rows.At(1)});
  EXPECT_TRUE(outcome.Failures.isEmpty());
  EXPECT_EQ(Reopen(song).Texts().Title(), "Song Live");
  for (qsizetype i = 0; i < 2; ++i)
    EXPECT_EQ(ColumnText(*FCore->State.Rows.At(i), TColumnId::Title), "Song Live") << i;
  EXPECT_TRUE(QFileInfo(FMusic.Path("Link.mp3")).isSymLink());
}

TEST_F(BulkEditTest, TitleEditsWorkOutNamesAgainForTheWholeList) {
  File("A - Song.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Song (Live)"));
  File("B - Other.mp3", Text(3, "TPE1", "B") + Text(3, "TIT2", "Other"));
  FCore->Options.MP3NameComputing = nmCompact;
  FCore->Options.Suffixes = AllChecked({"(Live)"});
  Browse();
  ASSERT_EQ(ColumnText(*FCore->State.Rows.At(0), TColumnId::Mismatch), "Yes");
  FCore->BulkEditor.Run({bkClearTitleSuffix, {}}, {FCore->State.Rows.At(0)});
  EXPECT_EQ(ColumnText(*FCore->State.Rows.At(0), TColumnId::ComputedMP3Name), "A-Song.mp3");
  EXPECT_EQ(ColumnText(*FCore->State.Rows.At(1), TColumnId::ComputedMP3Name), "B-Other.mp3");
  EXPECT_EQ(RowCaption(*FCore->State.Rows.At(0)), "A - Song.mp3") << "never renamed";
  EXPECT_EQ(FCore->State.MismatchCount(), 2);
}

TEST_F(BulkEditTest, AFileGoneSinceTheListWasReadIsReported) {
  const QString gone = File("A - One.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "One"));
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), 1);
  QFile::remove(gone);
  const TCommandOutcome outcome =
      FCore->BulkEditor.Run({bkSetGenreTo, "Blues"}, {FCore->State.Rows.At(0)});
  ASSERT_EQ(outcome.Failures.size(), 1);
  EXPECT_EQ(outcome.Failures[0].FileName, gone);
  EXPECT_EQ(outcome.Failures[0].Message, QStringLiteral("No such file or directory"));
  EXPECT_EQ(ColumnText(*FCore->State.Rows.At(0), TColumnId::Genre), "");
}

TEST_F(BulkEditTest, PreservedTimeAndAStopBetweenFiles) {
  const QString first = File("1.mp3", Text(3, "TIT2", "One"));
  const QString second = File("2.mp3", Text(3, "TIT2", "Two"));
  SetModified(first, FOldTime);
  SetModified(second, FOldTime);
  FCore->Options.PreserveFileDateTime = true;
  Browse();
  int passes = 0;
  FCore->BulkEditor.EventPump = [&] {
    if (++passes == 2) FCore->State.Flags.StopRequested = true;
  };
  const TCommandOutcome outcome = FCore->BulkEditor.Run(
      {bkLowercaseTitle, {}}, {FCore->State.Rows.At(0), FCore->State.Rows.At(1)});
  EXPECT_FALSE(outcome.Completed);
  EXPECT_FALSE(FCore->State.Flags.Processing);
  EXPECT_EQ(Reopen(first).Texts().Title(), "one");
  EXPECT_EQ(QFileInfo(first).lastModified().toUTC(), FOldTime);
  EXPECT_EQ(Reopen(second).Texts().Title(), "Two") << "stopped before the second file";
}

// The edit is written, and the time it could not keep is reported as such.
TEST_F(BulkEditTest, ATimeThatCannotBeKeptIsReported) {
  const QString path = File("1.mp3", Text(3, "TIT2", "One"));
  SetModified(path, FOldTime);
  ASSERT_TRUE(TWithoutOwnerRights::GiveAway(path));
  FCore->Options.PreserveFileDateTime = true;
  Browse();
  TCommandOutcome outcome;
  {
    const TWithoutOwnerRights rights;
    if (!rights.Dropped()) GTEST_SKIP() << "needs root, to act as a user who does not own the file";
    outcome = FCore->BulkEditor.Run({bkLowercaseTitle, {}}, {FCore->State.Rows.At(0)});
  }
  EXPECT_TRUE(outcome.Completed);
  ASSERT_EQ(outcome.Failures.size(), 1);
  EXPECT_EQ(outcome.Failures[0].FileName, path);
  EXPECT_EQ(outcome.Failures[0].Kind, TFailureKind::TimeNotKept);
  EXPECT_EQ(Reopen(path).Texts().Title(), "one");
  EXPECT_NE(QFileInfo(path).lastModified().toUTC(), FOldTime);
}

TEST_F(BulkEditTest, NoSecondLongCommandMeanwhile) {
  const QString path = File("1.mp3", Text(3, "TIT2", "One"));
  const QByteArray before = TTestFolder::Read(path);
  Browse();
  FCore->State.Flags.Processing = true;
  EXPECT_FALSE(FCore->BulkEditor.Run({bkLowercaseTitle, {}}, {FCore->State.Rows.At(0)}).Completed);
  EXPECT_EQ(TTestFolder::Read(path), before);
  FCore->State.Flags.Processing = false;
}

TEST_F(BulkEditTest, EmbedTakesAPictureInTheLibraryHomeItself) {
  const QString path = File("A - T.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "T"));
  FMusic.Write("Folder.jpg", "home picture");
  FCore->Options.MusicLibraryHomePath = QDir::cleanPath(FMusic.Path("."));
  TListRow* row = Browse();
  FCore->BulkEditor.Run({bkEmbedCoverArt, {}}, {row});
  EXPECT_EQ(Reopen(path).Images().Picture(ptCoverFront), "home picture");
  EXPECT_EQ(ColumnText(*row, TColumnId::CoverArt), "Yes (image/jpeg)");
  EXPECT_EQ(ColumnText(*row, TColumnId::Title), "T") << "nothing else changes";
}

TEST(TitleTexts, SuffixesLowercaseAndBrackets) {
  const QStringList suffixes = {"(Live)", "", "(Remix)"};
  const std::pair<const char*, const char*> cut[] = {{"Song (Live) Extended (Remix)", "Song"},
                                                     {"Song (Remix) (Live)", "Song"},
                                                     {"Song(Live)", "Song(Live)"},
                                                     {"Song (LIVE)", "Song (LIVE)"},
                                                     {"A B", "A B"},
                                                     {"(Live)", "(Live)"}};
  for (const auto& [in, out] : cut) EXPECT_EQ(WithoutTitleSuffixes(in, suffixes), out) << in;
  const QString capitals = U("ÂÄÀÁÃÅÆÇĆČÊŽËÉÈĘĒÎÏÍŁÑÙÔÖÓÒÕØŞŠÛÜÝ");
  EXPECT_EQ(LowercaseTitle(capitals), U("âäàáãåæçćčêžëéèęēîïíłñùôöóòõøşšûüý"));
  // Every letter that has a small form, not only those of Western European languages.
  EXPECT_EQ(LowercaseTitle(U("ÌÚÐÞΣЖ ĞÿŸ УТЕКАЙ")), U("ìúðþσж ğÿÿ утекай"));
  EXPECT_EQ(LowercaseTitle("MiXeD 09 [Z]"), "mixed 09 [z]");
  EXPECT_EQ(ReplaceBrackets("]a[b]"), ")a(b)");
}

}  // namespace
