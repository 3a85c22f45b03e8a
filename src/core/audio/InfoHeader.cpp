#include "audio/InfoHeader.h"

#include <QByteArrayView>
#include <QtEndian>

#include <initializer_list>

namespace {

constexpr int kVbriAt = kMPEGHeaderSize + 32;
constexpr int kLameVersionSize = 9;
// From the version text to the tag's CRC.
constexpr int kLameCrcAt = 34;
// The CRC covers the frame's first 190 bytes: in a stereo MPEG-1 frame exactly those before
// it. In other frames it lies among them and counts as zero, as the bytes past a frame shorter
// than that do; some encoders cover only the bytes before it there, and either is taken.
constexpr qsizetype kLameCrcSpan = 190;

// Encoders that write the LAME tag with its CRC; others use the bytes there as they like.
bool IsLameVersionText(QByteArrayView text) {
  for (const char* prefix : {"LAME", "Lavc", "Lavf", "L3.99"})
    if (text.startsWith(prefix)) return true;
  return false;
}

QString VersionText(const uchar* bytes) {
  QByteArray text(reinterpret_cast<const char*>(bytes), kLameVersionSize);
  const qsizetype end = text.indexOf('\0');
  if (end >= 0) text.truncate(end);
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return QString();
  return QString::fromLatin1(text).trimmed();
}

void ReadLameTag(const uchar* frame, qsizetype size, qsizetype at, TInfoHeader& info) {
  if (at + kLameCrcAt + 2 > size) return;
  const QByteArrayView text(frame + at, kLameVersionSize);
  if (!IsLameVersionText(text)) return;
  info.HasLameTag = true;
  info.LameTagAt = at;
  info.Encoder = VersionText(frame + at);
  info.LameMethod = frame[at + kLameVersionSize] & 0x0F;
  const quint16 stored = qFromBigEndian<quint16>(frame + at + kLameCrcAt);
  info.LameCrcMatches = LameCrc16(frame, at + kLameCrcAt) == stored;
  if (!info.LameCrcMatches && at + kLameCrcAt < kLameCrcSpan) {
    QByteArray covered(reinterpret_cast<const char*>(frame), std::min(size, kLameCrcSpan));
    covered.resize(kLameCrcSpan, '\0');
    covered[at + kLameCrcAt] = covered[at + kLameCrcAt + 1] = '\0';
    info.LameCrcMatches =
        LameCrc16(reinterpret_cast<const uchar*>(covered.constData()), kLameCrcSpan) == stored;
  }
}

std::optional<TInfoHeader> ReadXing(const uchar* frame, qsizetype size, qsizetype at) {
  if (at + 8 > size) return std::nullopt;
  const QByteArrayView id(frame + at, 4);
  if (id != "Xing" && id != "Info") return std::nullopt;
  TInfoHeader info;
  info.Kind = id == "Info" ? TInfoHeader::TKind::Info : TInfoHeader::TKind::Xing;
  const quint32 flags = qFromBigEndian<quint32>(frame + at + 4);
  qsizetype next = at + 8;
  for (const quint32 flag : {1u, 2u}) {
    if (!(flags & flag)) continue;
    if (next + 4 > size) return info;
    (flag == 1 ? info.Frames : info.Bytes) = qFromBigEndian<quint32>(frame + next);
    next += 4;
  }
  info.HasToc = flags & 4;
  next += (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
  ReadLameTag(frame, size, next, info);
  return info;
}

std::optional<TInfoHeader> ReadVbri(const uchar* frame, qsizetype size) {
  if (kVbriAt + 18 > size || QByteArrayView(frame + kVbriAt, 4) != "VBRI") return std::nullopt;
  TInfoHeader info;
  info.Kind = TInfoHeader::TKind::VBRI;
  info.Bytes = qFromBigEndian<quint32>(frame + kVbriAt + 10);
  info.Frames = qFromBigEndian<quint32>(frame + kVbriAt + 14);
  info.HasToc = true;
  return info;
}

}  // namespace

TAudioMode TInfoHeader::Mode() const {
  if (HasLameTag) {
    if (LameMethod == 1 || LameMethod == 8) return TAudioMode::CBR;
    if (LameMethod == 2 || LameMethod == 9) return TAudioMode::ABR;
    if (LameMethod >= 3 && LameMethod <= 6) return TAudioMode::VBR;
  }
  return Kind == TKind::Info ? TAudioMode::CBR : TAudioMode::VBR;
}

std::optional<TInfoHeader> ReadInfoHeader(const uchar* frame, qsizetype available,
                                          const TFrameHeader& header) {
  const qsizetype size = std::min<qsizetype>(available, header.Length);
  if (header.Layer == 3) {
    const int plain = kMPEGHeaderSize + header.SideInfoSize();
    // Behind a CRC, encoders differ on whether the header moves by its two bytes.
    for (const int at : {plain + (header.Protected ? 2 : 0), plain}) {
      if (auto xing = ReadXing(frame, size, at)) return xing;
    }
  }
  return ReadVbri(frame, size);
}
