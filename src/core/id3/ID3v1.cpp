#include "id3/ID3v1.h"

#include "components/AnsiCodePage.h"
#include "id3/ID3Tables.h"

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

QString TID3v1::GenreAsString() const { return GenreName(Genre, true); }

void TID3v1::SetGenreAsString(const QString& value) {
  Genre = static_cast<quint8>(GenreNumber(value));
}

void TID3v1::Parse(QByteArrayView last) {
  FHasTag = last.size() == kBlockSize && StartsWithTag(last.data());
  if (!FHasTag) {
    ClearFields();
    return;
  }
  const char* block = last.data();
  SongName = FieldFrom(block, kSongName);
  Artist = FieldFrom(block, kArtist);
  Album = FieldFrom(block, kAlbum);
  Year = FieldFrom(block, kYear);
  Comment = FieldFrom(block, kComment);
  Genre = static_cast<quint8>(block[kGenre]);
  AlbumTrack = block[kTrackMarker] == 0 ? static_cast<quint8>(block[kTrack]) : 0;
}

void TID3v1::Clear() {
  FHasTag = false;
  ClearFields();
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

TID3v1Block TID3v1::Render() const {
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
