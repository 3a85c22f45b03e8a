/*
 * Writes the main list's rows to a CSV file or an M3U playlist, and holds the helpers those two
 * exports use. Each export first asks ExportTargetRefusal whether the target may be written and
 * builds every line in memory. If no row was taken and a file of that name exists, it writes
 * nothing; otherwise WriteExportFile gets the encoded bytes. The CSV export runs under TLongLoop,
 * so a stop still writes the rows taken so far. The playlist export reads each song's length
 * through one reused TMP3File and reports the rows PlaylistLineRefusal rejects in LeftOut.
 */
#include "export/ListExport.h"

#include "components/KelCommonUnit.h"
#include "export/CsvExport.h"
#include "export/ExportTarget.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <exception>

namespace {

QString Joined(const QString& folder, const QString& name) {
  // Adds a slash only when folder lacks one, so "/" and "a.mp3" give "/a.mp3", not "//a.mp3".
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// A line break inside a value would end the #EXTINF line and make the rest a path.
QString OneLine(QString text) { return text.replace(u'\r', u' ').replace(u'\n', u' '); }

QStringList FolderParts(const QString& folder) {
  // cleanPath drops ".", "x/.." and repeated slashes before the split, so "/m//a/./b" gives ["m",
  // "a", "b"]; the root gives no part because empty parts are skipped.
  return QDir::cleanPath(folder).split(u'/', Qt::SkipEmptyParts);
}

// Nothing to export never costs the user a file of that name: a mistyped folder would have
// emptied the playlist or table it was meant to refresh.
bool KeepsOldFile(const QString& fileName, const TExportResult& result) {
  return result.Count == 0 && QFileInfo::exists(fileName);
}

}  // namespace

QString PlaylistPathLine(const QString& playlistFolder, const QString& location,
                         const QString& name, bool absolute) {
  // The absolute form is location and name joined as they are, without cleaning.
  if (absolute) return Joined(location, name);
  const QStringList from = FolderParts(playlistFolder);
  const QStringList to = FolderParts(location);
  // Counts the leading folders both paths share, compared as exact text. For playlist folder /m/p
  // and location /m/a/b, one folder is shared, which gives "../a/b/name"; when both are the same
  // folder, no part is left and the line is "./name".
  qsizetype common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  QStringList parts;
  for (qsizetype i = common; i < from.size(); ++i) parts << QStringLiteral("..");
  parts << to.mid(common);
  if (parts.isEmpty()) parts << QStringLiteral(".");
  return parts.join(u'/') + u'/' + name;
}

int SongDurationInSeconds(TMP3File& file, const QString& fileName) {
  int seconds = 0;
  try {
    file.Open(fileName);
    // A TLEN under 1000 ms would round down to 0 seconds, so it is passed over for the audio's own
    // length; 1500 ms gives 1 second by integer division.
    const quint32 milliseconds = file.ID3v2().Texts().SongLen();
    if (milliseconds > 999)
      seconds = static_cast<int>(milliseconds / 1000);
    else if (file.AudioInfo().IsValid())
      seconds = static_cast<int>(std::trunc(file.AudioInfo().LengthInSec()));
  } catch (const std::exception&) {
    // A file that is gone or unreadable is still listed, with no length.
    seconds = 0;
  }
  // Runs after a success and after a caught failure alike, because the caller reuses one TMP3File
  // for every song.
  file.Close();
  return seconds;
}

QString PlaylistLineRefusal(const QString& pathLine) {
  if (pathLine.contains(u'\r') || pathLine.contains(u'\n'))
    return QStringLiteral("left out of the playlist: the name holds a line break");
  // The markers are refused anywhere in the line, not only at its start, and letter case counts.
  for (const char* marker : {"#EXTINF", "#EXTM3U"})
    if (pathLine.contains(QLatin1String(marker)))
      return QStringLiteral(
                 "left out of the playlist: a path holding \"%1\" would be read back "
                 "as a tag line")
          .arg(QLatin1String(marker));
  return QString();
}

QByteArray EncodePlaylistText(const QStringList& lines) { return EncodeExportText(lines); }

TExportFormat ExportFormatOfName(const QString& fileName) {
  const QString ext = ExtractFileExt(fileName).toLower();
  if (ext == u".csv") return efCsv;
  if (ext == u".m3u" || ext == u".m3u8") return efPlaylist;
  return efNone;
}

TExportResult TListExport::ExportToCSVFile(const QString& FileName) {
  const TListRows& rows = FState.Rows;
  const int total = static_cast<int>(rows.Count());
  if (FProgress) {
    FProgress->Progress(0, total);
    FProgress->Status(QStringLiteral("Exporting ") + FileName);
  }
  TExportResult result;
  result.WriteError = ExportTargetRefusal(FileName, rows);
  if (!result.WriteError.isEmpty()) return result;
  QStringList lines;
  // One extra slot for the header line.
  lines.reserve(total + 1);
  lines << CsvHeaderLine(Columns);
  {
    TLongLoop loop(FState.Flags, EventPump);
    // A loop that does not start returns a count of 0 with no error, and nothing is written.
    if (!loop.Started()) return result;
    for (qsizetype i = 0; i < rows.Count(); ++i) {
      if (!loop.NextPass()) break;
      if (FProgress) FProgress->Progress(static_cast<int>(i) + 1, total);
      lines << CsvRowLine(*rows.At(i), Columns);
      ++result.Count;
    }
  }
  // With no rows and no existing file, a file holding only the header is still written.
  if (KeepsOldFile(FileName, result)) return result;
  // A backup that cannot be made does not stop the export: the user asked for the new file.
  BackupExportFile(FileName);
  result.WriteError = WriteExportFile(FileName, EncodeCsvText(lines));
  if (FProgress) FProgress->Progress(total, total);
  return result;
}

TExportResult TListExport::ExportToM3UFile(const QString& FileName, bool extended, bool absolute) {
  const TListRows& rows = FState.Rows;
  TExportResult result;
  result.WriteError = ExportTargetRefusal(FileName, rows);
  if (!result.WriteError.isEmpty()) return result;
  if (FProgress) FProgress->Status(QStringLiteral("Exporting ") + FileName);
  const QString folder = QFileInfo(FileName).absolutePath();
  QStringList lines;
  if (extended) lines << QStringLiteral("#EXTM3U");
  TMP3File file;
  QString lastLocation, prefix;
  for (qsizetype i = 0; i < rows.Count(); ++i) {
    const TListRow& row = *rows.At(i);
    const QString location = RowLocation(row);
    const QString caption = RowCaption(row);
    // Songs of one folder follow each other: their folder part is worked out once.
    if (location != lastLocation || prefix.isEmpty()) {
      // The path line for a placeholder name "x", minus its last character, is the folder part:
      // "../a/x" gives "../a/".
      const QString line = PlaylistPathLine(folder, location, QStringLiteral("x"), absolute);
      prefix = line.left(line.size() - 1);
      lastLocation = location;
    }
    const QString pathLine = prefix + caption;
    const QString refusal = PlaylistLineRefusal(pathLine);
    if (!refusal.isEmpty()) {
      // A refused row is not counted and gets no #EXTINF line.
      result.LeftOut.append({RowFilePath(row), refusal});
      continue;
    }
    if (extended) {
      // The length is read from the real location, not from the path line, which may be relative.
      const int seconds = SongDurationInSeconds(file, Joined(location, caption));
      lines << QStringLiteral("#EXTINF:%1,%2 - %3")
                   .arg(QString::number(seconds), OneLine(ColumnText(row, TColumnId::Artist)),
                        OneLine(ColumnText(row, TColumnId::Title)));
    }
    lines << pathLine;
    ++result.Count;
  }
  if (KeepsOldFile(FileName, result)) return result;
  result.WriteError = WriteExportFile(FileName, EncodePlaylistText(lines));
  if (FProgress) FProgress->Status(QStringLiteral("%1 item(s)").arg(result.Count));
  return result;
}
