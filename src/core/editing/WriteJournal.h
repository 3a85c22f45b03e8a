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

// A command of the history as the journal keeps it.
struct TJournalCommand {
  QString Name;
  int Files = 0;
  QDateTime Finished;
  // The program that ran it ("sonarium", "sonarium-cli"); empty in records of the older form.
  QString Origin;
  // Taken back by Undo; Redo applies it again.
  bool Undone = false;
  // Its record failed its check: it can be neither undone nor redone.
  bool Damaged = false;
};

// What one step of Undo or Redo did: the command it took back or applied again, and each
// file's name before and after.
struct TUndoResult {
  QString Undone;
  QList<TPlannedWrite> Restored;
  QList<TFileFailure> Failures;
};

// Before a command changes a file, the journal keeps on disk what the change replaces: the
// bytes an ID3v2 tag may occupy, the ID3v1 block and the name. With the audio, which no
// command touches, they give the file back byte for byte. A command that is killed leaves its
// record unfinished, and the next run puts its files back. The finished ones form a history:
// Undo takes back the newest command not yet undone, Redo applies the last one undone again,
// and a new command drops what could still be redone. Used only while the user's write lock
// is held; each command also holds a lock on its own record while it runs, so that no other
// run ever takes it for an interrupted one.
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

  // Puts back the files of every command that did not finish and is not running; a record
  // whose files cannot all be reached stays for the next run. Returns one line per file that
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
  // The command is done with the file, now at finalPath; returns what the file is now. wrote:
  // the command wrote the file or renamed it, which its size and times may not show (a file
  // system without modification times); else the file counts as written when they changed.
  TFileStamp Written(const QString& path, const QString& finalPath, bool wrote = false);
  // Closes the record: kept for Undo when a file was written, else dropped. When the record
  // of the command's end cannot be written, the files are put back as they were and the
  // failures say why.
  QList<TFileFailure> Finish();
  // Drops the record of the command being recorded, which must not have written any file.
  void Discard();

  // The history, newest first.
  QList<TJournalCommand> Commands() const;
  // The command Undo would take back, or the one Redo would apply again; no name when there
  // is none.
  TJournalCommand Next(bool redo) const;
  // One step back or forward in the history; the step is recorded too, so that an interrupted
  // one is put back and the step can be taken the other way. A damaged record is reported with
  // the files it names, never applied, and leaves the history.
  TUndoResult Step(bool redo);
  // Where the finished commands kept here moved a file that is no longer at path, following
  // one rename after another; empty when none of them did, or the file is not there either.
  QString MovedTo(const QString& path);

 private:
  QString Begin(const QString& command, const QList<TPlannedWrite>& files, int kind,
                const QString& of);
  // whole: the whole file is kept, as a tag area would be.
  QString AppendRecord(const QString& path, const QString& target, bool sync,
                       qint64 digestLength = kStampDigestLength, bool whole = false);
  QString AppendBytes(const QString& path, const QString& target, const TFileStamp& stamp,
                      const QByteArray& header, const QByteArray& prefix, const QByteArray& rest,
                      bool sync);
  QString WriteDone();
  void Prune();
  // Puts back the files of one unfinished record; false when the record must stay.
  bool RecoverFolder(const QString& folder, QStringList& restored, QList<TFileFailure>& failures);
  QString Flush(bool sync);
  QString MakeRoom(qint64 more);
  QStringList CommandFolders() const;
  bool EvictOldest();
  qint64 StoreBytes() const;
  void CloseRecord();

  QString FFolder;
  QString FCommand;  // folder of the command being recorded
  QString FName;
  int FKind = 0;
  QString FOf;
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
