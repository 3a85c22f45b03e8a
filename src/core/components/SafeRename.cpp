#include "components/SafeRename.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

bool Rename(const QByteArray& source, const QByteArray& target) {
  struct stat a {
  }, b{};
  // On a file system that ignores letter case the "target" may be the file itself.
  if (::lstat(target.constData(), &b) == 0) {
    if (::lstat(source.constData(), &a) != 0) return false;
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
      errno = EEXIST;
      return false;
    }
    return std::rename(source.constData(), target.constData()) == 0;
  }
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
      0)
    return true;
  if (errno == EEXIST) return false;
  // File systems without the flag: a hard link refuses an existing target as well.
  if (::link(source.constData(), target.constData()) != 0) return false;
  ::unlink(source.constData());
  return true;
}

}  // namespace

bool RenameWithoutReplacing(const QString& from, const QString& to, int* error) {
  errno = 0;
  const bool renamed = Rename(QFile::encodeName(from), QFile::encodeName(to));
  if (!renamed && error) *error = errno ? errno : EIO;
  return renamed;
}
