/*
 * Decides whether a name may receive an export. It refuses anything but a new name or a regular
 * file, and a file with MPEG audio at its start or behind a leading ID3v2 tag. ExportTargetRefusal
 * also refuses the file of any listed row, matched by device and inode so that another name for it
 * counts too.
 */
#include "export/ExportTarget.h"

#include "components/PosixFile.h"
#include "id3/ID3FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Where the audio would begin: behind an ID3v2 tag (and its footer) when the file starts with
// one.
qint64 AudioOffset(int fd) {
  const QByteArray header = ReadAt(fd, 0, 10);
  // A short read or no "ID3" mark means audio is looked for at byte 0.
  if (header.size() < 10 || !header.startsWith("ID3")) return 0;
  const auto* h = reinterpret_cast<const uchar*>(header.constData());
  // A version byte of 0xFF makes the header invalid, and no tag is skipped.
  if (h[3] == 0xFF || h[4] == 0xFF) return 0;
  qint64 size = 0;
  // The size is four bytes of seven bits each, and a set high bit makes the header invalid. Bytes
  // 00 00 02 01 give (2<<7)|1 = 257, so audio is looked for at 10 + 257 = 267, or 277 when flag
  // 0x10 marks a footer.
  for (int i = 6; i < 10; ++i) {
    if (h[i] & 0x80) return 0;
    size = (size << 7) | h[i];
  }
  return 10 + size + ((h[5] & 0x10) ? 10 : 0);
}

bool HoldsMPEGAudio(int fd) {
  const qint64 offset = AudioOffset(fd);
  // When the header looked valid but no audio follows it, the start of the file is checked as
  // well.
  return HasMPEGAudio(fd, offset) || (offset > 0 && HasMPEGAudio(fd, 0));
}

QString Refusal(const QString& fileName, struct stat* found) {
  struct stat st {};
  if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) {
    // A new file; a name that cannot be reached is for the write itself to report.
    return QString();
  }
  if (S_ISDIR(st.st_mode)) return QStringLiteral("The name belongs to a folder");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    return QStringLiteral("The name belongs to a device");
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("The name belongs to a named pipe (FIFO)");
  if (S_ISSOCK(st.st_mode)) return QStringLiteral("The name belongs to a socket");
  if (!S_ISREG(st.st_mode))
    return QStringLiteral("The name belongs to something other than a regular file");
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return QStringLiteral("The file cannot be read to see what it holds: %1")
        .arg(SystemErrorText(errno));
  const bool audio = HoldsMPEGAudio(fd);
  ::close(fd);
  if (audio) return QStringLiteral("The file holds MPEG audio");
  // found is filled only for a regular file that passed, so a name that does not exist leaves its
  // st_ino at 0.
  if (found) *found = st;
  return QString();
}

}  // namespace

QString ExportTargetTypeRefusal(const QString& fileName) { return Refusal(fileName, nullptr); }

QString ExportTargetRefusal(const QString& fileName, const TListRows& rows) {
  struct stat target {};
  const QString refusal = Refusal(fileName, &target);
  // st_ino 0 means the stat in Refusal failed: a new file, which no row can be.
  if (!refusal.isEmpty() || target.st_ino == 0) return refusal;
  // A listed file whose audio is damaged is still the user's song.
  for (qsizetype i = 0; i < rows.Count(); ++i) {
    // Rows whose file cannot be found are skipped.
    struct stat st {};
    if (::stat(QFile::encodeName(RowFilePath(*rows.At(i))).constData(), &st) == 0 &&
        st.st_dev == target.st_dev && st.st_ino == target.st_ino)
      return QStringLiteral("The file is one of the listed MP3 files");
  }
  return QString();
}
