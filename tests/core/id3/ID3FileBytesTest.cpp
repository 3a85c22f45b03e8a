#include "components/GeneralError.h"
#include "components/PosixFile.h"
#include "id3/ID3FileBytes.h"
#include "id3/ID3FrameTypes.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>

namespace {

QByteArray Text3(const QByteArray& text) { return QByteArray(1, '\0') + text; }

QByteArray Picture(int size) {
  return QByteArray("\0image/png\0\x03\0", 13) + QByteArray(size, 'p');
}

struct TFileCase {
  const char* Name;
  QByteArray Bytes;
};

// Opening from bytes read beforehand must see exactly what opening the file by its name sees.
void ExpectSameAsOpeningByName(const QString& path) {
  TID3FileBytes bytes;
  ASSERT_TRUE(ReadID3FileBytes(path, bytes));
  TMP3File byNameFile;
  byNameFile.Open(path);
  TID3v2& byName = byNameFile.ID3v2();
  TID3v2 fromBytes;
  TID3ByteSource source = bytes.Source();
  fromBytes.Parse(source);
  EXPECT_TRUE(fromBytes.Active());
  EXPECT_EQ(fromBytes.Frames().GetFrameNames(), byName.Frames().GetFrameNames());
  EXPECT_EQ(fromBytes.Texts().Title(), byName.Texts().Title());
  EXPECT_EQ(fromBytes.TagAreaEnd(), byName.TagAreaEnd());
  EXPECT_EQ(fromBytes.TagReadCompletely(), byName.TagReadCompletely());
  EXPECT_EQ(bytes.Identity, byNameFile.Identity());

  const TID3v1& v1ByName = byNameFile.ID3v1();
  TID3v1 v1FromBytes;
  v1FromBytes.Parse(bytes.Tail);
  EXPECT_EQ(v1FromBytes.HasTag(), v1ByName.HasTag());
  EXPECT_EQ(v1FromBytes.SongName, v1ByName.SongName);
  EXPECT_EQ(v1FromBytes.Artist, v1ByName.Artist);
  EXPECT_EQ(v1FromBytes.AlbumTrack, v1ByName.AlbumTrack);
  EXPECT_EQ(v1FromBytes.Genre, v1ByName.Genre);
}

}  // namespace

TEST(ID3FileBytes, OpeningFromTheBytesSeesWhatOpeningTheFileSees) {
  const QByteArray tag =
      Tag(3, Frame(3, "TIT2", Text3("Song")) + Frame(3, "TPE1", Text3("Band")), 64);
  // A picture larger than the first read, with a frame after it that only a second read finds.
  const QByteArray bigTag = Tag(
      4, Frame(4, "APIC", Picture(int(kFirstTagRead) + 5000)) + Frame(4, "TIT2", Text3("After")));
  const QByteArray v1 = V1Block("V1 title", "V1 artist", "Album", "1999", {}, 7, 17);
  const TFileCase cases[] = {
      {"empty", {}},
      {"text", "just some text, not music\n"},
      {"only a v1 tag", v1},
      {"v1 tag after 100 bytes", QByteArray(100, 'x') + v1},
      {"tag, audio, v1 tag", tag + MpegFrames(20) + v1},
      {"tag and v1 tag within one page", tag + v1},
      {"tag larger than the first read", bigTag + MpegFrames(4) + v1},
      {"header claiming more than the file",
       Tag(3, Frame(3, "TIT2", Text3("Cut"))).left(10) + QByteArray("TIT2\0\0\0\x05\0\0\0Cut", 15)},
      {"header alone", QByteArray("ID3\x03\0\0\0\0\0\0", 10)},
      {"nine bytes", QByteArray("ID3\x03\0\0\0\0\0", 9)},
  };
  TTestFolder folder;
  for (const TFileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectSameAsOpeningByName(folder.Write(QString::fromLatin1(c.Name) + ".mp3", c.Bytes));
  }
}

TEST(ID3FileBytes, TheSecondReadOfALargeTagReachesItsLastFrame) {
  TTestFolder folder;
  // A large frame that is no picture is read whole, up to the first read's limit.
  const QString path = folder.Write(
      "big.mp3",
      Tag(4, Frame(4, "PRIV", Picture(int(kFirstTagRead))) + Frame(4, "TIT2", Text3("After"))) +
          MpegFrames(4));
  TID3FileBytes bytes;
  ASSERT_TRUE(ReadID3FileBytes(path, bytes));
  EXPECT_EQ(bytes.Head.size(), 10 + kFirstTagRead);
  EXPECT_TRUE(bytes.Later.isEmpty());
  TID3v2 tag;
  TID3ByteSource source = bytes.Source();
  tag.Parse(source);
  EXPECT_EQ(tag.Texts().Title(), "After");
  EXPECT_TRUE(tag.TagReadCompletely());
}

TEST(ID3FileBytes, ReusedBytesHoldOnlyTheLastFile) {
  TTestFolder folder;
  const QString tagged = folder.Write("a.mp3", Tag(3, Frame(3, "TIT2", Text3("A"))) +
                                                   MpegFrames(2) + V1Block("A", "B", "C", "2000"));
  const QString bare = folder.Write("b.mp3", MpegFrames(2));
  TID3FileBytes bytes;
  ASSERT_TRUE(ReadID3FileBytes(tagged, bytes));
  ASSERT_TRUE(ReadID3FileBytes(bare, bytes));
  EXPECT_EQ(bytes.FileName, bare);
  EXPECT_TRUE(bytes.Later.isEmpty());
  EXPECT_EQ(bytes.Head, MpegFrames(2));
  EXPECT_EQ(bytes.Tail, MpegFrames(2).right(128));
}

TEST(ID3FileBytes, WhatIsNoRegularFileIsNotRead) {
  TTestFolder folder;
  const QString pipe = folder.Path("pipe.mp3");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  TID3FileBytes bytes;
  // A pipe without a writer would block an ordinary open for good.
  EXPECT_FALSE(ReadID3FileBytes(pipe, bytes));
  EXPECT_FALSE(bytes.Regular);
  EXPECT_EQ(bytes.Error, 0);

  EXPECT_FALSE(ReadID3FileBytes(folder.Path(""), bytes));
  EXPECT_FALSE(bytes.Regular);

  EXPECT_FALSE(ReadID3FileBytes(folder.Path("missing.mp3"), bytes));
  EXPECT_EQ(bytes.Error, ENOENT);
  EXPECT_FALSE(bytes.File.IsOpen());
  EXPECT_TRUE(bytes.Head.isEmpty() && bytes.Tail.isEmpty());
}

namespace {

void ExpectSameBytes(const TID3FileBytes& got, const TID3FileBytes& expected) {
  EXPECT_EQ(got.FileName, expected.FileName);
  EXPECT_EQ(got.Error, expected.Error);
  EXPECT_EQ(got.Regular, expected.Regular);
  EXPECT_EQ(got.Size, expected.Size);
  EXPECT_EQ(got.Identity, expected.Identity);
  EXPECT_EQ(got.Head, expected.Head);
  EXPECT_EQ(got.LaterAt, expected.LaterAt);
  EXPECT_EQ(got.Later, expected.Later);
  EXPECT_EQ(got.Tail, expected.Tail);
}

}  // namespace

// Files read together in batches, through the kernel's ring or, where there is none, one by
// one, come out as each read on its own: more files than one batch takes, of every kind, into
// bytes that held other files before.
TEST(ID3FileBatchReader, ReadsEachFileAsReadingItAloneDoes) {
  const QByteArray v1 = V1Block("V1 title", "V1 artist", "Album", "1999", {}, 7, 17);
  const QByteArray tag = Tag(3, Frame(3, "TIT2", Text3("Song")), 64);
  const QList<QByteArray> contents = {
      {},
      "just some text, not music\n",
      v1,
      tag + MpegFrames(20) + v1,
      tag + v1,
      // The rest of the tag takes a second read.
      Tag(4, Frame(4, "APIC", Picture(20000)) + Frame(4, "TIT2", Text3("After"))) + MpegFrames(4) +
          v1,
      Tag(4,
          Frame(4, "APIC", Picture(int(kFirstTagRead) + 5000)) + Frame(4, "TIT2", Text3("Far"))) +
          MpegFrames(4),
      QByteArray("ID3\x03\0\0\0\0\0\0", 10),
      QByteArray("ID3\x03\0\0\x7f\x7f\x7f\x7f", 10) + MpegFrames(3),
  };
  TTestFolder folder;
  QStringList names;
  for (int round = 0; round < 2; ++round)
    for (qsizetype i = 0; i < contents.size(); ++i)
      names << folder.Write(QStringLiteral("%1-%2.mp3").arg(round).arg(i), contents[i]);
  const QString pipe = folder.Path("pipe.mp3");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  names << pipe << folder.Path("missing.mp3") << folder.Path("");
  ASSERT_GT(names.size(), TID3FileBatchReader::kMaxBatch);

  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "through the ring" : "one by one");
    TID3FileBatchReader reader(ring);
    if (ring && !reader.UsesRing()) std::printf("note: this kernel gives no I/O ring\n");
    std::vector<TID3FileBytes> bytes(names.size());
    std::vector<TID3FileBytes*> pointers;
    for (TID3FileBytes& b : bytes) pointers.push_back(&b);
    // The bytes hold other files first, in another order.
    QStringList reversed(names.crbegin(), names.crend());
    reader.Read({reversed.constData(), std::size_t(reversed.size())}, pointers);
    reader.Read({names.constData(), std::size_t(names.size())}, pointers);
    for (qsizetype i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i].toStdString());
      TID3FileBytes alone;
      ReadID3FileBytes(names[i], alone);
      ExpectSameBytes(bytes[i], alone);
    }
    // The picture's data is left out; what was read is the file's own bytes.
    EXPECT_EQ(bytes[5].Head, contents[5].left(bytes[5].Head.size()));
    EXPECT_GT(bytes[5].LaterAt, bytes[5].Head.size());
    EXPECT_EQ(bytes[5].Later, contents[5].mid(bytes[5].LaterAt, bytes[5].Later.size()));
    EXPECT_TRUE(bytes[5].Later.contains("After")) << "the rest of the tag was read";
    EXPECT_EQ(bytes[5].Tail, v1);
    EXPECT_EQ(bytes[names.size() - 2].Error, ENOENT);
  }
}

namespace {

int OpenDescriptors() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

}  // namespace

// A batch opens its files and closes the ones its bytes held before: every file a batch read
// stays open for its bytes, until the bytes read another file or go, and no descriptor is left
// behind, also where a file could not be opened or was no regular file.
TEST(ID3FileBatchReader, EachBytesHoldsOneOpenFileAndNoneIsLeftBehind) {
  TTestFolder folder;
  QStringList names;
  for (int i = 0; i < 40; ++i)
    names << folder.Write(QStringLiteral("%1.mp3").arg(i), MpegFrames(1 + i % 3));
  names[7] = folder.Path("missing.mp3");
  names[20] = folder.Path("");
  const int before = OpenDescriptors();
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "through the ring" : "one by one");
    {
      TID3FileBatchReader reader(ring);
      std::vector<TID3FileBytes> bytes(names.size());
      std::vector<TID3FileBytes*> pointers;
      for (TID3FileBytes& b : bytes) pointers.push_back(&b);
      for (int round = 0; round < 3; ++round) {
        reader.Read({names.constData(), std::size_t(names.size())}, pointers);
        EXPECT_EQ(OpenDescriptors(), before + (ring && reader.UsesRing() ? 1 : 0) + 38);
      }
      EXPECT_EQ(bytes[7].Error, ENOENT);
      EXPECT_FALSE(bytes[20].Regular);
      for (qsizetype i : {0, 19, 39}) {
        EXPECT_TRUE(bytes[i].File.IsOpen());
        EXPECT_EQ(bytes[i].Head, MpegFrames(1 + i % 3)) << i;
      }
    }
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

namespace {

// "MIME type:picture type" of each picture frame of the tag, in order.
QStringList Pictures(const TID3v2& tag) {
  QStringList pictures;
  for (const TID3Frame* frame = tag.FindNextFrame(fiPicture, nullptr); frame;
       frame = tag.FindNextFrame(fiPicture, frame)) {
    const auto* picture = dynamic_cast<const TID3PictureFrame*>(frame);
    if (picture)
      pictures << QString::fromLatin1(picture->MIMEType()) + u':' +
                      QString::number(picture->PictureType());
  }
  return pictures;
}

QByteArray PictureBody(const QByteArray& mime, char type, int size) {
  return QByteArray(1, '\0') + mime + QByteArray(1, '\0') + type + QByteArray("cover", 6) +
         QByteArray(size, 'p');
}

struct TPictureCase {
  const char* Name;
  QByteArray Tag;
  bool LeftOut;
};

}  // namespace

// A scan needs of a picture only its MIME type and picture type, so the data of a large one is
// not read; the tag still reads as the same frames, texts, pictures and tag end as read whole
// from the file, and where the frame headers leave any doubt, the picture is read after all.
TEST(ID3FileBytes, TheDataOfALargePictureIsLeftOutAndTheTagReadsTheSame) {
  const QByteArray texts = Frame(4, "TPE1", Text3("Band")) + Frame(4, "TIT2", Text3("Song"));
  const QByteArray texts3 = Frame(3, "TPE1", Text3("Band")) + Frame(3, "TIT2", Text3("Song"));
  const QByteArray front = PictureBody("image/jpeg", 3, 60000);
  // A 2.4 tag whose writer put plain numbers where sync-safe sizes belong: 32,512 bytes of
  // picture read as a sync-safe size would be 16,256.
  const QByteArray plainSized = QByteArray("APIC") + BigEndian(32512, 4) + QByteArray(2, '\0') +
                                PictureBody("image/png", 3, 32512 - 18).left(32512) +
                                QByteArray("TIT2") + BigEndian(5, 4) + QByteArray(2, '\0') +
                                Text3("Song");
  const TPictureCase cases[] = {
      {"2.3, picture first", Tag(3, Frame(3, "APIC", front) + texts3, 256), true},
      {"2.4, picture first", Tag(4, Frame(4, "APIC", front) + texts, 256), true},
      {"2.4, picture last, padding", Tag(4, texts + Frame(4, "APIC", front), 2048), true},
      {"two pictures",
       Tag(3,
           Frame(3, "APIC", front) + Frame(3, "APIC", PictureBody("image/png", 4, 20000)) + texts3),
       true},
      {"a picture larger than the first read",
       Tag(4, Frame(4, "APIC", PictureBody("image/jpeg", 3, int(kFirstTagRead) + 5000)) + texts),
       true},
      {"a small picture", Tag(3, Frame(3, "APIC", PictureBody("image/jpeg", 3, 3000)) + texts3),
       false},
      {"a compressed picture",
       Tag(3, Frame(3, "APIC", BigEndian(70000, 4) + front, QByteArray("\0\x80", 2)) + texts3),
       false},
      {"an unsynchronised tag", Tag(3, Frame(3, "APIC", front) + texts3, 0, char(0x80)), false},
      {"plain sizes in a 2.4 tag", Tag(4, plainSized, 64), true},
      {"a picture that runs past the tag", Tag(3, Frame(3, "APIC", front)).left(30000), false},
  };
  TTestFolder folder;
  for (const TPictureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = folder.Write(QString::fromLatin1(c.Name) + ".mp3",
                                      c.Tag + MpegFrames(4) + V1Block("T", "A", "B", "2001"));
    TID3FileBytes bytes;
    ASSERT_TRUE(ReadID3FileBytes(path, bytes));
    EXPECT_EQ(!bytes.Later.isEmpty(), c.LeftOut);
    // Of the picture's data, what lies beyond the first read (two pages) was not read; the
    // reads go on past the tag's end into the audio.
    if (c.LeftOut) {
      EXPECT_GE(bytes.LaterAt - bytes.Head.size(), 8000) << "the picture's data was not read";
      EXPECT_LE(bytes.Head.size() + bytes.Later.size(), c.Tag.size() - 8000 + kAudioAfterTag);
    }
    const QByteArray file = TTestFolder::Read(path);
    EXPECT_EQ(bytes.Head, file.left(bytes.Head.size()));
    EXPECT_EQ(bytes.Later, file.mid(bytes.LaterAt, bytes.Later.size()));
    ExpectSameAsOpeningByName(path);
    TMP3File byNameFile;
    byNameFile.Open(path);
    TID3v2& byName = byNameFile.ID3v2();
    TID3v2 fromBytes;
    TID3ByteSource source = bytes.Source();
    fromBytes.Parse(source);
    EXPECT_EQ(Pictures(fromBytes), Pictures(byName));
    EXPECT_EQ(fromBytes.Texts().LeadArtist(), byName.Texts().LeadArtist());
  }
}

TEST(ID3FileBytes, ATagReadWithoutItsPictureDataIsNeverWritten) {
  TTestFolder folder;
  const QByteArray file =
      Tag(3,
          Frame(3, "APIC", PictureBody("image/jpeg", 3, 50000)) + Frame(3, "TIT2", Text3("Song")),
          512) +
      MpegFrames(4);
  const QString path = folder.Write("song.mp3", file);
  TID3FileBytes bytes;
  ASSERT_TRUE(ReadID3FileBytes(path, bytes));
  ASSERT_FALSE(bytes.Later.isEmpty());
  // The file is open, but its tag is the one read from the bytes, without the picture's data.
  TMP3File mp3;
  mp3.Open(path);
  TID3v2& tag = mp3.ID3v2();
  TID3ByteSource source = bytes.Source();
  tag.Parse(source);
  tag.Texts().SetTitle("Other");
  EXPECT_TRUE(tag.PictureLeftOut());
  EXPECT_THROW(mp3.CommitID3v2(), EGeneralError);
  EXPECT_EQ(TTestFolder::Read(path), file);
  // Read again by the file itself, the same tag may be written.
  mp3.Open(path);
  EXPECT_FALSE(tag.PictureLeftOut());
  tag.Texts().SetTitle("Other");
  EXPECT_TRUE(mp3.CommitID3v2());
  mp3.Open(path);
  EXPECT_EQ(tag.Texts().Title(), "Other");
  EXPECT_EQ(Pictures(tag), QStringList({"image/jpeg:3"}));
  EXPECT_EQ(tag.Frames().GetFrameNames().size(), 2);
}

namespace {

// Each frame of the tag by name, with its text where it has one, and the MIME type, picture
// type and description of a picture.
QStringList FrameValues(const TID3v2& tag) {
  QStringList values;
  const TID3Frames& frames = tag.Frames();
  for (int i = 0; i < frames.Count(); ++i) {
    const TID3Frame* frame = frames.Frames(i);
    QString value = frame->FrameName() + u'=';
    if (const auto* text = dynamic_cast<const TID3CustomTextFrame*>(frame))
      value += text->Text();
    else if (const auto* content = dynamic_cast<const TID3ContentFrame*>(frame))
      value += content->Text();
    else if (const auto* picture = dynamic_cast<const TID3PictureFrame*>(frame))
      value += QString::fromLatin1(picture->MIMEType()) + u':' +
               QString::number(picture->PictureType()) + u':' + picture->Description();
    values << value;
  }
  return values;
}

// Reads the files through a batch reader, with the ring or without, and expects each tag to
// read as opening the file by its name reads it, from bytes that are the file's own.
void ExpectBatchReadsAsTheFile(const QStringList& names, bool ring) {
  TID3FileBatchReader reader(ring);
  std::vector<TID3FileBytes> bytes(names.size());
  std::vector<TID3FileBytes*> pointers;
  for (TID3FileBytes& b : bytes) pointers.push_back(&b);
  reader.Read({names.constData(), std::size_t(names.size())}, pointers);
  for (qsizetype i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].toStdString());
    const QByteArray file = TTestFolder::Read(names[i]);
    ASSERT_TRUE(bytes[i].Regular);
    EXPECT_EQ(bytes[i].Head, file.left(bytes[i].Head.size()));
    EXPECT_EQ(bytes[i].Later, file.mid(bytes[i].LaterAt, bytes[i].Later.size()));
    EXPECT_LE(bytes[i].LaterAt + bytes[i].Later.size(), file.size());
    TMP3File byNameFile;
    byNameFile.Open(names[i]);
    TID3v2& byName = byNameFile.ID3v2();
    TID3v2 fromBatch;
    TID3ByteSource source = bytes[i].Source();
    fromBatch.Parse(source);
    EXPECT_EQ(FrameValues(fromBatch), FrameValues(byName));
    EXPECT_FALSE(FrameValues(fromBatch).isEmpty());
    EXPECT_EQ(fromBatch.TagAreaEnd(), byName.TagAreaEnd());
    EXPECT_EQ(fromBatch.TagReadCompletely(), byName.TagReadCompletely());
  }
}

QStringList WriteFiles(TTestFolder& folder, const QList<QByteArray>& contents) {
  QStringList names;
  for (qsizetype i = 0; i < contents.size(); ++i)
    names << folder.Write(QStringLiteral("%1.mp3").arg(i), contents[i]);
  return names;
}

}  // namespace

// A picture larger than the first bytes fetched: the scan reads the tag through the batch
// reader with the picture's data left out, and sees the frames and values that reading the
// whole file sees.
TEST(ID3FileBatchReader, ATagWithALargePictureReadsAsTheWholeFile) {
  const QByteArray texts3 = Frame(3, "TPE1", Text3("Band")) + Frame(3, "TIT2", Text3("Song")) +
                            Frame(3, "COMM", QByteArray("\0eng\0Liner notes", 17));
  const QByteArray texts4 = Frame(4, "TPE1", Text3("Band")) + Frame(4, "TALB", Text3("Album"));
  const QList<QByteArray> contents = {
      Tag(3, Frame(3, "APIC", PictureBody("image/jpeg", 3, 60000)) + texts3, 300) + MpegFrames(4),
      Tag(4, texts4 + Frame(4, "APIC", PictureBody("image/png", 4, 30000)), 1024) + MpegFrames(4) +
          V1Block("T", "A", "B", "2001"),
      Tag(4, Frame(4, "APIC", PictureBody("image/jpeg", 3, int(kFirstTagRead) + 5000)) + texts4) +
          MpegFrames(2),
      Tag(3,
          Frame(3, "APIC", PictureBody("image/jpeg", 3, 20000)) +
              Frame(3, "APIC", PictureBody("image/png", 4, 20000)) + texts3,
          64) +
          MpegFrames(2),
  };
  TTestFolder folder;
  const QStringList names = WriteFiles(folder, contents);
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "through the ring" : "one by one");
    ExpectBatchReadsAsTheFile(names, ring);
  }
  TID3FileBytes bytes;
  for (const QString& name : names) {
    ASSERT_TRUE(ReadID3FileBytes(name, bytes));
    // All of it but what the first read (two pages) takes in.
    EXPECT_GE(bytes.LaterAt - bytes.Head.size(), 11000) << "the picture's data was left out";
  }
}

// A header that claims more than the file holds: nothing is fetched beyond the file's end, and
// the tag reads through the batch as it reads from the file, with a picture left out or not.
TEST(ID3FileBatchReader, AHeaderClaimingMoreThanTheFileReadsAsTheWholeFile) {
  const auto claiming = [](QByteArray tag, quint32 claim) {
    return tag.replace(6, 4, SyncSafe(claim));
  };
  const QByteArray picture3 = Frame(3, "APIC", PictureBody("image/jpeg", 3, 40000));
  const QByteArray picture4 = Frame(4, "APIC", PictureBody("image/jpeg", 3, 40000));
  const QList<QByteArray> contents = {
      claiming(Tag(3, Frame(3, "TIT2", Text3("Song")) + picture3), 1000000) + MpegFrames(3),
      claiming(Tag(4, picture4 + Frame(4, "TIT2", Text3("Song"))), 0x0FFFFFFF) + MpegFrames(3),
      claiming(Tag(3, Frame(3, "TIT2", Text3("Song")), 16), 200000) + MpegFrames(30),
      claiming(Tag(3, Frame(3, "TIT2", Text3("Song")) + picture3), 1000000).left(30000),
      claiming(Tag(4, Frame(4, "TIT2", Text3("Song")) + Frame(4, "PRIV", Picture(300000))),
               0x0FFFFFFF),
  };
  TTestFolder folder;
  const QStringList names = WriteFiles(folder, contents);
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "through the ring" : "one by one");
    ExpectBatchReadsAsTheFile(names, ring);
  }
}

TEST(ID3ByteSource, ReadsWhatWasFetchedAndTheFileForTheRest) {
  QByteArray content;
  for (int i = 0; i < 10000; ++i) content += char(i * 7 + i / 256);
  TTestFolder folder;
  const QString path = folder.Write("bytes.bin", content);
  TReadOnlyFile file(path);
  ASSERT_TRUE(file.IsOpen());
  // Fetched bytes that differ from the file's show which reads they serve.
  const QByteArray start(100, 's'), later(50, 'l');
  TID3ByteSource source(file.Fd(), content.size(), start, 5000, later);
  EXPECT_EQ(source.ReadAt(10, 20), start.left(20));
  EXPECT_EQ(source.ReadAt(5010, 20), later.left(20));
  EXPECT_TRUE(source.Holds(5000, 50));
  EXPECT_FALSE(source.Holds(5000, 51));
  EXPECT_TRUE(source.Held(300, 10).isEmpty());
  // Apart from the first bytes, a read is the file's and is not kept.
  EXPECT_EQ(source.ReadAt(300, 10), content.mid(300, 10));
  EXPECT_EQ(source.StartEnd(), 100);
  // Going on from them, it joins them.
  EXPECT_EQ(source.ReadAt(90, 30), start.mid(90) + content.mid(100, 20));
  EXPECT_EQ(source.StartEnd(), 120);
  EXPECT_EQ(source.Held(110, 10), content.mid(110, 10));
  EXPECT_EQ(source.ReadAt(9990, 100), content.mid(9990)) << "no further than the file's end";
  EXPECT_TRUE(source.ReadAt(10000, 10).isEmpty());
  EXPECT_EQ(source.LaterAt(), 5000);
  // Once the first bytes run past the later range, theirs are the bytes that count.
  EXPECT_EQ(source.ReadAt(0, 6000).mid(5000, 50), content.mid(5000, 50));
  EXPECT_EQ(source.LaterAt(), source.StartEnd());

  TID3ByteSource memory(content);
  EXPECT_EQ(memory.Size(), content.size());
  EXPECT_EQ(memory.ReadAt(9000, 2000), content.mid(9000));
  EXPECT_TRUE(memory.Holds(0, content.size()));
}
