#pragma once

#include "id3/ID3Frame.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringList>

enum TID3PictureType : std::uint8_t {
  ptOther, ptFileIcon, ptOtherFileIcon, ptCoverFront, ptCoverBack, ptLeafletPage, ptMedia,
  ptLeadArtist, ptArtist, ptConductor, ptBand, ptComposer, ptLyricist, ptRecordingLocation,
  ptDuringRecording, ptDuringPerformance, ptMovieVideoScreenCapture, ptBrightColouredFish,
  ptIllustration, ptBandLogotype, ptPublisherLogotype,
};
inline constexpr int kPictureTypeCount = ptPublisherLogotype + 1;

// "image/png" -> ".png", "image/jpeg" -> ".jpg".
QString ExtensionForMimeType(const QString& MIMEType);
// ".jpg" -> "image/jpeg", ".png" -> "image/png".
QString MimeTypeForExtension(const QString& Ext);
// Whether another frame of the kind may join the controller's tag outside reading.
bool ClassCanAddFrame(TID3FrameClass frameClass, const TID3Controller& controller,
                      TID3FrameID frameID);

class TID3BinaryFrame : public TID3Frame {
 public:
  TID3BinaryFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcBinary;
  TID3FrameClass FrameClass() const override { return fcBinary; }

  const QByteArray& Data() const { return FData; }
  quint32 DataSize() const { return static_cast<quint32>(FData.size()); }
  void SetData(const QByteArray& data) { SetField(FData, data); }
  bool LoadFromFile(const QString& fileName);
  bool SaveToFile(const QString& fileName) const;

  void ReadBody(TID3Stream& stream) override { ReadData(stream); }
  void WriteBody(TID3Stream& stream) const override { WriteData(stream); }
  bool IsEmpty() const override { return FData.isEmpty(); }
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  qint64 BodySize(TID3Encoding) const override { return FData.size(); }
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 protected:
  struct TUncheckedKind {};
  TID3BinaryFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr,
                  TUncheckedKind)
      : TID3Frame(owner, frameID, frameIDStr) {}
  void ReadData(TID3Stream& stream) { FData = stream.ReadRest(); }
  void WriteData(TID3Stream& stream) const { stream.Write(FData); }
  QByteArray FData;
};

class TID3SkipFrame : public TID3BinaryFrame {
 public:
  TID3SkipFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcSkip;
  TID3FrameClass FrameClass() const override { return fcSkip; }
  bool SameUniqueKey(const TID3Frame&) const override { return false; }
  void PrepareForVersion(TID3Version newVersion) override;
};

class TID3GeneralObjFrame : public TID3BinaryFrame {
 public:
  TID3GeneralObjFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcGeneralObj;
  TID3FrameClass FrameClass() const override { return fcGeneralObj; }

  const QByteArray& MIMEType() const { return FMIMEType; }
  void SetMIMEType(const QByteArray& v) { SetField(FMIMEType, v); }
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& v) { SetField(FFileName, v); }
  const QString& Description() const { return FContentDescription; }
  void SetDescription(const QString& v) { SetField(FContentDescription, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame& other) const override;
  bool NeedsUnicode() const override;
  qint64 BodySize(TID3Encoding e) const override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QString FContentDescription;
  QByteArray FMIMEType;
  QString FFileName;
};

class TID3AudioEncryptionFrame : public TID3BinaryFrame {
 public:
  TID3AudioEncryptionFrame(TID3Controller* owner, TID3FrameID frameID,
                           const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcAudioEncryption;
  TID3FrameClass FrameClass() const override { return fcAudioEncryption; }

  const QByteArray& OwnerID() const { return FOwnerID; }
  void SetOwnerID(const QByteArray& v) { SetField(FOwnerID, v); }
  quint16 PreviewStart() const { return FPreviewStart; }
  void SetPreviewStart(quint16 v) { SetField(FPreviewStart, v); }
  quint16 PreviewLength() const { return FPreviewLength; }
  void SetPreviewLength(quint16 v) { SetField(FPreviewLength, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame& other) const override;
  qint64 BodySize(TID3Encoding) const override { return FOwnerID.size() + FData.size() + 5; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QByteArray FOwnerID;
  quint16 FPreviewStart = 0;
  quint16 FPreviewLength = 0;
};

class TID3PictureFrame : public TID3BinaryFrame {
 public:
  TID3PictureFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcPicture;
  TID3FrameClass FrameClass() const override { return fcPicture; }

  const QByteArray& MIMEType() const { return FMIMEType; }
  void SetMIMEType(const QByteArray& v) { SetField(FMIMEType, v); }
  TID3PictureType PictureType() const { return FPictureType; }
  void SetPictureType(TID3PictureType v) { FPictureType = v; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& v) { SetField(FDescription, v); }
  const QByteArray& URL() const { return FURL; }
  void SetURL(const QByteArray& v) { SetField(FURL, v); }
  // The link form: no picture, only the address of one.
  bool IsLink() const { return FData.isEmpty() && !FURL.isEmpty(); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame& other) const override;
  bool NeedsUnicode() const override;
  qint64 BodySize(TID3Encoding e) const override { return BodySizeFor(e, ive2_4); }
  qint64 BodySizeFor(TID3Encoding e, TID3Version version) const override;
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QByteArray FMIMEType;
  TID3PictureType FPictureType = ptOther;
  QString FDescription;
  QByteArray FURL;
};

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
  TID3TextFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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
  TID3SimpleListFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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

class TID3NumberFrame : public TID3CustomTextFrame {
 public:
  TID3NumberFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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
  TID3TimestampFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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

class TID3DoubleListFrame : public TID3Frame {
 public:
  TID3DoubleListFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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

class TID3ContentFrame : public TID3Frame {
 public:
  TID3ContentFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcContent;
  TID3FrameClass FrameClass() const override { return fcContent; }
  const QByteArray& Language() const { return FLanguage; }
  void SetLanguage(const QByteArray& v) { SetField(FLanguage, v); }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& v) { SetField(FDescription, v); }
  const QString& Text() const { return FText; }
  void SetText(const QString& v) { SetField(FText, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame& other) const override;
  bool NeedsUnicode() const override;
  qint64 BodySize(TID3Encoding e) const override;
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QByteArray FLanguage;
  QString FText;
  QString FDescription;
};

class TID3PopularimeterFrame : public TID3Frame {
 public:
  TID3PopularimeterFrame(TID3Controller* owner, TID3FrameID frameID,
                         const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcPopularimeter;
  TID3FrameClass FrameClass() const override { return fcPopularimeter; }
  quint8 Rating() const { return FRating; }
  void SetRating(quint8 v) { SetField(FRating, v); }
  quint32 Counter() const { return FCounter; }
  void SetCounter(quint32 v) { SetField(FCounter, v); }
  const QByteArray& EMailAddress() const { return FEMailAddress; }
  void SetEMailAddress(const QByteArray& v) { SetField(FEMailAddress, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override { return FRating == 0 && FCounter == 0 && FEMailAddress.isEmpty(); }
  bool SameUniqueKey(const TID3Frame& other) const override;
  qint64 BodySize(TID3Encoding) const override { return FEMailAddress.size() + 6; }
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  quint8 FRating = 0;
  quint32 FCounter = 0;
  QByteArray FEMailAddress;
};

class TID3PlayCounterFrame : public TID3Frame {
 public:
  TID3PlayCounterFrame(TID3Controller* owner, TID3FrameID frameID,
                       const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcPlayCounter;
  TID3FrameClass FrameClass() const override { return fcPlayCounter; }
  quint32 Counter() const { return FCounter; }
  void SetCounter(quint32 v) { SetField(FCounter, v); }
  void ReadBody(TID3Stream& stream) override { FCounter = stream.ReadNumber(); }
  void WriteBody(TID3Stream& stream) const override { stream.WriteNumber(FCounter); }
  bool IsEmpty() const override { return false; }
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  qint64 BodySize(TID3Encoding) const override { return 4; }
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  quint32 FCounter = 0;
};

class TID3TermsOfUseFrame : public TID3Frame {
 public:
  TID3TermsOfUseFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcTermsOfUse;
  TID3FrameClass FrameClass() const override { return fcTermsOfUse; }
  const QString& Text() const { return FText; }
  void SetText(const QString& v) { SetField(FText, v); }
  const QByteArray& Language() const { return FLanguage; }
  void SetLanguage(const QByteArray& v) { SetField(FLanguage, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override { return FText.isEmpty() && FLanguage.isEmpty(); }
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  bool NeedsUnicode() const override { return ::NeedsUnicode(FText); }
  qint64 BodySize(TID3Encoding e) const override { return StringSize(FText, e) + 4; }
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QString FText;
  QByteArray FLanguage;
};

class TID3OwnershipFrame : public TID3Frame {
 public:
  TID3OwnershipFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcOwnership;
  TID3FrameClass FrameClass() const override { return fcOwnership; }
  const QByteArray& PricePayed() const { return FPricePayed; }
  void SetPricePayed(const QByteArray& v) { SetField(FPricePayed, v); }
  const QString& Seller() const { return FSeller; }
  void SetSeller(const QString& v) { SetField(FSeller, v); }
  const QDate& DateOfPurch() const { return FDateOfPurch; }
  void SetDateOfPurch(const QDate& v) { SetField(FDateOfPurch, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  bool NeedsUnicode() const override { return ::NeedsUnicode(FSeller); }
  qint64 BodySize(TID3Encoding e) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QByteArray FPricePayed;
  QString FSeller;
  QDate FDateOfPurch;
};

class TID3URLFrame : public TID3Frame {
 public:
  TID3URLFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcURL;
  TID3FrameClass FrameClass() const override { return fcURL; }
  const QByteArray& URL() const { return FURL; }
  void SetURL(const QByteArray& v) { SetField(FURL, v); }

  void ReadBody(TID3Stream& stream) override { FURL = stream.ReadAnsiString(); }
  void WriteBody(TID3Stream& stream) const override { stream.Write(FURL); }
  bool IsEmpty() const override { return FURL.isEmpty(); }
  bool SameUniqueKey(const TID3Frame& other) const override;
  qint64 BodySize(TID3Encoding) const override { return FURL.size(); }
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QByteArray FURL;
};

class TID3UserFrame : public TID3Frame {
 public:
  TID3UserFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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

class TID3URLUserFrame : public TID3Frame {
 public:
  TID3URLUserFrame(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcURLUser;
  TID3FrameClass FrameClass() const override { return fcURLUser; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& v) { SetField(FDescription, v); }
  const QByteArray& URL() const { return FURL; }
  void SetURL(const QByteArray& v) { SetField(FURL, v); }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override { return FDescription.isEmpty() && FURL.isEmpty(); }
  bool NeedsUnicode() const override { return ::NeedsUnicode(FDescription); }
  qint64 BodySize(TID3Encoding e) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QString FDescription;
  QByteArray FURL;
};
