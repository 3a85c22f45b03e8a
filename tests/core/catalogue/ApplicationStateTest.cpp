#include "catalogue/ApplicationState.h"
#include "catalogue/ListColumns.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplicationState, StartsEmptyWithFlagsDown) {
  const TApplicationState state;
  EXPECT_TRUE(state.MP3FileDataList.IsEmpty());
  EXPECT_TRUE(state.ArtistsAlbumsGenresList.isEmpty());
  EXPECT_EQ(state.ArtistGenreList.Count(), 0);
  EXPECT_EQ(state.CurrentArtistsAlbumsGenresList.Count(), 0);
  EXPECT_EQ(state.MismatchCount(), 0);
  EXPECT_FALSE(state.Flags.Processing);
  EXPECT_FALSE(state.Flags.StopRequested);
  EXPECT_FALSE(state.AdvancedLibraryEnabled);
}

TEST(ApplicationState, ClearCatalogueRemovesRowsWithTheirEntries) {
  TApplicationState state;
  auto entry = std::make_unique<TMP3FileData>();
  TMP3FileData* shown = state.MP3FileDataList.Add(std::move(entry));
  TListRow* row = state.Rows.Add({shown, true});
  state.Rows.SetMismatch(row, true);
  ASSERT_EQ(state.MismatchCount(), 1);
  state.ClearCatalogue();
  EXPECT_EQ(state.Rows.Count(), 0);
  EXPECT_TRUE(state.MP3FileDataList.IsEmpty());
  EXPECT_EQ(state.MismatchCount(), 0);
}

TEST(ApplicationState, CurrentAssociationsKeepOneLinePerArtistAlbumGenre) {
  TApplicationState state(QLocale(QLocale::English));
  auto& current = state.CurrentArtistsAlbumsGenresList;
  current.Add(ArtistAlbumGenreLine("Queen", "Jazz", "Rock"));
  current.Add(ArtistAlbumGenreLine("Queen", "Jazz", "Rock"));
  current.Add(ArtistAlbumGenreLine("queen", "JAZZ", "rock"));
  ASSERT_EQ(current.Count(), 1);
  EXPECT_EQ(current.At(0), QStringLiteral("Queen\tJazz|Rock"));
}

TEST(ApplicationState, TheRowsKeepTheirMismatchCount) {
  TApplicationState state;
  TListRow* a = state.Rows.Add({nullptr, false, true});
  TListRow* b = state.Rows.Add({nullptr, false, false});
  EXPECT_EQ(state.MismatchCount(), 1);
  state.Rows.SetMismatch(b, true);
  state.Rows.SetMismatch(b, true);
  EXPECT_EQ(state.MismatchCount(), 2);
  EXPECT_EQ(ColumnText(*b, TColumnId::Mismatch), QStringLiteral("Yes"));
  state.Rows.Remove(a);
  EXPECT_EQ(state.MismatchCount(), 1);
  state.Rows.SetMismatch(b, false);
  EXPECT_EQ(state.MismatchCount(), 0);
  EXPECT_EQ(ColumnText(*b, TColumnId::Mismatch), QStringLiteral("No"));
}

}  // namespace
