#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstdint>

enum TMPEGChannelMode : std::uint8_t { mcStereo, mcJointStereo, mcDualChannel, mcMono };
enum TMPEGLayer : std::uint8_t { mlNotDefined, mlLayerIII, mlLayerII, mlLayerI };
enum TMPEGVersion : std::uint8_t { mvVersion25, mvReserved, mvVersion2, mvVersion1 };

// Length in bytes of the MPEG audio frame whose header starts at header (4 bytes), or 0 when
// the bytes are no valid frame header (free format counts as invalid: its length is unknown).
int MPEGFrameLength(const uchar* header);
// Whether MPEG audio begins at offset, or within a short window after it: a valid frame
// header followed by a second one of the same stream (or by the end of the audio). Random
// bytes pass the first test now and then; two frames in a row they practically never do.
bool HasMPEGAudio(const QByteArray& bytes, qint64 offset, qint64* foundAt = nullptr);
bool HasMPEGAudio(int fd, qint64 offset, qint64* foundAt = nullptr);

// What a reader took of a file already: its size, its last bytes (the whole file when it is
// shorter than 128 bytes) and its first bytes.
struct TFileBytesTaken {
  qint64 Size = -1;
  QByteArray Tail;
  QByteArray Start;
};
// The same search, reading of the file only what the bytes taken lack.
bool HasMPEGAudio(int fd, qint64 offset, const TFileBytesTaken& taken, qint64* foundAt = nullptr);

// What the first MPEG audio frame behind the tag (and a Xing or Info header in it) tells about
// the audio: format, bit rate, length.
class TID3FileInfo {
 public:
  void Reset() { *this = TID3FileInfo(); }
  // Searches the audio from offset on; the information stays invalid when there is none.
  void Read(QIODevice& file, qint64 offset);

  bool IsValid() const {
    return FHeaderFoundAt >= 0 && FLayer != mlNotDefined && FVersion != mvReserved;
  }
  int Bitrate() const { return FBitrate; }  // kbit/s; -2 free format, -1 invalid
  qint64 FrameCount() const { return FFrameCount; }
  qint64 HeaderFoundAt() const { return FHeaderFoundAt; }
  bool IsVBR() const { return FIsVBR; }
  TMPEGLayer Layer() const { return FLayer; }
  double LengthInSec() const { return FLengthInSec; }
  int SamplingRateFrequency() const { return FSamplingRateFrequency; }
  TMPEGVersion Version() const { return FVersion; }

 private:
  void Decode(const QByteArray& frame);
  int SampleCoefficient() const;

  qint64 FAudioSize = 0;
  int FBitrate = 0;
  TMPEGChannelMode FChannelMode = mcStereo;
  qint64 FFileSize = 0;
  qint64 FFrameCount = 0;
  qint64 FFrameLengthInBytes = 0;
  bool FHasID3v1Tag = false;
  qint64 FHeaderFoundAt = -1;
  bool FIsVBR = false;
  TMPEGLayer FLayer = mlNotDefined;
  double FLengthInSec = 0;
  int FPaddingLength = 0;
  int FSamplingRateFrequency = 0;
  TMPEGVersion FVersion = mvReserved;
  bool FPadded = false;
  qint64 FXingAudioSize = 0;
};
