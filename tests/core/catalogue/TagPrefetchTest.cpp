#include "catalogue/TagPrefetch.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

QStringList MakeFiles(const TTestFolder& folder, int count) {
  QStringList files;
  for (int i = 0; i < count; ++i)
    files << folder.Write(QStringLiteral("%1.mp3").arg(i), QByteArray::number(i).repeated(50));
  return files;
}

}  // namespace

TEST(TagPrefetch, HandsOutEveryFileInTheListsOrder) {
  TTestFolder folder;
  // More files than the window, and runs that do not divide them evenly.
  const QStringList files = MakeFiles(folder, 203);
  for (const auto& [readers, window] : {std::pair{1, 8}, {3, 16}, {8, 64}}) {
    TTagPrefetch prefetch(files, readers, window);
    for (qsizetype i = 0; i < files.size(); ++i) {
      const TID3FileBytes& bytes = prefetch.Take(i);
      ASSERT_EQ(bytes.FileName, files[i]);
      ASSERT_TRUE(bytes.Regular);
      ASSERT_EQ(bytes.Head, QByteArray::number(int(i)).repeated(50));
    }
  }
}

TEST(TagPrefetch, StoppingEarlyEndsTheReaders) {
  TTestFolder folder;
  const QStringList files = MakeFiles(folder, 100);
  {
    TTagPrefetch prefetch(files);
    EXPECT_EQ(prefetch.Take(0).FileName, files[0]);
    EXPECT_EQ(prefetch.Take(1).FileName, files[1]);
  }  // must not wait for files nobody takes
  TTagPrefetch untouched(files);
  TTagPrefetch empty({});
  EXPECT_EQ(empty.Count(), 0);
}

TEST(TagPrefetch, AFileThatCannotBeReadSaysWhy) {
  TTestFolder folder;
  QStringList files = MakeFiles(folder, 3);
  files.insert(1, folder.Path("gone.mp3"));
  TTagPrefetch prefetch(files);
  EXPECT_TRUE(prefetch.Take(0).Regular);
  EXPECT_EQ(prefetch.Take(1).Error, ENOENT);
  EXPECT_TRUE(prefetch.Take(2).Regular);
  EXPECT_TRUE(prefetch.Take(3).Regular);
}
