#include "editing/BulkEdit.h"

#include "catalogue/CoverArt.h"
#include "catalogue/TagIntake.h"
#include "components/AnsiCodePage.h"
#include "components/GeneralError.h"
#include "components/KelRegistryEnhanced.h"
#include "editing/Fix.h"
#include "editing/FixFrames.h"
#include "editing/WritingCommand.h"
#include "id3/ID3Tables.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"
#include "options/OptionValues.h"

namespace {

bool ChangesTitle(TBulkEditKind kind) {
  return kind == bkClearTitleSuffix || kind == bkAddSuffixToTitle || kind == bkLowercaseTitle ||
         kind == bkReplaceBrackets;
}

bool TouchesID3v1(TBulkEditKind kind) { return kind != bkClearCoverArt && kind != bkEmbedCoverArt; }

// The commands after which names and mismatches are worked out again for the whole list.
bool RefreshesList(TBulkEditKind kind) { return ChangesTitle(kind) || kind == bkClearTrackNumber; }

// The new title of one tag, worked out from that tag's own title.
QString EditedTitle(const TBulkEdit& edit, const QString& own, const QString& newTitle) {
  switch (edit.Kind) {
    case bkAddSuffixToTitle:
      return own + u' ' + edit.Value;
    case bkLowercaseTitle:
      return LowercaseTitle(own);
    case bkReplaceBrackets:
      return ReplaceBrackets(own);
    default:
      return newTitle;
  }
}

}  // namespace

QString BulkEditName(TBulkEditKind kind) {
  switch (kind) {
    case bkClearComments:
      return QStringLiteral("Clear Comments");
    case bkClearCoverArt:
      return QStringLiteral("Clear Cover Art");
    case bkClearGenre:
      return QStringLiteral("Clear Genre");
    case bkClearTitleSuffix:
      return QStringLiteral("Clear Title Suffix");
    case bkClearTrackNumber:
      return QStringLiteral("Clear Track Number");
    case bkAddSuffixToTitle:
      return QStringLiteral("Add Suffix To Title");
    case bkLowercaseTitle:
      return QStringLiteral("Lowercase Title");
    case bkReplaceBrackets:
      return QStringLiteral("Replace [] By () In Title");
    case bkSetGenreTo:
      return QStringLiteral("Set Genre To");
    case bkEmbedCoverArt:
      return QStringLiteral("Embed Cover Art");
  }
  return QString();
}

QStringList CheckedTexts(const QList<TCheckItem>& items) {
  QStringList texts;
  for (const TCheckItem& item : items)
    if (item.Checked) texts << item.Text;
  return texts;
}

QString WithoutTitleSuffixes(QString title, const QStringList& suffixes) {
  for (const QString& suffix : suffixes) {
    if (suffix.isEmpty()) continue;
    const qsizetype at = title.indexOf(u' ' + suffix, 0, Qt::CaseSensitive);
    if (at >= 0) title.truncate(at);
  }
  return title;
}

QString LowercaseTitle(const QString& title) { return title.toLower(); }

QString ReplaceBrackets(const QString& title) {
  return QString(title).replace(u'[', u'(').replace(u']', u')');
}

void RemoveSongComments(TID3v2& tag) {
  for (TID3Frame* f = tag.FindFirstFrame(fiComment); f;) {
    TID3Frame* next = tag.FindNextFrame(fiComment, f);
    auto* comment = dynamic_cast<TID3ContentFrame*>(f);
    if (!comment || !IsPlayerComment(*comment)) tag.Frames().Delete(f);
    f = next;
  }
}

TBulkEditor::TBulkEditor(TApplicationState& state, TFixer& fixer, TKelLogFile* log,
                         const TOptionValues& options)
    : FState(state), FFixer(fixer), FLog(log), FOptions(options) {}

TCommandOutcome TBulkEditor::Run(const TBulkEdit& edit, const QList<TListRow*>& rows) {
  TRowCommand command;
  command.Name = BulkEditName(edit.Kind);
  command.Plan = [](const QList<TListRow*>& edited) {
    QList<TPlannedWrite> planned;
    for (const TListRow* row : edited)
      if (row && row->Data)
        planned.append({RowFilePath(*row), RowFilePath(*row), row->Data->ReadStamp.DigestLength});
    return planned;
  };
  command.Each = [&](TListRow* row) { EditMP3ListItem(row, edit); };
  command.Finish = [&] {
    // Rows edited before a stop need their names worked out again all the same.
    if (RefreshesList(edit.Kind)) RefreshAllRows();
    if (edit.Kind == bkClearGenre || edit.Kind == bkSetGenreTo) FState.StatisticsUpToDate = false;
  };
  return TRowLoop(FWrite, FState.Flags, EventPump, FProgress, WriteLockFile)
      .Run(command, rows, FFailures);
}

bool TBulkEditor::EditMP3ListItem(TListRow* row, const TBulkEdit& edit) {
  if (!row || !row->Data) return true;
  QString newTitle;
  if (edit.Kind == bkClearTitleSuffix) {
    const QString& title = row->Data->Shown.Title;
    newTitle = WithoutTitleSuffixes(title, CheckedTexts(FOptions.Suffixes));
    // A title without a suffix leaves the file as it is, modification time included.
    if (newTitle == title) return true;
  }
  // A file listed twice (by its name and through a symbolic link) is edited once: adding a
  // suffix twice would give it a title that no row shows. Its second row takes the values the
  // first one wrote.
  if (const TListRow* first = FWrite.WrittenBy(RowFilePath(*row))) {
    if (first->Data) row->Data->MP3TagData = first->Data->MP3TagData;
    row->Data->ReadStamp = first->Data->ReadStamp;
    FFixer.RefreshMP3ListItem(row);
    return true;
  }
  // A file that went since the list was read is reported by the write path, not passed over.
  TRowWrite write;
  write.WriteID3v1 = TouchesID3v1(edit.Kind);
  write.KeepTime = FOptions.PreserveFileDateTime;
  TLeft left;
  write.Change = [&](TID3v1& v1, TID3v2& v2, const QString& path) {
    left = ChangeTags(v1, v2, edit, path, newTitle, row->Data->MP3TagData);
  };
  const TRowWritten done = FWrite.WriteRow(*row, write, FFailures);
  if (!done.TagsWritten) return false;
  row->Data->ReadStamp = done.Stamp;
  UpdateRow(row, edit, newTitle, left);
  if (left.NoPicture) FFailures.append({done.Path, QString::fromLatin1(kNoPictureBeside)});
  return true;
}

TBulkEditor::TLeft TBulkEditor::ChangeTags(TID3v1& v1, TID3v2& v2, const TBulkEdit& edit,
                                           const QString& path, const QString& newTitle,
                                           const TMP3TagData& shown) {
  TLeft left;
  ConvertFramesToWriteVersion(v2);
  // The edits that add a frame to a file without an ID3v2 tag create one; the others leave
  // such a file without one.
  if (edit.Kind == bkAddSuffixToTitle || edit.Kind == bkSetGenreTo) SeedNewID3v2(v2, shown);
  switch (edit.Kind) {
    case bkClearComments:
      v1.Comment.clear();
      RemoveSongComments(v2);
      break;
    case bkClearCoverArt:
      // Every front cover: with one left, the row would still show a cover and a second
      // clear would change the file again.
      while (TID3PictureFrame* cover = FrontCover(v2)) v2.Frames().Delete(cover);
      break;
    case bkClearGenre: {
      // The first value goes and a further one stays. Left as an empty first value it would
      // read back differently by tag version; this way the row can show what is left.
      v1.SetGenreAsString(QString());
      QStringList genres = v2.Texts().ContentType();
      if (!genres.isEmpty()) genres.removeFirst();
      v2.Texts().SetContentType(genres);
      if (!genres.isEmpty()) left.Genre = ExpandGenreText(genres.first());
      break;
    }
    case bkSetGenreTo:
      v1.SetGenreAsString(edit.Value);
      SetFirstGenre(v2, edit.Value);
      break;
    case bkClearTrackNumber:
      v1.AlbumTrack = 0;
      RemoveAllFramesByID(v2, fiTrackNum);
      break;
    case bkClearTitleSuffix:
    case bkAddSuffixToTitle:
    case bkLowercaseTitle:
    case bkReplaceBrackets:
      v1.SongName = UnicodeToAnsi(EditedTitle(edit, ID3v1Text(v1.SongName), newTitle));
      v2.Texts().SetTitle(EditedTitle(edit, v2.Texts().Title(), newTitle));
      break;
    case bkEmbedCoverArt: {
      v2.Frames().RemoveEmptyFrames();
      // Unlike the fix, a picture in the library's home folder itself is taken too.
      const QString picture = GetPictureFileName(path, FLog);
      if (!picture.isEmpty()) {
        SeedNewID3v2(v2, shown);
        EmbedPictureFile(v2, FrontCover(v2), picture);
      } else {
        left.NoPicture = true;
      }
      break;
    }
  }
  const TID3PictureFrame* cover = FrontCover(v2);
  if (cover && !cover->MIMEType().isEmpty()) left.Mime = QString::fromLatin1(cover->MIMEType());
  return left;
}

void TBulkEditor::UpdateRow(TListRow* row, const TBulkEdit& edit, const QString& newTitle,
                            const TLeft& left) {
  TMP3TagData& tags = row->Data->MP3TagData;
  TMP3TagData& shown = row->Data->Shown;
  switch (edit.Kind) {
    case bkClearComments:
      shown.Comment.clear();
      tags.Comment.clear();
      break;
    case bkClearCoverArt:
    case bkEmbedCoverArt:
      // What the file holds now: after a clear, an earlier front cover may still be there.
      shown.CoverMime = left.Mime;
      tags.CoverMime = left.Mime;
      break;
    case bkClearGenre:
    case bkSetGenreTo:
      shown.Genre = edit.Kind == bkSetGenreTo ? edit.Value : left.Genre;
      tags.Genre = shown.Genre;
      break;
    case bkClearTrackNumber:
      shown.TrackNumber.clear();
      tags.TrackNumber.clear();
      break;
    case bkClearTitleSuffix:
    case bkAddSuffixToTitle:
    case bkLowercaseTitle:
    case bkReplaceBrackets:
      shown.Title = EditedTitle(edit, shown.Title, newTitle);
      tags.Title = shown.Title;
      break;
  }
}

void TBulkEditor::RefreshAllRows() {
  for (qsizetype i = 0; i < FState.Rows.Count();)
    if (FFixer.RefreshMP3ListItem(FState.Rows.At(i))) ++i;
}
