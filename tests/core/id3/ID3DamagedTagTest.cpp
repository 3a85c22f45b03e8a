// Tags written by careless or unusual programs are read as far as their frames allow, and a fix
// keeps every frame that could be read.
#include "application/SonariumCore.h"
#include "editing/Fix.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3Tables.h"
#include "id3/ID3v2.h"

#include "support/FixFixture.h"
#include "support/ID3Bytes.h"
#include "support/Peers.h"

#include <gtest/gtest.h>

namespace {

// A zero encoding byte, which in ID3v2 means ISO-8859-1, followed by the text.
QByteArray Text(const QByteArray& text) { return QByteArray(1, '\0') + text; }

// A 2.4 frame whose size is a plain number, as some players wrote them.
QByteArray PlainFrame(const QByteArray& id, const QByteArray& body) {
  // A 2.4 reader expects a syncsafe size. For bodies of 128 bytes or more the two readings differ:
  // a 256-byte body is written 00 00 01 00, which as a syncsafe number reads as 128.
  return id + BigEndian(body.size(), 4) + QByteArray(2, '\0') + body;
}

// qCompress puts the length before the zlib stream.
QByteArray Zlib(const QByteArray& data) { return qCompress(data).mid(4); }

// In version 2.3 a compressed frame's body begins with the 4-byte decompressed size, and the
// second flag byte marks the compression.
QByteArray Compressed23(const QByteArray& id, const QByteArray& body) {
  return Frame(3, id, BigEndian(body.size(), 4) + Zlib(body), QByteArray("\0\x80", 2));
}

// In version 2.4 the decompressed size is a syncsafe data length indicator, and the flags mark
// both that indicator and the compression.
QByteArray Compressed24(const QByteArray& id, const QByteArray& body) {
  return Frame(4, id, SyncSafe(body.size()) + Zlib(body), QByteArray("\0\x09", 2));
}

// This is the standard reflected CRC-32. 0u - (crc & 1) is all ones when the low bit is set and
// zero when it is not, so the polynomial is XORed in only for odd values.
quint32 Crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFF;
  for (const char c : data) {
    crc ^= static_cast<uchar>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

const QByteArray kArtist = Frame(3, "TPE1", Text("Artist"));
// With its encoding byte the title body is 256 bytes, large enough for a plain size and a syncsafe
// size to disagree.
const QByteArray kLongTitle = QByteArray(255, 'X');

// Members left out of a row's initializer stay empty. An empty keptBytes or newTitle skips its
// check, and PrintTo shows only the name in test output.
struct TDamagedCase {
  const char* name;
  QByteArray tag;
  QString artist, title, album;  // what the list shows
  QStringList kept;              // frames a fix keeps
  QStringList dropped;           // frames a fix drops
  QByteArray keptBytes;          // bytes the fixed file still holds as they were
  QString newTitle;              // the fix changes the title rather than the year
  friend void PrintTo(const TDamagedCase& c, std::ostream* os) { *os << c.name; }
};

// Shared by two cases: one keeps the frame's bytes, the other changes the title.
const QByteArray kCompressedTitle23 = Compressed23("TIT2", Text("Packed"));
// Frames this reader cannot decode, which are written back as they are.
const QByteArray kUnknownEncoding = Frame(3, "TCOM", QByteArray(1, '\x09') + "bad");
// The data length flag is set, but the one-byte body cannot hold the four-byte length.
const QByteArray kOneByteWithDataLength = Frame(4, "TCOM", "x", QByteArray("\0\x01", 2));
// It claims 40 decompressed bytes but carries only the first 5 bytes of the zlib stream, so no
// album is decoded.
const QByteArray kDamagedCompressed =
    Frame(3, "TALB", BigEndian(40, 4) + Zlib(Text("LP")).left(5), QByteArray("\0\x80", 2));
// The encryption flag is set, and the body is a method byte followed by data that cannot be read.
const QByteArray kEncrypted = Frame(3, "TALB", QByteArray(1, '\x80') + "secret", QByteArray("\0\x40", 2));
const QByteArray kCompressedTitle24 = Compressed24("TIT2", Text("Packed"));
const QByteArray kFrames23 =
    kArtist + Frame(3, "TIT2", Text("Song")) + Frame(3, "TALB", Text("LP"));

// In ExtendedHeaderWithChecksum the extended header gives size 10, the CRC flag, 64 bytes of
// padding and the CRC of kFrames23. ExtendedHeaderFlagWithoutHeader sets the flag with no such
// header.
const TDamagedCase kCases[] = {
    {"PlainSizesLargeFirstFrame",
     Tag(4,
         PlainFrame("TIT2", Text(kLongTitle)) + PlainFrame("TPE1", Text("Artist")) +
             PlainFrame("TALB", Text("LP")),
         64),
     "Artist",
     QString::fromLatin1(kLongTitle),
     "LP",
     {"TIT2", "TPE1", "TALB"}},
    {"PlainSizesLargeMiddleFrame",
     Tag(4,
         PlainFrame("TPE1", Text("Artist")) +
             PlainFrame("COMM", QByteArray("\0eng\0", 5) + QByteArray(300, 'c')) +
             PlainFrame("TIT2", Text("Song")) + PlainFrame("TALB", Text("LP")),
         64),
     "Artist",
     "Song",
     "LP",
     {"TPE1", "COMM", "TIT2", "TALB"}},
    {"ExtendedHeaderFlagWithoutHeader",
     Tag(3, kFrames23, 64, 0x40),
     "Artist",
     "Song",
     "LP",
     {"TPE1", "TIT2", "TALB"}},
    {"BadEncodingAndEmptyFrame",
     Tag(3,
         kArtist + Frame(3, "TENC", {}) + Frame(3, "TIT2", Text("Song")) +
             kUnknownEncoding + Frame(3, "TALB", Text("LP")),
         64),
     "Artist",
     "Song",
     "LP",
     {"TPE1", "TIT2", "TALB", "TCOM"},
     {"TENC"},
     kUnknownEncoding},
    {"OneByteFrameWithDataLength",
     Tag(4,
         Frame(4, "TPE1", Text("Artist")) + kOneByteWithDataLength +
             Frame(4, "TIT2", Text("Song")) + Frame(4, "TALB", Text("LP")),
         64),
     "Artist",
     "Song",
     "LP",
     {"TPE1", "TIT2", "TALB", "TCOM"},
     {},
     kOneByteWithDataLength},
    {"Compressed23",
     Tag(3, kArtist + kCompressedTitle23 + Frame(3, "TALB", Text("LP")), 64),
     "Artist",
     "Packed",
     "LP",
     {"TPE1", "TIT2", "TALB"},
     {},
     kCompressedTitle23},
    {"Compressed24",
     Tag(4, Frame(4, "TPE1", Text("Artist")) + kCompressedTitle24 + Frame(4, "TALB", Text("LP")),
         64),
     "Artist",
     "Packed",
     "LP",
     {"TPE1", "TIT2", "TALB"},
     {},
     kCompressedTitle24},
    {"CompressedAndChanged",
     Tag(3, kArtist + kCompressedTitle23 + Frame(3, "TALB", Text("LP")), 64),
     "Artist",
     "Packed",
     "LP",
     {"TPE1", "TIT2", "TALB"},
     {},
     {},
     "Changed"},
    {"DamagedCompressedData",
     Tag(3,
         kArtist + Frame(3, "TIT2", Text("Song")) + kDamagedCompressed,
         64),
     "Artist",
     "Song",
     "",
     {"TPE1", "TIT2", "TALB"},
     {},
     kDamagedCompressed},
    {"EncryptedFrame",
     Tag(3,
         kArtist + Frame(3, "TIT2", Text("Song")) + kEncrypted,
         64),
     "Artist",
     "Song",
     "",
     {"TPE1", "TIT2", "TALB"},
     {},
     kEncrypted},
    {"ExtendedHeaderWithChecksum",
     Tag(3,
         BigEndian(10, 4) + QByteArray("\x80\0", 2) + BigEndian(64, 4) +
             BigEndian(Crc32(kFrames23), 4) + kFrames23,
         64, 0x40),
     "Artist",
     "Song",
     "LP",
     {"TPE1", "TIT2", "TALB"}},
};

// An independent reader: mutagen prints artist, title and album, one per line, and an empty line
// for any frame that is missing.
const char* const kMutagen = R"(
import sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
for key in ('TPE1', 'TIT2', 'TALB'):
    print(str(tag[key].text[0]) if key in tag else '')
)";

QStringList MutagenReads(const QString& path) {
  // The output ends with a newline, so split yields a trailing empty string, which mid(0, 3)
  // drops.
  return QString::fromUtf8(RunPeer(kSystemPython, {"-c", kMutagen, path})).split(u'\n').mid(0, 3);
}

class DamagedTagTest : public TFixFixture, public testing::WithParamInterface<TDamagedCase> {};

TEST_P(DamagedTagTest, ReadsWhatCanBeReadAndAFixKeepsIt) {
  const TDamagedCase& c = GetParam();
  const QString path = FMusic.Write("x.mp3", c.tag + FAudio);
  EXPECT_EQ(MutagenReads(path), QStringList({c.artist, c.title, c.album})) << "the oracle agrees";

  TListRow* row = Browse();
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(FCore->Loader.Failures().isEmpty());
  EXPECT_EQ(row->Data->MP3TagData.Artist, c.artist);
  EXPECT_EQ(row->Data->MP3TagData.Title, c.title);
  EXPECT_EQ(row->Data->MP3TagData.AlbumTitle, c.album);

  // Some value must change for the fix to write the file: the year, unless the case asks for a new
  // title.
  if (c.newTitle.isEmpty())
    row->Data->Shown.Year = "2001";
  else
    row->Data->Shown.Title = c.newTitle;
  ASSERT_TRUE(FCore->Fixer.FixMP3ListItem(row));
  // The fix may rename the file, so the path is read back from the row.
  const QString fixed = row->Data->FileName;
  TID3v2& tag = Reopen(fixed);
  EXPECT_TRUE(tag.TagReadCompletely());
  for (const QString& name : c.kept)
    EXPECT_EQ(tag.GetFrameCountFor(TextToFrameID(name)), 1) << name.toStdString();
  for (const QString& name : c.dropped)
    EXPECT_EQ(tag.GetFrameCountFor(TextToFrameID(name)), 0) << name.toStdString();
  const QString title = c.newTitle.isEmpty() ? c.title : c.newTitle;
  EXPECT_EQ(tag.Texts().Title(), title);
  EXPECT_EQ(MutagenReads(fixed), QStringList({c.artist, title, c.album}));
  const QByteArray bytes = TTestFolder::Read(fixed);
  // Frames that could not be decoded must come back byte for byte.
  if (!c.keptBytes.isEmpty()) {
    EXPECT_TRUE(bytes.contains(c.keptBytes)) << "kept as it was";
  }
  if (!c.newTitle.isEmpty()) {
    // mid(10) skips the frame header, leaving only the compressed body, which must no longer
    // appear in the file.
    EXPECT_FALSE(bytes.contains(kCompressedTitle23.mid(10))) << "written uncompressed";
    ASSERT_NE(FindFrameOf<TID3TextFrame>(&tag, fiTitle), nullptr);
    EXPECT_FALSE(FindFrameOf<TID3TextFrame>(&tag, fiTitle)->Flags() & fhfIsCompressed);
  }
  // Byte 5 holds the header flags. An extended header of size 10 is the form that carries a CRC,
  // which the rewritten frames would no longer match.
  EXPECT_FALSE(bytes[5] & 0x40 && bytes.mid(10, 4) == BigEndian(10, 4)) << "no stale checksum";
  EXPECT_TRUE(bytes.endsWith(FAudio));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTagTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
