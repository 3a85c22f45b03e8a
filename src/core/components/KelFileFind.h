#pragma once

#include "components/GeneralError.h"
#include "components/KelMatch.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

enum TFileAttr : std::uint8_t {
  ftReadOnly = 1,
  ftHidden = 2,
  ftSystem = 4,
  ftVolumeID = 8,
  ftDirectory = 16,
  ftArchive = 32,
  ftNormal = 64,
};
using TFileType = std::uint8_t;

enum TLangType : std::uint8_t { ltFrench, ltEnglish };

struct TFolderListing;

class EKelFileFind : public EGeneralError {
 public:
  using EGeneralError::EGeneralError;
};

class EKelFileFindOutOfResources : public EKelFileFind {
 public:
  explicit EKelFileFindOutOfResources(TLangType lang)
      : EKelFileFind(lang == ltFrench ? QStringLiteral("Trop de fichiers")
                                      : QStringLiteral("Too many files")) {}
};

// Why a file the search came upon cannot be opened by its path.
enum class TUnreachableReason : std::uint8_t {
  InvalidFileName,    // its name is not valid UTF-8
  InvalidFolderName,  // the name of a folder above it is not valid UTF-8
  PathTooLong,        // the path is longer than the system allows
};

struct TUnreachableFile {
  QString Path;  // as shown: bytes that are not UTF-8 show as U+FFFD
  TUnreachableReason Reason;
};

// The names of a folder's entries, files and subfolders alike, in the order the search lists
// them; empty when the folder cannot be read.
QStringList ListFolderNames(const QString& folder);

// Collects the files below start folders whose names match patterns: depth first, a folder's
// own files before its subfolders, each folder's entries in the order Windows lists them
// (names compared by their upper-case forms). Hidden means a name starting with ".".
class TKelFileFind {
 public:
  using TChangeDirectoryEvent = std::function<void(const QString& directoryName)>;

  QString StartDir() const { return FStartDirs.join(u';'); }
  // Keeps only the folders that exist; a trailing "/" is dropped except for the root.
  void SetStartDir(const QString& value);
  QString FilePattern() const { return FPatterns.join(u';'); }
  void SetFilePattern(const QString& value);

  TFileType FileType = ftNormal;
  TFileType DirType = ftDirectory;
  bool Recursive = true;
  bool MatchEnabled = false;
  QString MatchString;
  bool MatchCaseSensitive = false;
  bool MatchHitsCountEnabled = false;
  TLangType LangType = ltEnglish;
  TChangeDirectoryEvent OnChangeDirectory;
  // When threads list the folders ahead of the walk: once a folder had to come from the disk or
  // took long to list, as on a share (a warm walk gains nothing from them), always, or never.
  enum class TPrefetchMode : std::uint8_t { WhenCold, Always, Never };
  TPrefetchMode FolderPrefetch = TPrefetchMode::WhenCold;

  const QStringList& FilesFound() const { return FFilesFound; }
  // Files that match but that no path reaches; they are not in FilesFound.
  const QList<TUnreachableFile>& UnreachableFound() const { return FUnreachableFound; }
  const QStringList& MatchHitsCountList() const { return FMatchHitsCountList; }
  int MatchHitsCount() const { return FMatchHitsCount; }
  qint64 ExecutionTime() const { return FExecutionTime; }

  // The files found so far stay in FilesFound when this throws.
  void Execute();
  // The filters drop unreachable files by the same rules.
  // Drops the files lying fewer than minDepth or more than maxDepth folders below the start
  // folder (0: in it); returns how many went.
  int FilterFilesFoundDepth(int MinDepth, int MaxDepth);
  // Drops backup copies (an extension beginning with ".~"); returns how many went.
  int FilterFilesFoundBackup();

  // Folders in a path: the path itself when it is a folder, else the folder holding it.
  static int PathDepth(const QString& path);

 private:
  struct TWalkPath {
    QString Path;
    qsizetype Bytes;  // of the path as the system sees it
    bool Valid;       // every name on it is valid UTF-8
  };
  struct TWalkState;
  struct TWalkFolder;
  // listed: what the listers read of the folder, if they did.
  void Walk(TWalkFolder& dir, const TWalkPath& folder, const TFolderListing* listed,
            const QString& pattern, TWalkState& state);
  static void StartPrefetch(TWalkState& state);
  void AddFound(const QString& path);
  int RemoveWhere(const std::function<bool(const QString&)>& drop);

  QStringList FStartDirs;
  QStringList FPatterns;
  QStringList FFilesFound;
  QStringList FMatchHitsCountList;
  QList<TUnreachableFile> FUnreachableFound;
  int FMatchHitsCount = 0;
  qint64 FExecutionTime = 0;
  TKelMatch FMatcher;
};
