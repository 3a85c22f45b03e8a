#include "id3/ID3TagReads.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kHeaderSize = 10;
constexpr qint64 kFrameHeaderSize = 10;
// Of a picture's body the first bytes hold its MIME type, picture type and description.
constexpr qint64 kPictureKept = 1024;
// Smaller pictures are read whole: leaving them out would spare little.
constexpr qint64 kLeastLeftOut = 4096;

quint32 ClaimedTagSize(QByteArrayView header) {
  quint32 size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<quint8>(header[i]) & 0x7F);
  return size;
}

bool IsFrameIDChar(uchar c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The data of a picture that the first bytes of a tag show to lie ahead: from kPictureKept bytes
// into its frame's body to the body's end. Only a 2.3 or 2.4 tag that a walk over frame headers
// can follow (not unsynchronised as a whole, no extended header) and a picture stored as it
// is (not compressed, encrypted or unsynchronised) qualify; a frame header that looks wrong
// ends the walk.
struct TPictureData {
  qint64 From = 0;
  qint64 To = 0;
  qint64 Length() const { return To - From; }
};

TPictureData FindPictureData(QByteArrayView start, qint64 tagEnd) {
  const auto* bytes = reinterpret_cast<const uchar*>(start.data());
  const int major = bytes[3];
  if ((major != 3 && major != 4) || (bytes[5] & 0xC0)) return {};
  const int shift = major == 4 ? 7 : 8;
  for (qint64 at = kHeaderSize; at + kFrameHeaderSize <= start.size();) {
    const uchar* frame = bytes + at;
    if (!std::all_of(frame, frame + 4, IsFrameIDChar)) return {};
    if (major == 4 && ((frame[4] | frame[5] | frame[6] | frame[7]) & 0x80)) return {};
    const qint64 size = (qint64(frame[4]) << (3 * shift)) | (qint64(frame[5]) << (2 * shift)) |
                        (qint64(frame[6]) << shift) | frame[7];
    const qint64 body = at + kFrameHeaderSize;
    if (body + size > tagEnd) return {};
    if (std::memcmp(frame, "APIC", 4) == 0) {
      const uchar altering = major == 4 ? 0x0F : 0xC0;
      if ((frame[9] & altering) || size < kPictureKept + kLeastLeftOut) return {};
      return {body + kPictureKept, body + size};
    }
    at = body + size;
  }
  return {};
}

}  // namespace

TID3TagReads ID3TagReads(QByteArrayView start, qint64 fileSize) {
  const qint64 got = start.size();
  if (got < kHeaderSize || !start.startsWith("ID3")) return {got};
  // Bounded by what the file holds, not by what its header claims.
  const qint64 wanted =
      std::min<qint64>(ClaimedTagSize(start), std::max<qint64>(fileSize - kHeaderSize, 0));
  // Whether the audio begins where the claim ends decides how much of the file the tag's area is.
  const qint64 look = wanted <= kFirstTagRead ? kAudioAfterTag : 0;
  if (std::min(fileSize, kHeaderSize + std::min(wanted, kFirstTagRead) + look) <= got) return {got};
  const qint64 tagEnd = kHeaderSize + wanted;
  const TPictureData picture = FindPictureData(start, tagEnd);
  if (picture.Length() == 0 || picture.To <= got)
    return {std::min(fileSize, kHeaderSize + std::min(wanted, kFirstTagRead) + look)};
  // What follows the picture, as much as a first read takes.
  const qint64 after = std::min(tagEnd - picture.To, kHeaderSize + kFirstTagRead - picture.From);
  const qint64 laterLength = after + (picture.To + after == tagEnd ? kAudioAfterTag : 0);
  return {std::max(got, picture.From), picture.To, std::min(laterLength, fileSize - picture.To)};
}
