#pragma once

#include "id3/ID3Controller.h"
#include "id3/ID3Error.h"
#include "id3/ID3FrameTypes.h"
#include "id3/ID3Tables.h"

#include <functional>

// The first frame of class T in the controller's active tag that satisfies match, or null.
template <class T>
T* FindFrameOf(const TID3Controller* controller, const std::function<bool(const T&)>& match) {
  if (!controller || !(controller->Active() || controller->Reading())) return nullptr;
  const TID3Frames& frames = controller->Frames();
  for (int i = 0; i < frames.Count(); ++i) {
    auto* frame = dynamic_cast<T*>(frames.Frames(i));
    if (frame && match(*frame)) return frame;
  }
  return nullptr;
}

template <class T>
T* FindFrameOf(const TID3Controller* controller, TID3FrameID frameID) {
  return FindFrameOf<T>(controller, [frameID](const T& f) { return f.FrameID() == frameID; });
}

// Finds the frame, or adds one of the kind when there is none; set up the new frame's key in
// initialise.
template <class T>
T* FindOrCreateFrameOf(TID3Controller* controller, TID3FrameID frameID,
                       const std::function<bool(const T&)>& match,
                       const std::function<void(T&)>& initialise = nullptr) {
  if (!controller) throw EID3Error(QStringLiteral("No controller specified"));
  if (T* found = FindFrameOf<T>(controller, match)) return found;
  auto* created = dynamic_cast<T*>(controller->AddFrame(frameID));
  if (!created) return nullptr;
  if (initialise) initialise(*created);
  return created;
}

template <class T>
T* FindOrCreateFrameOf(TID3Controller* controller, TID3FrameID frameID) {
  if (!controller) throw EID3Error(QStringLiteral("No controller specified"));
  if (RegistryClass(frameID) != T::kClass)
    throw EID3Error(QStringLiteral("Frame class '%1' cannot be used to represent frame ID '%2'")
                        .arg(FrameClassName(RegistryClass(frameID)), FrameIDText(frameID, 4)),
                    controller->Name());
  return FindOrCreateFrameOf<T>(controller, frameID,
                                [frameID](const T& f) { return f.FrameID() == frameID; });
}
