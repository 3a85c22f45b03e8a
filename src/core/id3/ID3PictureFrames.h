/*
 * Declares the picture type codes, the MIME and extension helpers, and three frame classes.
 * TID3BinaryFrame keeps raw bytes in FData and reads them as the tail of a frame.
 * TID3GeneralObjFrame and TID3PictureFrame put their own fields in front of that tail and reach it
 * through the protected ReadData and WriteData. Their ReadBody therefore calls ReadData only after
 * every other field.
 */
#pragma once

// Frames that carry bytes: the plain binary frame, pictures and encapsulated objects.

#include "id3/ID3Frame.h"

#include <QByteArray>
#include <QString>

// Each value is stored as one byte in a picture frame.
enum TID3PictureType : std::uint8_t {
  ptOther,
  ptFileIcon,
  ptOtherFileIcon,
  ptCoverFront,
  ptCoverBack,
  ptLeafletPage,
  ptMedia,
  ptLeadArtist,
  ptArtist,
  ptConductor,
  ptBand,
  ptComposer,
  ptLyricist,
  ptRecordingLocation,
  ptDuringRecording,
  ptDuringPerformance,
  ptMovieVideoScreenCapture,
  ptBrightColouredFish,
  ptIllustration,
  ptBandLogotype,
  ptPublisherLogotype,
};
// Equals 21: one past the last code, since the codes run from 0 without gaps.
inline constexpr int kPictureTypeCount = ptPublisherLogotype + 1;

// "image/png" -> ".png", "image/jpeg" -> ".jpg".
QString ExtensionForMimeType(const QString& MIMEType);
// ".jpg" -> "image/jpeg", ".png" -> "image/png".
QString MimeTypeForExtension(const QString& Ext);

// Used on its own, it treats the whole body as raw data, and any frame matches its key.
class TID3BinaryFrame : public TID3Frame {
 public:
  TID3BinaryFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
  static constexpr TID3FrameClass kClass = fcBinary;
  TID3FrameClass FrameClass() const override { return fcBinary; }

  const QByteArray& Data() const { return FData; }
  void SetData(const QByteArray& data) { SetField(FData, data); }

  void ReadBody(TID3Stream& stream) override { ReadData(stream); }
  void WriteBody(TID3Stream& stream) const override { WriteData(stream); }
  bool IsEmpty() const override { return FData.isEmpty(); }
  bool SameUniqueKey(const TID3Frame&) const override { return true; }
  qint64 BodySize(TID3Encoding) const override { return FData.size(); }
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 protected:
  // Tag type that selects the overload below, which only forwards to TID3Frame's constructor.
  struct TUncheckedKind {};
  TID3BinaryFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr,
                  TUncheckedKind)
      : TID3Frame(owner, frameID, frameIDStr) {}
  // Takes everything from the position to the read limit, so it must be the last field read.
  void ReadData(TID3Stream& stream) { FData = stream.ReadRest(); }
  void WriteData(TID3Stream& stream) const { stream.Write(FData); }
  // Shared with the subclasses; a picture counts as a link only while FData is empty and a URL is
  // set.
  QByteArray FData;
};

// Body layout is an encoding byte, a zero-terminated MIME type, the file name and description in
// that encoding, and then the object bytes to the end of the frame.
class TID3GeneralObjFrame : public TID3BinaryFrame {
 public:
  TID3GeneralObjFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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
  // The only field that SameUniqueKey compares.
  QString FContentDescription;
  QByteArray FMIMEType;
  QString FFileName;
};

// Holds either image bytes in FData or, in the link form, a URL; FPictureType and FDescription
// together form the duplicate key.
class TID3PictureFrame : public TID3BinaryFrame {
 public:
  TID3PictureFrame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr = {});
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
  // Sizes follow the 2.4 layout; for 2.2, BodySizeFor counts the three-byte format field instead
  // of the MIME text.
  qint64 BodySize(TID3Encoding e) const override { return BodySizeFor(e, ive2_4); }
  qint64 BodySizeFor(TID3Encoding e, TID3Version version) const override;
  bool CheckFrame(TID3HandleError handleError) override;
  void Clear() override;
  void Assign(const TID3Frame& source) override;

 private:
  // In the link form, ReadBody stores the marker "-->" here.
  QByteArray FMIMEType;
  TID3PictureType FPictureType = ptOther;
  QString FDescription;
  QByteArray FURL;
};
