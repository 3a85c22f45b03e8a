#pragma once

#include "catalogue/MP3FileData.h"

#include <QString>

#include <memory>
#include <vector>

// One row of the main list: which entry it shows and how. It lives in the core so that every
// command, from the window or from the command line, works on the same rows; the window only
// shows them. The texts it shows are worked out from the entry by the column table when asked
// for, so a row costs a few bytes however long the values are.
struct TListRow {
  TMP3FileData* Data = nullptr;  // the entry shown; the catalogue owns it
  bool Selected = false;
  // Whether the row needs a fix; the Mismatch column shows it. Set through TListRows so the
  // count stays right.
  bool Mismatch = false;
};

// The file's name, its folder and the two joined; empty for a row without an entry.
QString RowCaption(const TListRow& row);
QString RowLocation(const TListRow& row);
QString RowFilePath(const TListRow& row);

class TListRows {
 public:
  TListRow* Add(TListRow row);
  qsizetype Count() const { return static_cast<qsizetype>(FRows.size()); }
  TListRow* At(qsizetype index) const { return FRows.at(index).get(); }
  void Clear() {
    FRows.clear();
    FMismatchCount = 0;
  }
  // The rows that need a fix, as the status bar counts them.
  int MismatchCount() const { return FMismatchCount; }
  void SetMismatch(TListRow* row, bool mismatch);

  // The first row that shows entry, or null.
  TListRow* FindMP3ListItem(const TMP3FileData* entry) const;
  qsizetype IndexOf(const TListRow* row) const;
  // Deletes a row (its entry stays in the catalogue).
  void Remove(const TListRow* row);
  // Puts the rows in the order of the given old positions (a permutation).
  void Reorder(const std::vector<qsizetype>& order);

 private:
  // Rows are held by pointer so that a handle stays valid while the list is re-sorted.
  std::vector<std::unique_ptr<TListRow>> FRows;
  int FMismatchCount = 0;
};
