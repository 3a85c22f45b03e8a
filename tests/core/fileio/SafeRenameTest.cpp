#include "fileio/SafeRename.h"
#include "id3/ID3v2.h"

#include "support/FuseMount.h"
#include "support/ID3Bytes.h"
#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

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
    TID3v2 tag;
    tag.SetFileName(FVolume->Path(song.Name));
    tag.Open();
    tag.Texts().SetLeadArtist({song.Artist});
    tag.Texts().SetTitle(song.Title);
    tag.Commit();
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
    TID3v2 tag;
    tag.SetFileName(FVolume->Path(song.Fixed));
    tag.Open();
    EXPECT_EQ(tag.Texts().Title(), song.Title);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SafeRenameTest, testing::Values(fsNative, fsFat32, fsExFat),
                         FileSystemName);

}  // namespace
