/*
 * Checks TID3v1 on its own through Render and Parse of 128-byte blocks, and together with
 * TMP3File, whose Open loads the last 128 bytes into the tag that ID3v1() returns. CommitID3v1
 * overwrites an existing block that starts with "TAG" or appends a new one, and EraseID3v1 cuts
 * the block off and clears the fields. Tests keep the reference from ID3v1() across later Open
 * calls, and each Open refills the tag or clears it. ID3v1Text decoding and genre names are also
 * covered.
 */
#include "components/GeneralError.h"
#include "id3/ID3v1.h"
#include "id3/MP3File.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

// The tag starts right after these bytes, so a tagged file is 1000 + 128 long.
constexpr int kAudioSize = 1000;

// Fills every field; the comment length varies per test.
void SetFields(TID3v1& tag, const QByteArray& comment, quint8 track) {
  tag.SongName = "Highway to Hell";
  tag.Artist = "AC/DC";
  tag.Album = "Highway to Hell";
  tag.Year = "1979";
  tag.Comment = comment;
  tag.AlbumTrack = track;
  // Genre 17 is Rock.
  tag.Genre = 17;
}

// The first commit appends, giving 1128 bytes. The second replaces the block and keeps the size,
// and erasing returns the exact audio bytes and empties the fields.
TEST(ID3v1, CommitAppendsAndOverwritesOnlyTheLast128Bytes) {
  TTestFolder folder;
  const QByteArray audio = AudioBytes(kAudioSize);
  const QString path = folder.Write("song.mp3", audio);
  TMP3File file;
  file.Open(path);
  TID3v1& tag = file.ID3v1();
  EXPECT_FALSE(tag.HasTag());
  SetFields(tag, "first", 1);
  ASSERT_TRUE(file.CommitID3v1());
  QByteArray bytes = TTestFolder::Read(path);
  ASSERT_EQ(bytes.size(), kAudioSize + 128);
  EXPECT_EQ(bytes.left(kAudioSize), audio);
  EXPECT_TRUE(bytes.mid(kAudioSize).startsWith("TAG"));
  file.Open(path);
  EXPECT_TRUE(tag.HasTag());

  tag.Comment = "second";
  ASSERT_TRUE(file.CommitID3v1());
  bytes = TTestFolder::Read(path);
  ASSERT_EQ(bytes.size(), kAudioSize + 128);
  EXPECT_EQ(bytes.left(kAudioSize), audio);
  file.Open(path);
  EXPECT_EQ(tag.Comment, QByteArray("second"));

  file.EraseID3v1();
  EXPECT_EQ(TTestFolder::Read(path), audio);
  EXPECT_FALSE(tag.HasTag());
  EXPECT_TRUE(tag.SongName.isEmpty());
}

// The last 128 bytes begin with "TAX", not "TAG", so the commit appends a tag rather than
// overwriting audio, giving 1128 bytes.
TEST(ID3v1, BytesThatAreNoTagAreNeverOverwritten) {
  TTestFolder folder;
  QByteArray audio = AudioBytes(kAudioSize);
  audio.replace(kAudioSize - 128, 3, "TAX");
  const QString path = folder.Write("song.mp3", audio);
  TMP3File file;
  file.Open(path);
  SetFields(file.ID3v1(), "c", 3);
  ASSERT_TRUE(file.CommitID3v1());
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_EQ(bytes.size(), kAudioSize + 128);
  EXPECT_EQ(bytes.left(kAudioSize), audio);
}

// The eight-byte file starts with "TAG" but is shorter than a tag, so it counts as untagged. Genre
// defaults to 255, and the commit appends a block, giving 136 bytes.
TEST(ID3v1, FileShorterThanATagHasNoneAndGetsOneAppended) {
  TTestFolder folder;
  const QString path = folder.Write("short.mp3", "TAG tiny");
  EXPECT_FALSE(HasID3v1Block(path));
  TMP3File file;
  file.Open(path);
  TID3v1& tag = file.ID3v1();
  EXPECT_FALSE(tag.HasTag());
  EXPECT_EQ(tag.Genre, 255);
  tag.SongName = "x";
  ASSERT_TRUE(file.CommitID3v1());
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_EQ(bytes.size(), 8 + 128);
  EXPECT_TRUE(bytes.startsWith("TAG tiny"));
  EXPECT_TRUE(HasID3v1Block(path));
}

// byte125 and byte126 are the expected rendered bytes at those offsets, and trackRead is the track
// that Parse returns.
struct TCommentCase {
  int commentLength;
  quint8 track;
  char byte125;
  char byte126;
  quint8 trackRead;
};

// The comment field covers offsets 97 to 126. A 28-byte comment leaves 125 zero, so 126 can hold
// track 7. With 29 or 30 bytes the track is not stored and reads as 0.
TEST(ID3v1, CommentAndTrackShareTheLastBytes) {
  const TCommentCase cases[] = {
      {28, 7, 0, 7, 7}, {29, 7, 'c', 0, 0}, {30, 7, 'c', 'c', 0}, {5, 0, 0, 0, 0}};
  for (const TCommentCase& c : cases) {
    TID3v1 tag;
    const QByteArray comment(c.commentLength, 'c');
    SetFields(tag, comment, c.track);
    const TID3v1Block rendered = tag.Render();
    const QByteArray block(rendered.data(), 128);
    EXPECT_EQ(block[125], c.byte125) << c.commentLength;
    EXPECT_EQ(block[126], c.byte126) << c.commentLength;
    TID3v1 reader;
    reader.Parse(block);
    EXPECT_EQ(reader.Comment, comment.left(std::min(c.commentLength, 30))) << c.commentLength;
    EXPECT_EQ(reader.AlbumTrack, c.trackRead) << c.commentLength;
  }
}

// A 40-byte title is cut to 30, and a five-digit year is cut to the four-byte field, giving
// "1979".
TEST(ID3v1, LongValuesAreCutAndPaddingSpacesDropped) {
  TID3v1 tag;
  tag.SongName = QByteArray(40, 't');
  tag.Artist = "Padded   ";
  tag.Year = "19791";
  const TID3v1Block block = tag.Render();
  TID3v1 reader;
  reader.Parse(QByteArrayView(block.data(), block.size()));
  EXPECT_EQ(reader.SongName, QByteArray(30, 't'));
  // Spaces at the end are padding: written as zero bytes, readers show no spaces there.
  EXPECT_EQ(reader.Artist, QByteArray("Padded"));
  EXPECT_EQ(reader.Year, QByteArray("1979"));
}

// Opening an untagged file clears every field through the same reference: text fields empty, genre
// 255 and track 0.
TEST(ID3v1, OpeningAFileWithoutATagClearsTheFields) {
  TTestFolder folder;
  const QString tagged = folder.Write("a.mp3", AudioBytes(300));
  const QString plain = folder.Write("b.mp3", AudioBytes(300));
  TMP3File file;
  file.Open(tagged);
  TID3v1& tag = file.ID3v1();
  SetFields(tag, "note", 4);
  ASSERT_TRUE(file.CommitID3v1());
  file.Open(tagged);
  EXPECT_EQ(tag.Artist, QByteArray("AC/DC"));
  file.Open(plain);
  EXPECT_FALSE(tag.HasTag());
  EXPECT_TRUE(tag.SongName.isEmpty() && tag.Artist.isEmpty() && tag.Album.isEmpty() &&
              tag.Year.isEmpty() && tag.Comment.isEmpty());
  EXPECT_EQ(tag.Genre, 255);
  EXPECT_EQ(tag.AlbumTrack, 0);
}

// SetGenreAsString ignores case and accepts "psychadelic", and unknown or empty names give 255.
// GenreAsString is empty for 255 and for 200.
TEST(ID3v1, GenreAsStringBothWays) {
  TID3v1 tag;
  const std::pair<const char*, int> names[] = {
      {"rock", 17}, {"psychadelic", 67}, {"Goa", 126}, {"", 255}, {"Not A Genre", 255}};
  for (const auto& [name, number] : names) {
    tag.SetGenreAsString(name);
    EXPECT_EQ(tag.Genre, number) << name;
  }
  tag.Genre = 255;
  EXPECT_EQ(tag.GenreAsString(), QString());
  tag.Genre = 200;
  EXPECT_EQ(tag.GenreAsString(), QString());
  tag.Genre = 17;
  EXPECT_EQ(tag.GenreAsString(), QStringLiteral("Rock"));
}

TEST(ID3v1, AFileNotOpenRefusesCommitAndErase) {
  TMP3File file;
  // The unary plus turns each capture-free lambda into a function pointer, so both fit in one
  // initializer list. Since the file was never opened, both calls throw.
  for (auto call : {+[](TMP3File& f) { f.CommitID3v1(); }, +[](TMP3File& f) { f.EraseID3v1(); }}) {
    try {
      call(file);
      FAIL() << "expected \"No file is open.\"";
    } catch (const EGeneralError& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("No file is open."));
    }
  }
}

// A failed Open leaves the tag empty, and the commit after it throws instead of creating the file.
TEST(ID3v1, MissingFilesAreNeverCreated) {
  TTestFolder folder;
  const QString missing = folder.Path("missing.mp3");
  TMP3File file;
  EXPECT_THROW(file.Open(missing), EGeneralError);
  EXPECT_FALSE(file.ID3v1().HasTag());
  EXPECT_THROW(file.CommitID3v1(), EGeneralError);
  EXPECT_FALSE(QFile::exists(missing)) << "a commit must not create the file";
}

// Erasing when the file has no tag leaves its bytes unchanged.
TEST(ID3v1, EraseOfAFileWithoutATagLeavesItAlone) {
  TTestFolder folder;
  const QByteArray audio = AudioBytes(500);
  const QString path = folder.Write("plain.mp3", audio);
  TMP3File file;
  file.Open(path);
  file.EraseID3v1();
  EXPECT_EQ(TTestFolder::Read(path), audio);
  EXPECT_FALSE(file.ID3v1().HasTag());
}

// Bytes decode as UTF-8 only when they hold a multi-byte sequence and the whole text is valid
// UTF-8. Otherwise they decode as Windows-1252, so 0xE9 followed by a space gives "é", the lone
// 0xC3 gives "Ã", and 0x93 and 0x94 give curly quotes.
TEST(ID3v1Text, Utf8OnlyWhenItHoldsAMultiByteCharacterAndDecodes) {
  const std::pair<QByteArray, QString> cases[] = {
      {"Bj\xC3\xB6rk", QString::fromUtf8("Björk")},  // UTF-8
      {"Bj\xF6rk", QString::fromUtf8("Björk")},      // Windows-1252
      {"\xE2\x80\x9CQuoted\xE2\x80\x9D", QString::fromUtf8("“Quoted”")},
      {"Caf\xE9 \xC3", QString::fromUtf8("Café Ã")},      // not UTF-8 as a whole
      {"\x93Quoted\x94", QString::fromUtf8("“Quoted”")},  // Windows-1252 quotes
      {"Plain", QStringLiteral("Plain")},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(ID3v1Text(bytes), text) << bytes.toHex().constData();
}

}  // namespace
