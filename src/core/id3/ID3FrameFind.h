#pragma once

#include "id3/ID3Error.h"
#include "id3/ID3FrameOwner.h"
#include "id3/ID3Frame.h"
#include "id3/ID3Tables.h"

#include <functional>

// The first frame of class T in the owner's tag in use that satisfies match, or null.
template <class T>
T* FindFrameOf(const IID3FrameOwner* owner, const std::function<bool(const T&)>& match) {
  const TID3Frames* frames = owner ? owner->FramesInUse() : nullptr;
  if (!frames) return nullptr;
  for (int i = 0; i < frames->Count(); ++i) {
    auto* frame = dynamic_cast<T*>(frames->Frames(i));
    if (frame && match(*frame)) return frame;
  }
  return nullptr;
}

template <class T>
T* FindFrameOf(const IID3FrameOwner* owner, TID3FrameID frameID) {
  return FindFrameOf<T>(owner, [frameID](const T& f) { return f.FrameID() == frameID; });
}

// Finds the frame, or adds one of the kind when there is none; set up the new frame's key in
// initialise.
template <class T>
T* FindOrCreateFrameOf(IID3FrameOwner* owner, TID3FrameID frameID,
                       const std::function<bool(const T&)>& match,
                       const std::function<void(T&)>& initialise = nullptr) {
  if (!owner) throw EID3Error(QStringLiteral("No controller specified"));
  if (T* found = FindFrameOf<T>(owner, match)) return found;
  auto* created = dynamic_cast<T*>(owner->AddFrame(frameID));
  if (!created) return nullptr;
  if (initialise) initialise(*created);
  return created;
}

template <class T>
T* FindOrCreateFrameOf(IID3FrameOwner* owner, TID3FrameID frameID) {
  if (!owner) throw EID3Error(QStringLiteral("No controller specified"));
  if (RegistryClass(frameID) != T::kClass)
    throw EID3Error(QStringLiteral("Frame class '%1' cannot be used to represent frame ID '%2'")
                        .arg(FrameClassName(RegistryClass(frameID)), FrameIDText(frameID, 4)),
                    owner->Name());
  return FindOrCreateFrameOf<T>(owner, frameID,
                                [frameID](const T& f) { return f.FrameID() == frameID; });
}
