#pragma once

// Frames that hold text: one text, lists of values, name and value pairs, user texts.

#include "id3/ID3Frame.h"

#include <QString>
#include <QStringList>

// Frames whose whole content reads and writes as one text.
class TID3CustomTextFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;
  virtual QString Text() const = 0;
  virtual void SetText(const QString& text) = 0;
  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  qint64 BodySize(TID3Encoding e) const override { return StringSize(Text(), e) + 1; }
  bool IsEmpty() const override { return BodySize(Encoding()) < 2; }
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  bool NeedsUnicode() const override { return ::NeedsUnicode(Text()); }
};

class TID3TextFrame : public TID3CustomTextFrame {
 public:
  TID3TextFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcText;
  TID3FrameClass FrameClass() const override { return fcText; }
  // The first value; the further values a 2.4 tag may hold stay as they are.
  QString Text() const override { return FText; }
  void SetText(const QString& text) override { SetField(FText, text); }
  const QStringList& MoreValues() const { return FMoreValues; }
  void ReadBody(TID3Stream& stream) override;
  // Version 2.4 writes several values apart with zeros, the older versions with "/".
  void WriteBody(TID3Stream& stream) const override;
  qint64 BodySizeFor(TID3Encoding e, TID3Version version) const override;
  bool IsEmpty() const override { return TID3CustomTextFrame::IsEmpty() && FMoreValues.isEmpty(); }
  bool NeedsUnicode() const override;
  void PrepareForVersion(TID3Version newVersion) override;
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QString Joined() const { return (QStringList(FText) + FMoreValues).join(u'/'); }
  QString FText;
  QStringList FMoreValues;
};

class TID3SimpleListFrame : public TID3CustomTextFrame {
 public:
  TID3SimpleListFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcSimpleList;
  TID3FrameClass FrameClass() const override { return fcSimpleList; }
  // The items a reader sees: for the "/" kinds, the "/" pieces of every value in turn.
  QStringList List() const;
  // For the "/" kinds each value takes back as many pieces as it held, so a value "AC/DC" and
  // two values "AC", "DC" both stay as they were; pieces beyond those join the last value.
  void SetList(const QStringList& list);
  // The values as the file keeps them apart (with zeros in 2.4).
  const QStringList& Values() const { return FList; }
  void SetValues(const QStringList& values) { SetField(FList, values); }
  // TCON items are zero-separated; TLAN items are 3 characters; the others use "/".
  bool IsNullSeparator() const { return FrameID() == fiContentType; }
  int FixedStringLength() const { return FrameID() == fiLanguage ? 3 : 0; }
  QString Text() const override;
  void SetText(const QString& text) override;
  void ReadBody(TID3Stream& stream) override;
  // Version 2.4 writes several values apart with zeros, the older versions with "/".
  void WriteBody(TID3Stream& stream) const override;
  qint64 BodySize(TID3Encoding e) const override;
  qint64 BodySizeFor(TID3Encoding e, TID3Version version) const override;
  bool IsEmpty() const override;
  bool NeedsUnicode() const override;
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  bool ZeroSeparatedIn(TID3Version version) const;
  bool IsSlashList() const { return !IsNullSeparator() && FixedStringLength() == 0; }
  QStringList Split(const QString& text) const;
  QStringList FList;
};

class TID3DoubleListFrame : public TID3Frame {
 public:
  TID3DoubleListFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcDoubleList;
  TID3FrameClass FrameClass() const override { return fcDoubleList; }
  // Lines of the form name "=" value.
  const QStringList& List() const { return FList; }
  void SetList(const QStringList& list) { SetField(FList, list); }
  QString Names(int index) const;
  QString Values(int index) const;

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  bool NeedsUnicode() const override;
  qint64 BodySize(TID3Encoding e) const override;
  void PrepareForVersion(TID3Version newVersion) override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QStringList FList;
  bool FMadeByConversion = false;
};

class TID3UserFrame : public TID3Frame {
 public:
  TID3UserFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcUser;
  TID3FrameClass FrameClass() const override { return fcUser; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& v) { SetField(FDescription, v); }
  // The first value; setting it replaces every value.
  const QString& Value() const { return FValue; }
  void SetValue(const QString& v) { SetValues({v}); }
  QStringList Values() const { return QStringList(FValue) + FMoreValues; }
  void SetValues(const QStringList& values);

  void ReadBody(TID3Stream& stream) override;
  // Version 2.4 writes several values apart with zeros, the older versions with "/".
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override {
    return FDescription.isEmpty() && Values().join(QString()).isEmpty();
  }
  bool NeedsUnicode() const override;
  qint64 BodySize(TID3Encoding e) const override { return BodySizeFor(e, ive2_4); }
  qint64 BodySizeFor(TID3Encoding e, TID3Version version) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QString FValue;
  QStringList FMoreValues;
  QString FDescription;
};
