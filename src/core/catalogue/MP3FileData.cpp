#include "catalogue/MP3FileData.h"

#include "components/KelCommonUnit.h"
#include "components/TextPool.h"

bool NeedsFix(const TMP3FileData& entry) {
  return entry.MP3Mismatch() || ExtractFileName(entry.FileName) != entry.ComputedMP3Name;
}

QString CoverArtText(const std::optional<QString>& mime) {
  return mime ? QStringLiteral("Yes (") + *mime + u')' : QStringLiteral("No");
}

void CopyMP3TagData(const TMP3TagData& from, TMP3TagData& to) { to = from; }

std::unique_ptr<TMP3TagData> CopyMP3TagData(const TMP3TagData* from) {
  if (from == nullptr) return nullptr;
  return std::make_unique<TMP3TagData>(*from);
}

void ShareTagTexts(TMP3TagData& tags, TTextPool& pool) {
  for (QString* text :
       {&tags.Artist, &tags.TrackNumber, &tags.AlbumTitle, &tags.Year, &tags.Genre, &tags.Comment})
    pool.Share(*text);
  if (tags.CoverMime) pool.Share(*tags.CoverMime);
}
