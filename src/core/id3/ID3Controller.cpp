#include "id3/ID3Controller.h"

#include "id3/ID3Error.h"
#include "id3/ID3FileInfo.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3FrameTypes.h"
#include "id3/ID3TagReads.h"
#include "id3/ID3v1.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kHeaderSize = 10;
// The stored position of a position in the resynchronised bytes of a tag.
qint64 StoredOffset(const QByteArray& stored, qint64 resynchronised) {
  qint64 kept = 0;
  bool previousFF = false;
  for (qsizetype i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    if (!(previousFF && c == '\0')) {
      if (kept == resynchronised) return i;
      ++kept;
    }
    previousFF = static_cast<uchar>(c) == 0xFF;
  }
  return stored.size();
}

bool StartsWithFrameID(const QByteArray& bytes) {
  if (bytes.size() < 4) return false;
  return std::all_of(bytes.cbegin(), bytes.cbegin() + 4,
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

TID3Version ForcedVersion(TID3ForceVersion force) {
  switch (force) {
    case ifv2_2:
      return ive2_2;
    case ifv2_3:
      return ive2_3;
    default:
      return ive2_4;
  }
}

// Keeps an exception-free way out of the reading and writing states.
class TStateGuard {
 public:
  TStateGuard(std::function<void()> leave) : FLeave(std::move(leave)) {}
  ~TStateGuard() { FLeave(); }

 private:
  std::function<void()> FLeave;
};

}  // namespace

TID3Controller::TID3Controller(const QString& name) : FName(name) {}

TID3Controller::~TID3Controller() {
  // Frames report their names back to the controller as they go, so they go first.
  FFrames.Clear();
}

void TID3Controller::SetWriteEncodingAs(TID3ForceEncoding value) {
  if ((value == ifeUTF_16BE || value == ifeUTF_8) &&
      (FWriteVersionAs == ifv2_2 || FWriteVersionAs == ifv2_3))
    throw EID3Error(QStringLiteral("Encoding not supported in this version"), FName);
  FWriteEncodingAs = value;
}

TID3Version TID3Controller::ReadVersion() const {
  const TID3Version v = FHeader.Version();
  if (v == iveLowerThan2_2) return ive2_2;
  if (v == iveHigherThan2_4) return ive2_4;
  return v;
}

TID3Version TID3Controller::WriteVersion() const {
  if (FWriteVersionAs != ifvDontCare) return ForcedVersion(FWriteVersionAs);
  const TID3Version v = FHeader.Version();
  return (v == iveLowerThan2_2 || v == iveHigherThan2_4) ? ive2_4 : v;
}

void TID3Controller::ReadFrom(TID3ByteSource& source) {
  try {
    // A large claim is read in full only when the frames really run that far.
    const qint64 held = ReadTag(source, kFirstTagRead, true);
    const qint64 wanted =
        FHeader.HasTag()
            ? std::min<qint64>(FHeader.Size(), std::max<qint64>(source.Size() - kHeaderSize, 0))
            : 0;
    if (wanted > 0 && held - kHeaderSize < wanted &&
        (FFrames.WalkCutShort() || FTagAreaEnd >= held))
      ReadTag(source, wanted, false);
  } catch (...) {
    Clear();
    throw;
  }
  Opened();
}

void TID3Controller::Opened() {
  FActive = true;
  FModified = false;
}

void TID3Controller::Clear() {
  FFrames.Clear();
  FPictureLeftOut = false;
  FTagAreaEnd = 0;
  FTagReadCompletely = true;
  FActive = false;
  FModified = false;
}

TID3Stream TID3Controller::TagStream(QByteArray bytes, TID3Version version) const {
  TID3Stream stream(std::move(bytes));
  stream.InitAllowedEncodings(ReadVersion(), ifeAuto);
  stream.SetVersion(version);
  return stream;
}

qint64 TID3Controller::ReadTag(TID3ByteSource& source, qint64 limit, bool mayLeaveOut) {
  if (FState) throw EID3Error(QStringLiteral("Already reading or writing"));
  FState |= icsReading;
  TStateGuard guard([this] { FState &= ~icsReading; });

  FHeader.Reset();
  FExtendedHeader.Reset();
  FFrames.Clear();
  FTagAreaEnd = 0;
  FTagReadCompletely = true;
  FPictureLeftOut = false;
  if (source.Size() < kHeaderSize) return 0;
  TID3Stream headerStream(source.ReadAt(0, kHeaderSize));
  FHeader.Read(headerStream);
  const TID3Version version = FHeader.Version();
  if (!FHeader.HasTag()) return kHeaderSize;
  if (version < ive2_2 || version > ive2_4) {
    // A version this library cannot parse: nothing of it was read.
    FTagReadCompletely = false;
    return kHeaderSize;
  }
  // A tag that claims more than the file holds is read as far as it goes.
  const qint64 wanted = std::min<qint64>(FHeader.Size(), source.Size() - kHeaderSize);
  if (mayLeaveOut && ReadLeavingOutPicture(source, version, wanted))
    return std::min(kHeaderSize + wanted, source.LaterEnd());
  const qint64 length = std::min(wanted, limit);
  // With the first bytes after the tag, where the audio may begin.
  QByteArray stored = source.ReadAt(kHeaderSize, length + (length == wanted ? kAudioLook : 0));
  stored.truncate(length);
  ReadFrames(stored, version, AudioAt(source, kHeaderSize + qint64(FHeader.Size())));
  TakeFooter(source);
  return kHeaderSize + length;
}

void TID3Controller::ReadFrames(const QByteArray& stored, TID3Version version,
                                bool audioAtClaimedEnd) {
  // Version 2.4 unsynchronises frame by frame, and its frame sizes count the stored bytes.
  const bool unsynchronised = FHeader.Flags() & hfUnsynchronisation;
  const bool wholeTag = unsynchronised && version != ive2_4;
  TID3Stream stream = TagStream(wholeTag ? Resynchronise(stored) : stored, version);
  stream.SetFramesUnsynchronised(unsynchronised && version == ive2_4);
  if (FHeader.Flags() & hfExtendedHeader) {
    // Some writers set the flag without writing the header: the frames start right away.
    if (StartsWithFrameID(stream.Data()))
      FHeader.SetFlags(FHeader.Flags() & ~hfExtendedHeader);
    else
      FExtendedHeader.Read(stream, version);
  }
  FFrames.Read(stream, version);
  FindTagAreaEnd(stored, 0, version, wholeTag, audioAtClaimedEnd);
}

bool TID3Controller::ReadLeavingOutPicture(TID3ByteSource& source, TID3Version version,
                                           qint64 wanted) {
  // The bytes fetched stop inside a picture's body and go on after it.
  const qint64 from = source.StartEnd(), to = source.LaterAt();
  const qint64 end = std::min(kHeaderSize + wanted, source.LaterEnd());
  if (to <= from || from <= kHeaderSize || to > end) return false;
  if (FHeader.Flags() & (hfUnsynchronisation | hfExtendedHeader)) return false;
  const QByteArray before = source.ReadAt(kHeaderSize, from - kHeaderSize);
  const QByteArray after = source.ReadAt(to, end - to);
  // Without the picture's data, a 2.4 tag reads as the same frames only when its frame sizes
  // are sync-safe numbers; one whose sizes may be plain numbers is read whole.
  if (version == ive2_4 && !(SyncSafeFrameSizesWalkWell(before, 0) && FrameLandsWell(after, 0) &&
                             SyncSafeFrameSizesWalkWell(after, 0)))
    return false;
  TID3Stream stream = TagStream(before, version);
  stream.SetBytesNotHeld(to - from);
  FFrames.Read(stream, version);
  const TID3Frame* last = FFrames.Count() ? FFrames.Frames(FFrames.Count() - 1) : nullptr;
  // Only a picture may end where the bytes go on; any other frame is read whole.
  if (FFrames.WalkCutShort() || FFrames.WalkEnd() != to - kHeaderSize || !last ||
      last->FrameID() != fiPicture || last->Undecoded()) {
    FFrames.Clear();
    return false;
  }
  TID3Stream rest = TagStream(after, version);
  FFrames.ReadOn(rest, version, to - kHeaderSize);
  FindTagAreaEnd(after, to - kHeaderSize, version, false,
                 AudioAt(source, kHeaderSize + qint64(FHeader.Size())));
  TakeFooter(source);
  FPictureLeftOut = true;
  return true;
}

void TID3Controller::TakeFooter(const TID3ByteSource& source) {
  // A footer repeats the header after the tag; a tag written anew has none, so the old one
  // goes with the area it closes.
  const qint64 claimedEnd = kHeaderSize + qint64(FHeader.Size());
  if ((FHeader.Flags() & hfFooterPresent) && FTagAreaEnd == claimedEnd &&
      source.Held(claimedEnd, 3) == "3DI")
    FTagAreaEnd += kHeaderSize;
}

bool TID3Controller::AudioAt(const TID3ByteSource& source, qint64 offset) {
  // Only bytes already read: the tag's own reads decide how far a look goes.
  const QByteArray header = source.Held(offset, 4);
  return header.size() == 4 &&
         MPEGFrameLength(reinterpret_cast<const uchar*>(header.constData())) != 0;
}

namespace {

// Where MPEG audio begins in data from from on: a frame header followed by another one, or by
// the end of data. -1 when there is none.
qint64 AudioInside(const QByteArray& data, qint64 from) {
  const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
  for (qint64 at = from; at + 4 <= data.size(); ++at) {
    if (bytes[at] != 0xFF) continue;
    const int length = MPEGFrameLength(bytes + at);
    if (length == 0) continue;
    if (at + length >= data.size() ||
        (at + length + 4 <= data.size() && MPEGFrameLength(bytes + at + length) != 0))
      return at;
  }
  return -1;
}

}  // namespace

void TID3Controller::FindTagAreaEnd(const QByteArray& stored, qint64 storedAt, TID3Version version,
                                    bool resynchronised, bool audioAtClaimedEnd) {
  const qint64 minimum = version == ive2_2 ? 6 : 10;
  qint64 stop = FFrames.WalkEnd() - storedAt;
  if (resynchronised) stop = StoredOffset(stored, stop);
  FTagReadCompletely = !FFrames.WalkCutShort();
  if (stop > stored.size()) {
    // An extended header that claims more than the tag holds: no frame was read, and nothing
    // tells where the tag really ends.
    FTagReadCompletely = false;
    stop = 0;
  }
  qint64 end = stop;
  while (end < stored.size() && stored[end] == '\0') ++end;
  // What an older tag left after the padding, up to audio that begins inside the claimed area,
  // belongs to the tag: left there, it would sound before the music.
  if (end < stored.size()) {
    const qint64 audio = AudioInside(stored, end);
    if (audio >= 0) {
      FTagAreaEnd = kHeaderSize + storedAt + audio;
      return;
    }
  }
  // Stray bytes in the padding of a tag whose claim ends where the audio begins belong to the
  // tag: cut off there, they would stay between a new tag and the first audio frame.
  if (end != stop && end < stored.size() && audioAtClaimedEnd &&
      !(stored.size() - end >= 4 &&
        MPEGFrameLength(reinterpret_cast<const uchar*>(stored.constData()) + end) != 0))
    end = stored.size();
  if (end == stop && end < stored.size() && stored.size() - stop >= minimum) {
    // Neither a frame nor padding. Where audio begins, the header claimed too much and the
    // area ends here; anything else hides frames that were never read.
    const auto* at = reinterpret_cast<const uchar*>(stored.constData()) + end;
    FTagReadCompletely = FTagReadCompletely && end + 4 <= stored.size() && MPEGFrameLength(at) != 0;
  }
  FTagAreaEnd = kHeaderSize + storedAt + end;
}

void TID3Controller::ReadTagFromBytes(const QByteArray& bytes) {
  Clear();
  TID3ByteSource source(bytes);
  ReadTag(source, bytes.size(), false);
  Opened();
}

QByteArray TID3Controller::RenderTag() {
  if (FState) throw EID3Error(QStringLiteral("Already reading or writing"));
  FState |= icsWriting;
  TStateGuard guard([this] { FState &= ~icsWriting; });
  const TID3Version version = WriteVersion();
  TID3Stream stream;
  stream.InitAllowedEncodings(version, FWriteEncodingAs);
  stream.SetVersion(version);
  const bool unsynchronised = FHeader.Flags() & hfUnsynchronisation;
  stream.SetFramesUnsynchronised(unsynchronised && version == ive2_4);
  FHeader.Write(stream, version);
  if (FHeader.Flags() & hfExtendedHeader) FExtendedHeader.Write(stream, version);
  FFrames.Write(stream, version);
  QByteArray tag = stream.Data();
  if (unsynchronised && version != ive2_4)
    tag = tag.left(kHeaderSize) + Unsynchronise(tag.mid(kHeaderSize));
  return tag;
}

void TID3Controller::Parse(TID3ByteSource& source) {
  Clear();
  ReadFrom(source);
}

void TID3Controller::Parse(const QByteArray& bytes) {
  TID3ByteSource source(bytes);
  Parse(source);
}

QByteArray TID3Controller::RenderForArea(qint64 areaSize) {
  if (FOptions & coRemoveEmptyFrames) FFrames.RemoveEmptyFrames();
  FFrames.CheckFrames((FOptions & coAutoCorrect) ? heAutoCorrect : heRaise);
  QByteArray tag = RenderTag();
  // Only the area the old tag really used may be replaced, so a header that claims more
  // than the tag holds never costs audio.
  const auto oldSize = static_cast<quint32>(areaSize);
  const quint32 newSize = static_cast<quint32>(tag.size());
  const quint32 padding = oldSize >= newSize ? oldSize - newSize : PaddingFor(oldSize, newSize);
  const quint32 total = newSize + padding;
  tag.append(QByteArray(padding, '\0'));
  TID3Header header;
  header.SetFlags(FHeader.Flags() & ~hfFooterPresent);
  header.SetSize(total - kHeaderSize);
  TID3Stream headerStream;
  header.Write(headerStream, WriteVersion());
  tag.replace(0, kHeaderSize, headerStream.Data());
  return tag;
}

void TID3Controller::WrittenToArea(qint64 areaSize) {
  FHeader.SetSize(quint32(areaSize - kHeaderSize));
  FTagAreaEnd = areaSize;
  FTagReadCompletely = true;
  FModified = false;
}

void TID3Controller::RequireActive() const {
  if (!FActive) throw EID3Error(QStringLiteral("Controller is not active"), FName);
}

TID3Frame* TID3Controller::AddFrame(TID3FrameID frameID) {
  if (!FActive && !Reading()) RequireActive();
  std::unique_ptr<TID3Frame> frame = CreateFrame(this, frameID);
  try {
    return FFrames.Add(std::move(frame));
  } catch (const EGeneralError&) {
    if (Reading()) return nullptr;
    throw;
  }
}

bool TID3Controller::CanAddFrame(TID3FrameID frameID) const {
  return Reading() || ClassCanAddFrame(RegistryClass(frameID), *this, frameID);
}

TID3Frame* TID3Controller::FindNextFrame(TID3FrameID frameID, const TID3Frame* from) const {
  const int start = from ? FFrames.IndexOf(from) + 1 : 0;
  for (int i = start; i < FFrames.Count(); ++i) {
    if (FFrames.Frames(i)->FrameID() == frameID) return FFrames.Frames(i);
  }
  return nullptr;
}

void TID3Controller::FramesChanged() {
  if (!Reading() && !Writing()) FModified = true;
}

void TID3Controller::CopyFromID3v1Ctrl(const TID3v1* id3v1, bool doOverwrite) {
  if (!id3v1) return;
  // The existing frame, or a new one; an existing frame is kept unless overwriting.
  auto target = [&](TID3FrameID id) -> TID3CustomTextFrame* {
    auto* existing = FindFrameOf<TID3CustomTextFrame>(this, id);
    if (existing) return doOverwrite ? existing : nullptr;
    return dynamic_cast<TID3CustomTextFrame*>(AddFrame(id));
  };
  if (auto* f = target(fiTitle)) f->SetText(ID3v1Text(id3v1->SongName));
  if (auto* f = target(fiLeadArtist)) f->SetText(ID3v1Text(id3v1->Artist));
  if (auto* f = target(fiAlbum)) f->SetText(ID3v1Text(id3v1->Album));
  const int year = ID3v1Text(id3v1->Year).trimmed().toInt();
  if (year & 0xFFFF) {
    if (WriteVersion() == ive2_4) {
      if (auto* f = dynamic_cast<TID3TimestampFrame*>(target(fiRecordingTime)))
        f->SetValue(TagDateTime(QDate(year, 1, 1)), TID3TimestampFrame::tpYear);
    } else if (auto* f = dynamic_cast<TID3NumberFrame*>(target(fiYear))) {
      f->SetValue(quint32(year));
    }
  }
  auto* comment = FindFrameOf<TID3ContentFrame>(this, fiComment);
  if (!comment)
    comment = dynamic_cast<TID3ContentFrame*>(AddFrame(fiComment));
  else if (!doOverwrite)
    comment = nullptr;
  if (comment) comment->SetText(ID3v1Text(id3v1->Comment));
  if (auto* f = target(fiContentType))
    f->SetText(id3v1->Genre == 255 ? QString() : QStringLiteral("(%1)").arg(id3v1->Genre));
  if (id3v1->AlbumTrack != 0) {
    if (auto* f = target(fiTrackNum)) f->SetText(QString::number(id3v1->AlbumTrack));
  }
}

quint32 PaddingFor(quint32 oldSize, quint32 newSize) {
  quint32 pad = 2048;
  if (oldSize != 0) {
    quint32 t = oldSize;
    while (t <= newSize) t = t + t / 2 + 1;
    pad = std::max<quint32>(t - newSize, 2048);
  }
  return ((newSize + pad + 2047) / 2048) * 2048 - newSize;
}
