#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

struct TID3FileBytes;

// The 128-byte ID3v1.1 block at the very end of an MP3 file.
using TID3v1Block = std::array<char, 128>;

// True when the file is at least 128 bytes long and its last 128 bytes start with "TAG".
bool HasID3v1Block(const QString& FileName);
// The last 128 bytes, when they are a tag; false on any failure.
bool ReadID3v1Block(const QString& FileName, TID3v1Block& Block);
// Overwrites the file's tag, or appends the block when the file has none. Nothing else of the
// file is touched, and nothing at all when the file holds that block already (changed tells).
// False when the file is missing or the block could not be written whole.
bool WriteID3v1Block(const QString& FileName, const TID3v1Block& Block, bool* changed = nullptr);
// Cuts the tag off the file, when it has one. Throws EGeneralError when that fails.
void RemoveID3v1Block(const QString& FileName);

// The text of an ID3v1 field. Some taggers store UTF-8 there: bytes that decode as UTF-8 and
// hold at least one multi-byte character are taken as such, all others as the ANSI code page.
// Spaces that pad the field are no part of the value.
QString ID3v1Text(const QByteArray& bytes);

// The ID3v1 tag of one file, held in memory as plain fields until Commit. The text fields are
// the tag's own bytes (ANSI code page); callers convert them with the AnsiCodePage module.
class TID3v1 {
 public:
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // Opens the file the bytes were read from, taking the tag from their last 128 bytes.
  void OpenFrom(const TID3FileBytes& bytes);
  // Takes the fields from a file's last 128 bytes; without a tag there, they are empty.
  void Parse(QByteArrayView last);
  // The 128 bytes of the tag the fields make.
  TID3v1Block Render() const { return BuildBlock(); }
  bool Active() const { return FActive; }
  void SetActive(bool value);

  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& value);

  QByteArray SongName;
  QByteArray Artist;
  QByteArray Album;
  QByteArray Year;
  QByteArray Comment;
  quint8 Genre = 255;
  quint8 AlbumTrack = 0;

  QString GenreAsString() const;
  void SetGenreAsString(const QString& value);

  // Whether the file has a tag now; works active or not.
  bool HasTag() const;

  // Reads the tag again. Throws EGeneralError "Not active" when closed.
  void Refresh();
  // Writes the fields into the file's tag. Throws EGeneralError "Not active" when closed;
  // false when the file could not be written.
  bool Commit();
  // Whether the last Commit changed the file: the same block again is not written.
  bool LastCommitWrote() const { return FLastCommitWrote; }
  // Removes the tag from the file; the fields are empty afterwards.
  void Erase();

 private:
  void ReadTag();
  void TakeBlock(const char* block);
  void ClearFields();
  void RequireActive() const;
  TID3v1Block BuildBlock() const;

  bool FActive = false;
  QString FFileName;
  mutable bool FHasTagNeedsUpdate = true;
  bool FLastCommitWrote = false;
  mutable bool FHasTag = false;
};
