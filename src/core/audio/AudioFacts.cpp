#include "audio/AudioFacts.h"

#include <cmath>

namespace {

bool Confirmed(const uchar* data, qsizetype size, qsizetype at, const TFrameHeader& header,
               qint64 audioEnd) {
  const qint64 next = at + header.Length;
  if (next == audioEnd) return true;
  if (next + kMPEGHeaderSize <= size) {
    const auto following = DecodeFrameHeader(data + next);
    if (following && following->SameStream(header)) return true;
  }
  return ReadInfoHeader(data + at, size - at, header).has_value();
}

}  // namespace

qsizetype FindFrame(const uchar* data, qsizetype size, qsizetype from, qsizetype last,
                    qint64 audioEnd, const TFrameHeader* stream) {
  last = std::min(last, size - kMPEGHeaderSize);
  for (qsizetype at = from; at <= last; ++at) {
    if (data[at] != 0xFF) continue;
    const auto header = DecodeFrameHeader(data + at);
    if (!header || (stream && !header->SameStream(*stream))) continue;
    if (Confirmed(data, size, at, *header, audioEnd)) return at;
  }
  return -1;
}

std::optional<TAudioFacts> ReadAudioFacts(QByteArrayView audio, qint64 audioSize) {
  const auto* data = reinterpret_cast<const uchar*>(audio.data());
  const qsizetype size = std::min<qint64>(audio.size(), audioSize);
  const qsizetype at = FindFrame(data, size, 0, size, audioSize);
  if (at < 0) return std::nullopt;
  const TFrameHeader header = *DecodeFrameHeader(data + at);
  TAudioFacts facts;
  facts.SampleRate = header.SampleRate;
  facts.Channels = header.Channels;
  facts.Version = header.Version;
  facts.Layer = header.Layer;
  facts.Bitrate = header.Bitrate;
  const qint64 streamBytes = audioSize - at;
  const auto info = ReadInfoHeader(data + at, size - at, header);
  if (!info || info->Frames <= 0) {
    facts.DurationMs = streamBytes * 8 / header.Bitrate;
    if (info) facts.Mode = info->Mode();
    return facts;
  }
  facts.Mode = info->Mode();
  facts.Encoder = info->Encoder;
  const double seconds = double(info->Frames) * header.Samples / header.SampleRate;
  facts.DurationMs = std::llround(seconds * 1000);
  if (facts.Mode != TAudioMode::CBR) {
    const qint64 bytes = info->Bytes > 0 ? info->Bytes : streamBytes;
    facts.Bitrate = int(std::lround(bytes * 8 / seconds / 1000));
  }
  return facts;
}

QString AudioModeText(TAudioMode mode) {
  switch (mode) {
    case TAudioMode::VBR:
      return QStringLiteral("VBR");
    case TAudioMode::ABR:
      return QStringLiteral("ABR");
    default:
      return QStringLiteral("CBR");
  }
}

QString AudioChannelsText(TAudioChannels channels) {
  switch (channels) {
    case TAudioChannels::JointStereo:
      return QStringLiteral("Joint Stereo");
    case TAudioChannels::Dual:
      return QStringLiteral("Dual Channel");
    case TAudioChannels::Mono:
      return QStringLiteral("Mono");
    default:
      return QStringLiteral("Stereo");
  }
}

QString AudioDurationText(qint64 milliseconds) {
  const qint64 seconds = (milliseconds + 500) / 1000;
  const QString ss = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
  if (seconds < 3600) return QStringLiteral("%1:%2").arg(seconds / 60).arg(ss);
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(ss);
}
