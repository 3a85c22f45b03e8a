// Tags we write must read the same in mutagen, and tags mutagen writes must read the same here.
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

// The script loads the tag at the path given as its only argument with mutagen and prints one JSON
// object. Text frames come back as lists of strings and absent frames as empty lists. Only the
// first COMM and APIC frames are reported, with -1 as the picture type when there is no picture.
const char* const kReader = R"(
import json, sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
def text(key):
    return [str(t) for t in tag[key].text] if key in tag else []
pics = tag.getall('APIC')
comms = tag.getall('COMM')
print(json.dumps({
    'version': tag.version[1],
    'title': text('TIT2'), 'artist': text('TPE1'), 'album': text('TALB'),
    'track': text('TRCK'), 'genre': text('TCON'),
    'year': [str(t) for t in tag['TDRC'].text] if 'TDRC' in tag else [],
    'comment': comms[0].text[0] if comms else '', 'lang': comms[0].lang if comms else '',
    'pic_mime': pics[0].mime if pics else '', 'pic_type': int(pics[0].type) if pics else -1,
    'pic_size': len(pics[0].data) if pics else 0,
    'txxx': [f.desc + '=' + f.text[0] for f in tag.getall('TXXX')]}))
)";

// The script builds a fresh tag from three arguments: path, major version (3 or 4) and the mutagen
// encoding number used for every frame. The title carries the snowman only when the encoding is
// not 0. The year goes into TDRC for version 4 and into TYER otherwise.
const char* const kWriter = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, TDRC, TYER, COMM, APIC, TXXX
path, version, encoding = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
tag = ID3()
tag.add(TIT2(encoding=encoding, text='Grüße' if encoding == 0 else 'Grüße ☃'))
tag.add(TPE1(encoding=encoding, text=['Alpha', 'Beta']))
tag.add(TALB(encoding=encoding, text='Album'))
tag.add(TRCK(encoding=encoding, text='3/12'))
tag.add(TCON(encoding=encoding, text='Rock'))
tag.add(TDRC(encoding=encoding, text='1999') if version == 4 else TYER(encoding=encoding, text='1999'))
tag.add(COMM(encoding=encoding, lang='eng', desc='', text='Nice'))
tag.add(TXXX(encoding=encoding, desc='key', text='value'))
tag.add(APIC(encoding=encoding, mime='image/png', type=3, desc='', data=b'\x89PNG' + bytes(200)))
tag.save(path, v2_version=version)
)";

// Runs the reader script under the system Python and parses what it prints. If the output is not a
// JSON object the result is an empty object, so each expectation fails on its own instead of the
// test crashing.
QJsonObject ReadWithMutagen(const QString& path) {
  return QJsonDocument::fromJson(RunPeer(kSystemPython, {"-c", kReader, path})).object();
}

// Turns a JSON array into a QStringList; a missing key or a value that is not an array gives an
// empty list.
QStringList Strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& item : value.toArray()) list << item.toString();
  return list;
}

// Each test runs once for each forced write version, 2.3 and 2.4, as the instantiation at the end
// names them.
class ID3v2Peers : public testing::TestWithParam<TID3ForceVersion> {};

// Writes a full tag with our code in front of synthetic MPEG frames, then checks every field as
// mutagen reads it.
TEST_P(ID3v2Peers, MutagenReadsWhatWeWrite) {
  TTestFolder folder;
  const QByteArray audio = MpegFrames(20);
  const QString path = folder.Write("ours.mp3", audio);
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  // The write version is set on the tag before the file is opened, so the commit renders the tag
  // in that version.
  tag.SetWriteVersionAs(GetParam());
  file.Open(path);
  tag.Texts().SetTitle(QString::fromUtf8("Grüße ☃"));
  // The lead artist frame is fetched or created as a list frame so that it can hold two separate
  // values.
  FindOrCreateFrameOf<TID3SimpleListFrame>(&tag, fiLeadArtist)->SetValues({"Alpha", "Beta"});
  tag.Texts().SetAlbum("Album");
  tag.Texts().SetTrackNum("3/12");
  tag.Texts().SetContentType({"Rock"});
  // Version 2.4 stores a recording time and the older versions a year; the reader script reports
  // both under "year".
  if (GetParam() == ifv2_4) tag.Texts().SetRecordingTime(QDateTime(QDate(1999, 1, 1), QTime(0, 0)));
  else tag.Texts().SetYear(1999);
  // AddFrame gives a general frame pointer, which is cast to a content frame. No language is set
  // here, and mutagen is expected to report "XXX".
  auto* comment = static_cast<TID3ContentFrame*>(tag.AddFrame(fiComment));
  comment->SetText(QString::fromUtf8("Café"));
  tag.UserDefinedText().Add("key", "value");
  tag.Images().SetPicture(ptCoverFront, QByteArray("\x89PNG", 4) + QByteArray(200, '\0'), "image/png");
  file.CommitID3v2();

  const QJsonObject read = ReadWithMutagen(path);
  // mutagen keeps the major version in the second entry of its version tuple, so 2.4 reads as 4
  // and 2.3 as 3.
  EXPECT_EQ(read["version"].toInt(), GetParam() == ifv2_4 ? 4 : 3);
  EXPECT_EQ(Strings(read["title"]), QStringList({QString::fromUtf8("Grüße ☃")}));
  // Version 2.4 keeps the names apart with a zero, the older versions with "/".
  EXPECT_EQ(Strings(read["artist"]),
            GetParam() == ifv2_4 ? QStringList({"Alpha", "Beta"}) : QStringList({"Alpha/Beta"}));
  EXPECT_EQ(Strings(read["album"]), QStringList({"Album"}));
  EXPECT_EQ(Strings(read["track"]), QStringList({"3/12"}));
  EXPECT_EQ(Strings(read["genre"]), QStringList({"Rock"}));
  // The 2.4 recording time, midnight of 1 January, comes back as the date "1999-01-01"; 2.3 gives
  // the bare year.
  EXPECT_EQ(Strings(read["year"]), QStringList({GetParam() == ifv2_4 ? "1999-01-01" : "1999"}));
  EXPECT_EQ(read["comment"].toString(), QString::fromUtf8("Café"));
  EXPECT_EQ(read["lang"].toString(), QStringLiteral("XXX"));
  EXPECT_EQ(read["pic_mime"].toString(), QStringLiteral("image/png"));
  EXPECT_EQ(read["pic_type"].toInt(), 3);
  // 4 leading bytes plus 200 zero bytes make the 204 bytes of picture data.
  EXPECT_EQ(read["pic_size"].toInt(), 204);
  EXPECT_EQ(Strings(read["txxx"]), QStringList({"key=value"}));
  // The file must still end with the exact audio bytes, so writing the tag left the frames after
  // it untouched.
  EXPECT_TRUE(TTestFolder::Read(path).endsWith(audio));
}

// The reverse direction: mutagen writes the tag and our reader parses it, once for each text
// encoding the version allows.
TEST_P(ID3v2Peers, WeReadWhatMutagenWrites) {
  const int version = GetParam() == ifv2_4 ? 4 : 3;
  // 2.3 is tried with encodings 0 and 1 only; 2.4 also gets 2 and 3.
  for (int encoding : version == 4 ? QList<int>{0, 1, 2, 3} : QList<int>{0, 1}) {
    TTestFolder folder;
    const QByteArray audio = MpegFrames(20);
    const QString path = folder.Write("theirs.mp3", audio);
    // Each encoding gets a fresh folder and file, so no tag from an earlier round is left behind.
    RunPeer(kSystemPython, {"-c", kWriter, path, QString::number(version), QString::number(encoding)});
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    EXPECT_EQ(tag.Version(), version == 4 ? ive2_4 : ive2_3);
    // Latin-1 cannot hold the snowman.
    EXPECT_EQ(tag.Texts().Title(), QString::fromUtf8(encoding == 0 ? "Grüße" : "Grüße ☃"))
        << encoding;
    // Whatever separator mutagen writes between the two artists in this version, the reader must
    // give back two entries.
    EXPECT_EQ(tag.Texts().LeadArtist(), QStringList({"Alpha", "Beta"})) << encoding;
    EXPECT_EQ(tag.Texts().Album(), QStringLiteral("Album"));
    EXPECT_EQ(tag.Texts().TrackNum(), QStringLiteral("3/12"));
    EXPECT_EQ(tag.Texts().ContentType(), QStringList({"Rock"}));
    if (version == 4) EXPECT_EQ(tag.Texts().RecordingTime().date(), QDate(1999, 1, 1));
    else EXPECT_EQ(tag.Texts().Year(), 1999u);
    auto* comment = FindFrameOf<TID3ContentFrame>(&tag, fiComment);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text(), QStringLiteral("Nice"));
    EXPECT_EQ(comment->Language(), QByteArray("eng"));
    EXPECT_EQ(tag.UserDefinedText().Description(), QStringLiteral("key"));
    EXPECT_EQ(tag.UserDefinedText().Value(), QStringLiteral("value"));
    // The writer script builds the picture from 4 leading bytes and 200 zeros, 204 in all.
    EXPECT_EQ(tag.Images().Picture(ptCoverFront).size(), 204);
    EXPECT_EQ(tag.Images().PictureMIMEType(ptCoverFront), QStringLiteral("image/png"));
    // The audio header must be found right after the tag: its size plus the 10-byte tag header.
    EXPECT_EQ(file.AudioInfo().HeaderFoundAt(), tag.TagSize() + 10);
  }
}

// The name generator gives the test instances the readable suffixes "v23" and "v24".
INSTANTIATE_TEST_SUITE_P(Versions, ID3v2Peers, testing::Values(ifv2_3, ifv2_4),
                         [](const auto& info) { return info.param == ifv2_3 ? "v23" : "v24"; });

}  // namespace
