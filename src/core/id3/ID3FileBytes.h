#pragma once

#include "fileio/FileReplace.h"
#include "fileio/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <span>

// What the two tag readers need of one file, taken with a single open: the ID3v2 header with
// the first part of the tag, and the last 128 bytes, where an ID3v1 tag lives. Reading a library
// is dominated by system calls; this keeps them to open, stat, one or two reads at the start,
// one at the end and close. Reading into the same object again reuses its buffers.
struct TID3FileBytes {
  QString FileName;
  // 0 when the file was read, else the error number of what failed.
  int Error = 0;
  // False for a folder, a device or a pipe: nothing of it is read.
  bool Regular = false;
  qint64 Size = -1;
  TFileIdentity Identity;
  // Its times and size as read; the digest is left to whoever keeps the stamp.
  TFileStamp Stamp;
  // The 10-byte header and as much of the tag as the header claims, bounded by the file and by
  // kFirstTagRead (just the header, or less, without a tag).
  QByteArray Head;
  // The tag bytes after the header that the header claims, bounded by the file.
  qint64 TagWanted = 0;
  // How many bytes of one large picture's data were not read. A scan needs of a picture only
  // its MIME type and picture type, so Head then holds the tag without them: its header, the
  // picture frame's size and TagWanted all count that many bytes less.
  qint64 PictureLeftOut = 0;
  // Where in the file the bytes left out start.
  qint64 PictureLeftOutAt = 0;
  // The file's last 128 bytes; empty when the file is shorter.
  QByteArray Tail;
};

// Most tags fit; a cover of a few hundred kilobytes takes a second read by the tag reader.
inline constexpr qint64 kFirstTagRead = 262144;

// Fills bytes from the file. False when it cannot be opened or read (Error tells why) or is not
// a regular file (Error 0).
bool ReadID3FileBytes(const QString& fileName, TID3FileBytes& bytes);

// Reads the bytes of several files together. Through an I/O ring, the reads of a batch of
// files go to the kernel with one system call, and the disk gets them all at once instead of
// one after another. Where the kernel offers no ring (an old one, or a sandbox that forbids
// them), the files are read one by one. One reader serves one thread.
class TID3FileBatchReader {
 public:
  static constexpr int kMaxBatch = 16;

  explicit TID3FileBatchReader(bool useRing = true);
  ~TID3FileBatchReader();
  TID3FileBatchReader(const TID3FileBatchReader&) = delete;
  TID3FileBatchReader& operator=(const TID3FileBatchReader&) = delete;

  bool UsesRing() const { return FRing != nullptr; }
  // Fills files[i] from the file names[i], as ReadID3FileBytes does.
  void Read(std::span<const QString> names, std::span<TID3FileBytes* const> files);

 private:
  struct TRing;
  void DropRing();
  void ReadBatch(std::span<const QString> names, std::span<TID3FileBytes* const> files);

  std::unique_ptr<TRing> FRing;
  // Whether the last batch came from the disk rather than from the cache.
  bool FFromDisk = false;
};
