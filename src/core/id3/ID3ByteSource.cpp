/*
 * Serves byte ranges of one file from a prefetched first range and an optional later range, and
 * reads the open descriptor for anything else. A read that goes on from the first bytes is
 * appended to them. Once the first bytes reach the later range's start, the later range is
 * dropped, so the two never overlap.
 */
#include "id3/ID3ByteSource.h"

#include "components/PosixFile.h"

#include <algorithm>

TID3ByteSource::TID3ByteSource(int fd, qint64 size, QByteArray start, qint64 laterAt,
                               QByteArray later)
    : FFd(fd),
      FSize(std::max<qint64>(size, 0)),
      FStart(std::move(start)),
      FLaterAt(laterAt),
      FLater(std::move(later)) {
  // A later range that starts inside the first bytes is dropped at once.
  if (FLaterAt < FStart.size()) FLater.clear();
}

// Without a descriptor, ReadAt never touches a file.
TID3ByteSource::TID3ByteSource(QByteArray whole) : FSize(whole.size()), FStart(std::move(whole)) {}

bool TID3ByteSource::Holds(qint64 offset, qint64 length) const {
  if (offset < 0 || length < 0) return false;
  const qint64 end = offset + length;
  if (end <= FStart.size()) return true;
  // The whole range must lie in one buffer; a range that spans both is not held.
  return !FLater.isEmpty() && offset >= FLaterAt && end <= FLaterAt + FLater.size();
}

QByteArray TID3ByteSource::Held(qint64 offset, qint64 length) const {
  if (!Holds(offset, length)) return {};
  if (offset + length <= FStart.size()) return FStart.mid(offset, length);
  return FLater.mid(offset - FLaterAt, length);
}

QByteArray TID3ByteSource::ReadAt(qint64 offset, qint64 length) {
  if (offset < 0 || offset >= FSize) return {};
  // With FSize 100, offset 90 and length 50, the length becomes 10.
  length = std::clamp<qint64>(length, 0, FSize - offset);
  if (Holds(offset, length)) return Held(offset, length);
  // Without a descriptor, only the first bytes can answer.
  if (FFd < 0) return FStart.mid(offset, length);
  // A read past the first bytes' end would leave a gap, so it is read directly and not kept.
  if (offset > FStart.size()) return ::ReadAt(FFd, offset, length);
  // What follows the first bytes joins them; once they reach the later range, it is theirs.
  FStart += ::ReadAt(FFd, FStart.size(), offset + length - FStart.size());
  if (FStart.size() > FLaterAt) FLater.clear();
  return FStart.mid(offset, length);
}
