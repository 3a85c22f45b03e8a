#pragma once

#include "audio/MPEGFrame.h"

#include <QString>

#include <cstdint>
#include <optional>

enum class TAudioMode : std::uint8_t { CBR, VBR, ABR };

// What an encoder writes into the first frame of a stream in place of audio: a Xing or Info
// header (LAME and those after it add the LAME tag behind it) or a VBRI header.
struct TInfoHeader {
  enum class TKind : std::uint8_t { Xing, Info, VBRI };
  TKind Kind = TKind::Xing;
  qint64 Frames = -1;  // -1 when the header leaves the count out
  qint64 Bytes = -1;
  bool HasToc = false;
  // The LAME tag's fields, when there is one.
  bool HasLameTag = false;
  QString Encoder;     // the version text, such as "LAME3.100"
  int LameMethod = 0;  // 1 and 8 CBR, 2 and 9 ABR, 3 to 6 VBR, 0 unknown
  bool LameCrcMatches = true;
  qint64 LameTagAt = -1;  // within the frame

  // Info says constant, Xing and VBRI variable; the LAME tag tells ABR from VBR.
  TAudioMode Mode() const;
};

// The header in the frame, when it holds one; frame holds available bytes of it (the whole
// frame, or as much of it as was read).
std::optional<TInfoHeader> ReadInfoHeader(const uchar* frame, qsizetype available,
                                          const TFrameHeader& header);
