#include "application/SonariumCore.h"
#include "catalogue/CatalogueCache.h"
#include "catalogue/NamingOptions.h"
#include "editing/BulkEdit.h"
#include "export/CsvExport.h"
#include "fileio/FileStamp.h"

#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

// Several minutes before now: older than any clock tick, so a record of it can be trusted.
constexpr qint64 kLongAgo = 1'600'000'000'000'000'000;

class CatalogueCacheTest : public testing::Test {
 protected:
  CatalogueCacheTest() {
    qputenv("XDG_CONFIG_HOME", FHome.Path("config").toUtf8());
    qputenv("XDG_DATA_HOME", FHome.Path("data").toUtf8());
    qputenv("XDG_STATE_HOME", FHome.Path("state").toUtf8());
  }
  // A song whose times lie in the past, as those of a library that is not being written.
  QString Song(const QString& relative, const QString& artist, const QString& title) {
    const QString path = WriteSong(FMusic, relative, artist, title);
    EXPECT_FALSE(SetModifiedTime(path, kLongAgo).Failed());
    return path;
  }
  TSonariumCore::TSetup CoreSetup(bool cache = true) {
    TSonariumCore::TSetup setup;
    setup.StoreFile = FHome.Path("config/settings");
    setup.LogFile = FHome.Path("state/test.log");
    setup.CacheFolder = cache ? FCacheFolder : QString();
    return setup;
  }
  // Browses the music folder with a core of its own: the rows as CSV lines.
  QStringList Browse(int mode = nmMixed, bool cache = true) {
    TSonariumCore core(CoreSetup(cache));
    // Files a test writes were changed a moment ago; their records count all the same.
    core.Cache.ClockTick = 0;
    core.Options.MP3NameComputing = mode;
    EXPECT_TRUE(core.Loader.BrowseMP3Folder(FRoot));
    FRead = core.Loader.FilesRead();
    QStringList rows;
    for (qsizetype i = 0; i < core.State.Rows.Count(); ++i)
      rows << CsvRowLine(*core.State.Rows.At(i));
    return rows;
  }
  QString CacheFile() const { return TCatalogueCache(FCacheFolder).FileFor(FRoot); }
  QString LogText() const {
    return QString::fromUtf8(TTestFolder::Read(FHome.Path("state/test.log")));
  }

  TTestFolder FHome;
  TTestFolder FMusic;
  const QString FRoot = QDir::cleanPath(FMusic.Path("."));
  const QString FCacheFolder = FHome.Path("cache/Corvane/Sonarium");
  QStringList FRead;
};

TEST_F(CatalogueCacheTest, AnUnchangedFolderIsListedFromTheCacheWithTheRowsOfAFreshReading) {
  const QString a = Song("a.mp3", "Artist A", "Song A");
  const QString b = Song("Sub/02 b.mp3", "Artist B", "Song B");
  const QStringList fresh = Browse();
  EXPECT_EQ(FRead, QStringList({a, b}));
  ASSERT_TRUE(QFile::exists(CacheFile()));
  const QStringList cached = Browse();
  EXPECT_TRUE(FRead.isEmpty()) << FRead.join(u' ').toStdString();
  EXPECT_EQ(cached, fresh);
  // Names and mismatches are worked out anew: another naming mode gives what a fresh reading
  // in that mode gives, although nothing is read.
  const QStringList otherMode = Browse(nmCompact);
  EXPECT_TRUE(FRead.isEmpty());
  EXPECT_EQ(otherMode, Browse(nmCompact, false));
  EXPECT_NE(otherMode, fresh);
}

// What happened to a file between two browses, and which files the second browse must read.
struct TFileEvent {
  const char* Name;
  std::function<QStringList(const TTestFolder& music)> Happen;  // the files to be read
};

void Replace(const QString& path, const QByteArray& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
  const QString temporary = path + QStringLiteral(".new");
  QFile out(temporary);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  ASSERT_FALSE(SetModifiedTime(temporary, StampFromStat(before).Modified).Failed());
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(temporary, path));
}

const TFileEvent kFileEvents[] = {
    {"Changed",
     [](const TTestFolder& music) {
       return QStringList{WriteSong(music, "a.mp3", "Artist A", "Another song")};
     }},
    {"Added",
     [](const TTestFolder& music) {
       return QStringList{WriteSong(music, "Sub/c.mp3", "Artist C", "Song C")};
     }},
    {"Removed",
     [](const TTestFolder& music) {
       QFile::remove(music.Path("a.mp3"));
       return QStringList{};
     }},
    {"Renamed",
     [](const TTestFolder& music) {
       QFile::rename(music.Path("a.mp3"), music.Path("z.mp3"));
       return QStringList{QDir::cleanPath(music.Path("z.mp3"))};
     }},
    {"ReplacedBySameSizeAndTime",
     [](const TTestFolder& music) {
       // Another file under the name, of the same size and modification time: only its
       // identity tells.
       const QString path = QDir::cleanPath(music.Path("a.mp3"));
       QByteArray bytes = TTestFolder::Read(path);
       const qsizetype at = bytes.indexOf("Song A");
       EXPECT_GE(at, 0);
       bytes.replace(at, 6, "Song Z");
       Replace(path, bytes);
       return QStringList{path};
     }},
};

class CatalogueCacheEventTest : public CatalogueCacheTest,
                                public testing::WithParamInterface<TFileEvent> {};

TEST_P(CatalogueCacheEventTest, OnlyTheFilesThatChangedCameOrWentAreReadAgain) {
  Song("a.mp3", "Artist A", "Song A");
  Song("b.mp3", "Artist B", "Song B");
  Browse();
  const QStringList toRead = GetParam().Happen(FMusic);
  const QStringList cached = Browse();
  EXPECT_EQ(FRead, toRead);
  // What the list shows is what the files hold now.
  EXPECT_EQ(cached, Browse(nmMixed, false));
  // The cache now holds the files as they are.
  Browse();
  EXPECT_TRUE(FRead.isEmpty()) << FRead.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Events, CatalogueCacheEventTest, testing::ValuesIn(kFileEvents),
                         [](const auto& info) { return std::string(info.param.Name); });

// A damage done to the cache file, and what the log says of it.
struct TDamage {
  const char* Name;
  std::function<void(QByteArray& bytes)> Do;
  const char* Logged;
};

const TDamage kDamages[] = {
    {"FlippedByte", [](QByteArray& b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x20); },
     "checksum"},
    {"CutShort", [](QByteArray& b) { b.chop(7); }, "length"},
    {"Empty", [](QByteArray& b) { b.clear(); }, "not a catalogue cache"},
    {"OtherMagic", [](QByteArray& b) { b[0] = 'X'; }, "not a catalogue cache"},
    {"NewerFormat", [](QByteArray& b) { b[8] = char(TCatalogueCache::kFormatVersion + 1); },
     "format"},
    {"OlderFormat", [](QByteArray& b) { b[8] = char(TCatalogueCache::kFormatVersion - 1); },
     "format"},
};

class CatalogueCacheDamageTest : public CatalogueCacheTest,
                                 public testing::WithParamInterface<TDamage> {};

TEST_P(CatalogueCacheDamageTest, ADamagedOrOutdatedCacheIsDiscardedToldAndMadeAgain) {
  const QString a = Song("a.mp3", "Artist A", "Song A");
  const QString b = Song("b.mp3", "Artist B", "Song B");
  const QStringList fresh = Browse();
  QByteArray bytes = TTestFolder::Read(CacheFile());
  GetParam().Do(bytes);
  QFile file(CacheFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  EXPECT_EQ(Browse(), fresh);
  EXPECT_EQ(FRead, QStringList({a, b}));
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("Catalogue cache ") + CacheFile() + u' '))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QString::fromLatin1(GetParam().Logged))) << log.toStdString();
  Browse();
  EXPECT_TRUE(FRead.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Damages, CatalogueCacheDamageTest, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CatalogueCacheClockTest, ARecordCountsOnlyFromAClockTickAfterTheLastChange) {
  TTestFolder folder;
  const qint64 changed = kLongAgo + 5;
  // The change time, which no program can set back, counts as well as the modification time.
  for (const TFileStamp stamp :
       {TFileStamp{1, 2, 3, kLongAgo, changed, 0, 0}, TFileStamp{1, 2, 3, changed, kLongAgo, 0, 0}})
    for (const qint64 readAt :
         {changed + TCatalogueCache::kClockTick - 1, changed + TCatalogueCache::kClockTick}) {
      {
        TCatalogueCache cache(folder.Path("cache"));
        cache.Open(QStringLiteral("/music"));
        cache.Keep(QStringLiteral("/music/a.mp3"), {stamp, readAt, {}});
        ASSERT_EQ(cache.Save(), QString());
      }
      TCatalogueCache cache(folder.Path("cache"));
      cache.Open(QStringLiteral("/music"));
      const bool trusted = readAt - changed >= TCatalogueCache::kClockTick;
      EXPECT_EQ(cache.Find(QStringLiteral("/music/a.mp3"), stamp) != nullptr, trusted);
    }
}

TEST_F(CatalogueCacheTest, AFileChangedShortlyBeforeItWasReadIsReadAgain) {
  const QString a = Song("a.mp3", "Artist A", "Song A");
  Browse();
  TSonariumCore core(CoreSetup());
  // A clock that ticks once an hour may not have shown a write since the reading.
  core.Cache.ClockTick = 3600'000'000'000;
  ASSERT_TRUE(core.Loader.BrowseMP3Folder(FRoot));
  EXPECT_EQ(core.Loader.FilesRead(), QStringList{a});
}

// A record that differs from what a stat of the file gives now in one field.
struct TStampChange {
  const char* Name;
  std::function<void(TFileStamp& now)> Change;
  bool Trusted;
};

const TStampChange kStampChanges[] = {
    {"Same", [](TFileStamp&) {}, true},
    {"OnlyTheDigest", [](TFileStamp& s) { s.Digest ^= 1; }, true},
    {"Device", [](TFileStamp& s) { ++s.Device; }, false},
    {"Inode", [](TFileStamp& s) { ++s.Inode; }, false},
    {"Size", [](TFileStamp& s) { ++s.Size; }, false},
    {"ModifiedByANanosecond", [](TFileStamp& s) { ++s.Modified; }, false},
    {"Changed", [](TFileStamp& s) { s.Changed += 1000; }, false},
};

class CatalogueCacheStampTest : public testing::TestWithParam<TStampChange> {};

TEST_P(CatalogueCacheStampTest, ARecordStandsInOnlyForTheSameFileOfTheSameSizeAndTimes) {
  TTestFolder folder;
  TCachedFile record;
  record.Stamp = {1, 2, 3000, kLongAgo, kLongAgo + 5, 10, 99};
  record.ReadAt = kLongAgo + TCatalogueCache::kClockTick + 6;
  record.Facts.Title = QStringLiteral("Title");
  record.Facts.CoverMime = QStringLiteral("image/png");
  record.Facts.ID3v1Tag = QByteArray(128, 'T');
  {
    TCatalogueCache cache(folder.Path("cache"));
    cache.Open(QStringLiteral("/music"));
    cache.Keep(QStringLiteral("/music/a.mp3"), record);
    ASSERT_EQ(cache.Save(), QString());
  }
  TCatalogueCache cache(folder.Path("cache"));
  cache.Open(QStringLiteral("/music"));
  TFileStamp now = record.Stamp;
  GetParam().Change(now);
  const TCachedFile* found = cache.Find(QStringLiteral("/music/a.mp3"), now);
  ASSERT_EQ(found != nullptr, GetParam().Trusted);
  if (found) {
    EXPECT_EQ(*found, record);
  }
  EXPECT_EQ(cache.Find(QStringLiteral("/music/b.mp3"), now), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Stamps, CatalogueCacheStampTest, testing::ValuesIn(kStampChanges),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CatalogueCacheTest, FilesACommandWroteAreDroppedFromTheCache) {
  const QString a = Song("a.mp3", "Artist A", "Song A");
  const QString b = Song("b.mp3", "Artist B", "Song B");
  Browse();
  struct stat before {};
  struct stat beforeA {};
  ASSERT_EQ(::stat(QFile::encodeName(b).constData(), &before), 0);
  ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &beforeA), 0);
  {
    TSonariumCore core(CoreSetup());
    core.Cache.ClockTick = 0;
    ASSERT_TRUE(core.Loader.BrowseMP3Folder(FRoot));
    ASSERT_TRUE(core.Loader.FilesRead().isEmpty());
    QList<TListRow*> rows;
    for (qsizetype i = 0; i < core.State.Rows.Count(); ++i)
      if (core.State.Rows.At(i)->Data->FileName == a) rows << core.State.Rows.At(i);
    ASSERT_EQ(rows.size(), 1);
    const TCommandOutcome outcome =
        core.BulkEditor.Run({bkAddSuffixToTitle, QStringLiteral(" X")}, rows);
    ASSERT_TRUE(outcome.Failures.isEmpty()) << outcome.Failures.first().Message.toStdString();
  }
  // Even where the file system showed no sign of the write (the stat as before it), the cache
  // no longer speaks for the file; it still does for the file left alone.
  TCatalogueCache cache(FCacheFolder);
  cache.ClockTick = 0;
  cache.Open(FRoot);
  EXPECT_EQ(cache.Find(a, StampFromStat(beforeA)), nullptr);
  EXPECT_NE(cache.Find(b, StampFromStat(before)), nullptr);
}

// Runs sonarium-cli with the cache below home.
struct TCliRun {
  int Status;
  QString Out;
};

TCliRun Cli(const QStringList& arguments, const QString& cacheHome) {
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CACHE_HOME", cacheHome);
  run.setProcessEnvironment(env);
  run.start(SONARIUM_CLI, arguments);
  EXPECT_TRUE(run.waitForFinished(60000));
  return {run.exitCode(), QString::fromUtf8(run.readAllStandardOutput())};
}

TEST_F(CatalogueCacheTest, ScanTakesWhatTheCacheHoldsAndNoCacheReadsEveryFile) {
  const QString a = Song("a.mp3", "Artist A", "Song A");
  // A cache that claims another title for the unchanged file: only a scan that takes the
  // cache can show it.
  {
    TCatalogueCache cache(FCacheFolder);
    cache.Open(FRoot);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
    TCachedFile record{StampFromStat(st), 0, {}};
    record.ReadAt = std::max(record.Stamp.Modified, record.Stamp.Changed) +
                    TCatalogueCache::kClockTick + 1'000'000'000;
    record.Facts.LeadArtists = QStringList{QStringLiteral("Artist A")};
    record.Facts.Title = QStringLiteral("Cached title");
    cache.Keep(a, record);
    ASSERT_EQ(cache.Save(), QString());
  }
  const QString cacheHome = FHome.Path("cache");
  const TCliRun cached = Cli({"scan", FRoot}, cacheHome);
  EXPECT_EQ(cached.Status, 0);
  EXPECT_TRUE(cached.Out.contains(QStringLiteral("Cached title"))) << cached.Out.toStdString();
  const TCliRun all = Cli({"scan", "--no-cache", FRoot}, cacheHome);
  EXPECT_EQ(all.Status, 0);
  EXPECT_TRUE(all.Out.contains(QStringLiteral("Song A"))) << all.Out.toStdString();
  EXPECT_FALSE(all.Out.contains(QStringLiteral("Cached title")));
  // What --no-cache read went into the cache.
  const TCliRun after = Cli({"scan", FRoot}, cacheHome);
  EXPECT_EQ(after.Out, all.Out);
}

}  // namespace
