#include "fileio/FileStamp.h"

#include "components/PosixFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <bit>
#include <cstring>

TFileStamp StampFromStat(const struct stat& st) {
  TFileStamp stamp;
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  stamp.Size = st.st_size;
  stamp.Modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

namespace {

// A multiply-and-rotate hash over 8-byte words: the same in every run, which the hashes of the
// Qt library are not, and fast enough to go over every file a command writes.
quint64 Mix(QByteArrayView bytes, quint64 hash) {
  constexpr quint64 kPrime = 0x9E3779B97F4A7C15ull;
  qsizetype i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    quint64 word;
    std::memcpy(&word, bytes.data() + i, 8);
    hash = (std::rotl(hash ^ word, 29) + word) * kPrime;
  }
  for (; i < bytes.size(); ++i) hash = (std::rotl(hash ^ quint8(bytes[i]), 29)) * kPrime;
  return hash ^ quint64(bytes.size());
}

}  // namespace

void SetStampDigest(TFileStamp& stamp, QByteArrayView start, QByteArrayView tail) {
  stamp.DigestLength = std::min<qint64>(stamp.DigestLength, start.size());
  stamp.Digest = Mix(start.first(stamp.DigestLength), Mix(tail, 14695981039346656037ull));
}

TFileStamp StampOfFile(int fd, qint64 digestLength) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  TFileStamp stamp = StampFromStat(st);
  if (digestLength < 0) {
    stamp.DigestLength = -1;
    return stamp;
  }
  stamp.DigestLength = std::min(digestLength, stamp.Size);
  const QByteArray start = ReadAt(fd, 0, stamp.DigestLength);
  const QByteArray tail = stamp.Size >= kStampTailLength
                              ? ReadAt(fd, stamp.Size - kStampTailLength, kStampTailLength)
                              : QByteArray();
  SetStampDigest(stamp, start, tail);
  return stamp;
}

TFileStamp StampOfFile(const QString& path, qint64 digestLength) {
  if (digestLength < 0) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    TFileStamp stamp = StampFromStat(st);
    stamp.DigestLength = -1;
    return stamp;
  }
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  const TFileStamp stamp = StampOfFile(fd, digestLength);
  ::close(fd);
  return stamp;
}
