#include "components/FolderPrefetch.h"

#include "support/TempFiles.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

bool WaitUntilDone(TFolderPrefetch& prefetch) {
  for (int i = 0; i < 1000 && !prefetch.Done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return prefetch.Done();
}

TEST(FolderPrefetch, ListsEveryFolderOnceWithoutFollowingLinks) {
  TTestFolder folder;
  const QString root = folder.Path("tree");
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 5; ++b)
      ASSERT_TRUE(QDir().mkpath(QStringLiteral("%1/%2/%3").arg(root).arg(a).arg(b)));
  ASSERT_TRUE(QFile::link(root, root + "/0/0/up"));
  ASSERT_TRUE(QFile::link(root + "/1", root + "/2/side"));
  const QString missing = folder.Path("missing");
  TFolderPrefetch prefetch({root, missing, root + "/3"}, 4);
  ASSERT_TRUE(WaitUntilDone(prefetch));
  // The tree's 1 + 6 + 30 folders; the subtree of 3 named again is not listed twice, and the
  // missing folder is passed over.
  EXPECT_EQ(prefetch.Listed(), 37);
}

// The walk takes what the listers read instead of asking again: each folder's entries with
// their kinds and the folder's identity, once; a folder they never meant to list is left to it.
TEST(FolderPrefetch, HandsEachListingOutOnce) {
  TTestFolder folder;
  const QString root = folder.Path("tree");
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 30; ++b)
      ASSERT_TRUE(QDir().mkpath(QStringLiteral("%1/%2/%3").arg(root).arg(a).arg(b)));
  folder.Write("tree/3/29/song.mp3", "x");
  ASSERT_TRUE(QFile::link(root + "/1", root + "/3/29/link"));
  // One lister, so that the folders asked for are still to come when the walk, going down,
  // asks for them.
  TFolderPrefetch prefetch({root}, 1);
  const std::optional<TFolderListing> top = prefetch.Take(QFile::encodeName(root));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->Items.size(), 4u);
  for (const TFolderListing::TItem& item : top->Items) EXPECT_EQ(item.Type, DT_DIR);
  ASSERT_TRUE(prefetch.Take(QFile::encodeName(root + "/3")));
  const QByteArray last = QFile::encodeName(root + "/3/29");
  std::optional<TFolderListing> listing = prefetch.Take(last);
  ASSERT_TRUE(listing);
  EXPECT_TRUE(listing->Read);
  EXPECT_LT(prefetch.Listed(), 1 + 4 + 120) << "taken before the listers were done";
  struct stat info {};
  ASSERT_EQ(::stat(last.constData(), &info), 0);
  EXPECT_EQ(listing->Device, quint64(info.st_dev));
  EXPECT_EQ(listing->Inode, quint64(info.st_ino));
  std::map<QByteArray, unsigned char> kinds;
  for (const TFolderListing::TItem& item : listing->Items) kinds[item.Name] = item.Type;
  EXPECT_EQ(kinds, (std::map<QByteArray, unsigned char>{{"song.mp3", DT_REG}, {"link", DT_LNK}}));
  EXPECT_FALSE(prefetch.Take(last)) << "handed out once";
  EXPECT_FALSE(prefetch.Take(last + "/link")) << "links are not followed";
  EXPECT_FALSE(prefetch.Take(QFile::encodeName(folder.Path("elsewhere"))));
  ASSERT_TRUE(WaitUntilDone(prefetch));
  EXPECT_EQ(prefetch.Listed(), 1 + 4 + 120);
}

TEST(FolderPrefetch, WithoutRootsItIsDoneAtOnce) {
  TFolderPrefetch none({});
  EXPECT_TRUE(none.Done());
  EXPECT_EQ(none.Listed(), 0);
}

}  // namespace
