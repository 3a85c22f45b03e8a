#include "id3/ID3FrameTypes.h"

#include "components/AnsiCodePage.h"
#include "id3/ID3FrameFind.h"

#include <QFile>

namespace {

// Delphi-born tags count dates from this day; a frame without a date shows it.
const QDateTime kZeroDateTime = TagDateTime(QDate(1899, 12, 30));

QDateTime Effective(const QDateTime& value) { return value.isValid() ? value : kZeroDateTime; }

bool AllDigits(const QString& text) {
  return !text.isEmpty() &&
         std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString Pad(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar(u'0')); }

// Valid languages are lower-cased; anything else becomes "XXX".
bool IsValidLanguage(const QByteArray& language) {
  return language == "XXX" || IsValidLanguageCode(QString::fromLatin1(language));
}

QByteArray CorrectedLanguage(const QByteArray& language) {
  return IsValidLanguage(language) ? language.toLower() : QByteArray("XXX");
}

template <class T>
const T* SameClass(const TID3Frame& frame) {
  return dynamic_cast<const T*>(&frame);
}

// The recording time that TYER, TDAT and TIME stand for together, as precise as they are.
QDateTime RecordingTimeFrom(const TID3Controller* controller, int year,
                            TID3TimestampFrame::TPrecision& precision) {
  precision = TID3TimestampFrame::tpYear;
  int day = 1, month = 1;
  if (auto* date = FindFrameOf<TID3TextFrame>(controller, fiDate)) {
    const QString ddmm = date->Text();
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
  if (auto* time = FindFrameOf<TID3TextFrame>(controller, fiTime);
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

void SetRecordingTime(TID3Controller* controller, int year) {
  if (!controller || year <= 0 || controller->HasFrame(fiRecordingTime)) return;
  TID3TimestampFrame::TPrecision precision;
  const QDateTime value = RecordingTimeFrom(controller, year, precision);
  if (!value.isValid()) return;
  if (auto* tdrc = dynamic_cast<TID3TimestampFrame*>(controller->AddFrame(fiRecordingTime)))
    tdrc->SetValue(value, precision);
}

}  // namespace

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

QString MimeTypeForExtension(const QString& Ext) {
  const QString ext = Ext.toLower();
  if (ext == u".jpeg" || ext == u".jpg") return QStringLiteral("image/jpeg");
  if (ext == u".tiff" || ext == u".tif") return QStringLiteral("image/tif");
  if (ext == u".bmp") return QStringLiteral("image/bitmap");
  return QStringLiteral("image/") + Ext.mid(1);
}

bool ClassCanAddFrame(TID3FrameClass frameClass, const TID3Controller& controller,
                      TID3FrameID frameID) {
  switch (frameClass) {
    case fcText:
    case fcSimpleList:
    case fcNumber:
    case fcTimestamp:
    case fcDoubleList:
    case fcBinary:
    case fcPlayCounter:
    case fcTermsOfUse:
    case fcOwnership:
      return !controller.HasFrame(frameID);
    case fcURL:
      return frameID == fiWWWCommercialInfo || frameID == fiWWWArtist ||
             !controller.HasFrame(frameID);
    default:
      return true;
  }
}

std::unique_ptr<TID3Frame> CreateFrame(TID3Controller* owner, TID3FrameID id) {
  switch (RegistryClass(id)) {
    case fcBinary: return std::make_unique<TID3BinaryFrame>(owner, id);
    case fcGeneralObj: return std::make_unique<TID3GeneralObjFrame>(owner, id);
    case fcAudioEncryption: return std::make_unique<TID3AudioEncryptionFrame>(owner, id);
    case fcPicture: return std::make_unique<TID3PictureFrame>(owner, id);
    case fcText: return std::make_unique<TID3TextFrame>(owner, id);
    case fcSimpleList: return std::make_unique<TID3SimpleListFrame>(owner, id);
    case fcNumber: return std::make_unique<TID3NumberFrame>(owner, id);
    case fcTimestamp: return std::make_unique<TID3TimestampFrame>(owner, id);
    case fcDoubleList: return std::make_unique<TID3DoubleListFrame>(owner, id);
    case fcContent: return std::make_unique<TID3ContentFrame>(owner, id);
    case fcPopularimeter: return std::make_unique<TID3PopularimeterFrame>(owner, id);
    case fcPlayCounter: return std::make_unique<TID3PlayCounterFrame>(owner, id);
    case fcTermsOfUse: return std::make_unique<TID3TermsOfUseFrame>(owner, id);
    case fcOwnership: return std::make_unique<TID3OwnershipFrame>(owner, id);
    case fcURL: return std::make_unique<TID3URLFrame>(owner, id);
    case fcUser: return std::make_unique<TID3UserFrame>(owner, id);
    case fcURLUser: return std::make_unique<TID3URLUserFrame>(owner, id);
    default: return std::make_unique<TID3SkipFrame>(owner, id);
  }
}

// Each public constructor checks that the kind belongs to its class; subclasses of the binary
// frame build their base without that check, since the kind is theirs, not the base's.
#define FRAME_CONSTRUCTOR(Class, BaseInit)                                             \
  Class::Class(TID3Controller* owner, TID3FrameID frameID, const QString& frameIDStr) \
      : BaseInit {                                                                    \
    CheckIDForClass(frameID);                                                         \
  }

#define PLAIN(Base) Base(owner, frameID, frameIDStr)
#define UNCHECKED(Base) Base(owner, frameID, frameIDStr, TUncheckedKind{})

FRAME_CONSTRUCTOR(TID3BinaryFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3SkipFrame, UNCHECKED(TID3BinaryFrame))
FRAME_CONSTRUCTOR(TID3GeneralObjFrame, UNCHECKED(TID3BinaryFrame))
FRAME_CONSTRUCTOR(TID3AudioEncryptionFrame, UNCHECKED(TID3BinaryFrame))
FRAME_CONSTRUCTOR(TID3PictureFrame, UNCHECKED(TID3BinaryFrame))
FRAME_CONSTRUCTOR(TID3TextFrame, PLAIN(TID3CustomTextFrame))
FRAME_CONSTRUCTOR(TID3SimpleListFrame, PLAIN(TID3CustomTextFrame))
FRAME_CONSTRUCTOR(TID3NumberFrame, PLAIN(TID3CustomTextFrame))
FRAME_CONSTRUCTOR(TID3TimestampFrame, PLAIN(TID3CustomTextFrame))
FRAME_CONSTRUCTOR(TID3DoubleListFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3ContentFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3PopularimeterFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3PlayCounterFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3TermsOfUseFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3OwnershipFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3URLFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3UserFrame, PLAIN(TID3Frame))
FRAME_CONSTRUCTOR(TID3URLUserFrame, PLAIN(TID3Frame))
#undef FRAME_CONSTRUCTOR
#undef PLAIN
#undef UNCHECKED

// ---- Binary frames ----

bool TID3BinaryFrame::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  SetData(file.readAll());
  return true;
}

bool TID3BinaryFrame::SaveToFile(const QString& fileName) const {
  QFile file(fileName);
  return file.open(QIODevice::WriteOnly) && file.write(FData) == FData.size();
}

void TID3BinaryFrame::Clear() {
  FData.clear();
  TID3Frame::Clear();
}

void TID3BinaryFrame::Assign(const TID3Frame& source) {
  if (auto* other = SameClass<TID3BinaryFrame>(source)) FData = other->FData;
  TID3Frame::Assign(source);
}

void TID3SkipFrame::PrepareForVersion(TID3Version newVersion) {
  const QString& text = FrameIDStr();
  if (text.isEmpty()) return;
  const int wanted = newVersion == ive2_2 ? 3 : 4;
  if (text.size() == wanted) return;
  // A kind with no name in the other version keeps its own, and the version change drops it.
  const QString other = FrameIDText(FrameID(), wanted);
  if (other.size() == wanted && other.front() != QChar(0)) ReplaceFrameIDStr(other);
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
  return o && o->FContentDescription == FContentDescription;
}

bool TID3GeneralObjFrame::NeedsUnicode() const {
  return ::NeedsUnicode(FFileName) || ::NeedsUnicode(FContentDescription);
}

qint64 TID3GeneralObjFrame::BodySize(TID3Encoding e) const {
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

void TID3AudioEncryptionFrame::ReadBody(TID3Stream& stream) {
  FOwnerID = stream.ReadAnsiString();
  stream.ReadFixedNumber2(FPreviewStart);
  stream.ReadFixedNumber2(FPreviewLength);
  ReadData(stream);
}

void TID3AudioEncryptionFrame::WriteBody(TID3Stream& stream) const {
  stream.Write(FOwnerID);
  stream.WriteByte(0);
  stream.WriteFixedNumber2(FPreviewStart);
  stream.WriteFixedNumber2(FPreviewLength);
  WriteData(stream);
}

bool TID3AudioEncryptionFrame::IsEmpty() const {
  return FData.isEmpty() && FOwnerID.isEmpty() && FPreviewStart == 0 && FPreviewLength == 0;
}

bool TID3AudioEncryptionFrame::SameUniqueKey(const TID3Frame& other) const {
  auto* o = SameClass<TID3AudioEncryptionFrame>(other);
  return o && o->FOwnerID == FOwnerID;
}

void TID3AudioEncryptionFrame::Clear() {
  FOwnerID.clear();
  FPreviewStart = FPreviewLength = 0;
  TID3BinaryFrame::Clear();
}

void TID3AudioEncryptionFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3AudioEncryptionFrame>(source)) {
    FOwnerID = o->FOwnerID;
    FPreviewStart = o->FPreviewStart;
    FPreviewLength = o->FPreviewLength;
  }
  TID3BinaryFrame::Assign(source);
}

// ---- Pictures ----

namespace {

const QByteArray kLinkMime = "-->";

// Version 2.2 names the image format with three letters instead of a MIME type.
QByteArray MimeFromImageFormat(const QByteArray& format) {
  const QByteArray upper = format.toUpper();
  if (format == kLinkMime) return kLinkMime;
  if (upper == "JPG") return "image/jpeg";
  return "image/" + format.toLower().trimmed();
}

QByteArray ImageFormatFromMime(const QByteArray& mime) {
  if (mime == kLinkMime) return kLinkMime;
  const QByteArray sub = mime.mid(mime.indexOf('/') + 1).toUpper();
  if (sub == "JPEG" || sub == "JPG") return "JPG";
  return (sub + "   ").left(3);
}

}  // namespace

void TID3PictureFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  FMIMEType = stream.Version() == ive2_2 ? MimeFromImageFormat(stream.ReadBytes(3))
                                         : stream.ReadAnsiString();
  quint8 type = 0;
  stream.ReadByte(type);
  FPictureType = type > ptPublisherLogotype ? ptOther : static_cast<TID3PictureType>(type);
  stream.ReadStringEnc(FDescription);
  if (FMIMEType == kLinkMime) {
    FURL = stream.ReadAnsiString();
    FData.clear();
  } else {
    ReadData(stream);
  }
}

void TID3PictureFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  const QByteArray mime = IsLink() ? kLinkMime : FMIMEType;
  if (stream.Version() == ive2_2) {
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
  const qint64 mime = version == ive2_2 ? 3 : (IsLink() ? kLinkMime.size() : FMIMEType.size()) + 1;
  return 2 + mime + description + (IsLink() ? FURL.size() : FData.size());
}

bool TID3PictureFrame::IsEmpty() const {
  return FData.isEmpty() && (FMIMEType.isEmpty() || FMIMEType == kLinkMime) && FURL.isEmpty() &&
         FDescription.isEmpty();
}

bool TID3PictureFrame::SameUniqueKey(const TID3Frame& other) const {
  auto* o = SameClass<TID3PictureFrame>(other);
  if (!o || o->FPictureType != FPictureType) return false;
  return FPictureType == ptFileIcon || FPictureType == ptOtherFileIcon ||
         o->FDescription == FDescription;
}

bool TID3PictureFrame::NeedsUnicode() const { return ::NeedsUnicode(FDescription); }

bool TID3PictureFrame::CheckFrame(TID3HandleError handleError) {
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

// ---- Text frames ----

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
  TID3Controller* controller = Controller();
  if (!controller || controller->HasFrame(fiRecordingTime)) return;
  // A day without a year is no date: no year is made up for it.
  if (auto* year = FindFrameOf<TID3NumberFrame>(controller, fiYear))
    SetRecordingTime(controller, int(year->Value()));
}

bool TID3TextFrame::CheckFrame(TID3HandleError handleError) {
  switch (FrameID()) {
    case fiDate: {
      const int day = FText.left(2).toInt(), month = FText.mid(2).toInt();
      if (FText.size() == 4 && AllDigits(FText) && day >= 1 && day <= 31 && month >= 1 &&
          month <= 12)
        return true;
      return Invalid(handleError,
                     QStringLiteral("'%1' is an invalid date value.\r\nValue must be of format 'DDMM'")
                         .arg(FText),
                     [](TID3Frame& f) { static_cast<TID3TextFrame&>(f).FText = "0101"; });
    }
    case fiTime: {
      const int hours = FText.left(2).toInt(), minutes = FText.mid(2).toInt();
      if (FText.size() == 4 && AllDigits(FText) && hours <= 23 && minutes <= 59) return true;
      return Invalid(handleError,
                     QStringLiteral("'%1' is an invalid time value.\r\nValue must be of format 'HHMM'")
                         .arg(FText),
                     [](TID3Frame& f) { static_cast<TID3TextFrame&>(f).FText = "0000"; });
    }
    case fiTrackNum:
    case fiPartInSet: {
      if (FText.isEmpty()) return true;
      const qsizetype slash = FText.indexOf(u'/');
      const bool valid = slash < 0 ? AllDigits(FText)
                                   : AllDigits(FText.left(slash)) && AllDigits(FText.mid(slash + 1));
      if (valid) return true;
      return Invalid(handleError, QStringLiteral("'%1' is an invalid 'part in set' value").arg(FText),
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
    const qsizetype count = v + 1 == FList.size() ? list.size() - next
                                                   : std::max<qsizetype>(1, Split(FList[v]).size());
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
  return std::any_of(FList.cbegin(), FList.cend(), [](const QString& s) { return ::NeedsUnicode(s); });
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

QString TID3NumberFrame::Text() const {
  return IsYearKind() ? Pad(int(FValue), 4) : QString::number(FValue);
}

void TID3NumberFrame::SetText(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  SetValue(ok && value >= 0 && value <= 0xFFFFFFFFLL ? quint32(value) : 0);
}

bool TID3NumberFrame::IsEmpty() const {
  return IsYearKind() ? FValue == 0 : TID3CustomTextFrame::IsEmpty();
}

void TID3NumberFrame::PrepareForVersion(TID3Version newVersion) {
  TID3Controller* controller = Controller();
  if (newVersion != ive2_4 || !controller) return;
  if (FrameID() == fiYear) {
    SetRecordingTime(controller, int(FValue));
  } else if (FrameID() == fiOrigYear && !controller->HasFrame(fiOrigReleaseTime)) {
    const QDate date(int(FValue), 1, 1);
    if (!date.isValid() || FValue == 0) return;
    if (auto* tdor = dynamic_cast<TID3TimestampFrame*>(controller->AddFrame(fiOrigReleaseTime)))
      tdor->SetValue(TagDateTime(date), TID3TimestampFrame::tpYear);
  }
}

bool TID3NumberFrame::CheckFrame(TID3HandleError handleError) {
  if (!IsYearKind() || FValue <= 9999) return true;
  return Invalid(handleError, QStringLiteral("'%1' is an invalid value. Value is too big").arg(FValue),
                 [](TID3Frame& f) { static_cast<TID3NumberFrame&>(f).FValue = 0; });
}

void TID3NumberFrame::Clear() {
  FValue = 0;
  TID3Frame::Clear();
}

void TID3NumberFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3NumberFrame>(source)) FValue = o->FValue;
  TID3Frame::Assign(source);
}

void TID3TimestampFrame::SetValue(const QDateTime& value, TPrecision precision) {
  if (FValue == value && FPrecision == precision) return;
  FValue = value;
  FPrecision = precision;
  Changed();
}

TID3TimestampFrame::TPrecision TID3TimestampFrame::Precision() const {
  if (FPrecision != tpAuto && FValue.isValid()) return FPrecision;
  return Effective(FValue).time() == QTime(0, 0) ? tpDay : tpSecond;
}

QString TID3TimestampFrame::Text() const {
  const QDateTime v = Effective(FValue);
  const QDate d = v.date();
  const QTime t = v.time();
  const int fields[] = {
      std::min(d.year(), 9999), d.month(), d.day(), t.hour(), t.minute(), t.second()};
  const char separators[] = {'-', '-', 'T', ':', ':'};
  QString text = Pad(fields[0], 4);
  for (int i = 1; i < Precision(); ++i) text += QChar(separators[i - 1]) + Pad(fields[i], 2);
  return text;
}

QDateTime TID3TimestampFrame::ParseTimestamp(const QString& text, TPrecision* precision) {
  const QString s = text.left(19);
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
  if (!date.isValid() || fields[0] == 0) return QDateTime();
  if (i <= 10) return TagDateTime(date);
  const QTime time(fields[3], fields[4], fields[5]);
  return time.isValid() ? TagDateTime(date, time) : QDateTime();
}

void TID3TimestampFrame::SetText(const QString& text) {
  TPrecision precision = tpAuto;
  const QDateTime value = ParseTimestamp(text, &precision);
  SetValue(value, value.isValid() ? precision : tpAuto);
}

void TID3TimestampFrame::PrepareForVersion(TID3Version newVersion) {
  TID3Controller* controller = Controller();
  if ((newVersion != ive2_2 && newVersion != ive2_3) || !controller) return;
  const QDateTime v = Effective(FValue);
  if (FrameID() == fiRecordingTime) {
    if (controller->HasFrame(fiDate) || controller->HasFrame(fiTime) || controller->HasFrame(fiYear))
      return;
    if (!FValue.isValid()) return;
    // Version 2.3 has no frame for a month alone, and no day or time is made up.
    if (auto* year = dynamic_cast<TID3NumberFrame*>(controller->AddFrame(fiYear)))
      year->SetValue(quint32(v.date().year()));
    if (Precision() < tpDay) return;
    if (auto* date = dynamic_cast<TID3TextFrame*>(controller->AddFrame(fiDate)))
      date->SetText(Pad(v.date().day(), 2) + Pad(v.date().month(), 2));
    if (Precision() < tpMinute) return;
    if (auto* time = dynamic_cast<TID3TextFrame*>(controller->AddFrame(fiTime)))
      time->SetText(Pad(v.time().hour(), 2) + Pad(v.time().minute(), 2));
  } else if (FrameID() == fiOrigReleaseTime && FValue.isValid() &&
             !controller->HasFrame(fiOrigYear)) {
    if (auto* year = dynamic_cast<TID3NumberFrame*>(controller->AddFrame(fiOrigYear)))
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

// ---- Other frames ----

QString TID3DoubleListFrame::Names(int index) const { return FList.value(index).section(u'=', 0, 0); }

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
  return std::any_of(FList.cbegin(), FList.cend(), [](const QString& s) { return ::NeedsUnicode(s); });
}

qint64 TID3DoubleListFrame::BodySize(TID3Encoding e) const {
  qint64 size = 1;
  for (int i = 0; i < FList.size(); ++i)
    size += StringSize(Names(i), e) + StringSize(Values(i), e) + 2 * TerminatorSize(e);
  return size;
}

void TID3DoubleListFrame::PrepareForVersion(TID3Version newVersion) {
  TID3Controller* controller = Controller();
  if (!controller || IsEmpty()) return;
  const bool toOld = (newVersion == ive2_2 || newVersion == ive2_3) &&
                     (FrameID() == fiInvolvedPeople2 || FrameID() == fiMusicianCreditList);
  const bool toNew = newVersion == ive2_4 && FrameID() == fiInvolvedPeople;
  if (!toOld && !toNew) return;
  const TID3FrameID target = toOld ? fiInvolvedPeople : fiInvolvedPeople2;
  // A frame the tag already holds in the new version wins; the credits and the musicians of
  // version 2.4 both go into the one people list of 2.3.
  auto* frame = FindFrameOf<TID3DoubleListFrame>(controller, target);
  if (frame && !frame->FMadeByConversion) return;
  if (!frame) {
    frame = dynamic_cast<TID3DoubleListFrame*>(controller->AddFrame(target));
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

void TID3ContentFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  FLanguage = stream.ReadLanguage();
  stream.ReadUserString(FDescription, FText);
}

void TID3ContentFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  stream.WriteLanguage(FLanguage);
  stream.WriteUserString(FDescription, FText);
}

bool TID3ContentFrame::IsEmpty() const {
  return (FLanguage.isEmpty() || FLanguage == "XXX") && FDescription.isEmpty() && FText.isEmpty();
}

bool TID3ContentFrame::SameUniqueKey(const TID3Frame& other) const {
  auto* o = SameClass<TID3ContentFrame>(other);
  return o && o->FLanguage == FLanguage && o->FDescription == FDescription;
}

bool TID3ContentFrame::NeedsUnicode() const {
  return ::NeedsUnicode(FDescription) || ::NeedsUnicode(FText);
}

qint64 TID3ContentFrame::BodySize(TID3Encoding e) const {
  return StringSize(FDescription, e) + TerminatorSize(e) + StringSize(FText, e) + 4;
}

bool TID3ContentFrame::CheckFrame(TID3HandleError handleError) {
  const bool valid = IsValidLanguage(FLanguage);
  if (valid && (handleError != heAutoCorrect || FLanguage == FLanguage.toLower())) return true;
  if (valid) {
    FLanguage = FLanguage.toLower();
    Changed();
    return true;
  }
  return Invalid(handleError,
                 QStringLiteral("'%1' is an invalid language value").arg(QString::fromLatin1(FLanguage)),
                 [](TID3Frame& f) { static_cast<TID3ContentFrame&>(f).FLanguage = "XXX"; });
}

void TID3ContentFrame::Clear() {
  FLanguage.clear();
  FText.clear();
  FDescription.clear();
  TID3Frame::Clear();
}

void TID3ContentFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3ContentFrame>(source)) {
    FLanguage = o->FLanguage;
    FText = o->FText;
    FDescription = o->FDescription;
  }
  TID3Frame::Assign(source);
}

void TID3PopularimeterFrame::ReadBody(TID3Stream& stream) {
  FEMailAddress = stream.ReadAnsiString();
  stream.ReadByte(FRating);
  FCounter = stream.ReadNumber();
}

void TID3PopularimeterFrame::WriteBody(TID3Stream& stream) const {
  stream.Write(FEMailAddress);
  stream.WriteByte(0);
  stream.WriteByte(FRating);
  stream.WriteNumber(FCounter);
}

bool TID3PopularimeterFrame::SameUniqueKey(const TID3Frame& other) const {
  auto* o = SameClass<TID3PopularimeterFrame>(other);
  return o && o->FEMailAddress == FEMailAddress;
}

void TID3PopularimeterFrame::Clear() {
  FRating = 0;
  FCounter = 0;
  FEMailAddress.clear();
  TID3Frame::Clear();
}

void TID3PopularimeterFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3PopularimeterFrame>(source)) {
    FRating = o->FRating;
    FCounter = o->FCounter;
    FEMailAddress = o->FEMailAddress;
  }
  TID3Frame::Assign(source);
}

void TID3PlayCounterFrame::Clear() {
  FCounter = 0;
  TID3Frame::Clear();
}

void TID3PlayCounterFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3PlayCounterFrame>(source)) FCounter = o->FCounter;
  TID3Frame::Assign(source);
}

void TID3TermsOfUseFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  FLanguage = stream.ReadLanguage();
  stream.ReadStringEnc(FText);
}

void TID3TermsOfUseFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  stream.WriteLanguage(FLanguage);
  stream.WriteStringEnc(FText);
}

bool TID3TermsOfUseFrame::CheckFrame(TID3HandleError handleError) {
  const bool valid = IsValidLanguage(FLanguage);
  if (valid && (handleError != heAutoCorrect || FLanguage == FLanguage.toLower())) return true;
  return Invalid(handleError,
                 QStringLiteral("'%1' is an invalid language value").arg(QString::fromLatin1(FLanguage)),
                 [](TID3Frame& f) {
                   auto& self = static_cast<TID3TermsOfUseFrame&>(f);
                   self.FLanguage = CorrectedLanguage(self.FLanguage);
                 });
}

void TID3TermsOfUseFrame::Clear() {
  FText.clear();
  FLanguage.clear();
  TID3Frame::Clear();
}

void TID3TermsOfUseFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3TermsOfUseFrame>(source)) {
    FText = o->FText;
    FLanguage = o->FLanguage;
  }
  TID3Frame::Assign(source);
}

void TID3OwnershipFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  FPricePayed = stream.ReadAnsiString();
  FDateOfPurch = stream.ReadDate();
  stream.ReadStringEnc(FSeller);
}

void TID3OwnershipFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  stream.Write(FPricePayed);
  stream.WriteByte(0);
  stream.WriteDate(FDateOfPurch);
  stream.WriteStringEnc(FSeller);
}

bool TID3OwnershipFrame::IsEmpty() const {
  return FPricePayed.isEmpty() && FSeller.isEmpty() && !FDateOfPurch.isValid();
}

qint64 TID3OwnershipFrame::BodySize(TID3Encoding e) const {
  return FPricePayed.size() + StringSize(FSeller, e) + 10;
}

void TID3OwnershipFrame::Clear() {
  FPricePayed.clear();
  FSeller.clear();
  FDateOfPurch = QDate();
  TID3Frame::Clear();
}

void TID3OwnershipFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3OwnershipFrame>(source)) {
    FPricePayed = o->FPricePayed;
    FSeller = o->FSeller;
    FDateOfPurch = o->FDateOfPurch;
  }
  TID3Frame::Assign(source);
}

bool TID3URLFrame::SameUniqueKey(const TID3Frame& other) const {
  if (FrameID() != fiWWWCommercialInfo && FrameID() != fiWWWArtist) return true;
  auto* o = SameClass<TID3URLFrame>(other);
  return o && o->FURL == FURL;
}

void TID3URLFrame::Clear() {
  FURL.clear();
  TID3Frame::Clear();
}

void TID3URLFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3URLFrame>(source)) FURL = o->FURL;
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

void TID3URLUserFrame::ReadBody(TID3Stream& stream) {
  SetEncoding(stream.ReadEnc());
  stream.ReadStringEnc(FDescription);
  FURL = stream.ReadAnsiString();
}

void TID3URLUserFrame::WriteBody(TID3Stream& stream) const {
  stream.WriteEnc();
  stream.WriteStringEnc(FDescription);
  stream.WriteTerminatorEnc();
  stream.Write(FURL);
}

qint64 TID3URLUserFrame::BodySize(TID3Encoding e) const {
  return StringSize(FDescription, e) + TerminatorSize(e) + FURL.size() + 1;
}

void TID3URLUserFrame::Clear() {
  FDescription.clear();
  FURL.clear();
  TID3Frame::Clear();
}

void TID3URLUserFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3URLUserFrame>(source)) {
    FDescription = o->FDescription;
    FURL = o->FURL;
  }
  TID3Frame::Assign(source);
}
