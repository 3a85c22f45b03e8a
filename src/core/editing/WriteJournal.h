#pragma once

#include "fileio/FileStamp.h"
#include "prompts/FileFailure.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A file a command is about to write, and the name it will bear afterwards.
struct TPlannedWrite {
  QString Path;
  QString Target;
  // How much of the file's start the digest of its row's reading covers: recorded with the
  // same length, the record tells the write path whether the file is still what was read.
  qint64 DigestLength = kStampDigestLength;
};

// A finished command as the journal keeps it.
struct TJournalCommand {
  QString Name;
  int Files = 0;
  QDateTime Finished;
};

// What Undo did: the command it took back, and each file's name before and after.
struct TUndoResult {
  QString Undone;
  QList<TPlannedWrite> Restored;
  QList<TFileFailure> Failures;
};

// Before a command changes a file, the journal keeps on disk what the change replaces: the
// bytes an ID3v2 tag may occupy, the ID3v1 block and the name. With the audio, which no
// command touches, they give the file back byte for byte. A command that is killed leaves its
// record unfinished, and the next run puts its files back; a finished one can be undone.
// Used only while the user's write lock is held.
class TWriteJournal {
 public:
  explicit TWriteJournal(const QString& folder = DefaultFolder());
  ~TWriteJournal();
  TWriteJournal(const TWriteJournal&) = delete;
  TWriteJournal& operator=(const TWriteJournal&) = delete;

  // $XDG_STATE_HOME/Corvane/Sonarium/journal
  static QString DefaultFolder();
  const QString& Folder() const { return FFolder; }
  void SetFolder(const QString& folder) { FFolder = folder; }

  qint64 MaxBytes = qint64(2) << 30;
  int MaxCommands = 20;
  // What the journal leaves free on its file system.
  qint64 FreeSpaceReserve = qint64(64) << 20;

  // Puts back the files of every command that did not finish. Returns one line per file that
  // had to be put back.
  QStringList Recover(QList<TFileFailure>& failures);

  // Records the files a command is about to write and syncs the record; empty on success,
  // else why nothing may be written.
  QString Start(const QString& command, const QList<TPlannedWrite>& files);
  bool Recording() const { return FFd >= 0; }
  // The file as it was recorded; invalid when it was not.
  TFileStamp RecordedStamp(const QString& path) const;
  // Records the file again as it is now (another program changed it since the start).
  QString RecordAgain(const QString& path);
  // Records a whole small file (a playlist) the command is about to replace.
  QString RecordWholeFile(const QString& path) { return AppendRecord(path, path, true, -1, true); }
  // The file is going to take another name than the one planned.
  QString Retarget(const QString& path, const QString& target);
  // The command is done with the file, now at finalPath; returns what the file is now.
  TFileStamp Written(const QString& path, const QString& finalPath);
  // Closes the record: kept for Undo when a file was written, else dropped.
  void Finish();

  // Newest first.
  QList<TJournalCommand> Commands() const;
  // The command Undo would take back; no name when there is none.
  TJournalCommand Newest() const;
  // Takes back the last command, recording that as a command of its own.
  TUndoResult UndoLast();
  // Where the finished commands kept here moved a file that is no longer at path, following
  // one rename after another; empty when none of them did, or the file is not there either.
  QString MovedTo(const QString& path);

 private:
  // whole: the whole file is kept, as a tag area would be.
  QString AppendRecord(const QString& path, const QString& target, bool sync,
                       qint64 digestLength = kStampDigestLength, bool whole = false);
  QString Flush(bool sync);
  QString MakeRoom(qint64 more);
  QStringList CommandFolders() const;
  bool EvictOldest();
  qint64 StoreBytes() const;
  void CloseRecord();

  QString FFolder;
  QString FCommand;  // folder of the command being recorded
  QString FName;
  int FFd = -1;
  qint64 FOffset = 0;
  QByteArray FBuffer;
  qint64 FStoreBytes = 0;
  qint64 FCheckedAt = 0;
  struct TEntry {
    qint64 Offset = 0;
    QString Target;
    TFileStamp Stamp;
  };
  QHash<QString, TEntry> FEntries;
  struct TWritten {
    qint64 Offset = 0;
    QString FinalPath;
    TFileStamp Stamp;
  };
  QList<TWritten> FWritten;
  // Old name to new name of every rename a finished command made, read on the first need.
  QHash<QString, QString> FMoves;
  bool FMovesRead = false;
};
