#pragma once

#include <stdexcept>

#include "catalogue/ApplicationState.h"
#include "catalogue/ListColumns.h"

#include <QString>

#include <memory>

// The column values a test cares about; the rest stay empty.
struct TRowValues {
  QString Name;
  QString Location;
  QString Artist;
  QString Title;
  QString AlbumTitle;
  QString Year;
  QString Genre;
  QString Comments;
};

inline QString JoinedPath(const QString& location, const QString& name) {
  if (location.isEmpty()) return name;
  return location.endsWith(u'/') ? location + name : location + u'/' + name;
}

// A row of the state's list showing a new entry of its catalogue with these values, as read and
// as shown.
inline TListRow* AddRow(TApplicationState& state, const TRowValues& v) {
  auto entry = std::make_unique<TMP3FileData>();
  entry->FileName = JoinedPath(v.Location, v.Name);
  TMP3TagData& tags = entry->MP3TagData;
  tags.Artist = v.Artist;
  tags.Title = v.Title;
  tags.AlbumTitle = v.AlbumTitle;
  tags.Year = v.Year;
  tags.Genre = v.Genre;
  tags.Comment = v.Comments;
  entry->Shown = tags;
  return state.Rows.Add({state.MP3FileDataList.Add(std::move(entry))});
}

// Makes the row show text in the column: the entry's value behind it changes. The Cover Art
// column takes the MIME type alone ("No" for none).
inline void SetColumn(TListRow& row, TColumnId column, const QString& text) {
  TMP3FileData& entry = *row.Data;
  TMP3TagData& shown = entry.Shown;
  switch (column) {
    case TColumnId::Name:
      entry.FileName = JoinedPath(RowLocation(row), text);
      break;
    case TColumnId::Location:
      entry.FileName = JoinedPath(text, RowCaption(row));
      break;
    case TColumnId::ComputedMP3Name:
      entry.ComputedMP3Name = text;
      break;
    case TColumnId::Mismatch:
      row.Mismatch = text == u"Yes";
      break;
    case TColumnId::Artist:
      shown.Artist = text;
      break;
    case TColumnId::Title:
      shown.Title = text;
      break;
    case TColumnId::TrackNumber:
      shown.TrackNumber = text;
      break;
    case TColumnId::AlbumTitle:
      shown.AlbumTitle = text;
      break;
    case TColumnId::Year:
      shown.Year = text;
      break;
    case TColumnId::Genre:
      shown.Genre = text;
      break;
    case TColumnId::Comments:
      shown.Comment = text;
      break;
    case TColumnId::CoverArt:
      shown.CoverMime = text == u"No" ? std::nullopt : std::optional<QString>(text);
      break;
    case TColumnId::Integrity:
      // "OK", a problem's caption (one problem of that kind), or empty for not checked.
      entry.Integrity = {};
      if (text == u"OK") entry.Integrity.State = TIntegrityState::OK;
      for (int kind = 0; kind <= int(TAudioProblemKind::SeveralID3v1); ++kind)
        if (text == AudioProblemCaption(TAudioProblemKind(kind)))
          entry.Integrity = {TIntegrityState::Damaged, TAudioProblemKind(kind), 1};
      break;
    default:
      // The audio and file columns show typed values: a text cannot stand for them.
      throw std::logic_error("SetColumn: a column of typed values");
  }
}
