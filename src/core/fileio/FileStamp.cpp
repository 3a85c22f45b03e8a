/*
 * Builds a TFileStamp from a stat result and adds a digest taken over the file's first
 * DigestLength bytes and its last kStampTailLength bytes. It also sets a file's modification time
 * and checks what the file system kept. StampOfFile on a path only stats the file when no digest
 * is wanted; otherwise it opens the file read-only and hands the descriptor to the other overload.
 * SetModifiedTime on a path opens the file and uses the descriptor overload, which stats, calls
 * futimens, stats again and compares with Refusal.
 */
#include "fileio/FileStamp.h"

#include "components/PosixFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <bit>
#include <cerrno>
#include <cstring>

TFileStamp StampFromStat(const struct stat& st) {
  TFileStamp stamp;
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  stamp.Size = st.st_size;
  // The seconds are widened to qint64 before the multiply, so a 32-bit time_t cannot overflow;
  // tv_sec 1 and tv_nsec 5 give 1000000005.
  stamp.Modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

namespace {}  // namespace

// Fast enough to go over every file a command writes.
quint64 StableHash(QByteArrayView bytes, quint64 hash) {
  constexpr quint64 kPrime = 0x9E3779B97F4A7C15ull;
  qsizetype i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    quint64 word;
    std::memcpy(&word, bytes.data() + i, 8);
    // memcpy avoids an unaligned load, and the word is taken in the host's byte order.
    hash = (std::rotl(hash ^ word, 29) + word) * kPrime;
  }
  // The last 0 to 7 bytes are mixed in one at a time, without the addition.
  for (; i < bytes.size(); ++i) hash = (std::rotl(hash ^ quint8(bytes[i]), 29)) * kPrime;
  // Mixing in the length keeps inputs that differ only in length apart; an empty input returns the
  // seed unchanged.
  return hash ^ quint64(bytes.size());
}

void SetStampDigest(TFileStamp& stamp, QByteArrayView start, QByteArrayView tail) {
  // DigestLength shrinks to the bytes actually given, so the stamp records what the digest really
  // covers: 4096 wanted with a 1000-byte start gives 1000.
  stamp.DigestLength = std::min<qint64>(stamp.DigestLength, start.size());
  // The tail is hashed first from a fixed seed, and its result seeds the hash of the start.
  stamp.Digest =
      StableHash(start.first(stamp.DigestLength), StableHash(tail, 14695981039346656037ull));
}

TFileStamp StampOfFile(int fd, qint64 digestLength) {
  struct stat st {};
  // A failed fstat returns a default stamp whose Inode is 0, so IsValid() is false.
  if (::fstat(fd, &st) != 0) return {};
  TFileStamp stamp = StampFromStat(st);
  if (digestLength < 0) {
    stamp.DigestLength = -1;
    return stamp;
  }
  // A 300-byte file asked for 4096 bytes records 300.
  stamp.DigestLength = std::min(digestLength, stamp.Size);
  const QByteArray start = ReadAt(fd, 0, stamp.DigestLength);
  // A file shorter than the tail gets an empty tail; one of 128 bytes or more has a tail that may
  // overlap the start.
  const QByteArray tail = stamp.Size >= kStampTailLength
                              ? ReadAt(fd, stamp.Size - kStampTailLength, kStampTailLength)
                              : QByteArray();
  SetStampDigest(stamp, start, tail);
  return stamp;
}

TFileStamp StampOfFile(const QString& path, qint64 digestLength) {
  if (digestLength < 0) {
    struct stat st {};
    // Without a digest the file is not opened; stat follows symbolic links.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    TFileStamp stamp = StampFromStat(st);
    stamp.DigestLength = -1;
    return stamp;
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  const TFileStamp stamp = StampOfFile(fd, digestLength);
  ::close(fd);
  return stamp;
}

namespace {

constexpr qint64 kSecond = 1000000000;

// FAT keeps two seconds, exFAT ten milliseconds and some drivers whole seconds: a time the
// file system rounded down to its own steps is the time it could keep.
bool KeptAsClose(qint64 found, qint64 wanted) {
  if (found == wanted) return true;
  constexpr qint64 kCoarsestStep = 10000000;  // 10 ms
  // Only a found time below the wanted one, by less than two seconds and on a 10 ms step, counts:
  // wanted 5.123456789 s and found 5.120000000 s pass, but any later found time fails.
  return found < wanted && wanted - found < 2 * kSecond && found % kCoarsestStep == 0;
}

QString TimeText(qint64 time) {
  // 1500000000 ns gives "1.500000000".
  return QString::number(time / kSecond) + u'.' +
         QString::number(time % kSecond).rightJustified(9, u'0');
}

QString Refusal(const struct stat& st, qint64 wanted) {
  const qint64 found = StampFromStat(st).Modified;
  if (KeptAsClose(found, wanted)) return QString();
  return QStringLiteral(
             "its modification time could not be kept: the file system left it at "
             "%1 s instead of %2 s")
      .arg(TimeText(found), TimeText(wanted));
}

}  // namespace

TReason SetModifiedTime(int fd, qint64 modified) {
  const auto notKept = [](const QString& text) { return TReason(TFailureKind::TimeNotKept, text); };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return notKept(SystemErrorText(errno));
  // The access time from the first fstat is named explicitly; 1500000000 ns becomes {1 s,
  // 500000000 ns}.
  const timespec times[2] = {st.st_atim, {time_t(modified / kSecond), long(modified % kSecond)}};
  if (::futimens(fd, times) != 0)
    return notKept(QStringLiteral("its modification time could not be kept: ") +
                   SystemErrorText(errno));
  // The second stat shows what the file system actually stored, which may be rounded.
  if (::fstat(fd, &st) != 0) return notKept(SystemErrorText(errno));
  const QString refusal = Refusal(st, modified);
  return refusal.isEmpty() ? TReason() : notKept(refusal);
}

TReason SetModifiedTime(const QString& path, qint64 modified) {
  // Opened for writing where it may be: some FUSE drivers set times only on an open file.
  int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  // Falls back to read-only when the file cannot be opened for writing, for example without write
  // permission.
  if (fd < 0) fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return TReason(
        TFailureKind::TimeNotKept,
        QStringLiteral("its modification time could not be kept: ") + SystemErrorText(errno));
  TReason failure = SetModifiedTime(fd, modified);
  ::close(fd);
  return failure;
}
