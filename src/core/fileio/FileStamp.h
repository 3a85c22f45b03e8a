#pragma once

#include "prompts/FileFailure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

struct stat;

// What a file was when it was read. Any write shows in the change time, which, unlike the
// modification time, no program can set back; two writes within one tick of the file system's
// clock show in the digest of the bytes that hold the tags.
struct TFileStamp {
  dev_t Device = 0;
  ino_t Inode = 0;
  qint64 Size = -1;
  qint64 Modified = 0;  // nanoseconds since the epoch
  qint64 Changed = 0;
  // How many of the file's first bytes the digest covers; it always covers the last 128.
  qint64 DigestLength = 0;
  quint64 Digest = 0;

  bool IsValid() const { return Inode != 0; }
  bool operator==(const TFileStamp&) const = default;
  // The same file with the same size and times: no write since, but for two writes within one
  // tick of the clock, which only the digest tells.
  bool SameStat(const TFileStamp& other) const {
    return Device == other.Device && Inode == other.Inode && Size == other.Size &&
           Modified == other.Modified && Changed == other.Changed;
  }
};

inline constexpr qint64 kStampDigestLength = 4096;
inline constexpr qint64 kStampTailLength = 128;

// The times, size and identity of a stat result; no digest yet.
TFileStamp StampFromStat(const struct stat& st);
// start: the file's first bytes (at least DigestLength of them, unless the file is shorter);
// tail: its last 128 bytes, empty when it is shorter.
void SetStampDigest(TFileStamp& stamp, QByteArrayView start, QByteArrayView tail);
// Reads what the digest needs (nothing with a negative length: no digest); invalid when the
// file cannot be looked at.
TFileStamp StampOfFile(int fd, qint64 digestLength = kStampDigestLength);
TFileStamp StampOfFile(const QString& path, qint64 digestLength = kStampDigestLength);

// A multiply-and-rotate hash over 8-byte words, the same in every run (Qt's hashes are not).
quint64 StableHash(QByteArrayView bytes, quint64 hash);

// Gives the file its modification time back, to the nanosecond, and checks that it took: no
// failure when it did, else one of kind TimeNotKept. The access time is set to what it is: a
// driver may ignore a change that names the modification time alone (exFAT through FUSE does),
// and the file would keep the time of the write without a word.
TReason SetModifiedTime(int fd, qint64 modified);
TReason SetModifiedTime(const QString& path, qint64 modified);
