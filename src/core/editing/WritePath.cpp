#include "editing/WritePath.h"

#include "catalogue/ListRows.h"
#include "catalogue/RowDisplay.h"
#include "catalogue/TagIntake.h"
#include "fileio/FileReplace.h"
#include "components/GeneralError.h"
#include "components/PosixFile.h"
#include "fileio/SafeRename.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The folder of the file itself, past any symbolic link; empty when it cannot be told.
QString RealFolder(const QString& path) {
  char resolved[PATH_MAX];
  if (!::realpath(QFile::encodeName(path).constData(), resolved)) return QString();
  const QString real = QFile::decodeName(resolved);
  return real.left(std::max<qsizetype>(real.lastIndexOf(u'/'), 1));
}

}  // namespace

TWritePath::TWritePath(TTagComponents& tags) : FTags(tags) {}

TWritePath::~TWritePath() { Close(); }

bool TWritePath::Begin(const QString& lockFile, const TUserWriteLock::TWaiting& waiting) {
  FCleanedFolders.clear();
  FRecovered.clear();
  FRecoveryFailures.clear();
  FLock = std::make_unique<TUserWriteLock>(lockFile, waiting);
  if (!FLock->Held()) return false;
  FJournal.SetFolder(JournalFolder.isEmpty() ? TWriteJournal::DefaultFolder() : JournalFolder);
  FRecovered = FJournal.Recover(FRecoveryFailures);
  return true;
}

QString TWritePath::Record(const QString& command, const QList<TPlannedWrite>& files) {
  return FJournal.Start(command, files);
}

void TWritePath::End() {
  Close();
  FJournal.Finish();
  FLock.reset();
}

QString TWritePath::LockError() const { return FLock ? FLock->Error() : QString(); }

QString TWritePath::Open(const QString& path, const TFileStamp& read) {
  Close();
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return SystemErrorText(errno);
  if (!S_ISREG(st.st_mode)) return QStringLiteral("not a regular file");
  TFileStamp recorded;
  if (FJournal.Recording()) {
    // Another program may have written the file since the command recorded it.
    recorded = FJournal.RecordedStamp(path);
    if (!recorded.IsValid() || !recorded.SameStat(StampFromStat(st))) {
      const QString failure = FJournal.RecordAgain(path);
      if (!failure.isEmpty()) return failure;
      recorded = FJournal.RecordedStamp(path);
    }
  }
  // The record, taken under the lock with the same digest, still matches the file: when it
  // matches the row's reading too, the file need not be read for it again.
  if (read.IsValid() && !(recorded.IsValid() && recorded == read) &&
      StampOfFile(path, read.DigestLength) != read)
    return QString::fromLatin1(kChangedSinceRead);

  // A killed run may have left a rebuild file in the folder; the first write there clears it.
  const QString named = path.left(path.lastIndexOf(u'/'));
  if (!FCleanedFolders.contains(named)) {
    FCleanedFolders.insert(named);
    // A link's file is rebuilt beside the file, so that folder is the one to clear.
    const QString folder = RealFolder(path);
    if (!folder.isEmpty()) RemoveStaleRebuildFiles(folder);
  }

  TID3v2& v2 = ID3v2();
  v2.SetFileName(path);
  try {
    v2.Open();
  } catch (const EGeneralError& error) {
    return error.Message();
  }
  QString refusal;
  if (!v2.TagReadCompletely()) refusal = QString::fromLatin1(kTagNotReadCompletely);
  if (refusal.isEmpty()) {
    // Decided only now, right before a write, so that reading a library stays fast.
    TReadOnlyFile file(path);
    if (!file.IsOpen())
      refusal = SystemErrorText(errno);
    else if (!HasMPEGAudio(file.Fd(), v2.TagAreaEnd()))
      refusal = QString::fromLatin1(kNoMPEGAudio);
  }
  if (!refusal.isEmpty()) {
    v2.Close();
    return refusal;
  }
  ID3v1().SetFileName(path);
  ID3v1().Open();
  return QString();
}

QString TWritePath::OpenRow(TListRow& row) {
  const TFileStamp read = row.Data ? row.Data->ReadStamp : TFileStamp();
  const QString path = RowFilePath(row);
  QString refusal = Open(path, read);
  if (refusal == QLatin1String(kChangedSinceRead) && ReReadChanged && ReReadChanged(row))
    return Open(RowFilePath(row), row.Data->ReadStamp);
  if (!row.Data || !read.IsValid() || QFileInfo::exists(path)) return refusal;
  // Another command of ours renamed the file while this one waited for the lock.
  const QString moved = FJournal.MovedTo(path);
  if (moved.isEmpty()) return refusal;
  if (!ReReadChanged) return QString::fromLatin1(kChangedSinceRead);
  row.Data->FileName = moved;
  if (!ReReadChanged(row)) {
    row.Data->FileName = path;
    return refusal;
  }
  return Open(RowFilePath(row), row.Data->ReadStamp);
}

QString TWritePath::Retarget(const QString& path, const QString& target) {
  return FJournal.Retarget(path, target);
}

TFileStamp TWritePath::Written(const QString& path, const QString& finalPath) {
  return FJournal.Written(path, finalPath);
}

TID3v1& TWritePath::ID3v1() { return *FTags.ID3v1; }

TID3v2& TWritePath::ID3v2() { return *FTags.ID3v2; }

QString TWritePath::CommitID3v1() {
  TID3v1& v1 = ID3v1();
  if (!v1.HasTag()) return QString();
  errno = 0;
  try {
    if (v1.Commit()) return QString();
  } catch (const EGeneralError& error) {
    return error.Message();
  }
  return QStringLiteral("The ID3v1 tag could not be written. %1")
      .arg(SystemErrorText(errno ? errno : EIO));
}

QString TWritePath::CommitID3v2() {
  TID3v2& v2 = ID3v2();
  try {
    v2.Frames().RemoveEmptyFrames();
    if (v2.FrameCount() > 0 || v2.Header().HasTag()) v2.Commit();
  } catch (const std::exception& error) {
    return QString::fromLocal8Bit(error.what());
  }
  return QString();
}

void TWritePath::Close() {
  if (FTags.ID3v1) ID3v1().Close();
  if (FTags.ID3v2) ID3v2().Close();
}

QString TWritePath::Rename(const QString& from, const QString& to) {
  int error = 0;
  if (RenameWithoutReplacing(from, to, &error)) return QString();
  if (error == EEXIST)
    return QStringLiteral("Cannot rename to \"%1\": a file of that name exists.").arg(to);
  return QStringLiteral("Cannot rename to \"%1\": %2").arg(to, SystemErrorText(error));
}
