/*
 * Checks the list of file entries and the list rows: lookup by file name, order of intake,
 * clearing, copying tag data, and finding the row that shows an entry.
 */
#include "catalogue/ListRows.h"
#include "catalogue/MP3FileDataList.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TMP3FileData> Entry(const QString& fileName) {
  auto entry = std::make_unique<TMP3FileData>();
  entry->FileName = fileName;
  return entry;
}

TEST(MP3FileDataList, LookUpIsExactAndCaseSensitive) {
  TMP3FileDataList list;
  TMP3FileData* first = list.Add(Entry("/m/Song.mp3"));
  list.Add(Entry("/m/Other.mp3"));
  // A second entry with the same name is kept, but lookup returns the first one added.
  TMP3FileData* duplicate = list.Add(Entry("/m/Song.mp3"));
  EXPECT_EQ(list.GetMP3FileDataFromFileName("/m/Song.mp3"), first);
  EXPECT_NE(list.GetMP3FileDataFromFileName("/m/Song.mp3"), duplicate);
  // Letter case counts in the name and in its extension alike.
  EXPECT_EQ(list.GetMP3FileDataFromFileName("/m/song.mp3"), nullptr);
  EXPECT_EQ(list.GetMP3FileDataFromFileName("/m/Song.MP3"), nullptr);
  EXPECT_EQ(list.GetMP3FileDataFromFileName(""), nullptr);
}

TEST(MP3FileDataList, KeepsOrderOfIntakeAndClears) {
  TMP3FileDataList list;
  for (const char* name : {"/b.mp3", "/a.mp3", "/c.mp3"}) list.Add(Entry(name));
  QStringList names;
  for (const auto& entry : list) names << entry->FileName;
  EXPECT_EQ(names, QStringList({"/b.mp3", "/a.mp3", "/c.mp3"}));
  list.ClearMP3FileDataList();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetMP3FileDataFromFileName("/a.mp3"), nullptr);
}

TEST(CopyMP3TagData, CopiesEveryField) {
  TMP3TagData from{"Artist", "Title", "3", "Album", "1999", "Rock", "Note", "No"};
  TMP3TagData to;
  CopyMP3TagData(from, to);
  EXPECT_EQ(to, from);
  // The pointer form returns a new copy owned by the caller, and null for a null source.
  const std::unique_ptr<TMP3TagData> created = CopyMP3TagData(&from);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(*created, from);
  EXPECT_EQ(CopyMP3TagData(nullptr), nullptr);
}

TEST(ListRows, FindMP3ListItemFindsTheFirstRowShowingTheEntry) {
  TMP3FileData a, b, c;
  TListRows rows;
  rows.Add({&a, false});
  // Two rows show b: the search returns the earlier one, and null for an entry no row shows or for
  // a null entry.
  TListRow* firstB = rows.Add({&b, false});
  rows.Add({&b, false});
  EXPECT_EQ(rows.FindMP3ListItem(&b), firstB);
  EXPECT_EQ(rows.FindMP3ListItem(&c), nullptr);
  EXPECT_EQ(rows.FindMP3ListItem(nullptr), nullptr);
}

}  // namespace
