/*
 * Checks where an export may write. Each test builds files in a TTestFolder and runs TListExport's
 * CSV and M3U exports on a TApplicationState whose rows name songs in that folder. A target that
 * holds MPEG audio, is a listed song under any name or link, or is a folder, pipe, socket or
 * device must be refused with a reason and left as it was, with no backup or temporary file
 * appearing. A regular file is replaced and its earlier content kept under BackupFileName's name,
 * while anything at that name that is no earlier export stays untouched. Playlists leave out names
 * that would break the M3U format, and what they hold reads back through the core's loader.
 */
#include "application/SonariumCore.h"
#include "components/KelCommonUnit.h"
#include "export/ExportTarget.h"
#include "export/ListExport.h"

#include "support/ID3Bytes.h"
#include "support/ListRowFixture.h"
#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

// What a name is on disk: its kind and, for a regular file, its bytes.
QByteArray Snapshot(const QString& path) {
  // lstat looks at the name itself, so a link is reported as a link and its target is never read.
  // A name that does not exist gives (none), so a test can also see that no file was made.
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "(none)";
  if (S_ISLNK(st.st_mode)) return "link to " + QFile::encodeName(QFile::symLinkTarget(path));
  if (S_ISDIR(st.st_mode))
    return "folder: " +
           QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u',').toUtf8();
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "device";
  // Anything else is read as a regular file and compared by its bytes.
  return TTestFolder::Read(path);
}

// A socket bound to a name in the file system, for as long as the object lives.
class TBoundSocket {
 public:
  explicit TBoundSocket(const QString& path) : FFd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and at most one byte less than sun_path is copied, so the path
    // always ends in a zero; a longer path is cut short and bind then uses the shorter name.
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(),
                 sizeof(address.sun_path) - 1);
    // Bound stays false if either socket or bind fails; the test asserts it before counting on the
    // socket being there.
    FBound =
        FFd >= 0 && ::bind(FFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~TBoundSocket() {
    if (FFd >= 0) ::close(FFd);
  }
  TBoundSocket(const TBoundSocket&) = delete;
  TBoundSocket& operator=(const TBoundSocket&) = delete;
  bool Bound() const { return FBound; }

 private:
  int FFd;
  bool FBound = false;
};

class ExportTargetTest : public testing::Test {
 protected:
  ExportTargetTest() {
    // Two rows go in: a real song and a file holding plain text. Both are listed, so a target
    // naming either one must be refused.
    FSong = WriteSong(FFolder, "d/song.mp3", "Artist", "Title");
    FFolder.Write("d/broken.mp3", "a listed file whose audio is gone");
    for (const char* name : {"song.mp3", "broken.mp3"})
      AddRow(FState, {.Name = name, .Location = FFolder.Path("d"), .Artist = "A"});
  }
  QStringList Folder() const {
    // Hidden entries are listed too, so a backup or temporary file whose name starts with a dot
    // would still change the listing.
    return QDir(FFolder.Path("d"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }
  TApplicationState FState;
  TTestFolder FFolder;
  QString FSong;
};

TEST_F(ExportTargetTest, RefusesEveryTargetThatIsNoExportFileAndChangesNothing) {
  const QString d = FFolder.Path("d");
  // An MP3 the list does not hold, behind a tag larger than any search window, named as a list.
  FFolder.Write("d/tagged.csv", Tag(3, Frame(3, "TIT2", "\x03x"), 200000) + MpegFrames(4));
  // hard.csv is a second name for broken.mp3. The refusal must come from the file being a listed
  // song, not from its name.
  ASSERT_EQ(::link(QFile::encodeName(d + "/broken.mp3").constData(),
                   QFile::encodeName(d + "/hard.csv").constData()),
            0);
  ASSERT_TRUE(QFile::link(d + "/broken.mp3", d + "/soft.m3u"));
  QDir().mkpath(d + "/folder.csv");
  ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/pipe.m3u").constData(), 0600), 0);
  const TBoundSocket socket(d + "/socket.csv");
  ASSERT_TRUE(socket.Bound());
  struct TCase {
    QString Path;
    const char* Reason;
  } cases[] = {
      {FSong, "holds MPEG audio"},
      {d + "/tagged.csv", "holds MPEG audio"},
      {d + "/broken.mp3", "one of the listed MP3 files"},
      {d + "/hard.csv", "one of the listed MP3 files"},
      {d + "/soft.m3u", "one of the listed MP3 files"},
      {d + "/folder.csv", "folder"},
      {d + "/pipe.m3u", "named pipe"},
      {d + "/socket.csv", "socket"},
      {"/dev/null", "device"},
  };
  const QStringList folderBefore = Folder();
  for (const TCase& c : cases) {
    const QByteArray before = Snapshot(c.Path);
    // Format 0 is the CSV export; 1 and 2 are the M3U export, plain and extended, both with
    // relative lines.
    for (int format = 0; format < 3; ++format) {
      SCOPED_TRACE(c.Path.toStdString() + " format " + std::to_string(format));
      TListExport exporter(FState);
      const TExportResult result = format == 0
                                       ? exporter.ExportToCSVFile(c.Path)
                                       : exporter.ExportToM3UFile(c.Path, format == 2, false);
      EXPECT_TRUE(result.WriteError.contains(QLatin1String(c.Reason)))
          << result.WriteError.toStdString();
      EXPECT_EQ(result.Count, 0);
      // The snapshot taken before the loop must match after every attempt, and Processing must be
      // cleared even on a refusal.
      EXPECT_EQ(Snapshot(c.Path), before);
      EXPECT_EQ(Folder(), folderBefore) << "no backup, no temporary file";
      EXPECT_FALSE(FState.Flags.Processing);
    }
  }
}

TEST_F(ExportTargetTest, ReplacesARegularFileAndMakesNewOnes) {
  FFolder.Write("d/old.csv", "an earlier export\r\n");
  // song.mp3.csv and new.mp3 look like song names but are not listed and hold no audio, so they
  // may be written; old.csv already exists and is replaced.
  for (const QString& name : {"old.csv", "new.csv", "song.mp3.csv", "new.mp3"}) {
    const QString path = FFolder.Path("d/" + name);
    EXPECT_TRUE(ExportTargetRefusal(path, FState.Rows).isEmpty()) << name.toStdString();
    TListExport exporter(FState);
    const TExportResult result = exporter.ExportToCSVFile(path);
    EXPECT_TRUE(result.WriteError.isEmpty()) << result.WriteError.toStdString();
    EXPECT_EQ(result.Count, 2);
    // Each export starts with the UTF-8 byte order mark followed by the quoted first caption.
    EXPECT_TRUE(TTestFolder::Read(path).startsWith("\xEF\xBB\xBF\"Name\""));
  }
  // The earlier content of old.csv now sits under old.~csv.
  EXPECT_EQ(TTestFolder::Read(FFolder.Path("d/old.~csv")), "an earlier export\r\n");
}

TEST_F(ExportTargetTest, TheBackupKeepsAnEarlierExportNeverASong) {
  // Whatever holds the backup's name that is no earlier export stays as it was.
  const QString d = FFolder.Path("d");
  struct TCase {
    const char* What;
    std::function<void(const QString&)> Make;
  } cases[] = {
      {"a song",
       [](const QString& path) { QFile::copy(path.section(u'/', 0, -2) + "/song.mp3", path); }},
      {"a pipe", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
      {"a folder", [](const QString& path) { QDir().mkpath(path); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const QString list = d + "/list.csv";
    const QString backup = BackupFileName(list);
    // The list and anything at the backup name are removed first. Each case then starts from an
    // earlier export plus the one thing Make puts at the backup name.
    QFile::remove(list);
    QFile::remove(backup);
    QDir(backup).removeRecursively();
    FFolder.Write("d/list.csv", "an earlier export\r\n");
    c.Make(backup);
    const QByteArray before = Snapshot(backup);
    TListExport exporter(FState);
    const TExportResult result = exporter.ExportToCSVFile(list);
    EXPECT_TRUE(result.WriteError.isEmpty()) << result.WriteError.toStdString();
    EXPECT_EQ(result.Count, 2);
    EXPECT_EQ(Snapshot(backup), before);
  }
  // And a song is never backed up: an export onto one is refused before that.
  TListExport exporter(FState);
  // FSong is a listed song, so the export is refused before anything is renamed, and no backup of
  // it appears.
  EXPECT_FALSE(exporter.ExportToCSVFile(FSong).WriteError.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(BackupFileName(FSong)));
}

TEST(PlaylistLines, NamesThatCannotStandInAPlaylistAreLeftOutAndReported) {
  TTestFolder home, music;
  struct TCase {
    QString Name;
    const char* Reason;  // empty: written
  } cases[] = {
      {"plain.mp3", ""},
      {"line\nfeed.mp3", "line break"},
      {"carriage\rreturn.mp3", "line break"},
      {"#EXTINF:1,fake - tag.mp3", "#EXTINF"},
      {"#EXTM3U.mp3", "#EXTM3U"},
      {"#hash is fine.mp3", ""},
  };
  QStringList written;
  for (const TCase& c : cases) {
    WriteSong(music, c.Name, "A", "T");
    // Only names with an empty Reason are expected in the playlist; their cleaned paths are what
    // the read-back must yield.
    if (!*c.Reason) written << QDir::cleanPath(music.Path(c.Name));
  }
  TSonariumCore::TSetup setup;
  setup.StoreFile = home.Path("settings");
  setup.LogFile = home.Path("sonarium.log");
  setup.LoadStoredOptions = false;
  TSonariumCore core(setup);
  // The event pump is cleared before loading, and the test then needs all six files listed before
  // it exports.
  core.Loader.EventPump = nullptr;
  core.Loader.BrowseMP3Folder(music.Path("."));
  ASSERT_EQ(core.State.Rows.Count(), qsizetype(std::size(cases)));
  for (const bool extended : {false, true}) {
    const QString playlist = music.Path("list.m3u");
    TListExport exporter(core.State);
    const TExportResult result = exporter.ExportToM3UFile(playlist, extended, false);
    EXPECT_EQ(result.Count, written.size());
    // Every case with a reason must appear once in LeftOut, matched by file name, and its message
    // must name that reason.
    ASSERT_EQ(result.LeftOut.size(), qsizetype(std::size(cases)) - written.size());
    for (const TFileFailure& failure : result.LeftOut) {
      const QString name = QFileInfo(failure.FileName).fileName();
      const auto c = std::find_if(std::begin(cases), std::end(cases),
                                  [&](const TCase& c) { return c.Name == name; });
      ASSERT_NE(c, std::end(cases)) << failure.FileName.toStdString();
      EXPECT_TRUE(failure.Message.contains(QLatin1String(c->Reason)))
          << failure.Message.toStdString();
    }
    // What was written reads back as exactly the songs that could be written.
    TSonariumCore reader(setup);
    reader.Loader.EventPump = nullptr;
    // A second core reads the playlist back by dropping it. Whichever format was used, its rows
    // must be exactly the written songs, with no failures.
    const TCommandOutcome read = reader.Loader.Drop({playlist});
    QStringList names;
    for (qsizetype i = 0; i < reader.State.Rows.Count(); ++i)
      names << RowFilePath(*reader.State.Rows.At(i));
    names.sort();
    written.sort();
    EXPECT_EQ(names, written);
    EXPECT_TRUE(read.Failures.isEmpty());
  }
}

}  // namespace
