/*
 * Gives the audio check its bytes: a regular file read by position with pread, or a byte array,
 * both behind IAudioBytes. TAudioWindow keeps one buffer of up to its capacity over such a source
 * and refills it only when a request runs past it.
 */
#include "audio/AudioBytes.h"

#include <QFile>

#include <algorithm>
#include <cstring>

bool TAudioFile::Open(const QString& fileName) {
  // Without O_NONBLOCK a named pipe called *.mp3 would hold the check until something wrote to
  // it; a regular file reads the same either way.
  FFd.Reset(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (!FFd.IsOpen() || ::fstat(FFd.Get(), &status) != 0) {
    FError = errno;
    FFd.Reset();
    return false;
  }
  // Anything else, such as a folder, device or pipe, is refused with EISDIR as its error.
  if (!S_ISREG(status.st_mode)) {
    FError = EISDIR;
    FFd.Reset();
    return false;
  }
  FSize = status.st_size;
  ::posix_fadvise(FFd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

qint64 TAudioFile::ReadAt(qint64 position, char* into, qint64 count) {
  qint64 done = 0;
  while (done < count) {
    const ssize_t n = ::pread(FFd.Get(), into + done, size_t(count - done), off_t(position + done));
    // A signal during the read is retried; any other error ends the read with -1 and keeps errno.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      FError = errno;
      return -1;
    }
    // Zero means the end of the file; the count read so far is returned.
    if (n == 0) break;
    done += n;
  }
  return done;
}

qint64 TAudioMemory::ReadAt(qint64 position, char* into, qint64 count) {
  if (position < 0 || position >= FBytes.size()) return 0;
  const qint64 n = std::min(count, FBytes.size() - position);
  std::memcpy(into, FBytes.constData() + position, size_t(n));
  return n;
}

TAudioWindow::TAudioWindow(IAudioBytes& source, qint64 capacity)
    : FSource(source),
      FSize(source.Size()),
      FBuffer(std::make_unique<uchar[]>(size_t(capacity))),
      FCapacity(capacity) {}

const uchar* TAudioWindow::At(qint64 position, qint64 want, qint64& held) {
  want = std::min(want, FCapacity);
  const qint64 needed = std::min(want, std::max<qint64>(FSize - position, 0));
  // Refills when the start lies before the buffer or the bytes that exist there run past it; e.g.
  // with 256 KiB held from 0, asking 1000 from 262000 refills from 262000.
  if (position < FStart || position + needed > FStart + FHeld) {
    FStart = position;
    const qint64 count = std::min(FCapacity, std::max<qint64>(FSize - position, 0));
    const qint64 n = FSource.ReadAt(position, reinterpret_cast<char*>(FBuffer.get()), count);
    // Only the first short read is kept; count already stops at the size, so a short read means a
    // failed read or a file that shrank.
    if (n < count && FFailedAt < 0) FFailedAt = position + std::max<qint64>(n, 0);
    FHeld = std::max<qint64>(n, 0);
  }
  held = std::clamp<qint64>(FStart + FHeld - position, 0, want);
  return FBuffer.get() + (position - FStart);
}
