#pragma once

#include "catalogue/ReadFacts.h"
#include "fileio/FileStamp.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class TKelLogFile;

// One file as a browse read it: the file then, when the reading began, and what it gave.
struct TCachedFile {
  TFileStamp Stamp;
  qint64 ReadAt = 0;  // nanoseconds since the epoch, taken before the file was read
  TReadFacts Facts;

  bool operator==(const TCachedFile&) const = default;
};

// What the last browse of a folder read, kept in a file of its own in the cache folder, so that
// the next browse of that folder reads only the files that changed, came or went. A record
// stands in for a file only while the file is the same one (device and inode), of the same
// size and times, and was changed well before it was read; anything else reads the file. A
// cache file that is damaged, of another format or of another folder is discarded, never
// trusted over the files.
class TCatalogueCache {
 public:
  static constexpr quint32 kFormatVersion = 1;
  // Some file systems (FAT, some FUSE drivers) keep times to a second or two: a write that soon
  // after the last one may leave the times as they were, so a record of a file changed that
  // shortly before its reading proves nothing.
  static constexpr qint64 kClockTick = 2'000'000'000;

  // folder: where the cache files live; log: where discarded cache files are told.
  explicit TCatalogueCache(QString folder, TKelLogFile* log = nullptr);
  qint64 ClockTick = kClockTick;
  // $XDG_CACHE_HOME/Corvane/Sonarium/, ~/.cache when the variable is not set.
  static QString DefaultFolder();
  const QString& Folder() const { return FFolder; }
  // The cache file of a browsed location (a folder, or several joined by ";").
  QString FileFor(const QString& location) const;

  // Loads what was kept for the location and starts what this browse keeps.
  void Open(const QString& location);
  // Whether the location opened last had any record: else no file need be looked at first.
  bool HasRecords() const { return !FEarlier.isEmpty(); }
  // The earlier record of the file when it can stand in for reading it: now is what a stat of
  // the file gives now.
  const TCachedFile* Find(const QString& fileName, const TFileStamp& now) const;
  // What this browse keeps of a file it read or found unchanged.
  void Keep(const QString& fileName, TCachedFile record);
  // Keeps the earlier record of a file, if there is one (a stopped browse did not get to it).
  void KeepEarlier(const QString& fileName);
  // Writes what this browse kept, replacing the earlier file; empty on success, else why not.
  QString Save();
  // Drops the records of these files from every location opened in this run: a command wrote
  // them, and nothing of what they held before may come back.
  void Forget(const QStringList& fileNames);

 private:
  using TRecords = std::vector<std::pair<QString, TCachedFile>>;
  // Hands every record of the location's file to take; false (and the file discarded, unless
  // there was none) when it cannot be read whole.
  bool Load(const QString& location, const std::function<void(QString&&, TCachedFile&&)>& take);
  QString Write(const QString& location, const TRecords& records) const;
  void Discard(const QString& file, const QString& why) const;

  QString FFolder;
  TKelLogFile* FLog;
  QString FLocation;
  QHash<QString, TCachedFile> FEarlier;
  // In the order of the browse, which keeps a folder's files together.
  TRecords FKept;
  QSet<QString> FKeptIndex;
  // Whether what was kept differs from what was loaded.
  bool FChanged = false;
  QStringList FOpened;
};
