#include "components/KelFileFind.h"

#include "components/KelBreakApart.h"
#include "components/KelCommonUnit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace {

struct TEntry {
  QString Name;
  QString SortKey;  // upper-case form, compared unit by unit
  bool IsDirectory = false;
};

// The entries of a folder in listing order, without "." and "..". Empty when it cannot be read.
std::vector<TEntry> ListFolder(const QString& folder) {
  std::vector<TEntry> entries;
  const QByteArray encoded = QFile::encodeName(folder);
  DIR* dir = opendir(encoded.constData());
  if (!dir) return entries;
  while (const dirent* item = readdir(dir)) {
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    TEntry entry;
    entry.Name = QFile::decodeName(name);
    bool directory = item->d_type == DT_DIR;
    if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
      struct stat info {};
      const QByteArray full = encoded + '/' + name;
      directory = ::stat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    entry.IsDirectory = directory;
    entry.SortKey = UpperCasePerChar(entry.Name);
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    return QStringView(a.SortKey).compare(QStringView(b.SortKey), Qt::CaseSensitive) < 0;
  });
  return entries;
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

bool NameMatches(const TKelMatch& matcher, const QString& pattern, const QString& name) {
  return matcher.PlainMatch(pattern, name);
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

void TKelFileFind::Walk(const QString& folder, const QString& pattern,
                        std::vector<std::pair<quint64, quint64>>& ancestors) {
  if (OnChangeDirectory) OnChangeDirectory(folder);
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  const std::vector<TEntry> entries = ListFolder(folder);
  for (const TEntry& entry : entries) {
    if (!Listed(Attributes(entry), FileType) || !NameMatches(FMatcher, pattern, entry.Name)) continue;
    try {
      AddFound(prefix + entry.Name);
    } catch (const std::bad_alloc&) {
      throw EKelFileFindOutOfResources(LangType);
    }
  }
  if (!Recursive) return;
  for (const TEntry& entry : entries) {
    if (!entry.IsDirectory || !Listed(Attributes(entry), DirType | ftDirectory)) continue;
    const QString sub = prefix + entry.Name;
    // A link back to a folder already on the way down would never end.
    struct stat info {};
    if (::stat(QFile::encodeName(sub).constData(), &info) != 0) continue;
    const std::pair<quint64, quint64> id{info.st_dev, info.st_ino};
    if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) continue;
    ancestors.push_back(id);
    Walk(sub, pattern, ancestors);
    ancestors.pop_back();
  }
}

void TKelFileFind::Execute() {
  QElapsedTimer timer;
  timer.start();
  FFilesFound.clear();
  FMatchHitsCountList.clear();
  FMatchHitsCount = 0;
  FMatcher.SourceIsFile = true;
  FMatcher.CaseSensitive = MatchCaseSensitive;
  FMatcher.HitsCountEnabled = MatchHitsCountEnabled;
  FMatcher.SetPattern(MatchString);
  try {
    for (const QString& start : FStartDirs) {
      struct stat info {};
      if (::stat(QFile::encodeName(start).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        continue;
      for (const QString& pattern : FPatterns) {
        std::vector<std::pair<quint64, quint64>> ancestors{{info.st_dev, info.st_ino}};
        Walk(start, pattern, ancestors);
      }
    }
  } catch (...) {
    FExecutionTime = timer.elapsed();
    throw;
  }
  FExecutionTime = timer.elapsed();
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
