#include "audio/AudioSpan.h"

#include "id3/ID3Header.h"
#include "id3/ID3Stream.h"

#include <QtEndian>

namespace {

constexpr qint64 kID3v2HeaderSize = 10;
constexpr qint64 kID3v1Size = 128;
constexpr qint64 kExtendedID3v1Size = 227;
constexpr qint64 kApeFooterSize = 32;
constexpr qint64 kLyricsMarkerSize = 9;  // LYRICSEND, LYRICS200
constexpr qint64 kLyrics3v1Longest = 5100 + 11 + 9;
// A file's tail rarely holds more than a handful of blocks; a loop of them means bad numbers.
constexpr int kMostTrailers = 16;

bool HasAt(TAudioWindow& window, qint64 position, QByteArrayView text) {
  if (position < 0) return false;
  qint64 held = 0;
  const uchar* bytes = window.At(position, text.size(), held);
  return held == text.size() && QByteArrayView(bytes, held) == text;
}

QByteArray BytesAt(TAudioWindow& window, qint64 position, qint64 count) {
  qint64 held = 0;
  const uchar* bytes = window.At(position, count, held);
  return QByteArray(reinterpret_cast<const char*>(bytes), held);
}

// The size of the APE tag whose footer ends at end, or 0.
qint64 ApeTagSize(TAudioWindow& window, qint64 end) {
  const qint64 footer = end - kApeFooterSize;
  if (!HasAt(window, footer, "APETAGEX")) return 0;
  const QByteArray bytes = BytesAt(window, footer, kApeFooterSize);
  const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + 12);
  const quint32 flags = qFromLittleEndian<quint32>(bytes.constData() + 20);
  const qint64 whole = size + ((flags & 0x80000000u) ? kApeFooterSize : 0);
  return whole >= kApeFooterSize && whole <= end ? whole : 0;
}

// The size of the Lyrics3 block that ends at end, or 0.
qint64 Lyrics3Size(TAudioWindow& window, qint64 end) {
  if (HasAt(window, end - kLyricsMarkerSize, "LYRICS200")) {
    bool number = false;
    const qint64 size = BytesAt(window, end - kLyricsMarkerSize - 6, 6).toLongLong(&number);
    const qint64 whole = size + 6 + kLyricsMarkerSize;
    if (number && whole <= end && HasAt(window, end - whole, "LYRICSBEGIN")) return whole;
    return 0;
  }
  if (!HasAt(window, end - kLyricsMarkerSize, "LYRICSEND")) return 0;
  const qint64 from = std::max<qint64>(end - kLyrics3v1Longest, 0);
  const qsizetype begin = BytesAt(window, from, end - from).lastIndexOf("LYRICSBEGIN");
  return begin < 0 ? 0 : end - (from + begin);
}

// The size of an ID3v2 tag that ends at end with its footer, or 0.
qint64 AppendedID3v2Size(TAudioWindow& window, qint64 end) {
  const qint64 footer = end - kID3v2HeaderSize;
  if (!HasAt(window, footer, "3DI")) return 0;
  QByteArray header = BytesAt(window, footer, kID3v2HeaderSize);
  header.replace(0, 3, "ID3");
  const qint64 whole = ID3v2TagSize(header);
  return whole > 0 && whole <= end ? whole : 0;
}

qint64 TrailerSize(TAudioWindow& window, qint64 end, TAudioSpan& span) {
  if (end >= kID3v1Size && HasAt(window, end - kID3v1Size, "TAG")) {
    ++span.ID3v1Tags;
    span.FirstID3v1At = end - kID3v1Size;
    return kID3v1Size;
  }
  if (end >= kExtendedID3v1Size && HasAt(window, end - kExtendedID3v1Size, "TAG+"))
    return kExtendedID3v1Size;
  if (const qint64 ape = ApeTagSize(window, end)) return ape;
  if (const qint64 lyrics = Lyrics3Size(window, end)) return lyrics;
  return AppendedID3v2Size(window, end);
}

}  // namespace

qint64 ID3v2TagSize(QByteArrayView bytes) {
  if (bytes.size() < kID3v2HeaderSize || !bytes.startsWith("ID3")) return 0;
  // The size is four 7-bit bytes; a set high bit means these are no tag header.
  for (int i = 6; i < 10; ++i)
    if (static_cast<uchar>(bytes[i]) & 0x80) return 0;
  if (static_cast<uchar>(bytes[3]) == 0xFF || static_cast<uchar>(bytes[4]) == 0xFF) return 0;
  TID3Stream stream(bytes.first(kID3v2HeaderSize).toByteArray());
  TID3Header header;
  header.Read(stream);
  if (!header.HasTag()) return 0;
  const bool footer = header.Version() == ive2_4 && (header.Flags() & hfFooterPresent);
  return kID3v2HeaderSize + header.Size() + (footer ? kID3v2HeaderSize : 0);
}

TAudioSpan FindAudioSpan(TAudioWindow& window) {
  TAudioSpan span;
  span.End = window.Size();
  while (span.Start < span.End) {
    const qint64 size = ID3v2TagSize(BytesAt(window, span.Start, kID3v2HeaderSize));
    if (size == 0) break;
    span.Start = std::min(span.Start + size, span.End);
  }
  for (int i = 0; i < kMostTrailers && span.End > span.Start; ++i) {
    const qint64 size = TrailerSize(window, span.End, span);
    if (size == 0) break;
    span.End = std::max(span.End - size, span.Start);
  }
  return span;
}
