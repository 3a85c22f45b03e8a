#include "catalogue/MP3FileDataList.h"

TMP3FileData* TMP3FileDataList::Add(std::unique_ptr<TMP3FileData> entry) {
  FEntries.push_back(std::move(entry));
  return FEntries.back().get();
}

TMP3FileData* TMP3FileDataList::GetMP3FileDataFromFileName(const QString& fileName) const {
  for (const auto& entry : FEntries) {
    if (entry->FileName == fileName) return entry.get();
  }
  return nullptr;
}

void TMP3FileDataList::ClearMP3FileDataList() { FEntries.clear(); }
