#include "catalogue/ListRows.h"

#include "components/KelCommonUnit.h"

QString RowCaption(const TListRow& row) {
  return row.Data ? ExtractFileName(row.Data->FileName) : QString();
}

QString RowLocation(const TListRow& row) {
  return row.Data ? ExtractFileDir(row.Data->FileName) : QString();
}

QString RowFilePath(const TListRow& row) {
  const QString location = RowLocation(row);
  const QString caption = RowCaption(row);
  return location.endsWith(u'/') ? location + caption : location + u'/' + caption;
}

TListRow* TListRows::Add(TListRow row) {
  if (row.Mismatch) ++FMismatchCount;
  FRows.push_back(std::make_unique<TListRow>(std::move(row)));
  return FRows.back().get();
}

void TListRows::SetMismatch(TListRow* row, bool mismatch) {
  if (row->Mismatch != mismatch) FMismatchCount += mismatch ? 1 : -1;
  row->Mismatch = mismatch;
}

TListRow* TListRows::FindMP3ListItem(const TMP3FileData* entry) const {
  for (const auto& row : FRows) {
    if (row->Data == entry) return row.get();
  }
  return nullptr;
}

qsizetype TListRows::IndexOf(const TListRow* row) const {
  for (size_t i = 0; i < FRows.size(); ++i) {
    if (FRows[i].get() == row) return static_cast<qsizetype>(i);
  }
  return -1;
}

void TListRows::Reorder(const std::vector<qsizetype>& order) {
  std::vector<std::unique_ptr<TListRow>> sorted;
  sorted.reserve(FRows.size());
  for (const qsizetype i : order) sorted.push_back(std::move(FRows[i]));
  FRows.swap(sorted);
}

void TListRows::Remove(const TListRow* row) {
  const qsizetype at = IndexOf(row);
  if (at < 0) return;
  if (row->Mismatch) --FMismatchCount;
  FRows.erase(FRows.begin() + at);
}
