// What TID3v1 writes must read the same in other tag programs, and the other way round.
// Debian's python3-mutagen and id3v2 (id3lib) serve as the independent peers.
#include "components/AnsiCodePage.h"
#include "id3/ID3v1.h"
#include "id3/MP3File.h"

#include "support/Peers.h"
#include "support/TempFiles.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString kPython = kSystemPython;

// Prints the ID3v1 fields of a file as mutagen understands them, as JSON.
const char* const kMutagenReader = R"(
import json, sys
from mutagen.id3 import ParseID3v1
with open(sys.argv[1], 'rb') as f:
    f.seek(-128, 2)
    frames = ParseID3v1(f.read())
def text(key):
    return str(frames[key].text[0]) if key in frames else ''
print(json.dumps({'title': text('TIT2'), 'artist': text('TPE1'), 'album': text('TALB'),
                  'year': text('TDRC'), 'comment': text('COMM'), 'track': text('TRCK'),
                  'genre': frames['TCON'].genres[0] if 'TCON' in frames else ''}))
)";

// Appends a tag made by mutagen from the given values.
const char* const kMutagenWriter = R"(
import sys
from mutagen.id3 import MakeID3v1, TIT2, TPE1, TALB, TDRC, COMM, TRCK, TCON
path, title, artist, album, year, comment, track, genre = sys.argv[1:]
frames = {'TIT2': TIT2(encoding=0, text=title), 'TPE1': TPE1(encoding=0, text=artist),
          'TALB': TALB(encoding=0, text=album), 'TDRC': TDRC(encoding=0, text=year),
          'COMM': COMM(encoding=0, lang='eng', desc='', text=comment),
          'TRCK': TRCK(encoding=0, text=track), 'TCON': TCON(encoding=0, text=genre)}
with open(path, 'ab') as f:
    f.write(MakeID3v1(frames))
)";

struct TValues {
  QString title, artist, album, year, comment;
  int track;
  QString genre;
};

// Latin-1 letters that Windows-1252 shares, so both sides mean the same bytes.
const TValues kValues{QString::fromUtf8("Déjà Vu"), "AC/DC",  "Highway to Hell", "1979",
                      QString::fromUtf8("Remaster é"), 5,   "Hard Rock"};

TEST(ID3v1Peers, MutagenReadsWhatWeWrite) {
  TTestFolder folder;
  const QString path = folder.Write("ours.mp3", AudioBytes(2000));
  TMP3File file;
  file.Open(path);
  TID3v1& tag = file.ID3v1();
  tag.SongName = UnicodeToAnsi(kValues.title);
  tag.Artist = UnicodeToAnsi(kValues.artist);
  tag.Album = UnicodeToAnsi(kValues.album);
  tag.Year = UnicodeToAnsi(kValues.year);
  tag.Comment = UnicodeToAnsi(kValues.comment);
  tag.AlbumTrack = static_cast<quint8>(kValues.track);
  tag.SetGenreAsString(kValues.genre);
  ASSERT_TRUE(file.CommitID3v1());

  const QJsonObject read =
      QJsonDocument::fromJson(RunPeer(kPython, {"-c", kMutagenReader, path})).object();
  EXPECT_EQ(read["title"].toString(), kValues.title);
  EXPECT_EQ(read["artist"].toString(), kValues.artist);
  EXPECT_EQ(read["album"].toString(), kValues.album);
  EXPECT_EQ(read["year"].toString(), kValues.year);
  EXPECT_EQ(read["comment"].toString(), kValues.comment);
  EXPECT_EQ(read["track"].toString(), QString::number(kValues.track));
  EXPECT_EQ(read["genre"].toString(), kValues.genre);
}

void ExpectValues(const QString& path, const TValues& values) {
  TMP3File file;
  file.Open(path);
  const TID3v1& tag = file.ID3v1();
  ASSERT_TRUE(tag.HasTag());
  EXPECT_EQ(AnsiToUnicode(tag.SongName), values.title);
  EXPECT_EQ(AnsiToUnicode(tag.Artist), values.artist);
  EXPECT_EQ(AnsiToUnicode(tag.Album), values.album);
  EXPECT_EQ(AnsiToUnicode(tag.Year), values.year);
  EXPECT_EQ(AnsiToUnicode(tag.Comment), values.comment);
  EXPECT_EQ(tag.AlbumTrack, values.track);
  EXPECT_EQ(tag.GenreAsString(), values.genre);
}

TEST(ID3v1Peers, WeReadWhatMutagenWrites) {
  TTestFolder folder;
  const QString path = folder.Write("mutagen.mp3", AudioBytes(2000));
  RunPeer(kPython, {"-c", kMutagenWriter, path, kValues.title, kValues.artist, kValues.album,
                kValues.year, kValues.comment, QString::number(kValues.track), kValues.genre});
  ExpectValues(path, kValues);
}

TEST(ID3v1Peers, WeReadWhatId3v2Writes) {
  TTestFolder folder;
  const QByteArray audio = AudioBytes(2000);
  const QString path = folder.Write("id3lib.mp3", audio);
  // id3lib stores its arguments' bytes as they come, and arguments reach it as UTF-8: plain
  // ASCII keeps both sides meaning the same characters.
  const TValues values{"Deja Vu", "AC/DC", "Highway to Hell", "1979", "Remaster", 5, "Hard Rock"};
  RunPeer("id3v2", {"--id3v1-only", "-t", values.title, "-a", values.artist, "-A", values.album,
                    "-y", values.year, "-c", values.comment, "-T", QString::number(values.track),
                    "-g", "79", path});
  ExpectValues(path, values);
  EXPECT_EQ(TTestFolder::Read(path).left(audio.size()), audio);
}

}  // namespace
