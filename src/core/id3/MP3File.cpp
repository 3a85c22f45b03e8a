#include "id3/MP3File.h"

#include "components/GeneralError.h"
#include "fileio/FileReplace.h"
#include "id3/ID3v1.h"
#include "id3/ID3FileBytes.h"
#include "id3/ID3v2.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

namespace {

constexpr qint64 kHeaderSize = 10;
constexpr qint64 kID3v1Size = 128;
constexpr qint64 kFirstPage = 4096;

[[noreturn]] void ThrowID3v1NotWritten(int error) {
  throw EGeneralError(QStringLiteral("The ID3v1 tag could not be written. %1")
                          .arg(SystemErrorText(error ? error : EIO)));
}

}  // namespace

TMP3File::TMP3File() : FID3v1(std::make_unique<TID3v1>()), FID3v2(std::make_unique<TID3v2>()) {}

TMP3File::~TMP3File() = default;

void TMP3File::Open(const QString& path) {
  Close();
  FFileName = path;
  FFile.Reset(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!FFile.IsOpen() || ::fstat(FFile.Get(), &st) != 0) throw EGeneralError(CannotOpenText(path, errno));
  if (S_ISDIR(st.st_mode)) throw EGeneralError(CannotOpenText(path, EISDIR));
  FIdentity = {st.st_dev, st.st_ino};
  // A page holds the header and the tag of most files; a larger tag is read on from there.
  FTaken.Size = st.st_size;
  FTaken.Start = ::ReadAt(FFile.Get(), 0, kFirstPage);
  FStart = TID3ByteSource(FFile.Get(), st.st_size, FTaken.Start);
  FID3v2->Parse(FStart);
  const QByteArray last =
      st.st_size >= kID3v1Size ? ::ReadAt(FFile.Get(), st.st_size - kID3v1Size, kID3v1Size)
                               : QByteArray();
  FID3v1->Parse(last);
  // A file shorter than a tag is all in its first page.
  FTaken.Tail = st.st_size >= kID3v1Size ? last : FTaken.Start;
  FOpen = true;
  FHeadCurrent = true;
}

void TMP3File::Close() {
  FID3v2->Clear();
  FID3v1->Clear();
  FWritable.Reset();
  FFile.Reset();
  FStart = {};
  FTaken = {};
  FIdentity = {};
  FAudioInfo.Reset();
  FAudioInfoRead = false;
  FOpen = false;
  FHeadCurrent = false;
}

void TMP3File::RequireOpen() const {
  if (!FOpen) throw EGeneralError(QStringLiteral("No file is open."));
}

bool TMP3File::AudioAfterTag() const {
  if (!FOpen) return false;
  // After a commit the bytes read at the open are no longer the file's.
  if (!FHeadCurrent || FTaken.Size < 0) return HasMPEGAudio(FFile.Get(), FID3v2->TagAreaEnd());
  return HasMPEGAudio(FFile.Get(), FID3v2->TagAreaEnd(), FTaken);
}

const TID3FileInfo& TMP3File::AudioInfo() {
  if (FOpen && !FAudioInfoRead) {
    FAudioInfoRead = true;
    // By name: a commit that rebuilt the file moved the audio.
    QFile file(FileName());
    const TID3Header& header = FID3v2->Header();
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      FAudioInfo.Read(file, header.HasTag() ? qint64(header.Size()) + kHeaderSize : 0);
  }
  return FAudioInfo;
}

int TMP3File::WritableFd() {
  if (FWritable.IsOpen()) return FWritable.Get();
  FWritable.Reset(::open(QFile::encodeName(FileName()).constData(), O_RDWR | O_CLOEXEC));
  if (!FWritable.IsOpen()) return -1;
  if (IdentityOf(FWritable.Get()) != Identity()) {
    FWritable.Reset();
    throw EGeneralError(
        QStringLiteral("The file \"%1\" was replaced by another program after it was read.")
            .arg(FileName()));
  }
  return FWritable.Get();
}

bool TMP3File::AreaHolds(int fd, const QByteArray& tag) const {
  // The bytes read to parse the tag usually take in its whole area: no second read then.
  if (FHeadCurrent && FStart.Holds(0, tag.size())) return FStart.Held(0, tag.size()) == tag;
  return ReadAt(fd, 0, tag.size()) == tag;
}

bool TMP3File::CommitID3v2() {
  RequireOpen();
  TID3v2& tag = *FID3v2;
  const qint64 oldSize = tag.TagAreaEnd();
  const QByteArray rendered = tag.RenderForArea(oldSize);
  // Its picture would lose the data that was never read.
  if (tag.PictureLeftOut())
    throw EGeneralError(
        QStringLiteral("The tag of \"%1\" was read without its picture data and cannot be written.")
            .arg(FileName()));
  const int fd = WritableFd();
  if (fd < 0) ThrowFileError(QStringLiteral("Cannot open file"), FileName());
  const qint64 total = rendered.size();
  // A tag that comes out as the file holds it is not written: the file keeps its time, and a
  // command run again changes nothing.
  const bool write = !(total == oldSize && AreaHolds(fd, rendered));
  if (write) {
    FHeadCurrent = false;
    if (total > oldSize) {
      ReplaceFileContent(FileName(), Identity(), rendered, oldSize);
      // The path names the rebuilt file now.
      FWritable.Reset();
      FIdentity = IdentityOf(FileName());
    } else if (!WriteAllAt(fd, rendered, 0)) {
      ThrowFileError(QStringLiteral("Cannot write file"), FileName());
    }
  }
  tag.WrittenToArea(total);
  return write;
}

bool TMP3File::CommitID3v1() {
  RequireOpen();
  const TID3v1Block rendered = FID3v1->Render();
  const QByteArray block = QByteArray::fromRawData(rendered.data(), kID3v1Size);
  const int fd = WritableFd();
  if (fd < 0) ThrowID3v1NotWritten(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowID3v1NotWritten(errno);
  qint64 position = st.st_size;
  if (position >= kID3v1Size) {
    const QByteArray last = ReadAt(fd, position - kID3v1Size, kID3v1Size);
    if (last.size() != kID3v1Size) ThrowID3v1NotWritten(errno);
    if (last.startsWith("TAG")) {
      // The same block again is no write: the file keeps its time.
      if (last == block) return false;
      position -= kID3v1Size;
    }
  }
  // The tail read at the open is no longer the file's.
  FTaken.Size = -1;
  if (!WriteAllAt(fd, block, position)) ThrowID3v1NotWritten(errno);
  return true;
}

void TMP3File::EraseID3v2() {
  RequireOpen();
  const QString path = FileName();
  Open(path);
  const TID3v2& tag = *FID3v2;
  if (!tag.TagReadCompletely())
    throw EGeneralError(QStringLiteral("The tag of \"%1\" could not be read completely.").arg(path));
  if (tag.Header().HasTag() && tag.TagAreaEnd() > 0)
    ReplaceFileContent(path, Identity(), QByteArray(), tag.TagAreaEnd());
  Open(path);
}

void TMP3File::EraseID3v1() {
  RequireOpen();
  const QString path = FileName();
  const int fd = WritableFd();
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) ThrowFileError(QStringLiteral("Cannot open file"), path);
  if (st.st_size >= kID3v1Size && ReadAt(fd, st.st_size - kID3v1Size, 3) == "TAG" &&
      ::ftruncate(fd, st.st_size - kID3v1Size) != 0)
    ThrowFileError(QStringLiteral("Cannot truncate file"), path);
  Open(path);
}

bool HasID3v1Block(const QString& path) {
  TReadOnlyFile file(path);
  if (!file.IsOpen() || !file.SeekFromEnd(kID3v1Size)) return false;
  return file.Read(kID3v1Size).startsWith("TAG");
}
