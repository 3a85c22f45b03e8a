// Tags written here must read the same in TagLib and mutagen and leave the audio as it was
// (ffprobe sees the same stream); tags TagLib writes must read the same here; and the audio
// information must agree with ffprobe on files a real encoder made.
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

#include <ostream>

namespace {

// Path of the TagLib helper program, taken from the TAGLIB_PEER macro; it is run with "read" or
// "write" as its first argument.
const QString kTagLibPeer = QStringLiteral(TAGLIB_PEER);

// Turns a JSON array into a string list; a missing key gives an empty list.
QStringList Strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& item : value.toArray()) list << item.toString();
  return list;
}

// Asks ffprobe for the container duration only, printed without section wrappers or key, so the
// trimmed output parses as one number. Output that does not parse gives 0.
double FfprobeDuration(const QString& path) {
  const QByteArray out = RunPeer("ffprobe", {"-v", "error", "-show_entries", "format=duration",
                                             "-of", "default=noprint_wrappers=1:nokey=1", path});
  return out.trimmed().toDouble();
}

// An MP3 made by a real encoder: 7 seconds of tone, constant or variable bit rate.
QString EncodeMp3(const TTestFolder& folder, const QString& name, bool vbr) {
  const QString path = folder.Path(name);
  // ffmpeg's lavfi source makes a 440 Hz sine lasting 7 seconds, encoded with libmp3lame.
  // "-id3v2_version 0" stops ffmpeg from writing an ID3v2 tag of its own.
  QStringList arguments = {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=7",
                           "-c:a", "libmp3lame", "-id3v2_version", "0"};
  // The VBR file uses quality 4 and the CBR file a fixed 128 kbit/s; the output path must come
  // last.
  arguments << (vbr ? QStringList{"-q:a", "4"} : QStringList{"-b:a", "128k"}) << path;
  RunPeer("ffmpeg", arguments);
  return path;
}

// One write configuration: forced version, forced text encoding, and whether the unsynchronisation
// flag is set before the commit.
struct TWriteCase {
  TID3ForceVersion version;
  TID3ForceEncoding encoding;
  bool unsynchronised;
  // PrintTo gives gtest a readable label for each case, for example "v2.3 utf16 unsync".
  friend void PrintTo(const TWriteCase& c, std::ostream* os) {
    *os << "v2." << (c.version == ifv2_4 ? 4 : 3) << (c.encoding == ifeISO_8859_1 ? " latin1" : " utf16")
        << (c.unsynchronised ? " unsync" : "");
  }
};

class WrittenTagTest : public testing::TestWithParam<TWriteCase> {};

// Tags a file made by a real encoder, then checks three things. The audio bytes and the duration
// must be unchanged. TagLib, mutagen and a fresh read by our own code must all see the same
// values.
TEST_P(WrittenTagTest, PeersReadWhatWeWrite) {
  const TWriteCase& c = GetParam();
  const bool unicode = c.encoding != ifeISO_8859_1;
  const QString title = QString::fromUtf8(unicode ? "Grüße ☃" : "Grüße");
  TTestFolder folder;
  const QString path = EncodeMp3(folder, "song.mp3", false);
  // The whole file is read before any tag is added. These are the bytes that the written file must
  // end with.
  const QByteArray audio = TTestFolder::Read(path);
  const double duration = FfprobeDuration(path);

  TMP3File file;

  TID3v2& tag = file.ID3v2();
  tag.SetWriteVersionAs(c.version);
  tag.SetWriteEncodingAs(c.encoding);
  file.Open(path);
  // The header flag is set after Open has loaded the tag, so it applies to the tag that the commit
  // writes.
  if (c.unsynchronised) tag.Header().SetFlags(hfUnsynchronisation);
  tag.Texts().SetTitle(title);
  tag.Texts().SetLeadArtist({"Alpha"});
  tag.Texts().SetAlbum("Album");
  tag.Texts().SetTrackNum("3/12");
  tag.Texts().SetContentType({"Rock"});
  tag.Texts().SetYear(1999);
  // The two comments differ only in their description, so both must survive as separate frames.
  for (const char* description : {"one", "two"}) {
    auto* comment = static_cast<TID3ContentFrame*>(tag.AddFrame(fiComment));
    comment->SetLanguage("eng");
    comment->SetDescription(description);
    // ÿ appears twice in each text, once as a UTF-8 literal and once through \xFF. In the Latin-1
    // cases both become FF bytes inside the frame.
    comment->SetText(QStringLiteral("text %1 ÿ\xFF").arg(description));
  }
  // The cover holds FF E0 and FF 00 pairs, followed by 300 FF bytes. Unsynchronisation has to
  // escape every one of these pairs and then restore it exactly.
  QByteArray cover("\x89PNG\xFF\xE0\xFF\x00", 8);
  cover += QByteArray(300, '\xFF');
  tag.Images().SetPicture(ptCoverFront, cover, "image/png");
  file.CommitID3v2();

  const QByteArray written = TTestFolder::Read(path);
  // Proves that the tag was written only in front of the audio.
  EXPECT_TRUE(written.endsWith(audio)) << "the audio must be byte-identical";
  // The file grows by exactly TagSize plus the 10-byte header, so TagSize does not count the
  // header.
  EXPECT_EQ(written.size() - audio.size(), tag.TagSize() + 10);
  // ffprobe must report the same duration with the tag in place.
  EXPECT_DOUBLE_EQ(FfprobeDuration(path), duration);

  // The TagLib helper prints the tag as a JSON object, with each comment as a
  // "lang|description|text" string.
  const QJsonObject taglib = QJsonDocument::fromJson(RunPeer(kTagLibPeer, {"read", path})).object();
  EXPECT_EQ(taglib["version"].toInt(), c.version == ifv2_4 ? 4 : 3);
  EXPECT_EQ(Strings(taglib["title"]), QStringList({title}));
  EXPECT_EQ(Strings(taglib["artist"]), QStringList({"Alpha"}));
  EXPECT_EQ(Strings(taglib["album"]), QStringList({"Album"}));
  EXPECT_EQ(Strings(taglib["track"]), QStringList({"3/12"}));
  EXPECT_EQ(Strings(taglib["genre"]), QStringList({"Rock"}));
  EXPECT_EQ(Strings(taglib["comments"]),
            QStringList({QStringLiteral("eng|one|text one ÿ\xFF"), QStringLiteral("eng|two|text two ÿ\xFF")}));
  const QJsonObject picture = taglib["picture"].toObject();
  EXPECT_EQ(picture["mime"].toString(), QStringLiteral("image/png"));
  EXPECT_EQ(picture["type"].toInt(), 3);
  EXPECT_EQ(picture["size"].toInt(), cover.size());

  // The script prints three tab-separated fields: the title, the number of COMM frames, and
  // whether the APIC data equals the hex cover passed in. Comparing inside Python keeps binary
  // data off standard output.
  const char* mutagenReader = R"(
import sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
pic = tag.getall('APIC')[0]
print(tag['TIT2'].text[0], len(tag.getall('COMM')), pic.data == bytes.fromhex(sys.argv[2]), sep='\t')
)";
  const QStringList fields = QString::fromUtf8(
      RunPeer(kSystemPython, {"-c", mutagenReader, path, QString::fromLatin1(cover.toHex())}))
                                 .trimmed()
                                 .split(u'\t');
  // "True" is how Python prints the comparison result.
  EXPECT_EQ(fields, QStringList({title, "2", "True"}));

  // A second file object reads the committed file again, so nothing comes from the object that
  // wrote it.
  TMP3File backFile;

  TID3v2& back = backFile.ID3v2();
  backFile.Open(path);
  EXPECT_EQ(back.Texts().Title(), title);
  EXPECT_EQ(back.Images().Picture(ptCoverFront), cover);
  EXPECT_EQ(back.GetFrameCountFor(fiComment), 2);
}

// Five cases cover both versions and both encodings. 2.4 is tried with and without
// unsynchronisation. 2.3 Latin-1 is tried only without it, and 2.3 UTF-16 only with it.
INSTANTIATE_TEST_SUITE_P(Cases, WrittenTagTest,
                         testing::Values(TWriteCase{ifv2_3, ifeISO_8859_1, false},
                                         TWriteCase{ifv2_3, ifeUTF_16, true},
                                         TWriteCase{ifv2_4, ifeISO_8859_1, true},
                                         TWriteCase{ifv2_4, ifeUTF_16, false},
                                         TWriteCase{ifv2_4, ifeUTF_16, true}));

// One TagLib write case: the major version and the encoding name passed on the helper's command
// line.
struct TTagLibCase {
  int version;
  const char* encoding;
  friend void PrintTo(const TTagLibCase& c, std::ostream* os) {
    *os << "v2." << c.version << ' ' << c.encoding;
  }
};

class TagLibWrittenTest : public testing::TestWithParam<TTagLibCase> {};

// The TagLib helper writes a tag onto 30 synthetic frames, and our reader must see each value it
// set.
TEST_P(TagLibWrittenTest, WeReadWhatTagLibWrites) {
  const TTagLibCase& c = GetParam();
  TTestFolder folder;
  const QString path = folder.Write("taglib.mp3", MpegFrames(30));
  RunPeer(kTagLibPeer, {"write", path, QString::number(c.version), c.encoding});
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  EXPECT_EQ(tag.Version(), c.version == 4 ? ive2_4 : ive2_3);
  // Every encoding name except "latin1" gives a title with the snowman.
  const bool unicode = QByteArray(c.encoding) != "latin1";
  EXPECT_EQ(tag.Texts().Title(), QString::fromUtf8(unicode ? "Grüße ☃" : "Grüße"));
  EXPECT_EQ(tag.Texts().LeadArtist(), QStringList({"Alpha"}));
  EXPECT_EQ(tag.Texts().Album(), QStringLiteral("Album"));
  // The track comes back as "3" alone, unlike "3/12" in the other tests.
  EXPECT_EQ(tag.Texts().TrackNum(), QStringLiteral("3"));
  EXPECT_EQ(tag.Texts().ContentType(), QStringList({"Rock"}));
  // For 2.4 only the year of the recording time is compared.
  if (c.version == 4) EXPECT_EQ(tag.Texts().RecordingTime().date().year(), 1999);
  else EXPECT_EQ(tag.Texts().Year(), 1999u);
  auto* comment = FindFrameOf<TID3ContentFrame>(&tag, fiComment);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Text(), QStringLiteral("Nice"));
  // The helper's picture is 204 bytes of 0x01.
  EXPECT_EQ(tag.Images().Picture(ptCoverFront), QByteArray(204, '\x01'));
}

INSTANTIATE_TEST_SUITE_P(Cases, TagLibWrittenTest,
                         testing::Values(TTagLibCase{3, "latin1"}, TTagLibCase{3, "utf16"},
                                         TTagLibCase{4, "utf8"}, TTagLibCase{4, "utf16be"},
                                         TTagLibCase{4, "utf16"}));

// Builds a 2.3 tag byte by byte: a 6-byte extended header and two frames, stored unsynchronised
// and given the header flags passed to Tag.
TEST(HandBuiltTags, ExtendedHeaderAndUnsynchronisedVersion23) {
  // The title holds FF E0, which the unsynchronised tag stores as FF 00 E0.
  const QByteArray frames =
      BigEndian(6, 4) + QByteArray(2, '\0') + BigEndian(0, 4) +
      Frame(3, "TIT2", QByteArray("\0A\xFF\xE0", 4)) + Frame(3, "TALB", QByteArray("\0B", 2));
  // Unsynchronisation covers the extended header as well as both frames.
  const QByteArray stored = Unsynchronise(frames);
  TTestFolder folder;
  const QByteArray audio = MpegFrames(5);
  // The tag gets no padding, and the audio follows it directly.
  const QString path = folder.Write("old.mp3", Tag(3, stored, 0, char(0xC0)) + audio);
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  // The reader must undo unsynchronisation, giving back the three Latin-1 characters of the title.
  EXPECT_EQ(tag.Texts().Title(), QString::fromLatin1("A\xFF\xE0"));
  EXPECT_EQ(tag.Texts().Album(), QStringLiteral("B"));
  // The audio must be found exactly where the stored tag ends, whatever the extended header and
  // the inserted zero byte do to the sizes.
  EXPECT_EQ(file.AudioInfo().HeaderFoundAt(), TTestFolder::Read(path).size() - audio.size());
}

// Encodes one CBR file and one VBR file and checks the audio information of each against ffprobe.
TEST(FileInfoPeers, LengthAgreesWithFfprobe) {
  TTestFolder folder;
  for (bool vbr : {false, true}) {
    const QString path = EncodeMp3(folder, vbr ? "vbr.mp3" : "cbr.mp3", vbr);
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    const TID3FileInfo& info = file.AudioInfo();
    ASSERT_TRUE(info.IsValid()) << vbr;
    // A constant-rate file from this encoder carries an "Info" header, which counts as well.
    EXPECT_TRUE(info.IsVBR());
    // Our length may differ from ffprobe's by up to one second.
    EXPECT_NEAR(info.LengthInSec(), FfprobeDuration(path), 1.0) << (vbr ? "VBR" : "CBR");
    // Both files are expected at 44100 Hz.
    EXPECT_EQ(info.SamplingRateFrequency(), 44100);
  }
}

}  // namespace
