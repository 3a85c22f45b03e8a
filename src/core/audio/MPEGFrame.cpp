#include "audio/MPEGFrame.h"

#include <array>

namespace {

// kbit/s by [row][index]; 0 marks free format and the forbidden index alike.
constexpr int kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // V1 L1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // V1 L2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // V1 L3
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // V2 L1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // V2 L2, L3
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

int BitrateRow(TAudioVersion version, int layer) {
  if (version == TAudioVersion::Mpeg1) return layer - 1;
  return layer == 1 ? 3 : 4;
}

int SamplesPerFrame(TAudioVersion version, int layer) {
  if (layer == 1) return 384;
  if (layer == 2) return 1152;
  return version == TAudioVersion::Mpeg1 ? 1152 : 576;
}

constexpr std::array<quint16, 256> ReflectedTable() {
  std::array<quint16, 256> table{};
  for (int i = 0; i < 256; ++i) {
    quint16 crc = quint16(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr std::array<quint16, 256> ForwardTable() {
  std::array<quint16, 256> table{};
  for (int i = 0; i < 256; ++i) {
    quint16 crc = quint16(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<quint16, 256> kReflected = ReflectedTable();
constexpr std::array<quint16, 256> kForward = ForwardTable();

}  // namespace

int TFrameHeader::SideInfoSize() const {
  const bool mono = Channels == TAudioChannels::Mono;
  if (Version == TAudioVersion::Mpeg1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

std::optional<TFrameHeader> DecodeFrameHeader(const uchar* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
  const int bitrateIndex = (h[2] >> 4) & 15, rateIndex = (h[2] >> 2) & 3;
  if (versionBits == 1 || layerBits == 0 || rateIndex == 3) return std::nullopt;
  TFrameHeader header;
  header.Version = versionBits == 3   ? TAudioVersion::Mpeg1
                   : versionBits == 2 ? TAudioVersion::Mpeg2
                                      : TAudioVersion::Mpeg25;
  header.Layer = 4 - layerBits;
  header.Bitrate = kBitrates[BitrateRow(header.Version, header.Layer)][bitrateIndex];
  if (header.Bitrate == 0) return std::nullopt;
  const int divisor = header.Version == TAudioVersion::Mpeg1   ? 1
                      : header.Version == TAudioVersion::Mpeg2 ? 2
                                                               : 4;
  header.SampleRate = kSampleRates[rateIndex] / divisor;
  header.Padded = (h[2] >> 1) & 1;
  header.Protected = (h[1] & 1) == 0;
  header.Channels = static_cast<TAudioChannels>((h[3] >> 6) & 3);
  header.Samples = SamplesPerFrame(header.Version, header.Layer);
  const int bitsPerSecond = header.Bitrate * 1000;
  if (header.Layer == 1) {
    header.Length = (12 * bitsPerSecond / header.SampleRate + (header.Padded ? 1 : 0)) * 4;
  } else {
    const int slotsPerSample = header.Samples / 8;
    header.Length = slotsPerSample * bitsPerSecond / header.SampleRate + (header.Padded ? 1 : 0);
  }
  return header;
}

quint16 FrameCrc16(const uchar* data, qsizetype size, quint16 crc) {
  for (qsizetype i = 0; i < size; ++i) crc = quint16((crc << 8) ^ kForward[(crc >> 8) ^ data[i]]);
  return crc;
}

quint16 LameCrc16(const uchar* data, qsizetype size) {
  quint16 crc = 0;
  for (qsizetype i = 0; i < size; ++i)
    crc = quint16((crc >> 8) ^ kReflected[(crc ^ data[i]) & 0xFF]);
  return crc;
}

int FrameCrcSpan(const TFrameHeader& header) {
  if (!header.Protected || header.Layer != 3) return kMPEGHeaderSize;
  return kMPEGHeaderSize + 2 + header.SideInfoSize();
}

bool FrameCrcMatches(const uchar* frame, const TFrameHeader& header) {
  if (!header.Protected || header.Layer != 3) return true;
  quint16 crc = FrameCrc16(frame + 2, 2);
  crc = FrameCrc16(frame + 6, header.SideInfoSize(), crc);
  return crc == quint16((frame[4] << 8) | frame[5]);
}
