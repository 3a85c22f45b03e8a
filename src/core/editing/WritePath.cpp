#include "editing/WritePath.h"

#include "catalogue/ListRows.h"
#include "catalogue/NameRules.h"
#include "catalogue/RowDisplay.h"
#include "components/GeneralError.h"
#include "components/PosixFile.h"
#include "fileio/FileReplace.h"
#include "fileio/SafeRename.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

TReason Other(const QString& text) { return {TFailureKind::Other, text}; }

// The folder of the file itself, past any symbolic link; empty when it cannot be told.
QString RealFolder(const QString& path) {
  char resolved[PATH_MAX];
  if (!::realpath(QFile::encodeName(path).constData(), resolved)) return QString();
  const QString real = QFile::decodeName(resolved);
  return real.left(std::max<qsizetype>(real.lastIndexOf(u'/'), 1));
}

// The time to give the file back, in nanoseconds: a caller's time comes to the millisecond,
// and where it is the time the file had when opened, that one is kept whole.
qint64 TimeToKeep(const QDateTime& asked, qint64 opened) {
  if (!asked.isValid()) return opened;
  const qint64 milliseconds = asked.toMSecsSinceEpoch();
  constexpr qint64 kPerMillisecond = 1000000;
  const qint64 openedMilliseconds =
      opened >= 0 ? opened / kPerMillisecond : -((-opened + kPerMillisecond - 1) / kPerMillisecond);
  return milliseconds == openedMilliseconds ? opened : milliseconds * kPerMillisecond;
}

}  // namespace

TWritePath::TWritePath() : FFile(std::make_unique<TMP3File>()) {}

TWritePath::~TWritePath() { Close(); }

bool TWritePath::Begin(const QString& lockFile, const TUserWriteLock::TWaiting& waiting) {
  FCleanedFolders.clear();
  FWrittenBy.clear();
  FRecovered.clear();
  FRecoveryFailures.clear();
  FWaited = false;
  TUserWriteLock::TWaiting noting;
  if (waiting) {
    noting = [this, waiting](const QString& text) {
      FWaited = true;
      return waiting(text);
    };
  }
  FLock =
      FAdoptedLock ? std::move(FAdoptedLock) : std::make_unique<TUserWriteLock>(lockFile, noting);
  if (!FLock->Held()) return false;
  FJournal.SetFolder(JournalFolder.isEmpty() ? TWriteJournal::DefaultFolder() : JournalFolder);
  FRecovered = FJournal.Recover(FRecoveryFailures);
  NoteWritten(FRecovered);
  return true;
}

QString TWritePath::Record(const QString& command, const QList<TPlannedWrite>& files) {
  return FJournal.Start(command, files);
}

void TWritePath::End(QList<TFileFailure>& failures) {
  Close();
  failures << FJournal.Finish();
  if (FilesWritten && !FWrittenPaths.isEmpty()) FilesWritten(FWrittenPaths);
  FWrittenPaths.clear();
  FWrittenBy.clear();
  FLock.reset();
}

QString TWritePath::LockError() const { return FLock ? FLock->Error() : QString(); }

TReason TWritePath::Open(const QString& path, const TFileStamp& read) {
  Close();
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return Other(SystemErrorText(errno));
  if (!S_ISREG(st.st_mode))
    return TReason(TFailureKind::NotRegularFile, QStringLiteral("not a regular file"));
  FOpenedDevice = st.st_dev;
  FOpenedInode = st.st_ino;
  FOpenedModified = StampFromStat(st).Modified;
  TFileStamp recorded;
  if (FJournal.Recording()) {
    // Another program may have written the file since the command recorded it.
    recorded = FJournal.RecordedStamp(path);
    if (!recorded.IsValid() || !recorded.SameStat(StampFromStat(st))) {
      const QString failure = FJournal.RecordAgain(path);
      if (!failure.isEmpty()) return Other(failure);
      recorded = FJournal.RecordedStamp(path);
    }
  }
  // The record, taken under the lock with the same digest, still matches the file: when it
  // matches the row's reading too, the file need not be read for it again.
  if (read.IsValid() && !(recorded.IsValid() && recorded == read) &&
      StampOfFile(path, read.DigestLength) != read)
    return TReason(TFailureKind::ChangedSinceRead, QString::fromLatin1(kChangedSinceRead));

  // A killed run may have left a rebuild file in the folder; the first write there clears it.
  const QString named = path.left(path.lastIndexOf(u'/'));
  if (!FCleanedFolders.contains(named)) {
    FCleanedFolders.insert(named);
    // A link's file is rebuilt beside the file, so that folder is the one to clear.
    const QString folder = RealFolder(path);
    if (!folder.isEmpty()) RemoveStaleRebuildFiles(folder);
  }

  TMP3File& file = *FFile;
  try {
    file.Open(path);
  } catch (const EGeneralError& error) {
    return Other(error.Message());
  }
  TReason refusal;
  if (!file.ID3v2().TagReadCompletely())
    refusal = {TFailureKind::TagNotReadCompletely, QString::fromLatin1(kTagNotReadCompletely)};
  // Decided only now, right before a write, so that reading a library stays fast.
  else if (!file.AudioAfterTag())
    refusal = {TFailureKind::NoMPEGAudio, QString::fromLatin1(kNoMPEGAudio)};
  if (refusal.Failed()) file.Close();
  return refusal;
}

TReason TWritePath::OpenRow(TListRow& row) {
  const TFileStamp read = row.Data ? row.Data->ReadStamp : TFileStamp();
  const QString path = RowFilePath(row);
  const auto& reRead = ReReadChanged || !FWaited ? ReReadChanged : ReReadChangedAfterWait;
  TReason refusal = Open(path, read);
  if (refusal.Kind == TFailureKind::ChangedSinceRead && reRead && reRead(row))
    return Open(RowFilePath(row), row.Data->ReadStamp);
  if (!refusal.Failed() || !row.Data || !read.IsValid() || QFileInfo::exists(path)) return refusal;
  // Another command of ours renamed the file while this one waited for the lock.
  const QString moved = FJournal.MovedTo(path);
  if (moved.isEmpty()) return refusal;
  if (!reRead) return {TFailureKind::ChangedSinceRead, QString::fromLatin1(kChangedSinceRead)};
  row.Data->FileName = moved;
  if (!reRead(row)) {
    row.Data->FileName = path;
    return refusal;
  }
  return Open(RowFilePath(row), row.Data->ReadStamp);
}

TRowWritten TWritePath::WriteRow(TListRow& row, const TRowWrite& write,
                                 QList<TFileFailure>& failures) {
  TRowWritten done;
  const TReason refusal = OpenRow(row);
  if (refusal.Failed()) {
    failures.append(TFileFailure::Of(RowFilePath(row), refusal));
    return done;
  }
  const std::pair<dev_t, ino_t> opened{FOpenedDevice, FOpenedInode};
  const qint64 openedModified = FOpenedModified;
  done.Path = RowFilePath(row);
  done.FinalPath = done.Path;
  const QString target = write.Target ? write.Target(row) : QString();
  if (!target.isEmpty()) {
    const QString failure = FJournal.Retarget(done.Path, target);
    if (!failure.isEmpty()) {
      Close();
      failures.append({done.Path, failure});
      return done;
    }
  }
  done.Opened = true;
  FCommitWrote = false;
  const QString failure = ChangeAndCommit(write, done.Path);
  done.TagsWritten = failure.isEmpty();
  if (!failure.isEmpty()) failures.append({done.Path, failure});
  // A file whose tags could not be written keeps its name, so its row still says so.
  if (done.TagsWritten && !target.isEmpty()) {
    done.AtTarget = MoveTo(done.Path, target, failures);
    if (done.AtTarget) done.FinalPath = target;
  }
  // A failed write may have changed some of the file all the same.
  done.Changed = FCommitWrote || !failure.isEmpty() || done.FinalPath != done.Path;
  if (!done.Changed) {
    // Nothing to keep for Undo, and no time to set back: the file is as it was.
    done.Stamp = StampOfFile(done.Path, -1);
  } else {
    if (write.KeepTime) {
      const TReason kept =
          SetModifiedTime(done.FinalPath, TimeToKeep(write.Modified, openedModified));
      if (kept.Failed()) failures.append(TFileFailure::Of(done.FinalPath, kept));
    }
    done.Stamp = FJournal.Written(done.Path, done.FinalPath, true);
    NoteWritten({done.Path, done.FinalPath});
  }
  FWrittenBy.try_emplace(opened, &row);
  FWrittenBy.try_emplace({done.Stamp.Device, done.Stamp.Inode}, &row);
  return done;
}

TListRow* TWritePath::WrittenBy(const QString& path) const {
  const TFileIdentity identity = IdentityOf(path);
  if (!identity.IsValid()) return nullptr;
  const auto written = FWrittenBy.find({identity.Device, identity.Inode});
  return written == FWrittenBy.end() ? nullptr : written->second;
}

QString TWritePath::ChangeAndCommit(const TRowWrite& write, const QString& path) {
  QString failure;
  try {
    if (write.Change) write.Change(FFile->ID3v1(), FFile->ID3v2(), path);
  } catch (const EGeneralError& error) {
    failure = error.Message();
  } catch (const std::exception& error) {
    failure = QString::fromLocal8Bit(error.what());
  }
  // The ID3v2 tag goes first: it is the one a write can fail on, and then neither is changed.
  if (failure.isEmpty()) failure = CommitID3v2();
  if (failure.isEmpty() && write.WriteID3v1) failure = CommitID3v1();
  Close();
  return failure;
}

bool TWritePath::MoveTo(const QString& path, const QString& target, QList<TFileFailure>& failures) {
  if (path == target) return true;
  const QString name = target.mid(target.lastIndexOf(u'/') + 1);
  if (!IsUsableMP3Name(name)) {
    failures.append({path,
                     QStringLiteral("the name \"%1\" that its tags give is empty or would hide "
                                    "the file; it keeps its name")
                         .arg(name),
                     TFailureKind::NameUnusable});
    return false;
  }
  const TReason failure = Rename(path, target);
  if (failure.Failed()) failures.append(TFileFailure::Of(path, failure));
  return !failure.Failed();
}

QString TWritePath::CommitID3v1() {
  if (!FFile->ID3v1().HasTag()) return QString();
  try {
    if (FFile->CommitID3v1()) FCommitWrote = true;
  } catch (const EGeneralError& error) {
    return error.Message();
  }
  return QString();
}

QString TWritePath::CommitID3v2() {
  TID3v2& v2 = FFile->ID3v2();
  try {
    v2.Frames().RemoveEmptyFrames();
    if (v2.FrameCount() > 0 || v2.Header().HasTag()) FCommitWrote = FFile->CommitID3v2();
  } catch (const std::exception& error) {
    return QString::fromLocal8Bit(error.what());
  }
  return QString();
}

void TWritePath::Close() { FFile->Close(); }

TReason TWritePath::Rename(const QString& from, const QString& to) {
  int error = 0;
  if (RenameWithoutReplacing(from, to, &error)) return {};
  if (error == EEXIST)
    return {TFailureKind::TargetExists,
            QStringLiteral("Cannot rename to \"%1\": a file of that name exists.").arg(to)};
  if (error == EILSEQ)
    return {TFailureKind::NameNotAccepted,
            QStringLiteral("Cannot rename to \"%1\": the file system of its folder takes no "
                           "letters beyond ASCII in a name.")
                .arg(to)};
  const QString text =
      QStringLiteral("Cannot rename to \"%1\": %2").arg(to, SystemErrorText(error));
  return {error == ENAMETOOLONG ? TFailureKind::NameTooLong : TFailureKind::Other, text};
}
