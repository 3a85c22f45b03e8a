/*
 * Tests how the core fills its list from folders, files and playlists, and how the sonarium-cli
 * tool scans and renames files. A fixture points the XDG config, data and state folders into a
 * private temporary home and writes tagged songs into a music folder. Each test either builds a
 * TSonariumCore on those songs or runs the tool as a child process, reading its exit status,
 * standard output and standard error. The tool's output is checked against what the core builds
 * itself, against stored options, and against files whose paths are not valid UTF-8 or are too
 * long.
 */
#include "application/SonariumCore.h"
#include "catalogue/RowDisplay.h"
#include "export/CsvExport.h"
#include "id3/ID3v2.h"

#include "support/ID3Bytes.h"
#include "support/Peers.h"
#include "support/RawPaths.h"
#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <climits>

namespace {

// A private home for the settings, data and log of one test.
class LoaderTest : public testing::Test {
 protected:
  // Setting the variables before any core is built keeps settings, data and logs of every test
  // inside FHome.
  LoaderTest() {
    qputenv("XDG_CONFIG_HOME", FHome.Path("config").toUtf8());
    qputenv("XDG_DATA_HOME", FHome.Path("data").toUtf8());
    qputenv("XDG_STATE_HOME", FHome.Path("state").toUtf8());
  }
  QString Song(const QString& relative, const QString& artist, const QString& title,
               const QString& track = QString()) {
    return WriteSong(FMusic, relative, artist, title, track);
  }
  // Points the core's settings store and log file at fixed paths under FHome.
  TSonariumCore::TSetup CoreSetup() {
    TSonariumCore::TSetup setup;
    setup.StoreFile = FHome.Path("config/settings");
    setup.LogFile = FHome.Path("state/test.log");
    return setup;
  }
  QStringList Captions(const TSonariumCore& core) const {
    QStringList captions;
    for (qsizetype i = 0; i < core.State.Rows.Count(); ++i)
      captions << RowCaption(*core.State.Rows.At(i));
    return captions;
  }
  // Runs sonarium-cli in folder; its exit status, standard output and standard error.
  struct TRun {
    int Status;
    QString Out;
    QString Err;
  };
  // Waits up to 60 seconds; a timeout fails the test but still returns whatever status and output
  // exist.
  static TRun Cli(const QStringList& arguments, const QString& folder = QString()) {
    QProcess run;
    if (!folder.isEmpty()) run.setWorkingDirectory(folder);
    run.start(SONARIUM_CLI, arguments);
    EXPECT_TRUE(run.waitForFinished(60000));
    return {run.exitCode(), QString::fromUtf8(run.readAllStandardOutput()),
            QString::fromUtf8(run.readAllStandardError())};
  }
  // The file names of the rows sonarium-cli printed; none of them holds a quote.
  static QStringList PrintedNames(const QString& out) {
    QStringList names;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts).mid(1))
      names << line.section(u'"', 1, 1);
    return names;
  }
  TTestFolder FHome;
  TTestFolder FMusic;
  // The music folder with "." resolved away, the form the expected paths below are built from.
  const QString FRoot = QDir::cleanPath(FMusic.Path("."));
};

TEST_F(LoaderTest, BrowseListsTheFolderInSearchOrder) {
  Song("b.mp3", "B", "b");
  Song("a.mp3", "A", "a");
  Song("Sub/c.mp3", "C", "c");
  Song("Sub/Deeper/d.mp3", "D", "d");
  TSonariumCore core(CoreSetup());
  EXPECT_TRUE(core.Loader.BrowseMP3Folder(FMusic.Path(".")));
  EXPECT_EQ(Captions(core), QStringList({"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
  // The status line counts rows and mismatches, and each of the four songs counts as one of each.
  EXPECT_EQ(StatusText(core.State), QStringLiteral("4 file(s) - 4 mismatch(es)"));
  core.Options.LimitSearchDepth = true;
  // With the depth limited to 1, Sub is searched but Sub/Deeper is not, so d.mp3 drops out.
  core.Options.MaxSearchDepth = 1;
  core.Loader.BrowseMP3Folder(FMusic.Path("."));
  EXPECT_EQ(Captions(core), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
  EXPECT_EQ(core.State.MP3FileDataList.Count(), 3) << "browsing again replaces the catalogue";
  EXPECT_FALSE(core.State.Flags.Processing);
}

TEST_F(LoaderTest, OpeningAFileTwiceKeepsOneRow) {
  const QString path = Song("a.mp3", "A", "a");
  TSonariumCore core(CoreSetup());
  // Opening the same path again returns the row already there instead of adding a second row or
  // entry.
  TListRow* first = core.Loader.OpenMP3File(path);
  TListRow* second = core.Loader.OpenMP3File(path);
  EXPECT_EQ(first, second);
  EXPECT_EQ(core.State.Rows.Count(), 1);
  EXPECT_EQ(core.State.MP3FileDataList.Count(), 1);
}

TEST_F(LoaderTest, PlaylistsFillArtistAndTitleFromExtinf) {
  FMusic.Write("untagged.mp3", MpegFrames(3));
  Song("tagged.mp3", "Real", "Name");
  // The playlist gives EXTINF text for an untagged file and a tagged one, then a web address and a
  // missing file, which add no rows.
  FMusic.Write("list.m3u",
               "#EXTM3U\r\n#EXTINF:123,Artist - Song\r\nuntagged.mp3\r\n#EXTINF:5,Whole text\r\n"
               "tagged.mp3\r\nhttp://example.invalid/x.mp3\r\nmissing.mp3\r\n");
  TSonariumCore core(CoreSetup());
  core.Loader.Drop({FMusic.Path("list.m3u")});
  ASSERT_EQ(core.State.Rows.Count(), 2);
  // The EXTINF text before " - " fills the untagged file's Artist column, and its Title column
  // shows the file's base name, while the entry's own tag data stays empty.
  EXPECT_EQ(ColumnText(*core.State.Rows.At(0), TColumnId::Artist), QStringLiteral("Artist"));
  EXPECT_EQ(ColumnText(*core.State.Rows.At(0), TColumnId::Title), QStringLiteral("untagged"));
  EXPECT_EQ(core.State.Rows.At(0)->Data->MP3TagData.Artist, QString())
      << "the entry keeps its values";
  // A file with its own tag shows its tag's artist rather than the EXTINF text.
  EXPECT_EQ(ColumnText(*core.State.Rows.At(1), TColumnId::Artist), QStringLiteral("Real"));
  // Dropping the playlist again still leaves two rows, yet the entry list grows to four, so
  // entries from the earlier drop are kept alongside.
  core.Loader.Drop({FMusic.Path("list.m3u")});
  EXPECT_EQ(core.State.Rows.Count(), 2);
  EXPECT_EQ(core.State.MP3FileDataList.Count(), 4);
}

TEST_F(LoaderTest, ADroppedFolderAfterFilesLeavesOnlyTheFolder) {
  const QString a = Song("a.mp3", "A", "a");
  const QString b = Song("b.mp3", "B", "b");
  Song("Folder/c.mp3", "C", "c");
  TSonariumCore core(CoreSetup());
  // Each dropped folder replaces what came before it and the text file adds nothing, so only the
  // folder's song remains.
  core.Loader.Drop({a, b, FMusic.Path("Folder"), FMusic.Path("nothing.txt")});
  EXPECT_EQ(Captions(core), QStringList({"c.mp3"}));
}

TEST_F(LoaderTest, AFileWithABadFrameStillGetsARow) {
  Song("a.mp3", "A", "a");
  // An encoding byte of 9 is outside the ID3v2 text encodings, so the title frame cannot be read;
  // the artist frame uses encoding 0 with the text "B".
  const QByteArray badEncoding = QByteArray(1, '\x09') + "bad";
  const QByteArray artist = QByteArray(1, '\0') + "B";
  FMusic.Write("broken.mp3",
               Tag(3, Frame(3, "TIT2", badEncoding) + Frame(3, "TPE1", artist)) + MpegFrames(2));
  Song("c.mp3", "C", "c");
  TSonariumCore core(CoreSetup());
  core.Loader.BrowseMP3Folder(FMusic.Path("."));
  // The broken file still gets its row in name order, no failure is recorded, and its readable
  // artist frame is kept.
  EXPECT_EQ(Captions(core), QStringList({"a.mp3", "broken.mp3", "c.mp3"}));
  EXPECT_TRUE(core.Loader.Failures().isEmpty());
  EXPECT_EQ(core.State.Rows.At(1)->Data->MP3TagData.Artist, QStringLiteral("B"));
}

TEST_F(LoaderTest, ScanPrintsTheRowsTheCoreBuilds) {
  Song("Queen - Greatest Hits/01 - Bohemian Rhapsody.mp3", "Queen", "Bohemian Rhapsody", "1");
  Song("Queen - Greatest Hits/x.mp3", "Queen", "Somebody, \"To\" Love", "2/17");
  Song("loose.mp3", QString::fromUtf8("Björk"), "Jóga");
  // The expected output is built in-process: the CSV header, then one line per row of a core that
  // dropped the same folder in mixed naming mode.
  QString expected = CsvHeaderLine() + u'\n';
  {
    TSonariumCore core(CoreSetup());
    core.Options.MP3NameComputing = nmMixed;
    core.Loader.Drop({FMusic.Path(".")});
    for (qsizetype i = 0; i < core.State.Rows.Count(); ++i) expected += CsvRowLine(*core.State.Rows.At(i)) + u'\n';
  }
  QProcess first, second;
  // The tool runs twice, and both runs must print byte-identical output; the summary goes to
  // standard error, not standard output.
  for (QProcess* run : {&first, &second}) {
    run->start(SONARIUM_CLI, {"scan", "--mode", "mixed", FMusic.Path(".")});
    ASSERT_TRUE(run->waitForFinished(60000));
    EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
  }
  const QByteArray out = first.readAllStandardOutput();
  EXPECT_EQ(QString::fromUtf8(out), expected);
  EXPECT_EQ(second.readAllStandardOutput(), out);
  EXPECT_EQ(first.readAllStandardError(), QByteArray("3 file(s) - 3 mismatch(es)\n"));
}

TEST_F(LoaderTest, TheCommandLineToolReadsTheStoredOptions) {
  Song("Queen - Innuendo/01 - Innuendo.mp3", "Queen", "Innuendo", "1");
  TTestFolder config;
  {
    // A settings store written where the tool looks once XDG_CONFIG_HOME points at config, holding
    // the compact naming mode.
    TKelRegistryEnhanced store(config.Path("Corvane/Sonarium/settings"));
    store.Key = QStringLiteral("Software\\Corvane\\Sonarium");
    store.SetValue(QStringLiteral("Options\\MP3NameComputing"), int(nmCompact));
  }
  const QString root = QDir::cleanPath(FMusic.Path("."));
  // Without --mode the stored compact mode names the file "Queen-Innuendo.mp3"; --mode expanded
  // overrides it and gives "Queen - Innuendo.mp3".
  for (const auto& [arguments, name] :
       {std::pair{QStringList{"fix", "--dry-run", root}, QStringLiteral("Queen-Innuendo.mp3")},
        {QStringList{"fix", "--dry-run", "--mode", "expanded", root}, QStringLiteral("Queen - Innuendo.mp3")}}) {
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.Path("."));
    run.setProcessEnvironment(environment);
    run.start(SONARIUM_CLI, arguments);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0);
    const QString target = QStringLiteral("-> ") + root + QStringLiteral("/Queen - Innuendo/") + name;
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_TRUE(out.contains(target)) << out.toStdString();
  }
}

TEST_F(LoaderTest, TheCommandLineToolReportsAnUnknownStoredModeAndNamesAsMixed) {
  Song("Queen - Innuendo/01 - Innuendo.mp3", "Queen", "Innuendo", "1");
  TTestFolder config;
  {
    TKelRegistryEnhanced store(config.Path("Corvane/Sonarium/settings"));
    store.Key = QStringLiteral("Software\\Corvane\\Sonarium");
    // A stored value that names no mode; the tool must report it on standard error and carry on in
    // mixed mode.
    store.SetValue(QStringLiteral("Options\\MP3NameComputing"), 9);
  }
  const QString root = QDir::cleanPath(FMusic.Path("."));
  QProcess run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.Path("."));
  run.setProcessEnvironment(environment);
  run.start(SONARIUM_CLI, {"fix", "--dry-run", root});
  ASSERT_TRUE(run.waitForFinished(60000));
  EXPECT_EQ(run.exitCode(), 0);
  const QString err = QString::fromUtf8(run.readAllStandardError());
  EXPECT_TRUE(err.contains(QStringLiteral("naming mode 9"))) << err.toStdString();
  // Without an album the folder cannot be the album's: Mixed expands the name (Folded would
  // keep "01 - Innuendo.mp3").
  const QString out = QString::fromUtf8(run.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("-> ") + root + "/Queen - Innuendo/Queen - Innuendo.mp3"))
      << out.toStdString();
}

TEST_F(LoaderTest, FixDryRunPrintsThePlanAndWritesNothing) {
  const QString path = Song("old.mp3", "Band", "tune", "3/9");
  // The file's bytes before the dry run, compared afterwards to show that nothing was written.
  const QByteArray before = TTestFolder::Read(path);
  QProcess run;
  const QString root = QDir::cleanPath(FMusic.Path("."));
  run.start(SONARIUM_CLI, {"fix", "--dry-run", "--mode", "expanded", "--format-title", root});
  ASSERT_TRUE(run.waitForFinished(60000));
  EXPECT_EQ(run.exitCode(), 0);
  // The plan lists the source, the target after "->" and every tag field. --format-title turns
  // "tune" into "Tune", and the track "3/9" becomes "3".
  EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()),
            root + "/old.mp3\n  -> " + root + "/Band - Tune.mp3\n  Artist: Band\n  Title: Tune\n"
                "  Track Number: 3\n  Album Title: \n  Year: \n  Genre: \n  Comments: \n");
  EXPECT_EQ(TTestFolder::Read(path), before);
}

TEST_F(LoaderTest, ScanReportsBadUsageAndUnreadableFiles) {
  TRawFiles raw(FRoot);
  // A file name holding a byte that is not valid UTF-8, which makes scanning the whole folder end
  // with status 1.
  raw.Write({"caf\xe9.mp3"}, MpegFrames(2));
  const struct {
    QStringList arguments;
    int status;
  } cases[] = {{{"scan"}, 2},
               {{"scan", "--mode", "sideways", FMusic.Path(".")}, 2},
               {{"scan", "--max-depth", "-1", FMusic.Path(".")}, 2},
               {{"scan", "--recursive", "--no-recursive", FMusic.Path(".")}, 2},
               {{"scan", "--bogus", FMusic.Path(".")}, 2},
               {{"scan", FMusic.Path(".")}, 1},
               // A path that names nothing is no empty library.
               {{"scan", "--mode", "2", FMusic.Path("nothing-here")}, 1}};
  // Usage errors end with status 2. A folder holding the unreadable file, or a path that does not
  // exist with an accepted mode, ends with 1. Each run writes something to standard error.
  for (const auto& c : cases) {
    QProcess run;
    run.start(SONARIUM_CLI, c.arguments);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), c.status) << c.arguments.join(' ').toStdString();
    EXPECT_FALSE(run.readAllStandardError().isEmpty());
  }
}

TEST_F(LoaderTest, TheCommandLineListsTheFilesOfEveryPathGiven) {
  Song("one/a.mp3", "A", "a");
  Song("two/b.mp3", "B", "b");
  Song("two/sub/c.mp3", "C", "c");
  const QString loose = Song("d.mp3", "D", "d");
  const struct {
    QStringList paths;
    QStringList names;
  } cases[] = {
      {{"one", "two"}, {"a.mp3", "b.mp3", "c.mp3"}},
      {{"two", "one"}, {"b.mp3", "c.mp3", "a.mp3"}},
      {{"d.mp3", "one"}, {"d.mp3", "a.mp3"}},
      // A folder inside another, or named twice, adds no second row.
      {{"two/sub", "two", "two"}, {"c.mp3", "b.mp3"}},
  };
  for (const auto& c : cases) {
    QStringList arguments{"scan"};
    // Each path is joined to the music folder's root, so the tool gets absolute paths.
    for (const QString& path : c.paths) arguments << FRoot + u'/' + path;
    const TRun run = Cli(arguments);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    // Rows follow the order of the paths given, and the summary counts each file once.
    EXPECT_EQ(PrintedNames(run.Out), c.names) << c.paths.join(u' ').toStdString();
    EXPECT_EQ(run.Err, QStringLiteral("%1 file(s) - %1 mismatch(es)\n").arg(c.names.size()));
  }
  // A drop keeps its way: each folder replaces what came before it.
  TSonariumCore core(CoreSetup());
  core.Loader.Drop({loose, FRoot + "/one", FRoot + "/two"});
  EXPECT_EQ(Captions(core), QStringList({"b.mp3", "c.mp3"}));
  // Add keeps the rows already shown and appends the new folder's files after them.
  core.Loader.Add({FRoot + "/one"});
  EXPECT_EQ(Captions(core), QStringList({"b.mp3", "c.mp3", "a.mp3"}));
}

TEST_F(LoaderTest, ARelativePathCountsFromTheCurrentFolder) {
  Song("Band/-rf.mp3", "Band", "Tune");
  // "--" ends the options, so "-rf.mp3" is a file name relative to the Band folder the tool runs
  // in. The CSV line prints it with a leading apostrophe and gives its folder as an absolute path.
  const TRun scan = Cli({"scan", "--mode", "expanded", "--", "-rf.mp3"}, FRoot + "/Band");
  EXPECT_EQ(scan.Status, 0) << scan.Err.toStdString();
  EXPECT_TRUE(
      scan.Out.contains(QStringLiteral("\"'-rf.mp3\",\"%1/Band\",\"Band - Tune.mp3\"").arg(FRoot)))
      << scan.Out.toStdString();
  const TRun fix =
      Cli({"fix", "--mode", "expanded", "--", "./-rf.mp3", "../Band/"}, FRoot + "/Band");
  EXPECT_EQ(fix.Status, 0) << fix.Err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(FRoot + "/Band/-rf.mp3"));
  EXPECT_TRUE(QFileInfo::exists(FRoot + "/Band/Band - Tune.mp3"));
  EXPECT_EQ(PrintedNames(fix.Out), QStringList({"Band - Tune.mp3"}));
}

TEST_F(LoaderTest, FilesNoPathReachesAreReportedAndLeftAlone) {
  Song("ok.mp3", "Band", "Tune");
  TRawFiles raw(FRoot);
  const QByteArray audio = MpegFrames(3);
  const QList<QByteArray> badName{"caf\xe9.mp3"};
  const QList<QByteArray> badFolder{"d\xff", "x.mp3"};
  // Folders nested until the path passes PATH_MAX, with a song at the bottom.
  const QList<QByteArray> deep = LongFolders(FRoot, PATH_MAX) + QList<QByteArray>{"deep.mp3"};
  const QString badNamePath = raw.Write(badName, audio);
  const QString badFolderPath = raw.Write(badFolder, audio);
  const QString deepPath = raw.Write(deep, audio);
  // The loader reports the failures in this order: the bad file name, the long path, then the bad
  // folder name.
  const QList<TFileFailure> expected{
      {badNamePath, "the file name is not valid UTF-8"},
      {deepPath, "the path is too long"},
      {badFolderPath, "a folder name in the path is not valid UTF-8"}};

  TSonariumCore core(CoreSetup());
  core.Loader.BrowseMP3Folder(FRoot);
  EXPECT_EQ(Captions(core), QStringList({"ok.mp3"}));
  ASSERT_EQ(core.Loader.Failures().size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(core.Loader.Failures()[i].FileName, expected[i].FileName);
    EXPECT_EQ(core.Loader.Failures()[i].Message, expected[i].Message);
  }

  const TRun fix = Cli({"fix", "--mode", "expanded", FRoot});
  // The tool still renames the readable song, yet exits with 1 and prints one prefixed line per
  // failure on standard error.
  EXPECT_EQ(fix.Status, 1);
  EXPECT_EQ(PrintedNames(fix.Out), QStringList({"Band - Tune.mp3"}));
  for (const TFileFailure& failure : expected) {
    EXPECT_TRUE(
        fix.Err.contains("sonarium-cli: " + failure.FileName + ": " + failure.Message + "\n"))
        << fix.Err.toStdString();
  }
  // Every unreachable file keeps its audio bytes unchanged.
  for (const auto& pieces : {badName, badFolder, deep}) EXPECT_EQ(raw.Read(pieces), audio);
  EXPECT_TRUE(QFileInfo::exists(FRoot + "/Band - Tune.mp3"));
}

TEST_F(LoaderTest, APlaylistReportsEveryEntryItCannotOpen) {
  FMusic.Write("here.mp3", MpegFrames(3));
  QDir().mkpath(FMusic.Path("Album"));
  const QString playlist = FMusic.Write(
      "list.m3u",
      "#EXTM3U\r\n#EXTINF:1,A - B\r\nhere.mp3\r\nmissing.mp3\r\nC:\\Music\\song.mp3\r\n"
      "http://example.invalid/a.mp3\r\nhttps://example.invalid/b.mp3\r\nAlbum\r\n"
      "#EXTGRP:Rock\r\n\r\n/dev/null\r\n");
  const QStringList expected = {
      "line 4, \"missing.mp3\": no such file",
      "line 5, \"C:\\Music\\song.mp3\": a Windows path, which names no file here",
      "line 6, \"http://example.invalid/a.mp3\": a web address, not a file",
      "line 7, \"https://example.invalid/b.mp3\": a web address, not a file",
      "line 8, \"Album\": a folder, not a file",
      "line 11, \"/dev/null\": not a regular file"};

  TSonariumCore core(CoreSetup());
  // Each failure names the playlist as its file, and the loader's count of unresolved entries
  // matches their number.
  const TCommandOutcome outcome = core.Loader.Drop({playlist});
  EXPECT_EQ(Captions(core), QStringList{"here.mp3"});
  QStringList messages;
  for (const TFileFailure& failure : outcome.Failures) {
    EXPECT_EQ(failure.FileName, playlist);
    messages << failure.Message;
  }
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(core.Loader.UnresolvedPlaylistEntries(), expected.size());

  // The tool reports the same six messages, each prefixed with its name and the playlist, exits
  // with 1 and still prints the one good row.
  const TRun run = Cli({"scan", playlist});
  EXPECT_EQ(run.Status, 1);
  for (const QString& message : expected)
    EXPECT_TRUE(run.Err.contains("sonarium-cli: " + playlist + ": " + message + "\n"))
        << run.Err.toStdString();
  EXPECT_EQ(PrintedNames(run.Out), QStringList{"here.mp3"});

  // A playlist that does not exist gives a single read failure and sets the unresolved count back
  // to 0, so the count covers only the latest drop.
  const TCommandOutcome gone = core.Loader.Drop({FMusic.Path("gone.m3u")});
  ASSERT_EQ(gone.Failures.size(), 1);
  EXPECT_TRUE(gone.Failures[0].Message.startsWith("cannot read the playlist"));
  EXPECT_EQ(core.Loader.UnresolvedPlaylistEntries(), 0);
}

}  // namespace
