#pragma once

#include "components/PosixFile.h"
#include "fileio/FileReplace.h"
#include "fileio/FileStamp.h"
#include "id3/ID3ByteSource.h"
#include "id3/ID3TagReads.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <span>

// What the two tag readers need of one file, taken with a single open: the bytes reading the
// ID3v2 tag takes (ID3TagReads), and the last 128 bytes, where an ID3v1 tag lives. Reading a
// library is dominated by system calls; this keeps them to open, stat, one or two reads at the
// start, one at the end. The file stays open for whatever else a reader asks for, until the
// object reads another file or goes. Reading into the same object again reuses its buffers.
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
  // The file's first bytes as they are stored: a page, or the whole file when it is shorter,
  // or as much as reading its tag takes.
  QByteArray Head;
  // The bytes from LaterAt on, when reading the tag goes on after a part it leaves out.
  qint64 LaterAt = 0;
  QByteArray Later;
  // The file's last 128 bytes; empty when the file is shorter.
  QByteArray Tail;
  TFd File;

  // What was fetched, with the open file for the rest.
  TID3ByteSource Source() const { return {File.Get(), Size, Head, LaterAt, Later}; }
};

// "Cannot open file" with the file's name and the system's text for error.
QString CannotOpenText(const QString& fileName, int error);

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
  struct TBatch;
  void DropRing();
  void ReadBatch(std::span<const QString> names, std::span<TID3FileBytes* const> files);
  void ReadStarts(TBatch& batch);
  void ReadRest(TBatch& batch);

  std::unique_ptr<TRing> FRing;
  // Whether the last batch came from the disk rather than from the cache.
  bool FFromDisk = false;
  // Whether opening the last batch waited (for a share, say): its reads then wait side by side.
  bool FSlowOpens = false;
};
