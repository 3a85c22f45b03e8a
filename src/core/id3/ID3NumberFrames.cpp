/*
 * Implements frames holding a 32-bit number or a timestamp, and carries recording and
 * original-release times between the separate year, date and time frames of 2.3 and the single
 * timestamp frames of 2.4. On a change of version, each frame's PrepareForVersion adds the
 * counterpart frames to its owner only when the owner lacks them. Timestamps keep a precision
 * beside the value, so text read as a year alone is written back as a year alone.
 */
#include "id3/ID3NumberFrames.h"

#include "id3/ID3FrameFind.h"
#include "id3/ID3FrameSupport.h"

namespace {

// Delphi-born tags count dates from this day; a frame without a date shows it.
const QDateTime kZeroDateTime = TagDateTime(QDate(1899, 12, 30));

// An invalid value reads as the zero date, so Text and Precision always have a date to format.
QDateTime Effective(const QDateTime& value) { return value.isValid() ? value : kZeroDateTime; }

// The recording time that TYER, TDAT and TIME stand for together, as precise as they are.
QDateTime RecordingTimeFrom(const IID3FrameOwner* owner, int year,
                            TID3TimestampFrame::TPrecision& precision) {
  // Precision rises with each frame that parses: a date "2512" gives 25 December and tpDay, and a
  // time "1430" after it gives 14:30 and tpMinute.
  precision = TID3TimestampFrame::tpYear;
  int day = 1, month = 1;
  if (auto* date = FindFrameOf<TID3TextFrame>(owner, fiDate)) {
    const QString ddmm = date->Text();
    // Day and month are checked against the year itself, so "2902" in a non-leap year is rejected
    // and the result stays 1 January with year precision.
    if (ddmm.size() == 4 && AllDigits(ddmm) &&
        QDate(year, ddmm.mid(2).toInt(), ddmm.left(2).toInt()).isValid()) {
      day = ddmm.left(2).toInt();
      month = ddmm.mid(2).toInt();
      precision = TID3TimestampFrame::tpDay;
    }
  }
  const QDate d(year, month, day);
  if (!d.isValid()) return QDateTime();
  QTime t(0, 0);
  // A time is taken only once a day was found.
  if (auto* time = FindFrameOf<TID3TextFrame>(owner, fiTime);
      time && precision == TID3TimestampFrame::tpDay) {
    const QString hhmm = time->Text();
    const QTime parsed(hhmm.left(2).toInt(), hhmm.mid(2).toInt());
    if (hhmm.size() == 4 && AllDigits(hhmm) && parsed.isValid()) {
      t = parsed;
      precision = TID3TimestampFrame::tpMinute;
    }
  }
  return TagDateTime(d, t);
}

}  // namespace

void SetRecordingTime(IID3FrameOwner* owner, int year) {
  // An existing recording-time frame is kept; a year of zero or below produces nothing.
  if (!owner || year <= 0 || owner->HasFrame(fiRecordingTime)) return;
  TID3TimestampFrame::TPrecision precision;
  const QDateTime value = RecordingTimeFrom(owner, year, precision);
  if (!value.isValid()) return;
  if (auto* tdrc = dynamic_cast<TID3TimestampFrame*>(owner->AddFrame(fiRecordingTime)))
    tdrc->SetValue(value, precision);
}

FRAME_CONSTRUCTOR(TID3NumberFrame, FRAME_BASE(TID3CustomTextFrame))
FRAME_CONSTRUCTOR(TID3TimestampFrame, FRAME_BASE(TID3CustomTextFrame))

QString TID3NumberFrame::Text() const {
  // Year frames always print through Pad to four places; other numbers print as they are.
  return IsYearKind() ? Pad(int(FValue), 4) : QString::number(FValue);
}

void TID3NumberFrame::SetText(const QString& text) {
  bool ok = false;
  // Spaces around the number are ignored; text that is not a number, is negative or exceeds
  // 0xFFFFFFFF becomes 0, so " 42 " gives 42 and "-1" gives 0.
  const qlonglong value = text.trimmed().toLongLong(&ok);
  SetValue(ok && value >= 0 && value <= 0xFFFFFFFFLL ? quint32(value) : 0);
}

bool TID3NumberFrame::IsEmpty() const {
  // A year of 0 counts as empty, whatever the text base reports.
  return IsYearKind() ? FValue == 0 : TID3CustomTextFrame::IsEmpty();
}

void TID3NumberFrame::PrepareForVersion(TID3Version newVersion) {
  IID3FrameOwner* owner = Owner();
  if (newVersion != ive2_4 || !owner) return;
  if (FrameID() == fiYear) {
    SetRecordingTime(owner, int(FValue));
  } else if (FrameID() == fiOrigYear && !owner->HasFrame(fiOrigReleaseTime)) {
    const QDate date(int(FValue), 1, 1);
    if (!date.isValid() || FValue == 0) return;
    if (auto* tdor = dynamic_cast<TID3TimestampFrame*>(owner->AddFrame(fiOrigReleaseTime)))
      tdor->SetValue(TagDateTime(date), TID3TimestampFrame::tpYear);
  }
}

bool TID3NumberFrame::CheckFrame(TID3HandleError handleError) {
  // Only year frames are bounded: above 9999 is reported, and the repair passed to Invalid resets
  // the value to 0.
  if (!IsYearKind() || FValue <= 9999) return true;
  return Invalid(handleError,
                 QStringLiteral("'%1' is an invalid value. Value is too big").arg(FValue),
                 [](TID3Frame& f) { static_cast<TID3NumberFrame&>(f).FValue = 0; });
}

void TID3NumberFrame::Clear() {
  FValue = 0;
  TID3Frame::Clear();
}

void TID3NumberFrame::Assign(const TID3Frame& source) {
  // The value is copied only from a frame of the same class; the base Assign runs either way.
  if (auto* o = SameClass<TID3NumberFrame>(source)) FValue = o->FValue;
  TID3Frame::Assign(source);
}

void TID3TimestampFrame::SetValue(const QDateTime& value, TPrecision precision) {
  // Setting the same value and precision does not call Changed.
  if (FValue == value && FPrecision == precision) return;
  FValue = value;
  FPrecision = precision;
  Changed();
}

TID3TimestampFrame::TPrecision TID3TimestampFrame::Precision() const {
  // A stored precision counts only while the value is valid; otherwise midnight gives tpDay and
  // any other time tpSecond, so an invalid value yields tpDay.
  if (FPrecision != tpAuto && FValue.isValid()) return FPrecision;
  return Effective(FValue).time() == QTime(0, 0) ? tpDay : tpSecond;
}

QString TID3TimestampFrame::Text() const {
  const QDateTime v = Effective(FValue);
  const QDate d = v.date();
  const QTime t = v.time();
  // The year is capped at 9999 so it stays four digits.
  const int fields[] = {
      std::min(d.year(), 9999), d.month(), d.day(), t.hour(), t.minute(), t.second()};
  const char separators[] = {'-', '-', 'T', ':', ':'};
  QString text = Pad(fields[0], 4);
  // Precision values 1 to 6 equal the number of fields written: tpMonth gives "1997-12", tpMinute
  // gives "1997-12-25T14:30".
  for (int i = 1; i < Precision(); ++i) text += QChar(separators[i - 1]) + Pad(fields[i], 2);
  return text;
}

QDateTime TID3TimestampFrame::ParseTimestamp(const QString& text, TPrecision* precision) {
  // At most "YYYY-MM-DDTHH:MM:SS" is read; the characters at positions 4, 7, 10, 13 and 16 are
  // skipped as separators whatever they are.
  const QString s = text.left(19);
  // Fields never reached keep month 1, day 1 and a zero time.
  int fields[6] = {0, 1, 1, 0, 0, 0};
  bool started[6] = {};
  int field = 0;
  qsizetype i = 0;
  for (; i < s.size(); ++i) {
    if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16) {
      ++field;
      continue;
    }
    const QChar c = s[i];
    // Parsing stops at the first non-digit, leaving i at that position.
    if (c < u'0' || c > u'9') break;
    if (!started[field]) {
      fields[field] = 0;
      started[field] = true;
    }
    fields[field] = fields[field] * 10 + (c.unicode() - u'0');
  }
  if (precision) {
    int count = 0;
    while (count < 6 && started[count]) ++count;
    *precision = static_cast<TPrecision>(std::max(count, int(tpYear)));
  }
  const QDate date(fields[0], fields[1], fields[2]);
  // Year 0 is rejected, so empty text returns an invalid value.
  if (!date.isValid() || fields[0] == 0) return QDateTime();
  // Text that ends by position 10 holds no time: "1997-12" stops with i at 7 and gives 1 December
  // 1997 at midnight.
  if (i <= 10) return TagDateTime(date);
  const QTime time(fields[3], fields[4], fields[5]);
  return time.isValid() ? TagDateTime(date, time) : QDateTime();
}

void TID3TimestampFrame::SetText(const QString& text) {
  TPrecision precision = tpAuto;
  const QDateTime value = ParseTimestamp(text, &precision);
  // Text that does not parse stores an invalid value with tpAuto.
  SetValue(value, value.isValid() ? precision : tpAuto);
}

void TID3TimestampFrame::PrepareForVersion(TID3Version newVersion) {
  IID3FrameOwner* owner = Owner();
  // Only a move to 2.2 or 2.3 splits a timestamp into the older frames.
  if ((newVersion != ive2_2 && newVersion != ive2_3) || !owner) return;
  const QDateTime v = Effective(FValue);
  if (FrameID() == fiRecordingTime) {
    // If any of the year, date or time frames exists, none is added.
    if (owner->HasFrame(fiDate) || owner->HasFrame(fiTime) || owner->HasFrame(fiYear)) return;
    if (!FValue.isValid()) return;
    // Version 2.3 has no frame for a month alone, and no day or time is made up.
    if (auto* year = dynamic_cast<TID3NumberFrame*>(owner->AddFrame(fiYear)))
      year->SetValue(quint32(v.date().year()));
    // Each finer frame needs the precision to reach it: "1997-12-25T14" (tpHour) yields year 1997
    // and date "2512" but no time frame.
    if (Precision() < tpDay) return;
    if (auto* date = dynamic_cast<TID3TextFrame*>(owner->AddFrame(fiDate)))
      date->SetText(Pad(v.date().day(), 2) + Pad(v.date().month(), 2));
    if (Precision() < tpMinute) return;
    if (auto* time = dynamic_cast<TID3TextFrame*>(owner->AddFrame(fiTime)))
      time->SetText(Pad(v.time().hour(), 2) + Pad(v.time().minute(), 2));
  } else if (FrameID() == fiOrigReleaseTime && FValue.isValid() && !owner->HasFrame(fiOrigYear)) {
    if (auto* year = dynamic_cast<TID3NumberFrame*>(owner->AddFrame(fiOrigYear)))
      year->SetValue(quint32(v.date().year()));
  }
}

void TID3TimestampFrame::Clear() {
  FValue = QDateTime();
  FPrecision = tpAuto;
  TID3Frame::Clear();
}

void TID3TimestampFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3TimestampFrame>(source)) {
    FValue = o->FValue;
    FPrecision = o->FPrecision;
  }
  TID3Frame::Assign(source);
}
