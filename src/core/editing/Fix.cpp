#include "editing/Fix.h"

#include "catalogue/CoverArt.h"
#include "catalogue/RowDisplay.h"
#include "catalogue/TagIntake.h"
#include "components/AnsiCodePage.h"
#include "components/KelBreakApart.h"
#include "components/KelCommonUnit.h"
#include "components/KelFlatFile.h"
#include "editing/FixFrames.h"
#include "editing/WritingCommand.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "options/OptionValues.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

const QDateTime kZeroDate = TagDateTime(QDate(1899, 12, 30));

QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

}  // namespace

QDateTime ChangeYear(const QDateTime& ADateTime, int NewYear) {
  const QDate date = (ADateTime.isValid() ? ADateTime : kZeroDate).date();
  if (NewYear >= 1 && NewYear <= 9999) {
    QDate changed(NewYear, date.month(), date.day());
    if (!changed.isValid()) changed = QDate(NewYear, date.month(), 28);
    return TagDateTime(changed);
  }
  // Outside the calendar the year is approximated on the day-number scale.
  const double r = std::round(std::trunc(NewYear * 365.2422454 - 693593) +
                              (date.month() - 1) * 30.436853783333333);
  return TagDateTime(kZeroDate.date().addDays(qint64(date.day() + r - 1)));
}

void RemoveAllFramesByID(TID3Controller& AController, TID3FrameID FrameID) {
  const int count = AController.GetFrameCountFor(FrameID);
  for (int i = 0; i < count; ++i) {
    if (TID3Frame* frame = AController.FindFirstFrame(FrameID)) AController.Frames().Delete(frame);
  }
}

void SetFirstOfList(QStringList& Strings, const QString& S) {
  // An empty value starts no list: a frame holding only an empty value is no frame.
  if (Strings.isEmpty()) {
    if (!S.isEmpty()) Strings << S;
  } else {
    Strings[0] = S;
  }
}

TFixer::TFixer(TApplicationState& state, TTagComponents& tags, const TKelFlatFile& artistExceptions,
               TKelLogFile* log, const TOptionValues& options)
    : FState(state),
      FTags(tags),
      FArtistExceptions(artistExceptions),
      FLog(log),
      FOptions(options),
      FRules(options),
      FWrite(tags) {}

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

bool TFixer::WriteTags(const QString& path, const TFixValues& v, QString& mime) {
  TID3v1& v1 = FWrite.ID3v1();
  TID3v2& v2 = FWrite.ID3v2();
  ConvertFramesToWriteVersion(v2);

  v1.Artist = UnicodeToAnsi(v.Artist);
  const bool exception = FArtistExceptions.IndexOfKey(v.Artist) >= 0;
  SetLeadArtists(v2, v.Artist,
                 exception ? TKelBreakApart::Split(v.Artist, QStringLiteral("/")) : QStringList());
  WriteCommonValues(v1, v2, v.Title, v.TrackNumber, v.AlbumTitle, v.Year, v.Genre);
  v1.Comment = UnicodeToAnsi(v.Comment);
  SetPlainComment(v2, v.Comment);

  TID3PictureFrame* cover = FrontCover(v2);
  QString picture;
  if (FOptions.EmbedCoverArtDuringFixingProcess) {
    picture = GetPictureFileName(path, FLog);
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
  mime = cover ? QString::fromLatin1(cover->MIMEType()) : QString();

  QString failure = FWrite.CommitID3v1();
  if (!failure.isEmpty()) FFailures.append({path, failure});
  const QString v2Failure = FWrite.CommitID3v2();
  if (!v2Failure.isEmpty()) {
    mime.clear();
    FFailures.append({path, v2Failure});
  }
  FWrite.Close();
  return failure.isEmpty() && v2Failure.isEmpty();
}

bool TFixer::FixMP3ListItem(TListRow* row) {
  if (!row || !row->Data) return false;
  TMP3FileData& entry = *row->Data;
  if (!entry.MP3Mismatch && !FOptions.ForceFixStateToEnabled) return false;
  // A file that went since the list was read is reported by the write path, not passed over.
  // Neither the file nor the row changes unless the file may be written.
  const QString refusal = FWrite.OpenRow(*row);
  if (!refusal.isEmpty()) {
    FFailures.append({RowFilePath(*row), refusal});
    return false;
  }
  // Opening may have followed the file to the name another command gave it.
  const QString path = RowFilePath(*row);
  const QDateTime modified = QFileInfo(path).lastModified().toUTC();
  const QString computed = row->SubItems[siComputedMP3Name];
  const QString target = WithSlash(row->SubItems[siLocation]) + computed;
  const QString retarget = FWrite.Retarget(path, target);
  if (!retarget.isEmpty()) {
    FWrite.Close();
    FFailures.append({path, retarget});
    return false;
  }

  const TFixValues v = Values(*row);
  row->SubItems[siArtist] = v.ArtistColumn;
  entry.MP3TagData.Artist = v.Artist;
  row->SubItems[siTitle] = v.Title;
  entry.MP3TagData.Title = v.Title;
  entry.MP3TagData.TrackNumber = v.TrackNumber;
  entry.MP3TagData.AlbumTitle = v.AlbumTitle;
  entry.MP3TagData.Year = v.Year;
  if (!entry.MyMP3Genre.isEmpty()) row->SubItems[siGenre] = entry.MyMP3Genre;
  entry.MP3TagData.Genre = v.Genre;
  entry.MP3TagData.Comment = v.Comment;
  entry.MP3TagData.CoverArt = v.CoverArt;
  if (FState.AdvancedLibraryEnabled)
    FState.CurrentArtistsAlbumsGenresList.Add(
        ArtistAlbumGenreLine(v.Artist, v.AlbumTitle, v.Genre));

  QString mime;
  // A file whose tags could not be written keeps its name, so its row still says it needs a fix.
  if (!WriteTags(path, v, mime)) {
    entry.ReadStamp = FWrite.Written(path, path);
    return false;
  }

  bool moved = path == target;
  if (!moved && !IsUsableMP3Name(computed)) {
    FFailures.append(
        {path, QStringLiteral("the name \"%1\" that its tags give is empty or would hide the "
                              "file; it keeps its name")
                   .arg(computed)});
  } else if (!moved) {
    const QString failure = TWritePath::Rename(path, target);
    moved = failure.isEmpty();
    if (moved)
      entry.FileName = target;
    else
      FFailures.append({path, failure});
  }
  entry.ComputedMP3Name = computed;
  if (moved) {
    row->Caption = computed;
    FState.Rows.SetMismatch(row, false);
    entry.MP3Mismatch = false;
    row->CoverMime = mime;
    row->SubItems[siCoverArt] = CoverArtText(mime);
    entry.MP3TagData.CoverArt = row->SubItems[siCoverArt];
  }
  // Also when the rename failed: the tags were rewritten all the same.
  if (FOptions.PreserveFileDateTime) {
    QFile file(entry.FileName);
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
      file.setFileTime(modified, QFileDevice::FileModificationTime);
  }
  entry.ReadStamp = FWrite.Written(path, entry.FileName);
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
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return {false, {}};
  FFailures.clear();
  TWritingCommand writing(FWrite, WriteLockFile, FState.Flags, EventPump, FProgress, FFailures);
  if (!writing.Held() || !writing.Record(QStringLiteral("Fix"), PlannedWrites(rows)))
    return {false, FFailures};
  bool completed = true;
  int step = 0;
  for (TListRow* row : rows) {
    if (!loop.NextPass()) {
      completed = false;
      break;
    }
    if (FState.AdvancedLibraryEnabled) {
      const QString prefix = row->SubItems[siArtist] + u'\t' + row->SubItems[siAlbumTitle];
      const QStringList& lines = FState.CurrentArtistsAlbumsGenresList.Lines();
      for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix)) {
          FState.CurrentArtistsAlbumsGenresList.RemoveAt(i);
          break;
        }
      }
    }
    FixMP3ListItem(row);
    if (FProgress) FProgress->Progress(++step, int(rows.size()));
  }
  FState.StatisticsUpToDate = false;
  return {completed, FFailures};
}

TCommandOutcome TFixer::FixAll() {
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return {false, {}};
  FFailures.clear();
  TWritingCommand writing(FWrite, WriteLockFile, FState.Flags, EventPump, FProgress, FFailures);
  QList<TListRow*> all;
  for (qsizetype i = 0; i < FState.Rows.Count(); ++i) all << FState.Rows.At(i);
  if (!writing.Held() || !writing.Record(QStringLiteral("Fix"), PlannedWrites(all)))
    return {false, FFailures};
  FState.CurrentArtistsAlbumsGenresList.Clear();
  const qsizetype count = FState.Rows.Count();
  bool completed = true;
  for (qsizetype i = 0; i < count && i < FState.Rows.Count(); ++i) {
    if (!loop.NextPass()) {
      completed = false;
      break;
    }
    if (FProgress) FProgress->Progress(int(i + 1), int(count));
    FixMP3ListItem(FState.Rows.At(i));
  }
  return {completed, FFailures};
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
