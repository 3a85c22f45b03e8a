/*
 * Maps picture MIME types to file extensions and back, and reads and writes the bodies of the
 * binary, encapsulated-object and picture frames. A picture frame changes its layout with the tag
 * version: version 2.2 has a fixed three-byte format field, while later versions have a
 * zero-terminated MIME type. The private helpers convert between these two forms. A picture can
 * also be a link, marked by the MIME text "-->" and carrying a URL in place of image bytes;
 * ReadBody, WriteBody, BodySizeFor and IsEmpty all test for this form.
 */
#include "id3/ID3PictureFrames.h"

#include "id3/ID3FrameSupport.h"

// Takes the lower-cased text after the first slash and maps a few known subtypes; anything else
// just gets a dot in front. So "image/GIF" gives ".gif", and text with no slash gives just ".".
QString ExtensionForMimeType(const QString& MIMEType) {
  const qsizetype slash = MIMEType.indexOf(u'/');
  const QString part = (slash < 0 ? QString() : MIMEType.mid(slash + 1)).toLower();
  if (part == u"jpeg") return QStringLiteral(".jpg");
  if (part == u"x-png") return QStringLiteral(".png");
  if (part == u"bitmap" || part == u"x-ms-bmp") return QStringLiteral(".bmp");
  if (part == u"tiff") return QStringLiteral(".tif");
  if (part == u"x-pict") return QStringLiteral(".pic");
  return u'.' + part;
}

// Known extensions are matched in lower case, but the fallback only strips the dot from the text
// as given, so ".PNG" gives "image/PNG". TIFF maps to "image/tif", which ExtensionForMimeType
// turns back into ".tif".
QString MimeTypeForExtension(const QString& Ext) {
  const QString ext = Ext.toLower();
  if (ext == u".jpeg" || ext == u".jpg") return QStringLiteral("image/jpeg");
  if (ext == u".tiff" || ext == u".tif") return QStringLiteral("image/tif");
  if (ext == u".bmp") return QStringLiteral("image/bitmap");
  return QStringLiteral("image/") + Ext.mid(1);
}

FRAME_CONSTRUCTOR(TID3BinaryFrame, FRAME_BASE(TID3Frame))
FRAME_CONSTRUCTOR(TID3GeneralObjFrame, FRAME_BASE_UNCHECKED(TID3BinaryFrame))
FRAME_CONSTRUCTOR(TID3PictureFrame, FRAME_BASE_UNCHECKED(TID3BinaryFrame))

void TID3BinaryFrame::Clear() {
  FData.clear();
  TID3Frame::Clear();
}

void TID3BinaryFrame::Assign(const TID3Frame& source) {
  if (auto* other = SameClass<TID3BinaryFrame>(source)) FData = other->FData;
  TID3Frame::Assign(source);
}

void TID3GeneralObjFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  FMIMEType = stream.ReadAnsiString();
  stream.ReadStringEnc(FFileName);
  stream.ReadStringEnc(FContentDescription);
  ReadData(stream);
}

void TID3GeneralObjFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  stream.Write(FMIMEType);
  stream.WriteByte(0);
  // WriteUserString puts the terminator between the file name and the description; the next line
  // ends the description.
  stream.WriteUserString(FFileName, FContentDescription);
  stream.WriteTerminatorEnc();
  WriteData(stream);
}

bool TID3GeneralObjFrame::IsEmpty() const {
  return FData.isEmpty() && FMIMEType.isEmpty() && FContentDescription.isEmpty() &&
         FFileName.isEmpty();
}

bool TID3GeneralObjFrame::SameUniqueKey(const TID3Frame& other) const {
  auto* o = SameClass<TID3GeneralObjFrame>(other);
  // Objects share a key when their content descriptions are equal; the file name and MIME type are
  // not compared.
  return o && o->FContentDescription == FContentDescription;
}

bool TID3GeneralObjFrame::NeedsUnicode() const {
  return ::NeedsUnicode(FFileName) || ::NeedsUnicode(FContentDescription);
}

qint64 TID3GeneralObjFrame::BodySize(TID3Encoding e) const {
  // The trailing 2 is the encoding byte and the MIME terminator; the two encoded terminators end
  // the file name and the description.
  return FMIMEType.size() + StringSize(FFileName, e) + StringSize(FContentDescription, e) +
         2 * TerminatorSize(e) + FData.size() + 2;
}

void TID3GeneralObjFrame::Clear() {
  FContentDescription.clear();
  FMIMEType.clear();
  FFileName.clear();
  TID3BinaryFrame::Clear();
}

void TID3GeneralObjFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3GeneralObjFrame>(source)) {
    FContentDescription = o->FContentDescription;
    FMIMEType = o->FMIMEType;
    FFileName = o->FFileName;
  }
  TID3BinaryFrame::Assign(source);
}

namespace {

const QByteArray kLinkMime = "-->";

// Version 2.2 names the image format with three letters instead of a MIME type.
QByteArray MimeFromImageFormat(const QByteArray& format) {
  const QByteArray upper = format.toUpper();
  if (format == kLinkMime) return kLinkMime;
  // JPG in any case gives image/jpeg; other formats are lower-cased and trimmed, so "PNG" gives
  // "image/png".
  if (upper == "JPG") return "image/jpeg";
  return "image/" + format.toLower().trimmed();
}

QByteArray ImageFormatFromMime(const QByteArray& mime) {
  if (mime == kLinkMime) return kLinkMime;
  // With no slash, indexOf gives -1, so the whole text is taken as the subtype.
  const QByteArray sub = mime.mid(mime.indexOf('/') + 1).toUpper();
  if (sub == "JPEG" || sub == "JPG") return "JPG";
  // Pads with spaces and cuts to exactly three bytes for the fixed 2.2 field: "image/png" gives
  // "PNG" and "image/x-png" gives "X-P".
  return (sub + "   ").left(3);
}

}  // namespace

void TID3PictureFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  FMIMEType = stream.Version() == ive2_2 ? MimeFromImageFormat(stream.ReadBytes(3))
                                         : stream.ReadAnsiString();
  quint8 type = 0;
  stream.ReadByte(type);
  // Type bytes beyond the last defined picture type are read as ptOther.
  FPictureType = type > ptPublisherLogotype ? ptOther : static_cast<TID3PictureType>(type);
  stream.ReadStringEnc(FDescription);
  // A link body holds an address up to a zero byte instead of image data. FData is emptied so that
  // IsLink holds whenever the URL is not empty.
  if (FMIMEType == kLinkMime) {
    FURL = stream.ReadAnsiString();
    FData.clear();
  } else {
    ReadData(stream);
  }
}

void TID3PictureFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  // A frame with both data and a URL is not a link, so its data is written and the URL is dropped.
  // A link writes "-->" whatever FMIMEType holds.
  const QByteArray mime = IsLink() ? kLinkMime : FMIMEType;
  if (stream.Version() == ive2_2) {
    // Version 2.2 has a fixed three-byte format field and no terminator.
    stream.Write(ImageFormatFromMime(mime));
  } else {
    stream.Write(mime);
    stream.WriteByte(0);
  }
  stream.WriteByte(FPictureType);
  stream.WriteStringEnc(FDescription);
  stream.WriteTerminatorEnc();
  stream.Write(IsLink() ? FURL : FData);
}

qint64 TID3PictureFrame::BodySizeFor(TID3Encoding e, TID3Version version) const {
  const qint64 description = StringSize(FDescription, e) + TerminatorSize(e);
  // The 2 is the encoding and picture-type bytes. The MIME part is 3 for version 2.2, and the MIME
  // text plus its terminator otherwise, so "image/png" under 2.3 counts 10.
  const qint64 mime = version == ive2_2 ? 3 : (IsLink() ? kLinkMime.size() : FMIMEType.size()) + 1;
  return 2 + mime + description + (IsLink() ? FURL.size() : FData.size());
}

bool TID3PictureFrame::IsEmpty() const {
  // A frame whose MIME type is only the link marker, with no URL, data or description, counts as
  // empty.
  return FData.isEmpty() && (FMIMEType.isEmpty() || FMIMEType == kLinkMime) && FURL.isEmpty() &&
         FDescription.isEmpty();
}

bool TID3PictureFrame::SameUniqueKey(const TID3Frame& other) const {
  auto* o = SameClass<TID3PictureFrame>(other);
  if (!o || o->FPictureType != FPictureType) return false;
  // Pictures of different types never share a key. The two file-icon types share one whatever the
  // description; the other types share one only when their descriptions are equal.
  return FPictureType == ptFileIcon || FPictureType == ptOtherFileIcon ||
         o->FDescription == FDescription;
}

bool TID3PictureFrame::NeedsUnicode() const { return ::NeedsUnicode(FDescription); }

bool TID3PictureFrame::CheckFrame(TID3HandleError handleError) {
  // Descriptions of up to 64 characters pass; a longer one goes to Invalid along with a repair
  // that truncates it to 64.
  if (FDescription.size() <= 64) return true;
  return Invalid(handleError,
                 QStringLiteral("'%1' is an invalid value. String is too long").arg(FDescription),
                 [](TID3Frame& f) {
                   auto& p = static_cast<TID3PictureFrame&>(f);
                   p.FDescription.truncate(64);
                 });
}

void TID3PictureFrame::Clear() {
  FMIMEType.clear();
  FPictureType = ptOther;
  FDescription.clear();
  FURL.clear();
  TID3BinaryFrame::Clear();
}

void TID3PictureFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3PictureFrame>(source)) {
    FMIMEType = o->FMIMEType;
    FPictureType = o->FPictureType;
    FDescription = o->FDescription;
    FURL = o->FURL;
  }
  TID3BinaryFrame::Assign(source);
}
