#pragma once

#include "id3/ID3FrameIDs.h"

#include <QList>
#include <QString>
#include <QStringList>

// A text of one of the fixed vocabularies with the number that goes with it.
struct TID3Term {
  QString Text;
  int Number;
  bool operator==(const TID3Term&) const = default;
};

inline constexpr int kMaxID3v1Genre = 79;       // the published ID3v1 list ends here
inline constexpr int kMaxWinampGenre = 191;     // the Winamp extensions end here
inline constexpr int kGenreNotFound = 12;       // "Other", without the Winamp genres
inline constexpr int kGenreNone = 255;          // no genre, with the Winamp genres
inline constexpr int kLanguageCount = 475;

// The fixed vocabularies of the tags as case-insensitive look-up lists. Each list is built
// the first time it is needed and then stays, unchanged, for the rest of the run.
class TID3TermFinder {
 public:
  // With the Winamp genres, first the empty text with 255; then the names alphabetically.
  static QList<TID3Term> ID3Genres(bool InclWinampGenres);
  static int ID3GenreToID(const QString& AGenre, bool InclWinampGenres);
  // Like ID3GenreToID, but the text may go on after the genre's name ("Rock Mix").
  static int ID3LongGenreToID(const QString& ALongGenre, bool InclWinampGenres);
  static TID3FrameID ID3LongTextToFrameID(const QString& S);
  static TID3FrameID ID3ShortTextToFrameID(const QString& S);
  static int ISO_639_2CodeToIndex(const QString& ACode);
  static int ISO_639_2NameToIndex(const QString& AName);
  // The language names alphabetically, each once.
  static QStringList ISO_639_2Names();
  // A row of the language table (0 .. kLanguageCount - 1).
  static QString ISO_639_2Code(int index);
  static QString ISO_639_2Name(int index);
};

QString GenreName(int Index, bool InclWinampGenres = true);
int GenreNumber(const QString& AGenre);
int LongGenreNumber(const QString& ALongGenre, bool InclWinampGenres = true);
// The 3- or 4-character ID text of a kind; zero characters where the kind has none.
QString FrameIDText(TID3FrameID AFrameID, int Length);
TID3FrameID TextToFrameID(const QString& Text);
bool IsValidLanguageCode(const QString& Code);
// A content-type text made readable: "(4)(17)" gives "Disco Rock".
QString ExpandGenreText(const QString& Text);
