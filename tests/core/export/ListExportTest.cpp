/*
 * Tests TListExport's CSV and M3U output against outside readers. CSV files are read by Python's
 * csv module, run as a separate process, and compared with the rows' own column texts. The CSV
 * tests cover an empty list, a chosen set and order of columns, awkward values, the encoding, the
 * backup kept by a later export, failed writes and a stop requested part way. PlaylistPathLine is
 * checked on its own. PlaylistExportTest then encodes real MP3 files with ffmpeg, tags them with
 * TMP3File, and checks the EXTINF lines, the path lines, and that a TSonariumCore reads written
 * and hand-made playlists back into the same rows.
 */
#include "application/SonariumCore.h"
#include "export/CsvExport.h"
#include "export/ListExport.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include "support/ID3Bytes.h"
#include "support/ListRowFixture.h"
#include "support/Peers.h"
#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The records of a CSV file as Python's csv module reads them, in the encoding its byte order
// mark names (Windows-1252 without one).
QList<QStringList> ReadWithPythonCsv(const QString& path) {
  // The script drops the three-byte mark and decodes as UTF-8, or else decodes as Windows-1252.
  // newline='' lets the csv module treat line breaks inside quoted fields as part of the field. It
  // prints the records as one JSON array of arrays.
  const char* script =
      "import csv, json, sys\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "text = data[3:].decode('utf-8') if data.startswith(b'\\xef\\xbb\\xbf') "
      "else data.decode('cp1252')\n"
      "import io\n"
      "print(json.dumps(list(csv.reader(io.StringIO(text, newline='')))))\n";
  const QByteArray out = RunPeer(kSystemPython, {"-c", script, path});
  QList<QStringList> records;
  // Output that is not a JSON array gives no records, so a failed run shows up as a mismatch in
  // the caller's comparison.
  for (const QJsonValue& record : QJsonDocument::fromJson(out).array()) {
    QStringList fields;
    for (const QJsonValue& field : record.toArray()) fields << field.toString();
    records << fields;
  }
  return records;
}

QStringList Fields(const TListRow& row) {
  QStringList fields;
  // Each default column's Text for the row: the same text the export is expected to write.
  for (const TColumnId id : DefaultColumns()) fields << ListColumn(id).Text(row);
  return fields;
}

// The captions of the columns the list shows until the user picks others: the first ones.
QStringList DefaultCaptions() { return ListColumnCaptions().mid(0, DefaultColumns().size()); }

class ListExportTest : public testing::Test {
 protected:
  TListRow* Add(const TRowValues& values) { return AddRow(FState, values); }
  // FState is declared before FExport, so the state exists when the exporter is built on it.
  TApplicationState FState;
  TListExport FExport{FState};
  TTestFolder FFolder;
};

TEST_F(ListExportTest, AnEmptyListWritesTheHeaderOnly) {
  const QString file = FFolder.Path("list.csv");
  const TExportResult result = FExport.ExportToCSVFile(file);
  EXPECT_EQ(result.Count, 0);
  EXPECT_TRUE(result.WriteError.isEmpty());
  // Even with no rows the file is the mark, the header and one CRLF.
  EXPECT_EQ(TTestFolder::Read(file), "\xEF\xBB\xBF" + CsvHeaderLine().toUtf8() + "\r\n");
  EXPECT_EQ(ReadWithPythonCsv(file), QList<QStringList>{DefaultCaptions()});
}

// The file holds the columns the list shows, in the list's order, and no others.
TEST_F(ListExportTest, TheCsvHoldsTheColumnsGivenInTheirOrder) {
  TListRow* row = Add({.Name = "a.mp3", .Location = "/m", .Artist = "ABBA"});
  row->Data->Audio = TAudioFacts{.DurationMs = 61000, .Bitrate = 160};
  // Columns picks and orders the written columns. A duration of 61000 ms is written as 1:01, and a
  // bitrate of 160 as 160 kbit/s.
  FExport.Columns = {TColumnId::Bitrate, TColumnId::Artist, TColumnId::Name, TColumnId::Duration};
  const QString file = FFolder.Path("list.csv");
  EXPECT_EQ(FExport.ExportToCSVFile(file).Count, 1);
  const QList<QStringList> expected = {{"Bitrate", "Artist", "Name", "Duration"},
                                       {"160 kbit/s", "ABBA", "a.mp3", "1:01"}};
  EXPECT_EQ(ReadWithPythonCsv(file), expected);
}

TEST_F(ListExportTest, PythonReadsEveryValueBackAsItWas) {
  // Commas, quotes, a line break, a character Windows-1252 has and one it lacks.
  const TRowValues rows[] = {
      {.Name = "a, b.mp3", .Location = "/m", .Artist = "Earth, Wind & Fire", .Title = "Sing"},
      {.Name = "say \"hi\".mp3", .Location = "/m", .Artist = "\"Weird Al\"", .Title = "\""},
      {.Name = "c.mp3", .Location = "/m", .Artist = "Café", .Comments = "two\r\nlines"},
      {.Name = "d.mp3", .Location = "/m", .Artist = "Кино", .Title = "Группа крови"}};
  QList<QStringList> expected{DefaultCaptions()};
  // Each row's expected record comes from the list's own column texts, so this test checks quoting
  // and encoding, not formatting.
  for (const TRowValues& values : rows) expected << Fields(*Add(values));
  const QString file = FFolder.Path("list.csv");
  EXPECT_EQ(FExport.ExportToCSVFile(file).Count, 4);
  EXPECT_EQ(ReadWithPythonCsv(file), expected);
}

// Every CSV file is UTF-8 behind a byte order mark, whether or not a code page could hold it.
TEST_F(ListExportTest, EveryCsvFileIsUtf8WithAMark) {
  struct TCase {
    QString Artist;
    QByteArray Holds;  // the artist's bytes
  } cases[] = {{"ABBA", "ABBA"},
               {"Café", "Caf\xC3\xA9"},
               {"Beyoncé €", "Beyonc\xC3\xA9 \xE2\x82\xAC"},
               {"Кино", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"}};
  for (const TCase& c : cases) {
    FState.Rows.Clear();
    Add({.Name = "x.mp3", .Location = "/m", .Artist = c.Artist});
    const QString file = FFolder.Path("enc.csv");
    FExport.ExportToCSVFile(file);
    const QByteArray bytes = TTestFolder::Read(file);
    // Each case must start with the mark and the quoted Name caption, hold the artist's UTF-8
    // bytes inside quotes, and end with a quoted No and CRLF. Exactly two CRLFs mean one header
    // line and one row, with nothing split.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"Name\"")) << c.Artist.toStdString();
    EXPECT_TRUE(bytes.contains("\"" + c.Holds + "\"")) << c.Artist.toStdString();
    EXPECT_TRUE(bytes.endsWith("\"No\"\r\n")) << c.Artist.toStdString();
    EXPECT_EQ(bytes.count("\r\n"), 2) << c.Artist.toStdString();
  }
}

TEST_F(ListExportTest, TheSecondExportKeepsTheFirstAsBackup) {
  Add({.Name = "one.mp3", .Location = "/m"});
  const QString file = FFolder.Path("list.csv");
  FExport.ExportToCSVFile(file);
  const QByteArray first = TTestFolder::Read(file);
  // The first export makes no backup, as there was no earlier file to keep.
  EXPECT_FALSE(QFileInfo::exists(FFolder.Path("list.~csv")));
  Add({.Name = "two.mp3", .Location = "/m"});
  FExport.ExportToCSVFile(file);
  EXPECT_EQ(TTestFolder::Read(FFolder.Path("list.~csv")), first);
  EXPECT_NE(TTestFolder::Read(file), first);
  FExport.ExportToCSVFile(file);  // the backup is replaced by the one before
  // No row was added before the third export, so the file it replaces equals the one it writes,
  // and the backup matches the current file.
  EXPECT_EQ(TTestFolder::Read(FFolder.Path("list.~csv")), TTestFolder::Read(file));
}

TEST_F(ListExportTest, AWriteThatFailsSaysWhy) {
  Add({.Name = "one.mp3", .Location = "/m"});
  QDir().mkpath(FFolder.Path("taken.csv"));
  // One path lies in a folder that does not exist and the other is a folder. Both formats must
  // report an error and leave no regular file at that path.
  for (const QString& file : {FFolder.Path("missing/list.csv"), FFolder.Path("taken.csv")}) {
    const TExportResult csv = FExport.ExportToCSVFile(file);
    EXPECT_FALSE(csv.WriteError.isEmpty()) << file.toStdString();
    const TExportResult m3u = FExport.ExportToM3UFile(file, false, false);
    EXPECT_FALSE(m3u.WriteError.isEmpty()) << file.toStdString();
    EXPECT_FALSE(QFileInfo(file).isFile());
  }
}

TEST_F(ListExportTest, AStoppedExportWritesTheRowsTakenSoFar) {
  for (int i = 0; i < 10; ++i) Add({.Name = QStringLiteral("%1.mp3").arg(i), .Location = "/m"});
  int passes = 0;
  // The test counts calls to the pump as passes. Raising StopRequested in the fourth must leave a
  // count of three, and both flags must be cleared afterwards.
  FExport.EventPump = [this, &passes] {
    if (++passes == 4) FState.Flags.StopRequested = true;  // a click on Yes during the fourth
  };
  const QString file = FFolder.Path("list.csv");
  const TExportResult result = FExport.ExportToCSVFile(file);
  EXPECT_EQ(result.Count, 3);
  EXPECT_EQ(ReadWithPythonCsv(file).size(), 4);
  EXPECT_FALSE(FState.Flags.Processing);
  EXPECT_FALSE(FState.Flags.StopRequested);
}

TEST(PlaylistPathLine, RelativeAndAbsoluteLines) {
  // Relative lines lead from the playlist's folder to the song's: ./ when they are the same
  // folder, folder names going down, and .. for each step up. Absolute lines are the location and
  // the name, with no doubled slash when the location is the root.
  struct TCase {
    const char* Playlist;
    const char* Location;
    bool Absolute;
    const char* Line;
  } cases[] = {
      {"/m/Album", "/m/Album", false, "./Name.mp3"},         // beside the playlist
      {"/m", "/m/Album", false, "Album/Name.mp3"},           // in the parent
      {"/m/Other", "/m/Album", false, "../Album/Name.mp3"},  // in a sibling
      {"/m/a/b", "/m/c/d", false, "../../c/d/Name.mp3"},
      {"/m/Album/cd1", "/m/Album", false, "../Name.mp3"},
      {"/", "/m", false, "m/Name.mp3"},
      {"/m/album", "/m/Album", false, "../Album/Name.mp3"},  // folders differing in case differ
      {"/m/Other", "/m/Album", true, "/m/Album/Name.mp3"},
      {"/m", "/", true, "/Name.mp3"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PlaylistPathLine(c.Playlist, c.Location, "Name.mp3", c.Absolute), c.Line)
        << c.Playlist << " " << c.Location;
}

// Songs made by a real encoder, so a player's parser and ffprobe take them as real.
class PlaylistExportTest : public testing::Test {
 protected:
  QString Encode(const QString& relative, int seconds, const QString& artist, const QString& title,
                 quint32 tlen = 0) {
    const QString path = FMusic.Path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // ffmpeg writes a 330 Hz sine tone of the given length as 64 kbit/s MP3 with no ID3v2 tag of
    // its own. The tag is then written with TMP3File, with TLEN set only when tlen is not zero.
    RunPeer("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=330:duration=%1").arg(seconds), "-c:a",
                       "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", path});
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    tag.Texts().SetLeadArtist({artist});
    tag.Texts().SetTitle(title);
    if (tlen) tag.Texts().SetSongLen(tlen);
    file.CommitID3v2();
    return path;
  }
  static double Ffprobe(const QString& path) {
    return RunPeer("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                               "default=noprint_wrappers=1:nokey=1", path})
        .trimmed()
        .toDouble();
  }
  TSonariumCore::TSetup CoreSetup() {
    TSonariumCore::TSetup setup;
    setup.StoreFile = FHome.Path("settings");
    setup.LogFile = FHome.Path("sonarium.log");
    setup.LoadStoredOptions = false;
    return setup;
  }
  QStringList Names(const TSonariumCore& core) {
    QStringList names;
    for (qsizetype i = 0; i < core.State.Rows.Count(); ++i) {
      const TListRow& row = *core.State.Rows.At(i);
      names << RowFilePath(row);
    }
    return names;
  }
  TTestFolder FHome;
  TTestFolder FMusic;
};

TEST_F(PlaylistExportTest, ExtendedLinesCarryTheLengthArtistAndTitle) {
  const QString plain = Encode("Album/plain.mp3", 7, "Alpha", "One");
  const QString tagged = Encode("Album/tagged.mp3", 3, "Beta", "Two", 12345);
  const QString shortTag = Encode("Album/short.mp3", 4, "", "Three", 999);
  TSonariumCore core(CoreSetup());
  core.Loader.EventPump = nullptr;
  // Three real songs, plus a row whose file does not exist and whose title holds a line break.
  core.Loader.Add({plain, tagged, shortTag});
  AddRow(core.State, {.Name = "gone.mp3",
                      .Location = FMusic.Path("Album"),
                      .Artist = "Gone",
                      .Title = "Far\nAway"});
  TListExport exporter(core.State);
  const QString playlist = FMusic.Path("Album/list.m3u");
  const TExportResult result = exporter.ExportToM3UFile(playlist, true, false);
  EXPECT_EQ(result.Count, 4);
  // sliced(3) drops the byte order mark. One header line plus two lines per song gives nine lines,
  // and the last CRLF leaves an empty piece after them.
  const QStringList lines = QString::fromUtf8(TTestFolder::Read(playlist).sliced(3)).split("\r\n");
  ASSERT_EQ(lines.size(), 10);  // the last line's end leaves an empty piece
  EXPECT_EQ(lines[0], "#EXTM3U");
  EXPECT_EQ(lines[9], "");
  // The length comes from TLEN only when it says more than 999 ms.
  const struct {
    QString Path;
    QString Text;
    int Seconds;  // -1: the audio's own length, checked against ffprobe
  } expected[] = {{plain, ",Alpha - One", -1},
                  {tagged, ",Beta - Two", 12},
                  {shortTag, ", - Three", -1},
                  {FMusic.Path("Album/gone.mp3"), ",Gone - Far Away", 0}};
  for (int i = 0; i < 4; ++i) {
    const QString& extinf = lines[1 + 2 * i];
    ASSERT_TRUE(extinf.startsWith("#EXTINF:")) << extinf.toStdString();
    EXPECT_TRUE(extinf.endsWith(expected[i].Text)) << extinf.toStdString();
    // The seconds sit between #EXTINF:, which is 8 characters long, and the first comma.
    const int seconds = extinf.mid(8, extinf.indexOf(u',') - 8).toInt();
    if (expected[i].Seconds >= 0)
      EXPECT_EQ(seconds, expected[i].Seconds) << extinf.toStdString();
    else
      EXPECT_LE(std::abs(seconds - Ffprobe(expected[i].Path)), 1.0) << extinf.toStdString();
    // The playlist sits in Album beside the songs, so each path line is ./ followed by the file
    // name.
    EXPECT_EQ(lines[2 + 2 * i], "./" + QFileInfo(expected[i].Path).fileName());
  }
}

TEST_F(PlaylistExportTest, WrittenPlaylistsReadBackIntoTheSameRows) {
  const QStringList songs = {Encode("Rock/Café.mp3", 1, "A", "Café"),
                             Encode("Rock/b.mp3", 1, "B", "Two"),
                             Encode("Jazz/Кино.mp3", 1, "C", "Кино")};
  struct TCase {
    QString Playlist;
    bool Extended;
    bool Absolute;
  } cases[] = {{FMusic.Path("Rock/list.m3u"), true, false},
               {FMusic.Path("list.m3u"), false, false},
               {FMusic.Path("Other/list.m3u"), true, false},
               {FMusic.Path("Other/abs.m3u"), false, true}};
  QDir().mkpath(FMusic.Path("Other"));
  for (const TCase& c : cases) {
    TSonariumCore core(CoreSetup());
    core.Loader.EventPump = nullptr;
    core.Loader.Add(songs);
    // These are the row paths before export; reading the playlist in a new core must give the same
    // paths in the same order.
    const QStringList before = Names(core);
    TListExport exporter(core.State);
    ASSERT_EQ(exporter.ExportToM3UFile(c.Playlist, c.Extended, c.Absolute).Count, 3);

    TSonariumCore reader(CoreSetup());
    reader.Loader.EventPump = nullptr;
    reader.Loader.Drop({c.Playlist});
    EXPECT_EQ(Names(reader), before) << c.Playlist.toStdString();

    // Every path line names a file an outside reader finds from the playlist's folder.
    const QString folder = QFileInfo(c.Playlist).absolutePath();
    int paths = 0;
    for (const QString& line :
         QString::fromUtf8(TTestFolder::Read(c.Playlist).sliced(3)).split("\r\n")) {
      if (line.isEmpty() || line.startsWith(u'#')) continue;
      ++paths;
      // A relative line is joined to the playlist's folder, as an outside player would join it.
      // ffprobe must find more than half a second of audio in each one-second song.
      const QString path = QDir::isAbsolutePath(line) ? line : folder + u'/' + line;
      EXPECT_GT(Ffprobe(path), 0.5) << line.toStdString();
    }
    EXPECT_EQ(paths, 3);
  }
}

TEST_F(PlaylistExportTest, TheReaderTakesUtf8AndFallsBackToWindowsCodePage) {
  const QString song = WriteSong(FMusic, "Café.mp3", "A", "T");
  struct TCase {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {{"utf-8", "./Caf\xC3\xA9.mp3\r\n"},
               {"utf-8 with mark", "\xEF\xBB\xBF./Caf\xC3\xA9.mp3\r\n"},
               {"windows-1252", "./Caf\xE9.mp3\r\n"},
               {"windows-1252 after utf-8", "#EXTINF:1,\xC3\xA9 - x\r\n./Caf\xE9.mp3\n"}};
  for (const TCase& c : cases) {
    const QString playlist = FMusic.Write("list.m3u", c.Bytes);
    TSonariumCore core(CoreSetup());
    core.Loader.EventPump = nullptr;
    core.Loader.Drop({playlist});
    EXPECT_EQ(Names(core), QStringList{song}) << c.Name;
  }
}

}  // namespace
