// The journal's records on their own: the lock each running command holds on its record, the
// checks that keep a damaged record from being applied, and what recovery keeps and clears.
#include "editing/WriteJournal.h"
#include "fileio/FileStamp.h"
#include "fileio/WriteLock.h"

#include "support/FuseMount.h"
#include "support/ID3Bytes.h"
#include "support/OwnerRights.h"
#include "support/TempFiles.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Builds a small MP3 with a title and a Rock genre, six MPEG frames and an ID3v1 block carrying
// the same title; room goes to Tag as its third argument, and several recovery tests below pass 8
// instead of the default 2000.
QByteArray Song(const char* title, int room = 2000) {
  return Tag(3,
             Frame(3, "TIT2", QByteArray(1, '\0') + title) +
                 Frame(3, "TCON", QByteArray(1, '\0') + "Rock"),
             room) +
         MpegFrames(6) + V1Block(title, "Artist", "", "");
}

// Opens without truncating, so the file keeps its size unless the bytes run past its end; a failed
// open ends only the calling test function through ASSERT_TRUE.
void Overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.seek(at);
  file.write(bytes);
}

// The command folders of the journal, finished or not, oldest first.
QStringList RecordFolders(const QString& journal) {
  // The "0*" filter skips the done markers and other entries, and sorting by name gives creation
  // order only because record folders use zero-padded numbers, as "0000000001" further down.
  QStringList folders;
  for (const QString& name : QDir(journal).entryList({"0*"}, QDir::Dirs, QDir::Name))
    folders << journal + u'/' + name;
  return folders;
}

// Asks for the lock path once with XDG_RUNTIME_DIR set and once without it, then puts the variable
// back, so that runs started from cron or a desktop session contend for one lock.
TEST(JournalLock, EveryRunOfTheUserTakesTheLockBesideTheJournalWhateverItsEnvironment) {
  TTestFolder runtime;
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  QStringList locks;
  for (const bool withRuntime : {true, false}) {
    if (withRuntime)
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.Path(".")));
    else
      qunsetenv("XDG_RUNTIME_DIR");
    locks << DefaultWriteLockFile();
  }
  qputenv("XDG_RUNTIME_DIR", saved);
  EXPECT_EQ(locks[0], locks[1]);
  // Comparing parent folders ties the lock to the journal's own folder rather than to any runtime
  // folder.
  EXPECT_EQ(QFileInfo(locks[0]).absolutePath(),
            QFileInfo(TWriteJournal::DefaultFolder()).absolutePath());
}

// The first journal keeps its record open and unfinished while a second one, sharing the folder,
// tries to recover it.
TEST(JournalLock, ARunningCommandsRecordIsNeverRecovered) {
  TTestFolder folder;
  const QString path = folder.Write("song.mp3", Song("Old"));
  TWriteJournal running(folder.Path("journal"));
  ASSERT_EQ(running.Start("Fix", {{path, path}}), QString());
  Overwrite(path, 21, "New");  // the running command's write
  const QByteArray written = TTestFolder::Read(path);

  // Another run, with another lock file, looks at the same journal.
  TWriteJournal other(folder.Path("journal"));
  QList<TFileFailure> failures;
  // An empty result and no failures mean the live record was left alone, and the check after it
  // shows the running command's partial write survived.
  EXPECT_TRUE(other.Recover(failures).isEmpty());
  EXPECT_TRUE(failures.isEmpty());
  EXPECT_EQ(TTestFolder::Read(path), written);

  // Once the command ends normally, the other instance lists it, so ignoring it during recovery
  // did not lose it.
  running.Written(path, path, true);
  EXPECT_TRUE(running.Finish().isEmpty());
  ASSERT_EQ(other.Commands().size(), 1);
  EXPECT_EQ(other.Commands()[0].Name, QStringLiteral("Fix"));
}

// A finished command whose record was damaged on disk after it ended.
struct TDamage {
  const char* Name;
  std::function<void(const QString& folder)> Apply;
  // When false, the test does not check which files the failures name, since the damaged record is
  // the one that names them.
  bool NamesKnown;  // the record of its end, which names the files, is whole
};

// Lets gtest print a parameter by its name instead of dumping the std::function's bytes.
void PrintTo(const TDamage& d, std::ostream* os) { *os << d.Name; }

class DamagedRecord : public testing::TestWithParam<TDamage> {};

// Two finished commands touch the first file: an undo that ignored the damaged newer record would
// silently reach the older one.
TEST_P(DamagedRecord, IsReportedWithItsFilesAndNeverApplied) {
  TTestFolder folder;
  const QString journalFolder = folder.Path("journal");
  QStringList paths;
  for (int n = 0; n < 4; ++n)
    paths << folder.Write(QStringLiteral("song %1.mp3").arg(n), Song("Old"));
  TWriteJournal journal(journalFolder);
  // An older command of the first file, which Undo must not reach in silence.
  ASSERT_EQ(journal.Start("Lowercase Title", {{paths[0], paths[0]}}), QString());
  Overwrite(paths[0], 21, "old");
  journal.Written(paths[0], paths[0], true);
  ASSERT_TRUE(journal.Finish().isEmpty());
  QList<TPlannedWrite> plan;
  for (const QString& path : paths) plan.append({path, path});
  ASSERT_EQ(journal.Start("Set Genre To", plan), QString());
  for (const QString& path : paths) {
    Overwrite(path, 35, "Jazz");
    journal.Written(path, path, true);
  }
  ASSERT_TRUE(journal.Finish().isEmpty());
  QMap<QString, QByteArray> before;
  for (const QString& path : paths) before.insert(path, TTestFolder::Read(path));

  // The damage is applied to the newest record folder, the one Step(false) would undo next.
  GetParam().Apply(RecordFolders(journalFolder).last());
  const TUndoResult undone = journal.Step(false);
  ASSERT_FALSE(undone.Failures.isEmpty());
  for (const TFileFailure& failure : undone.Failures)
    EXPECT_TRUE(failure.Message.contains(u"damaged")) << failure.Message.toStdString();
  if (GetParam().NamesKnown) {
    QStringList named;
    for (const TFileFailure& failure : undone.Failures) named << failure.FileName;
    named.sort();
    EXPECT_EQ(named, paths);
  }
  // A damaged record must change no file, not even those whose entries might still be readable.
  for (const QString& path : paths)
    EXPECT_EQ(TTestFolder::Read(path), before.value(path)) << path.toStdString();
  // The next Undo takes the older command, as the user was told.
  EXPECT_EQ(journal.Next(false).Name, QStringLiteral("Lowercase Title"));
}

// Keeps the given share of the file, e.g. a 1000-byte record with part 0.6 is cut to 600 bytes.
void Truncate(const QString& path, double part) {
  QFile file(path);
  file.resize(qint64(file.size() * part));
}

// The first three damage the per-file record and the last damages the end record, which is why
// only the last has NamesKnown false.
const TDamage kDamages[] = {
    {"CutShort", [](const QString& f) { Truncate(f + "/files", 0.6); }, true},
    {"RandomBytes",
     [](const QString& f) {
       const QString files = f + "/files";
       // Five arbitrary bytes in the middle of the record, which its checks must catch.
       Overwrite(files, QFileInfo(files).size() / 2, QByteArray("\x5a\xa5\x13\x37\x42", 5));
     },
     true},
    {"RecordFileMissing", [](const QString& f) { QFile::remove(f + "/files"); }, true},
    {"EndCutShort", [](const QString& f) { Truncate(f + "/done", 0.7); }, false},
};

// The name generator reuses each TDamage's Name, so cases show up as
// Kinds/DamagedRecord.IsReportedWithItsFilesAndNeverApplied/CutShort and so on.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedRecord, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.Name); });

// A folder already holding the name done.new stops the end record from being written there, and
// Finish must then undo the command instead of leaving a half-recorded one.
TEST(JournalEnd, ARecordOfTheEndThatCannotBeWrittenFailsTheCommandAndPutsItsFilesBack) {
  TTestFolder folder;
  const QByteArray original = Song("Old");
  const QString path = folder.Write("song.mp3", original);
  TWriteJournal journal(folder.Path("journal"));
  ASSERT_EQ(journal.Start("Set Genre To", {{path, path}}), QString());
  Overwrite(path, 35, "Jazz");
  journal.Written(path, path, true);
  // The end's record cannot be made where it goes.
  ASSERT_TRUE(QDir().mkpath(RecordFolders(folder.Path("journal")).last() + "/done.new"));

  const QList<TFileFailure> failures = journal.Finish();
  ASSERT_FALSE(failures.isEmpty());
  EXPECT_TRUE(failures[0].Message.contains(u"record of the command's end"))
      << failures[0].Message.toStdString();
  // The file is back to its original bytes and the journal holds neither the command nor its
  // folder.
  EXPECT_EQ(TTestFolder::Read(path), original);
  EXPECT_TRUE(journal.Commands().isEmpty());
  EXPECT_TRUE(RecordFolders(folder.Path("journal")).isEmpty());
}

// The journal object goes out of scope without Finish, leaving an unfinished record just as a
// killed run would.
TEST(JournalRecovery, KeepsTheRecordOfFilesItCannotReachAndPutsThemBackOnceItCan) {
  TTestFolder folder;
  QDir().mkpath(folder.Path("drive/Album"));
  const QByteArray original = Song("Old", 8);
  const QString path = folder.Write("drive/Album/song.mp3", original);
  {
    TWriteJournal journal(folder.Path("journal"));
    ASSERT_EQ(journal.Start("Fix", {{path, folder.Path("drive/Album/Artist - Old.mp3")}}),
              QString());
    Overwrite(path, 10, QByteArray(30, 'x'));  // killed half way
  }
  // The drive is not mounted.
  ASSERT_TRUE(QDir().rename(folder.Path("drive"), folder.Path("away")));
  TWriteJournal journal(folder.Path("journal"));
  QList<TFileFailure> failures;
  // Nothing is restored and exactly one failure comes back, yet the record is kept so a later run
  // can still recover it.
  EXPECT_TRUE(journal.Recover(failures).isEmpty());
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].Message.contains(u"cannot be reached"))
      << failures[0].Message.toStdString();
  EXPECT_EQ(RecordFolders(folder.Path("journal")).size(), 1);

  ASSERT_TRUE(QDir().rename(folder.Path("away"), folder.Path("drive")));
  failures.clear();
  // With the path back, the same journal object recovers the file, returns its path and deletes
  // the record.
  EXPECT_EQ(journal.Recover(failures).size(), 1);
  EXPECT_TRUE(failures.isEmpty()) << failures.value(0).Message.toStdString();
  EXPECT_EQ(TTestFolder::Read(path), original);
  EXPECT_TRUE(RecordFolders(folder.Path("journal")).isEmpty());
}

// The bytes and the name are put back; that the time could not be is said, with its kind.
TEST(JournalRecovery, ReportsATimeItCouldNotGiveBack) {
  TTestFolder folder;
  const QByteArray original = Song("Old", 8);
  const QString path = folder.Write("song.mp3", original);
  ASSERT_TRUE(TWithoutOwnerRights::GiveAway(path));
  // A nanosecond time with a non-zero sub-second part, so restoring it exactly can be checked.
  const qint64 time = 1000000000123456789;
  ASSERT_FALSE(SetModifiedTime(path, time).Failed());
  {
    TWriteJournal journal(folder.Path("journal"));
    ASSERT_EQ(journal.Start("Fix", {{path, path}}), QString());
    Overwrite(path, 10, QByteArray(30, 'x'));  // killed half way, in place
  }
  QList<TFileFailure> failures;
  QStringList restored;
  {
    const TWithoutOwnerRights rights;
    // The skip comes only after the unfinished record exists, because dropping rights needs root
    // and the record is made with full rights.
    if (!rights.Dropped()) GTEST_SKIP() << "needs root, to act as a user who does not own the file";
    TWriteJournal journal(folder.Path("journal"));
    restored = journal.Recover(failures);
  }
  EXPECT_EQ(restored.size(), 1);
  EXPECT_EQ(TTestFolder::Read(path), original);
  ASSERT_EQ(failures.size(), 1);
  // The bytes are expected back and the one failure is TimeNotKept, so a time that cannot be set
  // does not count as a failed restore.
  EXPECT_EQ(failures[0].Kind, TFailureKind::TimeNotKept);
  EXPECT_EQ(failures[0].FileName, path);
  EXPECT_TRUE(failures[0].Message.startsWith(u"its modification time could not be kept"))
      << failures[0].Message.toStdString();
  EXPECT_TRUE(RecordFolders(folder.Path("journal")).isEmpty()) << "the file is back: done with";
}

// The hidden file holds 300000 'r' bytes, beside the song in the folder recovery looks at.
TEST(JournalRecovery, RemovesTheRebuildFileAKilledCommandLeftBesideItsFiles) {
  TTestFolder folder;
  QDir().mkpath(folder.Path("Album"));
  const QString path = folder.Write("Album/song.mp3", Song("Old", 8));
  {
    TWriteJournal journal(folder.Path("journal"));
    ASSERT_EQ(journal.Start("Embed Cover Art", {{path, path}}), QString());
    // Where a file system has no anonymous files, a rebuild is written under a hidden name.
    folder.Write("Album/.ChangeTagSize4f2a", QByteArray(300000, 'r'));
  }
  TWriteJournal journal(folder.Path("journal"));
  QList<TFileFailure> failures;
  journal.Recover(failures);
  EXPECT_TRUE(failures.isEmpty()) << failures.value(0).Message.toStdString();
  // After recovery the folder must list only the song, hidden entries included.
  EXPECT_EQ(QDir(folder.Path("Album")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"song.mp3"}));
}

// Writes the low 32 bits most significant byte first, e.g. 12 becomes 00 00 00 0C.
QByteArray BigEndian32(qsizetype value) {
  QByteArray bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((value >> shift) & 0xFF));
  return bytes;
}

// Users have journals the program wrote before its records carried checksums: those records
// are still read, listed and undone.
TEST(JournalRecord, ARecordOfTheOlderFormIsStillUndone) {
  TTestFolder folder;
  const QByteArray original = Song("Old");
  const QString path = folder.Write("song.mp3", original);
  const QString command = folder.Path("journal/0000000001");
  ASSERT_TRUE(QDir().mkpath(command));
  const TFileStamp before = StampOfFile(path, -1);
  qint64 prefix = 10;
  // Bytes 6 to 9 of an ID3v2 header hold the tag size in seven bits each, leaving out the 10-byte
  // header; adding 10 gives the length of the whole tag, e.g. size bytes 00 00 0F 7F give
  // 15*128+127 = 2047, so prefix is 2057.
  for (int i = 6; i < 10; ++i) prefix += qint64(quint8(original[i]) & 0x7F) << (7 * (9 - i));
  qint64 stored = prefix;
  while (original[stored - 1] == '\0') --stored;
  const QByteArray name = "Set Genre To";
  // The header is a four-byte magic, the name's length and the name, e.g. 4 + 4 + 12 = 20 bytes
  // for "Set Genre To", and that length becomes offset.
  QByteArray files = "SJF1" + BigEndian32(name.size()) + name;
  const qint64 offset = files.size();
  QByteArray fields;
  {
    QDataStream out(&fields, QIODevice::WriteOnly);
    out << path << path << qint64(original.size()) << before.Modified << prefix << stored
        << qint64(128) << qint64(64);
  }
  // After the entry's fields come the stored tag bytes, the file's last 128 bytes (its ID3v1
  // block) and the 64 bytes right after the tag, matching the 128 and 64 written into the fields.
  files += "SJR1" + BigEndian32(fields.size()) + fields + original.left(stored) +
           original.right(128) + original.mid(prefix, 64);
  folder.Write("journal/0000000001/files", files);
  Overwrite(path, 35, "Jazz");  // what the command wrote
  const TFileStamp after = StampOfFile(path, -1);
  QByteArray done;
  {
    QDataStream out(&done, QIODevice::WriteOnly);
    out.writeRawData("SJD1", 4);
    // The end record names the command, counts one file, points at that file's entry by offset and
    // stores the file's stamp taken after the write, so the stamp checks pass.
    out << QString::fromLatin1(name) << qint32(1) << offset << path << quint64(after.Device)
        << quint64(after.Inode) << after.Size << after.Modified << after.Changed
        << after.DigestLength << after.Digest;
  }
  folder.Write("journal/0000000001/done", done);

  TWriteJournal journal(folder.Path("journal"));
  ASSERT_EQ(journal.Commands().size(), 1);
  EXPECT_EQ(journal.Commands()[0].Name, QString::fromLatin1(name));
  const TUndoResult undone = journal.Step(false);
  EXPECT_TRUE(undone.Failures.isEmpty()) << undone.Failures.value(0).Message.toStdString();
  EXPECT_EQ(TTestFolder::Read(path), original);
  // Step(true) redoes the undone command, so the file changes again.
  EXPECT_EQ(journal.Step(true).Failures.size(), 0);
  EXPECT_NE(TTestFolder::Read(path), original) << "redone";
}

// On FAT32 a file keeps its size and, within two seconds, its time through an in-place write:
// the journal must record the write all the same, or the next Undo takes back the command
// before it and overwrites this one in silence.
TEST(JournalFat, AnInPlaceWriteThatLeavesSizeAndTimeAloneIsRecorded) {
  // Skips when the FUSE FAT32 mount cannot be made.
  TFuseMount fat(TFuseMount::FAT32);
  if (!fat.SkipReason().isEmpty()) GTEST_SKIP() << fat.SkipReason().toStdString();
  TTestFolder home;
  QFile out(fat.Root() + "/song.mp3");
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(Song("Title"));
  out.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home.Path("config"));
  env.insert("XDG_DATA_HOME", home.Path("data"));
  env.insert("XDG_STATE_HOME", home.Path("state"));
  const auto cli = [&](const QStringList& arguments) {
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(SONARIUM_CLI, arguments);
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  };
  cli({"edit", "--set-genre", "Jazz", fat.Root()});
  const QByteArray jazz = TTestFolder::Read(fat.Root() + "/song.mp3");
  // "Jazz" and "Funk" both have four letters, so the second edit leaves the file's size alone and
  // may leave its FAT time in the same two-second step.
  cli({"edit", "--set-genre", "Funk", fat.Root()});
  ASSERT_NE(TTestFolder::Read(fat.Root() + "/song.mp3"), jazz);
  cli({"undo"});
  // Undo must return the bytes after "Jazz", not those from before it.
  EXPECT_EQ(TTestFolder::Read(fat.Root() + "/song.mp3"), jazz);
}

}  // namespace
