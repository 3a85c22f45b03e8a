#pragma once

#include "catalogue/ListRows.h"

#include <QString>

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

inline TListRow MakeRow(const TRowValues& v) {
  TListRow row;
  row.Caption = v.Name;
  row.SubItems[siLocation] = v.Location;
  row.SubItems[siArtist] = v.Artist;
  row.SubItems[siTitle] = v.Title;
  row.SubItems[siAlbumTitle] = v.AlbumTitle;
  row.SubItems[siYear] = v.Year;
  row.SubItems[siGenre] = v.Genre;
  row.SubItems[siComments] = v.Comments;
  return row;
}
