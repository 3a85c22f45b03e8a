#pragma once

#include "id3/ID3FrameIDs.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TID3Controller;
class TID3v1;
class TID3v2;
class TMP3TagData;

// The parts of a fix that change single frames of the ID3v2 tag while keeping what the tag
// already says beyond the values of the row.

// The date with another year and no time of day; 29 February moved to a common year becomes
// 28 February.
QDateTime ChangeYear(const QDateTime& ADateTime, int NewYear);
void RemoveAllFramesByID(TID3Controller& AController, TID3FrameID FrameID);
void SetFirstOfList(QStringList& Strings, const QString& S);

// Frames of another tag version than the one written become their counterparts in the written
// version; a counterpart the tag already holds wins.
void ConvertFramesToWriteVersion(TID3v2& tag);

// The year in the year frame of the written version. A recording time keeps its precision
// (and its month and day); a new one holds the year alone. An empty year removes the
// recording time.
void SetRecordingYear(TID3v2& tag, const QString& year);

// The track number with the total of the old text ("3/10"); without a number, "0" alone.
QString TrackWithTotal(const QString& oldTrack, const QString& number);

// The lead artists: the given pieces in the first places when there are any (an artist of the
// exceptions list such as "AC/DC" written as separate values), else the artist as the first
// value; further values the tag holds are kept.
void SetLeadArtists(TID3v2& tag, const QString& artist, const QStringList& pieces);

// Title, track number, album, year and genre as the fix and the Properties dialog write them
// into both tags: the ID3v2 track keeps its total, the year its precision, the genre list its
// further values.
void WriteCommonValues(TID3v1& v1, TID3v2& v2, const QString& title, const QString& track,
                       const QString& album, const QString& year, const QString& genre);
// Each of the values above alone, into both tags.
void WriteTitle(TID3v1& v1, TID3v2& v2, const QString& title);
void WriteTrack(TID3v1& v1, TID3v2& v2, const QString& track);
void WriteAlbum(TID3v1& v1, TID3v2& v2, const QString& album);
void WriteYear(TID3v1& v1, TID3v2& v2, const QString& year);
void WriteGenre(TID3v1& v1, TID3v2& v2, const QString& genre);

// The genre as the first value of the genre list, the further values kept.
void SetFirstGenre(TID3v2& tag, const QString& genre);

// The comment without a description gets the text and goes before the other comments, which
// are kept.
void SetPlainComment(TID3v2& tag, const QString& text);

// A file without an ID3v2 tag gets one that starts with the values its row shows, so that an
// edit which creates the tag does not leave a tag holding the edited value alone. A tag that
// exists is left as it is.
void SeedNewID3v2(TID3v2& tag, const TMP3TagData& shown);
