#pragma once

#include "catalogue/MP3FileData.h"

#include <memory>
#include <vector>

// The catalogue: entries in order of intake, owned here. No index: the same file may appear
// more than once (browsing and playlists never look for an existing entry).
class TMP3FileDataList {
 public:
  TMP3FileDataList() = default;
  TMP3FileDataList(const TMP3FileDataList&) = delete;
  TMP3FileDataList& operator=(const TMP3FileDataList&) = delete;

  TMP3FileData* Add(std::unique_ptr<TMP3FileData> entry);
  qsizetype Count() const { return static_cast<qsizetype>(FEntries.size()); }
  bool IsEmpty() const { return FEntries.empty(); }
  TMP3FileData* At(qsizetype index) const { return FEntries.at(index).get(); }

  // The first entry whose FileName equals fileName exactly (letter case counts), or null.
  TMP3FileData* GetMP3FileDataFromFileName(const QString& fileName) const;

  // Frees every entry. Rows that show these entries must be gone before this runs.
  void ClearMP3FileDataList();

  auto begin() const { return FEntries.begin(); }
  auto end() const { return FEntries.end(); }

 private:
  std::vector<std::unique_ptr<TMP3FileData>> FEntries;
};
