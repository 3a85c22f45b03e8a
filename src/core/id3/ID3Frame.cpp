#include "id3/ID3Frame.h"

#include "id3/ID3Error.h"
#include "id3/ID3Tables.h"

#include <algorithm>

#include <zlib.h>

TID3FrameClass RegistryClass(TID3FrameID frameID) {
  const TID3FrameClass frameClass = kID3FrameIDTable[frameID].Class;
  return frameClass == fcNone ? fcSkip : frameClass;
}

TID3Frame::TID3Frame(IID3FrameOwner* owner, TID3FrameID frameID, const QString& frameIDStr)
    : FOwner(owner), FFrameID(frameID) {
  // The check needs the subclass, so subclasses call CheckIDForClass from their constructors.
  if (!frameIDStr.isEmpty()) FFrameIDStr = frameIDStr;
}

TID3Frame::~TID3Frame() = default;

namespace {

// Letters, digits and "_" only: the form component names take.
QString IdentifierChars(const QString& text) {
  QString result;
  for (const QChar c : text) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
        c == u'_')
      result += c;
  }
  return result;
}

QString ComponentBase(const TID3Frame& frame) {
  QString base = OwnerName(frame.Owner()) + IdentifierChars(FrameIDText(frame.FrameID(), 4));
  if (base.isEmpty() || base[0].isDigit()) base = frame.ClassName().mid(1) + base;
  return base;
}

}  // namespace

QString TID3Frame::ComponentName() const {
  const QString base = ComponentBase(*this);
  int earlier = 0;
  for (int i = 0; FFrames && i < FFrames->Count() && FFrames->Frames(i) != this; ++i) {
    if (ComponentBase(*FFrames->Frames(i)).compare(base, Qt::CaseInsensitive) == 0) ++earlier;
  }
  return earlier == 0 ? base : base + QString::number(earlier + 1);
}

void TID3Frame::CheckIDForClass(TID3FrameID frameID) const {
  if (frameID == fiErrorFrame || frameID == fiPaddingFrame ||
      RegistryClass(frameID) != FrameClass())
    FrameError(
        QStringLiteral("Frame ID '%1' not supported by this frame").arg(FrameIDText(frameID, 4)));
}

QString TID3Frame::FrameName() const {
  return FFrameIDStr.isEmpty() ? FrameIDText(FFrameID, 4) : FFrameIDStr;
}

void TID3Frame::SetFrameName(const QString& name) {
  if (name.isEmpty()) {
    FFrameIDStr.clear();
    return;
  }
  const QString upper = name.toUpper();
  const TID3FrameID id = TextToFrameID(upper);
  if (id == fiErrorFrame || id == fiPaddingFrame || RegistryClass(id) != FrameClass())
    FrameError(QStringLiteral("Frame ID string '%1' not supported by this frame").arg(name));
  FFrameID = id;
  FFrameIDStr = id == fiUnknownFrame ? upper : QString();
}

QString TID3Frame::FrameIDTextFor(TID3Version version) const {
  if (!FFrameIDStr.isEmpty()) return FFrameIDStr;
  switch (version) {
    case ive2_2:
      return FrameIDText(FFrameID, 3);
    case ive2_3:
    case ive2_4:
      return FrameIDText(FFrameID, 4);
    default:
      FrameError(QStringLiteral("Unknown version"));
  }
}

void TID3Frame::SetEncoding(TID3Encoding encoding) {
  if (encoding == FEncoding) return;
  FEncoding = encoding;
  Changed();
}

void TID3Frame::SetFlags(TID3FrameHeaderFlags flags) {
  const TID3FrameHeaderFlags added = flags & ~FFlags;
  if (added & fhfIsCompressed)
    throw EID3Error(QStringLiteral("Controller does not support compression"), OwnerName(FOwner));
  if (added & fhfIsEncrypted)
    throw EID3Error(QStringLiteral("Controller does not support encryption"), OwnerName(FOwner));
  FFlags = flags;
}

int TID3Frame::Index() const { return FFrames ? FFrames->IndexOf(this) : -1; }

void TID3Frame::SetIndex(int index) {
  if (FFrames) FFrames->Move(this, index);
}

namespace {

// The kinds a change of version turns into their counterparts (the year, date and time frames
// into a recording time and back, the people lists): kept as well, they would say it twice.
bool KeptAcrossVersions(TID3FrameID id) {
  switch (id) {
    case fiYear:
    case fiDate:
    case fiTime:
    case fiOrigYear:
    case fiRecordingTime:
    case fiOrigReleaseTime:
    case fiInvolvedPeople:
    case fiInvolvedPeople2:
    case fiMusicianCreditList:
      return false;
    default:
      return true;
  }
}

}  // namespace

bool TID3Frame::SupportsVersion(TID3Version version) const {
  // A frame exists only in the versions where it has a name: zeros in its place would read
  // as padding.
  if (version == ive2_2 || version == ive2_3 || version == ive2_4) {
    const QString name = FrameIDTextFor(version);
    if (name.size() != FrameIDLength(version) || name.contains(QChar(0))) return false;
  }
  if (FUndecoded) return version == FReadVersion;
  const std::uint8_t versions = kID3FrameIDTable[FFrameID].Versions;
  switch (version) {
    case ive2_2:
      return versions & vb22;
    case ive2_3:
    case ive2_4:
      // Taggers write the other version's frames too (sort orders into 2.3), and readers read
      // them: a kind this version does not define stays unless it has a counterpart here.
      return (versions & (version == ive2_3 ? vb23 : vb24)) || KeptAcrossVersions(FFrameID);
    default:
      return false;
  }
}

void TID3Frame::Changed() {
  FKeptBody.clear();
  FUndecoded = false;
  FPristine = false;
  FReadData.clear();
  if (FOwner) FOwner->FramesChanged();
}

void TID3Frame::Assign(const TID3Frame& source) {
  FFlags = source.FFlags;
  FEncryptionID = source.FEncryptionID;
  FGroupID = source.FGroupID;
  FDecompressedSize = source.FDecompressedSize;
  FEncoding = source.FEncoding;
  FDataLengthIndicator = source.FDataLengthIndicator;
  Changed();
}

void TID3Frame::FrameError(const QString& message) const {
  throw EID3Error(
      QStringLiteral("Error in frame %1 (%2), %3").arg(FrameName(), ComponentName(), message),
      OwnerName(FOwner));
}

bool TID3Frame::Invalid(TID3HandleError handleError, const QString& message,
                        void (*correct)(TID3Frame&)) {
  switch (handleError) {
    case heAutoCorrect:
      correct(*this);
      Changed();
      return true;
    case heRaise:
      FrameError(message);
    case heBoolean:
      break;
  }
  return false;
}

void TID3Frame::ReadFrameHeader(TID3Stream& stream, TID3Version version, quint32& size) {
  size = 0;
  if (version == ive2_2) {
    stream.ReadFixedNumber3(size);
    return;
  }
  quint8 status = 0, format = 0;
  if (version == ive2_3) {
    stream.ReadFixedNumber(size);
    stream.ReadByte(status);
    stream.ReadByte(format);
    if (status & 0x80) FFlags |= fhfOnTagAlterDiscardFrame;
    if (status & 0x40) FFlags |= fhfOnFileAlterDiscardFrame;
    if (status & 0x20) FFlags |= fhfReadOnly;
    if (format & 0x80) FFlags |= fhfIsCompressed;
    if (format & 0x40) FFlags |= fhfIsEncrypted;
    if (format & 0x20) FFlags |= fhfContainsGroupInformation;
  } else {
    if (stream.PlainFrameSizes())
      stream.ReadFixedNumber(size);
    else
      stream.ReadSyncSafeInteger(size);
    stream.ReadByte(status);
    stream.ReadByte(format);
    if (status & 0x40) FFlags |= fhfOnTagAlterDiscardFrame;
    if (status & 0x20) FFlags |= fhfOnFileAlterDiscardFrame;
    if (status & 0x10) FFlags |= fhfReadOnly;
    if (format & 0x40) FFlags |= fhfContainsGroupInformation;
    if (format & 0x08) FFlags |= fhfIsCompressed;
    if (format & 0x04) FFlags |= fhfIsEncrypted;
    if (format & 0x02) FFlags |= fhfUnsynchronisationApplied;
    if (format & 0x01) FFlags |= fhfDataLengthIndicator;
  }
}

// The declared size covers these bytes as well as the body, so they are read inside the
// frame's region; false when the frame is too short to hold them.
bool TID3Frame::ReadExtraHeader(TID3Stream& stream, TID3Version version) {
  stream.ClearReadFellShort();
  if (version == ive2_3) {
    if (FFlags & fhfIsCompressed) stream.ReadFixedNumber(FDecompressedSize);
    if (FFlags & fhfIsEncrypted) stream.ReadByte(FEncryptionID);
    if (FFlags & fhfContainsGroupInformation) stream.ReadByte(FGroupID);
  } else if (version == ive2_4) {
    if (FFlags & fhfContainsGroupInformation) stream.ReadByte(FGroupID);
    if (FFlags & fhfIsEncrypted) stream.ReadByte(FEncryptionID);
    if (FFlags & fhfDataLengthIndicator) stream.ReadSyncSafeInteger(FDataLengthIndicator);
  }
  return !stream.ReadFellShort();
}

namespace {

// Nothing a tag holds decompresses to more than this; larger claims are damage.
constexpr qint64 kMaxDecompressedSize = 16 * 1024 * 1024;

// Inflates zlib data into at most limit bytes; false when the data is damaged or would need
// more room.
bool Inflate(const QByteArray& source, qint64 limit, QByteArray& result) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  // One byte beyond the limit tells data that ends at the limit from data that runs past it.
  const qint64 room = limit + 1;
  result.resize(std::min<qint64>(room, std::max<qint64>(4096, source.size() * 4)));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.constData()));
  zs.avail_in = static_cast<uInt>(source.size());
  int status = Z_OK;
  for (;;) {
    if (zs.total_out == static_cast<uLong>(result.size())) {
      if (result.size() >= room) break;
      result.resize(std::min<qint64>(room, result.size() * 2));
    }
    zs.next_out = reinterpret_cast<Bytef*>(result.data()) + zs.total_out;
    zs.avail_out = static_cast<uInt>(result.size() - zs.total_out);
    status = inflate(&zs, Z_NO_FLUSH);
    if (status == Z_BUF_ERROR && zs.avail_out == 0) continue;
    if (status != Z_OK) break;
  }
  result.resize(static_cast<qsizetype>(zs.total_out));
  inflateEnd(&zs);
  return status == Z_STREAM_END && result.size() <= limit;
}

}  // namespace

// A frame whose fields cannot be read (an unknown encoding, a field cut off by the frame's
// end) spoils only itself.
bool TID3Frame::ReadBodyFrom(TID3Stream& stream) {
  stream.ClearReadFellShort();
  try {
    ReadBody(stream);
  } catch (const EGeneralError&) {
    return false;
  }
  return !stream.ReadFellShort();
}

TID3FrameRead TID3Frame::ReadFromTag(TID3Stream& stream, TID3Version version) {
  quint32 size = 0;
  ReadFrameHeader(stream, version, size);
  if (stream.BytesTillEndOfTag() < qint64(size)) {
    stream.Seek(stream.Size());
    return frCutShort;
  }
  stream.BeginReadFrame(size);
  bool read = ReadExtraHeader(stream, version) && !(FFlags & fhfIsEncrypted);
  const bool unsynchronised = version == ive2_4 && ((FFlags & fhfUnsynchronisationApplied) ||
                                                    stream.FramesUnsynchronised());
  const bool compressed = version != ive2_2 && (FFlags & fhfIsCompressed);
  QByteArray kept;
  if (read && (unsynchronised || compressed)) {
    QByteArray data = stream.ReadRest();
    if (unsynchronised) data = Resynchronise(data);
    if (compressed) {
      const quint32 declared = version == ive2_3 ? FDecompressedSize : FDataLengthIndicator;
      const qint64 limit =
          declared ? std::min<qint64>(declared, kMaxDecompressedSize) : kMaxDecompressedSize;
      kept = data;
      read = Inflate(kept, limit, data);
    }
    if (read) {
      TID3Stream body(data);
      body.CopyEncodingState(stream);
      body.BeginReadFrame(body.Size());
      read = ReadBodyFrom(body);
      body.EndReadFrame();
      stream.CopyEncodingState(body);
    }
  } else if (read) {
    read = ReadBodyFrom(stream);
  }
  stream.EndReadFrame();
  if (!read) return frSkipped;
  FKeptBody = kept;
  FKeptVersion = version;
  return frTaken;
}

void TID3Frame::WriteFrameHeader(TID3Stream& stream, TID3Version version, quint32 bodySize,
                                 bool compressed) const {
  // Encryption is never written; compression only for a kept body, whose bytes come as read.
  quint32 size = bodySize;
  // Version 2.2 frames have no group byte.
  if ((FFlags & fhfContainsGroupInformation) && version != ive2_2) size += 1;
  if (version == ive2_4 && (FFlags & fhfDataLengthIndicator)) size += 4;
  if (version == ive2_3 && compressed) size += 4;
  if (version == ive2_2) {
    if (size > 0xFFFFFF) {
      throw EID3Error(QStringLiteral("Frame size is too big"), FrameName());
    }
    stream.WriteFixedNumber3(size);
    return;
  }
  quint8 status = 0, format = 0;
  if (version == ive2_3) {
    stream.WriteFixedNumber(size);
    if (FFlags & fhfOnTagAlterDiscardFrame) status |= 0x80;
    if (FFlags & fhfOnFileAlterDiscardFrame) status |= 0x40;
    if (FFlags & fhfReadOnly) status |= 0x20;
    if (compressed) format |= 0x80;
    if (FFlags & fhfContainsGroupInformation) format |= 0x20;
    stream.WriteByte(status);
    stream.WriteByte(format);
    if (compressed) stream.WriteFixedNumber(FDecompressedSize);
    if (FFlags & fhfContainsGroupInformation) stream.WriteByte(FGroupID);
  } else {
    stream.WriteSyncSafeInteger(size);
    if (FFlags & fhfOnTagAlterDiscardFrame) status |= 0x40;
    if (FFlags & fhfOnFileAlterDiscardFrame) status |= 0x20;
    if (FFlags & fhfReadOnly) status |= 0x10;
    if (FFlags & fhfContainsGroupInformation) format |= 0x40;
    if (compressed) format |= 0x08;
    if (FFlags & fhfUnsynchronisationApplied) format |= 0x02;
    if (FFlags & fhfDataLengthIndicator) format |= 0x01;
    stream.WriteByte(status);
    stream.WriteByte(format);
    if (FFlags & fhfContainsGroupInformation) stream.WriteByte(FGroupID);
    if (FFlags & fhfDataLengthIndicator) stream.WriteSyncSafeInteger(FDataLengthIndicator);
  }
}

// The kept bytes hold the value in the encoding it was read in, for the version it was read
// from; a tag written otherwise needs the frame written anew.
bool TID3Frame::WritesKeptBody(const TID3Stream& stream, TID3Version version) const {
  return !FKeptBody.isEmpty() && version == FKeptVersion &&
         (stream.AllowedEncodings() & EncodingBit(FEncoding));
}

void TID3Frame::KeepAsRead(const QByteArray& data, qint64 start, qint64 end, TID3Version version,
                           bool unsynchronised) {
  const qint64 headerSize = version == ive2_2 ? 6 : 10;
  if (start < 0 || end > data.size() || end - start < headerSize) return;
  FReadData = data;
  FReadStart = start;
  FReadEnd = end;
  FReadVersion = version;
  FReadUnsynchronised = unsynchronised;
  FPristine = true;
}

void TID3Frame::KeepUndecoded() {
  FUndecoded = true;
  FKeptBody.clear();
}

bool TID3Frame::WriteAsRead(TID3Stream& stream, TID3Version version) const {
  const QString idText = FrameIDTextFor(version);
  if (FReadData.isEmpty() || version != FReadVersion || idText.size() != FrameIDLength(version))
    return false;
  const qint64 headerSize = version == ive2_2 ? 6 : 10;
  QByteArray body = FReadData.mid(FReadStart + headerSize, FReadEnd - FReadStart - headerSize);
  QByteArray flags = version == ive2_2 ? QByteArray() : FReadData.mid(FReadStart + 8, 2);
  if (version == ive2_4) {
    // Whether the body as read is unsynchronised, and whether this tag wants it so.
    const bool flagged = flags[1] & 0x02;
    const bool unsynchronisedBody = flagged || FReadUnsynchronised;
    if (stream.FramesUnsynchronised()) {
      if (!unsynchronisedBody) body = Unsynchronise(body);
      flags[1] = char(flags[1] | 0x02);
    } else if (unsynchronisedBody && !flagged) {
      return false;
    }
  }
  stream.Write(idText.toLatin1());
  const auto size = static_cast<quint32>(body.size());
  if (version == ive2_2) {
    stream.WriteFixedNumber3(size);
  } else {
    if (version == ive2_3)
      stream.WriteFixedNumber(size);
    else
      stream.WriteSyncSafeInteger(size);
    stream.Write(flags);
  }
  stream.Write(body);
  return true;
}

void TID3Frame::WriteToTag(TID3Stream& stream, TID3Version version,
                           TID3ForceEncoding writeEncodingAs) {
  // An undecoded frame has no value to write in another version; it is left out there.
  if (FUndecoded) {
    WriteAsRead(stream, version);
    return;
  }
  if (FPristine && WriteAsRead(stream, version)) return;
  if (!SupportsVersion(version)) return;
  const bool kept = WritesKeptBody(stream, version);
  if (!kept) FFlags &= ~fhfIsCompressed;
  if (writeEncodingAs == ifeAuto && !kept) {
    FEncoding = NeedsUnicode() ? ienUTF_16 : ienISO_8859_1;
  }
  stream.SetSourceEncoding(FEncoding);

  const int idLength = FrameIDLength(version);
  // A frame with no name in this version is left out: zeros in its place would read as
  // padding and hide every frame after it.
  const QString idText = FrameIDTextFor(version);
  if (idText.size() != idLength) return;
  stream.Write(idText.toLatin1());

  if (version == ive2_4 && stream.FramesUnsynchronised()) FFlags |= fhfUnsynchronisationApplied;
  const bool unsynchronised = version == ive2_4 && (FFlags & fhfUnsynchronisationApplied);
  if (kept) {
    const QByteArray data = unsynchronised ? Unsynchronise(FKeptBody) : FKeptBody;
    WriteFrameHeader(stream, version, static_cast<quint32>(data.size()), true);
    stream.Write(data);
    return;
  }
  const qint64 size = BodySizeFor(stream.DestEncoding(), version);
  if (unsynchronised) {
    TID3Stream body;
    body.CopyEncodingState(stream);
    body.BeginWriteFrame(size);
    WriteBody(body);
    body.EndWriteFrame();
    FDataLengthIndicator = static_cast<quint32>(body.Size());
    const QByteArray unsynchronisedBody = Unsynchronise(body.Data());
    WriteFrameHeader(stream, version, static_cast<quint32>(unsynchronisedBody.size()));
    stream.Write(unsynchronisedBody);
  } else {
    if (FFlags & fhfDataLengthIndicator) FDataLengthIndicator = static_cast<quint32>(size);
    WriteFrameHeader(stream, version, static_cast<quint32>(size));
    stream.BeginWriteFrame(size);
    WriteBody(stream);
    stream.EndWriteFrame();
  }
}
