#include "id3/ID3TextFrames.h"

#include "id3/ID3FrameFind.h"
#include "id3/ID3FrameSupport.h"

FRAME_CONSTRUCTOR(TID3TextFrame, FRAME_BASE(TID3CustomTextFrame))
FRAME_CONSTRUCTOR(TID3SimpleListFrame, FRAME_BASE(TID3CustomTextFrame))
FRAME_CONSTRUCTOR(TID3DoubleListFrame, FRAME_BASE(TID3Frame))
FRAME_CONSTRUCTOR(TID3UserFrame, FRAME_BASE(TID3Frame))

void TID3CustomTextFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  QString text;
  stream.ReadStringEnc(text);
  SetText(text);
}

void TID3CustomTextFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  stream.WriteStringEnc(Text());
}

void TID3TextFrame::ReadBody(TID3Stream& stream) {
  TID3CustomTextFrame::ReadBody(stream);
  FMoreValues.clear();
  QString value;
  while (stream.BytesTillEndOfFrame() > 0) {
    if (stream.ReadStringEnc(value) == 0) break;
    if (!value.isEmpty()) FMoreValues << value;
  }
}

void TID3TextFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  if (stream.Version() != ive2_4) {
    stream.WriteStringEnc(Joined());
    return;
  }
  stream.WriteStringEnc(FText);
  for (const QString& value : FMoreValues) {
    stream.WriteTerminatorEnc();
    stream.WriteStringEnc(value);
  }
}

qint64 TID3TextFrame::BodySizeFor(TID3Encoding e, TID3Version version) const {
  if (version != ive2_4) return 1 + StringSize(Joined(), e);
  qint64 size = 1 + StringSize(FText, e);
  for (const QString& value : FMoreValues) size += TerminatorSize(e) + StringSize(value, e);
  return size;
}

bool TID3TextFrame::NeedsUnicode() const {
  return ::NeedsUnicode(FText) || std::any_of(FMoreValues.cbegin(), FMoreValues.cend(),
                                              [](const QString& s) { return ::NeedsUnicode(s); });
}

void TID3TextFrame::PrepareForVersion(TID3Version newVersion) {
  if (newVersion != ive2_4 || (FrameID() != fiDate && FrameID() != fiTime)) return;
  IID3FrameOwner* owner = Owner();
  if (!owner || owner->HasFrame(fiRecordingTime)) return;
  // A day without a year is no date: no year is made up for it.
  // The year is a number frame; its text is the number, so text frames need not know them.
  const auto isYear = [](const TID3CustomTextFrame& f) {
    return f.FrameID() == fiYear && f.FrameClass() == fcNumber;
  };
  if (auto* year = FindFrameOf<TID3CustomTextFrame>(owner, isYear))
    SetRecordingTime(owner, year->Text().toInt());
}

bool TID3TextFrame::CheckFrame(TID3HandleError handleError) {
  switch (FrameID()) {
    case fiDate: {
      const int day = FText.left(2).toInt(), month = FText.mid(2).toInt();
      if (FText.size() == 4 && AllDigits(FText) && day >= 1 && day <= 31 && month >= 1 &&
          month <= 12)
        return true;
      return Invalid(
          handleError,
          QStringLiteral("'%1' is an invalid date value.\r\nValue must be of format 'DDMM'")
              .arg(FText),
          [](TID3Frame& f) { static_cast<TID3TextFrame&>(f).FText = "0101"; });
    }
    case fiTime: {
      const int hours = FText.left(2).toInt(), minutes = FText.mid(2).toInt();
      if (FText.size() == 4 && AllDigits(FText) && hours <= 23 && minutes <= 59) return true;
      return Invalid(
          handleError,
          QStringLiteral("'%1' is an invalid time value.\r\nValue must be of format 'HHMM'")
              .arg(FText),
          [](TID3Frame& f) { static_cast<TID3TextFrame&>(f).FText = "0000"; });
    }
    case fiTrackNum:
    case fiPartInSet: {
      if (FText.isEmpty()) return true;
      const qsizetype slash = FText.indexOf(u'/');
      const bool valid = slash < 0
                             ? AllDigits(FText)
                             : AllDigits(FText.left(slash)) && AllDigits(FText.mid(slash + 1));
      if (valid) return true;
      return Invalid(handleError,
                     QStringLiteral("'%1' is an invalid 'part in set' value").arg(FText),
                     [](TID3Frame& f) { static_cast<TID3TextFrame&>(f).FText.clear(); });
    }
    default:
      return true;
  }
}

void TID3TextFrame::Clear() {
  FText.clear();
  FMoreValues.clear();
  TID3Frame::Clear();
}

void TID3TextFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3TextFrame>(source)) {
    FText = o->FText;
    FMoreValues = o->FMoreValues;
  }
  TID3Frame::Assign(source);
}

QStringList TID3SimpleListFrame::Split(const QString& text) const {
  if (text.isEmpty()) return {};
  if (IsNullSeparator()) return {text};
  if (FixedStringLength() > 0) {
    QStringList items;
    for (qsizetype i = 0; i + 3 <= text.size(); i += 3) items << text.mid(i, 3);
    return items;
  }
  return text.split(u'/');
}

QStringList TID3SimpleListFrame::List() const {
  if (!IsSlashList()) return FList;
  QStringList pieces;
  for (const QString& value : FList) pieces += Split(value);
  return pieces;
}

void TID3SimpleListFrame::SetList(const QStringList& list) {
  if (!IsSlashList() || FList.size() < 2) {
    SetField(FList, IsSlashList() && !list.isEmpty() ? QStringList(list.join(u'/')) : list);
    return;
  }
  QStringList values;
  qsizetype next = 0;
  for (qsizetype v = 0; v < FList.size() && next < list.size(); ++v) {
    const qsizetype count =
        v + 1 == FList.size() ? list.size() - next : std::max<qsizetype>(1, Split(FList[v]).size());
    values << list.mid(next, count).join(u'/');
    next += count;
  }
  SetField(FList, values);
}

QString TID3SimpleListFrame::Text() const {
  return FList.join(IsNullSeparator() || FixedStringLength() > 0 ? QString() : QStringLiteral("/"));
}

void TID3SimpleListFrame::SetText(const QString& text) { SetList(Split(text)); }

void TID3SimpleListFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  if (!IsNullSeparator()) {
    QString text;
    stream.ReadStringEnc(text);
    FList = IsSlashList() ? QStringList(text) : Split(text);
    if (text.isEmpty() && IsSlashList()) FList.clear();
    // Version 2.4 separates several values with zeros; the later ones join the list too, so
    // that writing the tag back keeps every name.
    while (stream.BytesTillEndOfFrame() > 0) {
      if (stream.ReadStringEnc(text) == 0) break;
      if (!text.isEmpty()) FList += IsSlashList() ? QStringList(text) : Split(text);
    }
    return;
  }
  FList.clear();
  while (stream.BytesTillEndOfFrame() > 0) {
    QString item;
    if (stream.ReadStringEnc(item) == 0) break;
    // The terminator after the last value is no value of its own; a short value without one
    // ("17") is.
    if (item.isEmpty() && stream.BytesTillEndOfFrame() <= 0) break;
    FList << item;
  }
}

bool TID3SimpleListFrame::ZeroSeparatedIn(TID3Version version) const {
  return version == ive2_4 && FixedStringLength() == 0 && FList.size() > 1;
}

void TID3SimpleListFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  if (ZeroSeparatedIn(stream.Version()) && !IsNullSeparator()) {
    for (qsizetype i = 0; i < FList.size(); ++i) {
      if (i > 0) stream.WriteTerminatorEnc();
      stream.WriteStringEnc(FList[i]);
    }
    return;
  }
  if (!IsNullSeparator()) {
    stream.WriteStringEnc(Text());
    return;
  }
  for (const QString& item : FList) {
    stream.WriteStringEnc(item);
    stream.WriteTerminatorEnc();
  }
}

qint64 TID3SimpleListFrame::BodySize(TID3Encoding e) const {
  if (!IsNullSeparator()) return 1 + StringSize(Text(), e);
  qint64 size = 1;
  for (const QString& item : FList) size += StringSize(item, e) + TerminatorSize(e);
  return size;
}

qint64 TID3SimpleListFrame::BodySizeFor(TID3Encoding e, TID3Version version) const {
  if (!ZeroSeparatedIn(version) || IsNullSeparator()) return BodySize(e);
  qint64 size = 1 + (FList.size() - 1) * TerminatorSize(e);
  for (const QString& item : FList) size += StringSize(item, e);
  return size;
}

bool TID3SimpleListFrame::IsEmpty() const {
  return std::all_of(FList.cbegin(), FList.cend(), [](const QString& s) { return s.isEmpty(); });
}

bool TID3SimpleListFrame::NeedsUnicode() const {
  return std::any_of(FList.cbegin(), FList.cend(),
                     [](const QString& s) { return ::NeedsUnicode(s); });
}

bool TID3SimpleListFrame::CheckFrame(TID3HandleError handleError) {
  if (FrameID() == fiLanguage) {
    for (const QString& item : FList) {
      if (IsValidLanguage(item.toLatin1())) continue;
      return Invalid(handleError, QStringLiteral("'%1' is an invalid language value").arg(item),
                     [](TID3Frame& f) {
                       for (QString& i : static_cast<TID3SimpleListFrame&>(f).FList)
                         i = QString::fromLatin1(CorrectedLanguage(i.toLatin1()));
                     });
    }
    if (handleError == heAutoCorrect) {
      QStringList lowered;
      for (const QString& item : FList) lowered << item.toLower();
      SetList(lowered);
    }
    return true;
  }
  // A "/" inside a value is a piece separator, never a fault: the value is kept as written.
  return true;
}

void TID3SimpleListFrame::Clear() {
  FList.clear();
  TID3Frame::Clear();
}

void TID3SimpleListFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3SimpleListFrame>(source)) FList = o->FList;
  TID3Frame::Assign(source);
}

QString TID3DoubleListFrame::Names(int index) const {
  return FList.value(index).section(u'=', 0, 0);
}

QString TID3DoubleListFrame::Values(int index) const {
  const QString line = FList.value(index);
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? QString() : line.mid(eq + 1);
}

void TID3DoubleListFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  FList.clear();
  while (stream.BytesTillEndOfFrame() > 0) {
    QString name, value;
    if (stream.ReadStringEnc(name) == 0) break;
    stream.ReadStringEnc(value);
    FList << name + u'=' + value;
  }
}

void TID3DoubleListFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  for (int i = 0; i < FList.size(); ++i) {
    stream.WriteUserString(Names(i), Values(i));
    stream.WriteTerminatorEnc();
  }
}

bool TID3DoubleListFrame::IsEmpty() const {
  return FList.isEmpty() || (FList.size() == 1 && Names(0).isEmpty() && Values(0).isEmpty());
}

bool TID3DoubleListFrame::NeedsUnicode() const {
  return std::any_of(FList.cbegin(), FList.cend(),
                     [](const QString& s) { return ::NeedsUnicode(s); });
}

qint64 TID3DoubleListFrame::BodySize(TID3Encoding e) const {
  qint64 size = 1;
  for (int i = 0; i < FList.size(); ++i)
    size += StringSize(Names(i), e) + StringSize(Values(i), e) + 2 * TerminatorSize(e);
  return size;
}

void TID3DoubleListFrame::PrepareForVersion(TID3Version newVersion) {
  IID3FrameOwner* owner = Owner();
  if (!owner || IsEmpty()) return;
  const bool toOld = (newVersion == ive2_2 || newVersion == ive2_3) &&
                     (FrameID() == fiInvolvedPeople2 || FrameID() == fiMusicianCreditList);
  const bool toNew = newVersion == ive2_4 && FrameID() == fiInvolvedPeople;
  if (!toOld && !toNew) return;
  const TID3FrameID target = toOld ? fiInvolvedPeople : fiInvolvedPeople2;
  // A frame the tag already holds in the new version wins; the credits and the musicians of
  // version 2.4 both go into the one people list of 2.3.
  auto* frame = FindFrameOf<TID3DoubleListFrame>(owner, target);
  if (frame && !frame->FMadeByConversion) return;
  if (!frame) {
    frame = dynamic_cast<TID3DoubleListFrame*>(owner->AddFrame(target));
    if (!frame) return;
    frame->FMadeByConversion = true;
  }
  QStringList merged = frame->List();
  for (const QString& line : FList) {
    if (!merged.contains(line)) merged << line;
  }
  frame->SetList(merged);
}

void TID3DoubleListFrame::Clear() {
  FList.clear();
  TID3Frame::Clear();
}

void TID3DoubleListFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3DoubleListFrame>(source)) FList = o->FList;
  TID3Frame::Assign(source);
}

void TID3UserFrame::SetValues(const QStringList& values) {
  const QString first = values.value(0);
  const QStringList more = values.mid(1);
  if (first == FValue && more == FMoreValues) return;
  FValue = first;
  FMoreValues = more;
  Changed();
}

void TID3UserFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  stream.ReadUserString(FDescription, FValue);
  FMoreValues.clear();
  QString value;
  while (stream.BytesTillEndOfFrame() > 0) {
    if (stream.ReadStringEnc(value) == 0) break;
    if (!value.isEmpty()) FMoreValues << value;
  }
}

void TID3UserFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  if (stream.Version() != ive2_4) {
    stream.WriteUserString(FDescription, Values().join(u'/'));
    return;
  }
  stream.WriteUserString(FDescription, FValue);
  for (const QString& value : FMoreValues) {
    stream.WriteTerminatorEnc();
    stream.WriteStringEnc(value);
  }
}

bool TID3UserFrame::NeedsUnicode() const {
  const QStringList values = Values();
  return ::NeedsUnicode(FDescription) ||
         std::any_of(values.cbegin(), values.cend(),
                     [](const QString& s) { return ::NeedsUnicode(s); });
}

qint64 TID3UserFrame::BodySizeFor(TID3Encoding e, TID3Version version) const {
  if (version != ive2_4)
    return StringSize(FDescription, e) + TerminatorSize(e) + StringSize(Values().join(u'/'), e) + 1;
  qint64 size = StringSize(FDescription, e) + TerminatorSize(e) + StringSize(FValue, e) + 1;
  for (const QString& value : FMoreValues) size += TerminatorSize(e) + StringSize(value, e);
  return size;
}

void TID3UserFrame::Clear() {
  FValue.clear();
  FMoreValues.clear();
  FDescription.clear();
  TID3Frame::Clear();
}

void TID3UserFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3UserFrame>(source)) {
    FValue = o->FValue;
    FMoreValues = o->FMoreValues;
    FDescription = o->FDescription;
    TID3Frame::Assign(source);
  }
}
