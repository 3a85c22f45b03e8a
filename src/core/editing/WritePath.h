#pragma once

#include "editing/WriteJournal.h"
#include "fileio/FileStamp.h"
#include "fileio/WriteLock.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <sys/types.h>

struct TListRow;
class TID3v1;
class TID3v2;
class TMP3File;

// What a command writes into one row's file; the write path does the rest.
struct TRowWrite {
  // Changes the tags opened for the file at path. An exception leaves the file as it was and
  // its message is the reason reported.
  std::function<void(TID3v1& v1, TID3v2& v2, const QString& path)> Change;
  // The edits that change only pictures leave the ID3v1 tag as it is.
  bool WriteID3v1 = true;
  // The name the file takes once its tags are written; null or empty: it keeps its name.
  // Asked after opening, which may have followed the file to a name another command gave it.
  std::function<QString(const TListRow& row)> Target;
  // Set back after writing (the file keeps its modification time).
  bool KeepTime = false;
  // The time to set back; invalid: the one the file had when it was opened.
  QDateTime Modified;
};

// What became of one row's file.
struct TRowWritten {
  // False: the file was left as it was (the reason is among the failures).
  bool Opened = false;
  bool TagsWritten = false;
  // Some byte of the file changed; a tag that came out as the file held it is not written.
  bool Changed = false;
  // The file bears the target name (it was renamed, or had that name already).
  bool AtTarget = false;
  QString Path;       // the name it was opened under
  QString FinalPath;  // the name it bears now
  TFileStamp Stamp;   // what it is now, when it was opened
};

// The one way a command writes tags into files and renames them. It holds the user's write
// lock for the command's length, looks at each file before anything is written to it (a
// regular file, still what its row was read from, a tag read to its end, MPEG audio behind
// it), keeps what the file held in the journal, and gives every failure a reason the command
// reports instead of going on in silence.
class TWritePath {
 public:
  TWritePath();
  ~TWritePath();
  TWritePath(const TWritePath&) = delete;
  TWritePath& operator=(const TWritePath&) = delete;

  // Takes the lock; false when waiting for it was given up, or when it cannot be had
  // (LockError() says why). With the lock, the files an interrupted command left are put
  // back first (Recovered() and RecoveryFailures() tell which).
  bool Begin(const QString& lockFile, const TUserWriteLock::TWaiting& waiting);
  // A lock the caller holds already (the command line takes it before it reads its list, so
  // that no other run renames the files under the reading): the next Begin uses it.
  void AdoptLock(std::unique_ptr<TUserWriteLock> lock) { FAdoptedLock = std::move(lock); }
  QString LockError() const;
  const QStringList& Recovered() const { return FRecovered; }
  const QList<TFileFailure>& RecoveryFailures() const { return FRecoveryFailures; }
  // Keeps what the files hold before the command writes any of them; empty on success, else
  // why the command must write nothing.
  QString Record(const QString& command, const QList<TPlannedWrite>& files);
  // Closes the record and the tags and lets the lock go; what kept the record of the
  // command's end from being written goes into failures.
  void End(QList<TFileFailure>& failures);

  // Where the journal lives; empty: TWriteJournal::DefaultFolder() at Begin.
  QString JournalFolder;
  TWriteJournal& Journal() { return FJournal; }

  // A row whose file changed since it was read is read again first when this is set (the
  // command then acts on what the file holds now), else the file is left.
  std::function<bool(TListRow& row)> ReReadChanged;
  // The same, only for a command that had to wait for the lock: the run it waited for wrote
  // while it waited, after the list was read.
  std::function<bool(TListRow& row)> ReReadChangedAfterWait;

  // Opens the row's file, lets the command change its tags, writes both tags back, gives the
  // file its target name and, when asked, its modification time back, and tells the journal.
  // Why the file, or a part of the change, was left out goes into failures.
  TRowWritten WriteRow(TListRow& row, const TRowWrite& write, QList<TFileFailure>& failures);
  // The row that wrote the file at path (under this name or another) since Begin, or null.
  TListRow* WrittenBy(const QString& path) const;
  // Told at End the names, before and after, of the files written since Begin, so that what
  // was kept of them elsewhere is not taken for what they hold.
  std::function<void(const QStringList& paths)> FilesWritten;
  // A file written by other means than WriteRow (Undo, recovery) for FilesWritten.
  void NoteWritten(const QStringList& paths) { FWrittenPaths << paths; }

 private:
  // Moves the file to a new name without replacing anything.
  static TReason Rename(const QString& from, const QString& to);
  // Opens both tags of the file: no failure when they may be written, else why the file must
  // be left as it is (both tags are closed then).
  TReason Open(const QString& path, const TFileStamp& read = {});
  TReason OpenRow(TListRow& row);
  QString ChangeAndCommit(const TRowWrite& write, const QString& path);
  // The ID3v1 tag is written only where the file has one; none is ever created.
  QString CommitID3v1();
  // The ID3v2 tag is written when it has frames or the file had a tag; no empty tag is
  // created.
  QString CommitID3v2();
  // Whether the commits of the file now being written changed any of its bytes.
  // Begin had to wait for another run's lock.
  bool FWaited = false;
  bool FCommitWrote = false;
  // Renames the file to target unless it has that name; false with the reason in failures.
  bool MoveTo(const QString& path, const QString& target, QList<TFileFailure>& failures);
  void Close();

  std::unique_ptr<TMP3File> FFile;
  std::unique_ptr<TUserWriteLock> FLock;
  std::unique_ptr<TUserWriteLock> FAdoptedLock;
  QSet<QString> FCleanedFolders;
  TWriteJournal FJournal;
  QStringList FRecovered;
  QStringList FWrittenPaths;
  QList<TFileFailure> FRecoveryFailures;
  // The last file opened, as it was then.
  dev_t FOpenedDevice = 0;
  ino_t FOpenedInode = 0;
  qint64 FOpenedModified = 0;  // nanoseconds since the epoch
  // The files written since Begin, by device and inode before and after, with their rows.
  std::map<std::pair<dev_t, ino_t>, TListRow*> FWrittenBy;
};

// The texts of the reasons a file is left as it is, as the failure report shows them.
inline constexpr char kNoMPEGAudio[] = "no MPEG audio found";
inline constexpr char kTagNotReadCompletely[] = "the tag could not be read completely";
inline constexpr char kChangedSinceRead[] = "changed since the list was read";
