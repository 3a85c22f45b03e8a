#include "id3/ID3v2.h"

#include "components/AnsiCodePage.h"
#include "id3/ID3FrameFind.h"

namespace {

template <class T>
T* FindActive(const TID3Controller& controller, TID3FrameID id) {
  return controller.Active() ? FindFrameOf<T>(&controller, id) : nullptr;
}

template <class T>
T* FindOrCreateActive(TID3Controller& controller, TID3FrameID id) {
  return controller.Active() ? FindOrCreateFrameOf<T>(&controller, id) : nullptr;
}

}  // namespace

QString TID3Text::Text(TID3FrameID id) const {
  auto* frame = FindActive<TID3CustomTextFrame>(FController, id);
  return frame ? frame->Text() : QString();
}

void TID3Text::SetText(TID3FrameID id, const QString& value) {
  if (!FController.Active()) return;
  auto* frame = FindFrameOf<TID3CustomTextFrame>(&FController, id);
  if (!frame) frame = dynamic_cast<TID3CustomTextFrame*>(FController.AddFrame(id));
  if (frame) frame->SetText(value);
}

QStringList TID3Text::List(TID3FrameID id) {
  auto* frame = FindOrCreateActive<TID3SimpleListFrame>(FController, id);
  return frame ? frame->List() : QStringList();
}

void TID3Text::SetList(TID3FrameID id, const QStringList& value) {
  if (auto* frame = FindOrCreateActive<TID3SimpleListFrame>(FController, id)) frame->SetList(value);
}

quint32 TID3Text::Number(TID3FrameID id) const {
  auto* frame = FindActive<TID3NumberFrame>(FController, id);
  return frame ? frame->Value() : 0;
}

void TID3Text::SetNumber(TID3FrameID id, quint32 value) {
  if (auto* frame = FindOrCreateActive<TID3NumberFrame>(FController, id)) frame->SetValue(value);
}

QDateTime TID3Text::Timestamp(TID3FrameID id) const {
  auto* frame = FindActive<TID3TimestampFrame>(FController, id);
  return frame ? frame->Value() : QDateTime();
}

void TID3Text::SetTimestamp(TID3FrameID id, const QDateTime& value) {
  if (auto* frame = FindOrCreateActive<TID3TimestampFrame>(FController, id)) frame->SetValue(value);
}

int TID3Text::BPM() const {
  bool ok = false;
  const double value = Text(fiBPM).trimmed().toDouble(&ok);
  return ok ? static_cast<int>(value) : 0;
}

QString TID3Web::URL(TID3FrameID id) const {
  auto* frame = FindActive<TID3URLFrame>(FController, id);
  return frame ? AnsiToUnicode(frame->URL()) : QString();
}

void TID3Web::SetURL(TID3FrameID id, const QString& value) {
  if (auto* frame = FindOrCreateActive<TID3URLFrame>(FController, id))
    frame->SetURL(UnicodeToAnsi(value));
}

int TID3UserDefined::ItemCount() const {
  return FController.Active() ? FController.GetFrameCountFor(FFrameID) : 0;
}

int TID3UserDefined::ItemIndex() const {
  if (!FController.Active()) return -1;
  return std::min(FItemIndex, ItemCount() - 1);
}

void TID3UserDefined::SetItemIndex(int index) { FItemIndex = std::min(index, ItemCount() - 1); }

TID3Frame* TID3UserDefined::Current() const {
  const int index = ItemIndex();
  if (index < 0) return nullptr;
  const TID3Frame* frame = nullptr;
  for (int i = 0; i <= index; ++i) {
    frame = FController.FindNextFrame(FFrameID, frame);
    if (!frame) return nullptr;
  }
  return const_cast<TID3Frame*>(frame);
}

QString TID3UserDefined::Description() const {
  TID3Frame* frame = Current();
  if (auto* user = dynamic_cast<TID3UserFrame*>(frame)) return user->Description();
  if (auto* url = dynamic_cast<TID3URLUserFrame*>(frame)) return url->Description();
  return QString();
}

void TID3UserDefined::SetDescription(const QString& value) {
  TID3Frame* frame = Current();
  if (auto* user = dynamic_cast<TID3UserFrame*>(frame)) user->SetDescription(value);
  if (auto* url = dynamic_cast<TID3URLUserFrame*>(frame)) url->SetDescription(value);
}

QString TID3UserDefined::Value() const {
  TID3Frame* frame = Current();
  if (auto* user = dynamic_cast<TID3UserFrame*>(frame)) return user->Value();
  if (auto* url = dynamic_cast<TID3URLUserFrame*>(frame)) return AnsiToUnicode(url->URL());
  return QString();
}

void TID3UserDefined::SetValue(const QString& value) {
  TID3Frame* frame = Current();
  if (auto* user = dynamic_cast<TID3UserFrame*>(frame)) user->SetValue(value);
  if (auto* url = dynamic_cast<TID3URLUserFrame*>(frame)) url->SetURL(UnicodeToAnsi(value));
}

void TID3UserDefined::Add(const QString& description, const QString& value) {
  TID3Frame* frame = FController.AddFrame(FFrameID);
  if (auto* user = dynamic_cast<TID3UserFrame*>(frame)) {
    user->SetDescription(description);
    user->SetValue(value);
  } else if (auto* url = dynamic_cast<TID3URLUserFrame*>(frame)) {
    url->SetDescription(description);
    url->SetURL(UnicodeToAnsi(value));
  }
}

TID3DoubleListFrame* TID3Ipl::Frame() const {
  return FindActive<TID3DoubleListFrame>(FController, fiInvolvedPeople);
}

int TID3Ipl::ItemCount() const {
  auto* frame = Frame();
  return frame ? static_cast<int>(frame->List().size()) : 0;
}

int TID3Ipl::ItemIndex() const {
  if (!FController.Active()) return -1;
  return std::min(FItemIndex, ItemCount() - 1);
}

QString TID3Ipl::Person() const {
  auto* frame = Frame();
  return frame && ItemIndex() >= 0 ? frame->Names(ItemIndex()) : QString();
}

QString TID3Ipl::Job() const {
  auto* frame = Frame();
  return frame && ItemIndex() >= 0 ? frame->Values(ItemIndex()) : QString();
}

TID3OwnershipFrame* TID3Owner::Frame(bool create) const {
  return create ? FindOrCreateActive<TID3OwnershipFrame>(FController, fiOwnership)
                : FindActive<TID3OwnershipFrame>(FController, fiOwnership);
}

QDate TID3Owner::DatePurchased() const {
  auto* f = Frame(false);
  return f ? f->DateOfPurch() : QDate();
}

void TID3Owner::SetDatePurchased(const QDate& value) {
  if (auto* f = Frame(true)) f->SetDateOfPurch(value);
}

QString TID3Owner::Price() const {
  auto* f = Frame(false);
  return f ? AnsiToUnicode(f->PricePayed()) : QString();
}

void TID3Owner::SetPrice(const QString& value) {
  if (auto* f = Frame(true)) f->SetPricePayed(UnicodeToAnsi(value));
}

QString TID3Owner::Seller() const {
  auto* f = Frame(false);
  return f ? f->Seller() : QString();
}

void TID3Owner::SetSeller(const QString& value) {
  if (auto* f = Frame(true)) f->SetSeller(value);
}

TID3PopularimeterFrame* TID3Popularimeter::Frame(bool create) const {
  if (!FController.Active()) return nullptr;
  auto* found = FindFrameOf<TID3PopularimeterFrame>(&FController, fiPopularimeter);
  if (found || !create) return found;
  return dynamic_cast<TID3PopularimeterFrame*>(FController.AddFrame(fiPopularimeter));
}

quint32 TID3Popularimeter::Counter() const {
  auto* f = Frame(false);
  return f ? f->Counter() : 0;
}

void TID3Popularimeter::SetCounter(quint32 value) {
  if (auto* f = Frame(true)) f->SetCounter(value);
}

QString TID3Popularimeter::EMailAddress() const {
  auto* f = Frame(false);
  return f ? AnsiToUnicode(f->EMailAddress()) : QString();
}

void TID3Popularimeter::SetEMailAddress(const QString& value) {
  if (auto* f = Frame(true)) f->SetEMailAddress(UnicodeToAnsi(value));
}

quint8 TID3Popularimeter::Rating() const {
  auto* f = Frame(false);
  return f ? f->Rating() : 0;
}

void TID3Popularimeter::SetRating(quint8 value) {
  if (auto* f = Frame(true)) f->SetRating(value);
}

TID3PictureFrame* TID3Images::Frame(TID3PictureType type, bool create) const {
  if (!FController.Active()) return nullptr;
  const auto match = [type](const TID3PictureFrame& f) { return f.PictureType() == type; };
  if (!create) return FindFrameOf<TID3PictureFrame>(&FController, match);
  return FindOrCreateFrameOf<TID3PictureFrame>(&FController, fiPicture, match,
                                               [type](TID3PictureFrame& f) { f.SetPictureType(type); });
}

QByteArray TID3Images::Picture(TID3PictureType type) const {
  auto* frame = FProcessPictures ? Frame(type, false) : nullptr;
  return frame ? frame->Data() : QByteArray();
}

QString TID3Images::PictureMIMEType(TID3PictureType type) const {
  auto* frame = Frame(type, false);
  return frame ? QString::fromLatin1(frame->MIMEType()) : QString();
}

void TID3Images::SetPicture(TID3PictureType type, const QByteArray& data, const QString& MIMEType) {
  if (auto* frame = Frame(type, true)) {
    frame->SetData(data);
    frame->SetMIMEType(MIMEType.toLatin1());
  }
}

QString TID3Images::Info(TID3PictureType type) const {
  auto* frame = Frame(type, false);
  return frame ? frame->Description() : QString();
}

void TID3Images::SetInfo(TID3PictureType type, const QString& description) {
  if (auto* frame = Frame(type, true)) frame->SetDescription(description);
}

TID3v2::TID3v2(const QString& name) : TID3Controller(name) {}

quint32 TID3v2::PlayCounter() const {
  auto* frame = FindActive<TID3PlayCounterFrame>(*this, fiPlayCounter);
  return frame ? frame->Counter() : 0;
}

void TID3v2::SetPlayCounter(quint32 value) {
  if (auto* frame = FindOrCreateActive<TID3PlayCounterFrame>(*this, fiPlayCounter))
    frame->SetCounter(value);
}

void TID3v2::SetVersion(TID3Version version) {
  const TID3Version target = std::clamp(version, ive2_2, ive2_4);
  if (target == Version()) return;
  Frames().ChangeToVersion(target);
  Header().ChangeToVersion(target);
  ExtendedHeader().ChangeToVersion(target);
}
