#pragma once

// What the frame families share inside the tag library; no header outside it includes this.

#include "id3/ID3Frame.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

template <class T>
const T* SameClass(const TID3Frame& frame) {
  return dynamic_cast<const T*>(&frame);
}

inline bool AllDigits(const QString& text) {
  return !text.isEmpty() &&
         std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

inline QString Pad(int value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

// Valid languages are lower-cased; anything else becomes "XXX".
bool IsValidLanguage(const QByteArray& language);
QByteArray CorrectedLanguage(const QByteArray& language);

// Adds the recording time that a year and the tag's TDAT and TIME stand for, unless the tag
// has one.
void SetRecordingTime(IID3FrameOwner* owner, int year);

// Each public constructor checks that the kind belongs to its class; subclasses of the binary
// frame build their base without that check, since the kind is theirs, not the base's.
#define FRAME_CONSTRUCTOR(Class, BaseInit)                                                         \
  Class::Class(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr) : BaseInit { \
    CheckIDForClass(frameID);                                                                      \
  }

#define FRAME_BASE(Base) Base(owner, frameID, frameIDStr)
#define FRAME_BASE_UNCHECKED(Base) Base(owner, frameID, frameIDStr, TUncheckedKind{})
