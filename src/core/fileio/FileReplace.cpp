#include "fileio/FileReplace.h"

#include "components/GeneralError.h"
#include "components/PosixFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

constexpr qint64 kCopyBlock = 1 << 20;

// Removes a linked temporary name unless the rename took it.
class TLinkedName {
 public:
  ~TLinkedName() {
    if (!FName.isEmpty()) ::unlink(FName.constData());
  }
  void Set(const QByteArray& name) { FName = name; }
  const QByteArray& Get() const { return FName; }
  void Release() { FName.clear(); }

 private:
  QByteArray FName;
};

// The bytes of source from offset on, appended to dest.
bool CopyRest(int source, qint64 offset, int dest) {
  off_t in = offset;
  while (true) {
    const ssize_t n = ::copy_file_range(source, &in, dest, nullptr, kCopyBlock, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;
  }
  QByteArray block(kCopyBlock, Qt::Uninitialized);
  while (true) {
    const ssize_t n = ::pread(source, block.data(), size_t(block.size()), in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(dest, block.constData(), n)) return false;
    in += n;
  }
}

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray RandomRebuildName(const QByteArray& folder) {
  return folder + '/' + kRebuildPrefix +
         QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// A new empty file in the folder that only this process can reach until it is linked in.
// Where the file system has no anonymous files it gets a rebuild name at once; a killed run
// may then leave it behind, for RemoveStaleRebuildFiles to find.
int CreateRebuildFile(const QByteArray& folder, TLinkedName& linked) {
  const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QByteArray name = RandomRebuildName(folder);
    const int named = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (named >= 0) linked.Set(name);
    if (named >= 0 || errno != EEXIST) return named;
  }
  return -1;
}

bool LinkIn(int fd, const QByteArray& folder, TLinkedName& linked) {
  if (!linked.Get().isEmpty()) return true;
  const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QByteArray name = RandomRebuildName(folder);
    if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
        0) {
      linked.Set(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

TFileIdentity IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

TFileIdentity IdentityOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

void ThrowFileError(const QString& what, const QString& path) {
  throw EGeneralError(QStringLiteral("%1 \"%2\": %3").arg(what, path, SystemErrorText()));
}

void ReplaceFileContent(const QString& path, const TFileIdentity& expected, const QByteArray& head,
                        qint64 keepFrom) {
  // A link stays a link: the file it points to is the one rebuilt.
  char resolved[PATH_MAX];
  if (!::realpath(QFile::encodeName(path).constData(), resolved))
    ThrowFileError(QStringLiteral("Cannot find file"), path);
  const QByteArray real(resolved);
  const QByteArray folder = FolderOf(real);

  TFd source(::open(real.constData(), O_RDONLY | O_CLOEXEC));
  if (!source.IsOpen()) ThrowFileError(QStringLiteral("Cannot open file"), path);
  struct stat st {};
  if (::fstat(source.Get(), &st) != 0) ThrowFileError(QStringLiteral("Cannot read file"), path);
  const auto changed = [&] {
    return EGeneralError(
        QStringLiteral("The file \"%1\" was replaced by another program after it was read.")
            .arg(path));
  };
  if (TFileIdentity{st.st_dev, st.st_ino} != expected) throw changed();
  if (keepFrom > st.st_size) keepFrom = st.st_size;

  TLinkedName linked;
  TFd temp(CreateRebuildFile(folder, linked));
  if (!temp.IsOpen()) ThrowFileError(QStringLiteral("Cannot create a new file beside"), path);
  // Held for the file's whole life, so a cleanup in another process leaves it alone.
  ::flock(temp.Get(), LOCK_EX);
  const qint64 expectedSize = head.size() + st.st_size - keepFrom;
  if (!WriteAll(temp.Get(), head.constData(), head.size()) ||
      !CopyRest(source.Get(), keepFrom, temp.Get()) || ::fsync(temp.Get()) != 0)
    ThrowFileError(QStringLiteral("Cannot write the new file for"), path);
  struct stat written {};
  if (::fstat(temp.Get(), &written) != 0 || written.st_size != expectedSize) {
    errno = ENOSPC;
    ThrowFileError(QStringLiteral("Cannot write the new file for"), path);
  }
  ::fchmod(temp.Get(), st.st_mode & 07777);
  // Keeps the group where allowed; only root can keep another owner.
  if (::fchown(temp.Get(), st.st_uid, st.st_gid) != 0) (void)::fchown(temp.Get(), -1, st.st_gid);

  if (!LinkIn(temp.Get(), folder, linked))
    ThrowFileError(QStringLiteral("Cannot link the new file for"), path);
  // Another run may have renamed or replaced the file while this one was copying; putting
  // the copy back under the old name would then make a second file. Swapping the two names
  // in one step fails when the name is gone, and what the swap took out tells whether it
  // was still the file that was read.
  if (::renameat2(AT_FDCWD, linked.Get().constData(), AT_FDCWD, real.constData(),
                  RENAME_EXCHANGE) == 0) {
    if (IdentityOf(QFile::decodeName(linked.Get())) == expected)
      return;  // the old file goes with linked
    ::renameat2(AT_FDCWD, linked.Get().constData(), AT_FDCWD, real.constData(), RENAME_EXCHANGE);
    throw changed();
  }
  if (errno == ENOENT) throw changed();
  // File systems that cannot swap names.
  if (IdentityOf(QFile::decodeName(real)) != expected) throw changed();
  if (std::rename(linked.Get().constData(), real.constData()) != 0)
    ThrowFileError(QStringLiteral("Cannot replace file"), path);
  linked.Release();
}

void RemoveStaleRebuildFiles(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  TFd dirFd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd.IsOpen()) return;
  DIR* dir = ::fdopendir(::dup(dirFd.Get()));
  if (!dir) return;
  const size_t prefixLength = std::strlen(kRebuildPrefix);
  QList<QByteArray> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, kRebuildPrefix, prefixLength) == 0)
      stale << QByteArray(entry->d_name);
  }
  ::closedir(dir);
  for (const QByteArray& entry : stale) {
    TFd fd(
        ::openat(dirFd.Get(), entry.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen()) continue;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A run that is still writing holds its lock; a killed one holds nothing any more.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(dirFd.Get(), entry.constData(), 0);
  }
}
