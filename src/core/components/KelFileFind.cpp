#include "components/KelFileFind.h"

#include "components/FolderPrefetch.h"

#include "components/KelBreakApart.h"
#include "components/KelCommonUnit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace {

struct TEntry {
  QString Name;
  QString SortKey;  // upper-case form, compared unit by unit
  QByteArray Raw;   // the name's bytes, kept only when they are not valid UTF-8
  qsizetype RawSize = 0;
  bool IsDirectory = false;
  bool ValidName = true;
};

void AddEntry(std::vector<TEntry>& entries, const char* name, bool directory) {
  TEntry entry;
  entry.Name = QFile::decodeName(name);
  entry.RawSize = static_cast<qsizetype>(std::strlen(name));
  // Bytes that are not UTF-8 decode to U+FFFD, and that name would open nothing. Only a name
  // holding U+FFFD needs the slower check.
  if (entry.Name.contains(QChar::ReplacementCharacter) &&
      QFile::encodeName(entry.Name) != QByteArrayView(name, entry.RawSize)) {
    entry.ValidName = false;
    entry.Raw = QByteArray(name, entry.RawSize);
  }
  entry.IsDirectory = directory;
  entry.SortKey = UpperCasePerChar(entry.Name);
  entries.push_back(std::move(entry));
}

// Whether the entry of the folder is one, or leads to one.
bool IsFolder(int folderFd, const char* name, unsigned char type) {
  if (type != DT_UNKNOWN && type != DT_LNK) return type == DT_DIR;
  struct stat info {};
  return ::fstatat(folderFd, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Names that differ only in letter case come in the order of their own code units, so the
// listing does not depend on the order the file system returns them in.
void SortEntries(std::vector<TEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    const int byKey = QStringView(a.SortKey).compare(QStringView(b.SortKey), Qt::CaseSensitive);
    return byKey != 0 ? byKey < 0
                      : QStringView(a.Name).compare(QStringView(b.Name), Qt::CaseSensitive) < 0;
  });
}

// The entries of the open folder in listing order, without "." and "..". Empty when it cannot
// be read.
std::vector<TEntry> ListFolder(int folderFd) {
  std::vector<TEntry> entries;
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return entries;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return entries;
  }
  while (const dirent* item = readdir(dir)) {
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    AddEntry(entries, name, IsFolder(folderFd, name, item->d_type));
  }
  closedir(dir);
  SortEntries(entries);
  return entries;
}

// Closes the folder however the walk below it ends.
struct TFolderFd {
  explicit TFolderFd(int fd) : Fd(fd) {}
  TFolderFd(const TFolderFd&) = delete;
  TFolderFd& operator=(const TFolderFd&) = delete;
  ~TFolderFd() {
    if (Fd >= 0) ::close(Fd);
  }
  const int Fd;
};

int OpenFolder(const QString& folder) {
  return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The attributes an entry has, as the mask bits of TFileAttr.
TFileType Attributes(const TEntry& entry) {
  TFileType attributes = 0;
  if (entry.Name.startsWith(u'.')) attributes |= ftHidden;
  if (entry.IsDirectory) attributes |= ftDirectory;
  return attributes;
}

// Hidden, system, volume and directory entries are listed only when the mask has them.
bool Listed(TFileType attributes, TFileType mask) {
  constexpr TFileType kRestricting = ftHidden | ftSystem | ftVolumeID | ftDirectory;
  return (attributes & kRestricting & ~mask) == 0;
}

// Blocks this thread has read from a disk so far: the count grows only when a read missed the
// page cache.
long BlocksRead() {
  rusage usage{};
  return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : 0;
}

bool WalkedInto(const TEntry& entry, TFileType dirType) {
  return entry.IsDirectory && Listed(Attributes(entry), dirType | ftDirectory);
}

bool NameMatches(const TKelMatch& matcher, const QString& pattern, const QString& name) {
  return matcher.PlainMatch(pattern, name);
}

// Listing a folder from the cache takes microseconds; one that takes longer than this (and a
// little for each entry) had to be asked of a disk or a server.
constexpr qint64 kSlowListingNs = 1000000;
constexpr qint64 kEntryListingNs = 5000;

qint64 NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// A folder on the walk's way down, opened only when something must be asked of it directly:
// a folder the listers read needs no request of its own, which on a share is what counts.
struct TKelFileFind::TWalkFolder {
  TWalkFolder(TWalkFolder* parent, QByteArray name) : Parent(parent), Name(std::move(name)) {}
  TWalkFolder(const TWalkFolder&) = delete;
  TWalkFolder& operator=(const TWalkFolder&) = delete;
  ~TWalkFolder() {
    if (Fd >= 0) ::close(Fd);
  }
  // -1 when it cannot be opened.
  int Get() {
    if (Opened) return Fd;
    Opened = true;
    // Opened from the parent's descriptor, a folder is reached whatever its path holds.
    Fd = ::openat(Parent ? Parent->Get() : AT_FDCWD, Name.constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return Fd;
  }

  TWalkFolder* const Parent;
  const QByteArray Name;  // the whole path for a start folder

 private:
  int Fd = -1;
  bool Opened = false;
};

namespace {

// The entries the listers read, in listing order. A link is followed, as the walk follows it,
// through the folder's descriptor that folderFd gives.
template <typename TFolderFdOf>
std::vector<TEntry> EntriesOf(const TFolderListing& listing, TFolderFdOf&& folderFd) {
  std::vector<TEntry> entries;
  entries.reserve(listing.Items.size());
  for (const TFolderListing::TItem& item : listing.Items) {
    const bool known = item.Type != DT_UNKNOWN && item.Type != DT_LNK;
    const char* name = item.Name.constData();
    AddEntry(entries, name, known ? item.Type == DT_DIR : IsFolder(folderFd(), name, item.Type));
  }
  SortEntries(entries);
  return entries;
}

}  // namespace

void TKelFileFind::SetStartDir(const QString& value) {
  FStartDirs.clear();
  for (QString piece : TKelBreakApart::Split(value, QStringLiteral(";"))) {
    if (!QFileInfo(piece).isDir()) continue;
    if (piece.size() > 1 && piece.endsWith(u'/')) piece.chop(1);
    FStartDirs << piece;
  }
}

void TKelFileFind::SetFilePattern(const QString& value) {
  FPatterns = TKelBreakApart::Split(value, QStringLiteral(";"));
}

void TKelFileFind::AddFound(const QString& path) {
  if (MatchEnabled && !MatchString.isEmpty()) {
    FMatcher.SetSource(path);
    if (!FMatcher.Match()) return;
    FFilesFound << path;
    FMatchHitsCountList << QString::number(FMatcher.HitsCount());
    FMatchHitsCount += FMatcher.HitsCount();
  } else {
    FFilesFound << path;
    FMatchHitsCountList << QStringLiteral("0");
  }
}

struct TKelFileFind::TWalkState {
  TFileType DirType;
  std::vector<std::pair<quint64, quint64>> Ancestors;
  // The folders on the way down and how far the walk has gone through each one's entries.
  struct TFrame {
    QString Prefix;
    const std::vector<TEntry>* Entries;
    std::size_t Next;
  };
  std::vector<TFrame> Frames;
  QStringList LaterStarts;
  long BlocksRead;
  std::optional<TFolderPrefetch> Prefetch;
};

void TKelFileFind::StartPrefetch(TWalkState& state) {
  // The folders the walk has still to go into, in its order.
  QStringList roots;
  for (auto frame = state.Frames.crbegin(); frame != state.Frames.crend(); ++frame) {
    for (std::size_t i = frame->Next; i < frame->Entries->size(); ++i) {
      const TEntry& entry = (*frame->Entries)[i];
      if (WalkedInto(entry, state.DirType) && entry.ValidName) roots << frame->Prefix + entry.Name;
    }
  }
  roots << state.LaterStarts;
  state.Prefetch.emplace(roots);
}

void TKelFileFind::Walk(TWalkFolder& dir, const TWalkPath& folder, const TFolderListing* listed,
                        const QString& pattern, TWalkState& state) {
  if (OnChangeDirectory) OnChangeDirectory(folder.Path);
  const bool slash = folder.Path.endsWith(u'/');
  const QString prefix = slash ? folder.Path : folder.Path + u'/';
  const qsizetype prefixBytes = folder.Bytes + (slash ? 0 : 1);
  const qint64 started = NowNs();
  const std::vector<TEntry> entries =
      listed ? EntriesOf(*listed, [&dir] { return dir.Get(); }) : ListFolder(dir.Get());
  const bool slow = !listed && NowNs() - started >
                                   kSlowListingNs + kEntryListingNs * qint64(entries.size());
  for (const TEntry& entry : entries) {
    if (!Listed(Attributes(entry), FileType) || !NameMatches(FMatcher, pattern, entry.Name))
      continue;
    try {
      // Exactly as long as it is: the path lives on as the catalogue entry's name, and joining
      // two texts would leave room to grow in each of hundreds of thousands of them.
      QString path;
      path.reserve(prefix.size() + entry.Name.size());
      path.append(prefix).append(entry.Name);
      // Such a file is left out of the files found, but said, so nothing skips it in silence.
      if (!folder.Valid)
        FUnreachableFound.append({path, TUnreachableReason::InvalidFolderName});
      else if (!entry.ValidName)
        FUnreachableFound.append({path, TUnreachableReason::InvalidFileName});
      else if (prefixBytes + entry.RawSize >= PATH_MAX)
        FUnreachableFound.append({path, TUnreachableReason::PathTooLong});
      else
        AddFound(path);
    } catch (const std::bad_alloc&) {
      throw EKelFileFindOutOfResources(LangType);
    }
  }
  if (!Recursive) return;
  state.Frames.push_back({prefix, &entries, 0});
  // On a cold disk or a share the walk would wait for each folder in turn. Blocks read since
  // the last folder tell that the disk had to be asked; a slow listing, that a server was.
  if (!state.Prefetch && FolderPrefetch != TPrefetchMode::Never) {
    const long blocks = BlocksRead();
    if (blocks > state.BlocksRead || slow || FolderPrefetch == TPrefetchMode::Always)
      StartPrefetch(state);
    state.BlocksRead = blocks;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TEntry& entry = entries[i];
    state.Frames.back().Next = i + 1;
    if (!WalkedInto(entry, DirType)) continue;
    const TWalkPath path{prefix + entry.Name, prefixBytes + entry.RawSize,
                         folder.Valid && entry.ValidName};
    std::optional<TFolderListing> listing;
    if (state.Prefetch && path.Valid) listing = state.Prefetch->Take(QFile::encodeName(path.Path));
    if (listing && !listing->Read) listing.reset();
    // Files below a name no path can reach are still found and reported.
    TWalkFolder sub(&dir, entry.ValidName ? QFile::encodeName(entry.Name) : entry.Raw);
    std::pair<quint64, quint64> id{};
    struct stat info {};
    if (listing)
      id = {listing->Device, listing->Inode};
    else if (sub.Get() >= 0 && ::fstat(sub.Get(), &info) == 0)
      id = {info.st_dev, info.st_ino};
    else
      continue;
    // A link back to a folder already on the way down would never end.
    if (std::find(state.Ancestors.begin(), state.Ancestors.end(), id) != state.Ancestors.end())
      continue;
    state.Ancestors.push_back(id);
    Walk(sub, path, listing ? &*listing : nullptr, pattern, state);
    state.Ancestors.pop_back();
  }
  state.Frames.pop_back();
}

void TKelFileFind::Execute() {
  QElapsedTimer timer;
  timer.start();
  FFilesFound.clear();
  FMatchHitsCountList.clear();
  FUnreachableFound.clear();
  FMatchHitsCount = 0;
  FMatcher.SourceIsFile = true;
  FMatcher.CaseSensitive = MatchCaseSensitive;
  FMatcher.HitsCountEnabled = MatchHitsCountEnabled;
  FMatcher.SetPattern(MatchString);
  try {
    TWalkState state{DirType, {}, {}, {}, BlocksRead(), {}};
    for (qsizetype s = 0; s < FStartDirs.size(); ++s) {
      const QString& start = FStartDirs[s];
      TWalkFolder folder(nullptr, QFile::encodeName(start));
      struct stat info {};
      if (folder.Get() < 0 || ::fstat(folder.Get(), &info) != 0) continue;
      const TWalkPath path{start, folder.Name.size(), true};
      state.LaterStarts = FStartDirs.mid(s + 1);
      for (const QString& pattern : FPatterns) {
        state.Ancestors = {{info.st_dev, info.st_ino}};
        Walk(folder, path, nullptr, pattern, state);
      }
    }
  } catch (...) {
    FExecutionTime = timer.elapsed();
    throw;
  }
  FExecutionTime = timer.elapsed();
}

QStringList ListFolderNames(const QString& folder) {
  QStringList names;
  const TFolderFd open(OpenFolder(folder));
  if (open.Fd < 0) return names;
  for (const TEntry& entry : ListFolder(open.Fd)) names << entry.Name;
  return names;
}

int TKelFileFind::PathDepth(const QString& path) {
  const QString folder = QFileInfo(path).isDir() ? path : ExtractFileDir(path);
  return static_cast<int>(TKelBreakApart::Split(folder, QStringLiteral("/")).size());
}

int TKelFileFind::RemoveWhere(const std::function<bool(const QString&)>& drop) {
  int removed = 0;
  for (qsizetype i = 0; i < FFilesFound.size();) {
    if (!drop(FFilesFound[i])) {
      ++i;
      continue;
    }
    FMatchHitsCount -= FMatchHitsCountList.value(i).toInt();
    FFilesFound.removeAt(i);
    if (i < FMatchHitsCountList.size()) FMatchHitsCountList.removeAt(i);
    ++removed;
  }
  FUnreachableFound.removeIf([&](const TUnreachableFile& file) { return drop(file.Path); });
  return removed;
}

int TKelFileFind::FilterFilesFoundDepth(int MinDepth, int MaxDepth) {
  if (FStartDirs.isEmpty()) return 0;
  // The folder every start folder lies in.
  QString base = FStartDirs.first();
  for (const QString& other : FStartDirs.mid(1)) {
    const QString& shorter = base.size() <= other.size() ? base : other;
    const QString& longer = base.size() <= other.size() ? other : base;
    if (longer.startsWith(shorter)) {
      base = shorter;
      continue;
    }
    qsizetype common = 0;
    while (common < shorter.size() && shorter[common] == longer[common]) ++common;
    const qsizetype cut = common > 0 ? shorter.lastIndexOf(u'/', common - 1) : -1;
    base = cut < 0 ? QString() : shorter.left(cut + 1);
  }
  const int baseDepth = PathDepth(base);
  return RemoveWhere([&](const QString& path) {
    const int depth = PathDepth(path) - baseDepth;
    return depth < MinDepth || depth > MaxDepth;
  });
}

int TKelFileFind::FilterFilesFoundBackup() {
  return RemoveWhere([](const QString& path) { return ExtractFileExt(path).startsWith(u".~"); });
}
