#include "catalogue/ListRows.h"

TListRow* TListRows::Add(TListRow row) {
  FRows.push_back(std::make_unique<TListRow>(std::move(row)));
  return FRows.back().get();
}

TListRow* TListRows::FindMP3ListItem(const TMP3FileData* entry) const {
  for (const auto& row : FRows) {
    if (row->Data == entry) return row.get();
  }
  return nullptr;
}
