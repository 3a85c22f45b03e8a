#include "catalogue/ListColumns.h"

#include "support/ListRowFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// The entry behind a row holds the values as read apart from those shown: the columns must
// show the latter.
struct TColumnCase {
  TColumnId Column;
  std::function<void(TListRow&)> Set;
  QString Text;
};

void Tags(TListRow& row, const std::function<void(TMP3TagData&)>& set) {
  set(row.Data->Shown);
  row.Data->MP3TagData = TMP3TagData();
  row.Data->MP3TagData.Artist = row.Data->MP3TagData.Title = QStringLiteral("as read");
}

const TColumnCase kColumnCases[] = {
    {TColumnId::Name, [](TListRow& r) { r.Data->FileName = "/m/a b.mp3"; }, "a b.mp3"},
    {TColumnId::Location, [](TListRow& r) { r.Data->FileName = "/m/a b.mp3"; }, "/m"},
    {TColumnId::Location, [](TListRow& r) { r.Data->FileName = "/a.mp3"; }, "/"},
    {TColumnId::ComputedMP3Name, [](TListRow& r) { r.Data->ComputedMP3Name = "A-T.mp3"; },
     "A-T.mp3"},
    {TColumnId::Mismatch, [](TListRow& r) { r.Mismatch = true; }, "Yes"},
    {TColumnId::Mismatch, [](TListRow&) {}, "No"},
    {TColumnId::Artist, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Artist = "AC/DC "; }); },
     "AC/DC "},
    {TColumnId::Title, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Title = "T"; }); }, "T"},
    {TColumnId::TrackNumber,
     [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.TrackNumber = "A1"; }); }, "A1"},
    {TColumnId::AlbumTitle,
     [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.AlbumTitle = "Jazz"; }); }, "Jazz"},
    {TColumnId::Year, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Year = "1978"; }); },
     "1978"},
    {TColumnId::Genre, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Genre = "Rock"; }); },
     "Rock"},
    {TColumnId::Comments, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Comment = "c"; }); },
     "c"},
    {TColumnId::CoverArt,
     [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.CoverMime = "image/jpeg"; }); },
     "Yes (image/jpeg)"},
    {TColumnId::CoverArt, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.CoverMime = ""; }); },
     "Yes ()"},
    {TColumnId::CoverArt, [](TListRow& r) { Tags(r, [](TMP3TagData&) {}); }, "No"},
};

TEST(ListColumns, EachColumnShowsItsValueOfTheEntry) {
  std::set<TColumnId> covered;
  for (const TColumnCase& c : kColumnCases) {
    TApplicationState state;
    TListRow& row = *AddRow(state, {.Name = "x.mp3"});
    c.Set(row);
    EXPECT_EQ(ColumnText(row, c.Column), c.Text) << ListColumn(c.Column).Caption;
    covered.insert(c.Column);
  }
  EXPECT_EQ(covered.size(), ListColumns().size()) << "every column has a case here";
}

TEST(ListColumns, TheTableIsTheListsOrderAndCaptions) {
  const QStringList captions = {"Name",         "Location",    "MP3 Name (Computed)",
                                "Mismatch",     "Artist",      "Title",
                                "Track Number", "Album Title", "Year",
                                "Genre",        "Comments",    "Cover Art"};
  EXPECT_EQ(ListColumnCaptions(), captions);
  for (size_t i = 0; i < ListColumns().size(); ++i) {
    const TListColumn& column = ListColumns()[i];
    EXPECT_EQ(size_t(column.Id), i);
    EXPECT_GT(column.Width, 0) << column.Caption;
    EXPECT_EQ(&ListColumn(column.Id), &column);
  }
}

TEST(ListColumns, ARowWithoutAnEntryShowsNothing) {
  const TListRow row;
  for (const TListColumn& column : ListColumns()) {
    const QString expected = column.Id == TColumnId::Mismatch ? QStringLiteral("No") : QString();
    EXPECT_EQ(column.Text(row), expected) << column.Caption;
  }
}

// Sort keys compare by the column's kind: the first value comes before the second.
TEST(ListColumns, SortKeysCompareByKind) {
  QCollator collator{QLocale(QLocale::English)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const struct {
    TColumnId column;
    QString first, second;
  } cases[] = {{TColumnId::TrackNumber, "2", "10"},
               {TColumnId::Year, "999", "2004"},
               {TColumnId::Year, "", "999"},
               {TColumnId::Artist, "9", "10"},
               {TColumnId::Artist, "abba", "Queen"},
               {TColumnId::Mismatch, "No", "Yes"},
               {TColumnId::CoverArt, "No", "image/jpeg"}};
  for (const auto& c : cases) {
    TApplicationState state;
    TListRow& a = *AddRow(state, {.Name = "a.mp3"});
    TListRow& b = *AddRow(state, {.Name = "b.mp3"});
    SetColumn(a, c.column, c.first);
    SetColumn(b, c.column, c.second);
    const auto key = [&](const TListRow& row) { return ColumnSortKey(ListColumn(c.column), row); };
    EXPECT_LT(CompareSortKeys(key(a), key(b), collator), 0) << c.first.toStdString();
    EXPECT_GT(CompareSortKeys(key(b), key(a), collator), 0) << c.second.toStdString();
  }
}

}  // namespace
