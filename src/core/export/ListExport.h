#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/ListColumns.h"
#include "prompts/CommandProgress.h"
#include "prompts/FileFailure.h"

#include <QString>
#include <QStringList>

class TMP3File;

// What an export did: the rows written, why the file could not be written or was refused
// (empty when it was written; then nothing was written, whatever the count says), and the rows
// a playlist had to leave out.
struct TExportResult {
  int Count = 0;
  QString WriteError;
  QList<TFileFailure> LeftOut;
};

// The path line of a playlist for a file: absolute, or relative to the playlist's folder with
// "./" for a file beside it and one ".." for each folder to go up. Folders compare as the file
// system does, letter case included.
QString PlaylistPathLine(const QString& playlistFolder, const QString& location,
                         const QString& name, bool absolute);
// The whole seconds of a song: its TLEN frame when that says more than 999 ms, else the
// length of its MPEG audio; 0 when the file cannot be read.
int SongDurationInSeconds(TMP3File& file, const QString& fileName);
// Why a path line cannot stand in a playlist, empty when it can: a line break would split it,
// and the playlist reader takes a line holding "#EXTINF" or "#EXTM3U" for one of its own.
QString PlaylistLineRefusal(const QString& pathLine);
// The bytes of a playlist, as every text the program exports: UTF-8 (the file names' own
// encoding) behind a byte order mark, with CR LF after every line.
QByteArray EncodePlaylistText(const QStringList& lines);

enum TExportFormat { efCsv, efPlaylist, efNone };
// The format the extension of a file name stands for (".csv"; ".m3u", ".m3u8"; any letter
// case), efNone for any other.
TExportFormat ExportFormatOfName(const QString& fileName);

// Writes the main list, in its current order, as CSV or as an M3U playlist.
class TListExport {
 public:
  explicit TListExport(TApplicationState& state) : FState(state) {}

  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  TEventPump EventPump = ThrottledEventPump();
  // What the CSV holds: the columns the list shows, in its order.
  TColumnList Columns = DefaultColumns();

  // Both exports write only where ExportTargetRefusal allows, and change nothing otherwise.
  // The columns of every row; the file it replaces is kept as its backup (list.~csv). Follows
  // the stop protocol: a stopped export writes the rows it had taken so far.
  TExportResult ExportToCSVFile(const QString& FileName);
  // One path line per row, in the extended form with "#EXTM3U" and an "#EXTINF:" line of
  // duration, artist and title before each path. A file that cannot be read still gets its line;
  // a file whose path line cannot stand in a playlist is left out.
  TExportResult ExportToM3UFile(const QString& FileName, bool extended, bool absolute);

 private:
  TApplicationState& FState;
  ICommandProgress* FProgress = nullptr;
};
