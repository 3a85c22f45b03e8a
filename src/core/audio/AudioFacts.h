#pragma once

#include "audio/InfoHeader.h"
#include "audio/MPEGFrame.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// The bytes of audio the facts are read from: the first frame, the info header in it and the
// start of the next frame fit in them, unless junk comes first.
inline constexpr qsizetype kAudioFactsBytes = 4096;

// The first position from from on where a frame starts that the bytes vouch for: the next
// frame's header of the same stream follows it, or it ends right at audioEnd (counted from
// data; it may lie past size), or it holds an info header. With stream, only frames of that
// stream count. -1 when there is none in [from, last].
qsizetype FindFrame(const uchar* data, qsizetype size, qsizetype from, qsizetype last,
                    qint64 audioEnd, const TFrameHeader* stream = nullptr);

// What the audio is, as players show it.
struct TAudioFacts {
  qint64 DurationMs = 0;
  int Bitrate = 0;  // kbit/s; for VBR and ABR the average
  TAudioMode Mode = TAudioMode::CBR;
  int SampleRate = 0;
  TAudioChannels Channels = TAudioChannels::Stereo;
  QString Encoder;  // the LAME tag's version text, or empty
  TAudioVersion Version = TAudioVersion::Mpeg1;
  int Layer = 3;

  bool operator==(const TAudioFacts&) const = default;
};

// The facts from the first bytes of the audio (where the ID3v2 tag ends; kAudioFactsBytes of
// them suffice) and the audio's size (from there to the file's end, less the tags behind it).
// Without an info header the stream counts as constant, and its length follows from its size.
// Nothing when the bytes hold no frame.
std::optional<TAudioFacts> ReadAudioFacts(QByteArrayView audio, qint64 audioSize);

// The texts the list shows.
QString AudioModeText(TAudioMode mode);
QString AudioChannelsText(TAudioChannels channels);
// m:ss, or h:mm:ss from an hour on.
QString AudioDurationText(qint64 milliseconds);
