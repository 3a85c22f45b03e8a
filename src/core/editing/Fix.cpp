/*
 * Fixes list rows: for a row whose file is out of normal form, or for any row when
 * ForceFixStateToEnabled is set, it derives cleaned values from what the row shows. It writes them
 * into both the ID3v1 and ID3v2 tags through FWrite and moves the file to its computed name.
 * FixSelected and FixAll run FixMP3ListItem in a row loop that FixCommand prepares, and FixCommand
 * first clears the rename map and the updated-playlist list. Renames gathered in FRenamed during
 * the loop are applied to playlists when it finishes. Refresh commands show rows again from their
 * entries and drop rows whose files are gone, writing nothing.
 */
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

// A row qualifies only when it has data, its entry is a mismatch or the force option is on, and
// its path still names a regular file. A missing path or a folder gives false, which keeps the row
// out of PlannedWrites.
bool TFixer::WouldFix(const TListRow& row) const {
  if (!row.Data) return false;
  if (!row.Data->MP3Mismatch() && !FOptions.ForceFixStateToEnabled) return false;
  return QFileInfo(RowFilePath(row)).isFile();
}

// Values come from Shown, not from MP3TagData. Only one trailing space leaves the artist: "ABBA  "
// becomes "ABBA " before cleaning. An empty track becomes "0", which WriteTrack turns into no
// track frame. A non-empty MyMP3Genre replaces the tag's genre without being cleaned.
TFixValues TFixer::Values(const TListRow& row) const {
  TFixValues v;
  if (!row.Data) return v;
  const TMP3TagData& s = row.Data->Shown;
  v.ArtistShown = s.Artist;
  if (v.ArtistShown.endsWith(u' ')) v.ArtistShown.chop(1);
  v.Artist = FRules.CleanMP3Attribute(v.ArtistShown);
  v.Title = FRules.FormatTitle(FRules.CleanMP3Attribute(s.Title));
  v.TrackNumber = s.TrackNumber.isEmpty() ? QStringLiteral("0") : s.TrackNumber;
  v.AlbumTitle = FRules.CleanMP3Attribute(s.AlbumTitle);
  v.Year = FormatYear(s.Year);
  v.Genre =
      !row.Data->MyMP3Genre.isEmpty() ? row.Data->MyMP3Genre : FRules.CleanMP3Attribute(s.Genre);
  v.Comment = FRules.CleanMP3Attribute(s.Comment);
  v.CoverMime = s.CoverMime;
  return v;
}

std::optional<QString> TFixer::ChangeTags(TID3v1& v1, TID3v2& v2, const QString& path,
                                          const TFixValues& v) {
  // Converting first lets the setters below find and edit frames of the version that is actually
  // written.
  ConvertFramesToWriteVersion(v2);

  v1.Artist = UnicodeToAnsi(v.Artist);
  // The lookup uses the cleaned artist. An artist on the exceptions list goes into ID3v2 as pieces
  // split at every "/", while ID3v1 gets the whole text.
  const bool exception = FArtistExceptions.IndexOfKey(v.Artist) >= 0;
  SetLeadArtists(v2, v.Artist,
                 exception ? TKelBreakApart::Split(v.Artist, QStringLiteral("/")) : QStringList());
  WriteCommonValues(v1, v2, v.Title, v.TrackNumber, v.AlbumTitle, v.Year, v.Genre);
  v1.Comment = UnicodeToAnsi(v.Comment);
  SetPlainComment(v2, v.Comment);

  TID3PictureFrame* cover = FrontCover(v2);
  if (FOptions.EmbedCoverArtDuringFixingProcess) {
    const QString picture = GetPictureFileName(path, FLog);
    // A picture found in the library's home folder itself is never embedded.
    if (!picture.isEmpty() &&
        WithSlash(ExtractFileDir(picture)) != WithSlash(FOptions.MusicLibraryHomePath)) {
      try {
        EmbedPictureFile(v2, cover, picture);
        cover = FrontCover(v2);
      } catch (const EGeneralError& error) {
        // A failed embed is recorded but does not stop the tags from being written.
        FFailures.append({path, error.Message()});
      }
    }
  }
  // The row shows the cover the tag really holds: a picture that was found but not embedded
  // (it lies in the library's home folder) gives none.
  if (!cover || cover->MIMEType().isEmpty()) return std::nullopt;
  return QString::fromLatin1(cover->MIMEType());
}

// The shown artist keeps its uncleaned text while MP3TagData gets the cleaned one. With the
// advanced library on, the new artist/album/genre line is added here, pairing with
// ForgetArtistAndAlbum in FixSelected.
void TFixer::ShowValues(TListRow& row, const TFixValues& v) {
  TMP3FileData& entry = *row.Data;
  entry.Shown.Artist = v.ArtistShown;
  entry.MP3TagData.Artist = v.Artist;
  entry.Shown.Title = v.Title;
  entry.MP3TagData.Title = v.Title;
  entry.MP3TagData.TrackNumber = v.TrackNumber;
  entry.MP3TagData.AlbumTitle = v.AlbumTitle;
  entry.MP3TagData.Year = v.Year;
  if (!entry.MyMP3Genre.isEmpty()) entry.Shown.Genre = entry.MyMP3Genre;
  entry.MP3TagData.Genre = v.Genre;
  entry.MP3TagData.Comment = v.Comment;
  entry.MP3TagData.CoverMime = v.CoverMime;
  if (FState.AdvancedLibraryEnabled)
    FState.CurrentArtistsAlbumsGenresList.Add(
        ArtistAlbumGenreLine(v.Artist, v.AlbumTitle, v.Genre));
}

// Returns false for a null row, a row without data, or one needing no fix, and also when the tags
// were not written. It returns true when the tags were written, even if the file did not reach its
// target name.
bool TFixer::FixMP3ListItem(TListRow* row) {
  if (!row || !row->Data) return false;
  TMP3FileData& entry = *row->Data;
  if (!entry.MP3Mismatch() && !FOptions.ForceFixStateToEnabled) return false;
  // A file that went since the list was read is reported by the write path, not passed over.
  // Neither the file nor the row changes unless the file may be written.
  TRowWrite write;
  write.Target = [this](const TListRow& r) {
    return FittedTarget(FRules, r.Data->MP3TagData, RowFilePath(r), r.Data->ComputedMP3Name);
  };
  write.KeepTime = FOptions.PreserveFileDateTime;
  std::optional<QString> mime;
  write.Change = [&](TID3v1& v1, TID3v2& v2, const QString& path) {
    // Values and ShowValues run only when the write path calls Change. mime is captured by
    // reference and read after WriteRow returns.
    const TFixValues v = Values(*row);
    ShowValues(*row, v);
    mime = ChangeTags(v1, v2, path, v);
  };
  const TRowWritten done = FWrite.WriteRow(*row, write, FFailures);
  // The read stamp follows the file whenever it was opened, even if writing then failed.
  if (done.Opened) entry.ReadStamp = done.Stamp;
  // A file whose tags could not be written keeps its name, so its row still says it needs a fix.
  if (!done.TagsWritten) return false;
  // The tags are written but the file is not at its target name, so the row keeps its name and
  // mismatch state.
  if (!done.AtTarget) return true;
  // Only real renames enter FRenamed, keyed by the old path, for the playlist update when the
  // command finishes.
  if (done.FinalPath != done.Path) FRenamed.insert(done.Path, done.FinalPath);
  entry.FileName = done.FinalPath;
  // A shortened name that met another file's took a number: that is the name it now calls for.
  entry.ComputedMP3Name = ExtractFileName(done.FinalPath);
  FState.Rows.SetMismatch(row, false);
  entry.MismatchCauses = 0;
  entry.Shown.CoverMime = mime;
  entry.MP3TagData.CoverMime = mime;
  return true;
}

// Each plan pairs the current path with the row's location plus a slash plus the computed name,
// and carries the read stamp's digest length. Null rows and rows WouldFix rejects are skipped.
QList<TPlannedWrite> TFixer::PlannedWrites(const QList<TListRow*>& rows) const {
  QList<TPlannedWrite> planned;
  for (const TListRow* row : rows) {
    if (row && WouldFix(*row))
      planned.append({RowFilePath(*row), WithSlash(RowLocation(*row)) + row->Data->ComputedMP3Name,
                      row->Data->ReadStamp.DigestLength});
  }
  return planned;
}

bool TFixer::RefreshMP3ListItem(TListRow* row) {
  if (!row) return false;
  // A row without data, or whose file is no longer a regular file, is removed from the list.
  // Callers walking by index must then not advance (see RefreshAll). A null row is left alone.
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
    // The old artist/album line goes before the fix because ShowValues adds the new one.
    if (FState.AdvancedLibraryEnabled) ForgetArtistAndAlbum(*row);
    FixMP3ListItem(row);
  };
  // This replaces FixCommand's Finish, adding that statistics are stale.
  fix.Finish = [this] {
    FState.StatisticsUpToDate = false;
    UpdateRenamedPlaylists();
  };
  return TRowLoop(FWrite, FState.Flags, EventPump, FProgress, WriteLockFile)
      .Run(fix, rows, FFailures);
}

TCommandOutcome TFixer::FixAll() {
  TRowCommand fix = FixCommand();
  // The artist-album-genre list is emptied, and ShowValues adds a line only for each row actually
  // written.
  fix.Start = [this] { FState.CurrentArtistsAlbumsGenresList.Clear(); };
  fix.Each = [this](TListRow* row) { FixMP3ListItem(row); };
  return TRowLoop(FWrite, FState.Flags, EventPump, FProgress, WriteLockFile)
      .RunAll(fix, FState.Rows, FFailures);
}

TRowCommand TFixer::FixCommand() {
  // Clearing here makes each command report only its own renames and playlists.
  FRenamed.clear();
  FUpdatedPlaylists.clear();
  TRowCommand fix;
  fix.Name = QStringLiteral("Fix");
  fix.Plan = [this](const QList<TListRow*>& rows) { return PlannedWrites(rows); };
  fix.Finish = [this] { UpdateRenamedPlaylists(); };
  return fix;
}

void TFixer::UpdateRenamedPlaylists() {
  // Nothing happens when the option is off or nothing was renamed. The write path's journal is
  // passed so that rewritten playlists are recorded. FUpdatedPlaylists is replaced, and failures
  // are appended.
  if (!FOptions.UpdatePlaylistsThatNameRenamedFiles || FRenamed.isEmpty()) return;
  const TPlaylistOutcome outcome = UpdatePlaylists(
      PlaylistsToLookAt(FState.ListFolders, FState.ListPlaylists), FRenamed, FWrite.Journal());
  FUpdatedPlaylists = outcome.Updated;
  FFailures += outcome.Failures;
}

void TFixer::ForgetArtistAndAlbum(const TListRow& row) {
  if (!row.Data) return;
  // Only the first line beginning with the shown artist, a tab and the shown album is removed, and
  // the search stops there.
  const QString prefix = row.Data->Shown.Artist + u'\t' + row.Data->Shown.AlbumTitle;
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
  // Not started, for example while another long command runs, the command reports not completed
  // and changes nothing.
  if (!loop.Started()) return {false, {}};
  bool completed = true;
  int step = 0;
  for (TListRow* row : rows) {
    if (!loop.NextPass()) {
      completed = false;
      break;
    }
    RefreshMP3ListItem(row);
    // A row that was removed still counts as a step.
    if (FProgress) FProgress->Progress(++step, int(rows.size()));
  }
  // Statistics are marked stale even when the loop was stopped part way.
  FState.StatisticsUpToDate = false;
  return {completed, {}};
}

TCommandOutcome TFixer::RefreshAll() {
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return {false, {}};
  // The total is taken before any removal. Each pass either advances i or removes a row, so 10
  // rows with 2 gone still reach 10 of 10.
  const int total = int(FState.Rows.Count());
  bool completed = true;
  int step = 0;
  for (qsizetype i = 0; i < FState.Rows.Count();) {
    if (!loop.NextPass()) {
      completed = false;
      break;
    }
    if (FProgress) FProgress->Progress(++step, total);
    // A removed row shifts the next one into slot i, so i advances only when the row stays.
    if (RefreshMP3ListItem(FState.Rows.At(i))) ++i;
  }
  return {completed, {}};
}
