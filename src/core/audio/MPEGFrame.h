#pragma once

#include <QtGlobal>

#include <cstdint>
#include <optional>

enum class TAudioVersion : std::uint8_t { Mpeg1, Mpeg2, Mpeg25 };
enum class TAudioChannels : std::uint8_t { Stereo, JointStereo, Dual, Mono };

// The longest frame any header can describe: layer II at 160 kbit/s and 8 kHz, padded.
inline constexpr int kLongestMPEGFrame = 2881;
inline constexpr int kMPEGHeaderSize = 4;

// The four bytes that open an MPEG audio frame, decoded.
struct TFrameHeader {
  TAudioVersion Version = TAudioVersion::Mpeg1;
  int Layer = 3;       // 1, 2 or 3
  int Bitrate = 0;     // kbit/s
  int SampleRate = 0;  // Hz
  bool Padded = false;
  bool Protected = false;  // a CRC-16 follows the header
  TAudioChannels Channels = TAudioChannels::Stereo;
  int Length = 0;   // bytes of the whole frame, header included
  int Samples = 0;  // per channel

  // Layer III only: the bytes of side information after the header and its CRC.
  int SideInfoSize() const;
  // Frames of one stream share version, layer and sample rate; the rest may change from frame
  // to frame.
  bool SameStream(const TFrameHeader& other) const {
    return Version == other.Version && Layer == other.Layer && SampleRate == other.SampleRate;
  }
};

// The header at bytes (four of them), or nothing when they are none. Free format counts as
// none: its frame length is written nowhere.
std::optional<TFrameHeader> DecodeFrameHeader(const uchar* bytes);

// CRC-16 with the polynomial 0x8005, most significant bit first, as MPEG audio frames use it.
quint16 FrameCrc16(const uchar* data, qsizetype size, quint16 crc = 0xFFFF);
// The same polynomial reflected, from 0, as the LAME tag uses it.
quint16 LameCrc16(const uchar* data, qsizetype size);

// Whether a protected layer III frame's CRC matches the header and side information it covers;
// frame holds at least the header, the CRC and the side information. Frames without a CRC, and
// layers I and II (whose protected bits depend on the bit allocation), pass.
bool FrameCrcMatches(const uchar* frame, const TFrameHeader& header);
// The bytes of a frame FrameCrcMatches reads.
int FrameCrcSpan(const TFrameHeader& header);
