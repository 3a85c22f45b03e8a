#include "components/KelFileFind.h"

#include "support/RawPaths.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>

#include <climits>

#include <gtest/gtest.h>

namespace {

// Builds a tree of empty files and folders from relative paths (a trailing "/" makes a folder).
class FileFindTest : public testing::Test {
 protected:
  void Make(const QStringList& paths) {
    for (const QString& path : paths) {
      const QString full = FRoot + u'/' + path;
      if (path.endsWith(u'/')) {
        QDir().mkpath(full);
      } else {
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile(full).open(QIODevice::WriteOnly);
      }
    }
  }
  QStringList Relative(const QStringList& found) const {
    QStringList relative;
    for (const QString& path : found) relative << path.mid(FRoot.size() + 1);
    return relative;
  }
  QStringList Run(const QString& pattern = QStringLiteral("*.mp3"), bool recursive = true) {
    FFind.SetStartDir(FRoot);
    FFind.SetFilePattern(pattern);
    FFind.FileType = ftReadOnly | ftHidden | ftSystem | ftArchive | ftNormal;
    FFind.Recursive = recursive;
    FFind.Execute();
    return Relative(FFind.FilesFound());
  }

  QStringList Unreachable(TUnreachableReason reason) const {
    QStringList paths;
    for (const TUnreachableFile& file : FFind.UnreachableFound())
      if (file.Reason == reason) paths << file.Path.mid(FRoot.size() + 1);
    return paths;
  }

  TTestFolder FFolder;
  const QString FRoot = FFolder.Path("music");
  TKelFileFind FFind;
  TRawFiles FRaw{FRoot};
};

TEST_F(FileFindTest, FilesComeBeforeSubfoldersInListingOrder) {
  Make(
      {"b.mp3", "A.mp3", "Sub/c.mp3", "a2.mp3", "z.MP3", "notes.txt", "sub2/d.mp3", "Sub/x/e.mp3"});
  EXPECT_EQ(Run(), QStringList({"A.mp3", "a2.mp3", "b.mp3", "z.MP3", "Sub/c.mp3", "Sub/x/e.mp3",
                                "sub2/d.mp3"}));
  EXPECT_EQ(Run("*.mp3", false), QStringList({"A.mp3", "a2.mp3", "b.mp3", "z.MP3"}));
  EXPECT_EQ(FFind.MatchHitsCountList(), QStringList({"0", "0", "0", "0"}));
  EXPECT_EQ(FFind.MatchHitsCount(), 0);
}

TEST_F(FileFindTest, HiddenFilesYesHiddenFoldersNo) {
  Make({".hidden.mp3", ".secret/a.mp3", "x.mp3/inside.mp3", "visible/b.mp3"});
  EXPECT_EQ(Run(), QStringList({".hidden.mp3", "visible/b.mp3", "x.mp3/inside.mp3"}));
  FFind.DirType = ftDirectory | ftHidden;
  FFind.Execute();
  EXPECT_EQ(Relative(FFind.FilesFound()),
            QStringList({".hidden.mp3", ".secret/a.mp3", "visible/b.mp3", "x.mp3/inside.mp3"}));
}

TEST_F(FileFindTest, SeveralPatternsWalkTheTreeOncePerPattern) {
  Make({"a.mp3", "a.wav", "s/b.mp3", "s/b.wav"});
  EXPECT_EQ(Run("*.mp3;*.wav"), QStringList({"a.mp3", "s/b.mp3", "a.wav", "s/b.wav"}));
  EXPECT_EQ(Run("?.mp3;;"), QStringList({"a.mp3", "s/b.mp3"}));
}

TEST_F(FileFindTest, DepthFilter) {
  Make({"a.mp3", "one/b.mp3", "one/two/c.mp3", "one/two/three/d.mp3"});
  Run();
  EXPECT_EQ(FFind.FilterFilesFoundDepth(0, 1), 2);
  EXPECT_EQ(Relative(FFind.FilesFound()), QStringList({"a.mp3", "one/b.mp3"}));
  EXPECT_EQ(FFind.MatchHitsCountList().size(), 2);
  Run();
  EXPECT_EQ(FFind.FilterFilesFoundDepth(0, 0), 3);
  EXPECT_EQ(Relative(FFind.FilesFound()), QStringList({"a.mp3"}));
  Run();
  EXPECT_EQ(FFind.FilterFilesFoundDepth(2, 5), 2);
}

TEST_F(FileFindTest, BackupCopiesAreFilteredOut) {
  Make({"a.mp3", "a.~mp3", "b.mp3"});
  Run("*");
  EXPECT_EQ(FFind.FilterFilesFoundBackup(), 1);
  EXPECT_EQ(Relative(FFind.FilesFound()), QStringList({"a.mp3", "b.mp3"}));
}

TEST_F(FileFindTest, StartDirKeepsExistingFoldersOnly) {
  Make({"a.mp3", "other/"});
  FFind.SetStartDir(FRoot + QStringLiteral("/;") + FFolder.Path("missing") + u';' + FRoot +
                    "/other");
  EXPECT_EQ(FFind.StartDir(), FRoot + u';' + FRoot + "/other");
  FFind.SetStartDir("/");
  EXPECT_EQ(FFind.StartDir(), QStringLiteral("/"));
  FFind.SetStartDir(FFolder.Path("missing"));
  EXPECT_EQ(FFind.StartDir(), QString());
  FFind.SetFilePattern("*.mp3");
  FFind.Execute();
  EXPECT_TRUE(FFind.FilesFound().isEmpty());
  EXPECT_EQ(FFind.FilterFilesFoundDepth(0, 0), 0);
}

TEST_F(FileFindTest, LinksBackUpTheTreeDoNotLoop) {
  Make({"a.mp3", "sub/b.mp3"});
  ASSERT_TRUE(QFile::link(FRoot, FRoot + "/sub/loop"));
  EXPECT_EQ(Run(), QStringList({"a.mp3", "sub/b.mp3"}));
}

TEST_F(FileFindTest, ContentMatchingFiltersAndCounts) {
  Make({"a.txt", "b.txt"});
  QFile a(FRoot + "/a.txt");
  a.open(QIODevice::WriteOnly);
  a.write("needle and needle\n");
  a.close();
  FFind.MatchEnabled = true;
  FFind.MatchString = "needle";
  FFind.MatchHitsCountEnabled = true;
  EXPECT_EQ(Run("*.txt"), QStringList({"a.txt"}));
  EXPECT_EQ(FFind.MatchHitsCountList(), QStringList({"2"}));
  EXPECT_EQ(FFind.MatchHitsCount(), 2);
}

TEST_F(FileFindTest, ReportsEachFolderItEnters) {
  Make({"a.mp3", "s/b.mp3", ".h/c.mp3"});
  QStringList entered;
  FFind.OnChangeDirectory = [&](const QString& folder) { entered << folder; };
  Run();
  EXPECT_EQ(entered, QStringList({FRoot, FRoot + "/s"}));
}

TEST_F(FileFindTest, NamesThatAreNotUtf8AreReportedNotFound) {
  Make({"ok.mp3"});
  FRaw.Write({"caf\xe9.mp3"}, "x");
  FRaw.Write({"d\xff", "inside.mp3"}, "x");
  FRaw.Write({"d\xff", "sub", "deeper.mp3"}, "x");
  FRaw.Write({"caf\xe9.txt"}, "x");
  // A name that holds U+FFFD itself is valid and found.
  FRaw.Write({"\xef\xbf\xbd.mp3"}, "x");
  const QString bad = QString(QChar::ReplacementCharacter);
  EXPECT_EQ(Run(), QStringList({"ok.mp3", bad + ".mp3"}));
  EXPECT_EQ(Unreachable(TUnreachableReason::InvalidFileName), QStringList({"caf" + bad + ".mp3"}));
  EXPECT_EQ(Unreachable(TUnreachableReason::InvalidFolderName),
            QStringList({"d" + bad + "/inside.mp3", "d" + bad + "/sub/deeper.mp3"}));
  EXPECT_EQ(FFind.FilterFilesFoundDepth(0, 0), 0);
  EXPECT_EQ(Unreachable(TUnreachableReason::InvalidFolderName), QStringList());
  EXPECT_EQ(FFind.UnreachableFound().size(), 1);
  Run();
  EXPECT_EQ(FFind.UnreachableFound().size(), 3) << "a new search starts a new list";
}

TEST_F(FileFindTest, PathsPastTheSystemLimitAreReportedNotFound) {
  // Folders that bring the path near the limit, then names that end it exactly at the longest
  // path the system takes and one byte past it.
  Make({"near.mp3"});
  const QList<QByteArray> folders = LongFolders(FRoot, PATH_MAX - 250);
  QString folder = FRoot;
  for (const QByteArray& piece : folders) folder += u'/' + QString::fromLatin1(piece);
  const qsizetype room = PATH_MAX - 1 - (QFile::encodeName(folder).size() + 1);
  ASSERT_GT(room, 8);
  ASSERT_LT(room, 255);
  const QByteArray longest = QByteArray(room - 4, 'a') + ".mp3";
  const QByteArray tooLong = QByteArray(room - 3, 'b') + ".mp3";
  FRaw.Write(folders + QList<QByteArray>{longest}, "x");
  FRaw.Write(folders + QList<QByteArray>{tooLong}, "x");
  FRaw.Write(folders + QList<QByteArray>{QByteArray(200, 'e'), "deep.mp3"}, "x");
  const QString base = folder.mid(FRoot.size() + 1) + u'/';
  EXPECT_EQ(Run(), QStringList({"near.mp3", base + QString::fromLatin1(longest)}));
  EXPECT_EQ(QFile::encodeName(FFind.FilesFound().last()).size(), PATH_MAX - 1);
  EXPECT_TRUE(QFile::exists(FFind.FilesFound().last())) << "the longest path still opens";
  EXPECT_EQ(Unreachable(TUnreachableReason::PathTooLong),
            QStringList({base + QString::fromLatin1(tooLong),
                         base + QString(200, u'e') + QStringLiteral("/deep.mp3")}));
}

// Folders listed ahead by threads warm the cache only: what the walk finds, in which order, and
// what it reports stays the same, and a stop half-way ends the listers too.
TEST_F(FileFindTest, TheFolderPrefetchChangesNothingTheWalkFinds) {
  Make({"b.mp3", "A/1.mp3", "A/x/2.mp3", "a2/3.mp3", ".h/4.mp3", "z/y/x/w/5.mp3", "Q/notes.txt"});
  FRaw.Write({"d\xff", "inside.mp3"}, "x");
  ASSERT_TRUE(QFile::link(FRoot, FRoot + "/A/x/loop"));
  ASSERT_TRUE(QFile::link(FRoot + "/z/y", FRoot + "/b-link"));
  const auto unreachable = [&] {
    QStringList paths;
    for (const TUnreachableFile& file : FFind.UnreachableFound()) paths << file.Path;
    return paths;
  };
  FFind.FolderPrefetch = TKelFileFind::TPrefetchMode::Never;
  const QStringList alone = Run();
  const QStringList aloneUnreachable = unreachable();
  ASSERT_EQ(alone.size(), 6);
  ASSERT_EQ(aloneUnreachable.size(), 1);
  for (const auto mode :
       {TKelFileFind::TPrefetchMode::Always, TKelFileFind::TPrefetchMode::WhenCold}) {
    FFind.FolderPrefetch = mode;
    EXPECT_EQ(Run(), alone);
    EXPECT_EQ(unreachable(), aloneUnreachable);
  }
}

TEST_F(FileFindTest, AStopHalfWayEndsTheFolderPrefetch) {
  QStringList paths;
  for (int artist = 0; artist < 20; ++artist)
    for (int album = 0; album < 20; ++album)
      paths << QStringLiteral("Artist %1/Album %2/t.mp3").arg(artist).arg(album);
  Make(paths);
  FFind.FolderPrefetch = TKelFileFind::TPrefetchMode::Always;
  int entered = 0;
  FFind.OnChangeDirectory = [&](const QString&) {
    if (++entered == 30) throw EKelFileFind(QStringLiteral("stopped"));
  };
  EXPECT_THROW(Run(), EKelFileFind);
  EXPECT_EQ(entered, 30);
  // 29 folders listed: the start folder, Artist 0 with its 20 albums, Artist 1 with 6.
  EXPECT_EQ(FFind.FilesFound().size(), 26) << "the files of the folders walked so far";
}

}  // namespace
