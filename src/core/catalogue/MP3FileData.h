#pragma once

#include "fileio/FileStamp.h"

#include <QString>

#include <memory>

// The tag values of one catalogue entry; an empty text means "no value".
class TMP3TagData {
 public:
  QString Artist;
  QString Title;
  QString TrackNumber;
  QString AlbumTitle;
  QString Year;
  QString Genre;
  QString Comment;
  QString CoverArt;

  bool operator==(const TMP3TagData&) const = default;
};

// One catalogue entry: a file, the values read from it, and what its name should be.
class TMP3FileData {
 public:
  QString FileName;  // full path; identifies the entry, compared case-sensitively
  QString ComputedMP3Name;
  bool MP3Mismatch = false;
  TMP3TagData MP3TagData;  // owned: freed with the entry
  QString MyMP3Genre;
  // The file as its values were read, so that a write can tell whether it changed since.
  TFileStamp ReadStamp;
};

void CopyMP3TagData(const TMP3TagData& from, TMP3TagData& to);
// Copies into a new record; nothing to copy from gives nothing.
std::unique_ptr<TMP3TagData> CopyMP3TagData(const TMP3TagData* from);
