#include "support/TempFiles.h"
#include "support/UpdateServer.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TCliRun {
  int ExitCode = -1;
  QString Out;
  QString Err;
};

class UpdateCliTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { FServer = std::make_unique<TUpdateServer>(); }
  static void TearDownTestSuite() { FServer.reset(); }

  QString DataFolder() const { return FHome.Path(QStringLiteral("data/Corvane/Sonarium")); }
  void WriteData(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(DataFolder());
    QFile file(DataFolder() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  TCliRun Run(const QStringList& arguments) const {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.Path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FHome.Path(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), FHome.Path(QStringLiteral("state")));
    env.remove(QStringLiteral("http_proxy"));
    env.remove(QStringLiteral("HTTP_PROXY"));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(SONARIUM_CLI), arguments);
    EXPECT_TRUE(cli.waitForFinished(60000));
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
  }

  static std::unique_ptr<TUpdateServer> FServer;
  TTestFolder FHome;
};

std::unique_ptr<TUpdateServer> UpdateCliTest::FServer;

TEST_F(UpdateCliTest, UpdateDataReplacesChangedFilesAndSaysSo) {
  FServer->Put("MP3Genres.def", "Rock\r\nSynthwave\r\n");
  WriteData("MP3Genres.def", "Rock\r\n");
  WriteData("Sonarium.def",
            ("Genres\t" + FServer->Url("/data/MP3Genres.def") + "|MP3Genres.def\r\n").toUtf8());
  const TCliRun run = Run({QStringLiteral("update-data")});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(
      QStringLiteral("The update has been completed successfully. All files are up-to-date.")));
  EXPECT_EQ(TTestFolder::Read(DataFolder() + QStringLiteral("/MP3Genres.def")),
            QByteArray("Rock\r\nSynthwave\r\n"));
  EXPECT_EQ(TTestFolder::Read(DataFolder() + QStringLiteral("/MP3Genres.~def")),
            QByteArray("Rock\r\n"));
}

TEST_F(UpdateCliTest, UpdateDataFailsWhenAFileStaysOutOfDate) {
  FServer->Put("MP3Genres.def", "Rock\r\n");
  WriteData("MP3Genres.def", "Rock\r\n");
  WriteData("Sonarium.def",
            ("Artists\t" + FServer->Url("/status/404") + "|MP3ArtistExceptions.def\r\n" +
             "Genres\t" + FServer->Url("/data/MP3Genres.def") + "|MP3Genres.def\r\n")
                .toUtf8());
  const TCliRun run = Run({QStringLiteral("update-data"), QStringLiteral("--all")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Failed: 404 Not Found"))) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(
      QStringLiteral("The update has not been completed successfully. One or more files may not be "
                     "up-to-date.\nArtists\n")))
      << run.Err.toStdString();
}

TEST_F(UpdateCliTest, CheckUpdatePrintsTheNewVersionOrThatThereIsNone) {
  FServer->Put("notes.txt", "Better tags\n");
  FServer->Put("same.txt", "[Sonarium]\nVersion=0.01.00\n");
  FServer->Put(
      "newer.txt",
      ("[Sonarium]\nVersion=9.00.00\nReadmeFileURL=" + FServer->Url("/data/notes.txt") + "\n")
          .toUtf8());
  const TCliRun same = Run(
      {QStringLiteral("check-update"), QStringLiteral("--from"), FServer->Url("/data/same.txt")});
  EXPECT_EQ(same.ExitCode, 0) << same.Err.toStdString();
  EXPECT_EQ(same.Out, QStringLiteral("There are no new versions available.\n"));
  const TCliRun newer = Run(
      {QStringLiteral("check-update"), QStringLiteral("--from"), FServer->Url("/data/newer.txt")});
  EXPECT_EQ(newer.ExitCode, 0) << newer.Err.toStdString();
  EXPECT_TRUE(newer.Out.startsWith(QStringLiteral("Version: 9.00.00\n")))
      << newer.Out.toStdString();
  EXPECT_TRUE(newer.Out.endsWith(QStringLiteral("\nBetter tags\n"))) << newer.Out.toStdString();
}

TEST_F(UpdateCliTest, CheckUpdateFailsWhenTheSiteCannotBeReached) {
  const TCliRun run = Run({QStringLiteral("check-update"), QStringLiteral("--from"),
                           QStringLiteral("http://127.0.0.1:1/CorvaneUpdates.txt")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.startsWith(QStringLiteral("sonarium-cli: Failed: ")))
      << run.Err.toStdString();
}

}  // namespace
