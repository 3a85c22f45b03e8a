#pragma once

#include "catalogue/ListColumns.h"

#include <QCollator>
#include <QString>

#include <vector>

// The order of positions that sorts the keys, by the merge sort of MergeOrder.
std::vector<qsizetype> SortedOrder(const std::vector<TSortKey>& keys, bool ascending,
                                   const QCollator& collator);

// Sorts the rows by the column at that position of the column table.
void SortListRows(TListRows& rows, int column, bool ascending, const QCollator& collator);

enum TFindOption { foCaseSensitive = 1, foIgnoreAccentedChars = 2 };

// A text made ready for searching: accents folded and A-Z lowered, as the options say.
QString NormaliseForFind(const QString& text, int options);
// The first row from start on of which a column's text holds the text; -1 when none does.
// Only the columns given count: a hidden column's text would find rows for no reason the user
// can see.
int FindListRow(const TListRows& rows, const QString& text, int start, int options,
                const TColumnList& columns = DefaultColumns());
