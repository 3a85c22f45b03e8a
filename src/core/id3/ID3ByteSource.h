#pragma once

#include <QByteArray>

// The bytes of one file as a tag reader sees them: what was fetched ahead (the file's first
// bytes, and perhaps a range further on), and the open file for whatever else it asks for.
// Reads that go on from the first bytes are kept with them, so that a reader that looks at a
// part twice reads it from the file once.
class TID3ByteSource {
 public:
  TID3ByteSource() = default;
  // Reads from the open file fd of size bytes, which stays the caller's to close; start holds
  // the file's first bytes, later the bytes from laterAt on.
  TID3ByteSource(int fd, qint64 size, QByteArray start = {}, qint64 laterAt = 0,
                 QByteArray later = {});
  // The bytes themselves, as a whole file.
  explicit TID3ByteSource(QByteArray whole);

  qint64 Size() const { return FSize; }
  // Whether the bytes from offset on are at hand without reading the file.
  bool Holds(qint64 offset, qint64 length) const;
  // The bytes from offset when they are at hand, else none.
  QByteArray Held(qint64 offset, qint64 length) const;
  // Up to length bytes from offset: fewer at the end of the file or when the file cannot be
  // read.
  QByteArray ReadAt(qint64 offset, qint64 length);
  // The first bytes at hand end here; up to LaterAt nothing more was fetched.
  qint64 StartEnd() const { return FStart.size(); }
  // Where the range fetched beyond the first bytes starts; StartEnd() when there is none.
  qint64 LaterAt() const { return FLater.isEmpty() ? StartEnd() : FLaterAt; }
  qint64 LaterEnd() const { return LaterAt() + FLater.size(); }

 private:
  int FFd = -1;
  qint64 FSize = 0;
  QByteArray FStart;
  qint64 FLaterAt = 0;
  QByteArray FLater;
};
