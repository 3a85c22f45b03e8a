#include "fileio/SafeRename.h"

#include "fileio/NameLimit.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

struct TSplitPath {
  QByteArray Folder;  // "." for a bare name
  QByteArray Name;
};

TSplitPath Split(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return {".", path};
  return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

bool Exists(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0;
}

// The entries of a folder whose names equal name when letter case is ignored.
QList<QByteArray> EntriesLike(const QByteArray& folder, const QByteArray& name) {
  QList<QByteArray> found;
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return found;
  const QString wanted = QFile::decodeName(name);
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray entryName(entry->d_name);
    if (QString::compare(QFile::decodeName(entryName), wanted, Qt::CaseInsensitive) == 0)
      found << entryName;
  }
  ::closedir(dir);
  return found;
}

bool HasEntry(const QByteArray& path) {
  const TSplitPath split = Split(path);
  return EntriesLike(split.Folder, split.Name).contains(split.Name);
}

enum class TSpelling { OtherFile, SameInode, SameEntry };

// Whether target, which exists, is only another spelling of source's name, and not a file (or
// a second hard link) of its own. Case-folding file systems reached through FUSE give each
// spelling an inode number of its own, so the folder's entries decide there: the only entry the
// target can stand for is the source.
TSpelling Spelling(const QByteArray& source, const QByteArray& target) {
  struct stat a {
  }, b{};
  if (::lstat(source.constData(), &a) != 0 || ::lstat(target.constData(), &b) != 0 ||
      a.st_dev != b.st_dev || HasEntry(target))
    return TSpelling::OtherFile;
  if (a.st_ino == b.st_ino) return TSpelling::SameInode;
  const TSplitPath from = Split(source), to = Split(target);
  if (from.Folder != to.Folder) return TSpelling::OtherFile;
  const QList<QByteArray> like = EntriesLike(to.Folder, to.Name);
  return like.size() == 1 && like.first() == from.Name ? TSpelling::SameEntry
                                                       : TSpelling::OtherFile;
}

// A new spelling of the same name. Where the system knows both spellings for one file, some
// file systems take it in one step, others report success and keep the old spelling. Where it
// does not (FUSE), a one-step rename is a rename onto an existing file, which at least one
// driver carries out by freeing that file's clusters first: there only the way through a name
// of its own is safe.
bool RenameCase(const QByteArray& source, const QByteArray& target, TSpelling spelling) {
  if (spelling == TSpelling::SameInode && ::rename(source.constData(), target.constData()) == 0 &&
      (HasEntry(target) || !HasEntry(source)))
    return true;
  const TSplitPath to = Split(target);
  QByteArray temporary;
  do {
    // Visible and still an MP3: a run killed between the two steps leaves the file where a
    // browse finds it.
    temporary = to.Folder + "/~" + QByteArray::number(QRandomGenerator::global()->generate(), 36) +
                "~" + to.Name;
  } while (Exists(temporary));
  if (::rename(source.constData(), temporary.constData()) != 0) return false;
  // The folder itself, not a lookup: the kernel may still hold the old spelling's entry for a
  // while and take the target for existing.
  int error = EEXIST;
  if (EntriesLike(to.Folder, to.Name).isEmpty()) {
    if (::rename(temporary.constData(), target.constData()) == 0) return true;
    error = errno;
  }
  ::rename(temporary.constData(), source.constData());
  errno = error;
  return false;
}

bool Unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

bool Rename(const QByteArray& source, const QByteArray& target) {
  if (source == target) return Exists(source);
  // The plain case first: one system call where the file system knows RENAME_NOREPLACE.
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
      0)
    return true;
  const int refused = errno;
  if (refused != EEXIST && !Unsupported(refused)) return false;
  if (Exists(target)) {
    const TSpelling spelling = Spelling(source, target);
    if (spelling == TSpelling::OtherFile) {
      errno = EEXIST;
      return false;
    }
    return RenameCase(source, target, spelling);
  }
  if (refused == EEXIST) {
    errno = EEXIST;
    return false;
  }
  // A hard link refuses an existing target as well.
  if (::link(source.constData(), target.constData()) == 0) {
    ::unlink(source.constData());
    return true;
  }
  if (!Unsupported(errno)) return false;
  // Neither (FAT and exFAT through FUSE): the caller holds the write lock, so only another
  // program could make the target between this look and the rename.
  if (Exists(target)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(source.constData(), target.constData()) == 0;
}

// Asked before the rename, never learnt from its failure: one FUSE driver deletes the file
// whose rename it refuses.
int TargetNameRefusal(const QString& to) {
  const qsizetype slash = to.lastIndexOf(u'/');
  const QString name = to.mid(slash + 1);
  bool ascii = true;
  for (const QChar ch : name) ascii = ascii && ch.unicode() <= 0x7E;
  if (ascii && FitsEveryLengthLimit(QFile::encodeName(name).size())) return 0;
  return NameRefusal(
      name, NameLimitOf(slash < 0 ? QStringLiteral(".") : to.left(std::max<qsizetype>(slash, 1))));
}

}  // namespace

bool RenameWithoutReplacing(const QString& from, const QString& to, int* error) {
  errno = 0;
  const int refusal = from == to ? 0 : TargetNameRefusal(to);
  if (refusal != 0) {
    if (error) *error = refusal;
    return false;
  }
  const bool renamed = Rename(QFile::encodeName(from), QFile::encodeName(to));
  if (!renamed && error) *error = errno ? errno : EIO;
  return renamed;
}
