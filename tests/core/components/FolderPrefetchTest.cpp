#include "components/FolderPrefetch.h"

#include "support/TempFiles.h"

#include <QDir>
#include <QFile>

#include <chrono>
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
  // The tree's 1 + 6 + 30 folders, and the subtree of 3 named again (1 + 5); the missing folder
  // is passed over.
  EXPECT_EQ(prefetch.Listed(), 37 + 6);
}

TEST(FolderPrefetch, WithoutRootsItIsDoneAtOnce) {
  TFolderPrefetch none({});
  EXPECT_TRUE(none.Done());
  EXPECT_EQ(none.Listed(), 0);
}

}  // namespace
