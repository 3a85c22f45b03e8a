#include "editing/WriteJournal.h"

#include "fileio/FileReplace.h"
#include "components/GeneralError.h"
#include "components/PosixFile.h"
#include "fileio/SafeRename.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr char kFilesName[] = "files";
constexpr char kDoneName[] = "done";
constexpr char kFilesMagic[] = "SJF1";
constexpr char kRecordMagic[] = "SJR1";
constexpr char kTargetMagic[] = "SJT1";
constexpr char kDoneMagic[] = "SJD1";
constexpr qint64 kMagicSize = 4;
constexpr qint64 kSampleSize = 64;
constexpr qint64 kHeaderSize = 10;
constexpr qint64 kDirectWrite = qint64(1) << 20;
constexpr qint64 kFirstRead = 8192;

int OpenPath(const QString& path, int flags) {
  return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
}

void SyncFolder(const QString& folder) {
  const TFd fd(OpenPath(folder, O_RDONLY | O_DIRECTORY));
  if (fd.IsOpen()) ::fsync(fd.Get());
}

void PutU32(QByteArray& to, quint32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) to.append(char((value >> shift) & 0xFF));
}

quint32 U32At(const QByteArray& bytes, qsizetype at) {
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | quint8(bytes[at + i]);
  return value;
}

qint64 SyncSafe(const char* bytes) {
  qint64 value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 7) | (quint8(bytes[i]) & 0x7F);
  return value;
}

void PutStamp(QDataStream& out, const TFileStamp& s) {
  out << quint64(s.Device) << quint64(s.Inode) << s.Size << s.Modified << s.Changed
      << s.DigestLength << s.Digest;
}

TFileStamp GetStamp(QDataStream& in) {
  TFileStamp s;
  quint64 device = 0, inode = 0;
  in >> device >> inode >> s.Size >> s.Modified >> s.Changed >> s.DigestLength >> s.Digest;
  s.Device = dev_t(device);
  s.Inode = ino_t(inode);
  return s;
}

bool IsCommandFolder(const QString& name) {
  if (name.size() != 10) return false;
  for (const QChar c : name)
    if (!c.isDigit()) return false;
  return true;
}

// What a record says of one file; its bytes stay on disk until a restore needs them.
struct TRecord {
  QString Path, Target;
  qint64 OldSize = 0;
  qint64 Modified = 0;
  qint64 PrefixLength = 0, TailLength = 0, SampleLength = 0;
  // The prefix is kept without the zeros it ends with: the padding of a tag.
  qint64 PrefixStored = 0;
  qint64 Payload = 0;  // where the prefix starts in the record file
  qint64 End() const { return Payload + PrefixStored + TailLength + SampleLength; }
};

struct TRecordBytes {
  QByteArray Prefix, Tail, Sample;
};

// The header of the record at offset, or false where none starts (the end, or one a kill cut
// short). target: set instead when the record only gives the file another target.
bool ReadRecordAt(int fd, qint64 fileSize, qint64 offset, TRecord& record, qint64& next,
                  bool& targetOnly) {
  const QByteArray lead = ReadAt(fd, offset, kMagicSize + 4);
  if (lead.size() != kMagicSize + 4) return false;
  targetOnly = lead.startsWith(kTargetMagic);
  if (!targetOnly && !lead.startsWith(kRecordMagic)) return false;
  const qint64 headerLength = U32At(lead, kMagicSize);
  if (offset + kMagicSize + 4 + headerLength > fileSize) return false;
  const QByteArray header = ReadAt(fd, offset + kMagicSize + 4, headerLength);
  QDataStream in(header);
  in >> record.Path >> record.Target;
  if (!targetOnly)
    in >> record.OldSize >> record.Modified >> record.PrefixLength >> record.PrefixStored >>
        record.TailLength >> record.SampleLength;
  if (in.status() != QDataStream::Ok) return false;
  record.Payload = offset + kMagicSize + 4 + headerLength;
  if (record.PrefixLength < 0 || record.PrefixStored < 0 ||
      record.PrefixStored > record.PrefixLength || record.TailLength < 0 ||
      record.SampleLength < 0 || record.End() > fileSize)
    return false;
  next = record.End();
  return true;
}

TRecordBytes ReadPayload(int fd, const TRecord& r) {
  TRecordBytes bytes;
  bytes.Prefix = ReadAt(fd, r.Payload, r.PrefixStored);
  if (bytes.Prefix.size() == r.PrefixStored) bytes.Prefix.resize(r.PrefixLength, '\0');
  bytes.Tail = ReadAt(fd, r.Payload + r.PrefixStored, r.TailLength);
  bytes.Sample = ReadAt(fd, r.Payload + r.PrefixStored + r.TailLength, r.SampleLength);
  return bytes;
}

// The records of a command folder in file order, each path once: where it was first recorded,
// with what was recorded of it last and its last target.
QList<TRecord> ReadRecords(int fd, QString& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  const QByteArray lead = ReadAt(fd, 0, kMagicSize + 4);
  if (lead.size() != kMagicSize + 4 || !lead.startsWith(kFilesMagic)) return {};
  const qint64 nameLength = U32At(lead, kMagicSize);
  name = QString::fromUtf8(ReadAt(fd, kMagicSize + 4, nameLength));
  QList<TRecord> records;
  QHash<QString, qsizetype> index;
  qint64 offset = kMagicSize + 4 + nameLength;
  TRecord record;
  qint64 next = 0;
  bool targetOnly = false;
  while (ReadRecordAt(fd, st.st_size, offset, record, next, targetOnly)) {
    const auto at = index.constFind(record.Path);
    if (targetOnly) {
      if (at != index.constEnd()) records[*at].Target = record.Target;
    } else if (at != index.constEnd()) {
      records[*at] = record;
    } else {
      index.insert(record.Path, records.size());
      records << record;
    }
    offset = next;
    record = {};
  }
  return records;
}

// Whether the file still holds the audio the record was taken with, where it would be now.
bool HoldsRecordedAudio(int fd, const TRecord& r, const TRecordBytes& bytes, qint64& keepFrom) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  keepFrom = st.st_size - (r.OldSize - r.PrefixLength);
  if (keepFrom < 0 || keepFrom + r.SampleLength + r.TailLength > st.st_size) return false;
  return ReadAt(fd, keepFrom, r.SampleLength) == bytes.Sample;
}

void SetModified(int fd, qint64 modified) { SetModifiedTime(fd, modified); }

// Gives the file at path the recorded bytes. changed: whether anything had to be written.
QString RestoreBytes(const QString& path, const TRecord& r, const TRecordBytes& bytes,
                     bool& changed) {
  changed = false;
  TFd fd(OpenPath(path, O_RDWR));
  if (!fd.IsOpen()) return SystemErrorText();
  qint64 keepFrom = 0;
  if (!HoldsRecordedAudio(fd.Get(), r, bytes, keepFrom))
    return QStringLiteral("it no longer holds the audio it was recorded with");
  const qint64 size = keepFrom + r.OldSize - r.PrefixLength;
  if (keepFrom == r.PrefixLength && ReadAt(fd.Get(), 0, r.PrefixLength) == bytes.Prefix &&
      ReadAt(fd.Get(), size - r.TailLength, r.TailLength) == bytes.Tail) {
    // The same bytes written again still took the modification time.
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && StampFromStat(st).Modified != r.Modified)
      SetModified(fd.Get(), r.Modified);
    return QString();
  }
  changed = true;
  if (keepFrom != r.PrefixLength) {
    try {
      ReplaceFileContent(path, IdentityOf(fd.Get()), bytes.Prefix, keepFrom);
    } catch (const EGeneralError& error) {
      return error.Message();
    }
    TFd rebuilt(OpenPath(path, O_RDWR));
    if (!rebuilt.IsOpen()) return SystemErrorText();
    if (!WriteAllAt(rebuilt.Get(), bytes.Tail, r.OldSize - r.TailLength) ||
        ::fsync(rebuilt.Get()) != 0)
      return SystemErrorText();
    SetModified(rebuilt.Get(), r.Modified);
    return QString();
  }
  if (!WriteAllAt(fd.Get(), bytes.Prefix, 0) ||
      !WriteAllAt(fd.Get(), bytes.Tail, r.OldSize - r.TailLength) || ::fsync(fd.Get()) != 0)
    return SystemErrorText();
  SetModified(fd.Get(), r.Modified);
  return QString();
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// Puts one recorded file back under its recorded name, from wherever the command left it.
// moved: whether its bytes or its name had to change.
QString PutBack(int recordFd, const TRecord& r, const QString& at, bool& moved) {
  const TRecordBytes bytes = ReadPayload(recordFd, r);
  if (bytes.Prefix.size() != r.PrefixLength || bytes.Tail.size() != r.TailLength ||
      bytes.Sample.size() != r.SampleLength)
    return QStringLiteral("its record cannot be read");
  bool changed = false;
  const QString failure = RestoreBytes(at, r, bytes, changed);
  moved = changed;
  if (!failure.isEmpty()) return failure;
  if (at != r.Path) {
    int error = 0;
    if (!RenameWithoutReplacing(at, r.Path, &error))
      return QStringLiteral("it cannot be renamed back to \"%1\": %2")
          .arg(r.Path, SystemErrorText(error));
    moved = true;
  }
  return QString();
}

// Where the command left the file: under its old name unless that holds something else.
QString Whereabouts(int recordFd, const TRecord& r) {
  const TRecordBytes bytes = ReadPayload(recordFd, r);
  for (const QString& candidate : {r.Path, r.Target}) {
    if (candidate.isEmpty() || !Exists(candidate)) continue;
    const TFd fd(OpenPath(candidate, O_RDONLY | O_NONBLOCK));
    qint64 keepFrom = 0;
    if (fd.IsOpen() && HoldsRecordedAudio(fd.Get(), r, bytes, keepFrom)) return candidate;
  }
  return QString();
}

QByteArray Encoded(const QString& text) { return text.toUtf8(); }

}  // namespace

TWriteJournal::TWriteJournal(const QString& folder) : FFolder(folder) {}

TWriteJournal::~TWriteJournal() { CloseRecord(); }

QString TWriteJournal::DefaultFolder() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/Corvane/Sonarium/journal");
}

QStringList TWriteJournal::CommandFolders() const {
  QStringList folders;
  const QStringList names = QDir(FFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names)
    if (IsCommandFolder(name)) folders << FFolder + u'/' + name;
  return folders;
}

QStringList TWriteJournal::Recover(QList<TFileFailure>& failures) {
  QStringList restored;
  for (const QString& folder : CommandFolders()) {
    if (folder == FCommand || QFileInfo::exists(folder + u'/' + kDoneName)) continue;
    const TFd fd(OpenPath(folder + u'/' + kFilesName, O_RDONLY));
    QString name;
    const QList<TRecord> records = fd.IsOpen() ? ReadRecords(fd.Get(), name) : QList<TRecord>();
    // Backwards, so that a name another file of the command took is free again first.
    for (auto r = records.crbegin(); r != records.crend(); ++r) {
      const QString at = Whereabouts(fd.Get(), *r);
      if (at.isEmpty()) {
        failures.append({r->Path, QStringLiteral("Cannot put back the file the interrupted %1 "
                                                 "was writing: it is not where it was left.")
                                      .arg(name)});
        continue;
      }
      bool moved = false;
      const QString failure = PutBack(fd.Get(), *r, at, moved);
      if (!failure.isEmpty())
        failures.append({at, QStringLiteral("Cannot put back the file the interrupted %1 was "
                                            "writing: %2.")
                                 .arg(name, failure)});
      else if (moved)
        restored << QStringLiteral("Put back as it was before the interrupted %1: %2")
                        .arg(name, r->Path);
    }
    QDir(folder).removeRecursively();
  }
  return restored;
}

QString TWriteJournal::Start(const QString& command, const QList<TPlannedWrite>& files) {
  CloseRecord();
  FEntries.clear();
  FWritten.clear();
  FMoves.clear();
  FMovesRead = false;
  FName = command;
  const QStringList folders = CommandFolders();
  const int number = folders.isEmpty() ? 1 : QFileInfo(folders.last()).fileName().toInt() + 1;
  FCommand = FFolder + u'/' + QString::number(number).rightJustified(10, u'0');
  const auto fail = [this](const QString& why) {
    CloseRecord();
    QDir(FCommand).removeRecursively();
    FCommand.clear();
    return QStringLiteral("Cannot keep what the files hold for Undo: %1. Nothing was written.")
        .arg(why);
  };
  if (!QDir().mkpath(FCommand)) return fail(SystemErrorText());
  FFd = OpenPath(FCommand + u'/' + kFilesName, O_WRONLY | O_CREAT | O_EXCL);
  if (FFd < 0) return fail(SystemErrorText());
  FStoreBytes = StoreBytes();
  FCheckedAt = 0;
  const QByteArray name = Encoded(command);
  FBuffer = kFilesMagic;
  PutU32(FBuffer, quint32(name.size()));
  FBuffer += name;
  FOffset = 0;
  for (const TPlannedWrite& file : files) {
    const QString failure = AppendRecord(file.Path, file.Target, false, file.DigestLength);
    if (!failure.isEmpty()) return fail(failure);
  }
  const QString failure = Flush(true);
  if (!failure.isEmpty()) return fail(failure);
  SyncFolder(FCommand);
  SyncFolder(FFolder);
  return QString();
}

QString TWriteJournal::AppendRecord(const QString& path, const QString& target, bool sync,
                                    qint64 digestLength, bool whole) {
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
  if (header.size() == kHeaderSize && header.startsWith("ID3")) {
    prefix = kHeaderSize + SyncSafe(header.constData() + 6);
    if (quint8(header[5]) & 0x10) prefix += kHeaderSize;  // a footer
  }
  const QByteArray last = size >= kStampTailLength
                              ? ReadAt(fd.Get(), size - kStampTailLength, kStampTailLength)
                              : QByteArray();
  qint64 tail = last.startsWith("TAG") ? kStampTailLength : 0;
  if (whole) {
    prefix = size;
    tail = 0;
  }
  // A tag area that reaches into the ID3v1 block is kept with it, as one piece.
  if (prefix > size - tail) {
    tail = 0;
    prefix = std::min(prefix, size);
  }
  TRecord r;
  r.Path = path;
  r.Target = target;
  r.OldSize = size;
  r.Modified = StampFromStat(st).Modified;
  const qint64 sampleLength = std::min(kSampleSize, size - tail - prefix);
  const qint64 wanted = std::min(size, std::max(prefix + sampleLength, digestLength));
  if (start.size() < wanted) start = ReadAt(fd.Get(), 0, wanted);
  if (start.size() < prefix + sampleLength)
    return QStringLiteral("\"%1\" cannot be read").arg(path);
  const QByteArray prefixBytes = start.left(prefix);
  const QByteArray sample = start.mid(prefix, sampleLength);
  r.PrefixLength = prefix;
  r.PrefixStored = prefix;
  while (r.PrefixStored > 0 && start[r.PrefixStored - 1] == '\0') --r.PrefixStored;
  r.TailLength = tail;
  r.SampleLength = sampleLength;

  TFileStamp stamp = StampFromStat(st);
  stamp.DigestLength = std::min(digestLength, size);
  SetStampDigest(stamp, start, last);

  QByteArray fields;
  {
    QDataStream out(&fields, QIODevice::WriteOnly);
    out << r.Path << r.Target << r.OldSize << r.Modified << r.PrefixLength << r.PrefixStored
        << r.TailLength << r.SampleLength;
  }
  const qint64 recordSize = kMagicSize + 4 + fields.size() + r.PrefixStored + tail + r.SampleLength;
  const QString room = MakeRoom(recordSize);
  if (!room.isEmpty()) return room;
  const qint64 offset = FOffset + FBuffer.size();
  FBuffer += kRecordMagic;
  PutU32(FBuffer, quint32(fields.size()));
  FBuffer += fields;
  if (r.PrefixStored >= kDirectWrite) {
    QString failure = Flush(false);
    if (!failure.isEmpty()) return failure;
    if (!WriteAll(FFd, prefixBytes.constData(), r.PrefixStored)) return SystemErrorText();
    FOffset += r.PrefixStored;
  } else {
    FBuffer.append(prefixBytes.constData(), r.PrefixStored);
  }
  FBuffer += last.right(tail);
  FBuffer += sample;
  FEntries.insert(path, {offset, target, stamp});
  if (sync || FBuffer.size() >= kDirectWrite) return Flush(sync);
  return QString();
}

QString TWriteJournal::Flush(bool sync) {
  if (!FBuffer.isEmpty()) {
    if (!WriteAll(FFd, FBuffer.constData(), FBuffer.size())) return SystemErrorText();
    FOffset += FBuffer.size();
    FBuffer.clear();
  }
  if (sync && ::fdatasync(FFd) != 0) return SystemErrorText();
  return QString();
}

QString TWriteJournal::MakeRoom(qint64 more) {
  const qint64 pending = FOffset + FBuffer.size() + more;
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
    if (free - FBuffer.size() - more >= FreeSpaceReserve) return QString();
    if (!EvictOldest()) return QStringLiteral("not enough free space");
  }
}

qint64 TWriteJournal::StoreBytes() const {
  qint64 total = 0;
  for (const QString& folder : CommandFolders()) {
    if (folder == FCommand) continue;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) total += QFileInfo(it.next()).size();
  }
  return total;
}

bool TWriteJournal::EvictOldest() {
  for (const QString& folder : CommandFolders()) {
    if (folder == FCommand || !QFileInfo::exists(folder + u'/' + kDoneName)) continue;
    QDir(folder).removeRecursively();
    FStoreBytes = StoreBytes();
    return true;
  }
  return false;
}

TFileStamp TWriteJournal::RecordedStamp(const QString& path) const {
  const auto it = FEntries.constFind(path);
  return it == FEntries.constEnd() ? TFileStamp() : it->Stamp;
}

QString TWriteJournal::RecordAgain(const QString& path) {
  if (!Recording()) return QString();
  const auto it = FEntries.constFind(path);
  if (it == FEntries.constEnd()) return AppendRecord(path, path, true);
  return AppendRecord(path, it->Target, true, it->Stamp.DigestLength);
}

QString TWriteJournal::Retarget(const QString& path, const QString& target) {
  if (!Recording()) return QString();
  auto it = FEntries.find(path);
  if (it == FEntries.end() || it->Target == target) return QString();
  it->Target = target;
  QByteArray fields;
  {
    QDataStream out(&fields, QIODevice::WriteOnly);
    out << path << target;
  }
  FBuffer += kTargetMagic;
  PutU32(FBuffer, quint32(fields.size()));
  FBuffer += fields;
  return Flush(true);
}

TFileStamp TWriteJournal::Written(const QString& path, const QString& finalPath) {
  // Its size and times tell whether a later write came; the digest is left out for speed.
  const TFileStamp now = StampOfFile(finalPath, -1);
  const auto it = FEntries.constFind(path);
  if (!Recording() || it == FEntries.constEnd()) return now;
  if (finalPath == path && now.SameStat(it->Stamp)) return now;
  FWritten.append({it->Offset, finalPath, now});
  return now;
}

void TWriteJournal::Finish() {
  if (!Recording()) return;
  Flush(false);
  CloseRecord();
  if (FWritten.isEmpty()) {
    QDir(FCommand).removeRecursively();
    FCommand.clear();
    return;
  }
  QByteArray done;
  {
    QDataStream out(&done, QIODevice::WriteOnly);
    out.writeRawData(kDoneMagic, kMagicSize);
    out << FName << qint32(FWritten.size());
    for (const TWritten& w : FWritten) {
      out << w.Offset << w.FinalPath;
      PutStamp(out, w.Stamp);
    }
  }
  const QString temp = FCommand + QStringLiteral("/done.new");
  {
    TFd fd(OpenPath(temp, O_WRONLY | O_CREAT | O_TRUNC));
    if (fd.IsOpen() && WriteAll(fd.Get(), done.constData(), done.size())) ::fsync(fd.Get());
  }
  ::rename(QFile::encodeName(temp).constData(),
           QFile::encodeName(FCommand + u'/' + kDoneName).constData());
  SyncFolder(FCommand);
  FCommand.clear();
  FWritten.clear();
  FEntries.clear();
  qsizetype finished = 0;
  for (const QString& folder : CommandFolders())
    if (QFileInfo::exists(folder + u'/' + kDoneName)) ++finished;
  for (; finished > MaxCommands; --finished) EvictOldest();
}

void TWriteJournal::CloseRecord() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FBuffer.clear();
}

namespace {

struct TDoneFile {
  QString Name;
  struct TFile {
    qint64 Offset = 0;
    QString FinalPath;
    TFileStamp Stamp;
  };
  QList<TFile> Files;
  QDateTime Finished;
};

bool ReadDone(const QString& folder, TDoneFile& done) {
  QFile file(folder + u'/' + kDoneName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QDataStream in(&file);
  char magic[kMagicSize];
  if (in.readRawData(magic, kMagicSize) != kMagicSize ||
      QByteArray(magic, kMagicSize) != kDoneMagic)
    return false;
  qint32 count = 0;
  in >> done.Name >> count;
  for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    TDoneFile::TFile f;
    in >> f.Offset >> f.FinalPath;
    f.Stamp = GetStamp(in);
    done.Files << f;
  }
  done.Finished = QFileInfo(file).lastModified();
  return in.status() == QDataStream::Ok;
}

}  // namespace

TJournalCommand TWriteJournal::Newest() const {
  const QStringList folders = CommandFolders();
  for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
    TDoneFile done;
    if (ReadDone(*folder, done)) return {done.Name, int(done.Files.size()), done.Finished};
  }
  return {};
}

QList<TJournalCommand> TWriteJournal::Commands() const {
  QList<TJournalCommand> commands;
  const QStringList folders = CommandFolders();
  for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
    TDoneFile done;
    if (ReadDone(*folder, done))
      commands.append({done.Name, int(done.Files.size()), done.Finished});
  }
  return commands;
}

TUndoResult TWriteJournal::UndoLast() {
  TUndoResult result;
  const QStringList folders = CommandFolders();
  QString folder;
  TDoneFile done;
  for (auto it = folders.crbegin(); it != folders.crend() && folder.isEmpty(); ++it)
    if (ReadDone(*it, done)) folder = *it;
  if (folder.isEmpty()) return result;
  result.Undone = done.Name;
  const TFd fd(OpenPath(folder + u'/' + kFilesName, O_RDONLY));
  struct stat st {};
  if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0) {
    result.Failures.append({folder, SystemErrorText()});
    return result;
  }
  QList<TPlannedWrite> plan;
  QList<TRecord> records;
  for (auto f = done.Files.crbegin(); f != done.Files.crend(); ++f) {
    TRecord r;
    qint64 next = 0;
    bool targetOnly = false;
    if (!ReadRecordAt(fd.Get(), st.st_size, f->Offset, r, next, targetOnly) || targetOnly) {
      result.Failures.append({f->FinalPath, QStringLiteral("its record cannot be read")});
      continue;
    }
    if (StampOfFile(f->FinalPath, f->Stamp.DigestLength) != f->Stamp) {
      result.Failures.append(
          {f->FinalPath,
           QStringLiteral("changed since %1 wrote it; left as it is").arg(done.Name)});
      continue;
    }
    plan.append({f->FinalPath, r.Path});
    records << r;
  }
  if (plan.isEmpty()) return result;
  const QString failure = Start(QStringLiteral("Undo ") + done.Name, plan);
  if (!failure.isEmpty()) {
    result.Failures.append({FFolder, failure});
    return result;
  }
  for (qsizetype i = 0; i < plan.size(); ++i) {
    bool moved = false;
    const QString why = PutBack(fd.Get(), records[i], plan[i].Path, moved);
    if (!why.isEmpty()) result.Failures.append({plan[i].Path, why});
    const QString now =
        Exists(plan[i].Target) && !Exists(plan[i].Path) ? plan[i].Target : plan[i].Path;
    // Set once more, as the last thing: a FAT driver gives a renamed file the time of the rename.
    const QString time = why.isEmpty() ? SetModifiedTime(now, records[i].Modified) : QString();
    if (!time.isEmpty()) result.Failures.append({now, time});
    Written(plan[i].Path, now);
    if (why.isEmpty()) result.Restored.append(plan[i]);
  }
  Finish();
  return result;
}

QString TWriteJournal::MovedTo(const QString& path) {
  if (!FMovesRead) {
    FMovesRead = true;
    // Oldest first, so that a later command's rename of the same name wins.
    for (const QString& folder : CommandFolders()) {
      TDoneFile done;
      if (!ReadDone(folder, done)) continue;
      const TFd fd(OpenPath(folder + u'/' + kFilesName, O_RDONLY));
      struct stat st {};
      if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0) continue;
      for (const TDoneFile::TFile& f : done.Files) {
        TRecord r;
        qint64 next = 0;
        bool targetOnly = false;
        if (ReadRecordAt(fd.Get(), st.st_size, f.Offset, r, next, targetOnly) && !targetOnly &&
            r.Path != f.FinalPath)
          FMoves.insert(r.Path, f.FinalPath);
      }
    }
  }
  QString at = path;
  // A name can come back to one it bore before (undo, then the command again): the bound
  // ends such a circle.
  for (int step = 0; step < 64; ++step) {
    const auto next = FMoves.constFind(at);
    if (next == FMoves.constEnd()) break;
    at = *next;
    if (Exists(at)) return at;
  }
  return QString();
}
