#pragma once

#include "catalogue/ListRows.h"

#include <QCollator>
#include <QString>

#include <optional>

// How a list text compares when sorting: as a date or time, a number, four dotted numbers, or
// text. Worked out once per text, so a sort of 100,000 rows does not parse inside comparisons.
struct TSortKey {
  std::optional<double> Date;    // days since 1899-12-30, with the time as a fraction
  std::optional<double> Number;
  std::optional<double> Dotted;  // a.b.c.d weighted by 10^9, 10^6, 10^3, 1
  QString Text;
};

TSortKey MakeSortKey(const QString& text);
// Dates before numbers before dotted numbers; texts of different kinds compare as text.
int CompareSortKeys(const TSortKey& a, const TSortKey& b, const QCollator& collator);

// The text of column 0 (caption) or of column k (sub-item k - 1).
const QString& ColumnText(const TListRow& row, int column);

// Sorts the rows by a column with a merge sort that stays within the rows whatever the
// comparison answers (it is not always transitive across kinds of text).
void SortListRows(TListRows& rows, int column, bool ascending, const QCollator& collator);

enum TFindOption { foCaseSensitive = 1, foIgnoreAccentedChars = 2 };

// A text made ready for searching: accents folded and A-Z lowered, as the options say.
QString NormaliseForFind(const QString& text, int options);
// The first row from start on whose caption or a sub-item holds the text; -1 when none does.
int FindListRow(const TListRows& rows, const QString& text, int start, int options);
