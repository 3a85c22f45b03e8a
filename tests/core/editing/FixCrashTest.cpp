// Killing `sonarium-cli fix` at any moment must lose no file and damage no audio.
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// Audio that names its file: the frames carry the file's number in their payload.
QByteArray NumberedAudio(int n) {
  QByteArray audio = MpegFrames(5);
  for (int f = 0; f < 5; ++f) audio.replace(f * 417 + 8, 4, QByteArray::number(1000 + n));
  return audio;
}

// The audio of a file: what follows the tag area, without a trailing ID3v1 block.
QByteArray AudioOf(const QByteArray& file) {
  qsizetype start = 0;
  if (file.startsWith("ID3") && file.size() >= 10) {
    quint32 size = 0;
    for (int i = 6; i < 10; ++i) size = (size << 7) | (quint8(file[i]) & 0x7F);
    start = 10 + size;
  }
  QByteArray audio = file.mid(start);
  if (audio.size() >= 128 && audio.right(128).startsWith("TAG")) audio.chop(128);
  return audio;
}

void MakeLibrary(const QString& root, int count) {
  for (int n = 0; n < count; ++n) {
    const QString folder = QStringLiteral("%1/Artist %2/Album").arg(root).arg(n % 7);
    QDir().mkpath(folder);
    // Small tags with little padding, so that some fixes must rebuild the file.
    const QByteArray frames =
        Frame(3, "TPE1", QByteArray(1, '\0') + "Artist " + QByteArray::number(n % 7)) +
        Frame(3, "TIT2", QByteArray(1, '\0') + "song number " + QByteArray::number(n)) +
        Frame(3, "TRCK", QByteArray(1, '\0') + QByteArray::number(n % 12 + 1) + "/12");
    QFile out(QStringLiteral("%1/file %2.mp3").arg(folder).arg(n));
    out.open(QIODevice::WriteOnly);
    out.write(Tag(3, frames, n % 2 ? 4 : 2000) + NumberedAudio(n));
  }
}

// Every numbered file is there exactly once with its audio, and its tag parses.
void ExpectLibraryIntact(const QString& root, int count) {
  QSet<QByteArray> seen;
  int mp3 = 0;
  QDirIterator it(root, {"*.mp3"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    ++mp3;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray audio = AudioOf(file.readAll());
    EXPECT_FALSE(seen.contains(audio)) << path.toStdString();
    seen.insert(audio);
    TMP3File tagFile;
    EXPECT_NO_THROW(tagFile.Open(path)) << path.toStdString();
  }
  EXPECT_EQ(mp3, count);
  for (int n = 0; n < count; ++n) EXPECT_TRUE(seen.contains(NumberedAudio(n))) << n;
}

// No rebuild file outlives its run.
void ExpectNoRebuildFiles(const QString& root) {
  QDirIterator it(root, {".ChangeTagSize*"}, QDir::Files | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) ADD_FAILURE() << "left behind: " << it.next().toStdString();
}

// A run may find a file gone that the other run renamed while this one was reading the tree;
// nothing else may fail.
void ExpectOnlyVanishedFiles(QProcess& run) {
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  for (const QByteArray& line : run.readAllStandardError().split('\n')) {
    if (line.startsWith("sonarium-cli: /")) {
      EXPECT_TRUE(line.contains("No such file or directory")) << line.toStdString();
    }
  }
}

// The command-line tool with a private home inside folder.
QProcessEnvironment PrivateHome(const TTestFolder& folder) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", folder.Path("config"));
  env.insert("XDG_DATA_HOME", folder.Path("data"));
  env.insert("XDG_STATE_HOME", folder.Path("state"));
  return env;
}

TEST(FixCrash, AKilledFixLosesNoFileAndNoAudio) {
  constexpr int kFiles = 200;
  // A whole run takes well under a tenth of a second here, so the kills spread over that.
  for (int round = 0; round < 6; ++round) {
    TTestFolder folder;
    const QString root = folder.Path("music");
    MakeLibrary(root, kFiles);
    QProcess fix;
    fix.setProcessEnvironment(PrivateHome(folder));
    fix.start(SONARIUM_CLI, {"fix", "--mode", "expanded", "--format-title", root});
    ASSERT_TRUE(fix.waitForStarted());
    QThread::msleep(QRandomGenerator::global()->bounded(0, 80));
    ::kill(static_cast<pid_t>(fix.processId()), SIGKILL);
    fix.waitForFinished();

    SCOPED_TRACE(testing::Message() << "round " << round);
    ExpectLibraryIntact(root, kFiles);
    // A rebuild file a kill left behind goes with the next write in its folder.
    QProcess again;
    again.setProcessEnvironment(PrivateHome(folder));
    again.start(SONARIUM_CLI, {"fix", "--mode", "expanded", "--format-title", root});
    ASSERT_TRUE(again.waitForFinished(60000));
    ExpectLibraryIntact(root, kFiles);
    ExpectNoRebuildFiles(root);
  }
}

TEST(FixCrash, TwoFixesAtOnceNeitherDuplicateNorLoseAFile) {
  constexpr int kFiles = 200;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    TTestFolder folder;
    const QString root = folder.Path("music");
    MakeLibrary(root, kFiles);
    // The second run works on the whole tree or on a part of what the first one works on.
    const QString second = round % 2 ? root : root + QStringLiteral("/Artist 3");
    QProcess first, other;
    first.setProcessEnvironment(PrivateHome(folder));
    other.setProcessEnvironment(PrivateHome(folder));
    first.start(SONARIUM_CLI, {"fix", "--mode", "expanded", "--format-title", root});
    other.start(SONARIUM_CLI, {"fix", "--mode", "folded", second});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(other.waitForFinished(60000));
    ExpectOnlyVanishedFiles(first);
    ExpectOnlyVanishedFiles(other);
    ExpectLibraryIntact(root, kFiles);
    ExpectNoRebuildFiles(root);
  }
}

TEST(FixCrash, AFullDiskAndAnUnwritableFileAreReportedAndLoseNothing) {
  TTestFolder folder;
  const QString root = folder.Path("music");
  MakeLibrary(root, 20);
  // An immutable file cannot be written even by root; where the flag is refused, skip that part.
  const QString locked = QStringLiteral("%1/Artist 0/Album/file 0.mp3").arg(root);
  const bool immutable = QProcess::execute("chattr", {"+i", locked}) == 0;
  QProcess fix;
  fix.setProcessEnvironment(PrivateHome(folder));
  // No file may grow beyond 6 KB: every rebuild fails as on a full disk.
  fix.start("prlimit", {"--fsize=6000", SONARIUM_CLI, "fix", "--mode", "expanded", root});
  ASSERT_TRUE(fix.waitForFinished(60000));
  if (immutable) QProcess::execute("chattr", {"-i", locked});
  EXPECT_EQ(fix.exitCode(), 1);
  EXPECT_TRUE(fix.readAllStandardError().contains("sonarium-cli: "));
  ExpectLibraryIntact(root, 20);
  if (immutable) {
    EXPECT_TRUE(QFile::exists(locked)) << "the locked file keeps its name";
  }
}

}  // namespace
