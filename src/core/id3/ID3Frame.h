#pragma once

#include "id3/ID3FrameIDs.h"
#include "id3/ID3Header.h"
#include "id3/ID3Stream.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TID3Frames;

enum TID3FrameHeaderFlag : std::uint8_t {
  fhfOnTagAlterDiscardFrame = 1,
  fhfOnFileAlterDiscardFrame = 2,
  fhfReadOnly = 4,
  fhfIsCompressed = 8,
  fhfIsEncrypted = 16,
  fhfContainsGroupInformation = 32,
  fhfUnsynchronisationApplied = 64,
  fhfDataLengthIndicator = 128,
};
using TID3FrameHeaderFlags = std::uint8_t;

// How reading one frame went.
enum TID3FrameRead {
  frTaken,     // the frame was read
  frSkipped,   // the frame was damaged or unreadable; the walk goes on at its declared end
  frCutShort,  // the frame claimed more bytes than the tag holds
};

enum TID3HandleError {
  heAutoCorrect,  // correct invalid content and report success
  heRaise,        // raise an error
  heBoolean,      // report failure only
};

// The class the registry assigns to a kind; kinds without a frame map to the skip frame.
TID3FrameClass RegistryClass(TID3FrameID frameID);

// One frame of a tag. Each subclass holds one body layout; the base holds the identity, the
// header flags and the reading and writing of the frame header.
class TID3Frame {
 public:
  virtual ~TID3Frame();
  TID3Frame(const TID3Frame&) = delete;
  TID3Frame& operator=(const TID3Frame&) = delete;

  virtual TID3FrameClass FrameClass() const = 0;
  QString ClassName() const { return FrameClassName(FrameClass()); }

  TID3FrameID FrameID() const { return FFrameID; }
  // The ID text: the one read for unknown kinds, else the registry's 4-character text.
  QString FrameName() const;
  void SetFrameName(const QString& name);
  // The ID text written for a tag version.
  QString FrameIDTextFor(TID3Version version) const;

  TID3Encoding Encoding() const { return FEncoding; }
  void SetEncoding(TID3Encoding encoding);
  TID3FrameHeaderFlags Flags() const { return FFlags; }
  // Compression and encryption cannot be switched on: neither is ever written.
  void SetFlags(TID3FrameHeaderFlags flags);

  IID3FrameOwner* Owner() const { return FOwner; }
  // The name error messages give the frame: the owner's name and the frame's ID, with a
  // number from 2 on for later frames of the same name. Made when asked for.
  QString ComponentName() const;
  int Index() const;
  void SetIndex(int index);

  virtual void ReadBody(TID3Stream& stream) = 0;
  virtual void WriteBody(TID3Stream& stream) const = 0;
  // Lets a frame create the frames that stand for it in another version.
  virtual void PrepareForVersion(TID3Version) {}
  virtual bool SupportsVersion(TID3Version version) const;
  virtual bool IsEmpty() const { return true; }
  virtual bool SameUniqueKey(const TID3Frame&) const { return false; }
  virtual bool NeedsUnicode() const { return false; }
  virtual qint64 BodySize(TID3Encoding encoding) const = 0;
  // The body size in a given tag version; only frames whose layout differs by version override.
  virtual qint64 BodySizeFor(TID3Encoding encoding, TID3Version) const {
    return BodySize(encoding);
  }
  virtual void Changed();
  virtual bool CheckFrame(TID3HandleError) { return false; }
  virtual void Clear() { Changed(); }
  // Copies another frame of the same class; subclasses copy their fields first.
  virtual void Assign(const TID3Frame& source);

  // Raises EID3Error "Error in frame ...", prefixed with the owner's name.
  [[noreturn]] void FrameError(const QString& message) const;

  // A frame whose header was sound but whose content could not be read: it holds no value and
  // is written back byte for byte, as long as the tag keeps the version it was read in.
  bool Undecoded() const { return FUndecoded; }
  // A frame as read and not changed since. It is written back with the bytes it came with, so
  // that a command changes the frames it sets and no other: a value this program would not
  // have written itself (a track "A1", a date "1999-03") keeps its meaning for other readers.
  bool Pristine() const { return FPristine; }

  // Leaves the stream at the frame's declared end unless the frame was cut short.
  TID3FrameRead ReadFromTag(TID3Stream& stream, TID3Version version);
  void WriteToTag(TID3Stream& stream, TID3Version version, TID3ForceEncoding writeEncodingAs);

 protected:
  TID3Frame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr);
  // Common shape of validation: correct, raise or report per handleError.
  bool Invalid(TID3HandleError handleError, const QString& message, void (*correct)(TID3Frame&));
  void CheckIDForClass(TID3FrameID frameID) const;
  const QString& FrameIDStr() const { return FFrameIDStr; }
  void ReplaceFrameIDStr(const QString& text) { FFrameIDStr = text; }
  template <class T>
  void SetField(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
  }

 private:
  friend class TID3Frames;

  void ReadFrameHeader(TID3Stream& stream, TID3Version version, quint32& size);
  bool ReadExtraHeader(TID3Stream& stream, TID3Version version);
  bool ReadBodyFrom(TID3Stream& stream);
  void WriteFrameHeader(TID3Stream& stream, TID3Version version, quint32 bodySize,
                        bool compressed = false) const;
  bool WritesKeptBody(const TID3Stream& stream, TID3Version version) const;
  // The frame's bytes, header included, from start to end of data.
  void KeepAsRead(const QByteArray& data, qint64 start, qint64 end, TID3Version version,
                  bool unsynchronised);
  void KeepUndecoded();
  // False when the bytes as read cannot stand in this tag (another version).
  bool WriteAsRead(TID3Stream& stream, TID3Version version) const;

  IID3FrameOwner* FOwner = nullptr;
  TID3Frames* FFrames = nullptr;
  TID3FrameID FFrameID = fiErrorFrame;
  QString FFrameIDStr;
  quint32 FDataLengthIndicator = 0;
  quint32 FDecompressedSize = 0;
  TID3Encoding FEncoding = ienISO_8859_1;
  quint8 FEncryptionID = 0;
  TID3FrameHeaderFlags FFlags = 0;
  quint8 FGroupID = 0;
  // The compressed bytes of a frame as read, written back as they are until its value changes.
  QByteArray FKeptBody;
  TID3Version FKeptVersion = ive2_4;
  bool FUndecoded = false;
  bool FPristine = false;
  // The tag's bytes as read (shared, not copied) and where this frame lies in them.
  QByteArray FReadData;
  qint64 FReadStart = 0;
  qint64 FReadEnd = 0;
  TID3Version FReadVersion = ive2_4;
  // Read from a 2.4 tag whose header says every frame is unsynchronised.
  bool FReadUnsynchronised = false;
};

// Creates an empty frame of the registry's class for a kind.
std::unique_ptr<TID3Frame> CreateFrame(IID3FrameOwner* owner, TID3FrameID frameID);

// Whether a walk over the 2.4 frame headers of data from start, with their sizes read as
// sync-safe numbers, lands well after every frame (then those are the sizes the frames use).
bool SyncSafeFrameSizesWalkWell(const QByteArray& data, qint64 start);
// Whether a frame may end at at: the end of data, padding that runs to it, or the header of a
// further frame.
bool FrameLandsWell(const QByteArray& data, qint64 at);

// The frames of a tag in tag order; owns them.
class TID3Frames : public TID3Base {
 public:
  using TID3Base::TID3Base;
  ~TID3Frames() override;

  // Appends; refused with "Tag already contains a '%s' frame" when the tag may hold no more.
  TID3Frame* Add(std::unique_ptr<TID3Frame> frame);
  // Takes the frame out without freeing it.
  std::unique_ptr<TID3Frame> Remove(TID3Frame* frame);
  // Removes and frees.
  void Delete(TID3Frame* frame);
  void Clear();

  int Count() const { return static_cast<int>(FList.size()); }
  TID3Frame* Frames(int index) const { return FList.at(index).get(); }
  int IndexOf(const TID3Frame* frame) const;
  void Move(TID3Frame* frame, int index);

  TID3Frame* FindFrame(TID3FrameID frameID) const;
  TID3Frame* FindFrame(const QString& frameName) const;
  TID3Frame* FrameByID(TID3FrameID frameID) const;
  QStringList GetFrameNames() const;
  int CountOf(TID3FrameID frameID) const;

  bool CheckIsUnique(const TID3Frame* frame) const;
  bool CheckFrames(TID3HandleError handleError);
  void RemoveEmptyFrames();

  void Read(TID3Stream& stream, TID3Version version) override;
  // Goes on with the walk of the last Read in the bytes of the tag from offset on, which
  // stream holds: the bytes after a frame that was read without all of its body.
  void ReadOn(TID3Stream& stream, TID3Version version, qint64 offset);
  void Write(TID3Stream& stream, TID3Version version) override;
  void Reset() override { Clear(); }
  // Where the last Read stopped taking bytes as frames (a stream position), and whether a
  // frame there claimed more bytes than the stream held.
  qint64 WalkEnd() const { return FWalkEnd; }
  bool WalkCutShort() const { return FWalkCutShort; }
  void ChangeToVersion(TID3Version newVersion) override;

 private:
  void ReadFrames(TID3Stream& stream, TID3Version version);
  // Where the walk goes on past a frame whose name is no frame ID, or -1.
  qint64 StepOverBadID(const TID3Stream& stream, qint64 start, TID3Version version) const;

  std::vector<std::unique_ptr<TID3Frame>> FList;
  qint64 FWalkEnd = 0;
  bool FWalkCutShort = false;
};
