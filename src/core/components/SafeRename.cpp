#include "components/SafeRename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

bool RenameWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
  struct stat a {}, b {};
  // On a file system that ignores letter case the "target" may be the file itself.
  if (::stat(target.constData(), &b) == 0) {
    if (::stat(source.constData(), &a) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino) return false;
    return std::rename(source.constData(), target.constData()) == 0;
  }
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno == EEXIST) return false;
  // File systems without the flag: a hard link refuses an existing target as well.
  if (::link(source.constData(), target.constData()) != 0) return false;
  ::unlink(source.constData());
  return true;
}
