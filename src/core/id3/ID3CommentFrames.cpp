/*
 * Reads, writes and checks the frames that pair a language with text: content frames with a
 * description, and terms-of-use frames without one. "XXX" always counts as a valid language, and
 * any other value must pass IsValidLanguageCode. Under heAutoCorrect, CheckFrame lowers a valid
 * code that is not yet lower case. An invalid code goes to Invalid together with a fix that the
 * base applies when it corrects.
 */
#include "id3/ID3CommentFrames.h"

#include "id3/ID3FrameSupport.h"
#include "id3/ID3Tables.h"

bool IsValidLanguage(const QByteArray& language) {
  return language == "XXX" || IsValidLanguageCode(QString::fromLatin1(language));
}

QByteArray CorrectedLanguage(const QByteArray& language) {
  if (language == "XXX") return language;
  // A valid code is lowered, and anything invalid becomes "XXX".
  return IsValidLanguage(language) ? language.toLower() : QByteArray("XXX");
}

namespace {

// The form a written language keeps: a code in lower case, or "XXX" for none known. A second
// write finds it so and leaves it.
bool InWrittenForm(const QByteArray& language) {
  // "Eng" is valid but not in written form, so auto-correction lowers it.
  return language == "XXX" || language == language.toLower();
}

}  // namespace

FRAME_CONSTRUCTOR(TID3ContentFrame, FRAME_BASE(TID3Frame))
FRAME_CONSTRUCTOR(TID3TermsOfUseFrame, FRAME_BASE(TID3Frame))

void TID3ContentFrame::ReadBody(TID3Stream& stream) {
  // Fields are read in the order WriteBody writes them: encoding, language, then description and
  // text.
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
  // A language of "XXX" alone still counts as empty.
  return (FLanguage.isEmpty() || FLanguage == "XXX") && FDescription.isEmpty() && FText.isEmpty();
}

bool TID3ContentFrame::SameUniqueKey(const TID3Frame& other) const {
  auto* o = SameClass<TID3ContentFrame>(other);
  // Language and description form the key; the text does not matter.
  return o && o->FLanguage == FLanguage && o->FDescription == FDescription;
}

bool TID3ContentFrame::NeedsUnicode() const {
  return ::NeedsUnicode(FDescription) || ::NeedsUnicode(FText);
}

qint64 TID3ContentFrame::BodySize(TID3Encoding e) const {
  // The 4 covers the encoding byte and the three-letter language, and the terminator follows the
  // description.
  return StringSize(FDescription, e) + TerminatorSize(e) + StringSize(FText, e) + 4;
}

bool TID3ContentFrame::CheckFrame(TID3HandleError handleError) {
  const bool valid = IsValidLanguage(FLanguage);
  // A valid language passes unchanged unless auto-correcting finds it not in written form.
  if (valid && (handleError != heAutoCorrect || InWrittenForm(FLanguage))) return true;
  if (valid) {
    // Changed() marks the frame modified after the lowering.
    FLanguage = FLanguage.toLower();
    Changed();
    return true;
  }
  // Invalid decides from handleError; when correcting, the language becomes "XXX".
  return Invalid(
      handleError,
      QStringLiteral("'%1' is an invalid language value").arg(QString::fromLatin1(FLanguage)),
      [](TID3Frame& f) { static_cast<TID3ContentFrame&>(f).FLanguage = "XXX"; });
}

void TID3ContentFrame::Clear() {
  FLanguage.clear();
  FText.clear();
  FDescription.clear();
  // The base Clear runs after the fields are emptied.
  TID3Frame::Clear();
}

void TID3ContentFrame::Assign(const TID3Frame& source) {
  if (auto* o = SameClass<TID3ContentFrame>(source)) {
    FLanguage = o->FLanguage;
    FText = o->FText;
    FDescription = o->FDescription;
  }
  // Fields are copied only from a frame of the same class, but the base Assign always runs.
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
  if (valid && (handleError != heAutoCorrect || InWrittenForm(FLanguage))) return true;
  // Unlike the content frame, a valid code that needs lowering also goes through Invalid.
  return Invalid(
      handleError,
      QStringLiteral("'%1' is an invalid language value").arg(QString::fromLatin1(FLanguage)),
      [](TID3Frame& f) {
        auto& self = static_cast<TID3TermsOfUseFrame&>(f);
        // The fix keeps a valid code in lower case and replaces an invalid one with "XXX".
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
