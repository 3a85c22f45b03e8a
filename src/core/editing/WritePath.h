#pragma once

#include "fileio/FileStamp.h"
#include "fileio/WriteLock.h"
#include "editing/WriteJournal.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

struct TListRow;
class TID3v1;
class TID3v2;
struct TTagComponents;

// The one way a command writes tags into files and renames them. It holds the user's write
// lock for the command's length, looks at each file before anything is written to it (a
// regular file, a tag read to its end, MPEG audio behind it), and gives every failure a
// reason the command reports instead of going on in silence.
class TWritePath {
 public:
  explicit TWritePath(TTagComponents& tags);
  ~TWritePath();
  TWritePath(const TWritePath&) = delete;
  TWritePath& operator=(const TWritePath&) = delete;

  // Takes the lock; false when waiting for it was given up, or when it cannot be had
  // (LockError() says why). With the lock, the files an interrupted command left are put
  // back first (Recovered() and RecoveryFailures() tell which).
  bool Begin(const QString& lockFile, const TUserWriteLock::TWaiting& waiting);
  QString LockError() const;
  const QStringList& Recovered() const { return FRecovered; }
  const QList<TFileFailure>& RecoveryFailures() const { return FRecoveryFailures; }
  // Keeps what the files hold before the command writes any of them; empty on success, else
  // why the command must write nothing.
  QString Record(const QString& command, const QList<TPlannedWrite>& files);
  // Closes the record and the tags and lets the lock go.
  void End();

  // Where the journal lives; empty: TWriteJournal::DefaultFolder() at Begin.
  QString JournalFolder;
  TWriteJournal& Journal() { return FJournal; }

  // Opens both tags of the file for a change: empty when they may be written, else why the
  // file must be left as it is (both tags are closed then). read: what the file was when its
  // values were read; when it is no longer that, the file is left with kChangedSinceRead.
  QString Open(const QString& path, const TFileStamp& read = {});
  // Opens the row's file. One that changed since the row was read is read again first when
  // ReReadChanged is set (the command then acts on what the file holds now), else left.
  QString OpenRow(TListRow& row);
  std::function<bool(TListRow& row)> ReReadChanged;
  // The file will be renamed to another name than the one recorded.
  QString Retarget(const QString& path, const QString& target);
  // The command is done with the file (now at finalPath); returns what it is now.
  TFileStamp Written(const QString& path, const QString& finalPath);
  TID3v1& ID3v1();
  TID3v2& ID3v2();
  // The ID3v1 tag is written only where the file has one; none is ever created. Empty on
  // success, else the reason.
  QString CommitID3v1();
  // The ID3v2 tag is written when it has frames or the file had a tag; no empty tag is
  // created.
  QString CommitID3v2();
  void Close();

  // Moves the file to a new name without replacing anything; empty on success, else why.
  static QString Rename(const QString& from, const QString& to);

 private:
  TTagComponents& FTags;
  std::unique_ptr<TUserWriteLock> FLock;
  QSet<QString> FCleanedFolders;
  TWriteJournal FJournal;
  QStringList FRecovered;
  QList<TFileFailure> FRecoveryFailures;
};

// The reasons a file is left as it is, as the failure report shows them.
inline constexpr char kNoMPEGAudio[] = "no MPEG audio found";
inline constexpr char kTagNotReadCompletely[] = "the tag could not be read completely";
inline constexpr char kChangedSinceRead[] = "changed since the list was read";
