/*
 * Checks the byte-level reading and writing of TID3Stream, and then of TID3Header and
 * TID3ExtendedHeader, which are written to and read from a stream. Each test either builds a
 * stream from given bytes or writes into an empty one, then compares Data(), Position(), returned
 * byte counts or the EID3Error thrown. The areas covered are sync-safe integers,
 * unsynchronisation, encoded strings with byte order marks, the choice of destination encoding per
 * tag version, fixed-width numbers, dates and language codes, and declared frame regions. A region
 * opened with BeginReadFrame or BeginWriteFrame is closed with the matching End call, and reads
 * inside it stop at its end.
 */
#include "id3/ID3Error.h"
#include "id3/ID3Header.h"
#include "id3/ID3Stream.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

// Turns a hex literal into raw bytes so expected sequences stay short: "ff00" gives the two bytes
// 0xFF, 0x00.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Sync-safe integers keep 7 bits per byte: 0x0FFFFFFF, the largest 28-bit value, writes as four
// 0x7F bytes, and "00000201" reads as 2*128+1 = 257.
TEST(SyncSafe, ReadAndWrite) {
  TID3Stream out;
  out.WriteSyncSafeInteger(0x0FFFFFFF);
  EXPECT_EQ(out.Data(), Hex("7f7f7f7f"));
  // "80000001" reads as 1, so the top bit of a byte is not counted on reading.
  const std::pair<const char*, quint32> reads[] = {
      {"00000201", 257}, {"80000001", 1}, {"7f7f7f7f", 0x0FFFFFFF}, {"00000000", 0}};
  for (const auto& [hex, value] : reads) {
    TID3Stream in(Hex(hex));
    // Starting from 99 shows that each read stores its value, the zero case included.
    quint32 read = 99;
    ASSERT_TRUE(in.ReadSyncSafeInteger(read));
    EXPECT_EQ(read, value) << hex;
  }
  // With a width of five bytes, 32 bits fit: 0xFFFFFFFF splits into 4 bits (0x0F) followed by four
  // groups of 7 bits (0x7F each), and 4 + 28 = 32.
  TID3Stream five;
  five.WriteSyncSafeInteger(0xFFFFFFFFull, 5);
  EXPECT_EQ(five.Data(), Hex("0f7f7f7f7f"));
}

// Unsynchronise puts a zero after a 0xFF that is followed by a byte of 0xE0 or above, by 0x00, or
// by nothing, and leaves 0xFF 0x41 alone. Resynchronise drops the zero after a 0xFF, so "ffff"
// gains two zeros and "00ff00" loses only the last one.
TEST(Unsynchronisation, InsertsAndDropsZeros) {
  const std::pair<const char*, const char*> unsync[] = {
      {"ffe0", "ff00e0"}, {"ff00", "ff0000"}, {"ff41", "ff41"}, {"ffff", "ff00ff00"},
      {"fffe", "ff00fe"}, {"ff", "ff00"},       {"", ""}};
  for (const auto& [in, out] : unsync) EXPECT_EQ(Unsynchronise(Hex(in)), Hex(out)) << in;
  const std::pair<const char*, const char*> resync[] = {
      {"ff00e0", "ffe0"}, {"ff0000", "ff00"}, {"ff41", "ff41"}, {"00ff00", "00ff"}};
  for (const auto& [in, out] : resync) EXPECT_EQ(Resynchronise(Hex(in)), Hex(out)) << in;
}

TEST(Unsynchronisation, StateCarriesAcrossLongData) {
  QByteArray data(70000, 'a');
  data[30719] = char(0xFF);  // the last byte of a 30720-byte block
  data[30720] = char(0xE0);
  // A 0xFF 0x00 pair across the second block boundary needs a zero as well, so the size grows by 2
  // in all.
  data[61439] = char(0xFF);
  data[61440] = char(0x00);
  const QByteArray unsynchronised = Unsynchronise(data);
  EXPECT_EQ(unsynchronised.size(), data.size() + 2);
  // Offset 30719 lies before both insertions, so the inserted zero sits between the 0xFF and the
  // 0xE0 of the next block.
  EXPECT_EQ(unsynchronised.mid(30719, 3), Hex("ff00e0"));
  EXPECT_EQ(Resynchronise(unsynchronised), data);
}

// Each marked string is 2 bytes of mark, 4 bytes of "AB" and 2 bytes of terminator, which gives 8.
// The last string has neither a mark nor a terminator and ends with the data, so 8 + 8 + 4 = 20 is
// the final position.
TEST(Strings, Utf16ByteOrderMarks) {
  TID3Stream stream(Hex("feff00410042" "0000" "fffe41004200" "0000" "41004200"));
  stream.SetSourceEncoding(ienUTF_16);
  QString text;
  EXPECT_EQ(stream.ReadStringEnc(text), 8);
  EXPECT_EQ(text, QStringLiteral("AB"));
  EXPECT_EQ(stream.ReadStringEnc(text), 8);
  EXPECT_EQ(text, QStringLiteral("AB"));
  // No byte order mark after a marked string: the byte order of that mark.
  EXPECT_EQ(stream.ReadStringEnc(text), 4);
  EXPECT_EQ(text, QStringLiteral("AB"));
  EXPECT_EQ(stream.Position(), 20);
}

TEST(Strings, Utf16WithoutAnyMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"41004200" "0000", "AB"},   // little-endian, as the encoders that leave the mark out write
      {"00410042" "0000", "AB"},   // big-endian: the zeros of Latin text in the even places
      {"2000ac20" "0000", " \u20ac"}, // " €" little-endian: no zero high byte to go by
      {"0000", ""},
  };
  for (const auto& [hex, expected] : cases) {
    TID3Stream stream(Hex(hex));
    stream.SetSourceEncoding(ienUTF_16);
    QString text;
    stream.ReadStringEnc(text);
    EXPECT_EQ(text, QString::fromUtf8(expected)) << hex;
    // The position reaching the size shows that the terminator is consumed along with the text.
    EXPECT_EQ(stream.Position(), stream.Size()) << hex;
  }
}

// The three-byte region lets an ISO-8859-1 string without a terminator stop at "abc", and closing
// the region leaves the position at its end.
TEST(Strings, StopAtTheRegionEnd) {
  TID3Stream stream(QByteArray("abcdef"));
  stream.SetSourceEncoding(ienISO_8859_1);
  stream.BeginReadFrame(3);
  QString text;
  EXPECT_EQ(stream.ReadStringEnc(text), 3);
  EXPECT_EQ(text, QStringLiteral("abc"));
  stream.EndReadFrame();
  EXPECT_EQ(stream.Position(), 3);
}

// For each encoding, the written byte count equals StringSize, and the terminator adds exactly
// TerminatorSize. The snowman has no ISO-8859-1 form, so only the other encodings are read back
// and compared.
TEST(Strings, WrittenSizesMatchThePrediction) {
  const QString text = QString::fromUtf8("Grüße ☃");
  for (TID3Encoding e : {ienISO_8859_1, ienUTF_16, ienUTF_16BE, ienUTF_8}) {
    TID3Stream stream;
    stream.InitAllowedEncodings(ive2_4, ifeDontCare);
    stream.SetSourceEncoding(e);
    EXPECT_EQ(stream.WriteStringEnc(text), StringSize(text, e)) << int(e);
    stream.WriteTerminatorEnc();
    EXPECT_EQ(stream.Size(), StringSize(text, e) + TerminatorSize(e));
    if (e != ienISO_8859_1) {
      stream.Seek(0);
      QString back;
      stream.ReadStringEnc(back);
      EXPECT_EQ(back, text) << int(e);
    }
  }
}

TEST(Encodings, AllowedSetsAndDestination) {
  TID3Stream stream;
  stream.InitAllowedEncodings(ive2_3, ifeAuto);
  stream.SetSourceEncoding(ienUTF_8);
  EXPECT_EQ(stream.DestEncoding(), ienUTF_16);
  stream.InitAllowedEncodings(ive2_4, ifeAuto);
  stream.SetSourceEncoding(ienUTF_8);
  EXPECT_EQ(stream.DestEncoding(), ienUTF_8);
  stream.InitAllowedEncodings(ive2_3, ifeUTF_8);
  EXPECT_EQ(stream.AllowedEncodings(), EncodingBit(ienUTF_16));
  stream.InitAllowedEncodings(ive2_4, ifeISO_8859_1);
  stream.SetSourceEncoding(ienUTF_16);
  EXPECT_EQ(stream.DestEncoding(), ienISO_8859_1);
  EXPECT_THROW(stream.InitAllowedEncodings(iveHigherThan2_4, ifeAuto), EID3Error);
}

// In a 2.3 tag, encoding byte 3 reports UTF-16, yet the bytes after it are decoded as UTF-8. An
// encoding byte of 4 throws.
TEST(Encodings, Utf8InAVersion23TagIsDecodedAsUtf8AndHeldAsUtf16) {
  TID3Stream stream(QByteArray("\x03") + QString::fromUtf8("é").toUtf8());
  stream.InitAllowedEncodings(ive2_3, ifeAuto);
  EXPECT_EQ(stream.ReadEnc(), ienUTF_16);
  QString text;
  stream.ReadStringEnc(text);
  EXPECT_EQ(text, QString::fromUtf8("é"));
  TID3Stream bad(QByteArray("\x04"));
  EXPECT_THROW(bad.ReadEnc(), EID3Error);
}

// ReadNumber reads only when the region holds exactly four bytes. In a five-byte region it returns
// 0 and consumes nothing, while 00 00 01 02 gives 1*256+2 = 258.
TEST(Numbers, ReadNumberNeedsExactlyFourBytes) {
  TID3Stream stream(Hex("0000000102"));
  stream.BeginReadFrame(5);
  EXPECT_EQ(stream.ReadNumber(), 0u);
  EXPECT_EQ(stream.Position(), 0);
  stream.EndReadFrame();
  TID3Stream four(Hex("00000102"));
  four.BeginReadFrame(4);
  EXPECT_EQ(four.ReadNumber(), 258u);
  four.EndReadFrame();
}

// ReadDate takes eight digits as YYYYMMDD, so 20240229 is a valid leap day. ReadLanguage of two
// bytes returns nothing, and WriteLanguage refuses a two-letter code.
TEST(Numbers, DatesAndLanguages) {
  TID3Stream stream(QByteArray("20240229" "2023023" "en"));
  stream.BeginReadFrame(stream.Size());
  EXPECT_EQ(stream.ReadDate(), QDate(2024, 2, 29));
  EXPECT_EQ(stream.ReadDate(), QDate());  // only 7 digits: nothing consumed
  EXPECT_EQ(stream.Position(), 8);
  stream.EndReadFrame();
  TID3Stream lang(QByteArray("en"));
  EXPECT_EQ(lang.ReadLanguage(), QByteArray());
  TID3Stream out;
  EXPECT_THROW(out.WriteLanguage("en"), EID3Error);
}

// Writing 2 bytes into a 3-byte region throws when the region is closed. Opening a second read
// region while one is still open throws too.
TEST(Regions, WritingMoreOrLessThanDeclaredFails) {
  TID3Stream stream;
  stream.BeginWriteFrame(3);
  stream.Write("ab", 2);
  try {
    stream.EndWriteFrame();
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Frame size differs from actually amount of data written"));
  }
  stream.BeginReadFrame(2);
  EXPECT_THROW(stream.BeginReadFrame(2), EID3Error);
}

// The sixth byte holds the flags. In 2.2, 0xC0 reports only unsynchronisation, and in 2.4, 0x50
// (bits 6 and 4) gives the extended header and the footer. Reading bytes that do not start with
// "ID3" resets the version, size and flags left over from the earlier read.
TEST(Header, ReadsFlagsPerVersion) {
  TID3Header header;
  TID3Stream v22(QByteArray("ID3\x02\x00\xC0", 6) + SyncSafe(100));
  header.Read(v22);
  EXPECT_TRUE(header.HasTag());
  EXPECT_EQ(header.Flags(), hfUnsynchronisation);  // bit 6 is compression in 2.2
  EXPECT_EQ(header.Size(), 100u);
  TID3Stream v24(QByteArray("ID3\x04\x00\x50", 6) + SyncSafe(257));
  header.Read(v24);
  EXPECT_EQ(header.Flags(), hfExtendedHeader | hfFooterPresent);
  EXPECT_EQ(header.Version(), ive2_4);
  TID3Stream none(QByteArray("XYZ\x04\x00\x50", 6) + SyncSafe(257));
  header.Read(none);
  EXPECT_FALSE(header.HasTag());
  EXPECT_EQ(header.MajorVersion(), 0);
  EXPECT_EQ(header.Size(), 0u);
  EXPECT_EQ(header.Flags(), 0);
}

// 268435456 is 2^28, one past the largest 28-bit sync-safe size, so it is refused. SetFlags
// refuses the footer flag, and a 2.2 header drops the experimental bit, leaving 0x80.
TEST(Header, RefusesATooBigTagAndAFooter) {
  TID3Header header;
  header.SetSize(268435456);
  TID3Stream stream;
  try {
    header.Write(stream, ive2_4);
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Tag is too big"));
  }
  EXPECT_THROW(header.SetFlags(hfFooterPresent), EID3Error);
  header.SetSize(268435455);
  header.SetFlags(hfUnsynchronisation | hfExperimentalIndicator);
  header.Write(stream, ive2_2);
  EXPECT_EQ(stream.Data(), QByteArray("ID3\x02\x00\x80", 6) + Hex("7f7f7f7f"));
}

// A 2.4 extended header with restrictions reads back with the same flags and restrictions, and
// Size predicts the written length. SetFlags refuses the CRC flag.
TEST(ExtendedHeader, RestrictionsRoundTripInVersion24) {
  TID3ExtendedHeader header;
  header.SetFlags(hefTagRestrictions | hefTagIsAnUpdate);
  TID3Restrictions restrictions;
  restrictions.RTagSize = 2;
  restrictions.RImageSize = 3;
  header.SetRestrictions(restrictions);
  TID3Stream stream;
  header.Write(stream, ive2_4);
  EXPECT_EQ(stream.Size(), header.Size(ive2_4));
  stream.Seek(0);
  TID3ExtendedHeader back;
  back.Read(stream, ive2_4);
  EXPECT_EQ(back.Flags(), hefTagRestrictions | hefTagIsAnUpdate);
  EXPECT_EQ(back.Restrictions(), restrictions);
  EXPECT_THROW(header.SetFlags(hefCRCDataPresent), EID3Error);
}

TEST(ExtendedHeader, Version23ReadsCrcAndPaddingAndWritesNoCrc) {
  TID3Stream stream(BigEndian(10, 4) + Hex("8000") + BigEndian(512, 4) + BigEndian(0xDEADBEEF, 4));
  TID3ExtendedHeader header;
  header.Read(stream, ive2_3);
  EXPECT_EQ(header.Flags(), hefCRCDataPresent);
  EXPECT_EQ(header.SizeOfPadding(), 512u);
  EXPECT_EQ(header.TotalFrameCRC(), 0xDEADBEEFu);
  TID3Stream out;
  header.Write(out, ive2_3);
  EXPECT_EQ(out.Data(), BigEndian(6, 4) + Hex("0000") + BigEndian(512, 4))
      << "a checksum over the old frames would be false for the frames written";
  EXPECT_EQ(header.Flags(), 0);
}

}  // namespace
