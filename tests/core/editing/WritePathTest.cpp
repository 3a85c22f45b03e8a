// What every writing command must hold to: files that are not MP3s, tags that lie about their
// size or were not read to their end, links, other programs and other runs.
#include "catalogue/ListColumns.h"
#include "components/GeneralError.h"
#include "editing/Fix.h"
#include "editing/WritePath.h"
#include "fileio/FileReplace.h"
#include "fileio/WriteLock.h"
#include "id3/ID3v1.h"

#include "support/FileSizeLimit.h"
#include "support/FixFixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using WritePathTest = TFixFixture;

// Puts one zero byte before the text and wraps the result through Frame, with the same first
// argument as every other frame built in these tests.
QByteArray TextFrame(const char* id, const QByteArray& text) {
  return Frame(3, id, QByteArray(1, '\0') + text);
}

// Two text frames, artist then title, used wherever a test needs a small, well-formed set of
// frames.
QByteArray SomeFrames() { return TextFrame("TPE1", "Artist") + TextFrame("TIT2", "Title"); }

// A 2.3 tag whose header claims size bytes of frames, whatever follows.
QByteArray ClaimingTag(quint32 size, const QByteArray& frames) {
  // The six bytes are "ID3", major version 3, revision 0 and no flags; SyncSafe(size) adds the
  // four size bytes for a 10-byte header, and nothing makes that size agree with frames.size().
  return QByteArray("ID3\x03\x00\x00", 6) + SyncSafe(size) + frames;
}

QByteArray RandomBytes(int size) {
  // Seed 7 makes every run produce the same bytes, so a failing case can be repeated; bounded(256)
  // gives each byte a value from 0 to 255.
  QRandomGenerator random(7);
  QByteArray bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random.bounded(256));
  return bytes;
}

QStringList HiddenFiles(const QString& folder) {
  // Hidden and System are both needed for dot-files to be listed; the tests expect an empty list
  // to show that no rebuild file was left in the folder.
  return QDir(folder).entryList({".ChangeTagSize*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// One input that must be refused: the name used for its file, its bytes, and the message and kind
// its single failure must carry.
struct TRefusedCase {
  const char* Name;
  QByteArray Bytes;
  const char* Reason;
  TFailureKind Kind;
};

// Each case is written as the only file in the folder, browsed and fixed; the file must keep every
// byte, the row keeps its mismatch text, and exactly one failure names the file, the expected
// message and the expected kind.
TEST_F(WritePathTest, FilesThatMustNotBeWrittenStayByteForByteAndAreReported) {
  const QByteArray text = QByteArray("These are the liner notes, not music.\n").repeated(40);
  const TRefusedCase cases[] = {
      {"empty", QByteArray(), kNoMPEGAudio, TFailureKind::NoMPEGAudio},
      {"text", text, kNoMPEGAudio, TFailureKind::NoMPEGAudio},
      {"random bytes", RandomBytes(6000), kNoMPEGAudio, TFailureKind::NoMPEGAudio},
      {"a tag before text", Tag(3, SomeFrames(), 64) + text, kNoMPEGAudio,
       TFailureKind::NoMPEGAudio},
      {"a tag whose frames run past the file", Tag(3, SomeFrames()).left(39), kTagNotReadCompletely,
       TFailureKind::TagNotReadCompletely},
      {"a tag with junk between its frames",
       Tag(3, TextFrame("TPE1", "Artist") + "not a frame at all" + TextFrame("TIT2", "Title")) +
           MpegFrames(4),
       kTagNotReadCompletely, TFailureKind::TagNotReadCompletely},
      {"a frame larger than its tag",
       Tag(3, TextFrame("TPE1", "Artist") + QByteArray("TIT2") + BigEndian(5000, 4) +
                  QByteArray(3, '\0') + "T") +
           MpegFrames(4),
       kTagNotReadCompletely, TFailureKind::TagNotReadCompletely},
  };
  // Set once for all cases, before any row is browsed.
  FCore->Options.ForceFixStateToEnabled = true;
  for (const TRefusedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case's file is named after the case and is removed at the end of the loop, so each
    // browse sees exactly one row.
    const QString path = FMusic.Write(QStringLiteral("%1.mp3").arg(c.Name), c.Bytes);
    FCore->Loader.BrowseMP3Folder(QDir::cleanPath(FMusic.Path(".")));
    ASSERT_EQ(FCore->State.Rows.Count(), 1);
    TListRow* row = FCore->State.Rows.At(0);
    // Read before FixAll so the test can show that a refused file leaves its row's mismatch column
    // as it was.
    const QString mismatch = ColumnText(*row, TColumnId::Mismatch);
    FCore->Fixer.FixAll();
    EXPECT_EQ(TTestFolder::Read(path), c.Bytes);
    EXPECT_EQ(ColumnText(*row, TColumnId::Mismatch), mismatch);
    ASSERT_EQ(FCore->Fixer.Failures().size(), 1);
    EXPECT_EQ(FCore->Fixer.Failures()[0].FileName, path);
    EXPECT_EQ(FCore->Fixer.Failures()[0].Message, QString::fromLatin1(c.Reason));
    EXPECT_EQ(FCore->Fixer.Failures()[0].Kind, c.Kind);
    QFile::remove(path);
  }
}

// One over-claiming header: Claim goes into the header's size field, and Between sits between the
// real frames and the audio.
struct TClaimCase {
  const char* Name;
  quint32 Claim;
  QByteArray Between;  // what lies between the frames and the audio
};

// 0x0FFFFFFF is the largest value a 28-bit sync-safe size holds, 268,435,455 bytes; the third
// claim ends 600 bytes into the audio, past the 40 zero bytes.
TEST_F(WritePathTest, AHeaderClaimingTooMuchNeverCostsAudioNorGrowsTheFile) {
  const QByteArray audio = MpegFrames(3);
  const QByteArray frames = SomeFrames();
  const TClaimCase cases[] = {
      {"256 MB claimed, audio right after the frames", 0x0FFFFFFF, QByteArray()},
      {"256 MB claimed, padding before the audio", 0x0FFFFFFF, QByteArray(100, '\0')},
      {"the claim reaches into the audio", quint32(frames.size() + 40 + 600), QByteArray(40, '\0')},
  };
  for (const TClaimCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path =
        FMusic.Write("claim.mp3", ClaimingTag(c.Claim, frames) + c.Between + audio);
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    EXPECT_TRUE(tag.TagReadCompletely());
    // The tag area ends at the audio and not where the claim points: with no padding it is 10 +
    // frames.size(), and with 100 zero bytes it is 10 + frames.size() + 100.
    EXPECT_EQ(tag.TagAreaEnd(), 10 + frames.size() + c.Between.size());
    // A small change fits the area the old tag really used; a large one moves the audio.
    for (const int titleLength : {4, 3000}) {
      tag.Texts().SetTitle(QString(titleLength, u'x'));
      file.CommitID3v2();
      const QByteArray after = TTestFolder::Read(path);
      EXPECT_TRUE(after.endsWith(audio));
      // The rewritten file holds nothing beyond the new tag area and the untouched audio, whatever
      // the old header claimed.
      EXPECT_LE(after.size(), tag.TagAreaEnd() + audio.size());
      // Caps growth at the title length plus a fixed allowance, so a 256 MB claim can never be
      // carried into the rewritten file.
      EXPECT_LT(after.size(), titleLength + 8192 + audio.size());
      TMP3File checkFile;
      TID3v2& check = checkFile.ID3v2();
      checkFile.Open(path);
      EXPECT_EQ(check.Texts().Title(), QString(titleLength, u'x'));
      // A fresh reader must find the audio exactly where the tag area ends, with no stray bytes
      // between them.
      EXPECT_EQ(check.TagAreaEnd() + audio.size(), after.size());
    }
    file.Close();
    QFile::remove(path);
  }
}

TEST_F(WritePathTest, AFileWhoseTagsCouldNotBeWrittenKeepsItsName) {
  // Too little padding for the new title: the file must be rebuilt, and the rebuild fails.
  const QString path =
      File("old name.mp3", TextFrame("TPE1", "Artist") + TextFrame("TIT2", QByteArray(300, 'a')));
  TListRow* row = Browse();
  // 700 characters replace a 300-character title, so the new tag is larger than the space the old
  // one used.
  row->Data->Shown.Title = QString(700, u'b');
  const QByteArray before = TTestFolder::Read(path);
  {
    // The limit lives only inside this block, so only FixAll runs under it; a file that must grow
    // by more than 200 bytes cannot be rebuilt.
    const TFileSizeLimit limit(before.size() + 200);
    FCore->Fixer.FixAll();
  }
  EXPECT_EQ(TTestFolder::Read(path), before);
  // The failed write must also stop the rename, and the row must still count as a mismatch.
  EXPECT_EQ(RowCaption(*row), QStringLiteral("old name.mp3"));
  EXPECT_EQ(ColumnText(*row, TColumnId::Mismatch), QStringLiteral("Yes"));
  EXPECT_EQ(FCore->State.MismatchCount(), 1);
  ASSERT_EQ(FCore->Fixer.Failures().size(), 1);
  EXPECT_EQ(FCore->Fixer.Failures()[0].FileName, path);
  EXPECT_TRUE(HiddenFiles(FMusic.Path(".")).isEmpty());
}

TEST_F(WritePathTest, ALinkStaysALinkAndItsFileGetsTheTag) {
  const QByteArray audio = MpegFrames(4);
  QDir().mkpath(FHome.Path("store"));
  // The tag has 8 bytes of padding, which the 500-character title set below cannot fit into.
  const QString real = FHome.Write("store/real.mp3", Tag(3, SomeFrames(), 8) + audio);
  const QString link = FMusic.Path("link.mp3");
  ASSERT_TRUE(QFile::link(real, link));
  TListRow* row = Browse();
  row->Data->Shown.Title = QString(500, u'z');  // more than the padding: the file is rebuilt
  FCore->Fixer.FixAll();
  EXPECT_TRUE(FCore->Fixer.Failures().isEmpty());
  // After the fix, the row's caption names the file under its new name in the music folder.
  const QString renamed = FMusic.Path(RowCaption(*row));
  EXPECT_NE(RowCaption(*row), QStringLiteral("link.mp3"));
  EXPECT_FALSE(QFileInfo::exists(link));
  // The rename moves the link itself; it must still point at the same stored file and must not
  // become a copy.
  EXPECT_TRUE(QFileInfo(renamed).isSymLink());
  EXPECT_EQ(QFileInfo(renamed).symLinkTarget(), real);
  const QByteArray after = TTestFolder::Read(real);
  EXPECT_TRUE(after.endsWith(audio));
  EXPECT_EQ(Reopen(real).Texts().Title(), QString(500, u'z'));
  // The rebuild happens beside the real file, so that folder is where leftovers would appear.
  EXPECT_TRUE(HiddenFiles(FHome.Path("store")).isEmpty());
}

TEST_F(WritePathTest, AFileReplacedAfterItWasReadIsLeftAlone) {
  for (const int titleLength : {3, 3000}) {  // written in place, and through a rebuild
    SCOPED_TRACE(titleLength);
    const QString path = FMusic.Write("song.mp3", Tag(3, SomeFrames(), 100) + MpegFrames(3));
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    // The file is opened and read before the swap, so the commit works from what was read under
    // the old file.
    file.Open(path);
    // Another program puts a different file under the name.
    const QByteArray other = Tag(3, TextFrame("TIT2", "Other"), 100) + MpegFrames(2);
    const QString replacement = FMusic.Write("other.tmp", other);
    // rename() puts another file under the same name in one step, so the path now names a
    // different file from the one that was read.
    ASSERT_EQ(
        ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()),
        0);
    tag.Texts().SetTitle(QString(titleLength, u'x'));
    // The commit must throw instead of writing over the file that is now under the name, for both
    // the in-place write and the rebuild.
    EXPECT_THROW(file.CommitID3v2(), EGeneralError);
    file.Close();
    EXPECT_EQ(TTestFolder::Read(path), other);
    EXPECT_TRUE(HiddenFiles(FMusic.Path(".")).isEmpty());
  }
}

TEST_F(WritePathTest, RebuildFilesOfKilledRunsGoButThoseOfRunningOnesStay) {
  const QString path = File("old name.mp3", SomeFrames());
  const QString stale = FMusic.Write(".ChangeTagSizeStale1", "left by a killed run");
  const QString held = FMusic.Write(".ChangeTagSizeHeld2", "still being written");
  // An exclusive flock on the held file stands for a run that is still writing; the unlocked stale
  // file stands for a run that was killed.
  const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  Browse();
  FCore->Fixer.FixAll();
  EXPECT_TRUE(FCore->Fixer.Failures().isEmpty());
  // The old name being gone shows the fix ran and renamed the song.
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_TRUE(QFileInfo::exists(held));
  ::close(fd);
}

TEST_F(WritePathTest, ASecondRunWaitsForTheFirstAndSaysSo) {
  const QString path = File("old name.mp3", SomeFrames());
  // The child gets its own config, data, state and runtime folders, so it uses the same state
  // folder as the lock taken below.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", FHome.Path("config"));
  env.insert("XDG_DATA_HOME", FHome.Path("data"));
  env.insert("XDG_STATE_HOME", FHome.Path("state"));
  env.insert("XDG_RUNTIME_DIR", FHome.Path("."));
  // XDG_STATE_HOME is changed only while DefaultWriteLockFile is read, so this process locks the
  // same file the child will look for; the old value is then restored.
  const QByteArray state = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", QFile::encodeName(FHome.Path("state")));
  auto lock = std::make_unique<TUserWriteLock>(DefaultWriteLockFile(), nullptr);
  qputenv("XDG_STATE_HOME", state);
  ASSERT_TRUE(lock->Held());

  QProcess fix;
  fix.setProcessEnvironment(env);
  fix.start(SONARIUM_CLI, {"fix", "--mode", "expanded", QDir::cleanPath(FMusic.Path("."))});
  ASSERT_TRUE(fix.waitForStarted());
  QByteArray err;
  QElapsedTimer waited;
  waited.start();
  // Reads standard error in steps of up to 200 ms until the waiting message appears or 20 seconds
  // pass.
  while (!err.contains(kWaitingForWriteLock) && waited.elapsed() < 20000) {
    fix.waitForReadyRead(200);
    err += fix.readAllStandardError();
  }
  EXPECT_TRUE(err.contains(kWaitingForWriteLock)) << err.toStdString();
  EXPECT_EQ(fix.state(), QProcess::Running);
  EXPECT_TRUE(QFileInfo::exists(path)) << "nothing is written while the other run holds the lock";
  // Dropping the lock lets the waiting child go on, finish with status 0 and rename the song.
  lock.reset();
  ASSERT_TRUE(fix.waitForFinished(20000));
  EXPECT_EQ(fix.exitCode(), 0) << fix.readAllStandardError().toStdString();
  EXPECT_FALSE(QFileInfo::exists(path));
}

// The one write entry on its own: what a command asks for, and nothing else, happens.
class WriteRowTest : public TFixFixture {
 protected:
  void SetUp() override {
    // The journal folder is set before Begin, and each test runs between Begin here and End in
    // TearDown.
    FPath.JournalFolder = FHome.Path("journal");
    ASSERT_TRUE(FPath.Begin(FHome.Path("write.lock"), nullptr));
  }
  // End receives the failure list that the tests filled.
  void TearDown() override { FPath.End(FFailures); }
  TWritePath FPath;
  QList<TFileFailure> FFailures;
};

TEST_F(WriteRowTest, WritesTheTagsRenamesAndSetsTheTimeBack) {
  const QString path = File("old name.mp3", SomeFrames());
  const QString target = FMusic.Path("new name.mp3");
  // A fixed modification time, set before browsing, that KeepTime must restore after the rename.
  const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
  }
  TListRow* row = Browse();
  // Records the planned rename before the write; an empty result means nothing was refused.
  ASSERT_TRUE(FPath.Record("Test", {{path, target}}).isEmpty());
  TRowWrite write;
  write.Change = [](TID3v1&, TID3v2& v2, const QString&) { v2.Texts().SetTitle("New"); };
  write.Target = [&](const TListRow&) { return target; };
  write.KeepTime = true;

  const TRowWritten done = FPath.WriteRow(*row, write, FFailures);
  EXPECT_TRUE(FFailures.isEmpty());
  EXPECT_TRUE(done.TagsWritten);
  EXPECT_TRUE(done.AtTarget);
  EXPECT_EQ(done.FinalPath, target);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(Reopen(target).Texts().Title(), QStringLiteral("New"));
  EXPECT_EQ(QFileInfo(target).lastModified().toUTC(), old);
  // The stamp returned must describe the file now at the target, down to its inode.
  EXPECT_EQ(done.Stamp.Inode, IdentityOf(target).Inode);
  // WrittenBy maps the target path back to the row that wrote it.
  EXPECT_EQ(FPath.WrittenBy(target), row);
}

TEST_F(WriteRowTest, AChangeThatFailsLeavesTheFileAsItWasUnderItsName) {
  const QString path = File("old name.mp3", SomeFrames());
  const QByteArray before = TTestFolder::Read(path);
  TListRow* row = Browse();
  TRowWrite write;
  // Changes both tags and then throws, so nothing may be committed and no rename may follow.
  write.Change = [](TID3v1& v1, TID3v2& v2, const QString&) {
    v1.SongName = "Changed";
    v2.Texts().SetTitle("Changed");
    throw EGeneralError(QStringLiteral("the picture could not be read"));
  };
  write.Target = [&](const TListRow&) { return FMusic.Path("new name.mp3"); };

  const TRowWritten done = FPath.WriteRow(*row, write, FFailures);
  // The file was opened, but the failure stops it before the tags and the rename, so it keeps its
  // name and bytes.
  EXPECT_TRUE(done.Opened);
  EXPECT_FALSE(done.TagsWritten);
  EXPECT_FALSE(done.AtTarget);
  EXPECT_EQ(done.FinalPath, path);
  EXPECT_EQ(TTestFolder::Read(path), before);
  EXPECT_FALSE(QFileInfo::exists(FMusic.Path("new name.mp3")));
  ASSERT_EQ(FFailures.size(), 1);
  EXPECT_EQ(FFailures[0].FileName, path);
  EXPECT_EQ(FFailures[0].Message, QStringLiteral("the picture could not be read"));
}

TEST_F(WriteRowTest, ANameThatWouldHideTheFileIsRefusedAfterTheTagsAreWritten) {
  const QString path = File("old name.mp3", SomeFrames());
  TListRow* row = Browse();
  TRowWrite write;
  write.Change = [](TID3v1&, TID3v2& v2, const QString&) { v2.Texts().SetTitle("New"); };
  // ".mp3" has an empty stem and starts with a dot; the tags are still written, but the rename is
  // refused and the file keeps its name.
  write.Target = [&](const TListRow&) { return FMusic.Path(".mp3"); };

  const TRowWritten done = FPath.WriteRow(*row, write, FFailures);
  EXPECT_TRUE(done.TagsWritten);
  EXPECT_FALSE(done.AtTarget);
  EXPECT_EQ(Reopen(path).Texts().Title(), QStringLiteral("New"));
  EXPECT_FALSE(QFileInfo::exists(FMusic.Path(".mp3")));
  ASSERT_EQ(FFailures.size(), 1);
  EXPECT_TRUE(FFailures[0].Message.endsWith(
      QStringLiteral("is empty or would hide the file; it keeps its name")));
}

}  // namespace
