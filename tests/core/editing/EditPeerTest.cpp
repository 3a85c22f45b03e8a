// What `sonarium-cli edit` writes is what other programs read, and the audio stays as it was.
#include "editing/BulkEdit.h"
#include "support/ID3Bytes.h"
#include "support/Peers.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The list's tag columns as mutagen reads them: artist, title, track, album, year, genre,
// comments, cover art.
const char* const kReader = R"(
import json, sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
def first(key):
    return str(tag[key].text[0]) if key in tag and tag[key].text else ''
track = first('TRCK').split('/')[0]
genres = tag['TCON'].genres if 'TCON' in tag else []
pics = [p for p in tag.getall('APIC') if p.type == 3]
comms = [c for c in tag.getall('COMM') if not c.desc.startswith('iTun')]
print(json.dumps([first('TPE1'), first('TIT2'), '' if track == '0' else track, first('TALB'),
                  first('TDRC')[:4], genres[0] if genres else '',
                  comms[0].text[0] if comms and comms[0].text else '',
                  'Yes (' + pics[-1].mime + ')' if pics else 'No']))
)";

struct TRun {
  int ExitCode;
  QStringList Lines;  // standard output, the header first
  QString Errors;
};

TRun RunCli(const TTestFolder& home, const QStringList& arguments) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home.Path("config"));
  env.insert("XDG_DATA_HOME", home.Path("data"));
  env.insert("XDG_STATE_HOME", home.Path("state"));
  env.insert("XDG_RUNTIME_DIR", home.Path("."));
  QProcess cli;
  cli.setProcessEnvironment(env);
  cli.start(SONARIUM_CLI, arguments);
  EXPECT_TRUE(cli.waitForFinished(60000));
  return {cli.exitCode(),
          QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
          QString::fromUtf8(cli.readAllStandardError())};
}

QStringList CsvFields(const QString& line) {
  return line.mid(1, line.size() - 2).split(QStringLiteral("\",\""));
}

QString DecodedAudio(const QString& path) {
  return QString::fromUtf8(
             RunPeer("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"}))
      .trimmed();
}

QByteArray T(int major, const char* id, const QByteArray& text) {
  return Frame(major, id, QByteArray(1, major == 4 ? '\3' : '\0') + text);
}

TEST(EditPeers, MutagenReadsWhatTheListShowsAfterEveryKindOfEdit) {
  TTestFolder home;
  const QString root = home.Path("music");
  QDir().mkpath(root + "/One");
  QDir().mkpath(root + "/Two");
  const QByteArray first = T(3, "TPE1", "Artist") + T(3, "TIT2", "Song [Edit]") +
                           T(3, "TRCK", "3/9") + T(3, "TALB", "Album") + T(3, "TYER", "2001") +
                           T(3, "TCON", "(17)") + Frame(3, "COMM", QByteArray("\0eng\0note", 9)) +
                           Frame(3, "COMM", QByteArray("\0engiTunNORM\0 00", 16)) +
                           Frame(3, "APIC", QByteArray("\0image/png\0\3\0", 13) + "png bytes");
  const QByteArray second = T(4, "TPE1", QString::fromUtf8("Ärtist").toUtf8()) +
                            T(4, "TIT2", QString::fromUtf8("ÉTÉ [X]").toUtf8()) +
                            T(4, "TRCK", "7") + T(4, "TCON", QByteArray("Pop\0Jazz", 8)) +
                            T(4, "TDRC", "1999");
  QByteArray audio = MpegFrames(30);
  home.Write("music/One/a.mp3",
             Tag(3, first, 20) + audio + V1Block("Song [Edit]", "Artist", "Album", "2001"));
  audio[200] = 'x';
  home.Write("music/Two/b.mp3", Tag(4, second, 0) + audio);
  home.Write("music/One/Cover.jpg", "jpeg picture");
  const QStringList paths = {root + "/One/a.mp3", root + "/Two/b.mp3"};
  QStringList audioBefore;
  for (const QString& path : paths) audioBefore << DecodedAudio(path);

  const QStringList edits[] = {
      {"--brackets"},        {"--add-suffix", "(Demo)"}, {"--clear", "title-suffix"},
      {"--lowercase-title"}, {"--set-genre", "Blues"},   {"--clear", "genre"},
      {"--clear", "track"},  {"--clear", "comments"},    {"--embed-cover"},
      {"--clear", "cover"}};
  for (const QStringList& edit : edits) {
    const TRun run =
        RunCli(home, QStringList{"edit"} + edit + QStringList{"--preserve-times", root});
    const std::string what = edit.join(u' ').toStdString();
    // The second folder has no picture: that file is named, the other one gets its cover.
    const bool leftWithoutCover = edit == QStringList{"--embed-cover"};
    EXPECT_EQ(run.ExitCode, leftWithoutCover ? 1 : 0) << what << run.Errors.toStdString();
    if (leftWithoutCover)
      EXPECT_TRUE(run.Errors.contains("/Two/b.mp3: " + QString::fromLatin1(kNoPictureBeside)))
          << run.Errors.toStdString();
    ASSERT_EQ(run.Lines.size(), 3) << what;
    for (int i = 1; i < run.Lines.size(); ++i) {
      const QStringList row = CsvFields(run.Lines[i]);
      const QString path = row[1] + u'/' + row[0];
      const QJsonArray read =
          QJsonDocument::fromJson(RunPeer(kSystemPython, {"-c", kReader, path})).array();
      QStringList values;
      for (const QJsonValue& v : read) values << v.toString();
      EXPECT_EQ(values, row.mid(4, 8)) << what << ": " << path.toStdString();
      EXPECT_EQ(DecodedAudio(path), audioBefore[paths.indexOf(path)]) << what;
    }
  }
  // Where the edits have brought the files, as the last list showed them.
  const TRun last = RunCli(home, {"scan", root});
  ASSERT_EQ(last.Lines.size(), 3);
  EXPECT_EQ(CsvFields(last.Lines[1]).mid(4, 8),
            QStringList({"Artist", "song (edit)", "", "Album", "2001", "", "", "No"}));
  EXPECT_EQ(CsvFields(last.Lines[2]).mid(4, 8),
            QStringList({QString::fromUtf8("Ärtist"), QString::fromUtf8("été (x)"), "", "", "1999",
                         "Jazz", "", "No"}));
}

// Reading the list's columns of a file whose only tag was ID3v1, then writing one frame into a
// new ID3v2 tag, must not leave a tag that says less than the list did.
TEST(EditPeers, AnEditThatCreatesTheTagStartsItWithTheValuesTheRowShows) {
  const struct {
    QStringList edit;
    QStringList expected;  // artist, title, track, album, year, genre, comments, cover art
  } cases[] = {
      {{"--add-suffix", "(Live)"}, {"Artist", "Title (Live)", "7", "Album", "1999", "Rock", "note", "No"}},
      {{"--set-genre", "Jazz"}, {"Artist", "Title", "7", "Album", "1999", "Jazz", "note", "No"}},
      {{"--embed-cover"}, {"Artist", "Title", "7", "Album", "1999", "Rock", "note", "Yes (image/jpeg)"}},
  };
  const char* const hasTrackFrame = R"(
import sys
from mutagen.id3 import ID3
print('TRCK' in ID3(sys.argv[1]))
)";
  for (const auto& c : cases) {
    TTestFolder home;
    QDir().mkpath(home.Path("music"));
    const QString path = home.Write(
        "music/Artist - Title.mp3", MpegFrames(10) + V1Block("Title", "Artist", "Album", "1999", "note", 7, 17));
    home.Write("music/cover.jpg", "jpeg picture");
    const std::string what = c.edit.join(u' ').toStdString();
    const TRun run = RunCli(home, QStringList{"edit"} + c.edit + QStringList{home.Path("music")});
    EXPECT_EQ(run.ExitCode, 0) << what << run.Errors.toStdString();
    const QJsonArray read = QJsonDocument::fromJson(RunPeer(kSystemPython, {"-c", kReader, path})).array();
    QStringList values;
    for (const QJsonValue& v : read) values << v.toString();
    EXPECT_EQ(values, c.expected) << what;
    EXPECT_EQ(RunPeer(kSystemPython, {"-c", hasTrackFrame, path}).trimmed(), "True") << what;
  }
}

// Clearing what such a file's ID3v1 tag holds creates no ID3v2 tag, and no track 0 either.
TEST(EditPeers, ClearingTheTrackOfAnID3v1OnlyFileCreatesNoTag) {
  TTestFolder home;
  QDir().mkpath(home.Path("music"));
  const QString path = home.Write(
      "music/Artist - Title.mp3", MpegFrames(10) + V1Block("Title", "Artist", "Album", "1999", "note", 7, 17));
  const TRun run = RunCli(home, {"edit", "--clear", "track", home.Path("music")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  const QByteArray bytes = TTestFolder::Read(path);
  EXPECT_FALSE(bytes.startsWith("ID3"));
  EXPECT_EQ(bytes.right(128), V1Block("Title", "Artist", "Album", "1999", "note", 0, 17));
}

// An empty track number is no frame: a "0" shows as track 0 in players.
TEST(EditPeers, TheFixWritesNoTrackZero) {
  TTestFolder home;
  QDir().mkpath(home.Path("music"));
  home.Write("music/x.mp3", Tag(3, T(3, "TPE1", "Artist") + T(3, "TIT2", "Song"), 16) + MpegFrames(5));
  const TRun run = RunCli(home, {"fix", home.Path("music")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  const QStringList files = QDir(home.Path("music")).entryList({"*.mp3"}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QByteArray bytes = TTestFolder::Read(home.Path("music/") + files[0]);
  EXPECT_TRUE(bytes.contains("TIT2")) << "the fix wrote no tag";
  EXPECT_FALSE(bytes.contains("TRCK"));
}

TEST(EditPeers, ExitStatusAndOneLinePerFailedFile) {
  TTestFolder home;
  QDir().mkpath(home.Path("music"));
  home.Write("music/good.mp3", Tag(3, T(3, "TIT2", "Good"), 16) + MpegFrames(3));
  home.Write("music/no audio.mp3", Tag(3, T(3, "TIT2", "Bad"), 16));
  const TRun run = RunCli(home, {"edit", "--set-genre", "Jazz", home.Path("music")});
  EXPECT_EQ(run.ExitCode, 1);
  const QStringList errors = run.Errors.split(u'\n', Qt::SkipEmptyParts).filter("sonarium-cli:");
  ASSERT_EQ(errors.size(), 1) << run.Errors.toStdString();
  EXPECT_TRUE(errors[0].contains("no audio.mp3: no MPEG audio found")) << errors[0].toStdString();
  ASSERT_EQ(run.Lines.size(), 3);
  EXPECT_EQ(CsvFields(run.Lines[1])[9], "Jazz");
  EXPECT_EQ(CsvFields(run.Lines[2])[9], "");

  const QStringList usage[] = {{"edit", home.Path("music")},
                               {"edit", "--brackets", "--lowercase-title", home.Path("music")},
                               {"edit", "--clear", "artist", home.Path("music")},
                               {"edit", "--set-genre", "A", "--set-genre", "B", home.Path("music")},
                               {"edit", "--brackets"}};
  for (const QStringList& arguments : usage)
    EXPECT_EQ(RunCli(home, arguments).ExitCode, 2) << arguments.join(u' ').toStdString();
}

}  // namespace
