#pragma once

// The frames of no family of their own: the unknown kinds kept as bytes, audio encryption,
// counters and ratings, ownership and web links.

#include "id3/ID3PictureFrames.h"

#include <QByteArray>
#include <QDate>
#include <QString>

class TID3SkipFrame : public TID3BinaryFrame {
 public:
  TID3SkipFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcSkip;
  TID3FrameClass FrameClass() const override { return fcSkip; }
  bool SameUniqueKey(const TID3Frame&) const override { return false; }
  void PrepareForVersion(TID3Version newVersion) override;
};

class TID3AudioEncryptionFrame : public TID3BinaryFrame {
 public:
  TID3AudioEncryptionFrame(IID3FrameOwner* owner, TID3FrameID frameID,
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

class TID3PopularimeterFrame : public TID3Frame {
 public:
  TID3PopularimeterFrame(IID3FrameOwner* owner, TID3FrameID frameID,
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
  TID3PlayCounterFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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

class TID3OwnershipFrame : public TID3Frame {
 public:
  TID3OwnershipFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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
  TID3URLFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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

class TID3URLUserFrame : public TID3Frame {
 public:
  TID3URLUserFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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
