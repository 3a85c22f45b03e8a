/*
 * Tests the properties dialog's logic. Properties.Load fills a TPropertiesValues from a list row
 * and its file. Properties.Write writes the values to the file's ID3v2 and ID3v1 tags and
 * refreshes that row. Each test builds a song from hand-made frames, reads the folder with Browse,
 * then checks the row's columns and reopens the file to check both tags. A table drives one change
 * per case through the same Load, change, Write and check path. Separate tests cover what Load
 * shows, titles, unchanged values, failed writes, picture files and comments.
 */
#include "catalogue/ListColumns.h"
#include "editing/Properties.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"

#include "support/EditFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds an ID3v2.3 text frame whose first byte, 0, is the ID3v2 encoding byte for ISO-8859-1
// text.
QByteArray T3(const char* id, const QByteArray& text) {
  return Frame(3, id, QByteArray(1, '\0') + text);
}
// Builds an ID3v2.3 APIC frame in this order: encoding byte 0, a MIME type ending in NUL, the
// picture-type byte, an empty description ending in NUL, then the image data. In ID3v2, type 3 is
// the front cover and type 4 the back cover.
QByteArray Pic(int type, const QByteArray& mime, const QByteArray& data) {
  return Frame(3, "APIC", QByteArray(1, '\0') + mime + '\0' + char(type) + '\0' + data);
}

// A 2.3 tag with a year in both year frames, or a 2.4 tag.
QByteArray StartFrames(bool v24) {
  const int major = v24 ? 4 : 3;
  auto text = [major](const char* id, const QByteArray& value) {
    return Frame(major, id, QByteArray(1, '\0') + value);
  };
  // The track "4/9" carries a total so that cases can check the total survives a write. TDRC holds
  // the year in both versions.
  QByteArray frames =
      text("TPE1", "Old") + text("TIT2", "Song") + text("TRCK", "4/9") + text("TDRC", "1999");
  // Only the 2.3 tag also gets TYER, which the year-clearing case expects to stay.
  if (!v24) frames += text("TYER", "1999");
  // A front-cover JPEG whose data is "tag picture", which the picture cases keep, clear or
  // replace.
  return frames + Frame(major, "APIC",
                        QByteArray(1, '\0') + "image/jpeg" + '\0' + char(3) + '\0' + "tag picture");
}

// The dialog's values after the user's change, then what the file and the row must hold.
struct TPropertiesCase {
  const char* Name;
  // Edits the values as the user would in the dialog, between Load and Write.
  std::function<void(TPropertiesValues& v)> Change;
  // Runs on the reopened file's ID3v2 tag and on the ID3v1 tag read from the same file.
  std::function<void(TID3v2& tag, const TID3v1& v1)> Check;
  // By default the Title column is checked, and it must still show "Song".
  TColumnId Column = TColumnId::Title;
  QString RowValue = "Song";
  // Several values of one frame hold a "/" only in a 2.4 tag.
  bool V24 = false;
  // Bytes the file must hold: readers split lead artists at "/", so the values show only there.
  QByteArray RawHas;
};

// Lets gtest print a case by its Name in failure messages.
void PrintTo(const TPropertiesCase& c, std::ostream* os) { *os << c.Name; }

const TPropertiesCase kPropertiesCases[] = {
    {.Name = "ExceptionArtistAsOneValue",
     .Change = [](TPropertiesValues& v) { v.Artist = "A/B/C"; },
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           // The tag reader splits TPE1 at "/", so only "A" comes back as the first lead artist.
           // The frame itself holds "A/B/C" as one value, which RawHas checks.
           EXPECT_EQ(tag.Texts().LeadArtist().value(0), "A");
           // ID3v1 has a single artist field, so it keeps the whole text. The 16 RawHas bytes are:
           // the frame ID, size 6 (the encoding byte plus five characters), two flag bytes,
           // encoding 0, then the text.
           EXPECT_EQ(v1.Artist, "A/B/C");
         },
     .Column = TColumnId::Artist,
     .RowValue = "A/B/C",
     .V24 = true,
     .RawHas = QByteArray("TPE1\0\0\0\x06\0\0\0A/B/C", 16)},
    {.Name = "OtherArtistInOneValue",
     .Change = [](TPropertiesValues& v) { v.Artist = "X/Y/Z"; },
     .Check = [](TID3v2& tag, const TID3v1&) { EXPECT_EQ(tag.Texts().LeadArtist().value(0), "X"); },
     .Column = TColumnId::Artist,
     .RowValue = "X/Y/Z",
     .V24 = true,
     .RawHas = QByteArray("TPE1\0\0\0\x06\0\0\0X/Y/Z", 16)},
    {.Name = "YearClearedOnA23Tag",
     .Change = [](TPropertiesValues& v) { v.Year.clear(); },
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           // Clearing the year removes every TDRC frame. TYER stays, so Year() still reads 1999,
           // and the ID3v1 year becomes empty.
           EXPECT_EQ(tag.GetFrameCountFor(fiRecordingTime), 0);
           EXPECT_EQ(tag.Texts().Year(), 1999u) << "TYER stays";
           EXPECT_EQ(v1.Year, "");
         },
     .Column = TColumnId::Year,
     .RowValue = ""},
    {.Name = "PictureCleared",
     .Change = [](TPropertiesValues& v) { v.Picture.clear(); },
     .Check = [](TID3v2& tag, const TID3v1&) { EXPECT_EQ(tag.GetFrameCountFor(fiPicture), 0); },
     .Column = TColumnId::CoverArt,
     .RowValue = "No"},
    {.Name = "PngAssigned",
     .Change =
         [](TPropertiesValues& v) {
           // 18 bytes: the 8-byte PNG signature followed by 10 bytes of text.
           v.Picture = QByteArray("\x89PNG\r\n\x1a\n png bytes", 18);
           v.PictureMIME = "image/png";
         },
     .Check =
         [](TID3v2& tag, const TID3v1&) {
           EXPECT_EQ(tag.Images().Picture(ptCoverFront),
                     QByteArray("\x89PNG\r\n\x1a\n png bytes", 18));
           EXPECT_EQ(tag.Images().PictureMIMEType(ptCoverFront), "image/png");
           // Exactly one APIC frame must remain, so the old JPEG front cover is replaced rather
           // than kept beside the new one.
           EXPECT_EQ(tag.GetFrameCountFor(fiPicture), 1);
         },
     .Column = TColumnId::CoverArt,
     .RowValue = "Yes (image/png)"},
    {.Name = "PictureKeptAsItWas",
     .Change = [](TPropertiesValues&) {},
     .Check =
         [](TID3v2& tag, const TID3v1&) {
           EXPECT_EQ(tag.Images().Picture(ptCoverFront), "tag picture");
           // Writing the values exactly as loaded keeps the picture and the "/9" total of the
           // track frame.
           EXPECT_EQ(tag.Texts().TrackNum(), "4/9") << "the total stays";
         },
     .Column = TColumnId::CoverArt,
     .RowValue = "Yes (image/jpeg)"},
    {.Name = "TypedGenreNotInTheList",
     .Change = [](TPropertiesValues& v) { v.Genre = "Space Polka"; },
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           EXPECT_EQ(tag.Texts().ContentType(), QStringList({"Space Polka"}));
           // "Space Polka" is stored as text in ID3v2. The one-byte ID3v1 genre is expected to be
           // 255 because that name has no entry in the genre list.
           EXPECT_EQ(v1.Genre, 255);
         },
     .Column = TColumnId::Genre,
     .RowValue = "Space Polka"},
    {.Name = "EmptyTrackNumber",
     .Change = [](TPropertiesValues& v) { v.TrackNumber.clear(); },
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           // An empty track number removes TRCK altogether and writes 0 to the ID3v1 track byte.
           EXPECT_EQ(tag.GetFrameCountFor(fiTrackNum), 0);
           EXPECT_EQ(v1.AlbumTrack, 0);
         },
     .Column = TColumnId::TrackNumber,
     .RowValue = ""},
    {.Name = "TrackNumberAndComments",
     .Change =
         [](TPropertiesValues& v) {
           v.TrackNumber = "300";
           v.Comments = "Hello";
         },
     .Check =
         [](TID3v2& tag, const TID3v1& v1) {
           // Only the number in "4/9" is replaced, so "300" becomes "300/9".
           EXPECT_EQ(tag.Texts().TrackNum(), "300/9");
           // The ID3v1 track is one byte, so 300 is stored as 300 & 0xFF = 44.
           EXPECT_EQ(v1.AlbumTrack, 300 & 0xFF);
           EXPECT_EQ(v1.Comment, "Hello");
           // The new comment must replace the old one, leaving a single COMM frame.
           EXPECT_EQ(tag.GetFrameCountFor(fiComment), 1);
         },
     .Column = TColumnId::Comments,
     .RowValue = "Hello"},
};

class PropertiesTable : public TEditFixture, public testing::WithParamInterface<TPropertiesCase> {};

TEST_P(PropertiesTable, WritesBothTagsAndShowsTheRowAgain) {
  const TPropertiesCase& c = GetParam();
  // Registers "A/B/C" as an artist exception for every case. The second case shows that "X/Y/Z",
  // which is not registered, is still written as one value.
  FCore->DataFiles.MP3ArtistExceptionsKelFlatFile.AddVolatileData("A/B/C", "", true);
  // The name matches the tag's artist and title, so any rename would be visible; the check below
  // expects none.
  const QString path = File("Old - Song.mp3", StartFrames(c.V24), c.V24);
  // Appends an ID3v1 block after the audio holding title, artist, year 1999 and track 4, so every
  // case also exercises the ID3v1 write.
  AppendBytes(path, V1Block("Song", "Old", "", "1999", "", 4));
  TListRow* row = Browse();
  ASSERT_NE(row, nullptr);
  TPropertiesValues values;
  ASSERT_TRUE(FCore->Properties.Load(*row, values));
  c.Change(values);
  const TCommandOutcome outcome = FCore->Properties.Write(row, values);
  EXPECT_TRUE(outcome.Failures.isEmpty());
  // The row must show the new value straight after Write, without the list being read again.
  EXPECT_EQ(ColumnText(*row, c.Column), c.RowValue);
  EXPECT_EQ(RowCaption(*row), "Old - Song.mp3") << "never renamed";
  // The audio bytes must survive the tag rewrite.
  EXPECT_TRUE(TTestFolder::Read(path).contains(FAudio));
  // Only the 2.4 artist cases set RawHas.
  if (!c.RawHas.isEmpty()) {
    EXPECT_TRUE(TTestFolder::Read(path).contains(c.RawHas));
  }
  const TID3v1 v1 = V1Of(path);
  // Reopen reads the written file anew, so Check sees what is on disk, not what is in memory.
  c.Check(Reopen(path), v1);
}

// Names each instance after its case, so failures report for example
// "Writes/PropertiesTable.WritesBothTagsAndShowsTheRowAgain/PngAssigned".
INSTANTIATE_TEST_SUITE_P(Writes, PropertiesTable, testing::ValuesIn(kPropertiesCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using PropertiesTest = TEditFixture;

TEST_F(PropertiesTest, OpensWithTheRowsTextsAndTheTagsPicture) {
  // The tag has one back cover and two front covers. Load is expected to pick "front two", the
  // later front cover, and never the back cover.
  File("a.mp3", T3("TPE1", "Tag Artist") + T3("TIT2", "T") + Pic(4, "image/png", "back") +
                    Pic(3, "image/png", "front one") + Pic(3, "image/jpeg", "front two"));
  TListRow* row = Browse();
  // The row's artist differs from the tag's, and Load must show the row's text.
  row->Data->Shown.Artist = "Row Artist";
  TPropertiesValues values;
  ASSERT_TRUE(FCore->Properties.Load(*row, values));
  EXPECT_EQ(values.Artist, "Row Artist");
  // The file has no TRCK frame, and Load still gives "0".
  EXPECT_EQ(values.TrackNumber, "0") << "an empty column shows 0";
  EXPECT_EQ(values.Picture, "front two");
  EXPECT_EQ(values.PictureMIME, "image/jpeg");
  // Once the row points at a file that is not there, Load returns false.
  row->Data->FileName = FMusic.Path("gone.mp3");
  EXPECT_FALSE(FCore->Properties.Load(*row, values));
}

TEST_F(PropertiesTest, ANewTitleLeavesTheNameAndShowsTheMismatch) {
  const QString path = File("A - T.mp3", T3("TPE1", "A") + T3("TIT2", "T"));
  // Gives the file an old time so the check at the end can see whether Write kept it.
  SetModified(path, FOldTime);
  FCore->Options.MP3NameComputing = nmCompact;
  FCore->Options.PreserveFileDateTime = true;
  TListRow* row = Browse();
  TPropertiesValues values;
  ASSERT_TRUE(FCore->Properties.Load(*row, values));
  values.Title = "New";
  FCore->Properties.Write(row, values);
  // The name computed from the new title no longer matches the file's name, so the row shows the
  // mismatch instead of renaming.
  EXPECT_EQ(ColumnText(*row, TColumnId::Mismatch), "Yes");
  // In compact form the artist and title are joined by "-" with no spaces.
  EXPECT_EQ(ColumnText(*row, TColumnId::ComputedMP3Name), "A-New.mp3");
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(row->Data->MP3TagData.Title, "New");
  // With PreserveFileDateTime on, the rewritten file keeps its old modification time.
  EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), FOldTime);
  EXPECT_EQ(Reopen(path).Texts().Title(), "New");
}

// OK with nothing changed: the dialog shows values as the list does ("1" for "01", the ID3v1
// comment where the ID3v2 tag has none), and writing those back would change the file.
TEST_F(PropertiesTest, OkWithNothingChangedWritesNothingAndRecordsNoCommand) {
  // This file holds TRCK "01", an empty TIT3, and an ID3v1 comment that its ID3v2 tag lacks.
  // Writing back what Load shows would change each of these.
  const QString both =
      File("A - T.mp3", T3("TPE1", "A") + T3("TIT2", "T") + T3("TRCK", "01") + T3("TIT3", ""));
  AppendBytes(both, V1Block("T", "A", "", "", "only in ID3v1", 1));
  // A file with only an ID3v1 block after the audio.
  const QString v1Only = FMusic.Write("B - U.mp3", FAudio + V1Block("U", "B", "", "", "", 2));
  for (const QString& path : {both, v1Only}) SetModified(path, FOldTime);
  const QByteArray before[] = {TTestFolder::Read(both), TTestFolder::Read(v1Only)};
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), 2);
  // Remembers the journal's newest command and its command count, to show that Write adds no
  // command.
  TWriteJournal& journal = FCore->Properties.WritePath().Journal();
  const TJournalCommand newest = journal.Next(false);
  const qsizetype commands = journal.Commands().size();
  for (qsizetype i = 0; i < 2; ++i) {
    TListRow* row = FCore->State.Rows.At(i);
    TPropertiesValues values;
    ASSERT_TRUE(FCore->Properties.Load(*row, values));
    // Writes the values exactly as Load gave them.
    const TCommandOutcome outcome = FCore->Properties.Write(row, values);
    EXPECT_TRUE(outcome.Failures.isEmpty());
  }
  EXPECT_EQ(TTestFolder::Read(both), before[0]);
  EXPECT_EQ(TTestFolder::Read(v1Only), before[1]);
  for (const QString& path : {both, v1Only})
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), FOldTime) << path.toStdString();
  EXPECT_EQ(journal.Commands().size(), commands);
  // Next(false) must still return the same command, so Undo still reaches the last command that
  // changed a file.
  EXPECT_EQ(journal.Next(false).Finished, newest.Finished)
      << "Undo still reaches the last command that changed a file";
}

TEST_F(PropertiesTest, AFailedWriteChangesNeitherEntryNorRow) {
  const QString path = FMusic.Write("A - T.mp3", Tag(3, T3("TPE1", "A") + T3("TIT2", "T"), 32));
  TListRow* row = Browse();
  TPropertiesValues values;
  ASSERT_TRUE(FCore->Properties.Load(*row, values));
  values.Title = "New";
  // This Write is expected to fail for the one file.
  const TCommandOutcome outcome = FCore->Properties.Write(row, values);
  ASSERT_EQ(outcome.Failures.size(), 1);
  EXPECT_EQ(outcome.Failures[0].FileName, path);
  // After the failure, both the row's column and its entry keep the old title "T".
  EXPECT_EQ(ColumnText(*row, TColumnId::Title), "T");
  EXPECT_EQ(row->Data->MP3TagData.Title, "T");
  // The Processing flag must be cleared even though the command failed.
  EXPECT_FALSE(FCore->State.Flags.Processing);
}

TEST(PictureFiles, BytesAsTheyAreAndTheTypeOfTheExtension) {
  TTestFolder folder;
  // The MIME type comes from the extension, with case ignored: ".JPEG" and ".jpg" both give
  // image/jpeg, and ".bmp" gives "image/bitmap".
  const std::pair<const char*, const char*> cases[] = {{"a.png", "image/png"},
                                                       {"b.JPEG", "image/jpeg"},
                                                       {"c.jpg", "image/jpeg"},
                                                       {"d.bmp", "image/bitmap"}};
  for (const auto& [name, mime] : cases) {
    TPropertiesValues values;
    // An empty return means success, and the file's bytes are taken unchanged.
    EXPECT_TRUE(
        LoadPictureFile(folder.Write(name, QByteArray("bytes of ") + name), values).isEmpty());
    EXPECT_EQ(values.Picture, QByteArray("bytes of ") + name);
    EXPECT_EQ(values.PictureMIME, mime) << name;
  }
  TPropertiesValues untouched;
  untouched.Picture = "kept";
  // A missing file gives an error text and leaves the values untouched.
  EXPECT_FALSE(LoadPictureFile(folder.Path("missing.png"), untouched).isEmpty());
  EXPECT_EQ(untouched.Picture, "kept");
}

}  // namespace

namespace {

class PropertiesComments : public TEditFixture {};

// The Comments field is the plain comment; a described one (another program's note) stays.
TEST_F(PropertiesComments, ReplacesThePlainCommentAndKeepsDescribedOnes) {
  // A COMM frame holds an encoding byte, a three-letter language, a description ending in NUL,
  // then the text. This frame's description is "note", so its length is 1 + 3 + 4 + 1 + 9 = 18
  // bytes.
  const QByteArray described = Frame(3, "COMM", QByteArray("\0engnote\0kept text", 18));
  // The plain comment has an empty description, so its length is 1 + 3 + 0 + 1 + 13 = 18 bytes.
  const QString path = File(
      "Old - Song.mp3",
      StartFrames(false) + described + Frame(3, "COMM", QByteArray("\0eng\0plain comment", 18)),
      false);
  TListRow* row = Browse();
  ASSERT_NE(row, nullptr);
  TPropertiesValues values;
  ASSERT_TRUE(FCore->Properties.Load(*row, values));
  // Load shows only the comment whose description is empty.
  EXPECT_EQ(values.Comments, "plain comment");
  values.Comments = "New";
  EXPECT_TRUE(FCore->Properties.Write(row, values).Failures.isEmpty());
  TID3v2& tag = Reopen(path);
  QStringList comments;
  // Walks every COMM frame in the tag, one after another.
  for (const TID3Frame* f = tag.FindFirstFrame(fiComment); f; f = tag.FindNextFrame(fiComment, f)) {
    const auto* comment = static_cast<const TID3ContentFrame*>(f);
    comments << comment->Description() + u'=' + comment->Text();
  }
  // Sorting makes the check independent of frame order. "=New" sorts first because '=' comes
  // before 'n'.
  comments.sort();
  EXPECT_EQ(comments, QStringList({"=New", "note=kept text"}));
}

}  // namespace
