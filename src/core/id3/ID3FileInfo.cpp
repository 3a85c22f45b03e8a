#include "id3/ID3FileInfo.h"

#include "components/PosixFile.h"

#include <QtEndian>

#include <unistd.h>
#include <cerrno>

namespace {

constexpr qint64 kSearchChunk = 3840;
constexpr int kFrameSample = 52;

// kbit/s by [row][index]; -2 free format, -1 invalid.
constexpr int kBitrates[5][16] = {
    {-2, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},  // V1 L1
    {-2, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},     // V1 L2
    {-2, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},      // V1 L3
    {-2, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},     // V2 L1
    {-2, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},          // V2 L2, L3
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

// Position of the first FF followed by a byte above DF at or after offset, or -1.
qint64 FindFrameStart(QIODevice& file, qint64 offset) {
  if (offset >= file.size() || !file.seek(offset)) return -1;
  bool previousFF = false;
  qint64 position = offset;
  while (true) {
    const QByteArray chunk = file.read(kSearchChunk);
    if (chunk.isEmpty()) return -1;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
      const uchar byte = chunk[i];
      if (previousFF && byte > 0xDF) return position + i - 1;
      previousFF = byte == 0xFF;
    }
    position += chunk.size();
  }
}

constexpr qint64 kAudioSearchWindow = 32768;
// The longest frame there is: layer II at 160 kbit/s and 8 kHz, padded.
constexpr qint64 kLongestFrame = 2881;

// The fields two frames of one stream share: version, layer and sampling rate.
bool SameStream(const uchar* a, const uchar* b) {
  return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

}  // namespace

int MPEGFrameLength(const uchar* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  const int bitrateIndex = (h[2] >> 4) & 15, rateIndex = (h[2] >> 2) & 3;
  if (version == mvReserved || layer == mlNotDefined || bitrateIndex == 0 || bitrateIndex == 15 ||
      rateIndex == 3)
    return 0;
  const int layerRow = layer == mlLayerI ? 0 : (layer == mlLayerII ? 1 : 2);
  const int row = version == mvVersion1 ? layerRow : (layer == mlLayerI ? 3 : 4);
  const int bitrate = kBitrates[row][bitrateIndex] * 1000;
  const int divisor = version == mvVersion1 ? 1 : (version == mvVersion2 ? 2 : 4);
  const int rate = kSampleRates[rateIndex] / divisor;
  const bool padded = (h[2] >> 1) & 1;
  if (layer == mlLayerI) return (12 * bitrate / rate + (padded ? 1 : 0)) * 4;
  // Layer III of versions 2 and 2.5 holds half the samples per frame.
  const int coefficient = (layer == mlLayerIII && version != mvVersion1) ? 72 : 144;
  return coefficient * bitrate / rate + (padded ? 1 : 0);
}

namespace {

// audioEnd: where the audio ends when that lies within the bytes (the file's end, or an ID3v1
// tag), else -1. Frame starts are looked for in the searched bytes after offset.
bool FindMPEGAudio(const uchar* data, qint64 size, qint64 offset, qint64 audioEnd, qint64* foundAt,
                   qint64 searched = kAudioSearchWindow) {
  const qint64 last = std::min(offset + searched, size - 4);
  for (qint64 p = offset; p <= last; ++p) {
    const int length = MPEGFrameLength(data + p);
    if (length == 0) continue;
    const qint64 next = p + length;
    const bool followed =
        next + 4 <= size && MPEGFrameLength(data + next) && SameStream(data + p, data + next);
    if (followed || next == audioEnd) {
      if (foundAt) *foundAt = p;
      return true;
    }
  }
  return false;
}

qint64 AudioEnd(const QByteArray& tail, qint64 tailStart) {
  const qint64 size = tail.size();
  const bool id3v1 = size >= 128 && tail.sliced(size - 128, 3) == "TAG";
  return tailStart + size - (id3v1 ? 128 : 0);
}

}  // namespace

bool HasMPEGAudio(const QByteArray& bytes, qint64 offset, qint64* foundAt) {
  return FindMPEGAudio(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), offset,
                       AudioEnd(bytes, 0), foundAt);
}

bool HasMPEGAudio(int fd, qint64 offset, qint64* foundAt) {
  TFileBytesTaken taken;
  taken.Size = ::lseek(fd, 0, SEEK_END);
  if (taken.Size < 0 || offset >= taken.Size) return false;
  const qint64 tailStart = std::max<qint64>(taken.Size - 128, 0);
  taken.Tail = ReadAt(fd, tailStart, taken.Size - tailStart);
  return HasMPEGAudio(fd, offset, taken, foundAt);
}

bool HasMPEGAudio(int fd, qint64 offset, const TFileBytesTaken& taken, qint64* foundAt) {
  const qint64 fileSize = taken.Size;
  if (fileSize < 0 || offset >= fileSize) return false;
  const qint64 tailStart = std::max<qint64>(fileSize - 128, 0);
  const qint64 audioEnd = AudioEnd(taken.Tail, tailStart) - offset;
  // The audio nearly always starts right where the tag ends: a small read settles it, and only
  // a file with something else there is searched further.
  for (const qint64 window :
       {qint64(2 * kLongestFrame + 8), kAudioSearchWindow + kLongestFrame + 4}) {
    const qint64 wanted = std::min(window, fileSize - offset);
    const QByteArray bytes = offset + wanted <= taken.Start.size()
                                 ? taken.Start.mid(offset, wanted)
                                 : ReadAt(fd, offset, window);
    // Where the file ends inside the window, all of it is searched; else only as far as a
    // frame found there can still be followed by the next one.
    const bool whole = bytes.size() < window;
    const qint64 searched = whole ? kAudioSearchWindow : window - kLongestFrame - 4;
    qint64 at = -1;
    if (FindMPEGAudio(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), 0, audioEnd,
                      &at, searched)) {
      if (foundAt) *foundAt = offset + at;
      return true;
    }
    if (whole) return false;
  }
  return false;
}

int TID3FileInfo::SampleCoefficient() const {
  const int base = FLayer == mlLayerI ? 48000 : 144000;
  return FVersion == mvVersion1 ? base : base / 2;
}

void TID3FileInfo::Decode(const QByteArray& frame) {
  const uchar h1 = frame[1], h2 = frame[2], h3 = frame[3];
  FVersion = static_cast<TMPEGVersion>((h1 >> 3) & 3);
  FLayer = static_cast<TMPEGLayer>((h1 >> 1) & 3);
  FChannelMode = static_cast<TMPEGChannelMode>((h3 >> 6) & 3);
  FPadded = (h2 >> 1) & 1;
  FPaddingLength = FPadded ? (FLayer == mlLayerI ? 4 : 1) : 0;

  if (FLayer == mlNotDefined || FVersion == mvReserved) return;
  const int layerRow = FLayer == mlLayerI ? 0 : (FLayer == mlLayerII ? 1 : 2);
  const int row = FVersion == mvVersion1 ? layerRow : (FLayer == mlLayerI ? 3 : 4);
  FBitrate = kBitrates[row][(h2 >> 4) & 15];
  const int rateIndex = (h2 >> 2) & 3;
  if (rateIndex < 3) {
    const int divisor = FVersion == mvVersion1 ? 1 : (FVersion == mvVersion2 ? 2 : 4);
    FSamplingRateFrequency = kSampleRates[rateIndex] / divisor;
  }

  const bool mono = FChannelMode == mcMono;
  const int xingOffset = FVersion == mvVersion1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
  const QByteArray tag = frame.mid(xingOffset, 4);
  if (tag != "Xing" && tag != "Info") return;
  FIsVBR = true;
  const auto* p = reinterpret_cast<const uchar*>(frame.constData() + xingOffset + 4);
  if (frame.size() < xingOffset + 16) return;
  const quint32 flags = qFromBigEndian<quint32>(p);
  qsizetype field = 4;
  if (flags & 1) {
    FFrameCount = qFromBigEndian<quint32>(p + field);
    field += 4;
  }
  if (flags & 2) FXingAudioSize = qFromBigEndian<quint32>(p + field);
}

void TID3FileInfo::Read(QIODevice& file, qint64 offset) {
  Reset();
  FFileSize = file.size();
  const qint64 start = FindFrameStart(file, offset);
  if (start < 0 || !file.seek(start)) return;
  const QByteArray frame = file.read(kFrameSample);
  if (frame.size() < 4) return;
  FHeaderFoundAt = start;
  Decode(frame);

  if (FXingAudioSize == 0 && FFileSize >= 128 && file.seek(FFileSize - 128))
    FHasID3v1Tag = file.read(3) == "TAG";
  FAudioSize = FXingAudioSize > 0 ? FXingAudioSize : FFileSize - start - (FHasID3v1Tag ? 128 : 0);
  if (!IsValid() || FSamplingRateFrequency == 0) return;

  if (FFrameCount > 0) {
    FFrameLengthInBytes = FAudioSize / FFrameCount;
    FBitrate = static_cast<int>(FFrameLengthInBytes * FSamplingRateFrequency / SampleCoefficient());
    if (FBitrate > 0) FLengthInSec = FAudioSize * 8.0 / (FBitrate * 1000.0);
  } else if (FBitrate > 0) {
    FLengthInSec = FAudioSize * 8.0 / (FBitrate * 1000.0);
    FFrameLengthInBytes =
        qint64(SampleCoefficient()) * FBitrate / FSamplingRateFrequency + FPaddingLength;
    if (FFrameLengthInBytes > 0) FFrameCount = FAudioSize / FFrameLengthInBytes;
  }
}
