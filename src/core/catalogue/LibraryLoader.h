#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/NameRules.h"
#include "prompts/CommandProgress.h"
#include "prompts/FileFailure.h"

#include <QString>
#include <QStringList>

#include <functional>

class TCatalogueCache;
class TKelFileFind;
class TTagIntake;
struct TCachedFile;
struct TID3FileBytes;
class ILibraryOptions;

// Brings files into the catalogue and onto the list rows: browsing a folder, opening one MP3
// file or a playlist, and dropped paths. The window adds its cursor, history and dialogs
// around these; the command line uses them as they are.
class TLibraryLoader {
 public:
  TLibraryLoader(TApplicationState& state, TTagIntake& intake, TKelFileFind& fileFind,
                 const ILibraryOptions& options);

  // Told the status text ("Searching files", "Processing files") and the progress of long work.
  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  TEventPump EventPump = ThrottledEventPump();
  // Where a browse finds what it read of a folder before and keeps what it reads; none: every
  // file is read.
  void SetCache(TCatalogueCache* cache) { FCache = cache; }
  TCatalogueCache* Cache() const { return FCache; }
  // Reads every file even where the cache holds it unchanged; what is read still goes into it.
  bool ReadAll = false;
  // The files the last browse read from the disk; the others came from the cache.
  const QStringList& FilesRead() const { return FFilesRead; }

  // Files whose tags could not be read, with the reason; the work went on without them.
  using TFailure = TFileFailure;
  const QList<TFailure>& Failures() const { return FFailures; }
  // How many of those failures are playlist lines that named no file to open.
  int UnresolvedPlaylistEntries() const { return FUnresolvedPlaylistEntries; }

  // Replaces the catalogue and the rows by the MP3 files below the folder. False when stopped.
  bool BrowseMP3Folder(const QString& FolderName);
  // Adds or updates one file's entry and row; returns the row, or null.
  TListRow* OpenMP3File(const QString& FileName);
  // Adds the files of a playlist as new entries and rows; each line that names no file is a
  // failure (a web address, a folder, a missing file), other programs' "#" lines are not.
  void OpenM3UFile(const QString& FileName);
  // What a drop of these paths does: the rows are emptied, then each path is opened or browsed;
  // each folder browsed replaces what came before it. A relative path counts from the current
  // folder. This is the one way in for every kind of path, from every place that opens
  // something. False when a browse was stopped (the list is partial).
  TCommandOutcome Drop(const QStringList& paths);
  // Opens or browses each path as a drop does, but every path adds to the rows: what a command
  // line naming several folders asks for. A file already listed gets no second row; a path
  // that names nothing (a dangling link, a loop of links) is a failure.
  TCommandOutcome Add(const QStringList& paths);

 private:
  bool Browse(const QString& FolderName, bool keep);
  bool Load(const QStringList& paths, bool keep);
  // Takes the files into the catalogue, each from the cache or else read; false when stopped.
  bool ReadEntries(const QString& location, const QStringList& files, TLongLoop& loop, int& step,
                   int total);
  // From a cache record when given, else from bytes read beforehand when given, else from the
  // file.
  TMP3FileData* Intake(const QString& fileName, bool enableFind,
                       const TID3FileBytes* bytes = nullptr, const TCachedFile* cached = nullptr);

  TApplicationState& FState;
  TTagIntake& FIntake;
  TKelFileFind& FFileFind;
  const ILibraryOptions& FOptions;
  TNameRules FRules;
  QList<TFailure> FFailures;
  int FUnresolvedPlaylistEntries = 0;
  ICommandProgress* FProgress = nullptr;
  TCatalogueCache* FCache = nullptr;
  QStringList FFilesRead;
};
