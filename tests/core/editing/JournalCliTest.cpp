// sonarium-cli killed in the middle of in-place writes, two runs at once, and undo across runs.
#include "fileio/WriteLock.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <csignal>
#include <iostream>

#include <gtest/gtest.h>

namespace {

using TTree = QMap<QString, QByteArray>;

TTree Tree(const QString& root) {
  TTree tree;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    tree.insert(path.mid(root.size()), TTestFolder::Read(path));
  }
  return tree;
}

// runtime: whether the run has XDG_RUNTIME_DIR, as a desktop session's has and cron's not.
QProcessEnvironment PrivateHome(const TTestFolder& folder, bool runtime = true) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", folder.Path("config"));
  env.insert("XDG_DATA_HOME", folder.Path("data"));
  env.insert("XDG_STATE_HOME", folder.Path("state"));
  env.remove("XDG_RUNTIME_DIR");
  if (runtime) env.insert("XDG_RUNTIME_DIR", folder.Path("."));
  return env;
}

struct TRun {
  int Exit = -1;
  QByteArray Out, Err;
};

TRun Cli(const TTestFolder& folder, const QStringList& arguments) {
  QProcess cli;
  cli.setProcessEnvironment(PrivateHome(folder));
  cli.start(SONARIUM_CLI, arguments);
  EXPECT_TRUE(cli.waitForFinished(120000));
  return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

// Audio that names its file, so that a mix-up between files shows.
QByteArray NumberedAudio(int n) {
  QByteArray audio = MpegFrames(12);
  for (int f = 0; f < 12; ++f) audio.replace(f * 417 + 8, 4, QByteArray::number(1000 + n));
  return audio;
}

// A cover of a few megabytes whose bytes differ from file to file and from place to place.
QByteArray Cover(int n, int size) {
  QByteArray data(size, Qt::Uninitialized);
  quint32 x = 2463534242u + quint32(n);
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return data;
}

TEST(JournalCli, KilledInPlaceWritesOfLargeCoversLeaveEveryFileOldOrNew) {
  constexpr int kFiles = 4;
  constexpr int kRounds = 100;
  TTestFolder folder;
  const QString root = folder.Path("music");
  QDir().mkpath(root);
  for (int n = 0; n < kFiles; ++n) {
    const QByteArray frames =
        Frame(3, "TIT2", QByteArray(1, '\0') + "Song " + QByteArray::number(n)) +
        Frame(3, "TCON", QByteArray(1, '\0') + "Rock") +
        Frame(3, "APIC",
              QByteArray(1, '\0') + "image/jpeg" + '\0' + char(3) + '\0' +
                  Cover(n, (2 + n % 2) << 20));
    folder.Write(QStringLiteral("music/song %1.mp3").arg(n),
                 Tag(3, frames, 2048) + NumberedAudio(n) + V1Block("Song", "Artist", "", ""));
  }
  // The two states every file takes in turn; a genre fits the room the tag has, so every
  // write goes in place.
  const auto setGenre = [&](const char* genre) {
    return QStringList{"edit", "--set-genre", genre, root};
  };
  ASSERT_EQ(Cli(folder, setGenre("Jazz")).Exit, 0);
  const TTree jazz = Tree(root);
  ASSERT_EQ(Cli(folder, setGenre("Blues")).Exit, 0);
  const TTree blues = Tree(root);
  QElapsedTimer whole;
  whole.start();
  ASSERT_EQ(Cli(folder, setGenre("Jazz")).Exit, 0);
  const qint64 runMs = std::max<qint64>(whole.elapsed(), 20);
  ASSERT_EQ(Tree(root), jazz) << "the same edit gives the same bytes";
  ASSERT_EQ(jazz.size(), kFiles);

  int tornBeforeRecovery = 0;
  int putBack = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    QProcess edit;
    edit.setProcessEnvironment(PrivateHome(folder));
    edit.start(SONARIUM_CLI, setGenre(round % 2 ? "Jazz" : "Blues"));
    ASSERT_TRUE(edit.waitForStarted());
    QThread::msleep(QRandomGenerator::global()->bounded(quint32(runMs + runMs / 10)));
    ::kill(pid_t(edit.processId()), SIGKILL);
    edit.waitForFinished();
    const TTree killed = Tree(root);
    for (const auto& [name, bytes] : killed.asKeyValueRange())
      if (bytes != jazz.value(name) && bytes != blues.value(name)) ++tornBeforeRecovery;

    // The next command puts back what the killed one left unfinished.
    const TRun list = Cli(folder, {"undo", "--list"});
    ASSERT_EQ(list.Exit, 0) << list.Err.toStdString();
    const TTree now = Tree(root);
    ASSERT_EQ(now.size(), kFiles);
    for (const auto& [name, bytes] : now.asKeyValueRange()) {
      EXPECT_TRUE(bytes == jazz.value(name) || bytes == blues.value(name)) << name.toStdString();
      if (bytes != killed.value(name)) ++putBack;
    }
  }
  std::cout << "files caught half written: " << tornBeforeRecovery
            << ", files put back by the next command: " << putBack << '\n';
  QDirIterator records(folder.Path("state/Corvane/Sonarium/journal"),
                       QDir::Dirs | QDir::NoDotAndDotDot);
  while (records.hasNext()) {
    const QString record = records.next();
    EXPECT_TRUE(QFileInfo::exists(record + "/done")) << "unfinished: " << record.toStdString();
  }
}

// One command reads its whole list and waits for the lock while the other writes: stopping
// the waiting one makes that order certain.
struct TTwoRuns {
  TRun First, Waiting;
};

TTwoRuns RunWhileOneWaits(const TTestFolder& folder, const QStringList& waiting,
                          const QStringList& first) {
  auto held = std::make_unique<TUserWriteLock>(folder.Path("state/Corvane/Sonarium/write.lock"),
                                               TUserWriteLock::TWaiting());
  EXPECT_TRUE(held->Held());
  QProcess late;
  late.setProcessEnvironment(PrivateHome(folder));
  late.start(SONARIUM_CLI, waiting);
  QByteArray lateErr;
  for (int wait = 0; wait < 1200 && !lateErr.contains("Waiting"); ++wait) {
    late.waitForReadyRead(50);
    lateErr += late.readAllStandardError();
  }
  EXPECT_TRUE(lateErr.contains("Waiting"));
  ::kill(pid_t(late.processId()), SIGSTOP);
  held.reset();
  TTwoRuns runs;
  runs.First = Cli(folder, first);
  ::kill(pid_t(late.processId()), SIGCONT);
  EXPECT_TRUE(late.waitForFinished(120000));
  runs.Waiting = {late.exitCode(), late.readAllStandardOutput(),
                  lateErr + late.readAllStandardError()};
  return runs;
}

QString MakeLibrary(const TTestFolder& folder, int files) {
  for (int n = 0; n < files; ++n) {
    const QString name = QStringLiteral("music/Artist %1/file %2.mp3").arg(n % 7).arg(n);
    QDir().mkpath(QFileInfo(folder.Path(name)).absolutePath());
    folder.Write(
        name,
        Tag(3,
            Frame(3, "TPE1", QByteArray(1, '\0') + "Artist " + QByteArray::number(n % 7)) +
                Frame(3, "TIT2", QByteArray(1, '\0') + "song number " + QByteArray::number(n)),
            n % 2 ? 0 : 512) +
            NumberedAudio(n));
  }
  return folder.Path("music");
}

QStringList Titles(const QString& root) {
  QStringList titles;
  QDirIterator it(root, {"*.mp3"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(it.next());
    titles << tag.Texts().Title();
  }
  return titles;
}

TEST(JournalCli, TwoCommandsAtOnceLoseNoUpdate) {
  constexpr int kFiles = 1500;
  struct TCase {
    const char* Name;
    bool FixWaits;
  };
  // The edit first; and the fix first, which renames every file the waiting edit listed.
  for (const TCase& c : {TCase{"fix waits", true}, TCase{"edit waits", false}}) {
    SCOPED_TRACE(c.Name);
    TTestFolder folder;
    const QString root = MakeLibrary(folder, kFiles);
    const QStringList fix = {"fix", "--mode", "compact", root};
    const QStringList edit = {"edit", "--add-suffix", "LIVE", root};
    const TTwoRuns runs =
        c.FixWaits ? RunWhileOneWaits(folder, fix, edit) : RunWhileOneWaits(folder, edit, fix);
    EXPECT_EQ(runs.First.Exit, 0) << runs.First.Err.toStdString();
    EXPECT_EQ(runs.Waiting.Exit, 0) << runs.Waiting.Err.toStdString();
    const QStringList titles = Titles(root);
    EXPECT_EQ(titles.size(), kFiles);
    for (const QString& title : titles)
      EXPECT_TRUE(title.endsWith(u" LIVE")) << title.toStdString();
    // Every file bears the name the fix gave it: nothing is left in the old names.
    const QStringList old = QDir(root + "/Artist 0").entryList({"file *"}, QDir::Files);
    EXPECT_TRUE(old.isEmpty()) << old.join(", ").toStdString();
    if (c.FixWaits) {
      // The fix acted on the titles the edit wrote: nothing is left to fix.
      const TRun dry = Cli(folder, {"fix", "--dry-run", "--mode", "compact", root});
      EXPECT_TRUE(dry.Out.isEmpty()) << dry.Out.left(400).toStdString();
    }
  }
}

// The history as undo --list prints it: state, time, name, files, where it ran.
QList<QStringList> History(const TTestFolder& folder) {
  const TRun list = Cli(folder, {"undo", "--list"});
  EXPECT_EQ(list.Exit, 0) << list.Err.toStdString();
  QList<QStringList> lines;
  for (const QByteArray& line : list.Out.split('\n'))
    if (!line.isEmpty()) lines << QString::fromUtf8(line).split(u'\t');
  return lines;
}

QStringList StatesAndNames(const QList<QStringList>& history) {
  QStringList out;
  for (const QStringList& line : history) out << line.value(0) + u' ' + line.value(2);
  return out;
}

QString MakeSmallLibrary(const TTestFolder& folder) {
  const QString root = folder.Path("music");
  QDir().mkpath(root);
  for (int n = 0; n < 5; ++n)
    folder.Write(QStringLiteral("music/file %1.mp3").arg(n),
                 Tag(3,
                     Frame(3, "TPE1", QByteArray(1, '\0') + "Band") +
                         Frame(3, "TIT2", QByteArray(1, '\0') + "title " + QByteArray::number(n)),
                     n % 2 ? 0 : 300) +
                     NumberedAudio(n));
  return root;
}

TEST(JournalCli, UndoWalksBackThroughEveryCommandAndRedoForwardInLaterRuns) {
  TTestFolder folder;
  const QString root = MakeSmallLibrary(folder);
  const TTree start = Tree(root);
  ASSERT_EQ(Cli(folder, {"fix", "--mode", "compact", "--format-title", root}).Exit, 0);
  const TTree fixed = Tree(root);
  ASSERT_NE(fixed.keys(), start.keys()) << "the fix renamed the files";
  ASSERT_EQ(Cli(folder, {"edit", "--add-suffix", "LIVE", root}).Exit, 0);
  const TTree live = Tree(root);
  ASSERT_EQ(Cli(folder, {"edit", "--set-genre", "Jazz", root}).Exit, 0);
  const TTree jazz = Tree(root);
  EXPECT_EQ(StatesAndNames(History(folder)),
            QStringList({"undo Set Genre To", "done Add Suffix To Title", "done Fix"}));
  EXPECT_EQ(History(folder).value(0).value(3), "5");
  EXPECT_EQ(History(folder).value(0).value(4), "command line");

  // Each undo goes one command further back, each redo one forward.
  const TTree back[] = {live, fixed, start};
  for (const TTree& expected : back) {
    const TRun undo = Cli(folder, {"undo"});
    EXPECT_EQ(undo.Exit, 0) << undo.Err.toStdString();
    EXPECT_EQ(Tree(root), expected);
  }
  TRun undo = Cli(folder, {"undo"});
  EXPECT_EQ(undo.Exit, 0);
  EXPECT_TRUE(undo.Err.contains("Nothing to undo")) << undo.Err.toStdString();
  EXPECT_EQ(Tree(root), start);
  EXPECT_EQ(StatesAndNames(History(folder)),
            QStringList({"undone Set Genre To", "undone Add Suffix To Title", "redo Fix"}));

  TRun redo = Cli(folder, {"redo", "--steps", "2"});
  EXPECT_EQ(redo.Exit, 0) << redo.Err.toStdString();
  EXPECT_TRUE(redo.Err.contains("Redo Add Suffix To Title: 5 files")) << redo.Err.toStdString();
  EXPECT_EQ(Tree(root), live);
  EXPECT_EQ(StatesAndNames(History(folder)),
            QStringList({"redo Set Genre To", "undo Add Suffix To Title", "done Fix"}));
  EXPECT_EQ(Cli(folder, {"undo", "--steps", "2"}).Exit, 0);
  EXPECT_EQ(Tree(root), start);
  EXPECT_EQ(Cli(folder, {"redo", "--steps", "3"}).Exit, 0);
  EXPECT_EQ(Tree(root), jazz);

  // A new command after an undo drops what could be redone.
  EXPECT_EQ(Cli(folder, {"undo"}).Exit, 0);
  EXPECT_EQ(Tree(root), live);
  ASSERT_EQ(Cli(folder, {"edit", "--lowercase-title", root}).Exit, 0);
  const TTree lower = Tree(root);
  redo = Cli(folder, {"redo"});
  EXPECT_TRUE(redo.Err.contains("Nothing to redo")) << redo.Err.toStdString();
  EXPECT_EQ(Tree(root), lower);
  EXPECT_EQ(StatesAndNames(History(folder)),
            QStringList({"undo Lowercase Title", "done Add Suffix To Title", "done Fix"}));
  EXPECT_EQ(Cli(folder, {"undo", "--steps", "3"}).Exit, 0);
  EXPECT_EQ(Tree(root), start);
}

// A run without XDG_RUNTIME_DIR (cron, ssh, su) starts while another run's command writes:
// it waits for the same lock and never takes the running command for an interrupted one.
TEST(JournalCli, ARunWithoutRuntimeFolderWaitsForTheRunningCommandInBothOrders) {
  constexpr int kFiles = 600;
  for (const bool fixFirst : {true, false}) {
    SCOPED_TRACE(fixFirst ? "fix first, with XDG_RUNTIME_DIR" : "edit first, without it");
    TTestFolder folder;
    const QString root = MakeLibrary(folder, kFiles);
    const QStringList fix = {"fix", "--mode", "compact", root};
    const QStringList edit = {"edit", "--add-suffix", "LIVE", root};
    QProcess first;
    first.setProcessEnvironment(PrivateHome(folder, fixFirst));
    first.start(SONARIUM_CLI, fixFirst ? fix : edit);
    // The first command holds the lock once its record is there.
    const QString journal = folder.Path("state/Corvane/Sonarium/journal");
    for (int wait = 0; wait < 2400 && QDir(journal).entryList({"0*"}, QDir::Dirs).isEmpty(); ++wait)
      QThread::msleep(5);
    ASSERT_FALSE(QDir(journal).entryList({"0*"}, QDir::Dirs).isEmpty());
    QProcess second;
    second.setProcessEnvironment(PrivateHome(folder, !fixFirst));
    second.start(SONARIUM_CLI, fixFirst ? edit : fix);
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().left(600).toStdString();
    const QByteArray secondErr = second.readAllStandardError();
    EXPECT_EQ(second.exitCode(), 0) << secondErr.left(600).toStdString();
    EXPECT_FALSE(secondErr.contains("Put back")) << secondErr.left(600).toStdString();
    const QStringList titles = Titles(root);
    EXPECT_EQ(titles.size(), kFiles);
    int missing = 0;
    for (const QString& title : titles) missing += title.endsWith(u" LIVE") ? 0 : 1;
    EXPECT_EQ(missing, 0);
    const QStringList old = QDir(root + "/Artist 0").entryList({"file *"}, QDir::Files);
    EXPECT_TRUE(old.isEmpty()) << old.join(", ").left(400).toStdString();
    EXPECT_EQ(History(folder).size(), 2);
  }
}

// The whole library at once: each file by its audio's number, with its tag and name.
void ExpectEveryFileWhole(const TTree& tree, int files) {
  QSet<int> seen;
  for (const auto& [name, bytes] : tree.asKeyValueRange()) {
    if (!name.endsWith(".mp3")) continue;
    for (int n = 0; n < files; ++n)
      if (bytes.contains(NumberedAudio(n))) seen << n;
  }
  EXPECT_EQ(seen.size(), files);
  EXPECT_EQ(tree.size(), files) << "a file is missing, or one is left over";
}

// fix, edit, undo, redo and recovery itself, each killed at a random moment: the next run puts
// back what the killed one left, every file stays whole, and in the end undo walks back to the
// first state and redo forward to the last, byte for byte.
TEST(JournalCli, KilledCommandsOfTheHistoryLeaveItWalkableToTheFirstState) {
  constexpr int kFiles = 6;
  constexpr int kRounds = 30;
  TTestFolder folder;
  const QString root = folder.Path("music");
  QDir().mkpath(root);
  for (int n = 0; n < kFiles; ++n) {
    const QByteArray frames =
        Frame(3, "TPE1", QByteArray(1, '\0') + "Band " + QByteArray::number(n % 2)) +
        Frame(3, "TIT2", QByteArray(1, '\0') + "song " + QByteArray::number(n)) +
        Frame(3, "APIC",
              QByteArray(1, '\0') + "image/jpeg" + '\0' + char(3) + '\0' + Cover(n, 300000));
    // Little room in some tags, so that some writes rebuild the file.
    folder.Write(QStringLiteral("music/song %1.mp3").arg(n),
                 Tag(3, frames, n % 2 ? 8 : 4096) + NumberedAudio(n));
  }
  const TTree start = Tree(root);
  const QStringList commands[] = {{"fix", "--mode", "compact", root},
                                  {"undo"},
                                  {"edit", "--set-genre", "Jazz", root},
                                  {"redo"},
                                  {"undo", "--list"},
                                  {"edit", "--add-suffix", "LIVE", root},
                                  {"undo"},
                                  {"redo"}};
  QElapsedTimer timer;
  timer.start();
  ASSERT_EQ(Cli(folder, {"edit", "--set-genre", "Blues", root}).Exit, 0);
  const qint64 runMs = std::max<qint64>(timer.elapsed(), 20);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    QProcess run;
    run.setProcessEnvironment(PrivateHome(folder, round % 3 != 0));
    run.start(SONARIUM_CLI, commands[round % std::size(commands)]);
    ASSERT_TRUE(run.waitForStarted());
    QThread::msleep(QRandomGenerator::global()->bounded(quint32(runMs + runMs / 4)));
    ::kill(pid_t(run.processId()), SIGKILL);
    run.waitForFinished();
    const TRun recovery = Cli(folder, {"undo", "--list"});
    ASSERT_EQ(recovery.Exit, 0) << recovery.Err.toStdString();
    ExpectEveryFileWhole(Tree(root), kFiles);
  }
  const TTree end = Tree(root);
  int undos = 0;
  for (; undos < 40; ++undos) {
    const TRun undo = Cli(folder, {"undo"});
    ASSERT_EQ(undo.Exit, 0) << undo.Err.toStdString();
    if (undo.Err.contains("Nothing to undo")) break;
  }
  EXPECT_EQ(Tree(root), start);
  // The killed undos may have walked the history back to its start already.
  if (undos == 0) return;
  const TRun redo = Cli(folder, {"redo", "--steps", QString::number(undos)});
  EXPECT_EQ(redo.Exit, 0) << redo.Err.toStdString();
  EXPECT_EQ(Tree(root), end);
}

}  // namespace
