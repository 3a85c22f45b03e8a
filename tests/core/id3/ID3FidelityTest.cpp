// Values written by other taggers come back from a write of ours as every other reader saw
// them before. mutagen is the oracle for what a file holds.
#include "editing/FixFrames.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include "support/ID3Bytes.h"
#include "support/Peers.h"
#include "support/TempFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Every text frame's values and every comment, as mutagen reads them.
const char* const kReader = R"(
import json, sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
out = {'version': tag.version[1]}
for frame in tag.values():
    if frame.FrameID.startswith('T') and frame.FrameID != 'TXXX':
        out[frame.FrameID] = [str(t) for t in frame.text]
out['COMM'] = [c.desc + '=' + c.text[0] for c in tag.getall('COMM')]
print(json.dumps(out))
)";

// Runs the system Python with the mutagen script and parses what it prints. If the output is not
// JSON, fromJson gives a null document and object() an empty one, so every key the tests look up
// is undefined.
QJsonObject ReadWithMutagen(const QString& path) {
  return QJsonDocument::fromJson(RunPeer(kSystemPython, {"-c", kReader, path})).object();
}

// Turns a JSON array into strings. An undefined or non-array value gives an empty list, so a frame
// mutagen did not report compares as {}, not as an error.
QStringList Strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& item : value.toArray()) list << item.toString();
  return list;
}

// Builds a text frame body: encoding byte 0 (ISO-8859-1), then the values with a single zero
// between each, and no zero after the last. For example, {"piman", "jzig"} becomes
// "\0piman\0jzig".
QByteArray Latin1Body(const QList<QByteArray>& values) {
  QByteArray body(1, '\0');
  for (qsizetype i = 0; i < values.size(); ++i)
    body += (i ? QByteArray(1, '\0') : QByteArray()) + values[i];
  return body;
}

// Writes each UTF-16 code unit as two bytes in the chosen order, with no terminator, so callers
// append their own two zero bytes where they want one. For example, 'ü' (U+00FC) is FC 00
// little-endian and 00 FC big-endian.
QByteArray Utf16(const QString& text, bool bigEndian, bool mark) {
  QByteArray bytes;
  // FE FF marks big-endian and FF FE little-endian, as UTF-16 byte order marks are defined.
  if (mark) bytes += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
  for (QChar c : text) {
    const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
    bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
  }
  return bytes;
}

// A file of the given tag bytes and some audio.
QString WriteSong(TTestFolder& folder, const QByteArray& tag, const char* name = "song.mp3") {
  // The MPEG frames after the tag give the file audio, so a write has to place the tag in front of
  // real audio data.
  return folder.Write(name, tag + MpegFrames(8));
}

// Opens the file, lets the change act on the tag, writes it in the version it was read in.
void Rewrite(const QString& path, const std::function<void(TID3v2&)>& change) {
  // The tag is taken by reference before Open, so the frames Open reads land in the object the
  // change and the commit then use.
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  // Conversion runs before the change, so the change acts on frames already in the form the commit
  // writes.
  ConvertFramesToWriteVersion(tag);
  change(tag);
  file.CommitID3v2();
}

// Changes a frame other than the one under test, so the write happens while the tested frame is
// only carried through.
void TouchTitle(TID3v2& tag) { tag.Texts().SetTitle("Changed"); }

struct TListCase {
  const char* name;
  // The file holds the values as given, so a "/" inside a value is a byte of that value, not a
  // separator.
  QList<QByteArray> values;  // TPE1 as the file holds it, zero-separated
};

class SlashInVersion24 : public testing::TestWithParam<TListCase> {};

// mutagen's reading before our write is the baseline, so the test needs no opinion of its own on
// what the values are.
TEST_P(SlashInVersion24, ValuesComeBackAsTheyWere) {
  TTestFolder folder;
  const QString path = WriteSong(folder, Tag(4,
                                             Frame(4, "TPE1", Latin1Body(GetParam().values)) +
                                                 Frame(4, "TIT2", QByteArray("\0T", 2)),
                                             64));
  // The values are taken before the rewrite, because the same file is overwritten in place.
  const QStringList before = Strings(ReadWithMutagen(path)["TPE1"]);
  Rewrite(path, TouchTitle);
  const QJsonObject after = ReadWithMutagen(path);
  EXPECT_EQ(Strings(after["TPE1"]), before);
  EXPECT_EQ(Strings(after["TIT2"]), QStringList({"Changed"}));
  // And a second write of what we read changes nothing more.
  Rewrite(path, [](TID3v2& tag) { tag.Texts().SetLeadArtist(tag.Texts().LeadArtist()); });
  EXPECT_EQ(Strings(ReadWithMutagen(path)["TPE1"]), before);
}

// The third argument names each instance after its case, e.g. Cases/SlashInVersion24.AcDc.
INSTANTIATE_TEST_SUITE_P(Cases, SlashInVersion24,
                         testing::Values(TListCase{"AcDc", {"AC/DC"}},
                                         TListCase{"SimonGarfunkel", {"Simon/Garfunkel"}},
                                         TListCase{"ThreePieces", {"Young/Young/Johnson"}},
                                         TListCase{"TwoValues", {"piman", "jzig"}},
                                         TListCase{"Address", {"http://x.org/a"}},
                                         TListCase{"ValueWithSlashThenValue", {"AC/DC", "Other"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Version 2.4 keeps artists apart with zeros, so a "/" is part of a name: the lead artist is the
// first value whole, and setting it replaces that value only.
TEST(SlashInVersion24, LeadArtistIsTheFirstValueWholeAndSettingItReplacesThatValueOnly) {
  // Each case gives the stored values, the first value expected whole, and what mutagen reads
  // after the lead is set to "XY". For example, {"A/B", "C"} reads as lead "A/B" and becomes
  // {"XY", "C"}.
  const struct {
    QList<QByteArray> values;
    QString lead;
    QStringList written;
  } cases[] = {
      {{"AC/DC"}, "AC/DC", {"XY"}},
      {{"Bob/Alice Band"}, "Bob/Alice Band", {"XY"}},
      {{"piman", "jzig"}, "piman", {"XY", "jzig"}},
      {{"A/B", "C"}, "A/B", {"XY", "C"}},
  };
  for (const auto& c : cases) {
    TTestFolder folder;
    const QString path = WriteSong(folder, Tag(4, Frame(4, "TPE1", Latin1Body(c.values)), 64));
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    const auto* lead = FindFrameOf<TID3SimpleListFrame>(&tag, fiLeadArtist);
    ASSERT_TRUE(lead);
    EXPECT_EQ(lead->Values().value(0), c.lead);
    // The table shows the call replaces only the first value: later values such as "jzig" or "C"
    // stay.
    SetLeadArtists(tag, "XY", {});
    file.CommitID3v2();
    file.Close();
    EXPECT_EQ(Strings(ReadWithMutagen(path)["TPE1"]), c.written) << c.lead.toStdString();
  }
}

// In 2.3, "/" separates values, so "AC/DC" reads as {"AC", "DC"}. Replacing the first part and
// joining with "/" gives "XY/DC".
TEST(SlashInVersion23, SlashStaysTheSeparator) {
  TTestFolder folder;
  const QString path = WriteSong(folder, Tag(3, Frame(3, "TPE1", QByteArray("\0AC/DC", 6)), 64));
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  EXPECT_EQ(tag.Texts().LeadArtist(), QStringList({"AC", "DC"}));
  SetLeadArtists(tag, "XY", {});
  file.CommitID3v2();
  file.Close();
  EXPECT_EQ(Strings(ReadWithMutagen(path)["TPE1"]), QStringList({"XY/DC"}));
}

// UTF-16 text as some encoders write it: without a byte order mark, or with one mark for a
// whole list.
TEST(Utf16WithoutMark, ReadAndKept) {
  // The non-ASCII letters make the byte order matter: read in the wrong order, they become other
  // characters.
  const QString title = QString::fromUtf8("Grüße");
  // The encoding byte 1 selects UTF-16. The first two bodies have no mark but end with a two-byte
  // terminator, the third has neither, and the last is marked big-endian without a terminator.
  const struct {
    const char* name;
    QByteArray body;
    QString expected;
  } cases[] = {
      {"little-endian", "\x01" + Utf16(title, false, false) + QByteArray(2, '\0'), title},
      {"big-endian", "\x01" + Utf16(title, true, false) + QByteArray(2, '\0'), title},
      {"no terminator", "\x01" + Utf16("Song", false, false), "Song"},
      {"marked big-endian", "\x01" + Utf16("Song", true, true), "Song"},
  };
  for (const auto& c : cases) {
    TTestFolder folder;
    // The title is the only frame under test; TPE1 just gives the tag a second frame.
    const QString path = WriteSong(
        folder, Tag(3, Frame(3, "TIT2", c.body) + Frame(3, "TPE1", QByteArray("\0A", 2)), 64));
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    EXPECT_EQ(tag.Texts().Title(), c.expected) << c.name;
    // Only the album changes, so the title goes back to the file as it was read.
    tag.Texts().SetAlbum("Album");
    file.CommitID3v2();
    file.Close();
    const QJsonObject read = ReadWithMutagen(path);
    EXPECT_EQ(Strings(read["TIT2"]), QStringList({c.expected})) << c.name;
    EXPECT_EQ(Strings(read["TALB"]), QStringList({"Album"})) << c.name;
  }
}

TEST(Utf16ListWithOneMark, LaterValuesTakeTheFirstOnesByteOrder) {
  // Only the first value of each list carries a mark; the genres end with a terminator and the
  // artists do not, so both endings are covered for both byte orders.
  for (const bool bigEndian : {false, true}) {
    const QByteArray genres = "\x01" + Utf16("Rock", bigEndian, true) + QByteArray(2, '\0') +
                              Utf16("Pop", bigEndian, false) + QByteArray(2, '\0');
    const QByteArray artists = "\x01" + Utf16("Alpha", bigEndian, true) + QByteArray(2, '\0') +
                               Utf16("Beta", bigEndian, false);
    TTestFolder folder;
    const QString path =
        WriteSong(folder, Tag(4, Frame(4, "TCON", genres) + Frame(4, "TPE1", artists), 64));
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    EXPECT_EQ(tag.Texts().ContentType(), QStringList({"Rock", "Pop"})) << bigEndian;
    EXPECT_EQ(tag.Texts().LeadArtist(), QStringList({"Alpha", "Beta"})) << bigEndian;
    // Clear Genre takes the first value away and keeps the second.
    QStringList left = tag.Texts().ContentType();
    left.removeFirst();
    tag.Texts().SetContentType(left);
    file.CommitID3v2();
    file.Close();
    const QJsonObject read = ReadWithMutagen(path);
    EXPECT_EQ(Strings(read["TCON"]), QStringList({"Pop"})) << bigEndian;
    EXPECT_EQ(Strings(read["TPE1"]), QStringList({"Alpha", "Beta"})) << bigEndian;
  }
}

// A frame whose header is sound but whose content cannot be read is written back as it is.
TEST(UndecodedFrames, WrittenBackByteForByte) {
  // The encoding bytes 7, 9 and 5 lie outside the 0 to 3 that ID3v2 defines. In 2.3, bit 0x40 of
  // the second flag byte marks a frame as encrypted.
  const struct {
    const char* name;
    int major;
    QByteArray frame;
  } cases[] = {
      {"unknown encoding 2.3", 3, Frame(3, "TIT3", QByteArray("\x07subtitle", 9))},
      {"unknown encoding 2.4", 4, Frame(4, "TXXX", QByteArray("\x09key\0value", 10))},
      {"encrypted 2.3", 3, Frame(3, "TCOP", QByteArray("\x80secret!", 8), QByteArray("\0\x40", 2))},
      {"comment with unknown encoding", 4,
       Frame(4, "COMM",
             QByteArray("\x05"
                        "engd\0t",
                        7))},
  };
  for (const auto& c : cases) {
    TTestFolder folder;
    const QString path =
        WriteSong(folder, Tag(c.major, Frame(c.major, "TIT2", QByteArray("\0T", 2)) + c.frame, 64));
    Rewrite(path, TouchTitle);
    const QByteArray bytes = TTestFolder::Read(path);
    // The whole frame, header and body, must appear unchanged in the new file.
    EXPECT_TRUE(bytes.contains(c.frame)) << c.name;
    EXPECT_EQ(Strings(ReadWithMutagen(path)["TIT2"]), QStringList({"Changed"})) << c.name;
  }
}

// The file holds 2.3 and is written as 2.4: the frame that could not be decoded is left out, and
// the one that was decoded stays.
TEST(UndecodedFrames, DroppedOnlyWhenTheVersionChanges) {
  TTestFolder folder;
  const QByteArray odd = Frame(3, "TIT3", QByteArray("\x07subtitle", 9));
  const QString path = WriteSong(folder, Tag(3, Frame(3, "TIT2", QByteArray("\0T", 2)) + odd, 64));
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  // The write version is set to 2.4 while the file is 2.3, so the commit changes the version.
  tag.SetWriteVersionAs(ifv2_4);
  file.Open(path);
  ConvertFramesToWriteVersion(tag);
  file.CommitID3v2();
  file.Close();
  const QJsonObject read = ReadWithMutagen(path);
  EXPECT_EQ(read["version"].toInt(), 4);
  EXPECT_EQ(Strings(read["TIT2"]), QStringList({"T"}));
  EXPECT_FALSE(TTestFolder::Read(path).contains("subtitle"));
}

// TSOA, TSOP and TSOT are 2.4 frames, here stored under 2.3. Each frame's text is its own ID in
// lower case, e.g. TSOA holds "tsoa", so a swap between frames would show.
TEST(OtherVersionsFrames, StayThroughAWrite) {
  TTestFolder folder;
  const QList<QByteArray> ids = {"TSOA", "TSOP", "TSOT", "TSO2", "TSOC", "TCMP"};
  QByteArray frames = Frame(3, "TIT2", QByteArray("\0T", 2));
  for (const QByteArray& id : ids) frames += Frame(3, id, QByteArray(1, '\0') + id.toLower());
  const QString path = WriteSong(folder, Tag(3, frames, 64));
  Rewrite(path, TouchTitle);
  const QJsonObject read = ReadWithMutagen(path);
  EXPECT_EQ(read["version"].toInt(), 3);
  for (const QByteArray& id : ids)
    EXPECT_EQ(Strings(read[QString::fromLatin1(id)]),
              QStringList({QString::fromLatin1(id.toLower())}))
        << id.constData();
}

// TYER is the 2.3 year and TDRC the 2.4 recording time. After conversion, only TDRC holding "1999"
// may be left, and no TYER bytes.
TEST(OtherVersionsFrames, ConvertedKindsAreNotKeptTwice) {
  TTestFolder folder;
  const QString path =
      WriteSong(folder, Tag(3,
                            Frame(3, "TIT2", QByteArray("\0T", 2)) + Frame(3, "TYER",
                                                                           QByteArray("\0"
                                                                                      "1999",
                                                                                      5)),
                            64));
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  tag.SetWriteVersionAs(ifv2_4);
  file.Open(path);
  ConvertFramesToWriteVersion(tag);
  file.CommitID3v2();
  file.Close();
  const QJsonObject read = ReadWithMutagen(path);
  EXPECT_EQ(Strings(read["TDRC"]), QStringList({"1999"}));
  EXPECT_FALSE(TTestFolder::Read(path).contains("TYER"));
}

// "Date" is not a valid frame ID. Its header gives a size of 4, and exactly 4 bytes ("2001")
// follow the 10-byte header, so the walk lands on the TIT2 header and reads the tag to its end.
TEST(BadFrameID, SteppedOverWhenItsSizeLandsOnAFrame) {
  TTestFolder folder;
  const QByteArray bad = "Date" + BigEndian(4, 4) + QByteArray(2, '\0') + "2001";
  const QString path = WriteSong(folder, Tag(3,
                                             bad + Frame(3, "TIT2", QByteArray("\0Title", 6)) +
                                                 Frame(3, "TPE1", QByteArray("\0Artist", 7)),
                                             64));
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  EXPECT_EQ(tag.Texts().Title(), QStringLiteral("Title"));
  EXPECT_EQ(tag.Texts().LeadArtist(), QStringList({"Artist"}));
  EXPECT_TRUE(tag.TagReadCompletely());
}

// The claimed size of 7 covers the 4 bytes of "2001" and 3 bytes of the TPE1 header, so no frame
// starts there. The walk stops with the title already read and the artist lost.
TEST(BadFrameID, EndsTheWalkWhenItsSizeLandsNowhere) {
  TTestFolder folder;
  const QByteArray bad = "Date" + BigEndian(7, 4) + QByteArray(2, '\0') + "2001";
  const QString path = WriteSong(folder, Tag(3,
                                             Frame(3, "TIT2", QByteArray("\0Title", 6)) + bad +
                                                 Frame(3, "TPE1", QByteArray("\0Artist", 7)),
                                             64));
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  EXPECT_EQ(tag.Texts().Title(), QStringLiteral("Title"));
  EXPECT_TRUE(tag.Texts().LeadArtist().isEmpty());
}

// Version 2.2 frames, with three-letter IDs, sit under a 2.3 header. They read as title, artist
// and album, and the write turns them into the 2.3 frames TIT2, TPE1 and TALB.
TEST(Version22FramesUnderA23Header, ReadAndWrittenAsA23Tag) {
  TTestFolder folder;
  const QString path = WriteSong(folder, Tag(3,
                                             Frame(2, "TT2", QByteArray("\0Title", 6)) +
                                                 Frame(2, "TP1", QByteArray("\0Artist", 7)) +
                                                 Frame(2, "TAL", QByteArray("\0Album", 6)),
                                             64));
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  EXPECT_EQ(tag.Texts().Title(), QStringLiteral("Title"));
  EXPECT_EQ(tag.Texts().LeadArtist(), QStringList({"Artist"}));
  EXPECT_EQ(tag.Texts().Album(), QStringLiteral("Album"));
  file.Close();
  Rewrite(path, [](TID3v2& t) { t.Texts().SetContentType({"Rock"}); });
  const QJsonObject read = ReadWithMutagen(path);
  EXPECT_EQ(read["version"].toInt(), 3);
  EXPECT_EQ(Strings(read["TIT2"]), QStringList({"Title"}));
  EXPECT_EQ(Strings(read["TPE1"]), QStringList({"Artist"}));
  EXPECT_EQ(Strings(read["TALB"]), QStringList({"Album"}));
  EXPECT_EQ(Strings(read["TCON"]), QStringList({"Rock"}));
}

// An old encoder's tag with stray bytes inside its padding; the audio begins where the header
// says the tag ends.
TEST(TagArea, StrayBytesInPaddingBelongToTheTag) {
  TTestFolder folder;
  // 200 zero bytes of padding, with 9 text bytes placed at offset 150.
  QByteArray padding(200, '\0');
  padding.replace(150, 9, "LAME3.90 ");
  const QByteArray tag = Tag(3, Frame(3, "TIT2", QByteArray("\0T", 2)) + padding);
  const QByteArray audio = MpegFrames(8);
  const QString path = folder.Write("song.mp3", tag + audio);
  Rewrite(path, TouchTitle);
  const QByteArray after = TTestFolder::Read(path);
  ASSERT_TRUE(after.startsWith("ID3"));
  // The header's size field is sync-safe (7 bits per byte) and excludes the 10-byte header. For
  // example, bytes 00 00 02 01 give 2*128+1 = 257, so the audio starts at 267.
  const qint64 tagSize = 10 + ((uchar(after[6]) << 21) | (uchar(after[7]) << 14) |
                               (uchar(after[8]) << 7) | uchar(after[9]));
  EXPECT_EQ(after.mid(tagSize), audio);
}

// However large the header's claim, the write must not take the audio that follows the frames into
// the tag.
TEST(TagArea, ClaimRunningIntoAudioIsStillShortened) {
  TTestFolder folder;
  const QByteArray frames = Frame(3, "TIT2", QByteArray("\0T", 2)) + QByteArray(20, '\0');
  const QByteArray audio = MpegFrames(8);
  // The header claims 100 bytes more than the frames and padding: they are audio.
  QByteArray tag = Tag(3, frames);
  // Bytes 6 to 9 of the header are its size field.
  tag.replace(6, 4, SyncSafe(frames.size() + 100));
  const QString path = folder.Write("song.mp3", tag + audio);
  Rewrite(path, TouchTitle);
  EXPECT_TRUE(TTestFolder::Read(path).endsWith(audio));
}

}  // namespace

namespace {

// The genre column shows "Rock" for "17" and "Rock & Roll" for "(17)Rock & Roll"; writing the
// column back must not cost other readers the reference.
TEST(GenreWriting, AValueThatShowsAsTheGenreStaysAsWritten) {
  // "17" shows as Rock, the ID3v1 genre with index 17. When the genre is set to what the value
  // already shows, the stored form stays. A different genre ("Jazz"), or a different spelling
  // ("rock" set to "Rock"), writes the plain name.
  const struct {
    QByteArray stored;
    QString genre;
    QStringList written;
  } cases[] = {
      {"17", "Rock", {"17"}},
      {"(17)Rock & Roll", "Rock & Roll", {"(17)Rock & Roll"}},
      {"17", "Jazz", {"Jazz"}},
      {"rock", "Rock", {"Rock"}},
  };
  for (const auto& c : cases) {
    TTestFolder folder;
    const QString path =
        WriteSong(folder, Tag(3, Frame(3, "TCON", QByteArray(1, '\0') + c.stored), 64));
    // The title change goes with every genre change, so each case is written even where the genre
    // value itself is unchanged.
    Rewrite(path, [&](TID3v2& tag) {
      SetFirstGenre(tag, c.genre);
      TouchTitle(tag);
    });
    // The written value is read back with our own reader, which gives the stored text, not the
    // genre shown.
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    EXPECT_EQ(tag.Texts().ContentType(), c.written) << c.stored.constData();
  }
}

}  // namespace

namespace {

// Flag bits no version defines mark damage: kept, such a frame made the next reading of the
// written tag take its frame sizes for plain numbers and lose the frames before it.
TEST(UndecodedFrames, WithUndefinedFlagBitsAreDropped) {
  TTestFolder folder;
  // The flag bytes carry bits that no version defines.
  const QByteArray damaged =
      Frame(4, "TPE1", QByteArray("\x01garbage", 8), QByteArray("\x54\x49", 2));
  const QString path =
      WriteSong(folder, Tag(4, Frame(4, "TIT2", QByteArray("\0T", 2)) + damaged, 64));
  // A title of 300 characters makes the TIT2 body longer than 127 bytes, where sync-safe and plain
  // sizes differ: a body of 301 bytes is 02 2D sync-safe but 01 2D as a plain number. So the title
  // is read back correctly only if its size is read the right way.
  Rewrite(path, [](TID3v2& tag) { tag.Texts().SetTitle(QString(300, u't')); });
  // The damaged frame must not be in the written file.
  EXPECT_FALSE(TTestFolder::Read(path).contains(damaged));
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  EXPECT_EQ(tag.Texts().Title(), QString(300, u't'));
}

}  // namespace
