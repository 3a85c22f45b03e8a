#pragma once

#include <QString>

class IUserPrompt;
class TApplicationState;
class TKelFlatFile;
class TKelLogFile;
class TKelRegistryEnhanced;

inline constexpr char16_t kArtistsAlbumsGenresFile[] = u"~MyMP3ArtistsAlbumsGenres.def";
inline constexpr char16_t kArtistGenreFile[] = u"~MyMP3ArtistGenre.def";

// The parts of a memory line: Artist, TAB, AlbumTitle, "|", Genre.
QString MemoryLineArtist(const QString& line);
QString MemoryLineAlbum(const QString& line);
QString MemoryLineGenre(const QString& line);

// Reads "AdvancedLibraryFilesPath", decides whether the memory is on and loads its two files.
void LoadArtistGenreMemory(const TKelRegistryEnhanced& store, TApplicationState& state);

// At exit: merges what this run saw into the artist-album memory, derives one genre per artist,
// logs conflicts and unregistered or undefined genres, and saves both files. Does nothing when
// the memory is off.
void SaveArtistGenreMemory(TApplicationState& state, const TKelFlatFile& registeredGenres,
                           TKelLogFile* log, IUserPrompt& prompt);
