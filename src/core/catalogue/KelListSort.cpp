/*
 * Gives the list its row order, its sorting and its text search, all resting on the column table
 * and the sort keys built there. SortedOrder merges positions by comparing the keys already made
 * for them. SortListRows hands the sort to TListSorter. FindListRow normalises the needle and
 * every column text in the same way, so the options act alike on both sides.
 */
#include "catalogue/KelListSort.h"

#include "catalogue/ListSorter.h"
#include "catalogue/MergeOrder.h"

#include <algorithm>

std::vector<qsizetype> SortedOrder(const std::vector<TSortKey>& keys, bool ascending,
                                   const QCollator& collator) {
  // MergeOrder gets only the count and a three-way comparison of two positions; the keys are never
  // moved, so the returned positions index the caller's vector.
  return MergeOrder(static_cast<qsizetype>(keys.size()), [&](qsizetype a, qsizetype b) {
    const int c = CompareSortKeys(keys[a], keys[b], collator);
    // Descending negates the result instead of swapping the arguments, so equal keys still compare
    // as 0.
    return ascending ? c : -c;
  });
}

void SortListRows(TListRows& rows, int column, bool ascending, const QCollator& collator) {
  TListSorter(collator).Sort(rows, column, ascending);
}

QString NormaliseForFind(const QString& text, int options) {
  QString result = text;
  // Accent folding runs before lowering, so a folded capital is lowered like any other letter.
  if (options & foIgnoreAccentedChars) {
    for (QChar& c : result) {
      const char16_t u = c.unicode();
      // A fixed set of code points is replaced by plain letters; the last branch turns a few
      // quote-like marks into an apostrophe, so they match one another when this option is set.
      if (u >= 0xE0 && u <= 0xE5) c = u'a';
      else if (u == 0xE7) c = u'c';
      else if (u >= 0xE8 && u <= 0xEB) c = u'e';
      else if (u >= 0xED && u <= 0xEF) c = u'i';
      else if (u == 0xF1) c = u'n';
      else if ((u >= 0xF2 && u <= 0xF6) || u == 0xF8) c = u'o';
      else if (u == 0xF9 || u == 0xFB || u == 0xFC) c = u'u';
      else if (u >= 0xC0 && u <= 0xC5) c = u'A';
      else if (u == 0xC7) c = u'C';
      else if (u >= 0xC8 && u <= 0xCB) c = u'E';
      else if (u >= 0xCD && u <= 0xCF) c = u'I';
      else if (u == 0xD1) c = u'N';
      else if ((u >= 0xD2 && u <= 0xD6) || u == 0xD8) c = u'O';
      else if (u == 0xD9 || u == 0xDB || u == 0xDC) c = u'U';
      else if (u == 0x60 || u == 0xB4 || u == 0x2018 || u == 0x2019) c = u'\'';
    }
  }
  // Every letter that has a small form, Cyrillic and Greek as much as Latin.
  return (options & foCaseSensitive) ? result : result.toLower();
}

int FindListRow(const TListRows& rows, const QString& text, int start, int options,
                const TColumnList& columns) {
  // The needle is normalised once; each column text is normalised on each visit, since the rows
  // hold only the raw text.
  const QString needle = NormaliseForFind(text, options);
  // A negative start counts as 0; a start at or past the row count returns -1 at once.
  for (qsizetype i = std::max(start, 0); i < rows.Count(); ++i) {
    const TListRow& row = *rows.At(i);
    for (const TColumnId id : columns) {
      // An empty search text is contained in any text, so it finds the first row from start as
      // long as any column is given.
      if (NormaliseForFind(ListColumn(id).Text(row), options).contains(needle))
        return static_cast<int>(i);
    }
  }
  return -1;
}
