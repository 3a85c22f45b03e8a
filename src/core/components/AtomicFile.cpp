#include "components/AtomicFile.h"

#include "components/PosixFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

QString WriteFileAtomically(const QString& fileName, const QByteArray& bytes, bool sync) {
  const QFileInfo info(fileName);
  QByteArray tempName = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                          info.fileName() + QStringLiteral(".XXXXXX"));
  const int fd = ::mkstemp(tempName.data());
  if (fd < 0) return SystemErrorText();
  // Keep the permissions of the file being replaced.
  struct stat old {};
  if (::stat(QFile::encodeName(fileName).constData(), &old) == 0)
    ::fchmod(fd, old.st_mode & 07777);
  else
    ::fchmod(fd, 0644);
  bool ok = WriteAll(fd, bytes.constData(), bytes.size()) && (!sync || ::fsync(fd) == 0);
  QString error = ok ? QString() : SystemErrorText();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = SystemErrorText();
  }
  if (ok && std::rename(tempName.constData(), QFile::encodeName(fileName).constData()) != 0) {
    ok = false;
    error = SystemErrorText();
  }
  if (!ok) ::unlink(tempName.constData());
  return error;
}
