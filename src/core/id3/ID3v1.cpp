#include "id3/ID3v1.h"

#include "components/AnsiCodePage.h"
#include "components/GeneralError.h"
#include "components/PosixFile.h"
#include "id3/ID3FileBytes.h"
#include "id3/ID3Tables.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kBlockSize = 128;

struct TField {
  int Offset;
  int Width;
};
constexpr TField kSongName{3, 30};
constexpr TField kArtist{33, 30};
constexpr TField kAlbum{63, 30};
constexpr TField kYear{93, 4};
constexpr TField kComment{97, 30};
constexpr int kTrackMarker = 125;
constexpr int kTrack = 126;
constexpr int kGenre = 127;

bool StartsWithTag(const char* bytes) { return std::memcmp(bytes, "TAG", 3) == 0; }

// Up to the slot's width or the first zero byte, spaces kept.
QByteArray FieldFrom(const char* block, TField field) {
  const char* start = block + field.Offset;
  const char* end = std::find(start, start + field.Width, '\0');
  return QByteArray(start, end - start);
}

void FieldTo(TID3v1Block& block, TField field, const QByteArray& value) {
  // Padded with zero bytes, not with the spaces some taggers use: readers that take the whole
  // slot when no track number follows would show those spaces as part of the value.
  qsizetype length = std::min<qsizetype>(value.size(), field.Width);
  while (length > 0 && value[length - 1] == ' ') --length;
  std::memcpy(block.data() + field.Offset, value.constData(), length);
}

// Offset of an existing tag, or the end of the file when there is none.
qint64 TagPosition(QFile& file) {
  const qint64 size = file.size();
  if (size < kBlockSize) return size;
  char marker[3];
  if (!file.seek(size - kBlockSize) || file.read(marker, 3) != 3) return -1;
  return StartsWithTag(marker) ? size - kBlockSize : size;
}

}  // namespace

QString ID3v1Text(const QByteArray& field) {
  // Some taggers pad the fields with spaces instead of zero bytes: padding is no part of a value.
  QByteArray bytes = field;
  while (bytes.endsWith(' ')) bytes.chop(1);
  const bool multiByte = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return c & 0x80; });
  if (multiByte) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError()) return text;
  }
  return AnsiToUnicode(bytes);
}

bool HasID3v1Block(const QString& FileName) {
  TID3v1Block block;
  return ReadID3v1Block(FileName, block);
}

bool ReadID3v1Block(const QString& FileName, TID3v1Block& Block) {
  TReadOnlyFile file(FileName);
  if (!file.IsOpen() || !file.SeekFromEnd(kBlockSize)) return false;
  const QByteArray bytes = file.Read(kBlockSize);
  if (bytes.size() != kBlockSize) return false;
  std::memcpy(Block.data(), bytes.constData(), kBlockSize);
  return StartsWithTag(Block.data());
}

bool WriteID3v1Block(const QString& FileName, const TID3v1Block& Block, bool* changed) {
  if (changed) *changed = false;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
  const qint64 position = TagPosition(file);
  if (position < 0 || !file.seek(position)) return false;
  // The same block again is no write: the file keeps its time.
  if (position + kBlockSize == file.size()) {
    if (file.read(kBlockSize) == QByteArray::fromRawData(Block.data(), kBlockSize)) return true;
    if (!file.seek(position)) return false;
  }
  if (changed) *changed = true;
  if (file.write(Block.data(), kBlockSize) != kBlockSize) return false;
  return file.flush();
}

void RemoveID3v1Block(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
    throw EGeneralError(
        QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, file.errorString()));
  const qint64 position = TagPosition(file);
  if (position < 0)
    throw EGeneralError(
        QStringLiteral("Cannot read file \"%1\": %2").arg(FileName, file.errorString()));
  if (position < file.size() && !file.resize(position))
    throw EGeneralError(
        QStringLiteral("Cannot truncate file \"%1\": %2").arg(FileName, file.errorString()));
}

void TID3v1::SetActive(bool value) {
  if (value == FActive) return;
  FActive = value;
  if (FActive)
    ReadTag();
  else
    ClearFields();
}

void TID3v1::SetFileName(const QString& value) {
  if (value == FFileName) return;
  const bool wasActive = FActive;
  Close();
  FHasTagNeedsUpdate = true;
  FFileName = value;
  if (wasActive) Open();
}

QString TID3v1::GenreAsString() const { return GenreName(Genre, true); }

void TID3v1::SetGenreAsString(const QString& value) {
  Genre = static_cast<quint8>(GenreNumber(value));
}

bool TID3v1::HasTag() const {
  if (FHasTagNeedsUpdate) {
    FHasTag = HasID3v1Block(FFileName);
    FHasTagNeedsUpdate = false;
  }
  return FHasTag;
}

void TID3v1::Refresh() {
  RequireActive();
  ReadTag();
}

bool TID3v1::Commit() {
  RequireActive();
  FHasTagNeedsUpdate = true;
  return WriteID3v1Block(FFileName, BuildBlock(), &FLastCommitWrote);
}

void TID3v1::Erase() {
  FHasTagNeedsUpdate = true;
  const bool wasActive = FActive;
  Close();
  RemoveID3v1Block(FFileName);
  if (wasActive) Open();
}

void TID3v1::OpenFrom(const TID3FileBytes& bytes) {
  Close();
  FFileName = bytes.FileName;
  FActive = true;
  const bool whole = bytes.Tail.size() == kBlockSize;
  TakeBlock(whole ? bytes.Tail.constData() : nullptr);
}

void TID3v1::Parse(QByteArrayView last) {
  FActive = true;
  TakeBlock(last.size() == kBlockSize ? last.data() : nullptr);
}

void TID3v1::ReadTag() {
  TID3v1Block block;
  TakeBlock(ReadID3v1Block(FFileName, block) ? block.data() : nullptr);
}

void TID3v1::TakeBlock(const char* block) {
  FHasTag = block && StartsWithTag(block);
  FHasTagNeedsUpdate = false;
  if (!FHasTag) {
    ClearFields();
    return;
  }
  SongName = FieldFrom(block, kSongName);
  Artist = FieldFrom(block, kArtist);
  Album = FieldFrom(block, kAlbum);
  Year = FieldFrom(block, kYear);
  Comment = FieldFrom(block, kComment);
  Genre = static_cast<quint8>(block[kGenre]);
  AlbumTrack = block[kTrackMarker] == 0 ? static_cast<quint8>(block[kTrack]) : 0;
}

void TID3v1::ClearFields() {
  SongName.clear();
  Artist.clear();
  Album.clear();
  Year.clear();
  Comment.clear();
  Genre = kGenreNone;
  AlbumTrack = 0;
}

void TID3v1::RequireActive() const {
  if (!FActive) throw EGeneralError(QStringLiteral("Not active"));
}

TID3v1Block TID3v1::BuildBlock() const {
  TID3v1Block block{};
  std::memcpy(block.data(), "TAG", 3);
  FieldTo(block, kSongName, SongName);
  FieldTo(block, kArtist, Artist);
  FieldTo(block, kAlbum, Album);
  FieldTo(block, kYear, Year);
  FieldTo(block, kComment, Comment);
  block[kGenre] = static_cast<char>(Genre);
  // A comment of 29 or 30 bytes takes the track number's place.
  if (block[kTrackMarker] == 0) block[kTrack] = static_cast<char>(AlbumTrack);
  return block;
}
