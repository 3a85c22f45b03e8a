#pragma once

#include "catalogue/ListColumns.h"

#include <QCollator>

#include <memory>
#include <vector>

// Sorts the list rows by a column and keeps what each column's sort worked out: the keys of its
// distinct values, with the place of each text under the collation, and which of them each row
// has. A later sort by a column none of whose rows changed reuses them, and one in the other
// direction by the column the rows are in order of only turns the rows round.
class TListSorter {
 public:
  explicit TListSorter(const QCollator& collator);
  ~TListSorter();
  TListSorter(const TListSorter&) = delete;
  TListSorter& operator=(const TListSorter&) = delete;

  // Sorts the rows by the column at that position of the column table and returns the
  // permutation applied (the old position of each new one); nothing for no such column.
  std::vector<qsizetype> Sort(TListRows& rows, int column, bool ascending);

 private:
  struct TColumnKeys;
  TColumnKeys& KeysOf(const TListRows& rows, int column, bool& kept);
  void Apply(TListRows& rows, const std::vector<qsizetype>& order);

  QCollator FCollator;
  std::vector<std::unique_ptr<TColumnKeys>> FColumns;  // by column position, made when sorted
  // The column and direction the rows were last put in order of here.
  int FOrderColumn = -1;
  bool FOrderAscending = true;
};
