#pragma once

#include "id3/ID3ByteSource.h"
#include "id3/ID3Frame.h"
#include "id3/ID3FrameOwner.h"
#include "id3/ID3Header.h"

#include <QHash>
#include <QString>

class TID3v1;

enum TID3ControllerState : std::uint8_t { icsReading = 1, icsWriting = 2, icsUsingTempStream = 4 };
enum TID3ControllerOption : std::uint8_t { coAutoCorrect = 1, coRemoveEmptyFrames = 2 };
using TID3ControllerOptions = std::uint8_t;
enum TID3ForceVersion : std::uint8_t { ifvDontCare = 0, ifv2_2 = 1, ifv2_3 = 2, ifv2_4 = 3 };

// The ID3v2 tag as a frame list: parsed from the bytes at the start of a file and rendered to
// the bytes that go there. Which file, and how the bytes get into it, is TMP3File's business.
class TID3Controller : public IID3FrameOwner {
 public:
  explicit TID3Controller(const QString& name = QString());
  ~TID3Controller() override;
  TID3Controller(const TID3Controller&) = delete;
  TID3Controller& operator=(const TID3Controller&) = delete;

  const QString& Name() const override { return FName; }

  // True once bytes were parsed, with or without a tag in them; until then no frame is added.
  bool Active() const { return FActive; }

  TID3ControllerOptions Options() const { return FOptions; }
  void SetOptions(TID3ControllerOptions options) { FOptions = options; }
  TID3ForceEncoding WriteEncodingAs() const override { return FWriteEncodingAs; }
  void SetWriteEncodingAs(TID3ForceEncoding value);
  void SetWriteVersionAs(TID3ForceVersion value) { FWriteVersionAs = value; }

  quint32 TagSize() const { return FActive ? FHeader.Size() : 0; }
  // Where the tag's frames and zero padding end in the file (0 without a tag). A write may
  // replace the bytes before it and never those after, whatever the header claims.
  qint64 TagAreaEnd() const { return FTagAreaEnd; }
  // False when the walk through the frames stopped at bytes it could not take as a frame,
  // padding or audio: frames after that point were never read, and writing the tag would
  // lose them.
  bool TagReadCompletely() const { return FTagReadCompletely; }
  bool Modified() const { return FModified; }
  int FrameCount() const { return FFrames.Count(); }
  TID3Frames& Frames() { return FFrames; }
  const TID3Frames& Frames() const { return FFrames; }
  const TID3Frames* FramesInUse() const override {
    return FActive || Reading() ? &FFrames : nullptr;
  }
  TID3Version ReadVersion() const;
  TID3Version WriteVersion() const;
  TID3Header& Header() { return FHeader; }
  const TID3Header& Header() const { return FHeader; }
  TID3ExtendedHeader& ExtendedHeader() { return FExtendedHeader; }
  bool Reading() const { return FState & icsReading; }
  bool Writing() const { return FState & icsWriting; }

  TID3Frame* AddFrame(TID3FrameID frameID) override;
  bool CanAddFrame(TID3FrameID frameID) const override;
  bool HasFrame(TID3FrameID frameID) const override {
    return FFrames.FindFrame(frameID) != nullptr;
  }
  TID3Frame* FindFirstFrame(TID3FrameID frameID) const { return FFrames.FindFrame(frameID); }
  // The next frame of the kind after from (the first when from is null), or null.
  TID3Frame* FindNextFrame(TID3FrameID frameID, const TID3Frame* from) const;
  int GetFrameCountFor(TID3FrameID frameID) const { return FFrames.CountOf(frameID); }

  // The tag is modified unless it is being read or written.
  void FramesChanged() override;

  void CopyFromID3v1Ctrl(const TID3v1* id3v1, bool doOverwrite);

  // Parses a whole tag from bytes as if they began a file, all of them at once (used by tests
  // and the fuzzers).
  void ReadTagFromBytes(const QByteArray& bytes);
  // Renders the tag as it would be written, without padding.
  QByteArray RenderTag();

  // Parses the tag at the start of the bytes; afterwards the tag is active, with or without
  // frames. Nothing of the bytes' origin is kept.
  void Parse(TID3ByteSource& source);
  void Parse(const QByteArray& bytes);
  // Forgets the tag: no frames, not active.
  void Clear();
  // Read without the data of a picture: such a tag cannot be rendered whole.
  bool PictureLeftOut() const { return FPictureLeftOut; }
  // The tag as it goes into an area of areaSize bytes at the start of a file: padded to fill
  // the area when it fits, else grown with room to spare. The frames are checked first.
  QByteArray RenderForArea(qint64 areaSize);
  // The file holds the tag now, in an area of areaSize bytes.
  void WrittenToArea(qint64 areaSize);

 private:
  void RequireActive() const;
  void ReadFrom(TID3ByteSource& source);
  // Parses the tag from at most limit of its bytes; returns where the bytes it took end.
  qint64 ReadTag(TID3ByteSource& source, qint64 limit, bool mayLeaveOut);
  void ReadFrames(const QByteArray& stored, TID3Version version, bool audioAtClaimedEnd);
  // Parses the tag without the data of a picture that the source's bytes leave out; false
  // when the frames do not show that picture to be all that is missing.
  bool ReadLeavingOutPicture(TID3ByteSource& source, TID3Version version, qint64 wanted);
  TID3Stream TagStream(QByteArray bytes, TID3Version version) const;
  void Opened();
  // Where the tag's area ends, from the stored bytes that start storedAt bytes into the tag.
  void FindTagAreaEnd(const QByteArray& stored, qint64 storedAt, TID3Version version,
                      bool resynchronised, bool audioAtClaimedEnd);
  static bool AudioAt(const TID3ByteSource& source, qint64 offset);
  void TakeFooter(const TID3ByteSource& source);

  QString FName;
  std::uint8_t FState = 0;
  TID3Frames FFrames{this};
  TID3Header FHeader{this};
  TID3ExtendedHeader FExtendedHeader{this};
  bool FActive = false;
  bool FModified = false;
  qint64 FTagAreaEnd = 0;
  bool FTagReadCompletely = true;
  // Read without a picture's data: reading only.
  bool FPictureLeftOut = false;
  TID3ControllerOptions FOptions = coAutoCorrect | coRemoveEmptyFrames;
  TID3ForceEncoding FWriteEncodingAs = ifeAuto;
  TID3ForceVersion FWriteVersionAs = ifvDontCare;
};

// The padding that makes a grown tag end on a 2048-byte boundary with room to spare.
quint32 PaddingFor(quint32 oldSize, quint32 newSize);
