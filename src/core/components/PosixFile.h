#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

// Closes the descriptor with the object.
class TFd {
 public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  bool IsOpen() const { return FFd >= 0; }
  // Closes the descriptor held and holds fd instead.
  void Reset(int fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }
  // Gives the descriptor up to the caller, who closes it.
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }

 private:
  int FFd;
};

// The system's text for an error number.
inline QString SystemErrorText(int error = errno) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Writes every byte or fails: a short write (a full disk, a size limit) is an error here, where
// buffered writers have been seen to report success. The first at the current position, the
// second at offset.
inline bool WriteAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

inline bool WriteAllAt(int fd, const QByteArray& bytes, qint64 offset) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += n;
  }
  return true;
}

// Up to count bytes from position; fewer at the end of the file or on an error.
inline QByteArray ReadAt(int fd, qint64 position, qint64 count) {
  QByteArray bytes(count, Qt::Uninitialized);
  qint64 done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, size_t(count - done), off_t(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  bytes.truncate(done);
  return bytes;
}

// A file opened for reading with plain system calls, closed with the object. Reading tags of
// tens of thousands of files is dominated by system calls; this keeps them to open, read, close.
class TReadOnlyFile {
 public:
  explicit TReadOnlyFile(const QString& fileName)
      : FFd(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC)) {}
  ~TReadOnlyFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  bool IsOpen() const { return FFd >= 0; }
  int Fd() const { return FFd; }
  // -1 when it cannot be told.
  qint64 Size() const {
    struct stat st {};
    return ::fstat(FFd, &st) == 0 ? qint64(st.st_size) : -1;
  }
  // A read failed (a folder, an I/O error), as opposed to reaching the end.
  bool Failed() const { return FFailed; }
  // Up to count bytes from the current position; fewer at the end of the file.
  QByteArray Read(qint64 count) {
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
      const ssize_t n = ::read(FFd, bytes.data() + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) FFailed = true;
      if (n <= 0) break;
      done += n;
    }
    bytes.truncate(done);
    return bytes;
  }
  // Positions at offset bytes before the end; false when the file is shorter.
  bool SeekFromEnd(qint64 offset) { return ::lseek(FFd, -offset, SEEK_END) >= 0; }

 private:
  int FFd;
  bool FFailed = false;
};
