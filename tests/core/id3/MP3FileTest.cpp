#include "components/GeneralError.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "fileio/FileReplace.h"
#include "id3/MP3File.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray TitleFrame(const QByteArray& title) {
  return Frame(3, "TIT2", QByteArray(1, '\0') + title);
}

struct TStat {
  ino_t Inode = 0;
  qint64 ModifiedNs = 0;
};

TStat StatOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Sets the file's time far back, so that any write shows in it.
void AgeFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000, QTimeZone::utc()),
                               QFileDevice::FileModificationTime));
}

struct TUnchangedCase {
  const char* Name;
  // Frames of a 2.3 tag, before padding.
  QByteArray Frames;
  int Padding;
};

class MP3FileUnchangedTest : public testing::TestWithParam<TUnchangedCase> {};

// A tag rendered the same as the file holds it leaves the file alone, whether the bytes read to
// parse it took in its whole area or it ran past the first read.
TEST_P(MP3FileUnchangedTest, AnUnchangedTagIsNotWritten) {
  TTestFolder folder;
  const QByteArray original = Tag(3, GetParam().Frames, GetParam().Padding) + MpegFrames(4);
  const QString path = folder.Write("song.mp3", original);
  AgeFile(path);
  const TStat before = StatOf(path);
  TMP3File file;
  file.Open(path);
  EXPECT_FALSE(file.CommitID3v2());
  const TStat after = StatOf(path);
  EXPECT_EQ(after.ModifiedNs, before.ModifiedNs);
  EXPECT_EQ(after.Inode, before.Inode);
  EXPECT_EQ(TTestFolder::Read(path), original);
  // A change is written, in place.
  file.ID3v2().Texts().SetTitle(QStringLiteral("Other"));
  EXPECT_TRUE(file.CommitID3v2());
  EXPECT_EQ(StatOf(path).Inode, before.Inode);
  EXPECT_NE(StatOf(path).ModifiedNs, before.ModifiedNs);
  TMP3File reread;
  reread.Open(path);
  EXPECT_EQ(reread.ID3v2().Texts().Title(), QStringLiteral("Other"));
  EXPECT_EQ(TTestFolder::Read(path).right(4 * 417), MpegFrames(4));
}

INSTANTIATE_TEST_SUITE_P(
    Areas, MP3FileUnchangedTest,
    testing::Values(TUnchangedCase{"SmallTag", TitleFrame("Song"), 512},
                    TUnchangedCase{"TagBeyondTheFirstPage",
                                   TitleFrame("Song") + Frame(3, "TXXX", QByteArray(1, '\0') + "d" +
                                                                             '\0' + QByteArray(9000, 'x')),
                                   300},
                    // A large picture is read whole here, unlike in a scan: it can be written.
                    TUnchangedCase{"LargePicture",
                                   TitleFrame("Song") +
                                       Frame(3, "APIC",
                                             QByteArray(1, '\0') + "image/png" + '\0' + char(3) +
                                                 '\0' + QByteArray(200000, 'p')),
                                   100}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MP3FileTest, AGrownTagRebuildsTheFileAndKeepsTheAudio) {
  TTestFolder folder;
  const QByteArray audio = MpegFrames(6);
  const QString path = folder.Write("song.mp3", Tag(3, TitleFrame("Song"), 20) + audio);
  const ino_t before = StatOf(path).Inode;
  TMP3File file;
  file.Open(path);
  file.ID3v2().Texts().SetAlbum(QString(500, u'a'));
  EXPECT_TRUE(file.CommitID3v2());
  EXPECT_NE(StatOf(path).Inode, before);
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_EQ(bytes.right(audio.size()), audio);
  EXPECT_EQ((bytes.size() - audio.size()) % 2048, 0);
  // The file object follows the rebuilt file: a second commit of the same tag writes nothing.
  EXPECT_EQ(file.Identity(), IdentityOf(path));
  EXPECT_FALSE(file.CommitID3v2());
}

TEST(MP3FileTest, APathThatNamesAnotherFileNowIsNotWritten) {
  TTestFolder folder;
  const QString path = folder.Write("song.mp3", Tag(3, TitleFrame("Song"), 200) + MpegFrames(4));
  TMP3File file;
  file.Open(path);
  file.ID3v2().Texts().SetTitle(QStringLiteral("Other"));
  file.ID3v1().SongName = "Other";
  const QByteArray replacement = Tag(3, TitleFrame("Else"), 200) + MpegFrames(5);
  ASSERT_TRUE(QFile::remove(path));
  folder.Write("song.mp3", replacement);
  EXPECT_THROW(file.CommitID3v2(), EGeneralError);
  EXPECT_THROW(file.CommitID3v1(), EGeneralError);
  EXPECT_EQ(TTestFolder::Read(path), replacement);
}

struct TID3v1Case {
  const char* Name;
  QByteArray Tail;
  // What the file ends with after the commit of the title "New".
  bool Changed;
  qint64 Growth;
};

class MP3FileID3v1Test : public testing::TestWithParam<TID3v1Case> {};

TEST_P(MP3FileID3v1Test, TheTagGoesIntoTheLast128Bytes) {
  TTestFolder folder;
  const QByteArray audio = MpegFrames(3);
  const QString path = folder.Write("song.mp3", audio + GetParam().Tail);
  TMP3File file;
  file.Open(path);
  file.ID3v1().SongName = "New";
  EXPECT_EQ(file.CommitID3v1(), GetParam().Changed);
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_EQ(bytes.size(), audio.size() + GetParam().Tail.size() + GetParam().Growth);
  EXPECT_EQ(bytes.left(audio.size()), audio);
  EXPECT_EQ(bytes.right(128), V1Block("New", "Artist", {}, {}));
}

INSTANTIATE_TEST_SUITE_P(
    Tails, MP3FileID3v1Test,
    testing::Values(TID3v1Case{"Overwritten", V1Block("Old", "Artist", {}, {}), true, 0},
                    TID3v1Case{"SameBlock", V1Block("New", "Artist", {}, {}), false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MP3FileTest, AFileWithoutID3v1TagGetsOneAppended) {
  TTestFolder folder;
  const QByteArray audio = MpegFrames(3);
  const QString path = folder.Write("song.mp3", audio);
  TMP3File file;
  file.Open(path);
  EXPECT_FALSE(file.ID3v1().HasTag());
  file.ID3v1().SongName = "New";
  EXPECT_TRUE(file.CommitID3v1());
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_EQ(bytes.left(audio.size()), audio);
  EXPECT_EQ(bytes.mid(audio.size(), 6), QByteArray("TAGNew"));
}

TEST(MP3FileTest, AudioIsLookedForWhereTheTagsAreaEnds) {
  TTestFolder folder;
  TMP3File file;
  file.Open(folder.Write("audio.mp3", Tag(3, TitleFrame("Song"), 64) + MpegFrames(3)));
  EXPECT_TRUE(file.AudioAfterTag());
  file.Open(folder.Write("text.mp3", Tag(3, TitleFrame("Song"), 64) + QByteArray(2000, 'x')));
  EXPECT_FALSE(file.AudioAfterTag());
  EXPECT_THROW(file.Open(folder.Path("missing.mp3")), EGeneralError);
  EXPECT_FALSE(file.IsOpen());
}

// One MPEG-1 layer III frame at 32 kbit/s and 48 kHz: 96 bytes.
QByteArray ShortFrame() { return QByteArray("\xFF\xFB\x14\x00", 4) + QByteArray(92, '\0'); }

struct TAudioCase {
  const char* Name;
  QByteArray Bytes;
  bool Audio;
};

// The file object looks for the audio in the bytes it read when it opened the file; it must
// find what a search of the file itself finds, also where those bytes do not reach.
TEST(MP3FileTest, TheAudioSearchInTheBytesReadFindsWhatTheFileHolds) {
  const QByteArray tag = Tag(3, TitleFrame("Song"), 64);
  const QByteArray v1 = V1Block("t", "a", "b", "1999");
  const TAudioCase cases[] = {
      {"audio after the tag", tag + MpegFrames(3), true},
      {"text after the tag", tag + QByteArray(2000, 'x'), false},
      {"a file shorter than an ID3v1 tag, one frame to its end", ShortFrame(), true},
      {"a file shorter than an ID3v1 tag, a frame and more", ShortFrame() + "xx", false},
      {"one frame up to an ID3v1 tag", tag + ShortFrame() + v1, true},
      {"a frame and bytes before an ID3v1 tag", tag + ShortFrame() + "x" + v1, false},
      // The ID3v1 tag a commit appends begins with bytes that complete the frame header.
      {"a frame, and a frame header cut off by the end", tag + ShortFrame() + "\xFF\xFB", false},
      {"audio beyond the first page", Tag(3, TitleFrame("Song"), 6000) + MpegFrames(3), true},
      {"text beyond the first page", Tag(3, TitleFrame("Song"), 6000) + QByteArray(9000, 'x'),
       false},
  };
  TTestFolder folder;
  for (const TAudioCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = folder.Write("song.mp3", c.Bytes);
    TMP3File file;
    file.Open(path);
    EXPECT_EQ(file.AudioAfterTag(), c.Audio);
    const TFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(HasMPEGAudio(fd.Get(), file.ID3v2().TagAreaEnd()), c.Audio);
    // Once a commit changed the file, the search reads the file again.
    file.ID3v1().SongName = "Other";
    ASSERT_TRUE(file.CommitID3v1());
    EXPECT_EQ(file.AudioAfterTag(), HasMPEGAudio(fd.Get(), file.ID3v2().TagAreaEnd()));
  }
}

}  // namespace
