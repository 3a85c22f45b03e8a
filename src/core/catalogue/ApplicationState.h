#pragma once

#include "catalogue/ListRows.h"
#include "catalogue/MP3FileDataList.h"
#include "catalogue/SortedTextList.h"
#include "catalogue/StopProtocol.h"
#include "components/TextPool.h"

#include <QString>
#include <QStringList>

// Artist, TAB, AlbumTitle, "|", Genre: the line form of the artist-album-genre lists.
QString ArtistAlbumGenreLine(const QString& artist, const QString& albumTitle,
                             const QString& genre);

// Everything the commands share for the whole run: the catalogue, its rows, the association
// lists and the flags of long loops. One instance, passed to whoever needs it.
class TApplicationState {
 public:
  explicit TApplicationState(const QLocale& locale = QLocale());
  TApplicationState(const TApplicationState&) = delete;
  TApplicationState& operator=(const TApplicationState&) = delete;

  // Empties the list rows, then frees the entries they showed.
  void ClearCatalogue();

  // Member order is creation order; destruction runs backwards, so the rows and the text
  // lists are gone before the entries.
  TMP3FileDataList MP3FileDataList;
  // The texts the entries share; emptied with the catalogue.
  TTextPool SharedTexts;
  QStringList ArtistsAlbumsGenresList;  // unsorted while in use, duplicates kept
  TArtistGenreList ArtistGenreList;
  TSortedTextList CurrentArtistsAlbumsGenresList;
  TListRows Rows;

  // The status bar's count of rows that need a fix.
  int MismatchCount() const { return Rows.MismatchCount(); }
  // Where the list came from: the folders browsed and the playlists opened. Renamed files
  // are looked for in the playlists below those folders and in these.
  QStringList ListFolders;
  QStringList ListPlaylists;
  TProcessingFlags Flags;
  bool StatisticsUpToDate = false;
  bool AdvancedLibraryEnabled = false;
  QString DefFilesPath;
  QString AdvancedLibraryFilesPath;
};
