#include "catalogue/RowDisplay.h"

#include "catalogue/NameFit.h"
#include "components/KelCommonUnit.h"

TListRow* DisplayMP3FileData(TApplicationState& state, const TNameRules& rules,
                             TMP3FileData* AMP3FileData, bool EnableFind, TListRow* AMP3ListItem,
                             bool ComputeName) {
  if (!AMP3FileData) return nullptr;
  TListRow* row = AMP3ListItem;
  if (!row && EnableFind) row = state.Rows.FindMP3ListItem(AMP3FileData);
  if (!row) row = state.Rows.Add({QString(), {}, AMP3FileData, false});

  const TMP3TagData& tags = AMP3FileData->MP3TagData;
  const QString& fileName = AMP3FileData->FileName;
  row->Data = AMP3FileData;
  row->Caption = ExtractFileName(fileName);
  auto& s = row->SubItems;
  s[siLocation] = ExtractFileDir(fileName);
  if (ComputeName) AMP3FileData->ComputedMP3Name = FittedMP3Name(rules, tags, fileName);
  s[siComputedMP3Name] = AMP3FileData->ComputedMP3Name;
  state.Rows.SetMismatch(row, row->Caption != s[siComputedMP3Name] || AMP3FileData->MP3Mismatch);
  s[siArtist] = tags.Artist;
  s[siTitle] = tags.Title;
  s[siTrackNumber] = tags.TrackNumber;
  s[siAlbumTitle] = tags.AlbumTitle;
  s[siYear] = tags.Year;
  s[siGenre] = tags.Genre;
  s[siComments] = tags.Comment;
  s[siCoverArt] = tags.CoverArt;
  row->CoverMime = CoverMimeOf(tags.CoverArt);
  return row;
}

QString StatusText(const TApplicationState& state) {
  return QStringLiteral("%1 file(s) - %2 mismatch(es)")
      .arg(state.Rows.Count())
      .arg(state.MismatchCount());
}

QString CoverArtText(const QString& mime) {
  return mime.isEmpty() ? QStringLiteral("No") : QStringLiteral("Yes (") + mime + u')';
}

QString CoverMimeOf(const QString& coverArtText) {
  if (!coverArtText.startsWith(QStringLiteral("Yes (")) || !coverArtText.endsWith(u')'))
    return QString();
  return coverArtText.mid(5, coverArtText.size() - 6);
}
