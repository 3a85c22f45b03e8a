#pragma once

#include "components/FileReplace.h"

#include <QByteArray>
#include <QString>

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
  // The 10-byte header and as much of the tag as the header claims, bounded by the file and by
  // kFirstTagRead (just the header, or less, without a tag).
  QByteArray Head;
  // The tag bytes after the header that the header claims, bounded by the file.
  qint64 TagWanted = 0;
  // The file's last 128 bytes; empty when the file is shorter.
  QByteArray Tail;
};

// Most tags fit; a cover of a few hundred kilobytes takes a second read by the tag reader.
inline constexpr qint64 kFirstTagRead = 262144;

// Fills bytes from the file. False when it cannot be opened or read (Error tells why) or is not
// a regular file (Error 0).
bool ReadID3FileBytes(const QString& fileName, TID3FileBytes& bytes);
