#pragma once

#include "audio/AudioFacts.h"
#include "audio/AudioCheck.h"
#include "fileio/FileStamp.h"

class TTextPool;

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The tag values of one catalogue entry; an empty text means "no value".
class TMP3TagData {
 public:
  QString Artist;
  QString Title;
  // As the tag gives it, normally a plain number but a tag may hold any text ("A1"): the fix
  // writes it back as it is.
  QString TrackNumber;
  QString AlbumTitle;
  QString Year;
  QString Genre;
  QString Comment;
  // The MIME type of the front cover the file holds; none without a front cover.
  std::optional<QString> CoverMime;

  bool operator==(const TMP3TagData&) const = default;
};

// Why an entry needs a fix. Intake works them out; the list shows that there are any.
enum TMismatchCause : std::uint8_t {
  mcName = 1,        // the file name differs from the one its values call for
  mcFallback = 2,    // a value came from the ID3v1 tag or the file name
  mcNormalised = 4,  // a value had to be cut, cleaned or moved
  mcGenre = 8,       // the genre is not the one remembered for the artist
  mcCoverArt = 16,   // a folder picture waits to be embedded
};

// What the last check of every frame found in a file's audio.
enum class TIntegrityState : std::uint8_t { NotChecked, OK, Damaged };
struct TIntegrity {
  TIntegrityState State = TIntegrityState::NotChecked;
  TAudioProblemKind FirstProblem = TAudioProblemKind::Unreadable;  // when damaged
  qint64 Problems = 0;  // those the check kept and those it only counted

  bool operator==(const TIntegrity&) const = default;
};

// One catalogue entry: a file, the values read from it, and what its name should be.
class TMP3FileData {
 public:
  QString FileName;  // full path; identifies the entry, compared case-sensitively
  QString ComputedMP3Name;
  std::uint8_t MismatchCauses = 0;  // TMismatchCause bits
  bool MP3Mismatch() const { return MismatchCauses != 0; }
  // The values as normalised: what the fix wrote or intake read, and what names are made of.
  TMP3TagData MP3TagData;  // owned: freed with the entry
  // The values the list shows and every command starts from: those of MP3TagData when the
  // entry was last shown, then as the user's edits left them (the fix shows the artist as the
  // user typed it and cleans only what it writes).
  TMP3TagData Shown;
  // The count of tracks the tag gives after the track number ("3/12"), 0 without one.
  int TrackTotal = 0;
  QString MyMP3Genre;
  // The file as its values were read, so that a write can tell whether it changed since.
  TFileStamp ReadStamp;
  // What the audio is, read with the tag; none when its first bytes hold no MPEG frame. A write
  // changes the tags only, so it stays true after one.
  std::optional<TAudioFacts> Audio;
  // Unknown again whenever the file is read anew: whatever changed it may have changed the audio.
  TIntegrity Integrity;
};

// Whether the list marks the entry as needing a fix: its causes, and its name as it is now.
bool NeedsFix(const TMP3FileData& entry);
// The Cover Art column: "Yes (image/jpeg)", or "No" without a front cover.
QString CoverArtText(const std::optional<QString>& mime);

void CopyMP3TagData(const TMP3TagData& from, TMP3TagData& to);
// Copies into a new record; nothing to copy from gives nothing.
std::unique_ptr<TMP3TagData> CopyMP3TagData(const TMP3TagData* from);

// Makes the values that many entries share (artist, album, year, genre, track, comment, cover
// type) share one copy each through the pool; titles are the entry's own and stay so.
void ShareTagTexts(TMP3TagData& tags, TTextPool& pool);
