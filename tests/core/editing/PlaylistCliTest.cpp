// The fix of sonarium-cli and the playlists that name the files it renames.
#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct TRun {
  int Exit = -1;
  QString Err;
};

// Runs the command-line program with its XDG config, data and state folders, and its runtime
// folder, all inside home. Its settings and undo records therefore stay apart from the user's and
// carry over between calls that share one home. It waits up to two minutes, then returns the exit
// code and standard error read as UTF-8.
TRun Cli(const TTestFolder& home, const QStringList& arguments) {
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    env.insert(name, home.Path(name));
  env.insert("XDG_RUNTIME_DIR", home.Path("."));
  cli.setProcessEnvironment(env);
  cli.start(SONARIUM_CLI, arguments);
  EXPECT_TRUE(cli.waitForFinished(120000));
  return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardError())};
}

// The files each path line of a playlist names, "" for one that names nothing.
QStringList NamedFiles(const QString& playlist) {
  QStringList files;
  const QString text = QString::fromUtf8(TTestFolder::Read(playlist));
  // Splits on CR LF, LF or a lone CR, so every playlist here reads the same whatever its line
  // ends. Empty lines are dropped.
  for (const QString& line : text.split(QRegularExpression("\r\n|\n|\r"), Qt::SkipEmptyParts)) {
    if (line.startsWith(u'#')) continue;
    // A relative line is resolved from the playlist's own folder. For example, "./c.mp3" in
    // music/Rock/ansi.m3u resolves to music/Rock/c.mp3.
    const QString path =
        QDir::isAbsolutePath(line) ? line : QFileInfo(playlist).absolutePath() + u'/' + line;
    // Keeps one entry per path line. A caller can then look for an empty entry to find a line that
    // names no existing file.
    files << (QFileInfo(path).isFile() ? QDir::cleanPath(path) : QString());
  }
  return files;
}

// Every form of line follows the renames, a playlist that cannot take a new name is named
// and left alone, and Undo gives every playlist back byte for byte.
TEST(PlaylistCli, AFixUpdatesThePlaylistsThatNameRenamedFilesAndUndoPutsThemBack) {
  TTestFolder home, root;
  const QString music = QDir::cleanPath(root.Path("music"));
  WriteSong(root, "music/Rock/a.mp3", "ABBA", "One");
  WriteSong(root, "music/Rock/b.mp3", "Queen", "Two");
  WriteSong(root, "music/Rock/c.mp3", "\u041C\u0438\u0440", "Three");
  WriteSong(root, "elsewhere/d.mp3", "Dee", "Four");
  // Four playlists, one per form of line: relative lines with CR LF, an absolute line in an
  // extended M3U8, "./" lines holding a Windows-1252 byte, and a playlist outside the music
  // folder.
  const QMap<QString, QByteArray> playlists = {
      {"music/list.m3u", "Rock/a.mp3\r\nRock/b.mp3\r\n"},
      {"music/Rock/abs.m3u8",
       "#EXTM3U\n#EXTINF:1,ABBA - One\n" + (music + "/Rock/a.mp3\n").toUtf8()},
      {"music/Rock/ansi.m3u", "./c.mp3\r\n./Caf\xE9.mp3\r\n"},
      {"elsewhere/given.m3u", "d.mp3\n"},
  };
  for (auto it = playlists.cbegin(); it != playlists.cend(); ++it) {
    QDir().mkpath(QFileInfo(root.Path(it.key())).absolutePath());
    root.Write(it.key(), it.value());
  }
  // The playlist outside the music folder is named on the command line. The three inside the
  // folder must be found by the command itself.
  const TRun fix =
      Cli(home, {"fix", "--mode", "expanded", music, root.Path("elsewhere/given.m3u")});
  // Exit code 1 is expected because one playlist fails, yet the renames and the other playlist
  // updates still go ahead.
  EXPECT_EQ(fix.Exit, 1) << "the ANSI playlist cannot name the new file";
  for (const char* updated : {"music/list.m3u", "music/Rock/abs.m3u8", "elsewhere/given.m3u"}) {
    SCOPED_TRACE(updated);
    EXPECT_TRUE(fix.Err.contains("playlist updated: " + QDir::cleanPath(root.Path(updated))))
        << fix.Err.toStdString();
    EXPECT_FALSE(NamedFiles(root.Path(updated)).contains(QString()));
  }
  EXPECT_EQ(TTestFolder::Read(root.Path("music/list.m3u")),
            "Rock/ABBA - One.mp3\r\nRock/Queen - Two.mp3\r\n");
  EXPECT_EQ(TTestFolder::Read(root.Path("music/Rock/abs.m3u8")),
            "#EXTM3U\n#EXTINF:1,ABBA - One\n" + (music + "/Rock/ABBA - One.mp3\n").toUtf8());
  EXPECT_TRUE(fix.Err.contains(QDir::cleanPath(root.Path("music/Rock/ansi.m3u")) +
                               ": the playlist names renamed files but could not be updated"))
      << fix.Err.toStdString();
  // The playlist that could not take the new name must keep its exact original bytes.
  EXPECT_EQ(TTestFolder::Read(root.Path("music/Rock/ansi.m3u")), playlists["music/Rock/ansi.m3u"]);

  const TRun undo = Cli(home, {"undo"});
  EXPECT_EQ(undo.Exit, 0) << undo.Err.toStdString();
  // Undo must give back every playlist, including those the command rewrote, byte for byte as
  // written above.
  for (auto it = playlists.cbegin(); it != playlists.cend(); ++it)
    EXPECT_EQ(TTestFolder::Read(root.Path(it.key())), it.value()) << it.key().toStdString();
  EXPECT_TRUE(QFileInfo::exists(root.Path("music/Rock/a.mp3")));
}

}  // namespace
