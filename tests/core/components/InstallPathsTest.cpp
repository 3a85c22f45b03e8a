#include "components/InstallPaths.h"
#include "application/SonariumCore.h"

#include "support/TempFiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

struct TLayoutCase {
  const char* Name;
  QStringList Folders;  // made below the test folder
  QStringList Files;    // made empty below the test folder
  const char* ProgramFolder;
  const char* Expected;  // relative to the test folder; nullptr: not installed
};

void PrintTo(const TLayoutCase& layout, std::ostream* os) { *os << layout.Name; }

class InstallPathsTest : public testing::TestWithParam<TLayoutCase> {};

TEST_P(InstallPathsTest, RecognisesThePrefixByItsDataFolder) {
  const TLayoutCase& layout = GetParam();
  TTestFolder folder;
  for (const QString& made : layout.Folders) ASSERT_TRUE(QDir().mkpath(folder.Path(made)));
  for (const QString& made : layout.Files) folder.Write(made, QByteArray());
  const QString expected =
      layout.Expected ? QDir::cleanPath(folder.Path(layout.Expected)) : QString();
  EXPECT_EQ(InstalledShareFolder(folder.Path(layout.ProgramFolder)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, InstallPathsTest,
    testing::Values(
        TLayoutCase{"Installed", {"usr/bin", "usr/share/sonarium"}, {}, "usr/bin", "usr/share"},
        TLayoutCase{"BuildTree", {"build/src/app", "build/share"}, {}, "build/src/app", nullptr},
        TLayoutCase{"ShareWithoutData", {"bin", "share/icons"}, {}, "bin", nullptr},
        TLayoutCase{"DataNameIsAFile", {"bin", "share"}, {"share/sonarium"}, "bin", nullptr}),
    [](const testing::TestParamInfo<TLayoutCase>& info) { return std::string(info.param.Name); });

TEST(InstallPaths, NoProgramFolderIsNoPrefix) {
  EXPECT_EQ(InstalledShareFolder(QString()), QString());
}

// The log goes beside a program in a writable folder, as in the build tree, but never into the
// "bin" of an installed prefix, which every user shares and root can write.
TEST(InstallPaths, AnInstalledProgramLogsIntoTheStateFolder) {
  TTestFolder folder;
  for (const char* made : {"prefix/bin", "prefix/share/sonarium", "build/src/app"})
    ASSERT_TRUE(QDir().mkpath(folder.Path(made)));
  const QByteArray oldState = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", folder.Path("state").toUtf8());
  EXPECT_EQ(TSonariumCore::DefaultLogFile(folder.Path("prefix/bin/sonarium-cli")),
            folder.Path("state/Corvane/Sonarium/sonarium-cli.log"));
  EXPECT_EQ(TSonariumCore::DefaultLogFile(folder.Path("build/src/app/sonarium-cli")),
            folder.Path("build/src/app/sonarium-cli.log"));
  if (oldState.isNull())
    qunsetenv("XDG_STATE_HOME");
  else
    qputenv("XDG_STATE_HOME", oldState);
}

}  // namespace
