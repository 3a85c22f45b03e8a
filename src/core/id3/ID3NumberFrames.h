#pragma once

// Frames that hold a number or a time, and the time a tag means by them.

#include "id3/ID3TextFrames.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

class TID3NumberFrame : public TID3CustomTextFrame {
 public:
  TID3NumberFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcNumber;
  TID3FrameClass FrameClass() const override { return fcNumber; }
  quint32 Value() const { return FValue; }
  void SetValue(quint32 value) { SetField(FValue, value); }
  QString Text() const override;
  void SetText(const QString& text) override;
  bool IsEmpty() const override;
  void PrepareForVersion(TID3Version newVersion) override;
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  bool IsYearKind() const { return FrameID() == fiYear || FrameID() == fiOrigYear; }
  quint32 FValue = 0;
};

// A time as a tag holds it. Tags name no time zone: held as UTC, a time never falls into a
// daylight-saving gap of the local zone (which would make it invalid) and takes no look-up of
// the zone's rules.
inline QDateTime TagDateTime(const QDate& date, const QTime& time = QTime(0, 0)) {
  return QDateTime(date, time, Qt::UTC);
}

class TID3TimestampFrame : public TID3CustomTextFrame {
 public:
  TID3TimestampFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcTimestamp;
  TID3FrameClass FrameClass() const override { return fcTimestamp; }
  // How much of a timestamp a text holds: a year alone up to the seconds. A tag that says
  // "1997" means the year only, and writing it back must not turn it into a day.
  enum TPrecision : std::uint8_t {
    tpAuto,  // the day, or the second when the time of day is not midnight
    tpYear,
    tpMonth,
    tpDay,
    tpHour,
    tpMinute,
    tpSecond,
  };

  // An invalid value stands for "no date" (shown as the zero date, 1899-12-30).
  const QDateTime& Value() const { return FValue; }
  void SetValue(const QDateTime& value) { SetValue(value, tpAuto); }
  void SetValue(const QDateTime& value, TPrecision precision);
  // Never tpAuto: what the text written now holds.
  TPrecision Precision() const;
  QString Text() const override;
  void SetText(const QString& text) override;
  bool IsEmpty() const override { return false; }
  void PrepareForVersion(TID3Version newVersion) override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;
  static QDateTime ParseTimestamp(const QString& text, TPrecision* precision = nullptr);

 private:
  QDateTime FValue;
  TPrecision FPrecision = tpAuto;
};
