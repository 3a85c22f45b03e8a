#pragma once

#include "catalogue/ListRows.h"

#include <QCollator>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// The columns of the main list, in the order the list shows them.
enum class TColumnId {
  Name,
  Location,
  ComputedMP3Name,
  Mismatch,
  Artist,
  Title,
  TrackNumber,
  AlbumTitle,
  Year,
  Genre,
  Comments,
  CoverArt,
  Duration,
  Bitrate,
  AudioMode,
  SampleRate,
  Channels,
  Encoder,
  FileSize,
  Modified,
  Integrity,
};

// What a column sorts its rows by, worked out once per row: two dates or times compare as such,
// else two numbers as numbers, else two dotted numbers ("10.0.0.1") by their parts, else the
// texts under the collation.
struct TSortKey {
  std::optional<double> Date;
  std::optional<double> Number;
  std::optional<double> Dotted;
  QString Text;
};
TSortKey MakeSortKey(const QString& text);
int CompareSortKeys(const TSortKey& a, const TSortKey& b, const QCollator& collator);

// One column of the main list. The view, the CSV export, the sort and the search all read this
// table, so a column is added here and nowhere else.
struct TListColumn {
  TColumnId Id;
  const char* Caption;
  int Width;  // pixels, until the user changes it
  Qt::Alignment Alignment;
  bool ShownByDefault;
  QString (*Text)(const TListRow& row);
  // Null for a column that sorts by the text it shows, whose keys a sort then works out once
  // per distinct text; else the key of a row, for a column that sorts by a value of its own.
  TSortKey (*SortKey)(const TListRow& row);
};
// The key a row sorts by in the column.
TSortKey ColumnSortKey(const TListColumn& column, const TListRow& row);

// Every column, in list order: a column's position is its index in the view and in the CSV.
std::span<const TListColumn> ListColumns();
const TListColumn& ListColumn(TColumnId id);
QString ColumnText(const TListRow& row, TColumnId id);
// The column captions of the main list, in column order.
const QStringList& ListColumnCaptions();

// The columns a list shows, in the order it shows them.
using TColumnList = QList<TColumnId>;
// The columns shown until the user chooses others.
const TColumnList& DefaultColumns();
const TColumnList& AllColumns();
// A column's name where the user writes one (the command line, the settings): its caption
// without letter case, spaces and punctuation, so "Track Number", "track-number" and
// "tracknumber" all name the same column.
QString ColumnName(TColumnId id);
std::optional<TColumnId> ColumnOfName(const QString& name);
// A list of column names parted by commas, or "all". Nothing when a name is unknown; unknown
// then holds it.
std::optional<TColumnList> ParseColumnList(const QString& text, QString* unknown = nullptr);
// The names of the columns parted by commas, as ParseColumnList reads them back.
QString ColumnListText(const TColumnList& columns);

// A text that holds a number in the program's number format (a "." before the decimals, spaces
// between thousands), or none.
std::optional<double> NumberOfText(const QString& text);
