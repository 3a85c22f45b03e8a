// Opens a real file and commits its tag back through the file object: the fuzzed bytes as the
// start of an MP3 file, followed by a few MPEG audio frames. Whatever the tag bytes hold, a
// commit may replace only the tag area: the audio stays byte for byte at the end of the file,
// the file grows by at most the new tag area, no rebuild file is left beside it, and a refused
// commit leaves the file as it was.
#include "components/GeneralError.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "file commit: %s\n", what);
  __builtin_trap();
}

void Require(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// Three MPEG-1 layer III frames at 128 kbit/s and 44.1 kHz, 417 bytes each. The bodies hold
// no sync pattern, so the only audio frames are these.
const QByteArray& Audio() {
  static const QByteArray audio = [] {
    QByteArray bytes;
    for (int frame = 0; frame < 3; ++frame) {
      QByteArray body(417, '\0');
      body[0] = '\xFF';
      body[1] = '\xFB';
      body[2] = '\x90';
      body[3] = '\x00';
      for (int i = 4; i < body.size(); ++i) body[i] = static_cast<char>((i * 7 + frame) & 0x7F);
      bytes += body;
    }
    return bytes;
  }();
  return audio;
}

// One folder per process, reused by every input; memory-backed where possible, since a
// rebuild flushes the new file to disk.
const QString& Folder() {
  static QTemporaryDir dir(
      (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
      QStringLiteral("/sonarium-commit-fuzz-XXXXXX"));
  static const QString path = dir.path();
  if (!dir.isValid()) Fail("cannot create the temporary folder");
  return path;
}

QStringList FolderEntries() {
  return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) Fail("cannot read the file back");
  return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray tagBytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString path = Folder() + QStringLiteral("/song.mp3");
  QFile::remove(path);
  Require(FolderEntries().isEmpty(), "the folder is not empty before the write");

  const QByteArray before = tagBytes + Audio();
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size())
      Fail("cannot write the file");
  }

  TMP3File file;
  TID3v2& tag = file.ID3v2();
  try {
    file.Open(path);
  } catch (const EGeneralError&) {
    Require(ReadAll(path) == before, "a refused open changed the file");
    return 0;
  }
  const qint64 oldAreaEnd = tag.TagAreaEnd();
  Require(oldAreaEnd >= 0 && oldAreaEnd <= before.size(), "the tag area lies outside the file");

  // A title too long for any tag area of an input forces a rebuild; a short one fits in place
  // whenever the old area has room.
  const bool longTitle = size > 0 && (data[size - 1] & 1);
  const QString title = longTitle ? QString(5000, u't') : QStringLiteral("Short");
  bool committed = false;
  try {
    tag.Texts().SetTitle(title);
    file.CommitID3v2();
    committed = true;
  } catch (const EGeneralError&) {
    // Refusing to write is fine, as long as nothing was written.
  }

  const QByteArray after = ReadAll(path);
  Require(FolderEntries() == QStringList(QStringLiteral("song.mp3")),
          "a file other than the song is left in the folder");
  if (!committed) {
    Require(after == before, "a refused commit changed the file");
    return 0;
  }
  // A frame whose declared size runs past the input's bytes takes the first audio bytes into
  // the tag, as any reader would; then only what lies after the area is checked.
  const bool areaHoldsAudio = oldAreaEnd > qint64(size);
  Require(areaHoldsAudio || after.endsWith(Audio()), "the audio at the end of the file changed");
  const qint64 newAreaEnd = tag.TagAreaEnd();
  Require(after.size() <= before.size() + newAreaEnd, "the file grew by more than the tag area");
  // What lay after the old tag area lies, unchanged, after the new one.
  Require(after.size() - newAreaEnd == before.size() - oldAreaEnd &&
              after.mid(newAreaEnd) == before.mid(oldAreaEnd),
          "the bytes after the tag area changed");

  // The committed tag reads back with its new title.
  TMP3File rereadFile;
  TID3v2& reread = rereadFile.ID3v2();
  try {
    rereadFile.Open(path);
  } catch (const EGeneralError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    Fail("the committed file could not be opened");
  }
  if (!reread.Texts().Title().startsWith(title)) {
    std::fprintf(stderr, "title read back: %s\nfile starts: %s\n",
                 qPrintable(reread.Texts().Title().left(60)), after.left(96).toHex(' ').constData());
    Fail("the new title did not read back");
  }
  return 0;
}
