#pragma once

#include "catalogue/MP3FileData.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

// The columns after the caption (the file name) of a row of the main list.
enum TListSubItem {
  siLocation = 0,
  siComputedMP3Name,
  siMismatch,
  siArtist,
  siTitle,
  siTrackNumber,
  siAlbumTitle,
  siYear,
  siGenre,
  siComments,
  siCoverArt,
  kListSubItemCount
};

// One row of the main list. It lives in the core so that every command, from the window or
// from the command line, works on the same rows; the window only shows them.
struct TListRow {
  QString Caption;
  std::array<QString, kListSubItemCount> SubItems;
  TMP3FileData* Data = nullptr;  // the entry shown; the catalogue owns it
  bool Selected = false;
  // Whether the row needs a fix; the Mismatch column shows it. Set through TListRows so the
  // count stays right.
  bool Mismatch = false;
  // The type of the front cover the file holds, empty without one; the Cover Art column shows it.
  QString CoverMime;
};

// The path of the file a row shows: its Location and its name.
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
