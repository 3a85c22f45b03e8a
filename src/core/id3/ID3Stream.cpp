/*
 * Implements TID3Stream, an in-memory byte buffer with one read/write position, along with free
 * helpers for versions, encoded string sizes and unsynchronisation. Reads stop at a limit: the
 * buffer end, or the end of the current frame between BeginReadFrame and EndReadFrame. A read that
 * falls short copies what it can and sets FReadFellShort instead of throwing. Writes grow the
 * buffer, and EndWriteFrame checks that the frame ended at the size declared in BeginWriteFrame.
 * For text, ReadEnc sets the source encoding, UpdateDestEncoding picks a destination from the set
 * InitAllowedEncodings allows, and the string readers and writers use these.
 */
#include "id3/ID3Stream.h"

#include "components/AnsiCodePage.h"
#include "id3/ID3Error.h"

#include <QtEndian>

#include <algorithm>
#include <cassert>
#include <cstring>

// Major versions 0 and 1 count as lower than 2.2, and anything above 4 counts as higher than 2.4.
TID3Version VersionFromMajor(quint8 majorVersion) {
  switch (majorVersion) {
    case 0:
    case 1:
      return iveLowerThan2_2;
    case 2:
      return ive2_2;
    case 3:
      return ive2_3;
    case 4:
      return ive2_4;
    default:
      return iveHigherThan2_4;
  }
}

// Only 2.2, 2.3 and 2.4 have a frame ID length; any other version throws.
int FrameIDLength(TID3Version version) {
  switch (version) {
    case ive2_2:
      return 3;
    case ive2_3:
    case ive2_4:
      return 4;
    default:
      throw EID3Error(QStringLiteral("Unknown version"));
  }
}

// Gives the bytes a string takes without its terminator, as WriteStringEnc writes it. UTF-16 adds
// the two-byte order mark, so "abc" takes 8 bytes there and 6 in UTF-16BE; UTF-8 counts encoded
// bytes, so "é" takes 2.
qsizetype StringSize(const QString& text, TID3Encoding encoding) {
  switch (encoding) {
    case ienISO_8859_1:
      return text.size();
    case ienUTF_16:
      return 2 * text.size() + 2;
    case ienUTF_16BE:
      return 2 * text.size();
    case ienUTF_8:
      return text.toUtf8().size();
  }
  throw EID3Error(QStringLiteral("Unknown encoding"));
}

int TerminatorSize(TID3Encoding encoding) {
  switch (encoding) {
    case ienISO_8859_1:
    case ienUTF_8:
      return 1;
    case ienUTF_16:
    case ienUTF_16BE:
      return 2;
  }
  throw EID3Error(QStringLiteral("Unknown encoding"));
}

// Any character above 255 needs Unicode; "é" (U+00E9) fits in a single-byte frame.
bool NeedsUnicode(const QString& text) {
  // Single-byte frames go through Windows-1252, which has no byte for most of U+0080 to U+009F.
  return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
    return c.unicode() > 255 || (c.unicode() >= 0x80 && c.unicode() <= 0x9F);
  });
}

// When the buffer shrinks below the position, the position moves to the new end.
void TID3Stream::SetSize(qint64 size) {
  FData.resize(size);
  FPos = std::min(FPos, size);
}

void TID3Stream::ReadFromStream(const QByteArray& bytes) {
  FData = bytes;
  FPos = 0;
}

// Inside a frame the limit is the frame's end: a frame begun at 10 with size 20 stops reads at 30,
// even if the buffer is longer.
qint64 TID3Stream::ReadLimit() const {
  qint64 limit = Size();
  if (FReadingFrame) limit = std::min(limit, FStartPosition + FCurrentFrameSize);
  return limit;
}

qint64 TID3Stream::Read(char* dest, qint64 count) {
  // The count is clamped to what lies before the limit, and to zero when the position is already
  // past it. Any shortfall sets FReadFellShort, which this code never clears.
  const qint64 n = std::clamp<qint64>(ReadLimit() - FPos, 0, count);
  if (n < count) FReadFellShort = true;
  if (n > 0) std::memcpy(dest, FData.constData() + FPos, n);
  FPos += n;
  return n;
}

QByteArray TID3Stream::ReadBytes(qint64 count) {
  const qint64 n = std::clamp<qint64>(ReadLimit() - FPos, 0, count);
  if (n < count) FReadFellShort = true;
  QByteArray bytes = FData.mid(FPos, n);
  FPos += n;
  return bytes;
}

void TID3Stream::Write(const char* source, qint64 count) {
  if (count <= 0) return;
  // Writes overwrite in place and can extend the buffer past its end; they are not held to the
  // frame window.
  if (FPos + count > Size()) FData.resize(FPos + count);
  std::memcpy(FData.data() + FPos, source, count);
  FPos += count;
}

void TID3Stream::WriteByte(quint8 value) { Write(reinterpret_cast<const char*>(&value), 1); }

bool TID3Stream::ReadByte(quint8& value) {
  char c;
  if (Read(&c, 1) != 1) return false;
  value = static_cast<quint8>(c);
  return true;
}

void TID3Stream::BeginReadFrame(qint64 frameSize) {
  // Frames do not nest. The window starts at the current position, and the unmarked-UTF-16 flag is
  // reset for each frame.
  if (FReadingFrame) throw EID3Error(QStringLiteral("Already reading frame"));
  FStartPosition = FPos;
  FCurrentFrameSize = frameSize;
  FReadingFrame = true;
  FUnmarkedUtf16 = false;
}

void TID3Stream::EndReadFrame() {
  if (!FReadingFrame) throw EID3Error(QStringLiteral("Not reading frame"));
  // Moves on by BytesTillEndOfFrame, so the part of the body that ReadBody left unread is skipped
  // before the next frame.
  FPos += BytesTillEndOfFrame();
  FReadingFrame = false;
}

void TID3Stream::BeginWriteFrame(qint64 frameSize) {
  if (FWritingFrame) throw EID3Error(QStringLiteral("Already writing frame"));
  FStartPosition = FPos;
  FCurrentFrameSize = frameSize;
  FWritingFrame = true;
}

void TID3Stream::EndWriteFrame() {
  if (!FWritingFrame) throw EID3Error(QStringLiteral("Not writing frame"));
  // The flag is cleared before the check, so after a size mismatch throws, the stream can still
  // begin another frame.
  FWritingFrame = false;
  if (BytesTillEndOfFrame() != 0)
    throw EID3Error(QStringLiteral("Frame size differs from actually amount of data written"));
}

bool TID3Stream::CanRead(qint64 count) const {
  assert(!FWritingFrame && "Cannot call CanRead while writing");
  const qint64 left = FReadingFrame ? BytesTillEndOfFrame() : BytesTillEndOfTag();
  // Fails when the count left in the frame or tag is negative or too small, or when the buffer
  // holds fewer than count bytes past the position.
  return left >= 0 && left >= count && Size() - FPos >= count;
}

bool TID3Stream::InFrame(qint64 position) const {
  return !(FReadingFrame && position >= FStartPosition + FCurrentFrameSize);
}

bool TID3Stream::ReadFixedNumber(quint32& value) {
  uchar bytes[4];
  // A short read still advances the position by the bytes it got, and leaves value unchanged.
  if (Read(reinterpret_cast<char*>(bytes), 4) != 4) return false;
  value = qFromBigEndian<quint32>(bytes);
  return true;
}

void TID3Stream::WriteFixedNumber(quint32 value) {
  uchar bytes[4];
  qToBigEndian(value, bytes);
  Write(reinterpret_cast<const char*>(bytes), 4);
}

bool TID3Stream::ReadFixedNumber3(quint32& value) {
  uchar bytes[3];
  if (Read(reinterpret_cast<char*>(bytes), 3) != 3) return false;
  // Three big-endian bytes: 01 02 03 gives 0x010203.
  value = (quint32(bytes[0]) << 16) | (quint32(bytes[1]) << 8) | bytes[2];
  return true;
}

void TID3Stream::WriteFixedNumber3(quint32 value) {
  assert(value <= 0xFFFFFF && "Cannot write value in v2.2; too big");
  const uchar bytes[3] = {uchar(value >> 16), uchar(value >> 8), uchar(value)};
  Write(reinterpret_cast<const char*>(bytes), 3);
}

bool TID3Stream::ReadFixedNumber2(quint16& value) {
  uchar bytes[2];
  if (Read(reinterpret_cast<char*>(bytes), 2) != 2) return false;
  value = qFromBigEndian<quint16>(bytes);
  return true;
}

void TID3Stream::WriteFixedNumber2(quint16 value) {
  uchar bytes[2];
  qToBigEndian(value, bytes);
  Write(reinterpret_cast<const char*>(bytes), 2);
}

bool TID3Stream::ReadSyncSafeInteger(quint64& value, int size) {
  value = 0;
  for (int i = 0; i < size; ++i) {
    quint8 byte;
    if (!ReadByte(byte)) return false;
    // Seven bits per byte, with the high bit ignored: 00 00 02 01 gives 2 × 128 + 1 = 257.
    value = (value << 7) | (byte & 0x7F);
  }
  return true;
}

bool TID3Stream::ReadSyncSafeInteger(quint32& value, int size) {
  quint64 wide = 0;
  const bool ok = ReadSyncSafeInteger(wide, size);
  // Bits above 32 are dropped, which only a size of 5 or more can produce.
  value = static_cast<quint32>(wide);
  return ok;
}

void TID3Stream::WriteSyncSafeInteger(quint64 value, int size) {
  QByteArray bytes(size, '\0');
  // Fills from the last byte back, so 257 with size 4 becomes 00 00 02 01; bits beyond 7 × size
  // are lost.
  for (int i = size - 1; i >= 0; --i) {
    bytes[i] = static_cast<char>(value & 0x7F);
    value >>= 7;
  }
  Write(bytes);
}

quint32 TID3Stream::ReadNumber() {
  if (!FReadingFrame) throw EID3Error(QStringLiteral("Not reading frame"));
  quint32 value = 0;
  // The counter is taken only when exactly four bytes remain in the frame; otherwise the result is
  // 0 and nothing is consumed.
  if (BytesTillEndOfFrame() == 4 && ReadFixedNumber(value)) return value;
  return 0;
}

QDate TID3Stream::ReadDate() {
  // Reads eight ASCII digits as year, month and day. With fewer than eight digits before the
  // limit, it returns an invalid date and consumes nothing.
  const qint64 limit = std::min<qint64>(ReadLimit(), FPos + 8);
  qint64 end = FPos;
  while (end < limit && FData[end] >= '0' && FData[end] <= '9') ++end;
  if (end - FPos < 8) return QDate();
  const QByteArray digits = FData.mid(FPos, 8);
  FPos += 8;
  // Eight digits that form no real date, such as a month of 13, still advance the position and
  // give an invalid QDate.
  return QDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
}

void TID3Stream::WriteDate(const QDate& date) {
  const QDate d = date.isValid() ? date : QDate();
  // An invalid date becomes eight '0' characters, which ReadDate reads back as an invalid date.
  const QString text = d.isValid() ? QStringLiteral("%1%2%3")
                                         .arg(d.year(), 4, 10, QChar(u'0'))
                                         .arg(d.month(), 2, 10, QChar(u'0'))
                                         .arg(d.day(), 2, 10, QChar(u'0'))
                                   : QStringLiteral("00000000");
  Write(text.toLatin1());
}

QByteArray TID3Stream::ReadLanguage() {
  // With fewer than three bytes left, the result is empty and the position stays where it was.
  if (!CanRead(3)) return QByteArray();
  return ReadBytes(3);
}

void TID3Stream::WriteLanguage(const QByteArray& language) {
  if (language.size() != 3) throw EID3Error(QStringLiteral("Language is not of length 3"));
  Write(language);
}

void TID3Stream::InitAllowedEncodings(TID3Version version, TID3ForceEncoding encoding) {
  const bool modern = version == ive2_4;
  // Versions before 2.4 allow only ISO-8859-1 and UTF-16, so a forced UTF-16BE or UTF-8 falls back
  // to UTF-16 there.
  if (version != ive2_2 && version != ive2_3 && version != ive2_4)
    throw EID3Error(QStringLiteral("Unknown version"));
  switch (encoding) {
    case ifeDontCare:
    case ifeAuto:
      FAllowedEncodings = EncodingBit(ienISO_8859_1) | EncodingBit(ienUTF_16);
      if (modern) FAllowedEncodings |= EncodingBit(ienUTF_16BE) | EncodingBit(ienUTF_8);
      break;
    case ifeISO_8859_1:
      FAllowedEncodings = EncodingBit(ienISO_8859_1);
      break;
    case ifeUTF_16:
      FAllowedEncodings = EncodingBit(ienUTF_16);
      break;
    case ifeUTF_16BE:
      FAllowedEncodings = EncodingBit(modern ? ienUTF_16BE : ienUTF_16);
      break;
    case ifeUTF_8:
      FAllowedEncodings = EncodingBit(modern ? ienUTF_8 : ienUTF_16);
      break;
  }
  // The destination is worked out again against the new set, keeping the source encoding when it
  // is allowed.
  UpdateDestEncoding();
}

void TID3Stream::SetSourceEncoding(TID3Encoding encoding) {
  FSourceEncoding = encoding;
  // Forgetting the byte order makes the next UTF-16 string find it afresh, from its order mark or
  // its zero bytes.
  FUtf16BigEndian.reset();
  UpdateDestEncoding();
}

void TID3Stream::UpdateDestEncoding() {
  assert(FAllowedEncodings != 0 && "FAllowedEncodings is empty");
  if (FAllowedEncodings & EncodingBit(FSourceEncoding)) {
    FDestEncoding = FSourceEncoding;
    return;
  }
  // Fallback order when the source encoding is not allowed: UTF-8 read under version 2.3 with
  // ifeAuto gives UTF-16.
  for (TID3Encoding e : {ienUTF_16, ienUTF_16BE, ienUTF_8, ienISO_8859_1}) {
    if (FAllowedEncodings & EncodingBit(e)) {
      FDestEncoding = e;
      return;
    }
  }
  throw EID3Error(QStringLiteral("Could not find allowable encoding"));
}

// Copies the encoding settings and the version, but not the buffer, position, frame window or the
// byte order already learned.
void TID3Stream::CopyEncodingState(const TID3Stream& other) {
  FAllowedEncodings = other.FAllowedEncodings;
  FVersion = other.FVersion;
  FSourceEncoding = other.FSourceEncoding;
  FDestEncoding = other.FDestEncoding;
  FUnmarkedUtf16 = other.FUnmarkedUtf16;
}

TID3Encoding TID3Stream::ReadEnc() {
  quint8 byte = 0;
  // If the byte is missing, it stays 0 and that value is taken as the encoding.
  ReadByte(byte);
  if (byte > ienUTF_8) throw EID3Error(QStringLiteral("Unknown encoding"));
  SetSourceEncoding(static_cast<TID3Encoding>(byte));
  // Returns the destination encoding, the one WriteStringEnc will use, not the one just read.
  return FDestEncoding;
}

namespace {

// End of a string of units of the given width that ends in a zero unit, and the position
// after its terminator (equal when there is none before the limit).
std::pair<qint64, qint64> FindTerminator(const QByteArray& data, qint64 from, qint64 limit,
                                         int width) {
  // Steps in whole units from the start, so in UTF-16 only an aligned zero pair ends the string.
  // With no terminator, a trailing odd byte is left out: from 0 with limit 5 and width 2, the
  // result is {4, 4}.
  qint64 p = from;
  while (p + width <= limit) {
    bool zero = true;
    for (int i = 0; i < width; ++i) zero = zero && data[p + i] == '\0';
    if (zero) return {p, p + width};
    p += width;
  }
  return {p, p};
}

// Text without a byte order mark: little-endian, as the encoders that leave the mark out write
// it, unless the zero bytes of Latin text sit in the even places.
bool LooksBigEndian(const QByteArray& data, qint64 from, qint64 end) {
  int evenZeros = 0, oddZeros = 0;
  // Big-endian Latin text such as 00 41 puts its zeros in the even places; a tie counts as
  // little-endian.
  for (qint64 p = from; p + 1 < end; p += 2) {
    if (data[p] == '\0' && data[p + 1] != '\0') ++evenZeros;
    if (data[p + 1] == '\0' && data[p] != '\0') ++oddZeros;
  }
  return evenZeros > oddZeros;
}

QString DecodeUtf16(const char* bytes, qint64 size, bool bigEndian) {
  QString text(size / 2, Qt::Uninitialized);
  for (qint64 i = 0; i < size / 2; ++i) {
    const auto* unit = reinterpret_cast<const uchar*>(bytes + 2 * i);
    text[i] = QChar(bigEndian ? qFromBigEndian<quint16>(unit) : qFromLittleEndian<quint16>(unit));
  }
  return text;
}

}  // namespace

// Returns the bytes consumed, including the order mark and terminator; at the limit it returns 0
// with empty text.
qint64 TID3Stream::ReadStringEnc(QString& text) {
  text.clear();
  const qint64 start = FPos;
  const qint64 limit = ReadLimit();
  if (FPos >= limit) return 0;
  switch (FSourceEncoding) {
    case ienISO_8859_1:
    case ienUTF_8: {
      const auto [end, next] = FindTerminator(FData, FPos, limit, 1);
      const QByteArrayView bytes(FData.constData() + FPos, end - FPos);
      text = FSourceEncoding == ienUTF_8 ? QString::fromUtf8(bytes) : AnsiToUnicode(bytes);
      FPos = next;
      break;
    }
    case ienUTF_16: {
      // Too short for an order mark, so nothing is consumed.
      if (limit - FPos < 2) return 0;
      const uchar b0 = FData[FPos], b1 = FData[FPos + 1];
      const bool marked = (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
      if (marked) {
        FPos += 2;
        FUtf16BigEndian = b0 == 0xFE;
      }
      const auto [end, next] = FindTerminator(FData, FPos, limit, 2);
      // Non-empty text without a mark sets the flag for the rest of the frame.
      if (!marked && end > FPos) FUnmarkedUtf16 = true;
      // A byte order learned from a mark since the last ReadEnc is reused, so an unmarked string
      // later in the same frame follows the earlier one. The zero bytes are counted only when no
      // order is known.
      if (!FUtf16BigEndian) FUtf16BigEndian = LooksBigEndian(FData, FPos, end);
      text = DecodeUtf16(FData.constData() + FPos, end - FPos, *FUtf16BigEndian);
      FPos = next;
      break;
    }
    case ienUTF_16BE: {
      // UTF-16BE has no order mark and is always decoded as big-endian.
      const auto [end, next] = FindTerminator(FData, FPos, limit, 2);
      text = DecodeUtf16(FData.constData() + FPos, end - FPos, true);
      FPos = next;
      break;
    }
  }
  return FPos - start;
}

void TID3Stream::ReadUserString(QString& first, QString& second) {
  ReadStringEnc(first);
  const qint64 needed = (FSourceEncoding == ienUTF_16 || FSourceEncoding == ienUTF_16BE) ? 2 : 1;
  // The second string is read only if at least one terminator's worth of bytes is left; otherwise
  // it is cleared.
  if (ReadLimit() - FPos >= needed)
    ReadStringEnc(second);
  else
    second.clear();
}

qint64 TID3Stream::WriteStringEnc(const QString& text) {
  QByteArray bytes;
  switch (FDestEncoding) {
    case ienISO_8859_1:
      bytes = UnicodeToAnsi(text);
      break;
    case ienUTF_16:
    case ienUTF_16BE: {
      const bool bigEndian = FDestEncoding == ienUTF_16BE;
      // UTF-16 is always written little-endian after the FF FE mark, so "A" becomes FF FE 41 00,
      // the 4 bytes StringSize counts. UTF-16BE gets no mark.
      if (!bigEndian) bytes.append("\xFF\xFE", 2);
      for (const QChar c : text) {
        const quint16 unit = c.unicode();
        bytes.append(static_cast<char>(bigEndian ? unit >> 8 : unit & 0xFF));
        bytes.append(static_cast<char>(bigEndian ? unit & 0xFF : unit >> 8));
      }
      break;
    }
    case ienUTF_8:
      bytes = text.toUtf8();
      break;
  }
  // No terminator is written; callers add WriteTerminatorEnc where the field needs one.
  Write(bytes);
  return bytes.size();
}

void TID3Stream::WriteTerminatorEnc() { Write(QByteArray(TerminatorSize(FDestEncoding), '\0')); }

void TID3Stream::WriteUserString(const QString& first, const QString& second) {
  WriteStringEnc(first);
  WriteTerminatorEnc();
  // The second string is left without a terminator, for the caller to end.
  WriteStringEnc(second);
}

QByteArray TID3Stream::ReadAnsiString() {
  // Returns the bytes up to the first zero, which is consumed. With no zero before the limit, it
  // returns everything up to the limit.
  const auto [end, next] = FindTerminator(FData, FPos, ReadLimit(), 1);
  QByteArray bytes = FData.mid(FPos, end - FPos);
  FPos = next;
  return bytes;
}

// max keeps the count at zero when the position lies past the limit.
QByteArray TID3Stream::ReadRest() { return ReadBytes(std::max<qint64>(0, ReadLimit() - FPos)); }

// Removes each zero that directly follows FF: FF 00 E0 becomes FF E0, and FF 00 00 keeps its
// second zero.
QByteArray Resynchronise(const QByteArray& source) {
  QByteArray dest;
  dest.reserve(source.size());
  bool previousFF = false;
  for (const char c : source) {
    if (!(previousFF && c == '\0')) dest.append(c);
    previousFF = static_cast<uchar>(c) == 0xFF;
  }
  return dest;
}

QByteArray Unsynchronise(const QByteArray& source) {
  QByteArray dest;
  dest.reserve(source.size() + source.size() / 16);
  for (qsizetype i = 0; i < source.size(); ++i) {
    dest.append(source[i]);
    if (static_cast<uchar>(source[i]) != 0xFF) continue;
    // A final FF gets its zero too: strict readers refuse data that ends in FF.
    const uchar next = i + 1 < source.size() ? static_cast<uchar>(source[i + 1]) : 0;
    // A zero goes after FF when the next byte is zero or E0 and above, so FF E0 becomes FF 00 E0
    // and FF 41 stays as it is. Resynchronise reverses this exactly.
    if (next == 0 || next >= 0xE0) dest.append('\0');
  }
  return dest;
}
