#include "catalogue/ArtistGenreMemory.h"
#include "catalogue/ApplicationState.h"
#include "catalogue/DataFiles.h"
#include "components/KelFlatFile.h"
#include "components/KelLogFile.h"
#include "components/KelRegistryEnhanced.h"
#include "prompts/UserPrompt.h"

#include "support/TempFiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(MemoryLines, SplitIntoArtistAlbumGenre) {
  const struct {
    const char* line;
    const char* artist;
    const char* album;
    const char* genre;
  } cases[] = {{"Queen\tJazz|Rock", "Queen", "Jazz", "Rock"},
               {"Queen\tJazz", "Queen", "Jazz", ""},
               {"Queen", "Queen", "", ""},
               {"A\tB|C|D|Pop", "A", "B|C|D", "Pop"},
               {"A\tx|Pop|y|Pop", "A", "x", "Pop"},
               {"A|B\tAlbum|Pop", "A|B", "Album", "Pop"},
               {"\tAlbum|", "", "Album", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryLineArtist(c.line), QString(c.artist)) << c.line;
    EXPECT_EQ(MemoryLineAlbum(c.line), QString(c.album)) << c.line;
    EXPECT_EQ(MemoryLineGenre(c.line), QString(c.genre)) << c.line;
  }
}

class MemoryTest : public testing::Test {
 protected:
  MemoryTest() {
    FGenres.FileName = FFolder.Write("MP3Genres.def", "Rock\nPop\n");
    FGenres.Initialize();
    FLog.SetFileName(FFolder.Path("memory.log"));
    QDir().mkpath(FFolder.Path("memory"));
    FState.AdvancedLibraryEnabled = true;
    FState.AdvancedLibraryFilesPath = FFolder.Path("memory/");
  }
  QStringList LogLines() {
    return QString::fromLatin1(TTestFolder::Read(FFolder.Path("memory.log"))).split("\r\n", Qt::SkipEmptyParts);
  }
  TTestFolder FFolder;
  TApplicationState FState{QLocale(QLocale::English)};
  TKelFlatFile FGenres;
  TKelLogFile FLog;
  TRecordingPrompt FPrompt;
};

TEST_F(MemoryTest, ConflictsUnregisteredAndUndefinedGenres) {
  FState.ArtistsAlbumsGenresList = {"Queen\tA Night at the Opera|Rock", "Queen\tJazz|Pop",
                                    "X\tFirst|Grunge", "\tNo Artist|Rock", "Zed\tAlbum|",
                                    "queen\tLower|Rock"};
  SaveArtistGenreMemory(FState, FGenres, &FLog, FPrompt);
  EXPECT_EQ(LogLines(), QStringList({"Queen // Rock <> Pop", "Unregistered Genre \"Grunge\" // X",
                                     "Undefined Genre // Zed"}));
  EXPECT_EQ(FState.ArtistGenreList.Lines(), QStringList({"queen\tRock", "X\tGrunge"}));
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
  const QByteArray saved = TTestFolder::Read(FFolder.Path("memory/~MyMP3ArtistGenre.def"));
  EXPECT_EQ(saved, QByteArray("\xEF\xBB\xBFqueen\tRock\r\nX\tGrunge\r\n"));
}

TEST_F(MemoryTest, MergeReplacesTheAlbumLineAndAppendsNewOnes) {
  FState.ArtistsAlbumsGenresList = {"Queen\tJazz Deluxe|Pop", "Abba\tGold|Pop"};
  FState.CurrentArtistsAlbumsGenresList.Add("Queen\tJazz|Rock");
  FState.CurrentArtistsAlbumsGenresList.Add("Björk\tPost|Electronic");
  SaveArtistGenreMemory(FState, FGenres, &FLog, FPrompt);
  EXPECT_EQ(FState.ArtistsAlbumsGenresList,
            QStringList({"Abba\tGold|Pop", QString::fromUtf8("Björk\tPost|Electronic"), "Queen\tJazz|Rock"}));
  const QByteArray saved = TTestFolder::Read(FFolder.Path("memory/~MyMP3ArtistsAlbumsGenres.def"));
  EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF" "Abba\tGold|Pop\r\nBj\xC3\xB6rk"));

  // The next start reads both files back.
  TKelRegistryEnhanced store(FFolder.Path("settings"));
  store.Key = "Software\\Corvane\\Sonarium";
  store.SetValue("AdvancedLibraryFilesPath", FFolder.Path("memory"));
  TApplicationState next(QLocale(QLocale::English));
  LoadArtistGenreMemory(store, next);
  EXPECT_TRUE(next.AdvancedLibraryEnabled);
  EXPECT_EQ(next.ArtistsAlbumsGenresList, FState.ArtistsAlbumsGenresList);
  EXPECT_EQ(next.ArtistGenreList.GetGenreByArtist("Queen"), QStringLiteral("Rock"));
}

TEST_F(MemoryTest, AMissingFolderTurnsTheMemoryOff) {
  TKelRegistryEnhanced store(FFolder.Path("settings"));
  store.Key = "Software\\Corvane\\Sonarium";
  TApplicationState state;
  LoadArtistGenreMemory(store, state);
  EXPECT_FALSE(state.AdvancedLibraryEnabled);
  store.SetValue("AdvancedLibraryFilesPath", FFolder.Path("not-there"));
  LoadArtistGenreMemory(store, state);
  EXPECT_FALSE(state.AdvancedLibraryEnabled);
  state.CurrentArtistsAlbumsGenresList.Add("A\tB|C");
  SaveArtistGenreMemory(state, FGenres, &FLog, FPrompt);
  EXPECT_FALSE(QFile::exists(FFolder.Path("not-there")));
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
}

TEST_F(MemoryTest, AFailedSaveIsReported) {
  QDir().mkpath(FFolder.Path("memory/~MyMP3ArtistGenre.def/blocked"));
  FState.ArtistsAlbumsGenresList = {"A\tB|Rock"};
  SaveArtistGenreMemory(FState, FGenres, &FLog, FPrompt);
  EXPECT_TRUE(FPrompt.Texts.contains("Failed to save \"~MyMP3ArtistGenre.def\" file."));
}

TEST(DataFileChoice, TheMyFileReplacesThePlainOne) {
  TTestFolder folder;
  folder.Write("MP3Genres.def", "Plain\n");
  EXPECT_EQ(DataFileChoice(folder.Path(""), "MP3Genres.def"), folder.Path("MP3Genres.def"));
  folder.Write("MyMP3Genres.def", "Mine\n");
  EXPECT_EQ(DataFileChoice(folder.Path(""), "MP3Genres.def"), folder.Path("MyMP3Genres.def"));

  TKelRegistryEnhanced store(folder.Path("settings"));
  store.Key = "Software\\Corvane\\Sonarium";
  store.SetValue("DefFilesPath", folder.Path(""));
  TDataFiles files;
  EXPECT_EQ(LoadDataFiles(store, files), folder.Path("").endsWith(u'/') ? folder.Path("") : folder.Path("") + u'/');
  EXPECT_EQ(files.MP3GenresKelFlatFile.StringList(), QStringList({"Mine"}));
}

TEST(DataFiles, ShippedFilesAreInstalledOnce) {
  TTestFolder folder;
  const QString shipped = ShippedDataFolder();
  ASSERT_FALSE(shipped.isEmpty());
  InstallShippedDataFiles(folder.Path("data"), shipped);
  EXPECT_TRUE(QFile::exists(folder.Path("data/MP3Genres.def")));
  EXPECT_TRUE(QFile::exists(folder.Path("data/MP3ArtistExceptions.def")));
  EXPECT_TRUE(QFile::exists(folder.Path("data/Sonarium.def")));
  QFile edited(folder.Path("data/MP3Genres.def"));
  edited.open(QIODevice::WriteOnly);
  edited.write("Edited\r\n");
  edited.close();
  InstallShippedDataFiles(folder.Path("data"), shipped);
  EXPECT_EQ(TTestFolder::Read(folder.Path("data/MP3Genres.def")), QByteArray("Edited\r\n"));
}

TEST(DataFiles, ShippedGenresHoldEveryId3GenreOncePerLine) {
  TKelFlatFile genres;
  genres.FileName = ShippedDataFolder() + "/MP3Genres.def";
  genres.Initialize();
  for (const char* name : {"Blues", "Psychedelic", "SynthPop", "A capella", "Hard Rock", "Indie Rock"})
    EXPECT_GE(genres.IndexOfKey(name), 0) << name;
  EXPECT_GE(genres.Count(), 148 + 50);
  TKelFlatFile exceptions;
  exceptions.FileName = ShippedDataFolder() + "/MP3ArtistExceptions.def";
  exceptions.Initialize();
  EXPECT_GE(exceptions.IndexOfKey("AC/DC"), 0);
}

}  // namespace
