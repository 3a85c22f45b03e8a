#include "id3/ID3Controller.h"

#include "components/AnsiCodePage.h"
#include "components/PosixFile.h"
#include "id3/ID3Error.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v1.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kHeaderSize = 10;
constexpr qint64 kCopyBlock = 1048576;

TID3Version ForcedVersion(TID3ForceVersion force) {
  switch (force) {
    case ifv2_2:
      return ive2_2;
    case ifv2_3:
      return ive2_3;
    default:
      return ive2_4;
  }
}

// Keeps an exception-free way out of the reading and writing states.
class TStateGuard {
 public:
  TStateGuard(std::function<void()> leave) : FLeave(std::move(leave)) {}
  ~TStateGuard() { FLeave(); }

 private:
  std::function<void()> FLeave;
};

[[noreturn]] void ThrowFileError(const QString& what, const QString& fileName) {
  throw EGeneralError(QStringLiteral("%1 \"%2\": %3")
                          .arg(what, fileName, QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace

TID3Controller::TID3Controller(const QString& name) : FName(name) {}

TID3Controller::~TID3Controller() {
  FClients.clear();
  // Frames report their names back to the controller as they go, so they go first.
  FFrames.Clear();
}

void TID3Controller::SetActive(bool value) {
  if (value == FActive) return;
  if (value) DoOpen();
  else DoClose();
  const auto clients = FClients;
  for (const auto& [client, handler] : clients) handler(*this, FActive);
}

void TID3Controller::SetFileName(const QString& value) {
  if (value == FFileName) return;
  const bool wasActive = FActive;
  Close();
  FFileName = value;
  if (wasActive) Open();
}

void TID3Controller::SetReadEncodingAs(TID3ForceEncoding value) {
  if ((value == ifeUTF_16BE || value == ifeUTF_8) &&
      (FReadVersionAs == ifv2_2 || FReadVersionAs == ifv2_3))
    throw EID3Error(QStringLiteral("Encoding not supported in this version"), FName);
  FReadEncodingAs = value;
}

void TID3Controller::SetWriteEncodingAs(TID3ForceEncoding value) {
  if ((value == ifeUTF_16BE || value == ifeUTF_8) &&
      (FWriteVersionAs == ifv2_2 || FWriteVersionAs == ifv2_3))
    throw EID3Error(QStringLiteral("Encoding not supported in this version"), FName);
  FWriteEncodingAs = value;
}

TID3Version TID3Controller::ReadVersion() const {
  if (FReadVersionAs != ifvDontCare) return ForcedVersion(FReadVersionAs);
  const TID3Version v = FHeader.Version();
  if (v == iveLowerThan2_2) return ive2_2;
  if (v == iveHigherThan2_4) return ive2_4;
  return v;
}

TID3Version TID3Controller::WriteVersion() const {
  if (FWriteVersionAs != ifvDontCare) return ForcedVersion(FWriteVersionAs);
  const TID3Version v = FHeader.Version();
  return (v == iveLowerThan2_2 || v == iveHigherThan2_4) ? ive2_4 : v;
}

void TID3Controller::DoOpen() {
  // Only the header and the tag are read; the audio information waits until it is asked for.
  TReadOnlyFile file(FFileName);
  QByteArray bytes = file.IsOpen() ? file.Read(kHeaderSize) : QByteArray();
  if (!file.IsOpen() || file.Failed())
    throw EGeneralError(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(FFileName, QString::fromLocal8Bit(std::strerror(errno))));
  if (bytes.size() == kHeaderSize && bytes.startsWith("ID3")) {
    quint32 size = 0;
    for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<quint8>(bytes[i]) & 0x7F);
    bytes += file.Read(size);
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  try {
    ReadTag(buffer);
  } catch (...) {
    DoClose();
    throw;
  }
  FActive = true;
  FModified = false;
  if (FReadVersionAs != ifvDontCare) FFrames.ChangeToVersion(ForcedVersion(FReadVersionAs));
}

const TID3FileInfo& TID3Controller::FileInfo() const {
  if (FActive && !FFileInfoRead) {
    FFileInfoRead = true;
    QFile file(FFileName);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      FFileInfo.Read(file, FHeader.HasTag() ? qint64(FHeader.Size()) + kHeaderSize : 0);
  }
  return FFileInfo;
}

void TID3Controller::DoClose() {
  FFrames.Clear();
  FFileInfo.Reset();
  FFileInfoRead = false;
  FActive = false;
  FModified = false;
}

void TID3Controller::ReadTag(QIODevice& file) {
  if (FState) throw EID3Error(QStringLiteral("Already reading or writing"));
  FState |= icsReading;
  BeginUpdate();
  TStateGuard guard([this] {
    FState &= ~icsReading;
    EndUpdate();
  });

  FHeader.Reset();
  FExtendedHeader.Reset();
  FFrames.Clear();
  const qint64 fileSize = file.size();
  if (fileSize < kHeaderSize) return;
  file.seek(0);
  TID3Stream stream(file.read(kHeaderSize));
  FHeader.Read(stream);
  const TID3Version version = FHeader.Version();
  if (FHeader.HasTag() && version >= ive2_2 && version <= ive2_4) {
    stream.InitAllowedEncodings(ReadVersion(), FReadEncodingAs);
    stream.SetVersion(version);
    // A tag that claims more than the file holds is read as far as it goes.
    QByteArray bytes = file.read(std::min<qint64>(FHeader.Size(), fileSize - kHeaderSize));
    // Version 2.4 unsynchronises frame by frame, and its frame sizes count the stored bytes.
    const bool unsynchronised = FHeader.Flags() & hfUnsynchronisation;
    if (unsynchronised && version != ive2_4) bytes = Resynchronise(bytes);
    stream.ReadFromStream(bytes);
    stream.SetFramesUnsynchronised(unsynchronised && version == ive2_4);
    if (FHeader.Flags() & hfExtendedHeader) FExtendedHeader.Read(stream, version);
    FFrames.Read(stream, version);
  }
}

void TID3Controller::ReadTagFromBytes(const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  DoClose();
  ReadTag(buffer);
  FActive = true;
  FFileInfo.Read(buffer, FHeader.HasTag() ? qint64(FHeader.Size()) + kHeaderSize : 0);
  FFileInfoRead = true;
}

QByteArray TID3Controller::RenderTag() {
  if (FState) throw EID3Error(QStringLiteral("Already reading or writing"));
  FState |= icsWriting;
  BeginUpdate();
  TStateGuard guard([this] {
    FState &= ~icsWriting;
    EndUpdate();
  });
  const TID3Version version = WriteVersion();
  TID3Stream stream;
  stream.InitAllowedEncodings(version, FWriteEncodingAs);
  stream.SetVersion(version);
  const bool unsynchronised = FHeader.Flags() & hfUnsynchronisation;
  stream.SetFramesUnsynchronised(unsynchronised && version == ive2_4);
  FHeader.Write(stream, version);
  if (FHeader.Flags() & hfExtendedHeader) FExtendedHeader.Write(stream, version);
  FFrames.Write(stream, version);
  QByteArray tag = stream.Data();
  if (unsynchronised && version != ive2_4)
    tag = tag.left(kHeaderSize) + Unsynchronise(tag.mid(kHeaderSize));
  return tag;
}

void TID3Controller::WriteTag() {
  QByteArray tag = RenderTag();
  const TID3Version version = WriteVersion();

  QFile file(FFileName);
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
    throw EGeneralError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(FFileName, file.errorString()));
  const quint32 oldSize = ReadTagAreaSize(file);
  const quint32 newSize = static_cast<quint32>(tag.size());
  const quint32 padding = oldSize > newSize ? oldSize - newSize : PaddingFor(oldSize, newSize);
  const quint32 total = newSize + padding;

  tag.append(QByteArray(padding, '\0'));
  TID3Header header;
  header.SetFlags(FHeader.Flags() & ~hfFooterPresent);
  header.SetSize(total - kHeaderSize);
  TID3Stream headerStream;
  header.Write(headerStream, version);
  tag.replace(0, kHeaderSize, headerStream.Data());

  if (total > oldSize) {
    file.close();
    ResizeTagArea(FFileName, total, tag);
  } else if (!file.seek(0) || file.write(tag) != tag.size() || !file.flush()) {
    throw EGeneralError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, file.errorString()));
  }
  FHeader.SetSize(total - kHeaderSize);
}

void TID3Controller::RequireActive(bool withName) const {
  if (!FActive)
    throw EID3Error(QStringLiteral("Controller is not active"), withName ? FName : QString());
}

void TID3Controller::Commit() {
  RequireActive(false);
  if (FOptions & coRemoveEmptyFrames) FFrames.RemoveEmptyFrames();
  FFrames.CheckFrames((FOptions & coAutoCorrect) ? heAutoCorrect : heRaise);
  WriteTag();
  FModified = false;
}

void TID3Controller::Erase() {
  const bool wasActive = FActive;
  Close();
  ResizeTagArea(FFileName, 0);
  if (wasActive) {
    Open();
    FModified = true;
  }
}

TID3Frame* TID3Controller::AddFrame(TID3FrameID frameID) {
  if (!FActive && !Reading()) RequireActive();
  std::unique_ptr<TID3Frame> frame = CreateFrame(this, frameID);
  try {
    return FFrames.Add(std::move(frame));
  } catch (const EGeneralError&) {
    if (Reading()) return nullptr;
    throw;
  }
}

bool TID3Controller::CanAddFrame(TID3FrameID frameID) const {
  return Reading() || ClassCanAddFrame(RegistryClass(frameID), *this, frameID);
}

TID3Frame* TID3Controller::FindNextFrame(TID3FrameID frameID, const TID3Frame* from) const {
  const int start = from ? FFrames.IndexOf(from) + 1 : 0;
  for (int i = start; i < FFrames.Count(); ++i) {
    if (FFrames.Frames(i)->FrameID() == frameID) return FFrames.Frames(i);
  }
  return nullptr;
}

void TID3Controller::EnsureExists(const QSet<TID3FrameID>& frameIDs) {
  RequireActive();
  for (int id = 0; id < kID3FrameIDCount; ++id) {
    const auto frameID = static_cast<TID3FrameID>(id);
    if (!frameIDs.contains(frameID) || HasFrame(frameID)) continue;
    if (RegistryClass(frameID) == fcSkip) continue;
    AddFrame(frameID);
  }
}

void TID3Controller::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Notify(ideID3Change);
}

void TID3Controller::Notify(TID3Event event) {
  if ((event == ideFrameChange || event == ideFrameListChange) && !Reading() && !Writing())
    FModified = true;
}

void TID3Controller::RegisterClient(const void* client, TActivateHandler handler) {
  FClients.emplace_back(client, std::move(handler));
}

void TID3Controller::UnregisterClient(const void* client) {
  std::erase_if(FClients, [client](const auto& entry) { return entry.first == client; });
}

bool TID3Controller::CopyFromID3v1(bool doOverwrite) {
  RequireActive();
  TID3v1 id3v1;
  id3v1.SetFileName(FFileName);
  id3v1.Open();
  if (!id3v1.HasTag()) return false;
  CopyFromID3v1Ctrl(&id3v1, doOverwrite);
  return true;
}

void TID3Controller::CopyFromID3v1Ctrl(const TID3v1* id3v1, bool doOverwrite) {
  if (!id3v1) return;
  // The existing frame, or a new one; an existing frame is kept unless overwriting.
  auto target = [&](TID3FrameID id) -> TID3CustomTextFrame* {
    auto* existing = FindFrameOf<TID3CustomTextFrame>(this, id);
    if (existing) return doOverwrite ? existing : nullptr;
    return dynamic_cast<TID3CustomTextFrame*>(AddFrame(id));
  };
  if (auto* f = target(fiTitle)) f->SetText(ID3v1Text(id3v1->SongName));
  if (auto* f = target(fiLeadArtist)) f->SetText(ID3v1Text(id3v1->Artist));
  if (auto* f = target(fiAlbum)) f->SetText(ID3v1Text(id3v1->Album));
  const int year = ID3v1Text(id3v1->Year).trimmed().toInt();
  if (year & 0xFFFF) {
    if (WriteVersion() == ive2_4) {
      if (auto* f = dynamic_cast<TID3TimestampFrame*>(target(fiRecordingTime)))
        f->SetValue(QDateTime(QDate(year, 1, 1), QTime(0, 0)), TID3TimestampFrame::tpYear);
    } else if (auto* f = dynamic_cast<TID3NumberFrame*>(target(fiYear))) {
      f->SetValue(quint32(year));
    }
  }
  auto* comment = FindFrameOf<TID3ContentFrame>(this, fiComment);
  if (!comment) comment = dynamic_cast<TID3ContentFrame*>(AddFrame(fiComment));
  else if (!doOverwrite) comment = nullptr;
  if (comment) comment->SetText(ID3v1Text(id3v1->Comment));
  if (auto* f = target(fiContentType))
    f->SetText(id3v1->Genre == 255 ? QString() : QStringLiteral("(%1)").arg(id3v1->Genre));
  if (id3v1->AlbumTrack != 0) {
    if (auto* f = target(fiTrackNum)) f->SetText(QString::number(id3v1->AlbumTrack));
  }
}

bool TID3Controller::CopyToID3v1(bool doOverwrite) {
  RequireActive();
  TID3v1 id3v1;
  id3v1.SetFileName(FFileName);
  id3v1.Open();
  CopyToID3v1Ctrl(&id3v1, doOverwrite);
  return id3v1.Commit();
}

void TID3Controller::CopyToID3v1Ctrl(TID3v1* id3v1, bool doOverwrite) {
  if (!id3v1) return;
  auto put = [&](QByteArray& field, const QString& text) {
    if (doOverwrite || field.isEmpty()) field = UnicodeToAnsi(text.left(30));
  };
  bool commentDone = false, yearDone = false;
  for (int i = 0; i < FFrames.Count(); ++i) {
    TID3Frame* frame = FFrames.Frames(i);
    switch (frame->FrameID()) {
      case fiComment:
        if (!commentDone) {
          put(id3v1->Comment, static_cast<TID3ContentFrame*>(frame)->Text());
          commentDone = true;
        }
        break;
      case fiAlbum:
        put(id3v1->Album, static_cast<TID3CustomTextFrame*>(frame)->Text());
        break;
      case fiTitle:
        put(id3v1->SongName, static_cast<TID3CustomTextFrame*>(frame)->Text());
        break;
      case fiLeadArtist:
        put(id3v1->Artist, static_cast<TID3CustomTextFrame*>(frame)->Text());
        break;
      case fiContentType:
        if (doOverwrite || id3v1->Genre == 255)
          id3v1->Genre = static_cast<quint8>(
              LongGenreNumber(static_cast<TID3CustomTextFrame*>(frame)->Text(), true));
        break;
      case fiTrackNum:
        if (doOverwrite || id3v1->AlbumTrack == 0) {
          const QString text = static_cast<TID3CustomTextFrame*>(frame)->Text();
          bool ok = false;
          const int track = text.section(u'/', 0, 0).toInt(&ok);
          id3v1->AlbumTrack = ok && track >= 0 && track <= 255 ? quint8(track) : 0;
        }
        break;
      case fiRecordingTime:
      case fiYear:
        if (!yearDone) {
          const int year = frame->FrameID() == fiYear
                               ? int(static_cast<TID3NumberFrame*>(frame)->Value())
                               : static_cast<TID3TimestampFrame*>(frame)->Text().left(4).toInt();
          put(id3v1->Year, QStringLiteral("%1").arg(year, 4, 10, QChar(u'0')));
          yearDone = true;
        }
        break;
      default:
        break;
    }
  }
}

quint32 PaddingFor(quint32 oldSize, quint32 newSize) {
  quint32 pad = 2048;
  if (oldSize != 0) {
    quint32 t = oldSize;
    while (t <= newSize) t = t + t / 2 + 1;
    pad = std::max<quint32>(t - newSize, 2048);
  }
  return ((newSize + pad + 2047) / 2048) * 2048 - newSize;
}

quint32 ReadTagAreaSize(QIODevice& file) {
  if (!file.seek(0)) return 0;
  const QByteArray header = file.read(kHeaderSize);
  if (header.size() < kHeaderSize || !header.startsWith("ID3")) return 0;
  quint32 size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<quint8>(header[i]) & 0x7F);
  return size + kHeaderSize;
}

void ResizeTagArea(const QString& fileName, quint32 newSize, const QByteArray& head) {
  QFile source(fileName);
  if (!source.open(QIODevice::ReadOnly))
    throw EGeneralError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, source.errorString()));
  const quint32 oldSize = std::min<qint64>(ReadTagAreaSize(source), source.size());
  if (oldSize == newSize) return;

  // The new file is built beside the old one under a hidden name a browse never lists, and
  // replaces it in one rename: at no moment is the music missing.
  const QFileInfo info(fileName);
  QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.ChangeTagSizeXXXXXX"));
  if (!temp.open())
    throw EGeneralError(QStringLiteral("Cannot create a temporary file beside \"%1\". %2")
                            .arg(fileName, temp.errorString()));
  bool ok = temp.resize(newSize) && temp.seek(0) &&
            temp.write(head.left(newSize)) == std::min<qint64>(head.size(), newSize) &&
            temp.seek(newSize) && source.seek(oldSize);
  while (ok) {
    const QByteArray block = source.read(kCopyBlock);
    if (block.isEmpty()) break;
    ok = temp.write(block) == block.size();
  }
  // A buffered writer can lose the end of the data without saying so; the size tells.
  const qint64 expected = qint64(newSize) + source.size() - oldSize;
  ok = ok && source.atEnd() && temp.flush() && ::fsync(temp.handle()) == 0 && temp.size() == expected;
  ok = ok && temp.setPermissions(source.permissions());
  if (!ok)
    throw EGeneralError(QStringLiteral("Cannot write the new file for \"%1\". %2")
                            .arg(fileName, temp.errorString()));
  source.close();
  if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                  QFile::encodeName(fileName).constData()) != 0)
    ThrowFileError(QStringLiteral("Cannot replace file"), fileName);
  temp.setAutoRemove(false);
}

bool ProbeID3v2Tag(const QString& fileName, TID3Version& version) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EGeneralError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  const QByteArray header = file.read(kHeaderSize);
  const bool hasTag = header.size() == kHeaderSize && header.startsWith("ID3");
  if (hasTag) version = VersionFromMajor(static_cast<quint8>(header[3]));
  return hasTag;
}
