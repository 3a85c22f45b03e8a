#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// The 128-byte ID3v1.1 block at the very end of an MP3 file.
using TID3v1Block = std::array<char, 128>;

// The text of an ID3v1 field. Some taggers store UTF-8 there: bytes that decode as UTF-8 and
// hold at least one multi-byte character are taken as such, all others as the ANSI code page.
// Spaces that pad the field are no part of the value.
QString ID3v1Text(const QByteArray& bytes);

// The ID3v1 tag, held as plain fields. It parses from and renders to the 128 bytes at the end
// of a file; the file itself is TMP3File's. The text fields are the tag's own bytes (ANSI code
// page); callers convert them with the AnsiCodePage module.
class TID3v1 {
 public:
  // Takes the fields from a file's last 128 bytes; without a tag there, they are empty.
  void Parse(QByteArrayView last);
  // The 128 bytes of the tag the fields make.
  TID3v1Block Render() const;
  // Empty fields, no tag.
  void Clear();

  QByteArray SongName;
  QByteArray Artist;
  QByteArray Album;
  QByteArray Year;
  QByteArray Comment;
  quint8 Genre = 255;
  quint8 AlbumTrack = 0;

  QString GenreAsString() const;
  void SetGenreAsString(const QString& value);

  // Whether the bytes parsed last held a tag.
  bool HasTag() const { return FHasTag; }

 private:
  void ClearFields();

  bool FHasTag = false;
};
