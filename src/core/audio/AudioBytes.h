#pragma once

#include "components/PosixFile.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Where the audio check reads from: a file, or bytes in memory for the tests.
class IAudioBytes {
 public:
  virtual ~IAudioBytes() = default;
  virtual qint64 Size() const = 0;
  // Up to count bytes from position into into; fewer at the end, -1 on an error.
  virtual qint64 ReadAt(qint64 position, char* into, qint64 count) = 0;
};

// A file opened read-only, read from front to back.
class TAudioFile : public IAudioBytes {
 public:
  // False (with Error) when the file cannot be opened or is no regular file.
  bool Open(const QString& fileName);
  int Error() const { return FError; }
  qint64 Size() const override { return FSize; }
  qint64 ReadAt(qint64 position, char* into, qint64 count) override;

 private:
  TFd FFd;
  qint64 FSize = 0;
  int FError = 0;
};

class TAudioMemory : public IAudioBytes {
 public:
  explicit TAudioMemory(QByteArray bytes) : FBytes(std::move(bytes)) {}
  qint64 Size() const override { return FBytes.size(); }
  qint64 ReadAt(qint64 position, char* into, qint64 count) override;

 private:
  QByteArray FBytes;
};

// A bounded view that slides over a source: asking for bytes outside it refills it from the
// asked position on, so a walk from front to back reads each byte about once.
class TAudioWindow {
 public:
  static constexpr qint64 kDefaultCapacity = 256 * 1024;

  explicit TAudioWindow(IAudioBytes& source, qint64 capacity = kDefaultCapacity);
  qint64 Size() const { return FSize; }
  // The bytes from position on; held tells how many are there: want of them, fewer only at
  // the source's end or after a read error. want is at most the capacity.
  const uchar* At(qint64 position, qint64 want, qint64& held);
  // The position of the first read that failed, or -1.
  qint64 FailedAt() const { return FFailedAt; }

 private:
  IAudioBytes& FSource;
  qint64 FSize;
  std::unique_ptr<uchar[]> FBuffer;
  qint64 FCapacity;
  qint64 FStart = 0;
  qint64 FHeld = 0;
  qint64 FFailedAt = -1;
};
