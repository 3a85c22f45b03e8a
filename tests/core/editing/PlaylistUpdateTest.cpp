/*
 * Tests RewritePlaylist and PlaylistsToLookAt. RewritePlaylist takes a playlist's bytes, its path
 * and a map from old to new absolute file paths. It returns the new bytes, whether any line
 * changed, and an error text. Each relative line is resolved against the playlist's own folder
 * before it is looked up in the map, and only the file name is replaced: the line's prefix,
 * separators, line end and encoding all stay. PlaylistsToLookAt gathers the playlists below the
 * given folders and adds the playlists it is given by name.
 */
#include "editing/PlaylistUpdate.h"

#include "support/TempFiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Each playlist lies in /music/Lists; the renamed files in /music/Rock.
const QHash<QString, QString> kRenamed = {
    {"/music/Rock/a.mp3", "/music/Rock/ABBA - One.mp3"},
    {"/music/Rock/b.mp3", "/music/Rock/Bj\u00F6rk - Two.mp3"},
    {"/music/Lists/here.mp3", "/music/Lists/Here - Song.mp3"},
};

TEST(RewritePlaylist, RenamesTheLinesThatNameRenamedFilesAndKeepsEveryOtherByte) {
  struct TCase {
    const char* What;
    QString Name;
    QByteArray Before;
    QByteArray After;  // empty: unchanged
  } cases[] = {
      {"relative, CR LF, extended", "list.m3u",
       "#EXTM3U\r\n#EXTINF:10,ABBA - One\r\n../Rock/a.mp3\r\n#EXTINF:5,X - Y\r\n../Rock/c.mp3\r\n",
       "#EXTM3U\r\n#EXTINF:10,ABBA - One\r\n../Rock/ABBA - One.mp3\r\n#EXTINF:5,X - Y\r\n"
       "../Rock/c.mp3\r\n"},
      {"absolute, LF, no end on the last line", "list.m3u", "/music/Rock/c.mp3\n/music/Rock/a.mp3",
       "/music/Rock/c.mp3\n/music/Rock/ABBA - One.mp3"},
      {"./ beside the playlist, mixed line ends", "list.m3u", "./here.mp3\r\n../Rock/a.mp3\n",
       "./Here - Song.mp3\r\n../Rock/ABBA - One.mp3\n"},
      {"a bare name, a CR alone", "list.m3u", "here.mp3\r../Rock//a.mp3\r",
       "Here - Song.mp3\r../Rock//ABBA - One.mp3\r"},
      {"UTF-8 with its mark", "list.m3u", "\xEF\xBB\xBF../Rock/b.mp3\r\n",
       "\xEF\xBB\xBF../Rock/Bj\xC3\xB6rk - Two.mp3\r\n"},
      {"Windows-1252 stays Windows-1252", "list.m3u", "../Rock/b.mp3\r\n../Rock/Caf\xE9.mp3\r\n",
       "../Rock/Bj\xF6rk - Two.mp3\r\n../Rock/Caf\xE9.mp3\r\n"},
      {"M3U8 is UTF-8", "list.m3u8", "../Rock/b.mp3\n", "../Rock/Bj\xC3\xB6rk - Two.mp3\n"},
      {"nothing renamed", "list.m3u", "#EXTM3U\r\n../Rock/c.mp3\r\n# ../Rock/a.mp3\r\n", ""},
      {"a file of the same name elsewhere", "list.m3u", "../Pop/a.mp3\r\na.mp3\r\n", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TPlaylistRewrite rewrite =
        RewritePlaylist(c.Before, QStringLiteral("/music/Lists/") + c.Name, kRenamed);
    EXPECT_TRUE(rewrite.Error.isEmpty()) << rewrite.Error.toStdString();
    EXPECT_EQ(rewrite.Changed, !c.After.isEmpty());
    // Bytes always come back, and they are the input itself when no line matched. For example,
    // "../Pop/a.mp3" resolves to /music/Pop/a.mp3 and a bare "a.mp3" resolves to
    // /music/Lists/a.mp3. Neither path is in kRenamed, so that case is unchanged.
    EXPECT_EQ(rewrite.Bytes, c.After.isEmpty() ? c.Before : c.After);
  }
}

TEST(RewritePlaylist, ANameTheEncodingCannotHoldIsAFailure) {
  const QHash<QString, QString> renamed = {
      {"/music/Rock/a.mp3", "/music/Rock/\u041C\u0438\u0440.mp3"}};
  // The playlist holds bytes that are not valid UTF-8, so it stays in the single-byte encoding, as
  // in the Windows-1252 case above. The new name cannot be written in that encoding, so an Error
  // is expected rather than a lossy rewrite.
  const TPlaylistRewrite rewrite =
      RewritePlaylist("../Rock/a.mp3\r\n\xE9t\xE9.mp3\r\n", "/music/Lists/list.m3u", renamed);
  EXPECT_FALSE(rewrite.Error.isEmpty());
  // The playlist starts with the byte-order mark the variable names as UTF-16. It is expected to
  // fail with an Error rather than be rewritten.
  const TPlaylistRewrite utf16 =
      RewritePlaylist(QByteArray("\xFF\xFE.\0/\0", 6), "/music/Lists/list.m3u", renamed);
  EXPECT_FALSE(utf16.Error.isEmpty());
}

TEST(PlaylistsToLookAt, FindsM3UAndM3U8BelowTheFoldersAndTheGivenOnesOnce) {
  TTestFolder folder;
  QDir().mkpath(folder.Path("music/Rock/Deep"));
  for (const char* name : {"music/top.m3u", "music/Rock/Deep/deep.M3U8", "music/Rock/song.mp3",
                           "music/Rock/notes.txt", "elsewhere.m3u"})
    folder.Write(name, "x");
  const QString music = QDir::cleanPath(folder.Path("music"));
  // "top.m3u" is both found under the folder and given by name, and it must appear only once.
  // "elsewhere.m3u" lies outside the folder, so it is included only because it is given.
  const QStringList found = PlaylistsToLookAt(
      {music}, {QDir::cleanPath(folder.Path("elsewhere.m3u")), music + "/top.m3u"});
  // The extension match ignores case, so deep.M3U8 counts, while song.mp3 and notes.txt are
  // skipped. Finds below the folders are expected first, then the given playlists not yet listed.
  EXPECT_EQ(found, QStringList({music + "/Rock/Deep/deep.M3U8", music + "/top.m3u",
                                QDir::cleanPath(folder.Path("elsewhere.m3u"))}));
}

}  // namespace
