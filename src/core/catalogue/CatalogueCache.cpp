#include "catalogue/CatalogueCache.h"

#include "components/AtomicFile.h"
#include "components/KelLogFile.h"

#include <QDataStream>
#include <QSysInfo>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>

namespace {

constexpr char kMagic[8] = {'S', 'N', 'R', 'M', 'C', 'A', 'T', 'C'};
// The magic, the format version, the payload's length and its hash.
constexpr qsizetype kHeaderSize = 8 + 4 + 8 + 8;
constexpr quint64 kHashSeed = 0x43415443ull;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
// The cache never leaves the machine: its texts are stored as they are held, not byte-swapped.
constexpr QDataStream::ByteOrder kByteOrder =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QDataStream::LittleEndian
                                                   : QDataStream::BigEndian;
// Less than any record takes in the file: bounds a count that a damaged file might claim.
constexpr qint64 kMinRecordBytes = 32;

template <class T>
void Put(QDataStream& out, const T& value) {
  if constexpr (std::is_integral_v<T>)
    out << qint64(value);
  else
    out << value;
}

void Put(QDataStream& out, const std::optional<QString>& value) {
  out << bool(value) << value.value_or(QString());
}

void Put(QDataStream& out, const std::optional<TAudioFacts>& value) {
  const TAudioFacts facts = value.value_or(TAudioFacts());
  out << bool(value) << qint64(facts.DurationMs) << qint32(facts.Bitrate) << quint8(facts.Mode)
      << qint32(facts.SampleRate) << quint8(facts.Channels) << facts.Encoder
      << quint8(facts.Version) << qint32(facts.Layer);
}

template <class T>
void Take(QDataStream& in, T& value) {
  if constexpr (std::is_integral_v<T>) {
    qint64 read = 0;
    in >> read;
    value = T(read);
  } else {
    in >> value;
  }
}

void Take(QDataStream& in, std::optional<QString>& value) {
  bool present = false;
  QString text;
  in >> present >> text;
  value = present ? std::optional<QString>(std::move(text)) : std::nullopt;
}

void Take(QDataStream& in, std::optional<TAudioFacts>& value) {
  bool present = false;
  qint64 duration = 0;
  qint32 bitrate = 0, sampleRate = 0, layer = 0;
  quint8 mode = 0, channels = 0, version = 0;
  QString encoder;
  in >> present >> duration >> bitrate >> mode >> sampleRate >> channels >> encoder >> version >>
      layer;
  if (!present) {
    value.reset();
    return;
  }
  value = TAudioFacts{duration,           bitrate, TAudioMode(mode), sampleRate,
                      TAudioChannels(channels), encoder, TAudioVersion(version), layer};
}

// Every field of a record in the order of the file: a new field is one line here, and a new
// format version, so that files written without it are discarded.
template <class TRecord, class TField>
void EachField(TRecord& r, TField&& field) {
  field(r.Stamp.Device);
  field(r.Stamp.Inode);
  field(r.Stamp.Size);
  field(r.Stamp.Modified);
  field(r.Stamp.Changed);
  field(r.Stamp.DigestLength);
  field(r.Stamp.Digest);
  field(r.ReadAt);
  field(r.Facts.LeadArtists);
  field(r.Facts.OrigArtist);
  field(r.Facts.Title);
  field(r.Facts.Album);
  field(r.Facts.TrackNum);
  field(r.Facts.Year);
  field(r.Facts.ContentType);
  field(r.Facts.PlainComment);
  field(r.Facts.CoverMime);
  field(r.Facts.TagBytes);
  field(r.Facts.ID3v1Tag);
  field(r.Facts.Audio);
}

void WriteRecord(QDataStream& out, const TCachedFile& record) {
  EachField(record, [&out](const auto& value) { Put(out, value); });
}

void ReadRecord(QDataStream& in, TCachedFile& record) {
  EachField(record, [&in](auto& value) { Take(in, value); });
}

template <class T>
void AppendNumber(QByteArray& bytes, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.append(raw, sizeof(T));
}

template <class T>
T NumberAt(const QByteArray& bytes, qsizetype at) {
  T value;
  std::memcpy(&value, bytes.constData() + at, sizeof(T));
  return value;
}

using TTake = std::function<void(QString&& fileName, TCachedFile&& record)>;

// Why the payload after the header cannot be read, empty when every record went to take.
QString ReadPayload(const QByteArray& bytes, const QString& location, const TTake& take) {
  QDataStream in(bytes);
  in.setVersion(kStreamVersion);
  in.setByteOrder(kByteOrder);
  in.skipRawData(int(kHeaderSize));
  QString stored;
  qint64 count = -1;
  in >> stored >> count;
  if (in.status() != QDataStream::Ok || stored != location)
    return QStringLiteral("it belongs to another folder");
  if (count < 0 || count > bytes.size() / kMinRecordBytes)
    return QStringLiteral("its count of files is not possible");
  QString folder;
  for (qint64 i = 0; i < count; ++i) {
    QString nextFolder, name;
    TCachedFile record;
    in >> nextFolder >> name;
    ReadRecord(in, record);
    if (in.status() != QDataStream::Ok) return QStringLiteral("a record is cut short");
    if (!nextFolder.isNull()) folder = std::move(nextFolder);
    QString path = folder + u'/' + name;
    take(std::move(path), std::move(record));
  }
  return in.atEnd() ? QString() : QStringLiteral("bytes follow the last record");
}

}  // namespace

TCatalogueCache::TCatalogueCache(QString folder, TKelLogFile* log)
    : FFolder(std::move(folder)), FLog(log) {}

QString TCatalogueCache::DefaultFolder() {
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  // A relative cache home would move with the working folder, so it counts as unset.
  if (base.isEmpty() || QDir::isRelativePath(base))
    base = QDir::homePath() + QStringLiteral("/.cache");
  return base + QStringLiteral("/Corvane/Sonarium");
}

QString TCatalogueCache::FileFor(const QString& location) const {
  const quint64 hash = StableHash(location.toUtf8(), kHashSeed);
  return FFolder + u'/' + QString::number(hash, 16).rightJustified(16, u'0') +
         QStringLiteral(".catalogue");
}

void TCatalogueCache::Discard(const QString& file, const QString& why) const {
  if (FLog)
    FLog->SetLogText(QStringLiteral("Catalogue cache ") + file +
                     QStringLiteral(" discarded and read again from the files: ") + why);
  QFile::remove(file);
}

bool TCatalogueCache::Load(const QString& location, const TTake& take) {
  const QString name = FileFor(location);
  QFile file(name);
  if (!file.exists()) return false;
  if (!file.open(QIODevice::ReadOnly)) {
    Discard(name, file.errorString());
    return false;
  }
  const QByteArray bytes = file.readAll();
  QString why;
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
    why = QStringLiteral("not a catalogue cache");
  else if (const quint32 version = NumberAt<quint32>(bytes, 8); version != kFormatVersion)
    why =
        QStringLiteral("format %1, this program reads format %2").arg(version).arg(kFormatVersion);
  else if (NumberAt<quint64>(bytes, 12) != quint64(bytes.size() - kHeaderSize))
    why = QStringLiteral("its length is not the one it was written with");
  else if (NumberAt<quint64>(bytes, 20) !=
           StableHash(QByteArrayView(bytes).sliced(kHeaderSize), kHashSeed))
    why = QStringLiteral("its checksum does not match its contents");
  else
    why = ReadPayload(bytes, location, take);
  if (why.isEmpty()) return true;
  Discard(name, why);
  return false;
}

QString TCatalogueCache::Write(const QString& location, const TRecords& records) const {
  QByteArray payload;
  {
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out.setByteOrder(kByteOrder);
    out << location << qint64(records.size());
    QString folder;
    for (const auto& [fileName, record] : records) {
      const qsizetype slash = fileName.lastIndexOf(u'/');
      const QStringView here = QStringView(fileName).left(std::max<qsizetype>(slash, 0));
      // A folder's records follow each other: its name is written once.
      if (here != folder) {
        folder = here.toString();
        out << folder;
      } else {
        out << QString();
      }
      out << fileName.mid(slash + 1);
      WriteRecord(out, record);
    }
  }
  QByteArray bytes;
  bytes.reserve(kHeaderSize + payload.size());
  bytes.append(kMagic, sizeof kMagic);
  AppendNumber<quint32>(bytes, kFormatVersion);
  AppendNumber<quint64>(bytes, quint64(payload.size()));
  AppendNumber<quint64>(bytes, StableHash(payload, kHashSeed));
  bytes.append(payload);
  if (!QDir().mkpath(FFolder)) return QStringLiteral("cannot create ") + FFolder;
  // A cache need not survive a crash: a file cut short by one is discarded when read.
  return WriteFileAtomically(FileFor(location), bytes, false);
}

void TCatalogueCache::Open(const QString& location) {
  FLocation = location;
  if (!FOpened.contains(location)) FOpened << location;
  FEarlier.clear();
  FKept.clear();
  FKeptIndex.clear();
  FChanged = false;
  QHash<QString, TCachedFile> earlier;
  if (Load(location, [&earlier](QString&& name, TCachedFile&& record) {
        earlier.insert(std::move(name), std::move(record));
      }))
    FEarlier = std::move(earlier);
}

const TCachedFile* TCatalogueCache::Find(const QString& fileName, const TFileStamp& now) const {
  const auto found = FEarlier.constFind(fileName);
  if (found == FEarlier.cend()) return nullptr;
  const TCachedFile& record = *found;
  if (!record.Stamp.SameStat(now)) return nullptr;
  if (std::max(record.Stamp.Modified, record.Stamp.Changed) > record.ReadAt - ClockTick)
    return nullptr;
  return &record;
}

void TCatalogueCache::Keep(const QString& fileName, TCachedFile record) {
  if (FKeptIndex.contains(fileName)) return;
  if (!FChanged) {
    const auto earlier = FEarlier.constFind(fileName);
    FChanged = earlier == FEarlier.cend() || !(*earlier == record);
  }
  FKeptIndex.insert(fileName);
  FKept.emplace_back(fileName, std::move(record));
}

void TCatalogueCache::KeepEarlier(const QString& fileName) {
  const auto earlier = FEarlier.constFind(fileName);
  if (earlier != FEarlier.cend()) Keep(fileName, *earlier);
}

QString TCatalogueCache::Save() {
  if (FLocation.isEmpty()) return QString();
  // An open of a folder that is as it was writes nothing.
  if (!FChanged && qsizetype(FKept.size()) == FEarlier.size()) return QString();
  FChanged = false;
  const QString error = Write(FLocation, FKept);
  if (!error.isEmpty() && FLog)
    FLog->SetLogText(QStringLiteral("Catalogue cache not written: ") + error);
  return error;
}

void TCatalogueCache::Forget(const QStringList& fileNames) {
  if (fileNames.isEmpty()) return;
  const QSet<QString> gone(fileNames.cbegin(), fileNames.cend());
  const auto isGone = [&gone](const auto& entry) { return gone.contains(entry.first); };
  for (const QString& name : fileNames) {
    FEarlier.remove(name);
    FKeptIndex.remove(name);
  }
  std::erase_if(FKept, isGone);
  for (const QString& location : FOpened) {
    TRecords records;
    if (!Load(location, [&records](QString&& name, TCachedFile&& record) {
          records.emplace_back(std::move(name), std::move(record));
        }))
      continue;
    const std::size_t before = records.size();
    std::erase_if(records, isGone);
    if (records.size() != before) {
      const QString error = Write(location, records);
      // A cache that cannot be kept right must not be kept at all.
      if (!error.isEmpty()) QFile::remove(FileFor(location));
    }
  }
}
