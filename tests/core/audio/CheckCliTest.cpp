#include "support/MPEGFrames.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct TRun {
  int Status;
  QStringList Lines;
  QString Err;
};

TRun Check(const QStringList& arguments) {
  QProcess run;
  run.start(SONARIUM_CLI, QStringList{"check"} + arguments);
  EXPECT_TRUE(run.waitForFinished(60000));
  QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split(u'\n');
  if (lines.last().isEmpty()) lines.removeLast();
  return {run.exitCode(), lines, QString::fromUtf8(run.readAllStandardError())};
}

const QByteArray kClean = TestFrames(0xFFFB9064, 417, 30);

}  // namespace

TEST(CheckCli, PrintsOneLinePerProblemSortedByPathAndFailsOnDamage) {
  TTestFolder folder;
  QDir().mkpath(folder.Path("music/sub"));
  folder.Write("music/sub/b, \"quoted\".mp3", kClean.first(417 * 29 + 100));
  folder.Write("music/a.mp3", kClean);
  folder.Write("music/c.mp3", kClean + QByteArray(50, '\x11') + kClean);
  folder.Write("music/not-audio.txt", QByteArray(100, 'x'));
  const QString music = folder.Path("music");
  const TRun run = Check({music});
  EXPECT_EQ(run.Status, 1);
  const QString quoted = "\"" + music + "/sub/b, \"\"quoted\"\".mp3\"";
  EXPECT_EQ(
      run.Lines,
      (QStringList{"File,Offset,Kind,Problem",
                   "\"" + music +
                       "/c.mp3\",12510,broken-chain,"
                       "\"frame chain broken: 50 bytes up to the next frame\"",
                   quoted + ",12093,truncated,\"the last frame holds 100 of its 417 bytes\""}));
  EXPECT_TRUE(run.Err.contains(u"3 files checked, 2 damaged.")) << run.Err.toStdString();
}

TEST(CheckCli, WholeFilesPassAndUnreadableOnesFail) {
  TTestFolder folder;
  const QString clean = folder.Write("clean.mp3", kClean);
  TRun run = Check({clean, "--jobs", "1"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Lines, QStringList{"File,Offset,Kind,Problem"});

  run = Check({clean, folder.Path("missing.mp3")});
  EXPECT_EQ(run.Status, 1);
  ASSERT_EQ(run.Lines.size(), 2);
  EXPECT_TRUE(run.Lines[1].startsWith("\"" + folder.Path("missing.mp3") + "\",0,unreadable,"));

  EXPECT_EQ(Check({}).Status, 2);
  EXPECT_EQ(Check({clean, "--jobs", "0"}).Status, 2);
}
