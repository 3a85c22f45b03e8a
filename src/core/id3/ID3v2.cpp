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

int TID3UserDefined::ItemCount() const {
  return FController.Active() ? FController.GetFrameCountFor(FFrameID) : 0;
}

int TID3UserDefined::ItemIndex() const {
  if (!FController.Active()) return -1;
  return std::min(FItemIndex, ItemCount() - 1);
}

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

TID3PictureFrame* TID3Images::Frame(TID3PictureType type, bool create) const {
  if (!FController.Active()) return nullptr;
  const auto match = [type](const TID3PictureFrame& f) { return f.PictureType() == type; };
  if (!create) return FindFrameOf<TID3PictureFrame>(&FController, match);
  return FindOrCreateFrameOf<TID3PictureFrame>(
      &FController, fiPicture, match, [type](TID3PictureFrame& f) { f.SetPictureType(type); });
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

TID3v2::TID3v2(const QString& name) : TID3Controller(name) {}

void TID3v2::SetVersion(TID3Version version) {
  const TID3Version target = std::clamp(version, ive2_2, ive2_4);
  if (target == Version()) return;
  Frames().ChangeToVersion(target);
  Header().ChangeToVersion(target);
  ExtendedHeader().ChangeToVersion(target);
}
