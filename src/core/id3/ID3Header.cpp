/*
 * Parses and writes the ten-byte tag header and the optional extended header, translating between
 * the bits on disk and the internal flag sets, which use different bit values. Read fills the
 * fields from the stream, Write puts them back in the layout of the requested version, and
 * ChangeToVersion strips flags the target version cannot hold before such a write. The setters
 * accept a footer or CRC flag only when it is already set, and the extended header's Write clears
 * the CRC flag before it computes its size.
 */
#include "id3/ID3Header.h"

#include "id3/ID3Error.h"

namespace {

// The three bytes "ID3", a major and a revision byte, one flag byte and four size bytes.
constexpr int kHeaderSize = 10;

// Versions below 2.2 are written with major 2; any version not listed, 2.4 included, gets major 4.
quint8 MajorForWriteVersion(TID3Version version) {
  switch (version) {
    case iveLowerThan2_2:
    case ive2_2:
      return 2;
    case ive2_3:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

void TID3Header::SetFlags(TID3HeaderFlags flags) {
  if ((flags & hfFooterPresent) && !(FFlags & hfFooterPresent))
    throw EID3Error(QStringLiteral("Controller does not support footer"), OwnerName(FOwner));
  FFlags = flags;
}

void TID3Header::Read(TID3Stream& stream, TID3Version) {
  // Resetting first means a short read or a missing "ID3" marker leaves HasTag false and every
  // field zero.
  Reset();
  stream.BeginReadFrame(kHeaderSize);
  const QByteArray bytes = stream.ReadBytes(kHeaderSize);
  stream.EndReadFrame();
  if (bytes.size() < kHeaderSize) return;
  FHasTag = bytes.startsWith("ID3");
  if (!FHasTag) return;
  FMajorVersion = static_cast<quint8>(bytes[3]);
  FRevisionNumber = static_cast<quint8>(bytes[4]);
  const quint8 flags = static_cast<quint8>(bytes[5]);
  if (flags & 0x80) FFlags |= hfUnsynchronisation;
  // In a 2.2 header this bit means compression, which is not supported and ignored.
  if ((flags & 0x40) && Version() != ive2_2) FFlags |= hfExtendedHeader;
  if (flags & 0x20) FFlags |= hfExperimentalIndicator;
  if (flags & 0x10) FFlags |= hfFooterPresent;
  FSize = 0;
  // The size is sync-safe: each of the four bytes gives its low 7 bits, high byte first, so 00 00
  // 02 01 yields (2 << 7) | 1 = 257.
  for (int i = 6; i < 10; ++i) FSize = (FSize << 7) | (static_cast<quint8>(bytes[i]) & 0x7F);
}

void TID3Header::Write(TID3Stream& stream, TID3Version version) {
  // Four sync-safe bytes carry only 28 bits, so a larger size cannot be encoded.
  if (FSize > kMaxTagSize) throw EID3Error(QStringLiteral("Tag is too big"), OwnerName(FOwner));
  stream.BeginWriteFrame(kHeaderSize);
  stream.Write("ID3", 3);
  stream.WriteByte(MajorForWriteVersion(version));
  stream.WriteByte(0);
  quint8 flags = 0;
  if (FFlags & hfUnsynchronisation) flags |= 0x80;
  // Extended-header and experimental bits exist only above 2.2; unsynchronisation is written for
  // every version and the footer bit only for 2.4.
  if (version > ive2_2) {
    if (FFlags & hfExtendedHeader) flags |= 0x40;
    if (FFlags & hfExperimentalIndicator) flags |= 0x20;
  }
  if (version == ive2_4 && (FFlags & hfFooterPresent)) flags |= 0x10;
  stream.WriteByte(flags);
  stream.WriteSyncSafeInteger(FSize, 4);
  stream.EndWriteFrame();
}

void TID3Header::Reset() {
  FFlags = 0;
  FHasTag = false;
  FMajorVersion = 0;
  FRevisionNumber = 0;
  FSize = 0;
}

void TID3Header::ChangeToVersion(TID3Version newVersion) {
  FRevisionNumber = 0;
  // Version 2.2 keeps only unsynchronisation, 2.3 drops the footer it has no bit for, and 2.4
  // keeps every flag; the revision becomes 0 in each case.
  switch (newVersion) {
    case ive2_2:
      FMajorVersion = 2;
      FFlags &= hfUnsynchronisation;
      break;
    case ive2_3:
      FMajorVersion = 3;
      FFlags &= ~hfFooterPresent;
      break;
    case ive2_4:
      FMajorVersion = 4;
      break;
    default:
      throw EID3Error(QStringLiteral("Version not supported"));
  }
}

// Bits 7-6 hold tag size, 5 text encoding, 4-3 text field size, 2 image encoding and 1-0 image
// size; each member is masked to its width first, so RTagSize 2 with RImageSize 1 packs to 0x81.
quint8 TID3Restrictions::Pack() const {
  return quint8(((RTagSize & 3) << 6) | ((RTextEncoding & 1) << 5) | ((RTextFieldsSize & 3) << 3) |
                ((RImageEncoding & 1) << 2) | (RImageSize & 3));
}

TID3Restrictions TID3Restrictions::Unpack(quint8 byte) {
  TID3Restrictions r;
  r.RTagSize = (byte >> 6) & 3;
  r.RTextEncoding = (byte >> 5) & 1;
  r.RTextFieldsSize = (byte >> 3) & 3;
  r.RImageEncoding = (byte >> 2) & 1;
  r.RImageSize = byte & 3;
  return r;
}

void TID3ExtendedHeader::SetFlags(TID3HeaderExtendedFlags flags) {
  if ((flags & hefCRCDataPresent) && !(FFlags & hefCRCDataPresent))
    throw EID3Error(QStringLiteral("Controller does not support CRC"), OwnerName(FOwner));
  FFlags = flags;
}

// In 2.3 the value excludes its own size field: two flag bytes plus four of padding size, four
// more with a CRC. In 2.4 it counts four size bytes, a flag-byte count and one flag byte, then a
// length byte plus data per flagged item, so update and restrictions give 6 + 1 + 2 = 9.
quint32 TID3ExtendedHeader::Size(TID3Version version) const {
  switch (version) {
    case ive2_2:
      return 0;
    case ive2_3:
      return (FFlags & hefCRCDataPresent) ? 10 : 6;
    case ive2_4:
      return 6 + ((FFlags & hefTagIsAnUpdate) ? 1 : 0) + ((FFlags & hefCRCDataPresent) ? 6 : 0) +
             ((FFlags & hefTagRestrictions) ? 2 : 0);
    default:
      throw EID3Error(QStringLiteral("Unknown version"), OwnerName(FOwner));
  }
}

void TID3ExtendedHeader::Read(TID3Stream& stream, TID3Version version) {
  if (version == ive2_3) {
    quint32 size = 0;
    if (!stream.ReadFixedNumber(size)) return;
    stream.BeginReadFrame(size);
    quint8 flags = 0, ignored = 0;
    stream.ReadByte(flags);
    stream.ReadByte(ignored);
    if (flags & 0x80) FFlags |= hefCRCDataPresent;
    stream.ReadFixedNumber(FSizeOfPadding);
    if (FFlags & hefCRCDataPresent) stream.ReadFixedNumber(FTotalFrameCRC);
    stream.EndReadFrame();
  } else if (version == ive2_4) {
    quint32 size = 0;
    // The 2.4 size counts its own four bytes, hence size - 4 for the frame; below 6 it cannot hold
    // the two flag bytes and the header is ignored.
    if (!stream.ReadSyncSafeInteger(size) || size < 6) return;
    stream.BeginReadFrame(size - 4);
    quint8 flagBytes = 0, flags = 0, length = 0;
    // The first byte, the count of flag bytes, is read but unused; exactly one flag byte is
    // assumed.
    stream.ReadByte(flagBytes);
    stream.ReadByte(flags);
    if (flags & 0x40) FFlags |= hefTagIsAnUpdate;
    if (flags & 0x20) FFlags |= hefCRCDataPresent;
    if (flags & 0x10) FFlags |= hefTagRestrictions;
    // Each flagged item starts with a length byte that is read and discarded; the update item has
    // no data after it.
    if (FFlags & hefTagIsAnUpdate) stream.ReadByte(length);
    if (FFlags & hefCRCDataPresent) {
      stream.ReadByte(length);
      quint64 crc = 0;
      // The CRC is read as a five-byte sync-safe integer into 64 bits, and only the low 32 bits
      // are kept.
      stream.ReadSyncSafeInteger(crc, 5);
      FTotalFrameCRC = static_cast<quint32>(crc);
    }
    if (FFlags & hefTagRestrictions) {
      quint8 restrictions = 0;
      stream.ReadByte(length);
      stream.ReadByte(restrictions);
      FRestrictions = TID3Restrictions::Unpack(restrictions);
    }
    stream.EndReadFrame();
  }
}

void TID3ExtendedHeader::Write(TID3Stream& stream, TID3Version version) {
  // The frames a write puts out are not the ones the checksum was taken over.
  FFlags &= ~hefCRCDataPresent;
  FTotalFrameCRC = 0;
  const quint32 size = Size(version);
  if (version == ive2_3) {
    stream.WriteFixedNumber(size);
    stream.BeginWriteFrame(size);
    stream.WriteByte((FFlags & hefCRCDataPresent) ? 0x80 : 0);
    stream.WriteByte(0);
    stream.WriteFixedNumber(FSizeOfPadding);
    if (FFlags & hefCRCDataPresent) stream.WriteFixedNumber(FTotalFrameCRC);
    stream.EndWriteFrame();
  } else if (version == ive2_4) {
    stream.WriteSyncSafeInteger(size, 4);
    stream.BeginWriteFrame(size - 4);
    stream.WriteByte(1);
    quint8 flags = 0;
    if (FFlags & hefTagIsAnUpdate) flags |= 0x40;
    if (FFlags & hefCRCDataPresent) flags |= 0x20;
    if (FFlags & hefTagRestrictions) flags |= 0x10;
    stream.WriteByte(flags);
    if (FFlags & hefTagIsAnUpdate) stream.WriteByte(0);
    if (FFlags & hefCRCDataPresent) {
      stream.WriteByte(5);
      stream.WriteSyncSafeInteger(FTotalFrameCRC, 5);
    }
    if (FFlags & hefTagRestrictions) {
      stream.WriteByte(1);
      stream.WriteByte(FRestrictions.Pack());
    }
    stream.EndWriteFrame();
  }
}

void TID3ExtendedHeader::Reset() {
  FFlags = 0;
  FRestrictions = {};
  FSizeOfPadding = 0;
  FTotalFrameCRC = 0;
}

// Version 2.2 has no extended header, so every flag goes; 2.3 has no update or restrictions items.
void TID3ExtendedHeader::ChangeToVersion(TID3Version newVersion) {
  switch (newVersion) {
    case ive2_2:
      FFlags = 0;
      break;
    case ive2_3:
      FFlags &= ~(hefTagIsAnUpdate | hefTagRestrictions);
      break;
    case ive2_4:
      break;
    default:
      throw EID3Error(QStringLiteral("Version not supported"), OwnerName(FOwner));
  }
}
