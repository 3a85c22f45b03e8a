#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every browse keeps what it read in the catalogue cache: the tests' caches, and those of the
// command-line runs they start, go to a folder of the run's own, never the user's.
int main(int argc, char* argv[]) {
  QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
