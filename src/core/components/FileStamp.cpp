#include "components/FileStamp.h"

#include "components/PosixFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// FNV-1a: the same in every run, which the hashes of the Qt library are not.
quint64 Fnv1a(QByteArrayView bytes, quint64 hash) {
  for (const char c : bytes) hash = (hash ^ quint8(c)) * 1099511628211ull;
  return hash;
}

}  // namespace

void SetStampDigest(TFileStamp& stamp, QByteArrayView start, QByteArrayView tail) {
  stamp.DigestLength = std::min<qint64>(stamp.DigestLength, start.size());
  stamp.Digest = Fnv1a(start.first(stamp.DigestLength), Fnv1a(tail, 14695981039346656037ull));
}

TFileStamp StampOfFile(int fd, qint64 digestLength) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  TFileStamp stamp = StampFromStat(st);
  stamp.DigestLength = std::min(digestLength, stamp.Size);
  const QByteArray start = ReadAt(fd, 0, stamp.DigestLength);
  const QByteArray tail = stamp.Size >= kStampTailLength
                              ? ReadAt(fd, stamp.Size - kStampTailLength, kStampTailLength)
                              : QByteArray();
  SetStampDigest(stamp, start, tail);
  return stamp;
}

TFileStamp StampOfFile(const QString& path, qint64 digestLength) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  const TFileStamp stamp = StampOfFile(fd, digestLength);
  ::close(fd);
  return stamp;
}
