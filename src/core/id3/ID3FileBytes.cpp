#include "id3/ID3FileBytes.h"

#include "components/PosixFile.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr qint64 kHeaderSize = 10;
constexpr qint64 kTailSize = 128;
// One page holds the header and the tag of most files without a picture.
constexpr qint64 kProbe = 4096;

quint32 ClaimedTagSize(const char* header) {
  quint32 size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<quint8>(header[i]) & 0x7F);
  return size;
}

// A read of a page from the cache takes a few microseconds; one that waits for a disk, tens at
// the least.
constexpr qint64 kCachedReadNs = 30000;

qint64 NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Reads count bytes at position into buffer from offset on; the number read, -1 on an error.
qint64 ReadInto(int fd, QByteArray& buffer, qint64 offset, qint64 position, qint64 count) {
  qint64 done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, buffer.data() + offset + done, size_t(count - done),
                              off_t(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

}  // namespace

bool ReadID3FileBytes(const QString& fileName, TID3FileBytes& bytes) {
  bytes.FileName = fileName;
  bytes.Error = 0;
  bytes.Regular = false;
  bytes.Size = -1;
  bytes.Identity = {};
  bytes.Head.resize(0);
  bytes.Tail.resize(0);
  bytes.TagWanted = 0;
  // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
  const TFd file(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0) {
    bytes.Error = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) return false;
  bytes.Regular = true;
  bytes.Size = st.st_size;
  bytes.Identity = {st.st_dev, st.st_ino};
  // Whether this thread's last file came from the disk. Then only the start and the end are
  // wanted (the read-ahead would fetch the audio as well), and the disk fetches the end while
  // the start is read. From the cache the two requests would only cost time.
  thread_local bool fromDisk = false;
  if (fromDisk) {
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_RANDOM);
    if (bytes.Size > kProbe)
      ::posix_fadvise(file.Get(), bytes.Size - kTailSize, kTailSize, POSIX_FADV_WILLNEED);
  }

  QByteArray& head = bytes.Head;
  head.resize(std::min(kProbe, bytes.Size));
  const qint64 before = NowNs();
  const qint64 got = ReadInto(file.Get(), head, 0, 0, head.size());
  fromDisk = NowNs() - before > kCachedReadNs;
  if (got < 0) {
    bytes.Error = errno;
    return false;
  }
  head.resize(got);
  qint64 keep = std::min(got, kHeaderSize);
  if (got >= kHeaderSize && head.startsWith("ID3")) {
    // Bounded by what the file holds, not by what its header claims.
    bytes.TagWanted = std::min<qint64>(ClaimedTagSize(head.constData()), std::max<qint64>(bytes.Size - kHeaderSize, 0));
    keep = kHeaderSize + std::min(bytes.TagWanted, kFirstTagRead);
    if (keep > got) {
      head.resize(keep);
      const qint64 more = ReadInto(file.Get(), head, got, got, keep - got);
      if (more < 0) {
        bytes.Error = errno;
        return false;
      }
      keep = got + more;
    }
  }
  if (bytes.Size >= kTailSize) {
    if (bytes.Size <= got) {
      bytes.Tail = head.mid(bytes.Size - kTailSize, kTailSize);
    } else {
      bytes.Tail.resize(kTailSize);
      if (ReadInto(file.Get(), bytes.Tail, 0, bytes.Size - kTailSize, kTailSize) != kTailSize)
        bytes.Tail.resize(0);
    }
  }
  head.resize(keep);
  return true;
}
