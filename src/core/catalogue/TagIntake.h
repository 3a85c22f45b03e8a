#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/NameRules.h"
#include "catalogue/ReadFacts.h"
#include "fileio/FileStamp.h"

#include <QByteArrayView>
#include <QString>

class TID3ContentFrame;
class TID3Controller;
class TID3v1;
class TID3v2;
class TKelFlatFile;
class TKelLogFile;
class ILibraryOptions;
struct TID3FileBytes;

// Players keep their own data in described comments (loudness, gapless playback, CD lookup);
// those are no comment of the song's.
bool IsPlayerComment(const TID3ContentFrame& frame);
// The comment the list shows: of the comments without a description, the first, unless it is
// empty and a later one is not. None when the tag has no such comment.
TID3ContentFrame* ShownPlainComment(const TID3Controller& tag);
// What intake takes from a parsed ID3v2 tag and the file's last 128 bytes.
TReadFacts CollectReadFacts(TID3v2& v2, QByteArrayView lastBytes);

// The two tag components, opened on one file after another for the whole run.
struct TTagComponents {
  TTagComponents();
  ~TTagComponents();
  std::unique_ptr<TID3v1> ID3v1;
  std::unique_ptr<TID3v2> ID3v2;
};

// Turns an MP3 file into a catalogue entry: the values of its tags with their fallbacks,
// normalised, the name they call for and whether the file needs a fix. Never writes the file.
class TTagIntake {
 public:
  TTagIntake(TApplicationState& state, TTagComponents& tags, const TKelFlatFile& artistExceptions,
             TKelLogFile* log, const ILibraryOptions& options);
  ~TTagIntake();

  // The entry of the file (reused with EnableFind when one of that name exists), or null when
  // there is no such file. Errors of the tag components reach the caller.
  TMP3FileData* AddMP3FileToMP3FileDataList(const QString& FileName, bool EnableFind);
  // The same from the file's bytes, read beforehand (by a reader thread, say).
  TMP3FileData* AddMP3FileFromBytes(const TID3FileBytes& bytes, bool EnableFind);
  // The same from what an earlier reading of the file took from it, and its stamp then: the
  // options, data files and folder pictures of now decide the rest.
  TMP3FileData* AddMP3FileFromFacts(const QString& FileName, const TFileStamp& stamp,
                                    const TReadFacts& facts, bool EnableFind);
  // What the last reading from bytes took from the file.
  const TReadFacts& LastFacts() const { return FLastFacts; }

 private:
  struct TReading;
  void ReadArtist(TReading& r);
  void ReadTitle(TReading& r);
  void MoveFeaturing(TReading& r);
  void ReadTrackNumber(TReading& r);
  void ReadYear(TReading& r);
  void ReadGenre(TReading& r);
  void ReadComment(TReading& r);
  void ReadCoverArt(TReading& r);
  bool ChangedByCleaning(const TMP3TagData& tags) const;
  bool IsArtistException(const QString& artist) const;

  TApplicationState& FState;
  TTagComponents& FTags;
  const TKelFlatFile& FArtistExceptions;
  TKelLogFile* FLog;
  const ILibraryOptions& FOptions;
  TNameRules FRules;
  // Kept from file to file so that its buffers are allocated once.
  std::unique_ptr<TID3FileBytes> FBytes;
  TReadFacts FLastFacts;
};
