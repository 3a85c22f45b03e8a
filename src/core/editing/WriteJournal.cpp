/*
 * Keeps the on-disk journal behind Undo. Begin builds a record folder under a hidden building
 * name, writes and locks its files record, then renames the folder to the next ten-digit number.
 * AppendRecord and AppendBytes put each file's tag area, ID3v1 block and audio sample into a
 * buffer that Flush writes out. Written collects what each file became, and Finish writes the done
 * record or, when that fails, puts the files back. Recover restores records that have no done file
 * and are not locked by a live run, while MakeRoom, EvictOldest and Prune bound the journal by
 * bytes, free space and command count.
 */
#include "editing/WriteJournal.h"

#include "components/PosixFile.h"
#include "editing/WriteJournalRecord.h"
#include "fileio/FileReplace.h"
#include "fileio/SafeRename.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Length of the audio sample kept right after the tag area in each record; DoneStamp also adds it
// past the tag.
constexpr qint64 kSampleSize = 64;
// An ID3v2 header and footer are each this many bytes; the tag's size field counts neither.
constexpr qint64 kHeaderSize = 10;
// One megabyte: prefixes this long bypass the buffer, the buffer is flushed at this size, and free
// space is checked again after each such amount.
constexpr qint64 kDirectWrite = qint64(1) << 20;
// Large enough that most files need only this one read.
constexpr qint64 kFirstRead = 8192;
// A record is made under a name of this start, which no run takes for a command, and gets
// its number only once it is locked and its start is on disk.
constexpr char kBuildingPrefix[] = ".new-";

// Every descriptor is close-on-exec, and any file created is readable and writable only by its
// owner.
int OpenPath(const QString& path, int flags) {
  return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
}

// Syncs a folder so that a create or rename in it outlasts a crash; a folder that will not open is
// skipped without error.
void SyncFolder(const QString& folder) {
  const TFd fd(OpenPath(folder, O_RDONLY | O_DIRECTORY));
  if (fd.IsOpen()) ::fsync(fd.Get());
}

// Decodes an ID3v2 syncsafe size of four bytes with seven bits each, high byte first: 00 00 02 01
// gives 2*128+1 = 257.
qint64 SyncSafe(const char* bytes) {
  qint64 value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 7) | (quint8(bytes[i]) & 0x7F);
  return value;
}

// Finished and running records are folders named by exactly ten digits, so building names and any
// other entries are skipped.
bool IsCommandFolder(const QString& name) {
  if (name.size() != 10) return false;
  for (const QChar c : name)
    if (!c.isDigit()) return false;
  return true;
}

// Everything before the last slash, so "/music/a.mp3" gives "/music" and "/a" gives "/".
QString ParentOf(const QString& path) {
  return path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 1));
}

// Follows symbolic links; any stat failure counts as absent.
bool Exists(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The folder of the file itself, past any symbolic link; empty when it cannot be told.
QString RealFolder(const QString& path) {
  char resolved[PATH_MAX];
  if (!::realpath(QFile::encodeName(path).constData(), resolved)) return QString();
  return ParentOf(QFile::decodeName(resolved));
}

// What the record of a command's end keeps of a file it wrote: its size and the digest of
// its tag area, so that Undo can tell the file is still as the command left it, also on a
// file system without modification times and after a recovery wrote the same bytes again.
TFileStamp DoneStamp(const QString& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO; a file that cannot be opened gives an empty
  // stamp.
  const TFd fd(OpenPath(path, O_RDONLY | O_NONBLOCK));
  if (!fd.IsOpen()) return {};
  qint64 length = kStampDigestLength;
  const QByteArray header = ReadAt(fd.Get(), 0, kHeaderSize);
  if (header.size() == kHeaderSize && header.startsWith("ID3"))
    length = std::max(length, 2 * kHeaderSize + SyncSafe(header.constData() + 6) + kSampleSize);
  return StampOfFile(fd.Get(), length);
}

// Whether a record's file could be looked for at all: a folder of a drive that is not mounted
// tells nothing of the file.
bool Reachable(const TJournalRecord& r) {
  // True when the folder of the old name, or of a non-empty target, exists.
  return Exists(ParentOf(r.Path)) || (!r.Target.isEmpty() && Exists(ParentOf(r.Target)));
}

}  // namespace

TWriteJournal::TWriteJournal(const QString& folder) : FFolder(folder) {}

// Closing releases the flock, so a record left numbered without a done file looks interrupted to
// the next Recover.
TWriteJournal::~TWriteJournal() { CloseRecord(); }

QString TWriteJournal::DefaultFolder() {
  // Falls back to ~/.local/state when the variable is unset or empty.
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/Corvane/Sonarium/journal");
}

QStringList TWriteJournal::CommandFolders() const {
  QStringList folders;
  // Sorted by name; since the names are zero-padded to ten digits, that is oldest first, and Begin
  // takes the last one as the highest.
  const QStringList names = QDir(FFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names)
    if (IsCommandFolder(name)) folders << FFolder + u'/' + name;
  return folders;
}

QStringList TWriteJournal::Recover(QList<TFileFailure>& failures) {
  QStringList restored;
  // Records a killed run was still making: none of their files was written yet.
  const QStringList building =
      QDir(FFolder).entryList({QString::fromLatin1(kBuildingPrefix) + u'*'},
                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  // A building folder is removed when its files record is missing or its lock can be taken,
  // meaning no live run holds it; this journal's own folder is skipped.
  for (const QString& name : building) {
    const QString folder = FFolder + u'/' + name;
    if (folder == FCommand) continue;
    const TFd fd(OpenPath(folder + u'/' + kJournalFilesName, O_RDONLY));
    if (!fd.IsOpen() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) QDir(folder).removeRecursively();
  }
  for (const QString& folder : CommandFolders()) {
    // A folder with a done file is a finished command of the history; only the others are
    // interrupted.
    if (folder == FCommand || QFileInfo::exists(folder + u'/' + kJournalDoneName)) continue;
    RecoverFolder(folder, restored, failures);
  }
  return restored;
}

bool TWriteJournal::RecoverFolder(const QString& folder, QStringList& restored,
                                  QList<TFileFailure>& failures) {
  const TFd fd(OpenPath(folder + u'/' + kJournalFilesName, O_RDONLY));
  // The command that holds its record is still running.
  if (fd.IsOpen() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (QFileInfo::exists(folder + u'/' + kJournalDoneName)) return true;  // it ended meanwhile
  // Without a files record there are no entries, so the loop does nothing and the folder is
  // removed below.
  const TJournalRecords records = fd.IsOpen() ? ReadJournalRecords(fd.Get()) : TJournalRecords();
  const QString name = records.Command.isEmpty() ? QStringLiteral("command") : records.Command;
  const QString cannot =
      QStringLiteral("Cannot put back the file the interrupted %1 was writing: ").arg(name);
  if (records.Damaged)
    failures.append(
        {folder, QStringLiteral("The record of the interrupted %1 is damaged; the files "
                                "it names after the damage cannot be put back.")
                     .arg(name)});
  // keep turns true when a file failed to go back or its folder is unreachable. A damaged payload
  // or a file found missing from a reachable folder is reported but does not keep the record.
  bool keep = false;
  QSet<QString> touched;
  // Backwards, so that a name another file of the command took is free again first.
  for (auto r = records.Records.crbegin(); r != records.Records.crend(); ++r) {
    TJournalRecordBytes bytes;
    if (!ReadJournalPayload(fd.Get(), *r, bytes)) {
      failures.append({r->Path, cannot + QStringLiteral("its record is damaged.")});
      continue;
    }
    // Both the folder as named and the real folder behind links are noted, since leftovers may sit
    // beside either.
    touched << ParentOf(r->Path) << RealFolder(r->Path) << ParentOf(r->Target)
            << RealFolder(r->Target);
    const QString at = JournalWhereabouts(*r, bytes);
    // An empty answer means the file was not found where the record left it.
    if (at.isEmpty()) {
      const bool reachable = Reachable(*r);
      keep = keep || !reachable;
      failures.append(
          {r->Path,
           cannot + (reachable
                         ? QStringLiteral("it is not where it was left.")
                         : QStringLiteral(
                               "its folder cannot be reached; the next command tries again."))});
      continue;
    }
    bool moved = false;
    TReason time;
    const QString failure = PutBackRecordedFile(*r, bytes, at, moved, time);
    if (!failure.isEmpty()) {
      keep = true;
      failures.append({at, cannot + failure + u'.'});
      continue;
    }
    // A line is added only when PutBackRecordedFile reports that it moved the file back.
    if (moved)
      restored
          << QStringLiteral("Put back as it was before the interrupted %1: %2").arg(name, r->Path);
    // Its bytes and name are back; only the time is not what it was.
    if (time.Failed()) failures.append(TFileFailure::Of(r->Path, time));
  }
  // What a rebuild left half written beside the files goes too.
  for (const QString& touchedFolder : touched)
    if (!touchedFolder.isEmpty()) RemoveStaleRebuildFiles(touchedFolder);
  // When any file needs another try, the folder stays for the next Recover.
  if (!keep) QDir(folder).removeRecursively();
  return !keep;
}

QString TWriteJournal::Start(const QString& command, const QList<TPlannedWrite>& files) {
  return Begin(command, files, int(TJournalKind::Command), QString());
}

QString TWriteJournal::Begin(const QString& command, const QList<TPlannedWrite>& files, int kind,
                             const QString& of) {
  // Every per-record field is reset, so one journal object can record one command after another.
  CloseRecord();
  FEntries.clear();
  FWritten.clear();
  FMoves.clear();
  FMovesRead = false;
  FName = command;
  FKind = kind;
  FOf = of;
  // The process id and a random hex number make a clash between runs unlikely; O_EXCL below fails
  // if one happens.
  FCommand = FFolder + u'/' + QLatin1String(kBuildingPrefix) + QString::number(::getpid()) + u'-' +
             QString::number(QRandomGenerator::global()->generate(), 16);
  // Any failure deletes the half-made folder and clears FCommand, so Recording() turns false and
  // the caller writes nothing.
  const auto fail = [this](const QString& why) {
    CloseRecord();
    QDir(FCommand).removeRecursively();
    FCommand.clear();
    return QStringLiteral("Cannot keep what the files hold for Undo: %1. Nothing was written.")
        .arg(why);
  };
  if (!QDir().mkpath(FCommand)) return fail(SystemErrorText());
  FFd = OpenPath(FCommand + u'/' + kJournalFilesName, O_WRONLY | O_CREAT | O_EXCL);
  // The exclusive lock lasts as long as FFd stays open; Recover in other runs sees it and leaves
  // the record alone.
  if (FFd < 0 || ::flock(FFd, LOCK_EX | LOCK_NB) != 0) return fail(SystemErrorText());
  FStoreBytes = StoreBytes();
  FCheckedAt = 0;
  // The header opens the buffer with FOffset at 0, so record offsets count from the start of the
  // files record.
  FBuffer = JournalFilesHeader(command);
  FOffset = 0;
  for (const TPlannedWrite& file : files) {
    const QString failure = AppendRecord(file.Path, file.Target, false, file.DigestLength);
    if (!failure.isEmpty()) return fail(failure);
  }
  // Every planned file's old bytes are synced before the folder gets a number.
  const QString failure = Flush(true);
  if (!failure.isEmpty()) return fail(failure);
  SyncFolder(FCommand);
  // Numbered only now, so another run never sees the record without its lock.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QStringList folders = CommandFolders();
    const int number = folders.isEmpty() ? 1 : QFileInfo(folders.last()).fileName().toInt() + 1;
    const QString numbered = FFolder + u'/' + QString::number(number).rightJustified(10, u'0');
    int error = 0;
    if (RenameWithoutReplacing(FCommand, numbered, &error)) {
      FCommand = numbered;
      SyncFolder(FFolder);
      return QString();
    }
    if (error != EEXIST && error != ENOTEMPTY) return fail(SystemErrorText(error));
  }
  return fail(QStringLiteral("no number is free"));
}

QString TWriteJournal::AppendRecord(const QString& path, const QString& target, bool sync,
                                    qint64 digestLength, bool whole) {
  // A negative length stands for the default digest length.
  if (digestLength < 0) digestLength = kStampDigestLength;
  const TFd fd(OpenPath(path, O_RDONLY | O_NONBLOCK));
  struct stat st {};
  // What cannot be read is not written either: the write path reports it.
  if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return QString();
  const qint64 size = st.st_size;
  // Most tags fit in the first read, which then serves the header, the tag area, the audio
  // sample and the digest at once.
  QByteArray start = ReadAt(fd.Get(), 0, std::min(size, std::max(digestLength, kFirstRead)));
  const QByteArray header = start.left(kHeaderSize);
  qint64 prefix = 0;
  // Bytes 6 to 9 hold the syncsafe tag size, and flag 0x10 in byte 5 marks a footer; a size of
  // 4000 with a footer gives a prefix of 10+4000+10 = 4020.
  if (header.size() == kHeaderSize && header.startsWith("ID3")) {
    prefix = kHeaderSize + SyncSafe(header.constData() + 6);
    if (quint8(header[5]) & 0x10) prefix += kHeaderSize;  // a footer
  }
  const QByteArray last = size >= kStampTailLength
                              ? ReadAt(fd.Get(), size - kStampTailLength, kStampTailLength)
                              : QByteArray();
  // The last kStampTailLength bytes count as an ID3v1 block only when they start with "TAG".
  qint64 tail = last.startsWith("TAG") ? kStampTailLength : 0;
  // A whole-file record keeps every byte as the prefix, with no separate tail.
  if (whole) {
    prefix = size;
    tail = 0;
  }
  // A tag area that reaches into the ID3v1 block is kept with it, as one piece.
  if (prefix > size - tail) {
    tail = 0;
    prefix = std::min(prefix, size);
  }
  TJournalRecord r;
  r.Path = path;
  r.Target = target;
  r.OldSize = size;
  r.Modified = StampFromStat(st).Modified;
  // The sample is the audio right after the tag area; after the clamp above it lies between 0 and
  // kSampleSize bytes.
  const qint64 sampleLength = std::min(kSampleSize, size - tail - prefix);
  const qint64 wanted = std::min(size, std::max(prefix + sampleLength, digestLength));
  // The first read is extended when the digest, or the tag area plus sample, reaches past it.
  // Getting fewer bytes than the tag area plus sample is an error.
  if (start.size() < wanted) start = ReadAt(fd.Get(), 0, wanted);
  if (start.size() < prefix + sampleLength)
    return QStringLiteral("\"%1\" cannot be read").arg(path);
  const QByteArray sample = start.mid(prefix, sampleLength);
  r.PrefixLength = prefix;
  r.PrefixStored = prefix;
  while (r.PrefixStored > 0 && start[r.PrefixStored - 1] == '\0') --r.PrefixStored;
  r.TailLength = tail;
  r.SampleLength = sampleLength;

  TFileStamp stamp = StampFromStat(st);
  stamp.DigestLength = std::min(digestLength, size);
  SetStampDigest(stamp, start, last);

  // The checksum covers exactly the stored prefix, the ID3v1 block and the sample.
  const QByteArray trailer = JournalPayloadTrailer(JournalPayloadSum(
      QByteArrayView(start).first(r.PrefixStored), QByteArrayView(last).last(tail), sample));
  // Stored in the order: record header, stored prefix, ID3v1 block, sample, trailer.
  return AppendBytes(path, target, stamp, JournalRecordHeader(r), start.left(r.PrefixStored),
                     last.right(tail) + sample + trailer, sync);
}

QString TWriteJournal::AppendBytes(const QString& path, const QString& target,
                                   const TFileStamp& stamp, const QByteArray& header,
                                   const QByteArray& prefix, const QByteArray& rest, bool sync) {
  // Room is made for the whole record before anything is buffered, so a refusal leaves the files
  // record unchanged.
  const QString room = MakeRoom(header.size() + prefix.size() + rest.size());
  if (!room.isEmpty()) return room;
  // The record's offset is where its header lands: bytes already written plus bytes still
  // buffered.
  const qint64 offset = FOffset + FBuffer.size();
  FBuffer += header;
  // A prefix of a megabyte or more is written straight to the file after the buffer is flushed,
  // instead of being copied into the buffer.
  if (prefix.size() >= kDirectWrite) {
    QString failure = Flush(false);
    if (!failure.isEmpty()) return failure;
    if (!WriteAll(FFd, prefix.constData(), prefix.size())) return SystemErrorText();
    FOffset += prefix.size();
  } else {
    FBuffer += prefix;
  }
  FBuffer += rest;
  // Recording the same path again replaces its entry, so RecordedStamp and Written use the newest
  // record.
  FEntries.insert(path, {offset, target, stamp});
  if (sync || FBuffer.size() >= kDirectWrite) return Flush(sync);
  return QString();
}

QString TWriteJournal::Flush(bool sync) {
  if (!FBuffer.isEmpty()) {
    // FOffset advances only by bytes actually written, so later offsets stay true.
    if (!WriteAll(FFd, FBuffer.constData(), FBuffer.size())) return SystemErrorText();
    FOffset += FBuffer.size();
    FBuffer.clear();
  }
  if (sync && ::fdatasync(FFd) != 0) return SystemErrorText();
  return QString();
}

QString TWriteJournal::MakeRoom(qint64 more) {
  const qint64 pending = FOffset + FBuffer.size() + more;
  // Oldest commands are evicted until the stored bytes plus this record fit in MaxBytes: with
  // MaxBytes of 2 GB, 1.9 GB stored plus 200 MB pending drops the oldest.
  while (FStoreBytes + pending > MaxBytes) {
    if (!EvictOldest())
      return QStringLiteral("the old tags need more than the %1 MB kept for Undo")
          .arg(MaxBytes >> 20);
  }
  // The free space is looked at again only once a megabyte more is to be written.
  if (pending < FCheckedAt + kDirectWrite && FCheckedAt > 0) return QString();
  FCheckedAt = pending;
  while (true) {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(FCommand).constData(), &fs) != 0) return SystemErrorText();
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    // Free space, less what is still buffered and about to be added, must leave FreeSpaceReserve;
    // otherwise older commands go until it does or none are left.
    if (free - FBuffer.size() - more >= FreeSpaceReserve) return QString();
    if (!EvictOldest()) return QStringLiteral("not enough free space");
  }
}

qint64 TWriteJournal::StoreBytes() const {
  qint64 total = 0;
  for (const QString& folder : CommandFolders()) {
    // The record being made is left out; FOffset and FBuffer account for it.
    if (folder == FCommand) continue;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) total += QFileInfo(it.next()).size();
  }
  return total;
}

bool TWriteJournal::EvictOldest() {
  QStringList dropped;
  const QList<TJournalStep> history = ReadJournalHistory(CommandFolders(), &dropped);
  // Folders that ReadJournalHistory reports as dropped go first; only when there are none is the
  // oldest history entry removed with all its folders.
  if (dropped.isEmpty() && !history.isEmpty()) dropped = history.first().AllFolders();
  // The record being made is never evicted, so with nothing else left this returns false.
  dropped.removeAll(FCommand);
  if (dropped.isEmpty()) return false;
  for (const QString& folder : dropped) QDir(folder).removeRecursively();
  FStoreBytes = StoreBytes();
  return true;
}

TFileStamp TWriteJournal::RecordedStamp(const QString& path) const {
  const auto it = FEntries.constFind(path);
  return it == FEntries.constEnd() ? TFileStamp() : it->Stamp;
}

QString TWriteJournal::RecordAgain(const QString& path) {
  if (!Recording()) return QString();
  const auto it = FEntries.constFind(path);
  // A path unknown at the start is recorded with itself as target; a known one keeps its planned
  // target and digest length. Both are synced at once.
  if (it == FEntries.constEnd()) return AppendRecord(path, path, true);
  return AppendRecord(path, it->Target, true, it->Stamp.DigestLength);
}

QString TWriteJournal::Retarget(const QString& path, const QString& target) {
  if (!Recording()) return QString();
  auto it = FEntries.find(path);
  if (it == FEntries.end() || it->Target == target) return QString();
  it->Target = target;
  // A target record is appended rather than the old entry rewritten, and it is synced before
  // returning.
  FBuffer += JournalTargetRecord(path, target);
  return Flush(true);
}

TFileStamp TWriteJournal::Written(const QString& path, const QString& finalPath, bool wrote) {
  // The stamp is taken even when not recording, so callers always learn what the file is now.
  const TFileStamp now = DoneStamp(finalPath);
  const auto it = FEntries.constFind(path);
  if (!Recording() || it == FEntries.constEnd()) return now;
  // A file left under its own name, not reported as written and with unchanged stat, counts as
  // untouched and stays out of the done record.
  if (!wrote && finalPath == path && now.SameStat(it->Stamp)) return now;
  FWritten.append({it->Offset, finalPath, now});
  return now;
}

QString TWriteJournal::WriteDone() {
  const QString flushed = Flush(true);
  if (!flushed.isEmpty()) return flushed;
  TJournalDone done;
  done.Kind = TJournalKind(FKind);
  done.Of = FOf;
  done.Origin = QCoreApplication::applicationName();
  done.Name = FName;
  for (const TWritten& w : FWritten) done.Files.append({w.Offset, w.FinalPath, w.Stamp});
  const QByteArray bytes = EncodeJournalDone(done);
  // Written to done.new, fsynced, then renamed into place with the folder synced, so the done name
  // only ever appears with its full content.
  const QString temp = FCommand + QStringLiteral("/done.new");
  {
    TFd fd(OpenPath(temp, O_WRONLY | O_CREAT | O_TRUNC));
    if (!fd.IsOpen()) return SystemErrorText();
    if (!WriteAll(fd.Get(), bytes.constData(), bytes.size()) || ::fsync(fd.Get()) != 0) {
      const QString why = SystemErrorText();
      ::unlink(QFile::encodeName(temp).constData());
      return why;
    }
  }
  if (::rename(QFile::encodeName(temp).constData(),
               QFile::encodeName(FCommand + u'/' + kJournalDoneName).constData()) != 0)
    return SystemErrorText();
  SyncFolder(FCommand);
  return QString();
}

QList<TFileFailure> TWriteJournal::Finish() {
  QList<TFileFailure> failures;
  if (!Recording()) return failures;
  // With no file written, the record is dropped and nothing enters the history.
  if (FWritten.isEmpty()) {
    Discard();
    return failures;
  }
  const QString why = WriteDone();
  const QString folder = FCommand;
  // The lock is released before RecoverFolder below, because that function takes the record's lock
  // through a new descriptor and would otherwise find it held.
  CloseRecord();
  FCommand.clear();
  FWritten.clear();
  FEntries.clear();
  if (why.isEmpty()) {
    // Prune runs only after a command was kept.
    Prune();
    return failures;
  }
  // Undo could not use the record, and the next run would take the command for an
  // interrupted one: its files go back now, while this run still holds the write lock.
  failures.append({folder, QStringLiteral("Cannot keep the record of the command's end for "
                                          "Undo: %1. Its files are put back as they were.")
                               .arg(why)});
  QStringList restored;
  RecoverFolder(folder, restored, failures);
  return failures;
}

void TWriteJournal::Discard() {
  CloseRecord();
  if (!FCommand.isEmpty()) QDir(FCommand).removeRecursively();
  FCommand.clear();
  FWritten.clear();
  FEntries.clear();
}

void TWriteJournal::Prune() {
  QStringList dropped;
  const QList<TJournalStep> history = ReadJournalHistory(CommandFolders(), &dropped);
  // Only the last undo or redo of a command is needed to take the next step.
  for (const TJournalStep& step : history) dropped << step.Steps.mid(0, step.Steps.size() - 1);
  for (const QString& folder : dropped) QDir(folder).removeRecursively();
  // Evicts oldest commands until at most MaxCommands remain or nothing can go; the count comes
  // from the history read above, not a fresh read.
  for (qsizetype kept = history.size(); kept > MaxCommands && EvictOldest(); --kept) {
  }
}

void TWriteJournal::CloseRecord() {
  // Closing releases the record's flock, and bytes still in the buffer are lost.
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FBuffer.clear();
}
