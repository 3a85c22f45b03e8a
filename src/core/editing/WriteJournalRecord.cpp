/*
 * Builds and reads the journal's two record files and puts a recorded file back from them. Writers
 * frame each piece as magic, a 4-byte big-endian length, the fields and a 64-bit checksum of all
 * before it; a record header is followed by its payload (stored prefix, tail, sample) and a
 * trailer holding the payload's chained sum. The readers check magic, lengths and checksums in
 * that order, still accept the unchecked first forms, and tell a record cut at the end of the file
 * from a damaged one. Restoring first proves, through HoldsRecordedAudio, that the file still
 * holds the recorded sample where it should, then writes the prefix and tail back and renames the
 * file to its recorded name.
 */
#include "editing/WriteJournalRecord.h"

#include "components/GeneralError.h"
#include "components/PosixFile.h"
#include "fileio/FileReplace.h"
#include "fileio/FileStamp.h"
#include "fileio/SafeRename.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A frame's lead is the magic plus a 4-byte length, so every reader first asks for kMagicSize + 4
// bytes; kSumSize is the width of one checksum.
constexpr qint64 kMagicSize = 4;
constexpr qint64 kSumSize = 8;
// The first forms, without checksums, are still read: users have them on disk.
constexpr char kFilesMagicV1[] = "SJF1";
constexpr char kRecordMagicV1[] = "SJR1";
constexpr char kTargetMagicV1[] = "SJT1";
constexpr char kDoneMagicV1[] = "SJD1";
constexpr char kFilesMagic[] = "SJF2";
constexpr char kRecordMagic[] = "SJR2";
constexpr char kTargetMagic[] = "SJT2";
constexpr char kDoneMagic[] = "SJD2";

// The mode only counts when O_CREAT is in flags; every open in this file passes read or read-write
// flags alone.
int OpenPath(const QString& path, int flags) {
  return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
}

// Most significant byte first: 0x01020304 becomes the bytes 01 02 03 04, and U32At reads them back
// the same way.
void PutU32(QByteArray& to, quint32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) to.append(char((value >> shift) & 0xFF));
}

void PutU64(QByteArray& to, quint64 value) {
  for (int shift = 56; shift >= 0; shift -= 8) to.append(char((value >> shift) & 0xFF));
}

// Does no bounds check: each caller here checks that the bytes hold at + 8 first.
quint64 U64At(const QByteArray& bytes, qsizetype at) {
  quint64 value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | quint8(bytes[at + i]);
  return value;
}

quint32 U32At(const QByteArray& bytes, qsizetype at) {
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | quint8(bytes[at + i]);
  return value;
}

// magic, length, fields and, in the checked form, the fields' checksum.
QByteArray Framed(const char* magic, const QByteArray& fields) {
  // Always writes the checked form: the V1 magics are only ever read. Ten bytes of fields give a
  // frame of 4 + 4 + 10 + 8 = 26 bytes.
  QByteArray out(magic, kMagicSize);
  PutU32(out, quint32(fields.size()));
  out += fields;
  PutU64(out, JournalChecksum(out));
  return out;
}

// Must stay field for field in step with GetStamp; device and inode are widened to quint64 so the
// width on disk does not follow the platform's types.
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

bool Exists(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

// The seed is mixed with a fixed constant before hashing; chaining passes one result in as the
// next call's seed.
quint64 JournalChecksum(QByteArrayView bytes, quint64 seed) {
  return StableHash(bytes, seed ^ 0x27D4EB2F165667C5ull);
}

// Changing this order would make every stored payload sum fail.
quint64 JournalPayloadSum(QByteArrayView prefix, QByteArrayView tail, QByteArrayView sample) {
  return JournalChecksum(sample, JournalChecksum(tail, JournalChecksum(prefix)));
}

QByteArray JournalFilesHeader(const QString& command) {
  return Framed(kFilesMagic, command.toUtf8());
}

// The field order here must match the reads in ReadJournalRecord.
QByteArray JournalRecordHeader(const TJournalRecord& r) {
  QByteArray fields;
  {
    QDataStream out(&fields, QIODevice::WriteOnly);
    out << r.Path << r.Target << r.OldSize << r.Modified << r.PrefixLength << r.PrefixStored
        << r.TailLength << r.SampleLength;
  }
  return Framed(kRecordMagic, fields);
}

QByteArray JournalPayloadTrailer(quint64 sum) {
  QByteArray out;
  PutU64(out, sum);
  return out;
}

QByteArray JournalTargetRecord(const QString& path, const QString& target) {
  QByteArray fields;
  {
    QDataStream out(&fields, QIODevice::WriteOnly);
    out << path << target;
  }
  return Framed(kTargetMagic, fields);
}

TRecordRead ReadJournalRecord(int fd, qint64 fileSize, qint64 offset, TJournalRecord& record) {
  // An offset at or past the end is the normal end of the record list, not a fault.
  if (offset >= fileSize) return TRecordRead::End;
  const QByteArray lead = ReadAt(fd, offset, kMagicSize + 4);
  if (lead.size() != kMagicSize + 4) return TRecordRead::Cut;
  const bool target = lead.startsWith(kTargetMagic) || lead.startsWith(kTargetMagicV1);
  // Only the second-form magics carry a header checksum.
  const bool checked = lead.startsWith(kTargetMagic) || lead.startsWith(kRecordMagic);
  if (!target && !lead.startsWith(kRecordMagic) && !lead.startsWith(kRecordMagicV1))
    return TRecordRead::Damaged;
  // The length comes from the file, so it is checked against the file size before anything that
  // long is read.
  const qint64 headerLength = U32At(lead, kMagicSize);
  const qint64 fieldsEnd = offset + kMagicSize + 4 + headerLength;
  if (fieldsEnd + (checked ? kSumSize : 0) > fileSize) return TRecordRead::Cut;
  const QByteArray header = ReadAt(fd, offset + kMagicSize + 4, headerLength);
  // Covers the lead and the fields, as Framed wrote them.
  if (checked) {
    const QByteArray sum = ReadAt(fd, fieldsEnd, kSumSize);
    if (sum.size() != kSumSize || U64At(sum, 0) != JournalChecksum(lead + header))
      return TRecordRead::Damaged;
  }
  QDataStream in(header);
  in >> record.Path >> record.Target;
  // A target-only record holds just the path and its new target.
  if (!target)
    in >> record.OldSize >> record.Modified >> record.PrefixLength >> record.PrefixStored >>
        record.TailLength >> record.SampleLength;
  if (in.status() != QDataStream::Ok) return TRecordRead::Damaged;
  record.Checked = checked;
  // The payload starts after the header and, in the checked form, after its 8-byte sum.
  record.Payload = fieldsEnd + (checked ? kSumSize : 0);
  if (target) {
    // With no payload and Checked false, End() equals Payload, so the next record is read straight
    // after this one.
    record.PrefixLength = record.PrefixStored = record.TailLength = record.SampleLength = 0;
    record.Checked = false;  // its checksum is the header's
    return TRecordRead::TargetOnly;
  }
  if (record.PrefixLength < 0 || record.PrefixStored < 0 ||
      record.PrefixStored > record.PrefixLength || record.TailLength < 0 || record.SampleLength < 0)
    return TRecordRead::Damaged;
  // A payload running past the file is taken as a kill mid-write, not as damage.
  return record.End() > fileSize ? TRecordRead::Cut : TRecordRead::Whole;
}

bool ReadJournalPayload(int fd, const TJournalRecord& r, TJournalRecordBytes& bytes) {
  // The three pieces lie back to back; a short read of any one fails the whole payload.
  bytes.Prefix = ReadAt(fd, r.Payload, r.PrefixStored);
  bytes.Tail = ReadAt(fd, r.Payload + r.PrefixStored, r.TailLength);
  bytes.Sample = ReadAt(fd, r.Payload + r.PrefixStored + r.TailLength, r.SampleLength);
  if (bytes.Prefix.size() != r.PrefixStored || bytes.Tail.size() != r.TailLength ||
      bytes.Sample.size() != r.SampleLength)
    return false;
  if (r.Checked) {
    const QByteArray sum = ReadAt(fd, r.PayloadEnd(), kSumSize);
    // The sum is taken over the prefix as stored, before the zeros are added back below.
    if (sum.size() != kSumSize ||
        U64At(sum, 0) != JournalPayloadSum(bytes.Prefix, bytes.Tail, bytes.Sample))
      return false;
  }
  // Puts back the trimmed tag padding: PrefixLength 4096 with PrefixStored 1000 appends 3096 zero
  // bytes.
  bytes.Prefix.resize(r.PrefixLength, '\0');
  return true;
}

TJournalRecords ReadJournalRecords(int fd) {
  TJournalRecords result;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return result;
  const QByteArray lead = ReadAt(fd, 0, kMagicSize + 4);
  // A command killed before its record's start was written had written nothing.
  if (lead.size() != kMagicSize + 4) return result;
  const bool checked = lead.startsWith(kFilesMagic);
  if (!checked && !lead.startsWith(kFilesMagicV1)) {
    result.Damaged = true;
    return result;
  }
  const qint64 nameLength = U32At(lead, kMagicSize);
  const QByteArray name = ReadAt(fd, kMagicSize + 4, nameLength);
  qint64 offset = kMagicSize + 4 + nameLength;
  if (checked) {
    const QByteArray sum = ReadAt(fd, offset, kSumSize);
    if (sum.size() != kSumSize || U64At(sum, 0) != JournalChecksum(lead + name)) {
      // A sum cut short is only an interrupted write; a whole sum that does not match is damage.
      result.Damaged = sum.size() == kSumSize;
      return result;
    }
    offset += kSumSize;
  }
  result.Command = QString::fromUtf8(name);
  // Keeps each path at the position of its first record: a later whole record replaces that entry,
  // and a target-only record changes only its target.
  QHash<QString, qsizetype> index;
  while (true) {
    TJournalRecord record;
    const TRecordRead read = ReadJournalRecord(fd, st.st_size, offset, record);
    if (read == TRecordRead::Damaged) result.Damaged = true;
    // Cut and End stop the loop without marking damage; Damaged stops it as well.
    if (read != TRecordRead::Whole && read != TRecordRead::TargetOnly) break;
    const auto at = index.constFind(record.Path);
    if (read == TRecordRead::TargetOnly) {
      if (at != index.constEnd()) result.Records[*at].Target = record.Target;
    } else if (at != index.constEnd()) {
      result.Records[*at] = record;
    } else {
      index.insert(record.Path, result.Records.size());
      result.Records << record;
    }
    offset = record.End();
  }
  return result;
}

QByteArray EncodeJournalDone(const TJournalDone& done) {
  QByteArray bytes(kDoneMagic, kMagicSize);
  {
    // Append mode makes the stream write after the magic instead of over it; the fields must stay
    // in the order ReadJournalDone reads them.
    QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    out << qint32(done.Kind) << done.Of << done.Origin << done.Name << qint32(done.Files.size());
    for (const TJournalDone::TFile& f : done.Files) {
      out << f.Offset << f.FinalPath;
      PutStamp(out, f.Stamp);
    }
  }
  PutU64(bytes, JournalChecksum(bytes));
  return bytes;
}

TDoneRead ReadJournalDone(const QString& folder, TJournalDone& done) {
  QFile file(folder + u'/' + kJournalDoneName);
  // Absent is told apart from present but unreadable: only the first means the command never
  // finished.
  if (!file.exists()) return TDoneRead::Missing;
  if (!file.open(QIODevice::ReadOnly)) return TDoneRead::Damaged;
  QByteArray bytes = file.readAll();
  const bool checked = bytes.startsWith(kDoneMagic);
  if (!checked && !bytes.startsWith(kDoneMagicV1)) return TDoneRead::Damaged;
  if (checked) {
    // The size check also keeps U64At inside the bytes.
    if (bytes.size() < kMagicSize + kSumSize ||
        U64At(bytes, bytes.size() - kSumSize) != JournalChecksum(bytes.chopped(kSumSize)))
      return TDoneRead::Damaged;
    bytes.chop(kSumSize);
  }
  QDataStream in(bytes.sliced(kMagicSize));
  qint32 kind = 0, count = 0;
  // The first form stores no kind, Of or Origin, so kind stays 0 and such a record reads as a
  // Command.
  if (checked) in >> kind >> done.Of >> done.Origin;
  in >> done.Name >> count;
  done.Kind = TJournalKind(kind);
  for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    TJournalDone::TFile f;
    in >> f.Offset >> f.FinalPath;
    f.Stamp = GetStamp(in);
    done.Files << f;
  }
  // The finishing time is the done file's modification time, not a stored field.
  done.Finished = QFileInfo(file).lastModified();
  // A kind outside Command to Redo counts as damage even when the stream read cleanly.
  if (kind < 0 || kind > qint32(TJournalKind::Redo)) return TDoneRead::Damaged;
  return in.status() == QDataStream::Ok ? TDoneRead::Whole : TDoneRead::Damaged;
}

namespace {

// Whether the file still holds the audio the record was taken with, where it would be now.
bool HoldsRecordedAudio(int fd, const TJournalRecord& r, const TJournalRecordBytes& bytes,
                        qint64& keepFrom) {
  struct stat st {};
  // Only a regular file can qualify; this also covers a FIFO opened by JournalWhereabouts.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The part after the prefix is taken to have kept its length at the end of the file: OldSize
  // 10000, PrefixLength 4096 and a file of 12000 bytes give keepFrom 12000 - 5904 = 6096, where
  // the sample must start.
  keepFrom = st.st_size - (r.OldSize - r.PrefixLength);
  if (keepFrom < 0 || keepFrom + r.SampleLength + r.TailLength > st.st_size) return false;
  return ReadAt(fd, keepFrom, r.SampleLength) == bytes.Sample;
}

// Gives the file at path the recorded bytes. changed: whether anything had to be written.
QString RestoreBytes(const QString& path, const TJournalRecord& r, const TJournalRecordBytes& bytes,
                     bool& changed, TReason& time) {
  changed = false;
  TFd fd(OpenPath(path, O_RDWR));
  if (!fd.IsOpen()) return SystemErrorText();
  qint64 keepFrom = 0;
  if (!HoldsRecordedAudio(fd.Get(), r, bytes, keepFrom))
    return QStringLiteral("it no longer holds the audio it was recorded with");
  // This works out to the file's present size, since keepFrom was derived from it.
  const qint64 size = keepFrom + r.OldSize - r.PrefixLength;
  // When the prefix has its old length and both prefix and tail already match, nothing is written
  // and only the time may need putting back.
  if (keepFrom == r.PrefixLength && ReadAt(fd.Get(), 0, r.PrefixLength) == bytes.Prefix &&
      ReadAt(fd.Get(), size - r.TailLength, r.TailLength) == bytes.Tail) {
    // The same bytes written again still took the modification time.
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && StampFromStat(st).Modified != r.Modified)
      time = SetModifiedTime(fd.Get(), r.Modified);
    return QString();
  }
  changed = true;
  // A prefix of another length cannot be overwritten in place, so the content is rebuilt from the
  // recorded prefix and the kept audio from keepFrom, and the file is opened again by path before
  // the tail is written.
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
    time = SetModifiedTime(rebuilt.Get(), r.Modified);
    return QString();
  }
  // Same prefix length: prefix and tail are overwritten in place, and fsync comes before the time
  // is set.
  if (!WriteAllAt(fd.Get(), bytes.Prefix, 0) ||
      !WriteAllAt(fd.Get(), bytes.Tail, r.OldSize - r.TailLength) || ::fsync(fd.Get()) != 0)
    return SystemErrorText();
  time = SetModifiedTime(fd.Get(), r.Modified);
  return QString();
}

}  // namespace

QString PutBackRecordedFile(const TJournalRecord& r, const TJournalRecordBytes& bytes,
                            const QString& at, bool& moved, TReason& time) {
  bool changed = false;
  const QString failure = RestoreBytes(at, r, bytes, changed, time);
  // Set even on failure, so the caller learns that bytes may already have been written.
  moved = changed;
  if (!failure.isEmpty()) return failure;
  if (at != r.Path) {
    int error = 0;
    // Never replaces whatever now lies at the recorded name.
    if (!RenameWithoutReplacing(at, r.Path, &error))
      return QStringLiteral("it cannot be renamed back to \"%1\": %2")
          .arg(r.Path, SystemErrorText(error));
    moved = true;
  }
  return QString();
}

QString JournalWhereabouts(const TJournalRecord& r, const TJournalRecordBytes& bytes) {
  // The recorded name is tried before the target, so it wins when both hold the audio.
  for (const QString& candidate : {r.Path, r.Target}) {
    if (candidate.isEmpty() || !Exists(candidate)) continue;
    // O_NONBLOCK keeps the open of a FIFO or device from hanging.
    const TFd fd(OpenPath(candidate, O_RDONLY | O_NONBLOCK));
    qint64 keepFrom = 0;
    if (fd.IsOpen() && HoldsRecordedAudio(fd.Get(), r, bytes, keepFrom)) return candidate;
  }
  return QString();
}
