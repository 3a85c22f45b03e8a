#include "catalogue/MP3FileData.h"

void CopyMP3TagData(const TMP3TagData& from, TMP3TagData& to) { to = from; }

std::unique_ptr<TMP3TagData> CopyMP3TagData(const TMP3TagData* from) {
  if (from == nullptr) return nullptr;
  return std::make_unique<TMP3TagData>(*from);
}
