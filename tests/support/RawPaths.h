#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files whose paths the rest of the program cannot use: a name that is not UTF-8, or a path
// longer than the system allows. They are made and removed through folder descriptors, which
// no path limit stops; a temporary folder could not remove them by path.
class TRawFiles {
 public:
  explicit TRawFiles(const QString& root) : FRoot(root) {}
  ~TRawFiles() {
    const int rootFd = ::open(QFile::encodeName(FRoot).constData(), O_RDONLY | O_DIRECTORY);
    if (rootFd < 0) return;
    for (const QByteArray& top : FTops) Remove(rootFd, top.constData());
    ::close(rootFd);
  }
  TRawFiles(const TRawFiles&) = delete;
  TRawFiles& operator=(const TRawFiles&) = delete;

  // Writes content to the file at the end of the raw pieces below the root, making the folders
  // on the way. Returns the path as the program shows it (bytes that are not UTF-8 as U+FFFD).
  QString Write(const QList<QByteArray>& pieces, const QByteArray& content) {
    int fd = ::open(QFile::encodeName(FRoot).constData(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(fd, 0);
    QString path = FRoot;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      const char* name = pieces[i].constData();
      path += u'/' + QFile::decodeName(pieces[i]);
      if (i == 0 && !FTops.contains(pieces[i])) FTops << pieces[i];
      if (i + 1 == pieces.size()) {
        const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(file, 0) << name;
        EXPECT_EQ(::write(file, content.constData(), content.size()), content.size());
        ::close(file);
        break;
      }
      ::mkdirat(fd, name, 0755);
      const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY);
      EXPECT_GE(sub, 0) << name;
      ::close(fd);
      fd = sub;
    }
    ::close(fd);
    return path;
  }

  // The bytes of the file at the raw pieces; empty when it cannot be read.
  QByteArray Read(const QList<QByteArray>& pieces) const {
    int fd = ::open(QFile::encodeName(FRoot).constData(), O_RDONLY | O_DIRECTORY);
    for (qsizetype i = 0; fd >= 0 && i + 1 < pieces.size(); ++i) {
      const int sub = ::openat(fd, pieces[i].constData(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = sub;
    }
    QByteArray bytes;
    const int file = fd < 0 ? -1 : ::openat(fd, pieces.last().constData(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; file >= 0 && (n = ::read(file, buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, n);
    if (file >= 0) ::close(file);
    if (fd >= 0) ::close(fd);
    return bytes;
  }

 private:
  static void Remove(int parentFd, const char* name) {
    if (::unlinkat(parentFd, name, 0) == 0) return;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return;
    if (DIR* dir = ::fdopendir(fd)) {
      while (const dirent* item = ::readdir(dir)) {
        const char* child = item->d_name;
        if (child[0] == '.' && (child[1] == '\0' || (child[1] == '.' && child[2] == '\0')))
          continue;
        Remove(fd, child);
      }
      ::closedir(dir);
    } else {
      ::close(fd);
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
  }

  QString FRoot;
  QList<QByteArray> FTops;
};

// Folder names that take a path below root past length bytes in a few steps of long names.
inline QList<QByteArray> LongFolders(const QString& root, qsizetype length) {
  QList<QByteArray> pieces;
  qsizetype bytes = QFile::encodeName(root).size();
  while (bytes <= length) {
    pieces << QByteArray(200, 'd');
    bytes += 201;
  }
  return pieces;
}
