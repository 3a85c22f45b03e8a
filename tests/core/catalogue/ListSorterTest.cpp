/*
 * Checks the list sorter against a reference order. Rows get mixed values in one column, each
 * row's sort key is taken from the table, and SortedOrder orders those keys; the sorter must
 * reorder the rows the same way, ties included. Further tests cover ties kept in order under the
 * collation, and stored keys that follow rows changed, added or removed between calls. They also
 * check that unchanged rows are only reversed for the other direction, and what permutation Sort
 * returns.
 */
#include "catalogue/KelListSort.h"
#include "catalogue/ListSorter.h"
#include "support/ListRowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Case-insensitive, so texts that differ only in letter case tie, which the tie-order tests need.
QCollator Collator(const QLocale& locale) {
  QCollator collator{locale};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

// Values of every kind a column can hold, with texts that differ only in letter case or accent,
// repeats, and numbers next to texts (which compare in a circle).
const QStringList kValues = {"ABBA",
                             "abba",
                             "Abba",
                             "10",
                             "9",
                             "1 000",
                             "-2.5",
                             "2004-05-12",
                             "1999-12-31 10:20:30",
                             "10:20",
                             "1.2.3.4",
                             "9.255.0.1",
                             "",
                             QString::fromUtf8("Éric"),
                             "eric",
                             "Eric",
                             "zeta",
                             "Zeta",
                             "_under",
                             "a1",
                             "A10",
                             "nan",
                             "inf",
                             "Yes (image/png)",
                             "No",
                             "Yes",
                             "1e3"};

// The columns of typed values take values of their own kinds, with repeats and rows without one.
void SetTyped(TListRow& row, TColumnId column, int i) {
  TMP3FileData& entry = *row.Data;
  if (column == TColumnId::Integrity) {
    // Cycles through states, problem kinds and a count of 1 or 2; i = 5 gives state 2, kind 1,
    // count 2.
    entry.Integrity = {TIntegrityState(i % 3), TAudioProblemKind(i % 4), i % 2 + 1};
  } else if (column == TColumnId::FileSize || column == TColumnId::Modified) {
    // Every fifth value gets size -1, a row without a size. The rest are multiples of 100000 below
    // 1300000; i = 1 gives 7919 % 13 = 2, so 200000. Times below are 0 to 16 hours after the
    // epoch, in nanoseconds.
    entry.ReadStamp.Size = i % 5 == 0 ? -1 : (i * 7919) % 13 * 100000;
    entry.ReadStamp.Modified = qint64((i * 31) % 17) * 3600 * 1000000000LL;
  } else if (i % 6 != 0) {
    TAudioFacts audio;
    audio.DurationMs = (i * 7) % 11 * 15000;
    audio.Bitrate = 32 * ((i * 5) % 9 + 1);
    audio.Mode = TAudioMode(i % 3);
    audio.SampleRate = i % 2 ? 44100 : 22050;
    audio.Channels = TAudioChannels(i % 4);
    // The encoder takes the same mixed texts as the text columns.
    audio.Encoder = kValues[i % kValues.size()];
    entry.Audio = audio;
  }
}

// A list whose rows hold values of kValues in the column, in a scrambled order.
void Fill(TApplicationState& state, TColumnId column, int count) {
  // (i * 7 + i / 5) % 27 scrambles which value each row gets; i = 5 gives 36 % 27 = 9, "10:20".
  // With 200 rows over 27 values, most values repeat.
  for (int i = 0; i < count; ++i) {
    TListRow& row = *AddRow(state, {.Name = QStringLiteral("%1.mp3").arg(i)});
    // Columns from Duration on take typed values and the rest take texts, which relies on every
    // typed column following the text ones in the enum.
    if (column >= TColumnId::Duration)
      SetTyped(row, column, (i * 7 + i / 5) % kValues.size());
    else
      SetColumn(row, column, kValues[(i * 7 + i / 5) % kValues.size()]);
  }
}

std::vector<const TListRow*> RowsOf(const TListRows& rows) {
  std::vector<const TListRow*> list;
  for (qsizetype i = 0; i < rows.Count(); ++i) list.push_back(rows.At(i));
  return list;
}

// The order the keys give when every pair of rows is compared in full: what the sorter's ranks
// and shortcuts have to give too, ties and all.
std::vector<const TListRow*> ComparedInFull(const TListRows& rows, TColumnId column, bool ascending,
                                            const QCollator& collator) {
  // Keys are taken from the table afresh for each row, apart from anything the sorter has stored.
  std::vector<TSortKey> keys;
  for (qsizetype i = 0; i < rows.Count(); ++i)
    keys.push_back(ColumnSortKey(ListColumn(column), *rows.At(i)));
  std::vector<const TListRow*> list;
  // SortedOrder gives row indices in key order; the rows at those indices are the expected order.
  for (const qsizetype at : SortedOrder(keys, ascending, collator)) list.push_back(rows.At(at));
  return list;
}

TEST(ListSorter, GivesTheOrderOfComparingEveryPairInFull) {
  // Both locales, every column of the table and both directions, each on 200 fresh rows.
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English)}) {
    const QCollator collator = Collator(locale);
    for (const TListColumn& column : ListColumns()) {
      for (const bool ascending : {true, false}) {
        TApplicationState state;
        Fill(state, column.Id, 200);
        const auto expected = ComparedInFull(state.Rows, column.Id, ascending, collator);
        TListSorter(collator).Sort(state.Rows, int(column.Id), ascending);
        EXPECT_EQ(RowsOf(state.Rows), expected)
            << column.Caption << (ascending ? " up, " : " down, ") << locale.name().toStdString();
      }
    }
  }
}

TEST(ListSorter, TextsOnlyOrderedByTheCollationKeepTiesInTheirOrder) {
  // In the C locale "" and "_" sort before letters. In English "á" does not tie with "a" and
  // follows "A". "a" and "A" tie and keep their input order (positions 2 and 4), as they do in the
  // C case (positions 2 and 3).
  const struct {
    QLocale locale;
    QStringList values, sorted;
  } cases[] = {
      {QLocale::c(), {"b", "B", "a", "A", "_", ""}, {"", "_", "a", "A", "b", "B"}},
      {QLocale(QLocale::English),
       {"b", "B", "a", QString::fromUtf8("á"), "A"},
       {"a", "A", QString::fromUtf8("á"), "b", "B"}},
  };
  for (const auto& c : cases) {
    TApplicationState state;
    for (const QString& value : c.values)
      SetColumn(*AddRow(state, {.Name = "x.mp3"}), TColumnId::Artist, value);
    TListSorter(Collator(c.locale)).Sort(state.Rows, int(TColumnId::Artist), true);
    QStringList sorted;
    for (const TListRow* row : RowsOf(state.Rows)) sorted << ColumnText(*row, TColumnId::Artist);
    EXPECT_EQ(sorted, c.sorted) << c.locale.name().toStdString();
  }
}

// The kept keys must follow every change of a row: its value, rows coming and going, and the
// rows moved by sorting another column.
TEST(ListSorter, KeptKeysFollowChangedRows) {
  const QCollator collator = Collator(QLocale(QLocale::English));
  TApplicationState state;
  Fill(state, TColumnId::Artist, 60);
  for (qsizetype i = 0; i < state.Rows.Count(); ++i)
    SetColumn(*state.Rows.At(i), TColumnId::Year, QString::number(1990 + i % 13));
  // One sorter serves every step, so the keys it stores in one call must follow the changes made
  // before the next.
  TListSorter sorter(collator);
  const auto expectSorted = [&](TColumnId column, bool ascending, const char* after) {
    const auto expected = ComparedInFull(state.Rows, column, ascending, collator);
    sorter.Sort(state.Rows, int(column), ascending);
    EXPECT_EQ(RowsOf(state.Rows), expected) << after;
  };
  expectSorted(TColumnId::Artist, true, "the first sort");
  // The first row's artist changes after the sorter has stored a key for it.
  SetColumn(*state.Rows.At(0), TColumnId::Artist, "zzz new");
  expectSorted(TColumnId::Artist, true, "a value changed");
  expectSorted(TColumnId::Year, true, "another column");
  expectSorted(TColumnId::Artist, false, "back, rows moved by the other column");
  SetColumn(*AddRow(state, {.Name = "late.mp3"}), TColumnId::Artist, "aaa first");
  expectSorted(TColumnId::Artist, true, "a row added");
  // Removing a row shifts the index of every row after it.
  state.Rows.Remove(state.Rows.At(3));
  SetColumn(*state.Rows.At(5), TColumnId::Name, "renamed.mp3");
  expectSorted(TColumnId::Name, true, "a row removed, a file renamed");
  state.Rows.SetMismatch(state.Rows.At(7), true);
  expectSorted(TColumnId::Mismatch, true, "a row marked");
  state.Rows.SetMismatch(state.Rows.At(7), false);
  // The mark moves to another row, so the count of marked rows stays the same; only the sort keys
  // of the two rows concerned change.
  state.Rows.SetMismatch(state.Rows.At(1), true);
  expectSorted(TColumnId::Mismatch, true, "a row marked instead");
}

// Unchanged rows in one column's order are only turned round for the other direction, ties
// included; once a row has changed they are sorted again, ties in their order.
TEST(ListSorter, TheOtherDirectionTurnsUnchangedRowsRound) {
  const QCollator collator = Collator(QLocale::c());
  TApplicationState state;
  for (const char* artist : {"b", "a", "B", "c", "A"})
    SetColumn(*AddRow(state, {.Name = "x.mp3"}), TColumnId::Artist, artist);
  TListSorter sorter(collator);
  const auto artists = [&] {
    QStringList list;
    for (const TListRow* row : RowsOf(state.Rows)) list << ColumnText(*row, TColumnId::Artist);
    return list;
  };
  sorter.Sort(state.Rows, int(TColumnId::Artist), true);
  EXPECT_EQ(artists(), QStringList({"a", "A", "b", "B", "c"}));
  // Sort returns, for each new position, the position the row held before; reversing five rows
  // gives 4, 3, 2, 1, 0.
  const std::vector<qsizetype> turned = sorter.Sort(state.Rows, int(TColumnId::Artist), false);
  // Ties are turned round as well: "B" now precedes "b" and "A" precedes "a".
  EXPECT_EQ(artists(), QStringList({"c", "B", "b", "A", "a"}));
  EXPECT_EQ(turned, std::vector<qsizetype>({4, 3, 2, 1, 0}));
  // Row 0 holds "c" at this point. Changing it to "C" makes the next sort order the rows afresh,
  // with ties in their current order: "A" before "a" and "B" before "b", as the descending order
  // left them.
  SetColumn(*state.Rows.At(0), TColumnId::Artist, "C");
  sorter.Sort(state.Rows, int(TColumnId::Artist), true);
  EXPECT_EQ(artists(), QStringList({"A", "a", "B", "b", "C"}));
}

TEST(ListSorter, ThePermutationMovesEveryRowOnce) {
  TApplicationState state;
  Fill(state, TColumnId::Title, 50);
  const auto before = RowsOf(state.Rows);
  const std::vector<qsizetype> order =
      TListSorter(Collator(QLocale::c())).Sort(state.Rows, int(TColumnId::Title), true);
  ASSERT_EQ(order.size(), before.size());
  // order[at] indexes the rows as they stood before sorting.
  for (size_t at = 0; at < order.size(); ++at)
    EXPECT_EQ(state.Rows.At(qsizetype(at)), before[order[at]]);
  // A column index the table lacks gives an empty permutation.
  EXPECT_TRUE(TListSorter(Collator(QLocale::c())).Sort(state.Rows, 99, true).empty());
}

}  // namespace
