#include "catalogue/ApplicationState.h"

QString ArtistAlbumGenreLine(const QString& artist, const QString& albumTitle,
                             const QString& genre) {
  return artist + u'\t' + albumTitle + u'|' + genre;
}

TApplicationState::TApplicationState(const QLocale& locale)
    : ArtistGenreList(locale), CurrentArtistsAlbumsGenresList(locale) {}

void TApplicationState::ClearCatalogue() {
  Rows.Clear();
  MP3FileDataList.ClearMP3FileDataList();
  SharedTexts.Clear();
}
