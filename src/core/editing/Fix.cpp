#include "editing/Fix.h"

#include "catalogue/CoverArt.h"
#include "catalogue/NameFit.h"
#include "catalogue/RowDisplay.h"
#include "catalogue/TagIntake.h"
#include "components/AnsiCodePage.h"
#include "components/KelBreakApart.h"
#include "components/KelCommonUnit.h"
#include "components/KelFlatFile.h"
#include "editing/FixFrames.h"
#include "editing/PlaylistUpdate.h"
#include "editing/WritingCommand.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "options/OptionValues.h"

#include <QFileInfo>

TFixer::TFixer(TApplicationState& state, const TKelFlatFile& artistExceptions, TKelLogFile* log,
               const TOptionValues& options)
    : FState(state),
      FArtistExceptions(artistExceptions),
      FLog(log),
      FOptions(options),
      FRules(options) {}

bool TFixer::WouldFix(const TListRow& row) const {
  if (!row.Data) return false;
  if (!row.Data->MP3Mismatch && !FOptions.ForceFixStateToEnabled) return false;
  return QFileInfo(RowFilePath(row)).isFile();
}

TFixValues TFixer::Values(const TListRow& row) const {
  const auto& s = row.SubItems;
  TFixValues v;
  v.ArtistColumn = s[siArtist];
  if (v.ArtistColumn.endsWith(u' ')) v.ArtistColumn.chop(1);
  v.Artist = FRules.CleanMP3Attribute(v.ArtistColumn);
  v.Title = FRules.FormatTitle(FRules.CleanMP3Attribute(s[siTitle]));
  v.TrackNumber = s[siTrackNumber].isEmpty() ? QStringLiteral("0") : s[siTrackNumber];
  v.AlbumTitle = FRules.CleanMP3Attribute(s[siAlbumTitle]);
  v.Year = FormatYear(s[siYear]);
  v.Genre = row.Data && !row.Data->MyMP3Genre.isEmpty() ? row.Data->MyMP3Genre
                                                        : FRules.CleanMP3Attribute(s[siGenre]);
  v.Comment = FRules.CleanMP3Attribute(s[siComments]);
  v.CoverArt = s[siCoverArt];
  return v;
}

QString TFixer::ChangeTags(TID3v1& v1, TID3v2& v2, const QString& path, const TFixValues& v) {
  ConvertFramesToWriteVersion(v2);

  v1.Artist = UnicodeToAnsi(v.Artist);
  const bool exception = FArtistExceptions.IndexOfKey(v.Artist) >= 0;
  SetLeadArtists(v2, v.Artist,
                 exception ? TKelBreakApart::Split(v.Artist, QStringLiteral("/")) : QStringList());
  WriteCommonValues(v1, v2, v.Title, v.TrackNumber, v.AlbumTitle, v.Year, v.Genre);
  v1.Comment = UnicodeToAnsi(v.Comment);
  SetPlainComment(v2, v.Comment);

  TID3PictureFrame* cover = FrontCover(v2);
  if (FOptions.EmbedCoverArtDuringFixingProcess) {
    const QString picture = GetPictureFileName(path, FLog);
    if (!picture.isEmpty() &&
        WithSlash(ExtractFileDir(picture)) != WithSlash(FOptions.MusicLibraryHomePath)) {
      try {
        EmbedPictureFile(v2, cover, picture);
        cover = FrontCover(v2);
      } catch (const EGeneralError& error) {
        FFailures.append({path, error.Message()});
      }
    }
  }
  // The row shows the cover the tag really holds: a picture that was found but not embedded
  // (it lies in the library's home folder) gives none.
  return cover ? QString::fromLatin1(cover->MIMEType()) : QString();
}

void TFixer::ShowValues(TListRow& row, const TFixValues& v) {
  TMP3FileData& entry = *row.Data;
  row.SubItems[siArtist] = v.ArtistColumn;
  entry.MP3TagData.Artist = v.Artist;
  row.SubItems[siTitle] = v.Title;
  entry.MP3TagData.Title = v.Title;
  entry.MP3TagData.TrackNumber = v.TrackNumber;
  entry.MP3TagData.AlbumTitle = v.AlbumTitle;
  entry.MP3TagData.Year = v.Year;
  if (!entry.MyMP3Genre.isEmpty()) row.SubItems[siGenre] = entry.MyMP3Genre;
  entry.MP3TagData.Genre = v.Genre;
  entry.MP3TagData.Comment = v.Comment;
  entry.MP3TagData.CoverArt = v.CoverArt;
  if (FState.AdvancedLibraryEnabled)
    FState.CurrentArtistsAlbumsGenresList.Add(
        ArtistAlbumGenreLine(v.Artist, v.AlbumTitle, v.Genre));
}

bool TFixer::FixMP3ListItem(TListRow* row) {
  if (!row || !row->Data) return false;
  TMP3FileData& entry = *row->Data;
  if (!entry.MP3Mismatch && !FOptions.ForceFixStateToEnabled) return false;
  // A file that went since the list was read is reported by the write path, not passed over.
  // Neither the file nor the row changes unless the file may be written.
  TRowWrite write;
  write.Target = [this](const TListRow& r) {
    return FittedTarget(FRules, r.Data->MP3TagData, RowFilePath(r), r.SubItems[siComputedMP3Name]);
  };
  write.KeepTime = FOptions.PreserveFileDateTime;
  QString mime;
  write.Change = [&](TID3v1& v1, TID3v2& v2, const QString& path) {
    const TFixValues v = Values(*row);
    ShowValues(*row, v);
    mime = ChangeTags(v1, v2, path, v);
  };
  const TRowWritten done = FWrite.WriteRow(*row, write, FFailures);
  if (done.Opened) entry.ReadStamp = done.Stamp;
  // A file whose tags could not be written keeps its name, so its row still says it needs a fix.
  if (!done.TagsWritten) return false;
  entry.ComputedMP3Name = row->SubItems[siComputedMP3Name];
  if (!done.AtTarget) return true;
  if (done.FinalPath != done.Path) FRenamed.insert(done.Path, done.FinalPath);
  entry.FileName = done.FinalPath;
  // A shortened name that met another file's took a number: that is the name it now calls for.
  entry.ComputedMP3Name = ExtractFileName(done.FinalPath);
  row->SubItems[siComputedMP3Name] = entry.ComputedMP3Name;
  row->Caption = entry.ComputedMP3Name;
  FState.Rows.SetMismatch(row, false);
  entry.MP3Mismatch = false;
  row->CoverMime = mime;
  row->SubItems[siCoverArt] = CoverArtText(mime);
  entry.MP3TagData.CoverArt = row->SubItems[siCoverArt];
  return true;
}

QList<TPlannedWrite> TFixer::PlannedWrites(const QList<TListRow*>& rows) const {
  QList<TPlannedWrite> planned;
  for (const TListRow* row : rows) {
    if (row && WouldFix(*row))
      planned.append({RowFilePath(*row),
                      WithSlash(row->SubItems[siLocation]) + row->SubItems[siComputedMP3Name],
                      row->Data->ReadStamp.DigestLength});
  }
  return planned;
}

bool TFixer::RefreshMP3ListItem(TListRow* row) {
  if (!row) return false;
  if (!row->Data || !QFileInfo(row->Data->FileName).isFile()) {
    FState.Rows.Remove(row);
    return false;
  }
  DisplayMP3FileData(FState, FRules, row->Data, true, row);
  return true;
}

TCommandOutcome TFixer::FixSelected(const QList<TListRow*>& rows) {
  TRowCommand fix = FixCommand();
  fix.Each = [this](TListRow* row) {
    if (FState.AdvancedLibraryEnabled) ForgetArtistAndAlbum(*row);
    FixMP3ListItem(row);
  };
  fix.Finish = [this] {
    FState.StatisticsUpToDate = false;
    UpdateRenamedPlaylists();
  };
  return TRowLoop(FWrite, FState.Flags, EventPump, FProgress, WriteLockFile)
      .Run(fix, rows, FFailures);
}

TCommandOutcome TFixer::FixAll() {
  TRowCommand fix = FixCommand();
  fix.Start = [this] { FState.CurrentArtistsAlbumsGenresList.Clear(); };
  fix.Each = [this](TListRow* row) { FixMP3ListItem(row); };
  return TRowLoop(FWrite, FState.Flags, EventPump, FProgress, WriteLockFile)
      .RunAll(fix, FState.Rows, FFailures);
}

TRowCommand TFixer::FixCommand() {
  FRenamed.clear();
  FUpdatedPlaylists.clear();
  TRowCommand fix;
  fix.Name = QStringLiteral("Fix");
  fix.Plan = [this](const QList<TListRow*>& rows) { return PlannedWrites(rows); };
  fix.Finish = [this] { UpdateRenamedPlaylists(); };
  return fix;
}

void TFixer::UpdateRenamedPlaylists() {
  if (!FOptions.UpdatePlaylistsThatNameRenamedFiles || FRenamed.isEmpty()) return;
  const TPlaylistOutcome outcome = UpdatePlaylists(
      PlaylistsToLookAt(FState.ListFolders, FState.ListPlaylists), FRenamed, FWrite.Journal());
  FUpdatedPlaylists = outcome.Updated;
  FFailures += outcome.Failures;
}

void TFixer::ForgetArtistAndAlbum(const TListRow& row) {
  const QString prefix = row.SubItems[siArtist] + u'\t' + row.SubItems[siAlbumTitle];
  const QStringList& lines = FState.CurrentArtistsAlbumsGenresList.Lines();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].startsWith(prefix)) {
      FState.CurrentArtistsAlbumsGenresList.RemoveAt(i);
      return;
    }
  }
}

TCommandOutcome TFixer::RefreshSelected(const QList<TListRow*>& rows) {
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return {false, {}};
  bool completed = true;
  int step = 0;
  for (TListRow* row : rows) {
    if (!loop.NextPass()) {
      completed = false;
      break;
    }
    RefreshMP3ListItem(row);
    if (FProgress) FProgress->Progress(++step, int(rows.size()));
  }
  FState.StatisticsUpToDate = false;
  return {completed, {}};
}

TCommandOutcome TFixer::RefreshAll() {
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return {false, {}};
  const int total = int(FState.Rows.Count());
  bool completed = true;
  int step = 0;
  for (qsizetype i = 0; i < FState.Rows.Count();) {
    if (!loop.NextPass()) {
      completed = false;
      break;
    }
    if (FProgress) FProgress->Progress(++step, total);
    if (RefreshMP3ListItem(FState.Rows.At(i))) ++i;
  }
  return {completed, {}};
}
