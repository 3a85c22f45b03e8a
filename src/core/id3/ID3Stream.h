#pragma once

#include <optional>

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>

enum TID3Encoding : std::uint8_t {
  ienISO_8859_1 = 0,
  ienUTF_16 = 1,    // with a byte order mark
  ienUTF_16BE = 2,  // big-endian, no byte order mark
  ienUTF_8 = 3,
};

enum TID3Version : std::uint8_t {
  iveLowerThan2_2 = 0,
  ive2_2 = 1,
  ive2_3 = 2,
  ive2_4 = 3,
  iveHigherThan2_4 = 4,
};

enum TID3ForceEncoding : std::uint8_t {
  ifeDontCare = 0,
  ifeISO_8859_1 = 1,
  ifeUTF_16 = 2,
  ifeUTF_16BE = 3,
  ifeUTF_8 = 4,
  ifeAuto = 5,
};

// A set of TID3Encoding values as bits.
using TID3Encodings = std::uint8_t;
constexpr TID3Encodings EncodingBit(TID3Encoding e) { return TID3Encodings(1u << e); }

TID3Version VersionFromMajor(quint8 majorVersion);
// 3 for version 2.2, 4 for 2.3 and 2.4.
int FrameIDLength(TID3Version version);

// Bytes a string of the text takes in an encoding, without and with its terminator.
qsizetype StringSize(const QString& text, TID3Encoding encoding);
int TerminatorSize(TID3Encoding encoding);
// Some unit of the text lies above 255.
bool NeedsUnicode(const QString& text);

// The bytes of a tag in memory, with the field readers and writers of the tag format. All
// numbers are big-endian. Reads never go past the stream's end or an open read region.
class TID3Stream {
 public:
  TID3Stream() = default;
  explicit TID3Stream(QByteArray bytes) : FData(std::move(bytes)) {}

  const QByteArray& Data() const { return FData; }
  qint64 Size() const { return FData.size(); }
  qint64 Position() const { return FPos; }
  void Seek(qint64 position) { FPos = position; }
  void SetSize(qint64 size);
  // The stream becomes exactly bytes, positioned at 0.
  void ReadFromStream(const QByteArray& bytes);

  // Raw bytes, never past an open read region; Read returns how many it could read.
  qint64 Read(char* dest, qint64 count);
  QByteArray ReadBytes(qint64 count);
  void Write(const char* source, qint64 count);
  void Write(const QByteArray& bytes) { Write(bytes.constData(), bytes.size()); }
  void WriteByte(quint8 value);
  bool ReadByte(quint8& value);

  // Frame regions.
  void BeginReadFrame(qint64 frameSize);
  void EndReadFrame();
  void BeginWriteFrame(qint64 frameSize);
  void EndWriteFrame();
  bool CanRead(qint64 count) const;
  qint64 BytesTillEndOfFrame() const { return FStartPosition + FCurrentFrameSize - FPos; }
  qint64 BytesTillEndOfTag() const { return Size() + FNotHeld - FPos; }
  // The tag goes on for count bytes past the data, which were not fetched: a frame may run
  // into them, its fields read as far as the data goes, and the walk goes on at its end.
  void SetBytesNotHeld(qint64 count) { FNotHeld = count; }
  // False only when a read region is open and position lies at or beyond its end.
  bool InFrame(qint64 position) const;

  // Numbers.
  bool ReadFixedNumber(quint32& value);
  void WriteFixedNumber(quint32 value);
  bool ReadFixedNumber3(quint32& value);
  void WriteFixedNumber3(quint32 value);
  bool ReadFixedNumber2(quint16& value);
  void WriteFixedNumber2(quint16 value);
  bool ReadSyncSafeInteger(quint64& value, int size = 4);
  bool ReadSyncSafeInteger(quint32& value, int size = 4);
  void WriteSyncSafeInteger(quint64 value, int size = 4);
  // A 4-byte number when exactly 4 bytes are left in the open read region; else 0.
  quint32 ReadNumber();
  void WriteNumber(quint32 value) { WriteFixedNumber(value); }
  QDate ReadDate();
  void WriteDate(const QDate& date);
  QByteArray ReadLanguage();
  void WriteLanguage(const QByteArray& language);

  // Encodings.
  void InitAllowedEncodings(TID3Version version, TID3ForceEncoding encoding);
  void SetSourceEncoding(TID3Encoding encoding);
  TID3Encoding DestEncoding() const { return FDestEncoding; }
  TID3Encodings AllowedEncodings() const { return FAllowedEncodings; }
  // The version of the tag being read or written; frame layouts that differ by version use it.
  TID3Version Version() const { return FVersion; }
  void SetVersion(TID3Version version) { FVersion = version; }
  // A 2.4 tag whose header says it is unsynchronised: every frame is, each on its own.
  bool FramesUnsynchronised() const { return FFramesUnsynchronised; }
  void SetFramesUnsynchronised(bool value) { FFramesUnsynchronised = value; }
  // A 2.4 tag whose frame sizes were written as plain numbers, not sync-safe ones.
  bool PlainFrameSizes() const { return FPlainFrameSizes; }
  // The frame last read held UTF-16 text without its byte order mark, which many readers cannot
  // read: such a frame is written anew, with the mark.
  bool ReadUnmarkedUtf16() const { return FUnmarkedUtf16; }
  void SetPlainFrameSizes(bool value) { FPlainFrameSizes = value; }
  // Takes over the encoding state of another stream (for frames read from a scratch stream).
  void CopyEncodingState(const TID3Stream& other);
  // Set when a raw read got fewer bytes than it asked for: a field was cut off.
  bool ReadFellShort() const { return FReadFellShort; }
  void ClearReadFellShort() { FReadFellShort = false; }

  // Strings.
  TID3Encoding ReadEnc();
  void WriteEnc() { WriteByte(FDestEncoding); }
  qint64 ReadStringEnc(QString& text);
  void ReadUserString(QString& first, QString& second);
  qint64 WriteStringEnc(const QString& text);
  void WriteTerminatorEnc();
  void WriteUserString(const QString& first, const QString& second);
  // An 8-bit string up to a zero byte (consumed) or the end of the region.
  QByteArray ReadAnsiString();
  // The rest of the open region (or of the stream) as bytes.
  QByteArray ReadRest();

 private:
  qint64 ReadLimit() const;
  void UpdateDestEncoding();

  QByteArray FData;
  qint64 FPos = 0;
  qint64 FNotHeld = 0;
  bool FReadingFrame = false;
  bool FWritingFrame = false;
  TID3Encoding FSourceEncoding = ienISO_8859_1;
  // The byte order the last UTF-16 string of the frame named with its mark: a list written with
  // one mark gives its later values none.
  std::optional<bool> FUtf16BigEndian;
  bool FUnmarkedUtf16 = false;
  TID3Encoding FDestEncoding = ienISO_8859_1;
  TID3Encodings FAllowedEncodings = EncodingBit(ienISO_8859_1);
  TID3Version FVersion = ive2_4;
  bool FFramesUnsynchronised = false;
  bool FPlainFrameSizes = false;
  bool FReadFellShort = false;
  qint64 FStartPosition = 0;
  qint64 FCurrentFrameSize = 0;
};

// Undoes unsynchronisation: every zero byte right after an FF is dropped.
QByteArray Resynchronise(const QByteArray& source);
// Applies it: a zero byte goes after every FF that is followed by 00 or by E0 or above, and
// after an FF that ends the data.
QByteArray Unsynchronise(const QByteArray& source);
