/*
 * Tests the fixer inside the core, using the fixture's helpers. Each test writes MP3 files with
 * `File()` and reads them into list rows with `Browse()`. It may set options on `FCore` or edit a
 * row's shown values, then runs `FixMP3ListItem`, `FixAll` or `RefreshAll`. It then checks the
 * files on disk, the row's columns, the mismatch count and the tag reopened with `Reopen`. Options
 * must be set before `Browse()` when they affect reading. The last test checks the `ChangeYear`
 * and `SetFirstOfList` helpers directly.
 */
#include "application/SonariumCore.h"
#include "catalogue/ListColumns.h"
#include "editing/Fix.h"
#include "editing/FixFrames.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v1.h"
#include "id3/MP3File.h"
#include "id3/ID3v2.h"

#include "support/FixFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using FixTest = TFixFixture;

// The file is already named as computed, so its mismatch column reads "No"; the fixer reports
// nothing done and leaves every byte unchanged.
TEST_F(FixTest, RowsWithoutMismatchAreLeftAlone) {
  const QString path = File("A - T.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "T"));
  const QByteArray before = TTestFolder::Read(path);
  TListRow* row = Browse();
  ASSERT_EQ(ColumnText(*row, TColumnId::Mismatch), QStringLiteral("No"));
  EXPECT_FALSE(FCore->Fixer.FixMP3ListItem(row));
  EXPECT_EQ(TTestFolder::Read(path), before);
}

TEST_F(FixTest, WritesNormalValuesAndRenames) {
  const QString path =
      File("old name.mp3", Text(3, "TPE1", "Queen ") + Text(3, "TIT2", "bohemian  rhapsody") +
                               Text(3, "TRCK", "01/12") + Text(3, "TALB", "Opera") +
                               Text(3, "TYER", "1975"));
  // Cleaning on read turns "Queen " into "Queen" and "bohemian  rhapsody" into one-space words;
  // title formatting then capitalizes them to "Bohemian Rhapsody".
  FCore->Options.CleanAttributesDuringReadingProcess_ = true;
  FCore->Options.FormatTitleDuringFixingProcess_ = true;
  TListRow* row = Browse();
  ASSERT_TRUE(FCore->Fixer.FixMP3ListItem(row));
  // The name is artist - album - track - title, with the track "01/12" shown as 01.
  const QString target = FMusic.Path("Queen - Opera - 01 - Bohemian Rhapsody.mp3");
  EXPECT_FALSE(QFile::exists(path));
  ASSERT_TRUE(QFile::exists(target));
  EXPECT_EQ(RowCaption(*row), QStringLiteral("Queen - Opera - 01 - Bohemian Rhapsody.mp3"));
  EXPECT_EQ(ColumnText(*row, TColumnId::Mismatch), QStringLiteral("No"));
  EXPECT_EQ(FCore->State.MismatchCount(), 0);
  TID3v2& tag = Reopen(target);
  EXPECT_EQ(tag.Texts().Title(), QStringLiteral("Bohemian Rhapsody"));
  EXPECT_EQ(tag.Texts().LeadArtist(), QStringList({"Queen"}));
  // The leading zero goes, but the total written as "/12" stays.
  EXPECT_EQ(tag.Texts().TrackNum(), QStringLiteral("1/12")) << "the total stays";
  EXPECT_EQ(tag.Texts().Year(), 1975u);
  EXPECT_TRUE(TTestFolder::Read(target).endsWith(FAudio));
  EXPECT_FALSE(HasID3v1Block(target)) << "an ID3v1 tag is never created";
}

TEST_F(FixTest, EmptyTrackAndYear) {
  const QString path = File("x.mp3",
                            Text(3, "TPE1", "A") + Text(3, "TIT2", "T") + Text(3, "TYER", "1999") +
                                Frame(3, "TDRC", QByteArray(1, '\0') + "1999"),
                            false, true);
  TListRow* row = Browse();
  // Clearing the shown year and track is what makes the row differ from its file and gives the
  // fixer something to write.
  row->Data->Shown.Year.clear();
  row->Data->Shown.TrackNumber.clear();
  FCore->Fixer.FixMP3ListItem(row);
  TID3v2& tag = Reopen(row->Data->FileName);
  // An empty track removes TRCK; an empty year removes TDRC but leaves TYER at 1999.
  EXPECT_FALSE(tag.HasFrame(fiTrackNum)) << "no track is no frame, not track 0";
  EXPECT_EQ(tag.GetFrameCountFor(fiRecordingTime), 0);
  EXPECT_EQ(tag.Texts().Year(), 1999u) << "TYER survives an empty year";
  TMP3File file;
  file.Open(row->Data->FileName);
  const TID3v1& v1 = file.ID3v1();
  EXPECT_EQ(v1.AlbumTrack, 0);
  // The file already had an ID3v1 block: it is rewritten with track 0 and the title.
  EXPECT_TRUE(v1.HasTag()) << "an existing ID3v1 tag is written";
  EXPECT_EQ(v1.SongName, QByteArray("T"));
}

// A 2.4 tag without TDRC: setting the shown year to 2001 creates a TDRC holding only "2001".
TEST_F(FixTest, Version24YearWithoutRecordingTime) {
  File("x.mp3", Text(4, "TPE1", "A") + Text(4, "TIT2", "T"), true);
  TListRow* row = Browse();
  row->Data->Shown.Year = "2001";
  FCore->Fixer.FixMP3ListItem(row);
  auto* recorded = FindFrameOf<TID3TimestampFrame>(&Reopen(row->Data->FileName), fiRecordingTime);
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded->Text(), QStringLiteral("2001")) << "a year alone, no day made up";
}

// "AC/DC" is listed in the artist exceptions, so the list shows it whole. On writing, that value
// replaces every artist value, and TPE1 reads back as "AC" and "DC". An ordinary shown artist
// replaces only the first value: "Old/Second" becomes "Simon", "Second".
TEST_F(FixTest, ArtistExceptionsReplaceValuesOthersOnlyTheFirst) {
  File("a/x.mp3", Text(3, "TPE1", "AC/DC") + Text(3, "TIT2", "T"));
  File("b/y.mp3", Text(3, "TPE1", "Old/Second") + Text(3, "TIT2", "T"));
  Browse();
  ASSERT_GE(FCore->DataFiles.MP3ArtistExceptionsKelFlatFile.IndexOfKey("AC/DC"), 0);
  ASSERT_EQ(ColumnText(*FCore->State.Rows.At(0), TColumnId::Artist), QStringLiteral("AC/DC"));
  FCore->State.Rows.At(1)->Data->Shown.Artist = "Simon";
  for (qsizetype i = 0; i < FCore->State.Rows.Count(); ++i)
    FCore->Fixer.FixMP3ListItem(FCore->State.Rows.At(i));
  EXPECT_EQ(Reopen(FCore->State.Rows.At(0)->Data->FileName).Texts().LeadArtist(),
            QStringList({"AC", "DC"}));
  EXPECT_EQ(Reopen(FCore->State.Rows.At(1)->Data->FileName).Texts().LeadArtist(),
            QStringList({"Simon", "Second"}));
}

// The library home is the music root. Cover.jpg there is not embedded into top.mp3, which sits
// directly in it; Album/Cover.jpg is embedded into the file beside it.
TEST_F(FixTest, PicturesInTheLibraryHomeAreNotEmbedded) {
  File("top.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Top"));
  FMusic.Write("Cover.jpg", "home picture");
  File("Album/deeper.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Deeper"));
  FMusic.Write("Album/Cover.jpg", "album picture");
  FCore->Options.EmbedCoverArtDuringFixingProcess = true;
  FCore->Options.MusicLibraryHomePath = QDir::cleanPath(FMusic.Path("."));
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), 2);
  for (qsizetype i = 0; i < 2; ++i) FCore->Fixer.FixMP3ListItem(FCore->State.Rows.At(i));
  TListRow* top = FCore->State.Rows.At(0);
  TListRow* deeper = FCore->State.Rows.At(1);
  EXPECT_TRUE(Reopen(top->Data->FileName).Images().Picture(ptCoverFront).isEmpty());
  EXPECT_EQ(Reopen(deeper->Data->FileName).Images().Picture(ptCoverFront),
            QByteArray("album picture"));
  EXPECT_EQ(ColumnText(*deeper, TColumnId::CoverArt), QStringLiteral("Yes (image/jpeg)"));
  EXPECT_EQ(ColumnText(*top, TColumnId::CoverArt), QStringLiteral("No"));
}

// Both files compute "A - Same.mp3". The first takes the name, while the second keeps its own
// name, stays mismatched and is recorded as the one failure; two files remain.
TEST_F(FixTest, ColliderKeepsItsNameAndBothFilesSurvive) {
  const QString a = File("1.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Same"));
  const QString b = File("2.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Same"));
  Browse();
  FCore->Fixer.FixAll();
  EXPECT_TRUE(QFile::exists(FMusic.Path("A - Same.mp3")));
  EXPECT_EQ(QDir(FMusic.Path(".")).entryList(QDir::Files).size(), 2);
  TListRow* second = FCore->State.Rows.At(1);
  EXPECT_EQ(ColumnText(*second, TColumnId::Mismatch), QStringLiteral("Yes"));
  EXPECT_TRUE(QFile::exists(second->Data->FileName));
  EXPECT_EQ(FCore->State.MismatchCount(), 1);
  EXPECT_EQ(FCore->Fixer.Failures().size(), 1);
}

// "a - t.mp3" becomes "A - T.mp3", and exactly one file is left in the folder.
TEST_F(FixTest, ACaseOnlyRenameWorks) {
  File("a - t.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "T"));
  Browse();
  FCore->Fixer.FixAll();
  EXPECT_EQ(QDir(FMusic.Path(".")).entryList(QDir::Files), QStringList({"A - T.mp3"}));
}

// RefreshAll recomputes in folded mode and drops the deleted file's row, so the third file's row
// moves to index 1. Both remaining rows count as mismatched.
TEST_F(FixTest, RefreshDropsRowsOfDeletedFiles) {
  File("1.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "One"));
  const QString gone = File("2.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Two"));
  File("3.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Three"));
  Browse();
  QFile::remove(gone);
  FCore->Options.MP3NameComputing = nmFolded;
  FCore->Fixer.RefreshAll();
  ASSERT_EQ(FCore->State.Rows.Count(), 2);
  EXPECT_EQ(ColumnText(*FCore->State.Rows.At(1), TColumnId::ComputedMP3Name),
            QStringLiteral("03 - Three.mp3"));
  EXPECT_EQ(FCore->State.MismatchCount(), 2);
  EXPECT_EQ(FCore->State.MP3FileDataList.Count(), 3) << "the entry stays in the catalogue";
}

// A file deleted, or renamed through a link of the same list, since it was read: its row says
// what went wrong instead of being passed over in silence.
TEST_F(FixTest, AFileGoneSinceTheListWasReadIsReported) {
  const QString gone = File("2.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Two"));
  const QString kept = File("3.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "Three"));
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), 2);
  // The file disappears after the list is read and before FixAll runs.
  QFile::remove(gone);
  const TCommandOutcome outcome = FCore->Fixer.FixAll();
  ASSERT_EQ(outcome.Failures.size(), 1);
  EXPECT_EQ(outcome.Failures[0].FileName, gone);
  // The message is the system's error text for the missing file.
  EXPECT_EQ(outcome.Failures[0].Message, QStringLiteral("No such file or directory"));
  EXPECT_EQ(ColumnText(*FCore->State.Rows.At(0), TColumnId::Mismatch), QStringLiteral("Yes"));
  EXPECT_FALSE(QFile::exists(kept)) << "the other file is fixed and renamed";
}

TEST_F(FixTest, PreservedModificationTime) {
  const QString path = File("x.mp3", Text(3, "TPE1", "A") + Text(3, "TIT2", "T"));
  const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
  {
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(old, QFileDevice::FileModificationTime);
  }
  FCore->Options.PreserveFileDateTime = true;
  TListRow* row = Browse();
  FCore->Fixer.FixMP3ListItem(row);
  // With PreserveFileDateTime, the renamed file gets the old modification time back, compared in
  // UTC.
  EXPECT_EQ(QFileInfo(row->Data->FileName).lastModified().toUTC(), old);
}

TEST(ChangeYear, KeepsDayAndMonth) {
  // February 29, 2000 becomes February 28, 2001, since 2001 has no leap day, and the time is reset
  // to midnight. An invalid date becomes December 30 of the given year.
  EXPECT_EQ(ChangeYear(QDateTime(QDate(2000, 2, 29), QTime(1, 2)), 2001),
            QDateTime(QDate(2001, 2, 28), QTime(0, 0)));
  EXPECT_EQ(ChangeYear(QDateTime(), 2001), QDateTime(QDate(2001, 12, 30), QTime(0, 0)));
  EXPECT_EQ(ChangeYear(QDateTime(QDate(1999, 7, 4), QTime(0, 0)), 1984),
            QDateTime(QDate(1984, 7, 4), QTime(0, 0)));
  // SetFirstOfList appends to an empty list and otherwise replaces the first entry: a gives [a], b
  // gives [b], appending c gives [b, c], and d gives [d, c].
  QStringList list;
  SetFirstOfList(list, "a");
  SetFirstOfList(list, "b");
  list << "c";
  SetFirstOfList(list, "d");
  EXPECT_EQ(list, QStringList({"d", "c"}));
}

}  // namespace
