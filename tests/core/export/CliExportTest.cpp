/*
 * Runs the command-line program as a child process against songs in a temporary folder and checks
 * its export, stats, help and error handling through exit status, standard output, standard error
 * and the bytes of the files it writes. Each run gets its own config, state and data folders and a
 * UTF-8 locale. Exports must say how many items were written and refuse outputs that are not plain
 * export files. Paths that name nothing make a command fail without truncating the file it was
 * given. Bad usage exits with status 2.
 */
#include "export/CsvExport.h"

#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct TRun {
  int Status;
  QString Out;
  QString Err;
};

class CliExportTest : public testing::Test {
 protected:
  // Waits up to 60 seconds and returns the exit code with all standard output and error, read as
  // UTF-8.
  TRun Cli(const QStringList& arguments) {
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", FHome.Path("config"));
    environment.insert("XDG_STATE_HOME", FHome.Path("state"));
    environment.insert("XDG_DATA_HOME", FHome.Path("data"));
    environment.insert("LC_ALL", "C.UTF-8");
    run.setProcessEnvironment(environment);
    run.start(SONARIUM_CLI, arguments);
    EXPECT_TRUE(run.waitForFinished(60000));
    return {run.exitCode(), QString::fromUtf8(run.readAllStandardOutput()),
            QString::fromUtf8(run.readAllStandardError())};
  }
  // ABBA and Abba differ only in case, which the stats test expects to count as one artist; the
  // third title has a comma and quotes to test CSV quoting.
  void Songs() {
    WriteSong(FMusic, "Rock/a.mp3", "ABBA", "One");
    WriteSong(FMusic, "Rock/b.mp3", "Abba", "Two");
    WriteSong(FMusic, "Rock/c.mp3", "Queen", "Three, \"quoted\"");
  }
  QString Folder() const { return QDir::cleanPath(FMusic.Path(".")); }
  TTestFolder FHome;
  TTestFolder FMusic;
};

TEST_F(CliExportTest, WritesEachFormatAndSaysHowMany) {
  Songs();
  const QString playlistFolder = FMusic.Path("Lists");
  QDir().mkpath(playlistFolder);
  struct TCase {
    QStringList Options;
    QString File;
    QStringList Lines;  // the file's lines, without their CR LF
  } cases[] = {
      {{}, "Lists/list.csv", {}},
      {{"--format", "m3u"}, "Lists/plain.m3u", {"../Rock/a.mp3", "../Rock/b.mp3", "../Rock/c.mp3"}},
      {{"--format", "m3u", "--absolute"},
       "abs.m3u",
       {Folder() + "/Rock/a.mp3", Folder() + "/Rock/b.mp3", Folder() + "/Rock/c.mp3"}},
      {{"--format", "m3u-extended"},
       "Rock/ext.m3u",
       {"#EXTM3U", "#EXTINF:0,ABBA - One", "./a.mp3", "#EXTINF:0,Abba - Two", "./b.mp3",
        "#EXTINF:0,Queen - Three, \"quoted\"", "./c.mp3"}},
  };
  for (const TCase& c : cases) {
    const QString file = FMusic.Path(c.File);
    const TRun run =
        Cli(QStringList{"export", "--output", file} + c.Options + QStringList{Folder()});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.endsWith("3 items have been exported.\n")) << run.Err.toStdString();
    // sliced(3) drops the three-byte UTF-8 byte order mark; since every line ends in CR LF, the
    // split leaves one empty last entry, which the next line checks and removes.
    QStringList lines = QString::fromUtf8(TTestFolder::Read(file).sliced(3)).split("\r\n");
    EXPECT_EQ(lines.takeLast(), "");
    if (c.Lines.isEmpty()) {
      // The CSV holds what scan prints.
      const QStringList scan = Cli({"scan", Folder()}).Out.split(u'\n', Qt::SkipEmptyParts);
      EXPECT_EQ(lines, scan);
      // Four lines: one header and one for each of the three songs.
      EXPECT_EQ(lines.size(), 4);
    } else {
      EXPECT_EQ(lines, c.Lines) << c.File.toStdString();
    }
  }
}

TEST_F(CliExportTest, AFailedWriteIsNoSuccess) {
  Songs();
  // The parent folder does not exist, so the write fails: status 1, the path in the message, and
  // no count of exported items.
  const QString file = FMusic.Path("missing/list.csv");
  const TRun run = Cli({"export", "--output", file, Folder()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Err.contains(file)) << run.Err.toStdString();
  EXPECT_FALSE(run.Err.contains("exported")) << run.Err.toStdString();
}

TEST_F(CliExportTest, AnOutputThatIsNoExportFileIsRefusedAndLeftAlone) {
  Songs();
  const QString fifo = FMusic.Path("Rock/pipe.m3u");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString song = FMusic.Path("Rock/a.mp3");
  const QByteArray songBytes = TTestFolder::Read(song);
  struct TCase {
    QString Output;
    const char* Reason;
  } cases[] = {{song, "holds MPEG audio"},
               {fifo, "named pipe"},
               {"/dev/null", "device"},
               {"/dev/full", "device"},
               {FMusic.Path("Rock"), "folder"}};
  // The folder listing taken before, to show that no refused run leaves a new or temporary entry
  // in Rock.
  const QStringList before = QDir(FMusic.Path("Rock")).entryList(QDir::AllEntries | QDir::Hidden);
  for (const TCase& c : cases) {
    // Every unsuitable output is tried with each of the three formats.
    for (const char* format : {"csv", "m3u", "m3u-extended"}) {
      SCOPED_TRACE(c.Output.toStdString() + " " + format);
      const TRun run = Cli({"export", "--format", format, "--output", c.Output, Folder()});
      EXPECT_EQ(run.Status, 1);
      EXPECT_TRUE(run.Err.contains("cannot write \"" + c.Output + "\": ")) << run.Err.toStdString();
      EXPECT_TRUE(run.Err.contains(QLatin1String(c.Reason))) << run.Err.toStdString();
      EXPECT_FALSE(run.Err.contains("exported")) << run.Err.toStdString();
    }
  }
  EXPECT_EQ(TTestFolder::Read(song), songBytes);
  // The pipe must still be a pipe and /dev/null still a character device after every run.
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(QDir(FMusic.Path("Rock")).entryList(QDir::AllEntries | QDir::Hidden), before);
}

TEST_F(CliExportTest, APlaylistLeavesOutNamesWithLineBreaksAndSaysSo) {
  Songs();
  // A file name holding a newline cannot be a playlist line, so it is left out with a message, and
  // the run still exits with status 1.
  const QString broken = WriteSong(FMusic, "Rock/two\nlines.mp3", "X", "Y");
  const QString playlist = FMusic.Path("list.m3u");
  const TRun run = Cli({"export", "--format", "m3u", "--output", playlist, Folder()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Err.contains("sonarium-cli: " + broken + ": left out of the playlist"))
      << run.Err.toStdString();
  EXPECT_TRUE(run.Err.endsWith("3 items have been exported.\n")) << run.Err.toStdString();
  // Paths are relative to the playlist's own folder, after the byte order mark, each ending in CR
  // LF.
  EXPECT_EQ(TTestFolder::Read(playlist), "\xEF\xBB\xBFRock/a.mp3\r\nRock/b.mp3\r\nRock/c.mp3\r\n");
}

TEST_F(CliExportTest, NothingToExportAndBadUsage) {
  // An existing folder with no songs gives status 0 and a file holding only the byte order mark
  // and the CSV header.
  const TRun empty = Cli({"export", "--output", FMusic.Path("e.csv"), Folder()});
  EXPECT_EQ(empty.Status, 0);
  EXPECT_EQ(empty.Err, "No item has been exported.\n");
  EXPECT_EQ(TTestFolder::Read(FMusic.Path("e.csv")),
            "\xEF\xBB\xBF" + CsvHeaderLine().toUtf8() + "\r\n");
  // Status 2 for a missing output, an unknown format and an unknown stats table.
  for (const QStringList& arguments :
       {QStringList{"export", Folder()},
        QStringList{"export", "--output", "x", "--format", "pls", Folder()},
        QStringList{"stats", "--table", "albums", Folder()}})
    EXPECT_EQ(Cli(arguments).Status, 2) << arguments.join(u' ').toStdString();
}

// A path that names nothing is an error of every command that reads one, not an empty list,
// and an export that finds nothing leaves the file it was pointed at as it was.
TEST_F(CliExportTest, APathThatNamesNothingFailsAndTruncatesNothing) {
  Songs();
  const QString missing = FMusic.Path("typo");
  const QString dangling = FMusic.Path("dangling");
  const QString loop = FMusic.Path("loop");
  // A link to a path that does not exist, and a link that points at itself.
  ASSERT_EQ(::symlink(FMusic.Path("gone").toUtf8().constData(), dangling.toUtf8().constData()), 0);
  ASSERT_EQ(::symlink(loop.toUtf8().constData(), loop.toUtf8().constData()), 0);
  const QString list = FMusic.Path("list.m3u");
  const QByteArray kept = "#EXTM3U\r\n./Rock/a.mp3\r\n";
  const QStringList commands[] = {{"scan"},
                                  {"fix"},
                                  {"edit", "--set-genre", "Pop"},
                                  {"stats"},
                                  {"export", "--format", "m3u", "--output", list}};
  const struct {
    QString Path;
    const char* Reason;
  } paths[] = {{missing, "no such file or folder"},
               {missing + ".mp3", "no such file or folder"},
               {dangling, "a symbolic link whose target does not exist"},
               {loop, "a loop of symbolic links"}};
  for (const QStringList& command : commands) {
    for (const auto& path : paths) {
      SCOPED_TRACE((command.first() + u' ' + path.Path).toStdString());
      // The playlist is written again before each run, so every command and path is checked
      // against the same content.
      FMusic.Write("list.m3u", kept);
      const TRun run = Cli(command + QStringList{path.Path});
      EXPECT_EQ(run.Status, 1);
      EXPECT_TRUE(run.Err.contains(path.Path + ": " + path.Reason)) << run.Err.toStdString();
      EXPECT_EQ(TTestFolder::Read(list), kept);
    }
  }
  // With a real folder beside it the real one is still read, and the status still tells.
  const TRun both = Cli({"scan", Folder() + "/Rock", missing});
  EXPECT_EQ(both.Status, 1);
  // The Rock folder is still scanned: one header line and three songs, with status 1 because of
  // the missing path.
  EXPECT_EQ(both.Out.count(u'\n'), 4);
  // A folder that exists but holds no song is no error, and still truncates nothing.
  QDir().mkpath(FMusic.Path("empty"));
  const TRun empty = Cli({"export", "--format", "m3u", "--output", list, FMusic.Path("empty")});
  EXPECT_EQ(empty.Status, 0) << empty.Err.toStdString();
  EXPECT_EQ(TTestFolder::Read(list), kept);
}

// ABBA and Abba count as one artist with two tracks, giving two artists in all; no song has a year
// or genre, so every track falls under "<Undefined>" at 100.00 percent.
TEST_F(CliExportTest, StatsPrintsEachTableAsItsExportHoldsIt) {
  Songs();
  struct TCase {
    QStringList Options;
    QString Out;
  } cases[] = {
      {{},
       "\"Statistic\",\"Items\",\"% Items\"\n\"Total number of artists\",\"2\",\"\"\n"
       "\"Total number of albums\",\"2\",\"\"\n\"Total number of tracks\",\"3\",\"\"\n"
       "\"Total number of years\",\"1\",\"\"\n\"Total number of genres\",\"1\",\"\"\n"},
      {{"--table", "artists"},
       "\"Artist\",\"Albums\",\"Tracks\"\n\"ABBA\",\"1\",\"2\"\n\"Queen\",\"1\",\"1\"\n"},
      {{"--table", "years"},
       "\"Year\",\"Tracks\",\"% Tracks\"\n\"<Undefined>\",\"3\",\"100.00\"\n"},
      {{"--table", "genres"},
       "\"Genre\",\"Tracks\",\"% Tracks\"\n\"<Undefined>\",\"3\",\"100.00\"\n"},
  };
  for (const TCase& c : cases) {
    const TRun run = Cli(QStringList{"stats"} + c.Options + QStringList{Folder()});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, c.Out) << c.Options.join(u' ').toStdString();
  }
}

}  // namespace

namespace {

// The help text must list the export and stats usage and the wording of the export count message.
TEST(CliHelp, DescribesExportAndStats) {
  QProcess run;
  run.start(SONARIUM_CLI, {"--help"});
  ASSERT_TRUE(run.waitForFinished(60000));
  const QString help = QString::fromUtf8(run.readAllStandardOutput());
  for (const char* text :
       {"export --output FILE [--format csv|m3u|m3u-extended] [--absolute]",
        "stats [--table summary|artists|years|genres]", "\"N items have been exported.\""})
    EXPECT_TRUE(help.contains(QString::fromUtf8(text))) << text;
}

}  // namespace
