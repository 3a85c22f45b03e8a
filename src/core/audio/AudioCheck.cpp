/*
 * Checks the MPEG audio of a source and lists its problems with their offsets. Run takes the audio
 * span between the tags, Start finds the first frame the following bytes vouch for and reads its
 * info header, then Step moves FPos over one frame, ID3v2 tag or stretch of junk at a time until
 * the end, a read failure or a stop request. The info header's counts are then compared with what
 * the walk found, and the problems are sorted by offset.
 */
#include "audio/AudioCheck.h"

#include "audio/AudioFacts.h"
#include "audio/AudioSpan.h"
#include "audio/InfoHeader.h"
#include "audio/MPEGFrame.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// A file damaged all through would otherwise list a problem for every frame.
constexpr qsizetype kMostProblems = 1000;
// A frame and the header of the next one.
constexpr qint64 kReach = kLongestMPEGFrame + kMPEGHeaderSize;
// Where the LAME tag's CRC lies, counted from the tag's start; used for the offset of a LameTagCrc
// problem.
constexpr qint64 kLameCrcAt = 34;

// Describes a stream for the mixed-stream message, e.g. "MPEG 1 layer 3, 44100 Hz"; any version
// other than 1 and 2 shows as 2.5.
QString StreamText(const TFrameHeader& header) {
  const char* version = header.Version == TAudioVersion::Mpeg1   ? "1"
                        : header.Version == TAudioVersion::Mpeg2 ? "2"
                                                                 : "2.5";
  return QStringLiteral("MPEG %1 layer %2, %3 Hz")
      .arg(QLatin1String(version))
      .arg(header.Layer)
      .arg(header.SampleRate);
}

QString InfoHeaderName(const TInfoHeader& info) {
  switch (info.Kind) {
    case TInfoHeader::TKind::Info:
      return QStringLiteral("Info");
    case TInfoHeader::TKind::VBRI:
      return QStringLiteral("VBRI");
    default:
      return QStringLiteral("Xing");
  }
}

class TAudioWalk {
 public:
  TAudioWalk(IAudioBytes& source, const std::atomic_bool* stop) : FWindow(source), FStop(stop) {}
  TAudioCheck Run();

 private:
  void Add(TAudioProblemKind kind, qint64 offset, const QString& text);
  bool Stopping() const { return FStop && FStop->load(std::memory_order_relaxed); }
  qint64 Find(qint64 from);
  bool Start(const TAudioSpan& span);
  bool Step();
  void TakeFrame(const TFrameHeader& header, const uchar* bytes, qint64 held);
  bool SkipTag(const uchar* bytes, qint64 held);
  bool SkipJunk(const uchar* bytes, qint64 held);
  void CheckInfoHeader();

  TAudioWindow FWindow;
  const std::atomic_bool* FStop;
  TAudioCheck FResult;
  // The stream frames are compared with: the first frame's, replaced by each new stream that a
  // mixed-stream problem reports.
  TFrameHeader FStream;
  std::optional<TInfoHeader> FInfo;
  // FFirst is the first frame's offset, FPos where the walk stands, FLastFrameEnd the end of the
  // last whole frame counted, which the byte count uses.
  qint64 FFirst = 0;
  qint64 FPos = 0;
  qint64 FLastFrameEnd = 0;
};

void TAudioWalk::Add(TAudioProblemKind kind, qint64 offset, const QString& text) {
  // Past kMostProblems only the number of further problems is kept.
  if (FResult.Problems.size() < kMostProblems)
    FResult.Problems.append({kind, offset, text});
  else
    ++FResult.Omitted;
}

// The next frame at or after from that the bytes around it vouch for, or -1.
qint64 TAudioWalk::Find(qint64 from) {
  const qint64 end = FResult.AudioEnd;
  // Each window tests start positions up to last, so that a frame and the next header (in the last
  // window just a header) still lie in the bytes held; the next window starts at the first
  // position not yet tested.
  for (qint64 at = from; at < end && !Stopping();) {
    qint64 held = 0;
    const uchar* bytes = FWindow.At(at, TAudioWindow::kDefaultCapacity, held);
    held = std::min(held, end - at);
    const bool toEnd = at + held >= end;
    const qint64 last = toEnd ? held - kMPEGHeaderSize : held - kReach;
    if (last < 0 && !toEnd) return -1;  // a read failed
    const qsizetype found = FindFrame(bytes, held, 0, last, end - at);
    if (found >= 0) return at + found;
    if (toEnd) return -1;
    at += last + 1;
  }
  return -1;
}

// Finds the first frame; false when there is none.
bool TAudioWalk::Start(const TAudioSpan& span) {
  FFirst = Find(span.Start);
  if (FFirst < 0) {
    // A stop request also ends the search with -1, and is then not reported as missing audio.
    if (!Stopping()) Add(TAudioProblemKind::NoAudio, span.Start, QStringLiteral("no MPEG audio"));
    return false;
  }
  if (FFirst > span.Start)
    Add(TAudioProblemKind::JunkBeforeAudio, span.Start,
        QStringLiteral("%1 bytes before the first frame").arg(FFirst - span.Start));
  qint64 held = 0;
  const uchar* bytes = FWindow.At(FFirst, kReach, held);
  FStream = *DecodeFrameHeader(bytes);
  // The info header is looked for in the first frame only; CheckInfoHeader compares its counts
  // after the walk.
  FInfo = ReadInfoHeader(bytes, held, FStream);
  FPos = FFirst;
  return true;
}

void TAudioWalk::TakeFrame(const TFrameHeader& header, const uchar* bytes, qint64 held) {
  const qint64 end = FPos + header.Length;
  // A frame running past the audio's end is reported and ends the walk without being counted, so
  // FLastFrameEnd stays at the previous frame.
  if (end > FResult.AudioEnd) {
    Add(TAudioProblemKind::TruncatedFrame, FPos,
        QStringLiteral("the last frame holds %1 of its %2 bytes")
            .arg(FResult.AudioEnd - FPos)
            .arg(header.Length));
    FPos = FResult.AudioEnd;
    return;
  }
  // The CRC is checked only when the window holds all the bytes it covers.
  if (held >= FrameCrcSpan(header) && !FrameCrcMatches(bytes, header))
    Add(TAudioProblemKind::FrameCrc, FPos, QStringLiteral("frame CRC does not match"));
  if (!header.SameStream(FStream)) {
    Add(TAudioProblemKind::MixedStream, FPos,
        QStringLiteral("%1 after %2").arg(StreamText(header), StreamText(FStream)));
    // The walk follows the new stream, so its later frames are not each reported.
    FStream = header;
  }
  ++FResult.Frames;
  FPos = FLastFrameEnd = end;
}

bool TAudioWalk::SkipTag(const uchar* bytes, qint64 held) {
  // A size of zero means no ID3v2 tag starts here; a tag is skipped, but never past the audio's
  // end.
  const qint64 size = ID3v2TagSize(QByteArrayView(bytes, std::min<qint64>(held, 10)));
  if (size == 0) return false;
  Add(TAudioProblemKind::ID3v2InAudio, FPos,
      QStringLiteral("an ID3v2 tag of %1 bytes inside the audio").arg(size));
  FPos = std::min(FPos + size, FResult.AudioEnd);
  return true;
}

bool TAudioWalk::SkipJunk(const uchar* bytes, qint64 held) {
  // Searches from the next byte on for a frame that its neighbours vouch for.
  const qint64 next = Find(FPos + 1);
  if (Stopping()) return false;
  const qint64 rest = FResult.AudioEnd - FPos;
  if (next >= 0) {
    Add(TAudioProblemKind::BrokenChain, FPos,
        QStringLiteral("frame chain broken: %1 bytes up to the next frame").arg(next - FPos));
    FPos = next;
    return true;
  }
  // A frame cut off within its header.
  if (rest < kMPEGHeaderSize && held > 0 && bytes[0] == 0xFF)
    Add(TAudioProblemKind::TruncatedFrame, FPos,
        QStringLiteral("the last frame holds %1 of its header's 4 bytes").arg(rest));
  else
    Add(TAudioProblemKind::BrokenChain, FPos,
        QStringLiteral("%1 bytes after the last frame are no audio").arg(rest));
  // No frame follows, so the rest is reported once and the walk ends.
  FPos = FResult.AudioEnd;
  return false;
}

// One frame, one tag or one stretch of junk; false at the end of the audio.
bool TAudioWalk::Step() {
  if (FPos >= FResult.AudioEnd) return false;
  qint64 held = 0;
  const uchar* bytes = FWindow.At(FPos, kReach, held);
  // A failed read ends the walk; Run reports it as Unreadable at that offset.
  if (FWindow.FailedAt() >= 0) return false;
  held = std::min(held, FResult.AudioEnd - FPos);
  std::optional<TFrameHeader> header;
  // A header is decoded only when all its bytes lie before the audio's end; one of another stream
  // must also pass FindFrame at offset 0, else the bytes count as a tag or junk.
  if (held >= kMPEGHeaderSize) header = DecodeFrameHeader(bytes);
  // A header of another stream must show that it is one, as the first frame had to.
  if (header && !header->SameStream(FStream) &&
      FindFrame(bytes, held, 0, 0, FResult.AudioEnd - FPos) != 0)
    header.reset();
  if (header) {
    TakeFrame(*header, bytes, held);
    return true;
  }
  // Not a frame: an ID3v2 tag is skipped, else the junk up to the next frame.
  return SkipTag(bytes, held) || SkipJunk(bytes, held);
}

void TAudioWalk::CheckInfoHeader() {
  if (!FInfo) return;
  const QString name = InfoHeaderName(*FInfo);
  // Encoders leave the header's own frame out of the counts, or count it.
  const qint64 audioFrames = FResult.Frames - 1;
  // Negative counts are not compared; e.g. 1001 frames walked accept a count of 1000 or 1001.
  if (FInfo->Frames >= 0 && FInfo->Frames != audioFrames && FInfo->Frames != FResult.Frames)
    Add(TAudioProblemKind::FrameCount, FFirst,
        QStringLiteral("the %1 header counts %2 frames, the audio holds %3")
            .arg(name)
            .arg(FInfo->Frames)
            .arg(audioFrames));
  const qint64 bytes = FLastFrameEnd - FFirst;
  // The bytes run from the first frame's start to the last whole frame's end; a count that leaves
  // out one frame of FStream's length also passes.
  if (FInfo->Bytes >= 0 && FInfo->Bytes != bytes && FInfo->Bytes != bytes - FStream.Length)
    Add(TAudioProblemKind::ByteCount, FFirst,
        QStringLiteral("the %1 header counts %2 bytes, the audio holds %3")
            .arg(name)
            .arg(FInfo->Bytes)
            .arg(bytes));
  if (FInfo->HasLameTag && !FInfo->LameCrcMatches)
    Add(TAudioProblemKind::LameTagCrc, FFirst + FInfo->LameTagAt + kLameCrcAt,
        QStringLiteral("LAME tag CRC does not match"));
}

TAudioCheck TAudioWalk::Run() {
  const TAudioSpan span = FindAudioSpan(FWindow);
  FResult.AudioStart = span.Start;
  FResult.AudioEnd = span.End;
  if (span.ID3v1Tags > 1)
    Add(TAudioProblemKind::SeveralID3v1, span.FirstID3v1At,
        QStringLiteral("%1 ID3v1 tags at the end").arg(span.ID3v1Tags));
  // A span that could not be read skips the walk; the info header is compared only after a walk
  // that was neither stopped nor cut by a failed read.
  if (FWindow.FailedAt() < 0 && Start(span)) {
    while (Step()) {
      if (Stopping()) break;
    }
    if (!Stopping() && FWindow.FailedAt() < 0) CheckInfoHeader();
  }
  FResult.Stopped = Stopping();
  if (FWindow.FailedAt() >= 0)
    Add(TAudioProblemKind::Unreadable, FWindow.FailedAt(),
        QStringLiteral("the file cannot be read from here on"));
  // The stable sort keeps problems at one offset in the order they were found.
  std::stable_sort(
      FResult.Problems.begin(), FResult.Problems.end(),
      [](const TAudioProblem& a, const TAudioProblem& b) { return a.Offset < b.Offset; });
  return FResult;
}

}  // namespace

// One name per kind, in the enum's order; kind must be one of its values.
QString AudioProblemKindName(TAudioProblemKind kind) {
  static const char* const kNames[] = {
      "unreadable", "no-audio",     "junk-before-audio", "broken-chain",
      "truncated",  "frame-count",  "byte-count",        "lame-crc",
      "frame-crc",  "mixed-stream", "id3v2-in-audio",    "several-id3v1",
  };
  return QLatin1String(kNames[static_cast<int>(kind)]);
}

QString AudioProblemCaption(TAudioProblemKind kind) {
  static const char* const kCaptions[] = {
      "Unreadable",           "No MPEG audio",       "Junk before the audio",  "Broken frame chain",
      "Truncated last frame", "Frame count differs", "Byte count differs",     "LAME tag CRC wrong",
      "Frame CRC wrong",      "Mixed MPEG streams",  "ID3v2 tag in the audio", "Several ID3v1 tags",
  };
  static_assert(std::size(kCaptions) == size_t(TAudioProblemKind::SeveralID3v1) + 1);
  return QLatin1String(kCaptions[static_cast<int>(kind)]);
}

TAudioCheck CheckAudio(IAudioBytes& source, const std::atomic_bool* stop) {
  return TAudioWalk(source, stop).Run();
}

TAudioCheck CheckAudioFile(const QString& fileName, const std::atomic_bool* stop) {
  TAudioFile file;
  // A file that cannot be opened gives only an Unreadable problem at 0 with the system's error
  // text.
  if (!file.Open(fileName)) {
    TAudioCheck result;
    result.Problems.append({TAudioProblemKind::Unreadable, 0, SystemErrorText(file.Error())});
    return result;
  }
  TAudioCheck result = CheckAudio(file, stop);
  // Problems from a failed read get the errno text; a short read without an error keeps the
  // generic text.
  for (TAudioProblem& problem : result.Problems)
    if (problem.Kind == TAudioProblemKind::Unreadable && file.Error() != 0)
      problem.Text = SystemErrorText(file.Error());
  return result;
}
