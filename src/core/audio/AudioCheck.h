#pragma once

#include "audio/AudioBytes.h"

#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>

enum class TAudioProblemKind : std::uint8_t {
  Unreadable,       // the file could not be opened or read
  NoAudio,          // no MPEG audio frame anywhere
  JunkBeforeAudio,  // bytes between the tags in front and the first frame
  BrokenChain,      // a frame does not follow where the one before ends
  TruncatedFrame,   // the last frame ends past the audio
  FrameCount,       // the info header counts other frames than the audio holds
  ByteCount,        // the info header counts other bytes than the audio holds
  LameTagCrc,       // the LAME tag's CRC does not match the frame's bytes
  FrameCrc,         // a frame's CRC does not match its header and side information
  MixedStream,      // frames of another MPEG version, layer or sample rate
  ID3v2InAudio,     // an ID3v2 tag between frames
  SeveralID3v1,     // more than one ID3v1 tag at the end
};

struct TAudioProblem {
  TAudioProblemKind Kind;
  qint64 Offset;  // in the file
  QString Text;
};

// The short name of a kind, as the command line prints it.
QString AudioProblemKindName(TAudioProblemKind kind);
// A kind in a few words, for a list that has room for one problem per file.
QString AudioProblemCaption(TAudioProblemKind kind);

struct TAudioCheck {
  QList<TAudioProblem> Problems;
  // Problems past the most one check keeps; counted only.
  qint64 Omitted = 0;
  qint64 Frames = 0;  // the frames walked, an info header's frame included
  qint64 AudioStart = 0;
  qint64 AudioEnd = 0;
  // The walk ended on a stop request before the end of the audio.
  bool Stopped = false;

  bool Damaged() const { return !Problems.isEmpty(); }
};

// Walks every frame of the audio from front to back through a bounded window and reports what
// does not hold together. Setting stop ends the walk early (Stopped tells).
TAudioCheck CheckAudio(IAudioBytes& source, const std::atomic_bool* stop = nullptr);
// The same for a file, opened read-only.
TAudioCheck CheckAudioFile(const QString& fileName, const std::atomic_bool* stop = nullptr);
