/*
 * Reads and writes the bodies of the frames declared in ID3OtherFrames.h, and gives each frame its
 * Clear, Assign and duplicate-key rules. Each ReadBody pulls fields from a TID3Stream in the same
 * order that its WriteBody emits them: zero-terminated byte strings, big-endian fixed numbers and
 * encoded text. Every Clear and Assign handles the frame's own fields first and then calls the
 * base class version. Assign copies those fields only when SameClass finds the source to be of the
 * same class.
 */
#include "id3/ID3OtherFrames.h"

#include "id3/ID3FrameSupport.h"
#include "id3/ID3Tables.h"

FRAME_CONSTRUCTOR(TID3SkipFrame, FRAME_BASE_UNCHECKED(TID3BinaryFrame))
FRAME_CONSTRUCTOR(TID3AudioEncryptionFrame, FRAME_BASE_UNCHECKED(TID3BinaryFrame))
FRAME_CONSTRUCTOR(TID3PopularimeterFrame, FRAME_BASE(TID3Frame))
FRAME_CONSTRUCTOR(TID3PlayCounterFrame, FRAME_BASE(TID3Frame))
FRAME_CONSTRUCTOR(TID3OwnershipFrame, FRAME_BASE(TID3Frame))
FRAME_CONSTRUCTOR(TID3URLFrame, FRAME_BASE(TID3Frame))
FRAME_CONSTRUCTOR(TID3URLUserFrame, FRAME_BASE(TID3Frame))

void TID3SkipFrame::PrepareForVersion(TID3Version newVersion) {
  const QString& text = FrameIDStr();
  if (text.isEmpty()) return;
  // Version 2.2 uses three-character frame IDs and the other versions use four, so an ID that
  // already has the wanted length is kept as it is.
  const int wanted = newVersion == ive2_2 ? 3 : 4;
  if (text.size() == wanted) return;
  // A kind with no name in the other version keeps its own, and the version change drops it.
  const QString other = FrameIDText(FrameID(), wanted);
  // The looked-up name is used only when it has exactly the wanted length and does not start with
  // a zero character; otherwise the old ID text stays.
  if (other.size() == wanted && other.front() != QChar(0)) ReplaceFrameIDStr(other);
}

void TID3AudioEncryptionFrame::ReadBody(TID3Stream& stream) {
  // The owner identifier runs up to its zero byte, followed by the two-byte big-endian preview
  // start and length. Everything left in the frame becomes the data, so ReadData has to come last.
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

// Two audio encryption frames share a key only when their owner identifiers are equal; a frame of
// another class never does.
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

void TID3PopularimeterFrame::ReadBody(TID3Stream& stream) {
  FEMailAddress = stream.ReadAnsiString();
  stream.ReadByte(FRating);
  // The counter is read only when exactly four bytes remain in the frame; any other length leaves
  // it zero.
  FCounter = stream.ReadNumber();
}

void TID3PopularimeterFrame::WriteBody(TID3Stream& stream) const {
  stream.Write(FEMailAddress);
  stream.WriteByte(0);
  stream.WriteByte(FRating);
  stream.WriteNumber(FCounter);
}

// Frames of this class share a key only when their e-mail byte strings are equal.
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

void TID3OwnershipFrame::ReadBody(TID3Stream& stream) {
  // The encoding byte comes first and applies to the seller name only; the price is a
  // zero-terminated byte string and the date is eight ASCII digits.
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
  // The seller name is the last field and has no terminator; ReadStringEnc copes with this by
  // stopping at the frame limit.
  stream.WriteStringEnc(FSeller);
}

bool TID3OwnershipFrame::IsEmpty() const {
  return FPricePayed.isEmpty() && FSeller.isEmpty() && !FDateOfPurch.isValid();
}

qint64 TID3OwnershipFrame::BodySize(TID3Encoding e) const {
  // The 10 covers the encoding byte, the price's zero terminator and the eight date characters. A
  // 5-byte price with a 6-character seller in ISO-8859-1 gives 5 + 6 + 10 = 21.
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
  // Only the commercial-information and artist link IDs are told apart by URL. For every other ID
  // the answer is true against any frame, whatever its class.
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

void TID3URLUserFrame::ReadBody(TID3Stream& stream) {
  // The encoding byte covers only the description; the URL that follows is raw bytes up to a zero
  // or the frame end.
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
  // The trailing 1 is the encoding byte, since the URL has no terminator. A 4-character
  // description and a 10-byte URL in UTF-16 give 10 + 2 + 10 + 1 = 23.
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
