#pragma once

#include "id3/ID3FrameIDs.h"
#include "id3/ID3Stream.h"

#include <QString>

class TID3Frame;
class TID3Frames;

// What the frames of a tag, their list and the tag headers ask of the tag that holds them.
// The controller answers; it sits above the frames, which know it only through this.
class IID3FrameOwner {
 public:
  virtual ~IID3FrameOwner() = default;

  // The name error messages start with ("ID3v21: ...").
  virtual const QString& Name() const = 0;
  // The frames while the tag is open or being read, else null: only then may one frame look
  // at the others.
  virtual const TID3Frames* FramesInUse() const = 0;
  virtual bool HasFrame(TID3FrameID frameID) const = 0;
  virtual bool CanAddFrame(TID3FrameID frameID) const = 0;
  // Adds an empty frame of the kind; null when the tag, being read, may hold no more of it.
  virtual TID3Frame* AddFrame(TID3FrameID frameID) = 0;
  virtual TID3ForceEncoding WriteEncodingAs() const = 0;
  // A frame's value or the frame list changed.
  virtual void FramesChanged() = 0;
};

// The owner's name for error messages (empty without one).
inline QString OwnerName(const IID3FrameOwner* owner) { return owner ? owner->Name() : QString(); }
