/*
 * Edits a single row's file from the Properties dialog. Load fills the dialog values from the
 * row's shown texts and the file's front cover. Write takes the write lock, records the file in
 * the journal, writes into both tags only the fields the user changed plus the cover picture, then
 * stores the values in the row's tag data and shows the row again through the fixer.
 * LoadPictureFile brings a picture file into the values.
 */
#include "editing/Properties.h"

#include "catalogue/CoverArt.h"
#include "catalogue/TagIntake.h"
#include "components/AnsiCodePage.h"
#include "components/GeneralError.h"
#include "components/KelCommonUnit.h"
#include "components/KelFlatFile.h"
#include "editing/BulkEdit.h"
#include "editing/Fix.h"
#include "editing/FixFrames.h"
#include "editing/WritingCommand.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "options/OptionValues.h"

#include <QFile>
#include <QFileInfo>

// Returns an error text, or empty on success. On failure the values keep their old picture. The
// MIME type is derived from the extension, not from the bytes.
QString LoadPictureFile(const QString& path, TPropertiesValues& values) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString());
  values.Picture = bytes;
  values.PictureMIME = MimeTypeForExtension(ExtractFileExt(path));
  return QString();
}

TPropertiesEditor::TPropertiesEditor(TApplicationState& state, TTagComponents& tags, TFixer& fixer,
                                     const TKelFlatFile& artistExceptions,
                                     const TOptionValues& options)
    : FState(state),
      FTags(tags),
      FFixer(fixer),
      FArtistExceptions(artistExceptions),
      FOptions(options) {}

void TPropertiesEditor::LoadTexts(const TListRow& row, TPropertiesValues& values) const {
  if (!row.Data) return;
  const TMP3TagData& s = row.Data->Shown;
  values.Artist = s.Artist;
  values.Title = s.Title;
  // An empty track shows as "0", the same form the fixer uses, so that Write's comparison with
  // these texts sees no change where the user made none.
  values.TrackNumber = s.TrackNumber.isEmpty() ? QStringLiteral("0") : s.TrackNumber;
  values.AlbumTitle = s.AlbumTitle;
  values.Year = s.Year;
  values.Genre = s.Genre;
  values.Comments = s.Comment;
}

bool TPropertiesEditor::Load(const TListRow& row, TPropertiesValues& values) {
  const QString path = RowFilePath(row);
  // Returns false without touching values when the path is not a regular file.
  if (!QFileInfo(path).isFile()) return false;
  // The values are reset first so that a picture from a previously loaded row cannot remain.
  values = {};
  // The modification time kept here is the one Write restores when file times are preserved.
  values.Modified = QFileInfo(path).lastModified().toUTC();
  LoadTexts(row, values);
  TMP3File file;
  try {
    file.Open(path);
    if (const TID3PictureFrame* cover = FrontCover(file.ID3v2())) {
      values.Picture = cover->Data();
      values.PictureMIME = QString::fromLatin1(cover->MIMEType());
    }
  } catch (const std::exception&) {
    // A tag that cannot be read shows no picture; the texts come from the row anyway.
  }
  return true;
}

void TPropertiesEditor::ChangeTexts(TID3v1& v1, TID3v2& v2, const TPropertiesValues& v,
                                    const TPropertiesValues& shown) {
  // Only what the user changed is written: the dialog shows values as the list does, and
  // writing those back would rewrite frames ("01" as "1") the user never touched.
  if (v.Artist != shown.Artist) {
    v1.Artist = UnicodeToAnsi(v.Artist);
    // Here an exception is cut at its first "/" only: "A/B/C" is written as "A" and "B/C".
    const qsizetype slash = v.Artist.indexOf(u'/');
    // The exception only applies when there is a slash, and the artist is cut into exactly two
    // pieces.
    const bool exception = slash >= 0 && FArtistExceptions.IndexOfKey(v.Artist) >= 0;
    SetLeadArtists(
        v2, v.Artist,
        exception ? QStringList{v.Artist.left(slash), v.Artist.mid(slash + 1)} : QStringList());
  }
  if (v.Title != shown.Title) WriteTitle(v1, v2, v.Title);
  if (v.TrackNumber != shown.TrackNumber) WriteTrack(v1, v2, v.TrackNumber);
  if (v.AlbumTitle != shown.AlbumTitle) WriteAlbum(v1, v2, v.AlbumTitle);
  if (v.Year != shown.Year) WriteYear(v1, v2, v.Year);
  if (v.Genre != shown.Genre) WriteGenre(v1, v2, v.Genre);
  if (v.Comments != shown.Comments) {
    v1.Comment = UnicodeToAnsi(v.Comments);
    // The field is the plain comment; comments with a description are other programs' notes,
    // which the dialog never showed.
    SetPlainComment(v2, v.Comments);
  }
}

std::optional<QString> TPropertiesEditor::ChangeTags(TID3v1& v1, TID3v2& v2,
                                                     const TPropertiesValues& v,
                                                     const TPropertiesValues& shown) {
  ConvertFramesToWriteVersion(v2);
  ChangeTexts(v1, v2, v, shown);
  TID3PictureFrame* cover = FrontCover(v2);
  // The picture counts as unchanged when the cover's bytes and type equal the dialog's, or when
  // there is no cover and no picture. A new picture fills or creates the front cover with an empty
  // description, and an emptied picture deletes the cover.
  const bool samePicture =
      cover ? cover->Data() == v.Picture && QString::fromLatin1(cover->MIMEType()) == v.PictureMIME
            : v.Picture.isEmpty();
  if (!samePicture && !v.Picture.isEmpty()) {
    if (!cover) cover = dynamic_cast<TID3PictureFrame*>(v2.AddFrame(fiPicture));
    // The exception leaves this function, so no cover type is returned.
    if (!cover) throw EGeneralError(QStringLiteral("The picture could not be added to the tag."));
    cover->SetPictureType(ptCoverFront);
    cover->SetDescription(QString());
    cover->SetMIMEType(v.PictureMIME.toLatin1());
    cover->SetData(v.Picture);
  } else if (!samePicture && cover) {
    v2.Frames().Delete(cover);
  }
  // The cover is looked up again so that the returned type matches the tag after the change or
  // deletion.
  cover = FrontCover(v2);
  if (!cover || cover->MIMEType().isEmpty()) return std::nullopt;
  return QString::fromLatin1(cover->MIMEType());
}

TCommandOutcome TPropertiesEditor::Write(TListRow* row, const TPropertiesValues& values) {
  if (!row || !row->Data) return {false, {}};
  TLongLoop loop(FState.Flags, EventPump);
  // When another long command holds the flags, nothing is written.
  if (!loop.Started()) return {false, {}};
  QList<TFileFailure> failures;
  TWritingCommand writing(FWrite, WriteLockFile, FState.Flags, EventPump, FProgress, failures);
  const QString path = RowFilePath(*row);
  // Without the lock or a journal record the file is not touched, and the command reports not
  // completed with the failures gathered so far.
  if (!writing.Held() || !writing.Record(QStringLiteral("Properties"), {{path, path}}))
    return {false, failures};
  TRowWrite write;
  // The time the file had when the dialog was opened.
  write.KeepTime = FOptions.PreserveFileDateTime && values.Modified.isValid();
  write.Modified = values.Modified;
  std::optional<QString> mime;
  TPropertiesValues shown;
  // The shown texts are read before writing, since ChangeTexts writes only fields that differ from
  // them.
  LoadTexts(*row, shown);
  write.Change = [&](TID3v1& v1, TID3v2& v2, const QString&) {
    mime = ChangeTags(v1, v2, values, shown);
  };
  const TRowWritten done = FWrite.WriteRow(*row, write, failures);
  // The writing command is ended right after the single write, before the row is updated.
  writing.End();
  if (done.Opened) row->Data->ReadStamp = done.Stamp;
  // Tags that were not written leave the row's entry unchanged. The command still completed, and
  // the failures explain why.
  if (!done.TagsWritten) return {true, failures};

  TMP3TagData& tags = row->Data->MP3TagData;
  tags.Artist = values.Artist;
  tags.Title = values.Title;
  tags.TrackNumber = values.TrackNumber;
  tags.AlbumTitle = values.AlbumTitle;
  tags.Year = values.Year;
  tags.Genre = values.Genre;
  tags.Comment = values.Comments;
  tags.CoverMime = mime;
  // The refresh shows the row from the new values, or removes it if its file is gone.
  FFixer.RefreshMP3ListItem(row);
  return {true, failures};
}
