#include "fileio/FileStamp.h"
#include "fileio/SafeRename.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include "support/FuseMount.h"
#include "support/ID3Bytes.h"
#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <memory>
#include <optional>

namespace {

enum TFileSystem { fsNative, fsFat32, fsExFat };

std::string FileSystemName(const testing::TestParamInfo<TFileSystem>& info) {
  const char* names[] = {"Native", "Fat32", "ExFat"};
  return names[info.param];
}

// A folder on the file system under test; on FAT32 and exFAT through FUSE, where renames
// have neither RENAME_NOREPLACE nor hard links to lean on and letter case is folded.
class TVolume {
 public:
  explicit TVolume(TFileSystem fs) {
    if (fs == fsNative) return;
    FMount.emplace(fs == fsFat32 ? TFuseMount::FAT32 : TFuseMount::ExFAT);
  }
  QString SkipReason() const { return FMount ? FMount->SkipReason() : QString(); }
  bool Remount() { return !FMount || FMount->Remount(); }
  bool FoldsCase() const { return FMount.has_value(); }
  QString Root() const { return FMount ? FMount->Root() : FFolder.Path("."); }
  QString Path(const QString& name) const { return QDir::cleanPath(Root() + u'/' + name); }
  QStringList Names() const {
    return QDir(Root()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }

 private:
  TTestFolder FFolder;
  std::optional<TFuseMount> FMount;
};

class SafeRenameTest : public testing::TestWithParam<TFileSystem> {
 protected:
  void SetUp() override {
    FVolume = std::make_unique<TVolume>(GetParam());
    if (!FVolume->SkipReason().isEmpty()) GTEST_SKIP() << FVolume->SkipReason().toStdString();
  }
  // Each file holds its own name, so a swap or an overwrite shows.
  void Make(const QString& name) const {
    QFile file(FVolume->Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write("content of " + name.toUtf8());
  }
  QByteArray Content(const QString& name) const {
    QFile file(FVolume->Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
  }
  std::unique_ptr<TVolume> FVolume;
};

TEST_P(SafeRenameTest, RenamesWithoutEverReplacingAnotherFile) {
  struct TCase {
    const char* What;
    QStringList Existing;
    QString From;
    QString To;
    bool RenamedWhereCaseCounts;
    bool RenamedWhereCaseFolds;
  } cases[] = {
      {"a new name", {"a.mp3"}, "a.mp3", "b.mp3", true, true},
      {"onto another file", {"a.mp3", "b.mp3"}, "a.mp3", "b.mp3", false, false},
      {"only the letter case",
       {"artist - title.mp3"},
       "artist - title.mp3",
       "Artist - Title.mp3",
       true,
       true},
      {"onto another file whose name differs in case",
       {"a.mp3", "other.mp3"},
       "a.mp3",
       "Other.mp3",
       true,
       false},
      // Where case folds, only the first of the two can be made: a case-only rename.
      {"a case change onto another file", {"x.mp3", "X.mp3"}, "x.mp3", "X.mp3", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    for (const QString& name : FVolume->Names()) QFile::remove(FVolume->Path(name));
    QStringList existing;
    for (const QString& name : c.Existing) {
      // A folding file system cannot hold two names that differ in case alone.
      if (FVolume->FoldsCase() && QFile::exists(FVolume->Path(name))) continue;
      Make(name);
      existing << name;
    }
    QMap<QString, QByteArray> before;
    for (const QString& name : existing) before[name] = Content(name);
    const bool expected = FVolume->FoldsCase() ? c.RenamedWhereCaseFolds : c.RenamedWhereCaseCounts;
    int error = 0;
    EXPECT_EQ(RenameWithoutReplacing(FVolume->Path(c.From), FVolume->Path(c.To), &error), expected);
    ASSERT_TRUE(FVolume->Remount());
    QStringList after = existing;
    if (expected) {
      after.removeOne(c.From);
      after << c.To;
      EXPECT_EQ(Content(c.To), before[c.From]);
    } else {
      EXPECT_EQ(error, EEXIST);
    }
    after.sort();
    EXPECT_EQ(FVolume->Names(), after);
    for (const QString& name : existing)
      if (name != c.From || !expected) EXPECT_EQ(Content(name), before[name]) << name.toStdString();
  }
}

TEST_P(SafeRenameTest, AFixRenamesAndKeepsEveryFile) {
  // The files of a USB stick: one named in the wrong case, one under a name of its own.
  TTestFolder home;
  struct TSong {
    QString Name;
    QString Artist;
    QString Title;
    QString Fixed;
  } songs[] = {{"artist - title.mp3", "Artist", "Title", "Artist - Title.mp3"},
               {"track01.mp3", "Queen", "One", "Queen - One.mp3"},
               {"Abba - Two.mp3", "ABBA", "Two", "ABBA - Two.mp3"}};
  for (const TSong& song : songs) {
    QFile file(FVolume->Path(song.Name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MpegFrames(3));
    file.close();
    TMP3File mp3;
    TID3v2& tag = mp3.ID3v2();
    mp3.Open(FVolume->Path(song.Name));
    tag.Texts().SetLeadArtist({song.Artist});
    tag.Texts().SetTitle(song.Title);
    mp3.CommitID3v2();
  }
  QProcess run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
    environment.insert(name, home.Path(name));
  run.setProcessEnvironment(environment);
  run.start(SONARIUM_CLI, {"fix", "--mode", "expanded", FVolume->Root()});
  ASSERT_TRUE(run.waitForFinished(120000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

  // What counts is what the image holds, not what a cache still shows.
  ASSERT_TRUE(FVolume->Remount());
  QStringList fixed;
  for (const TSong& song : songs) fixed << song.Fixed;
  fixed.sort();
  EXPECT_EQ(FVolume->Names(), fixed);
  for (const TSong& song : songs) {
    SCOPED_TRACE(song.Fixed.toStdString());
    QFile file(FVolume->Path(song.Fixed));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith(MpegFrames(3))) << "the audio is whole";
    TMP3File mp3;
    TID3v2& tag = mp3.ID3v2();
    mp3.Open(FVolume->Path(song.Fixed));
    EXPECT_EQ(tag.Texts().Title(), song.Title);
  }
}

struct TCliRun {
  int Status;
  QString Err;
};

TCliRun RunCli(const QStringList& arguments, const TTestFolder& home) {
  QProcess run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
    environment.insert(name, home.Path(name));
  run.setProcessEnvironment(environment);
  run.start(SONARIUM_CLI, arguments);
  EXPECT_TRUE(run.waitForFinished(120000));
  return {run.exitCode(), QString::fromUtf8(run.readAllStandardError())};
}

void WriteSongAt(const QString& path, const QString& artist, const QString& title) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(MpegFrames(3));
  file.close();
  TMP3File mp3;
  TID3v2& tag = mp3.ID3v2();
  mp3.Open(path);
  tag.Texts().SetLeadArtist({artist});
  tag.Texts().SetTitle(title);
  mp3.CommitID3v2();
}

qint64 ModifiedOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void SetTimes(const QString& path, qint64 modified) {
  const timespec times[2] = {{time_t(modified / 1000000000), 0},
                             {time_t(modified / 1000000000), long(modified % 1000000000)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Titles too long for a name: the fix cuts them to what the file system takes (bytes on Linux
// file systems, UTF-16 units on FAT and exFAT), numbers two that meet, renames nothing to a
// name the file system would refuse (the FUSE FAT32 driver deletes the file then), keeps the
// times, and a second fix finds every name as it left it.
TEST_P(SafeRenameTest, AFixGivesNamesTheFileSystemTakesAndKeepsTheirTimes) {
  TTestFolder home;
  const bool native = !FVolume->FoldsCase();
  const bool fat32 = GetParam() == fsFat32;
  const QString cyrillic = QString(200, QChar(0x0416));
  const QString sameStart = QStringLiteral("Long ") + QString(280, u'y');
  WriteSongAt(FVolume->Path("ascii.mp3"), "Band", QString(300, u'x'));
  WriteSongAt(FVolume->Path("first.mp3"), "Band", sameStart + "1");
  WriteSongAt(FVolume->Path("second.mp3"), "Band", sameStart + "2");
  WriteSongAt(FVolume->Path("cyrillic.mp3"), "Band", cyrillic);
  // FUSE drivers keep whole seconds.
  const qint64 time = native ? 1000000000123456789 : 1000000000000000000;
  for (const QString& name : FVolume->Names()) SetTimes(FVolume->Path(name), time);

  const TCliRun fix =
      RunCli({"fix", "--mode", "expanded", "--preserve-times", FVolume->Root()}, home);
  EXPECT_EQ(fix.Status, fat32 ? 1 : 0) << fix.Err.toStdString();
  ASSERT_TRUE(FVolume->Remount());
  const QStringList names = FVolume->Names();
  EXPECT_EQ(names.size(), 4) << names.join(u'\n').toStdString();
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    if (native)
      EXPECT_LE(QFile::encodeName(name).size(), 255);
    else
      EXPECT_LE(name.size(), 255);
    EXPECT_TRUE(name.endsWith(".mp3"));
    EXPECT_EQ(ModifiedOf(FVolume->Path(name)), time);
  }
  const QString asciiName = "Band - " + QString(255 - 11, u'x') + ".mp3";
  EXPECT_TRUE(names.contains(asciiName));
  QString firstName = "Band - " + sameStart;
  firstName.truncate(255 - 4);
  EXPECT_TRUE(names.contains(firstName + ".mp3"));
  firstName.chop(4);
  EXPECT_TRUE(names.contains(firstName + " (2).mp3"));
  if (fat32) {
    EXPECT_TRUE(names.contains("cyrillic.mp3")) << "a name FAT32 through FUSE refuses is not tried";
    EXPECT_TRUE(fix.Err.contains("cyrillic.mp3")) << fix.Err.toStdString();
  } else if (native) {
    EXPECT_TRUE(names.contains("Band - " + cyrillic.left((255 - 11) / 2) + ".mp3"));
  } else {
    EXPECT_TRUE(names.contains("Band - " + cyrillic + ".mp3")) << "exFAT counts UTF-16 units";
  }

  // Read again, every renamed name is the one the values call for, and a second fix keeps it.
  QProcess scan;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", home.Path("XDG_CONFIG_HOME"));
  scan.setProcessEnvironment(environment);
  scan.start(SONARIUM_CLI, {"scan", "--mode", "expanded", FVolume->Root()});
  ASSERT_TRUE(scan.waitForFinished(120000));
  const QString list = QString::fromUtf8(scan.readAllStandardOutput());
  EXPECT_EQ(list.count(QStringLiteral("\",\"Yes\",\"")), fat32 ? 1 : 0) << list.toStdString();
  const TCliRun again =
      RunCli({"fix", "--mode", "expanded", "--preserve-times", FVolume->Root()}, home);
  EXPECT_EQ(again.Status, fat32 ? 1 : 0) << again.Err.toStdString();
  ASSERT_TRUE(FVolume->Remount());
  EXPECT_EQ(FVolume->Names(), names);
}

// Undo gives each file its modification time back where the driver ignores a change of the
// modification time alone.
TEST_P(SafeRenameTest, UndoKeepsTheModificationTime) {
  TTestFolder home;
  WriteSongAt(FVolume->Path("song.mp3"), "Band", "Song");
  {
    // An ID3v1 title the fix corrects, so that it writes the file and does not only rename it.
    QFile file(FVolume->Path("song.mp3"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(V1Block("Old Title", "Band", "", ""));
  }
  const qint64 time = FVolume->FoldsCase() ? 1000000000000000000 : 1000000000123456789;
  SetTimes(FVolume->Path("song.mp3"), time);
  ASSERT_EQ(RunCli({"fix", "--mode", "expanded", FVolume->Root()}, home).Status, 0);
  ASSERT_EQ(FVolume->Names(), QStringList{"Band - Song.mp3"});
  EXPECT_NE(ModifiedOf(FVolume->Path("Band - Song.mp3")), time);
  const TCliRun undo = RunCli({"undo"}, home);
  EXPECT_EQ(undo.Status, 0) << undo.Err.toStdString();
  ASSERT_TRUE(FVolume->Remount());
  ASSERT_EQ(FVolume->Names(), QStringList{"song.mp3"});
  EXPECT_EQ(ModifiedOf(FVolume->Path("song.mp3")), time);
}

// A time the file system cannot hold (FAT keeps no year before 1980, and two-second steps) is
// told apart from one it keeps as closely as it can: the first is reported, the second is not.
TEST_P(SafeRenameTest, SettingAModificationTimeTellsWhetherItTook) {
  const QString path = FVolume->Path("song.mp3");
  Make("song.mp3");
  const bool fat32 = GetParam() == fsFat32;
  const struct {
    qint64 Time;
    bool KeptOnFat32;
  } cases[] = {
      {1000000000123456789, true}, {1000000001000000000, true}, {157766400000000000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Time);
    const TReason result = SetModifiedTime(path, c.Time);
    const QString& failure = result.Text;
    if (!FVolume->FoldsCase()) {
      EXPECT_FALSE(result.Failed()) << failure.toStdString();
      EXPECT_EQ(ModifiedOf(path), c.Time);
    } else if (fat32 && !c.KeptOnFat32) {
      EXPECT_EQ(result.Kind, TFailureKind::TimeNotKept);
      EXPECT_TRUE(failure.startsWith("its modification time could not be kept"))
          << failure.toStdString();
    } else {
      EXPECT_FALSE(result.Failed()) << failure.toStdString();
      EXPECT_LE(c.Time - ModifiedOf(path), 2000000000);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SafeRenameTest, testing::Values(fsNative, fsFat32, fsExFat),
                         FileSystemName);

}  // namespace
