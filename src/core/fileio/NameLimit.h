#pragma once

#include <QString>

// How long a name the file system of a folder takes. Linux file systems count the bytes of the
// encoded name; FAT, exFAT and NTFS count UTF-16 units, whatever the name's bytes. The FAT32
// driver reached through FUSE takes plain ASCII names only, and deletes a file whose rename
// to any other name fails.
struct TNameLimit {
  int MaxBytes = 255;  // 0: no limit on the bytes
  int MaxUnits = 255;  // 0: no limit on the UTF-16 units
  bool AsciiOnly = false;

  bool operator==(const TNameLimit&) const = default;
};

// The limit of the file system that holds folder; the strictest usual one when that cannot
// be told.
TNameLimit NameLimitOf(const QString& folder);
// 0 when the folder's file system takes name, else the error a rename to it would end in
// (ENAMETOOLONG, or EILSEQ for letters the file system cannot hold).
int NameRefusal(const QString& name, const TNameLimit& limit);
// Whether a name of this many UTF-8 bytes is short enough for every file system: no look at the
// folder is needed for it.
inline bool FitsEveryLengthLimit(qsizetype utf8Bytes) { return utf8Bytes <= 255; }
