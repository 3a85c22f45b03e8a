#include "catalogue/LibraryLoader.h"

#include "catalogue/CatalogueCache.h"
#include "catalogue/RowDisplay.h"
#include "catalogue/TagIntake.h"
#include "catalogue/TagPrefetch.h"
#include "components/GeneralError.h"
#include "components/KelCommonUnit.h"
#include "components/KelFileFind.h"
#include "components/KelTextFile.h"
#include "components/PosixFile.h"
#include "components/ShellLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <ctime>
#include <vector>

TLibraryLoader::TLibraryLoader(TApplicationState& state, TTagIntake& intake, TKelFileFind& fileFind,
                               const ILibraryOptions& options)
    : FState(state), FIntake(intake), FFileFind(fileFind), FOptions(options), FRules(options) {}

TMP3FileData* TLibraryLoader::Intake(const QString& fileName, bool enableFind,
                                     const TID3FileBytes* bytes, const TCachedFile* cached) {
  // One file whose tags cannot be read must not cost the user the rest of the library.
  try {
    if (cached)
      return FIntake.AddMP3FileFromFacts(fileName, cached->Stamp, cached->Facts, enableFind);
    return bytes ? FIntake.AddMP3FileFromBytes(*bytes, enableFind)
                 : FIntake.AddMP3FileToMP3FileDataList(fileName, enableFind);
  } catch (const EGeneralError& error) {
    FFailures.append({fileName, error.Message()});
  } catch (const std::exception& error) {
    FFailures.append({fileName, QString::fromLocal8Bit(error.what())});
  }
  return nullptr;
}

namespace {

QString UnreachableMessage(TUnreachableReason reason) {
  switch (reason) {
    case TUnreachableReason::InvalidFileName:
      return QStringLiteral("the file name is not valid UTF-8");
    case TUnreachableReason::InvalidFolderName:
      return QStringLiteral("a folder name in the path is not valid UTF-8");
    case TUnreachableReason::PathTooLong:
      break;
  }
  return QStringLiteral("the path is too long");
}

// Why a path given to open names nothing, empty when it names something: a mistyped path
// must not pass for an empty folder.
QString MissingPathReason(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) == 0) return QString();
  const int error = errno;
  if (error == ELOOP) return QStringLiteral("a loop of symbolic links");
  if (error == ENOENT && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
    return QStringLiteral("a symbolic link whose target does not exist");
  if (error == ENOENT || error == ENOTDIR) return QStringLiteral("no such file or folder");
  return SystemErrorText(error);
}

}  // namespace

bool TLibraryLoader::BrowseMP3Folder(const QString& FolderName) {
  return Browse(FolderName, false);
}

bool TLibraryLoader::Browse(const QString& FolderName, bool keep) {
  // The search counts as processing: a click on the list meanwhile offers to stop.
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return false;
  if (FProgress) FProgress->Status(QStringLiteral("Searching files"));
  // Locations are clean absolute paths: naming in Mixed mode decides by the folder's name.
  FFileFind.SetStartDir(FolderName.contains(u';') ? FolderName : QDir::cleanPath(QDir(FolderName).absolutePath()));
  FFileFind.SetFilePattern(QStringLiteral("*.mp3"));
  FFileFind.FileType = ftReadOnly | ftHidden | ftSystem | ftArchive | ftNormal;
  FFileFind.Recursive = FOptions.SearchesSubfolders();
  // A search through a large library takes seconds: the window keeps painting meanwhile.
  FFileFind.OnChangeDirectory = [this](const QString&) {
    if (EventPump) EventPump();
  };
  try {
    FFileFind.Execute();
  } catch (const EGeneralError&) {
    // Whatever was found counts.
  }
  FFileFind.OnChangeDirectory = nullptr;
  if (FOptions.SearchDepthLimit() >= 0) FFileFind.FilterFilesFoundDepth(0, FOptions.SearchDepthLimit());
  // No row is made for them, so no command can write them by a wrong name.
  for (const TUnreachableFile& file : FFileFind.UnreachableFound())
    FFailures.append({file.Path, UnreachableMessage(file.Reason)});
  QStringList files = FFileFind.FilesFound();
  if (keep) {
    // A folder inside one already listed must not give its files a second row.
    QSet<QString> known;
    for (const auto& entry : FState.MP3FileDataList) known.insert(entry->FileName);
    files.removeIf([&known](const QString& file) { return known.contains(file); });
  }
  const int total = static_cast<int>(files.size()) * 2;
  int step = 0;
  if (FProgress) FProgress->Progress(0, total);
  if (FProgress) FProgress->Status(QStringLiteral("Processing files"));

  if (!keep) {
    FState.ClearCatalogue();
    FState.ListFolders.clear();
    FState.ListPlaylists.clear();
  }
  for (const QString& folder : FolderName.split(u';', Qt::SkipEmptyParts))
    FState.ListFolders << QDir::cleanPath(QDir(folder).absolutePath());
  const qsizetype first = FState.MP3FileDataList.Count();
  bool stopped = !ReadEntries(FFileFind.StartDir(), files, loop, step, total);
  // A stop in the first pass still shows what was read.
  FState.Flags.Processing = true;
  for (qsizetype i = first; i < FState.MP3FileDataList.Count(); ++i) {
    if (!loop.NextPass()) {
      stopped = true;
      break;
    }
    if (FProgress) FProgress->Progress(++step, total);
    DisplayMP3FileData(FState, FRules, FState.MP3FileDataList.At(i), false, nullptr, false);
  }
  return !stopped;
}

namespace {

qint64 NowNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

bool TLibraryLoader::ReadEntries(const QString& location, const QStringList& files, TLongLoop& loop,
                                 int& step, int total) {
  // Taken before any file is read: a file changed after it is never taken from the cache.
  const qint64 readAt = NowNanoseconds();
  std::vector<const TCachedFile*> cached(files.size(), nullptr);
  QStringList toRead;
  if (FCache) FCache->Open(location);
  const bool lookUp = FCache && !ReadAll && FCache->HasRecords();
  for (qsizetype i = 0; i < files.size(); ++i) {
    if (lookUp && EventPump && i % 256 == 0) EventPump();
    struct stat st {};
    if (lookUp && ::stat(QFile::encodeName(files.at(i)).constData(), &st) == 0)
      cached[i] = FCache->Find(files.at(i), StampFromStat(st));
    if (!cached[i]) toRead << files.at(i);
  }
  FFilesRead = toRead;
  TTagPrefetch prefetch(toRead);
  qsizetype read = 0;
  for (qsizetype i = 0; i < files.size(); ++i) {
    if (!loop.NextPass()) {
      // What the cache held of the files not reached stays for the next browse.
      for (qsizetype j = i; FCache && j < files.size(); ++j) FCache->KeepEarlier(files.at(j));
      if (FCache) FCache->Save();
      return false;
    }
    if (FProgress) FProgress->Progress(++step, total);
    const QString& file = files.at(i);
    if (cached[i]) {
      if (Intake(file, false, nullptr, cached[i]) && FCache) FCache->Keep(file, *cached[i]);
      continue;
    }
    const TMP3FileData* entry = Intake(file, false, &prefetch.Take(read++));
    if (entry && FCache) FCache->Keep(file, {entry->ReadStamp, readAt, FIntake.LastFacts()});
  }
  if (FCache) FCache->Save();
  return true;
}

TListRow* TLibraryLoader::OpenMP3File(const QString& FileName) {
  TMP3FileData* entry = Intake(FileName, true);
  return entry ? DisplayMP3FileData(FState, FRules, entry, true, nullptr, false) : nullptr;
}

namespace {

bool IsWebAddress(const QString& line) {
  const qsizetype scheme = line.indexOf(QStringLiteral("://"));
  if (scheme <= 0) return false;
  for (qsizetype i = 0; i < scheme; ++i)
    if (!line[i].isLetterOrNumber() && line[i] != u'+' && line[i] != u'-' && line[i] != u'.')
      return false;
  return true;
}

bool IsWindowsPath(const QString& line) {
  const bool drive = line.size() >= 3 && line[0].isLetter() && line[1] == u':' &&
                     (line[2] == u'\\' || line[2] == u'/');
  return drive || line.contains(u'\\');
}

// Why a playlist line that names no file is left out.
QString UnresolvedReason(const QString& line, const QString& path) {
  if (IsWebAddress(line)) return QStringLiteral("a web address, not a file");
  const QFileInfo info(path);
  if (info.isDir()) return QStringLiteral("a folder, not a file");
  if (info.exists()) return QStringLiteral("not a regular file");
  if (IsWindowsPath(line)) return QStringLiteral("a Windows path, which names no file here");
  return QStringLiteral("no such file");
}

}  // namespace

void TLibraryLoader::OpenM3UFile(const QString& FileName) {
  FState.ListPlaylists << QDir::cleanPath(QFileInfo(FileName).absoluteFilePath());
  QStringList lines;
  QFile file(FileName);
  if (file.open(QIODevice::ReadOnly))
    lines = SplitLines(DecodePlaylistText(file.readAll()));
  else
    FFailures.append({FileName, QStringLiteral("cannot read the playlist: ") + file.errorString()});
  const QString folder = ExtractFileDir(FileName);
  QString artist, title;
  for (qsizetype number = 1; number <= lines.size(); ++number) {
    const QString& line = lines.at(number - 1);
    if (line.contains(QStringLiteral("#EXTINF"))) {
      const QString text = TextAfterMarker(line, QStringLiteral(","));
      artist = TextBeforeMarker(text, QStringLiteral(" - "));
      title = TextAfterMarker(text, QStringLiteral(" - "));
      continue;
    }
    if (line.contains(QStringLiteral("#EXTM3U")) || line.trimmed().isEmpty()) continue;
    // A relative line names a file beside the playlist; the Location shows it without "..".
    QString path = QDir::isAbsolutePath(line) ? line : folder + u'/' + line;
    if (QDir::isRelativePath(line) && !QFileInfo(path).isFile() && QFileInfo(line).isFile())
      path = QFileInfo(line).absoluteFilePath();
    path = QDir::cleanPath(path);
    if (!QFileInfo(path).isFile()) {
      // Other programs' directives ("#EXTGRP:", "#PLAYLIST:") are no entries.
      if (line.startsWith(u'#')) continue;
      ++FUnresolvedPlaylistEntries;
      FFailures.append(
          {FileName, QStringLiteral("line %1, \"%2\": %3")
                         .arg(QString::number(number), line, UnresolvedReason(line, path))});
      continue;
    }
    TMP3FileData* entry = Intake(path, false);
    TListRow* row = entry ? DisplayMP3FileData(FState, FRules, entry, false, nullptr, false) : nullptr;
    if (!row) continue;
    // The playlist's names stand in for the tag's, in the list only: a fix writes them.
    TMP3TagData& shown = entry->Shown;
    if (shown.Artist.isEmpty()) shown.Artist = artist;
    if (shown.Title.isEmpty()) shown.Title = title;
  }
}

TCommandOutcome TLibraryLoader::Drop(const QStringList& paths) {
  FFailures.clear();
  FUnresolvedPlaylistEntries = 0;
  FState.Rows.Clear();
  FState.ListFolders.clear();
  FState.ListPlaylists.clear();
  const bool completed = Load(paths, false);
  return {completed, FFailures};
}

TCommandOutcome TLibraryLoader::Add(const QStringList& paths) {
  FFailures.clear();
  FUnresolvedPlaylistEntries = 0;
  const bool completed = Load(paths, true);
  return {completed, FFailures};
}

bool TLibraryLoader::Load(const QStringList& paths, bool keep) {
  for (QString path : paths) {
    // A relative name ("-rf.mp3") would leave the row without a folder, and a fix with nothing
    // to write to.
    if (QDir::isRelativePath(path)) path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (QFile::encodeName(path).size() >= PATH_MAX) {
      FFailures.append({path, UnreachableMessage(TUnreachableReason::PathTooLong)});
      continue;
    }
    if (LowerCaseAZ(ExtractFileExt(path)) == u".lnk") path = ReadShellLinkTarget(path);
    // The paths of a command (keep) are what the user asked for by name: one that names
    // nothing is reported. The window passes over what a drop or its command line names in vain.
    const QString missing = keep ? MissingPathReason(path) : QString();
    if (!missing.isEmpty()) {
      FFailures.append({path, missing});
      continue;
    }
    const QString ext = LowerCaseAZ(ExtractFileExt(path));
    if (ext == u".mp3") OpenMP3File(path);
    else if (ext == u".m3u") OpenM3UFile(path);
    else if (QFileInfo(path).isDir() && !Browse(path, keep))
      return false;
  }
  return true;
}
