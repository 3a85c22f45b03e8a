#include "id3/ID3Error.h"
#include "id3/ID3Frame.h"
#include "id3/ID3Tables.h"

#include <algorithm>

TID3Frames::~TID3Frames() { Clear(); }

TID3Frame* TID3Frames::Add(std::unique_ptr<TID3Frame> frame) {
  if (FOwner && !FOwner->CanAddFrame(frame->FrameID()))
    throw EID3Error(
        QStringLiteral("Tag already contains a '%1' frame").arg(FrameIDText(frame->FrameID(), 4)));
  frame->FFrames = this;
  frame->FOwner = FOwner;
  FList.push_back(std::move(frame));
  if (FOwner) FOwner->FramesChanged();
  return FList.back().get();
}

std::unique_ptr<TID3Frame> TID3Frames::Remove(TID3Frame* frame) {
  const auto it = std::find_if(FList.begin(), FList.end(),
                               [frame](const auto& owned) { return owned.get() == frame; });
  if (it == FList.end()) return nullptr;
  std::unique_ptr<TID3Frame> owned = std::move(*it);
  FList.erase(it);
  owned->FFrames = nullptr;
  if (FOwner) FOwner->FramesChanged();
  return owned;
}

void TID3Frames::Delete(TID3Frame* frame) { Remove(frame); }

void TID3Frames::Clear() {
  if (FList.empty()) return;
  while (!FList.empty()) FList.pop_back();
  if (FOwner) FOwner->FramesChanged();
}

int TID3Frames::IndexOf(const TID3Frame* frame) const {
  for (size_t i = 0; i < FList.size(); ++i) {
    if (FList[i].get() == frame) return static_cast<int>(i);
  }
  return -1;
}

void TID3Frames::Move(TID3Frame* frame, int index) {
  const int from = IndexOf(frame);
  if (from < 0) return;
  const int to = std::clamp(index, 0, Count() - 1);
  std::unique_ptr<TID3Frame> owned = std::move(FList[from]);
  FList.erase(FList.begin() + from);
  FList.insert(FList.begin() + to, std::move(owned));
}

TID3Frame* TID3Frames::FindFrame(TID3FrameID frameID) const {
  for (const auto& frame : FList) {
    if (frame->FrameID() == frameID) return frame.get();
  }
  return nullptr;
}

TID3Frame* TID3Frames::FindFrame(const QString& frameName) const {
  for (const auto& frame : FList) {
    if (frame->FrameName() == frameName) return frame.get();
  }
  return nullptr;
}

TID3Frame* TID3Frames::FrameByID(TID3FrameID frameID) const {
  TID3Frame* frame = FindFrame(frameID);
  if (!frame) throw EID3Error(QStringLiteral("Frame not found"), OwnerName(FOwner));
  return frame;
}

QStringList TID3Frames::GetFrameNames() const {
  QStringList names;
  for (const auto& frame : FList) names << frame->FrameName();
  return names;
}

int TID3Frames::CountOf(TID3FrameID frameID) const {
  return static_cast<int>(std::count_if(FList.begin(), FList.end(), [frameID](const auto& frame) {
    return frame->FrameID() == frameID;
  }));
}

bool TID3Frames::CheckIsUnique(const TID3Frame* frame) const {
  if (!frame) return true;
  for (const auto& other : FList) {
    if (other.get() == frame) return true;
    // Duplicates among the frames as read are the other program's business: they stay.
    if (other->Undecoded() || other->Pristine()) continue;
    if (other->FrameID() == frame->FrameID() && other->SameUniqueKey(*frame)) return false;
  }
  return true;
}

bool TID3Frames::CheckFrames(TID3HandleError handleError) {
  // Only what a command set is checked and corrected: a frame kept undecoded holds no value,
  // and one as read is written back with its bytes.
  const auto asRead = [](const TID3Frame& frame) { return frame.Undecoded() || frame.Pristine(); };
  for (size_t i = 0; i < FList.size(); ++i) {
    if (!asRead(*FList[i]) && !FList[i]->CheckFrame(handleError)) return false;
  }
  for (int i = Count() - 1; i >= 0; --i) {
    TID3Frame* frame = FList[i].get();
    if (asRead(*frame) || CheckIsUnique(frame)) continue;
    switch (handleError) {
      case heAutoCorrect:
        Delete(frame);
        break;
      case heRaise:
        frame->FrameError(QStringLiteral("Frame is a duplicate of another frame in the tag"));
      case heBoolean:
        return false;
    }
  }
  return true;
}

void TID3Frames::RemoveEmptyFrames() {
  for (int i = Count() - 1; i >= 0; --i) {
    // An empty frame another program wrote is its business; one a command emptied goes.
    if (FList[i]->IsEmpty() && !FList[i]->Undecoded() && !FList[i]->Pristine())
      Delete(FList[i].get());
  }
}

namespace {

bool IsFrameIDChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Where a 2.4 frame may end: the tag's end, padding that runs to it, or the header of a
// further frame whose flag bytes use no undefined bits. Beyond the bytes held cannot be
// judged and passes: the tag may have been read only in part.
bool GoodLanding(const QByteArray& data, qint64 at) {
  if (at >= data.size()) return true;
  const char* from = data.constData() + at;
  const char* end = data.constData() + data.size();
  if (*from == '\0') return std::all_of(from, end, [](char c) { return c == '\0'; });
  if (end - from < 4 || !std::all_of(from, from + 4, IsFrameIDChar)) return false;
  return end - from < 10 || ((uchar(from[8]) & 0x8F) == 0 && (uchar(from[9]) & 0xB0) == 0);
}

// Whether a walk over the 2.4 frame headers from start, with sizes read one way, lands well
// after every frame. A sync-safe size with a high bit set is no sync-safe size.
bool WalkHeaders(const QByteArray& data, qint64 start, bool plain) {
  const int shift = plain ? 8 : 7;
  qint64 at = start;
  while (data.size() - at >= 10 && data[at] != '\0') {
    const auto* size = reinterpret_cast<const uchar*>(data.constData()) + at + 4;
    if (!plain && ((size[0] | size[1] | size[2] | size[3]) & 0x80)) return false;
    const quint32 declared = (quint32(size[0]) << (3 * shift)) | (quint32(size[1]) << (2 * shift)) |
                             (quint32(size[2]) << shift) | size[3];
    at += 10 + qint64(declared);
    if (!GoodLanding(data, at)) return false;
  }
  return true;
}

// Some writers put plain numbers where 2.4 wants sync-safe frame sizes. The two readings
// agree for frames under 128 bytes; where they differ, the plain one is taken only when the
// sync-safe one goes astray and the plain one does not.
bool UsesPlainFrameSizes(const QByteArray& data, qint64 start) {
  return !WalkHeaders(data, start, false) && WalkHeaders(data, start, true);
}

}  // namespace

bool SyncSafeFrameSizesWalkWell(const QByteArray& data, qint64 start) {
  return WalkHeaders(data, start, false);
}

bool FrameLandsWell(const QByteArray& data, qint64 at) { return GoodLanding(data, at); }

namespace {

quint32 DeclaredSize(const QByteArray& data, qint64 at, int width, bool syncSafe) {
  quint32 size = 0;
  for (int i = 0; i < width; ++i) size = (size << (syncSafe ? 7 : 8)) | uchar(data[at + i]);
  return size;
}

bool OnlyDefinedFlags(const QByteArray& flags, TID3Version version) {
  if (flags.size() != 2) return true;
  const uchar status = uchar(flags[0]), format = uchar(flags[1]);
  if (version == ive2_4) return (status & 0x8F) == 0 && (format & 0xB0) == 0;
  return (status & 0x1F) == 0 && (format & 0x1F) == 0;
}

bool HasFrameIDAt(const QByteArray& data, qint64 at, int length) {
  if (at < 0 || data.size() - at < length) return false;
  const TID3FrameID id = TextToFrameID(QString::fromLatin1(data.constData() + at, length));
  return id != fiErrorFrame && id != fiPaddingFrame;
}

// Whether the frames from start read as 2.2 frames (three-letter IDs, three-byte sizes) to the
// end of the tag or to padding: some writers put those under a 2.3 header.
bool WalksAsVersion22(const QByteArray& data, qint64 start) {
  if (!HasFrameIDAt(data, start, 3) || HasFrameIDAt(data, start, 4)) return false;
  qint64 at = start;
  while (data.size() - at >= 6 && data[at] != '\0') {
    if (!HasFrameIDAt(data, at, 3)) return false;
    at += 6 + qint64(DeclaredSize(data, at + 3, 3, false));
  }
  if (at > data.size()) return false;
  return std::all_of(data.constData() + std::min<qint64>(at, data.size()),
                     data.constData() + data.size(), [](char c) { return c == '\0'; }) ||
         data.size() - at < 6;
}

// Some writers put 2.2 names padded with a zero byte ("TP1\0") into 2.3 frame headers; the
// frames are what the names say, in the layout of the tag's version. Only text, link and
// comment frames: their layouts are the same in every version.
TID3FrameID PaddedShortID(const QString& idText) {
  if (idText.size() != 4 || idText[3] != QChar(0)) return fiErrorFrame;
  const QString shortID = idText.left(3);
  if (shortID.contains(QChar(0))) return fiErrorFrame;
  if (!shortID.startsWith(u'T') && !shortID.startsWith(u'W') && shortID != u"COM")
    return fiErrorFrame;
  const TID3FrameID id = TextToFrameID(shortID);
  return id == fiUnknownFrame || id == fiPaddingFrame ? fiErrorFrame : id;
}

}  // namespace

qint64 TID3Frames::StepOverBadID(const TID3Stream& stream, qint64 start,
                                 TID3Version version) const {
  // Other readers step over a frame whose name is no frame ID when its size leads to one.
  if (version == ive2_2) return -1;
  const QByteArray& data = stream.Data();
  if (data.size() - start < 10) return -1;
  const bool syncSafe = version == ive2_4 && !stream.PlainFrameSizes();
  const qint64 landing = start + 10 + qint64(DeclaredSize(data, start + 4, 4, syncSafe));
  if (data.size() - landing < 4) return -1;
  // A kind of the registry, not just four capitals: bytes of a damaged area rarely spell one.
  const TID3FrameID id = TextToFrameID(QString::fromLatin1(data.constData() + landing, 4));
  return id != fiErrorFrame && id != fiPaddingFrame && id != fiUnknownFrame ? landing : -1;
}

void TID3Frames::Read(TID3Stream& stream, TID3Version version) {
  FWalkCutShort = false;
  FWalkEnd = stream.Position();
  // A 2.3 header over 2.2 frames: read as what they are; a write converts them.
  const TID3Version streamVersion = stream.Version();
  if (version == ive2_3 && WalksAsVersion22(stream.Data(), FWalkEnd)) {
    version = ive2_2;
    stream.SetVersion(ive2_2);
  }
  stream.SetPlainFrameSizes(version == ive2_4 && UsesPlainFrameSizes(stream.Data(), FWalkEnd));
  ReadFrames(stream, version);
  stream.SetVersion(streamVersion);
}

void TID3Frames::ReadOn(TID3Stream& stream, TID3Version version, qint64 offset) {
  ReadFrames(stream, version);
  FWalkEnd += offset;
}

void TID3Frames::ReadFrames(TID3Stream& stream, TID3Version version) {
  const int idLength = version == ive2_2 ? 3 : 4;
  const int minimum = version == ive2_2 ? 6 : 10;
  while (stream.BytesTillEndOfTag() >= minimum) {
    const qint64 start = stream.Position();
    const QByteArray idBytes = stream.ReadBytes(idLength);
    if (idBytes.size() < idLength) break;
    const QString idText = QString::fromLatin1(idBytes);
    const TID3FrameID padded = PaddedShortID(idText);
    const TID3FrameID id = padded != fiErrorFrame ? padded : TextToFrameID(idText);
    if (id == fiErrorFrame) {
      const qint64 landing = StepOverBadID(stream, start, version);
      if (landing >= 0 && landing <= stream.Size()) {
        stream.Seek(landing);
        continue;
      }
    }
    if (id == fiErrorFrame || id == fiPaddingFrame) {
      FWalkEnd = start;
      return;
    }
    TID3Frame* frame = FOwner ? FOwner->AddFrame(id) : nullptr;
    if (!frame) continue;
    frame->SetFrameName(id == padded ? QString() : idText);
    const TID3FrameRead read = frame->ReadFromTag(stream, version);
    const QByteArray flags = version == ive2_2 ? QByteArray() : stream.Data().mid(start + 8, 2);
    // Flag bits no version defines are damage, not a frame: written back, they would make the
    // frame walk of every later reading stumble there. A frame read in spite of them is
    // rendered anew, with its value and without them.
    const bool soundFlags = OnlyDefinedFlags(flags, version);
    if (read == frSkipped || (read == frTaken && soundFlags && !stream.ReadUnmarkedUtf16()))
      frame->KeepAsRead(stream.Data(), start, stream.Position(), version,
                        stream.FramesUnsynchronised());
    if (read == frSkipped) {
      // Another reader may well read what this one cannot; a frame of no bytes is no frame.
      const int headerSize = version == ive2_2 ? 6 : 10;
      if (stream.Position() - start <= headerSize || !frame->Pristine() || !soundFlags)
        Delete(frame);
      else
        frame->KeepUndecoded();
    }
    if (read == frCutShort) {
      FWalkCutShort = true;
      FWalkEnd = start;
      return;
    }
  }
  FWalkEnd = stream.Position();
}

void TID3Frames::Write(TID3Stream& stream, TID3Version version) {
  const TID3ForceEncoding encoding = FOwner ? FOwner->WriteEncodingAs() : ifeAuto;
  for (const auto& frame : FList) frame->WriteToTag(stream, version, encoding);
}

void TID3Frames::ChangeToVersion(TID3Version newVersion) {
  if (newVersion != ive2_2 && newVersion != ive2_3 && newVersion != ive2_4)
    throw EID3Error(QStringLiteral("Version not supported"), OwnerName(FOwner));
  // A frame read in another version is rendered anew, not written with its bytes: it is
  // checked and tidied like a frame a command set, or it could not be rendered at all.
  for (const auto& frame : FList) {
    if (frame->FPristine && frame->FReadVersion != newVersion) frame->FPristine = false;
  }
  // Preparing may add frames at the end; those need no preparing of their own.
  for (int i = Count() - 1; i >= 0; --i) FList[i]->PrepareForVersion(newVersion);
  for (int i = Count() - 1; i >= 0; --i) {
    if (!FList[i]->SupportsVersion(newVersion)) Delete(FList[i].get());
  }
}
