#pragma once

#include "audio/AudioFacts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What intake takes from a file's bytes before any option, data file or folder has its say:
// the values of the ID3v2 tag as it holds them and the ID3v1 tag as it is stored. A browse that
// finds a file unchanged works the entry out again from these instead of reading the file.
struct TReadFacts {
  // The lead artists as the tag keeps them apart (2.4 parts them with zeros, older versions
  // with "/").
  QStringList LeadArtists;
  QString OrigArtist;
  QString Title;
  QString Album;
  QString TrackNum;
  // The year the tag's own frame gives, the other version's frame standing in; 0 for none.
  int Year = 0;
  QString ContentType;
  // The comment players show, see ShownPlainComment.
  QString PlainComment;
  std::optional<QString> CoverMime;
  // How many of the file's first bytes a write changes: what the stamp's digest covers.
  qint64 TagBytes = 0;
  // The 128 bytes of an ID3v1 tag; empty without one.
  QByteArray ID3v1Tag;
  // What the audio is, from its first frame; none when no frame was found.
  std::optional<TAudioFacts> Audio;

  bool operator==(const TReadFacts&) const = default;
};
