/*
 * Declares the frame classes whose bodies ID3OtherFrames.cpp reads and writes. Each class
 * overrides the TID3Frame hooks for reading, writing, sizing, emptiness, duplicate keys, clearing
 * and copying. The skip and audio encryption frames build on TID3BinaryFrame and keep the bytes
 * that end the frame in its FData; the rest derive from TID3Frame directly. Each class gives its
 * kind both as the static kClass and through FrameClass, and in every class shown the two agree.
 */
#pragma once

// The frames of no family of their own: the unknown kinds kept as bytes, audio encryption,
// counters and ratings, ownership and web links.

#include "id3/ID3PictureFrames.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// Holds a frame whose body is not parsed; TID3BinaryFrame's ReadBody and WriteBody carry it
// through as raw bytes.
class TID3SkipFrame : public TID3BinaryFrame {
 public:
  TID3SkipFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcSkip;
  TID3FrameClass FrameClass() const override { return fcSkip; }
  // Never reports a shared key, so no two skipped frames count as duplicates, even when their IDs
  // are equal.
  bool SameUniqueKey(const TID3Frame&) const override { return false; }
  void PrepareForVersion(TID3Version newVersion) override;
};

// Body layout is a zero-terminated owner identifier, a two-byte preview start, a two-byte preview
// length, and then the data to the end of the frame.
class TID3AudioEncryptionFrame : public TID3BinaryFrame {
 public:
  TID3AudioEncryptionFrame(IID3FrameOwner* owner, TID3FrameID frameID,
                           const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcAudioEncryption;
  TID3FrameClass FrameClass() const override { return fcAudioEncryption; }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame& other) const override;
  // The 5 is the owner terminator plus the two two-byte numbers; an 8-byte owner with 100 data
  // bytes gives 113.
  qint64 BodySize(TID3Encoding) const override { return FOwnerID.size() + FData.size() + 5; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QByteArray FOwnerID;
  quint16 FPreviewStart = 0;
  quint16 FPreviewLength = 0;
};

// Body layout is a zero-terminated e-mail address, one rating byte, and then the play counter.
class TID3PopularimeterFrame : public TID3Frame {
 public:
  TID3PopularimeterFrame(IID3FrameOwner* owner, TID3FrameID frameID,
                         const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcPopularimeter;
  TID3FrameClass FrameClass() const override { return fcPopularimeter; }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override { return FRating == 0 && FCounter == 0 && FEMailAddress.isEmpty(); }
  bool SameUniqueKey(const TID3Frame& other) const override;
  // The 6 is the e-mail terminator, the rating byte and four counter bytes; the counter is always
  // counted as four bytes.
  qint64 BodySize(TID3Encoding) const override { return FEMailAddress.size() + 6; }
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  quint8 FRating = 0;
  quint32 FCounter = 0;
  // Raw bytes with no text encoding, compared byte for byte as the duplicate key.
  QByteArray FEMailAddress;
};

// The body is the counter alone. IsEmpty is always false, so a zero count still counts as content,
// and every other frame compares as having the same key.
class TID3PlayCounterFrame : public TID3Frame {
 public:
  TID3PlayCounterFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcPlayCounter;
  TID3FrameClass FrameClass() const override { return fcPlayCounter; }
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

// Body layout is an encoding byte, a zero-terminated price, an eight-character purchase date, and
// then the seller name in the frame's encoding.
class TID3OwnershipFrame : public TID3Frame {
 public:
  TID3OwnershipFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcOwnership;
  TID3FrameClass FrameClass() const override { return fcOwnership; }

  void ReadBody(TID3Stream& stream) override;
  void WriteBody(TID3Stream& stream) const override;
  bool IsEmpty() const override;
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  // Only the seller is encoded text; the price stays raw bytes, so it never calls for Unicode.
  bool NeedsUnicode() const override { return ::NeedsUnicode(FSeller); }
  qint64 BodySize(TID3Encoding e) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QByteArray FPricePayed;
  QString FSeller;
  // An invalid QDate means there is no date; WriteDate writes it as eight '0' characters.
  QDate FDateOfPurch;
};

// The body is the URL bytes alone, with no encoding byte and no terminator, which is why BodySize
// is just the URL length.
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

// Body layout is an encoding byte, the description in that encoding with its terminator, and then
// the URL as raw bytes to the end of the frame.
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
  // The URL is raw bytes, so only the description can call for Unicode.
  bool NeedsUnicode() const override { return ::NeedsUnicode(FDescription); }
  qint64 BodySize(TID3Encoding e) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  QString FDescription;
  QByteArray FURL;
};
