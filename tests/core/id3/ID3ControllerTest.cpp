/*
 * Tests the ID3v2 side of TMP3File: opening a file fills the TID3v2 reached through ID3v2(), edits
 * change its frames, and CommitID3v2 writes them back, either inside the existing tag area or by
 * rebuilding the file. The tests fix how large that area is, that a failed rebuild leaves the file
 * as it was, and that the controller reads nothing and writes nothing while no file is open. They
 * also cover frame lookup, erasing, copying from ID3v1, MPEG audio info and frames that fail to
 * decode. Each test builds its file from the byte helpers in support.
 */
#include "id3/ID3Error.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include "support/FileSizeLimit.h"
#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDir>


#include <gtest/gtest.h>

namespace {

// In an ID3v2 text frame the first body byte names the encoding, and zero is ISO-8859-1.
QByteArray Latin1Body(const QByteArray& text) { return QByteArray(1, '\0') + text; }

// FTag is a reference into FTagFile, so FTagFile must stay declared above it and be built first.
class ControllerTest : public testing::Test {
 protected:
  QString WriteFile(const QByteArray& bytes) { return FFolder.Write("song.mp3", bytes); }
  void OpenFile(const QString& path) { FTagFile.Open(path); }
  TTestFolder FFolder;
  TMP3File FTagFile;
  TID3v2& FTag = FTagFile.ID3v2();
  const QByteArray FAudio = MpegFrames(10);
};

// A file with no tag gets a version 2.4 tag whose area is 4096 bytes including the 10-byte header,
// and the audio moves back by exactly that much.
TEST_F(ControllerTest, NewTagGetsAPaddedArea) {
  const QString path = WriteFile(FAudio);
  OpenFile(path);
  EXPECT_FALSE(FTag.Header().HasTag());
  FTag.Texts().SetTitle("Song");
  FTagFile.CommitID3v2();
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_TRUE(bytes.startsWith(QByteArray("ID3\x04\x00", 5)));
  EXPECT_EQ(bytes.size(), 4096 + FAudio.size());
  EXPECT_EQ(bytes.mid(4096), FAudio);
  EXPECT_FALSE(FTag.Modified());
  TMP3File readerFile;
  TID3v2& reader = readerFile.ID3v2();
  readerFile.Open(path);
  EXPECT_EQ(reader.Texts().Title(), QStringLiteral("Song"));
  // TagSize leaves out the 10-byte header: 4096 - 10 = 4086.
  EXPECT_EQ(reader.TagSize(), 4086u);
}

// A 4096-byte tag area holding one TXXX frame of the given body size.
QByteArray TagArea(int frameBody) {
  // The body is one encoding byte, "d" and its terminator, then frameBody - 3 bytes, so it is
  // exactly frameBody bytes long. The padding makes header, frame and padding fill 4096 bytes.
  const QByteArray frame = Frame(4, "TXXX", QByteArray(1, '\0') + "d" + '\0' + QByteArray(frameBody - 3, 'v'));
  return Tag(4, frame, 4096 - 10 - frame.size());
}

TEST_F(ControllerTest, ASmallerTagIsWrittenInPlace) {
  const QString path = WriteFile(TagArea(100) + FAudio);
  OpenFile(path);
  // 3000 - 10 - 10 - 3 leaves room for the tag header, the frame header and the three fixed body
  // bytes, so the tag ends at byte 3000. That still fits the 4096-byte area, and the 1096 bytes
  // after it must be zero padding.
  FTag.UserDefinedText().SetValue(QString(3000 - 10 - 10 - 3, u'w'));
  FTagFile.CommitID3v2();
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_EQ(bytes.size(), 4096 + FAudio.size());
  EXPECT_EQ(bytes.mid(3000, 1096), QByteArray(1096, '\0'));
  EXPECT_EQ(bytes.mid(4096), FAudio);
}

TEST_F(ControllerTest, ABiggerTagRebuildsTheFile) {
  const QString path = WriteFile(TagArea(100) + FAudio);
  // Unusual permissions, so that the test can show the rebuilt file takes them over.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  const QFile::Permissions permissions = QFile::permissions(path);
  OpenFile(path);
  // With a 5000-byte tag the 4096-byte area is too small, so the file is rebuilt with an 8192-byte
  // area.
  FTag.UserDefinedText().SetValue(QString(5000 - 10 - 10 - 3, u'w'));
  FTagFile.CommitID3v2();
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_EQ(bytes.size(), 8192 + FAudio.size());
  EXPECT_EQ(bytes.mid(8192), FAudio);
  EXPECT_EQ(QFile::permissions(path), permissions);
  // Nothing is left behind beside the file.
  EXPECT_EQ(QDir(FFolder.Path(".")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"song.mp3"}));
  TMP3File readerFile;
  TID3v2& reader = readerFile.ID3v2();
  readerFile.Open(path);
  // 5000 - 23 subtracts the same 10 + 10 + 3 bytes of overhead as above.
  EXPECT_EQ(reader.UserDefinedText().Value().size(), 5000 - 23);
}

TEST_F(ControllerTest, AFailedRebuildLeavesTheOriginalUntouched) {
  // The limit below is far under this file's size, so a rebuild cannot write the whole file.
  const QByteArray original = TagArea(100) + MpegFrames(400);  // about 170 KB
  const QString path = WriteFile(original);
  OpenFile(path);
  FTag.UserDefinedText().SetValue(QString(5000, u'w'));
  {
    const TFileSizeLimit limit(64 * 1024);
    // The change needs more than the 4096-byte area, so the commit must rebuild, and inside the
    // limit's scope that rebuild fails.
    EXPECT_THROW(FTagFile.CommitID3v2(), EGeneralError);
  }
  EXPECT_EQ(TTestFolder::Read(path), original);
  EXPECT_EQ(QDir(FFolder.Path(".")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"song.mp3"}));
  // Once the disk has room again, the same commit goes through.
  FTagFile.CommitID3v2();
  EXPECT_TRUE(TTestFolder::Read(path).endsWith(MpegFrames(400)));
}

// The first argument appears to be the current area and the second the size the tag needs. The
// result is the padding, so size plus padding gives the area: 100 bytes get 4096, 5000 get 8192
// and 2048 get 4096.
TEST(PaddingFor, GrowsByHalvesAndRoundsTo2048) {
  EXPECT_EQ(PaddingFor(0, 100), 4096u - 100);
  EXPECT_EQ(5000 + PaddingFor(4096, 5000), 8192u);
  EXPECT_EQ(2048 + PaddingFor(2048, 2048), 4096u);
  EXPECT_EQ(100 + PaddingFor(50, 100), 4096u);
}

// Reading a list value that has no frame adds an empty one, so the count rises to 2. The commit
// drops it again.
TEST_F(ControllerTest, ReadingAListAddsAnEmptyFrameUntilCommit) {
  const QString path = WriteFile(Tag(4, Frame(4, "TIT2", Latin1Body("x"))) + FAudio);
  OpenFile(path);
  EXPECT_TRUE(FTag.Texts().LeadArtist().isEmpty());
  EXPECT_EQ(FTag.FrameCount(), 2);
  FTagFile.CommitID3v2();
  EXPECT_EQ(FTag.FrameCount(), 1);
}

// No file was opened. Reads give empty values, the setter adds no frame, and both the commit and
// AddFrame throw.
TEST_F(ControllerTest, InactiveControllerReadsNothingAndWritesNothing) {
  EXPECT_EQ(FTag.Texts().Title(), QString());
  FTag.Texts().SetTitle("ignored");
  EXPECT_EQ(FTag.FrameCount(), 0);
  try {
    FTagFile.CommitID3v2();
    FAIL();
  } catch (const EGeneralError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No file is open."));
  }
  EXPECT_THROW(FTag.AddFrame(fiTitle), EID3Error);
}

// A null start searches from the first frame. The TIT2 frame between the two COMM frames puts the
// second COMM at index 2.
TEST_F(ControllerTest, FindNextFrameWalksTheKind) {
  const QByteArray comm = Frame(3, "COMM", QByteArray("\0eng\0x", 6));
  const QString path = WriteFile(Tag(3, comm + Frame(3, "TIT2", Latin1Body("t")) + comm) + FAudio);
  OpenFile(path);
  const TID3Frame* first = FTag.FindNextFrame(fiComment, nullptr);
  ASSERT_NE(first, nullptr);
  const TID3Frame* second = FTag.FindNextFrame(fiComment, first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Index(), 2);
  EXPECT_EQ(FTag.FindNextFrame(fiComment, second), nullptr);
}

// Erasing removes the whole tag together with its 50 padding bytes.
TEST_F(ControllerTest, EraseRemovesTheTagAndLeavesTaglessFilesAlone) {
  const QString plain = WriteFile(FAudio);
  OpenFile(plain);
  FTagFile.EraseID3v2();
  EXPECT_EQ(TTestFolder::Read(plain), FAudio);
  const QString tagged = FFolder.Write("tagged.mp3", Tag(3, Frame(3, "TIT2", Latin1Body("t")), 50) + FAudio);
  OpenFile(tagged);
  FTagFile.EraseID3v2();
  EXPECT_EQ(TTestFolder::Read(tagged), FAudio);
  // The tag is read again from the file as it is now: there is none.
  EXPECT_TRUE(FTag.Active());
  EXPECT_FALSE(FTag.Header().HasTag());
  EXPECT_EQ(FTag.FrameCount(), 0);
}

// Opening the file again rereads its ID3v1 tag from disk into v1 before the copy. "A/B" becomes
// two artists, the year becomes 1 January, genre 9 becomes "(9)" and the track becomes "3".
TEST_F(ControllerTest, CopyFromID3v1FillsTheFrames) {
  const QString path = WriteFile(FAudio);
  TMP3File file;
  file.Open(path);
  TID3v1& v1 = file.ID3v1();
  v1.SongName = "Title";
  v1.Artist = "A/B";
  v1.Year = "1984";
  v1.Genre = 9;
  v1.AlbumTrack = 3;
  ASSERT_TRUE(file.CommitID3v1());
  file.Open(path);
  ASSERT_TRUE(v1.HasTag());
  OpenFile(path);
  FTag.CopyFromID3v1Ctrl(&v1, false);
  EXPECT_EQ(FTag.Texts().Title(), QStringLiteral("Title"));
  EXPECT_EQ(FTag.Texts().LeadArtist(), QStringList({"A", "B"}));
  EXPECT_EQ(FTag.Texts().RecordingTime(), QDateTime(QDate(1984, 1, 1), QTime(0, 0)));
  EXPECT_EQ(FTag.Texts().ContentType(), QStringList({"(9)"}));
  EXPECT_EQ(FTag.Texts().TrackNum(), QStringLiteral("3"));
}

// Five bytes are only half of the 10-byte header.
TEST_F(ControllerTest, VersionAndAudioInfo) {
  // A header cut short is no tag.
  OpenFile(FFolder.Write("tiny.mp3", "ID3\x04\x00"));
  EXPECT_FALSE(FTag.Header().HasTag());
  const QString path = WriteFile(Tag(3, Frame(3, "TIT2", Latin1Body("t"))) + FAudio);
  OpenFile(path);
  EXPECT_TRUE(FTag.Header().HasTag());
  EXPECT_EQ(FTag.Version(), ive2_3);
  const TID3FileInfo& info = FTagFile.AudioInfo();
  EXPECT_TRUE(info.IsValid());
  EXPECT_EQ(info.Bitrate(), 128);
  EXPECT_EQ(info.SamplingRateFrequency(), 44100);
  EXPECT_EQ(info.Layer(), mlLayerIII);
  EXPECT_EQ(info.Version(), mvVersion1);
  EXPECT_EQ(info.FrameCount(), 10);
  // Each Layer III frame holds 1152 samples, so ten frames at 44100 Hz last about 0.261 seconds.
  EXPECT_NEAR(info.LengthInSec(), 10 * 1152 / 44100.0, 0.01);
}

// The 0x07 encoding byte in TALB is outside the encodings ID3v2 defines. The frame is still
// counted, and the frames after it are read.
TEST_F(ControllerTest, AFrameThatFailsToParseCostsOnlyItself) {
  const QString path = WriteFile(Tag(3, Frame(3, "TIT2", Latin1Body("ok")) +
                                            Frame(3, "TALB", QByteArray(1, '\x07') + "bad") +
                                            Frame(3, "TPE1", Latin1Body("A"))) +
                                 FAudio);
  FTagFile.Open(path);
  EXPECT_TRUE(FTag.Active());
  EXPECT_EQ(FTag.FrameCount(), 3);
  EXPECT_EQ(FTag.Texts().Title(), QStringLiteral("ok"));
  EXPECT_EQ(FTag.Texts().LeadArtist(), QStringList({"A"}));
  // The album it could not decode holds no value, and its bytes wait to be written back.
  ASSERT_NE(FTag.FindFirstFrame(fiAlbum), nullptr);
  EXPECT_TRUE(FTag.FindFirstFrame(fiAlbum)->Undecoded());
  EXPECT_EQ(FTag.Texts().Album(), QString());
  EXPECT_TRUE(FTag.TagReadCompletely());
  EXPECT_FALSE(FTag.Reading());
}

// The failed open also drops the state of the file opened before it.
TEST_F(ControllerTest, OpeningAMissingFileFailsAndStaysClosed) {
  OpenFile(WriteFile(Tag(3, Frame(3, "TIT2", Latin1Body("t"))) + FAudio));
  EXPECT_THROW(FTagFile.Open(FFolder.Path("missing.mp3")), EGeneralError);
  EXPECT_FALSE(FTagFile.IsOpen());
  EXPECT_FALSE(FTag.Active());
  EXPECT_EQ(FTag.FrameCount(), 0);
}

}  // namespace
