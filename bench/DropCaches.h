#pragma once

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

// Empties the whole page cache, folders and inodes included; only root may.
inline bool DropWholePageCache() {
  ::sync();
  QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
  return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

// Empties the page cache: all of it when permitted, else the files of the tree one by one.
// Returns how it was done.
inline const char* DropCaches(const QString& root) {
  if (DropWholePageCache()) return "whole page cache dropped";
  QDirIterator it(root, {QStringLiteral("*.mp3")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const int fd = ::open(QFile::encodeName(it.next()).constData(), O_RDONLY);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  return "file pages dropped, folders still cached";
}
