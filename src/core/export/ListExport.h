#pragma once

#include "catalogue/ApplicationState.h"
#include "prompts/CommandProgress.h"

#include <QString>
#include <QStringList>

class TID3v2;

// What an export did: the rows written, and why the file could not be written (empty when it
// was). A failed write has written nothing, whatever the count says.
struct TExportResult {
  int Count = 0;
  QString WriteError;
};

// The path line of a playlist for a file: absolute, or relative to the playlist's folder with
// "./" for a file beside it and one ".." for each folder to go up. Folders compare as the file
// system does, letter case included.
QString PlaylistPathLine(const QString& playlistFolder, const QString& location,
                         const QString& name, bool absolute);
// The whole seconds of a song: its TLEN frame when that says more than 999 ms, else the
// length of its MPEG audio; 0 when the file cannot be read.
int SongDurationInSeconds(TID3v2& tag, const QString& fileName);
// The bytes of a playlist: UTF-8 (the file names' own encoding) with CR LF after every line.
QByteArray EncodePlaylistText(const QStringList& lines);

// Writes the main list, in its current order, as CSV or as an M3U playlist.
class TListExport {
 public:
  explicit TListExport(TApplicationState& state) : FState(state) {}

  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  TEventPump EventPump = ThrottledEventPump();

  // Every column of every row; the file it replaces is kept as its backup (list.~csv). Follows
  // the stop protocol: a stopped export writes the rows it had taken so far.
  TExportResult ExportToCSVFile(const QString& FileName);
  // One path line per row, in the extended form with "#EXTM3U" and an "#EXTINF:" line of
  // duration, artist and title before each path. A file that cannot be read still gets its line.
  TExportResult ExportToM3UFile(const QString& FileName, bool extended, bool absolute);

 private:
  TApplicationState& FState;
  ICommandProgress* FProgress = nullptr;
};
