#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/NameRules.h"
#include "editing/WritePath.h"
#include "fileio/WriteLock.h"
#include "prompts/CommandProgress.h"
#include "prompts/FileFailure.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

class TID3v1;
class TID3v2;
class TKelFlatFile;
class TKelLogFile;
struct TOptionValues;
struct TRowCommand;

// The values a fix writes for a row, normalised from the values the row shows.
struct TFixValues {
  QString Artist, Title, TrackNumber, AlbumTitle, Year, Genre, Comment;
  std::optional<QString> CoverMime;
  QString ArtistShown;  // the artist shown, without one trailing space
};

// Rewrites files in normal form: the values of their rows go into both tags, the folder
// picture in when asked, and the file takes its computed name. Refresh shows rows again from
// their entries without touching files.
class TFixer {
 public:
  TFixer(TApplicationState& state, const TKelFlatFile& artistExceptions, TKelLogFile* log,
         const TOptionValues& options);

  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  TEventPump EventPump = ThrottledEventPump();
  // The lock the writing commands of one user share.
  QString WriteLockFile = DefaultWriteLockFile();

  // The playlists the last command updated because they named files it renamed.
  const QStringList& UpdatedPlaylists() const { return FUpdatedPlaylists; }
  // Why files could not be written or renamed during the last command.
  using TFailure = TFileFailure;
  const QList<TFailure>& Failures() const { return FFailures; }

  // Whether the fix would touch the row, and what it would write there (nothing is changed).
  bool WouldFix(const TListRow& row) const;
  TFixValues Values(const TListRow& row) const;

  bool FixMP3ListItem(TListRow* row);
  TWritePath& WritePath() { return FWrite; }
  // False when the row was deleted because its file is gone.
  bool RefreshMP3ListItem(TListRow* row);

  // The commands: the selected rows, or every row of the list. Not completed when another
  // long command was running, or when stopped.
  TCommandOutcome FixSelected(const QList<TListRow*>& rows);
  TCommandOutcome FixAll();
  TCommandOutcome RefreshSelected(const QList<TListRow*>& rows);
  TCommandOutcome RefreshAll();

 private:
  // Puts the values into both tags of the file at path; returns the front cover's type
  // afterwards (empty without one).
  std::optional<QString> ChangeTags(TID3v1& v1, TID3v2& v2, const QString& path,
                                    const TFixValues& v);
  // The entry takes the values the fix writes, and shows the artist, title and genre so.
  void ShowValues(TListRow& row, const TFixValues& v);
  TRowCommand FixCommand();
  // The row's artist and album leave the list of those the library holds.
  void ForgetArtistAndAlbum(const TListRow& row);
  // The files a fix of the rows would write, with the names they would take.
  QList<TPlannedWrite> PlannedWrites(const QList<TListRow*>& rows) const;
  // The playlists of the list's folders, and those it was opened from, follow the renames.
  void UpdateRenamedPlaylists();

  TApplicationState& FState;
  const TKelFlatFile& FArtistExceptions;
  TKelLogFile* FLog;
  const TOptionValues& FOptions;
  TNameRules FRules;
  TWritePath FWrite;
  QList<TFailure> FFailures;
  ICommandProgress* FProgress = nullptr;
  QHash<QString, QString> FRenamed;  // old path to new path, in the running command
  QStringList FUpdatedPlaylists;
};
