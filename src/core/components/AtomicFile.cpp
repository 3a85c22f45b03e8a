#include "components/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Writes every byte or fails: a short write (a full disk, a size limit) is an error here,
// where buffered writers have been seen to report success.
bool WriteAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

QString WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
  const QFileInfo info(fileName);
  QByteArray tempName =
      QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
  const int fd = ::mkstemp(tempName.data());
  if (fd < 0) return SystemError();
  // Keep the permissions of the file being replaced.
  struct stat old {};
  if (::stat(QFile::encodeName(fileName).constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  else ::fchmod(fd, 0644);
  bool ok = WriteAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
  QString error = ok ? QString() : SystemError();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = SystemError();
  }
  if (ok && std::rename(tempName.constData(), QFile::encodeName(fileName).constData()) != 0) {
    ok = false;
    error = SystemError();
  }
  if (!ok) ::unlink(tempName.constData());
  return error;
}
