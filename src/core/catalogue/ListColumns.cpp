#include "catalogue/ListColumns.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace {

TSortKey TextKey(const QString& text) { return {std::nullopt, text}; }
TSortKey NumberKey(const QString& text) { return {NumberOfText(text), text}; }

// What a row without an entry shows: nothing.
const TMP3TagData kNoTags;
const TMP3TagData& Tags(const TListRow& row) { return row.Data ? row.Data->Shown : kNoTags; }

QString NameText(const TListRow& row) { return RowCaption(row); }
QString LocationText(const TListRow& row) { return RowLocation(row); }
QString ComputedNameText(const TListRow& row) {
  return row.Data ? row.Data->ComputedMP3Name : QString();
}
QString MismatchText(const TListRow& row) {
  return row.Mismatch ? QStringLiteral("Yes") : QStringLiteral("No");
}
TSortKey MismatchKey(const TListRow& row) { return {row.Mismatch ? 1 : 0, MismatchText(row)}; }
QString ArtistText(const TListRow& row) { return Tags(row).Artist; }
QString TitleText(const TListRow& row) { return Tags(row).Title; }
QString TrackNumberText(const TListRow& row) { return Tags(row).TrackNumber; }
QString AlbumTitleText(const TListRow& row) { return Tags(row).AlbumTitle; }
QString YearText(const TListRow& row) { return Tags(row).Year; }
QString GenreText(const TListRow& row) { return Tags(row).Genre; }
QString CommentsText(const TListRow& row) { return Tags(row).Comment; }
QString CoverText(const TListRow& row) {
  return row.Data ? CoverArtText(row.Data->Shown.CoverMime) : QString();
}

template <QString (*Text)(const TListRow&)>
TSortKey ByText(const TListRow& row) {
  return TextKey(Text(row));
}

template <QString (*Text)(const TListRow&)>
TSortKey ByNumber(const TListRow& row) {
  return NumberKey(Text(row));
}

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

constexpr std::array<TListColumn, 12> kColumns = {{
    {TColumnId::Name, "Name", 200, kLeft, true, NameText, ByText<NameText>},
    {TColumnId::Location, "Location", 300, kLeft, true, LocationText, ByText<LocationText>},
    {TColumnId::ComputedMP3Name, "MP3 Name (Computed)", 300, kLeft, true, ComputedNameText,
     ByText<ComputedNameText>},
    {TColumnId::Mismatch, "Mismatch", 150, kLeft, true, MismatchText, MismatchKey},
    {TColumnId::Artist, "Artist", 200, kLeft, true, ArtistText, ByText<ArtistText>},
    {TColumnId::Title, "Title", 200, kLeft, true, TitleText, ByText<TitleText>},
    {TColumnId::TrackNumber, "Track Number", 150, kLeft, true, TrackNumberText,
     ByNumber<TrackNumberText>},
    {TColumnId::AlbumTitle, "Album Title", 200, kLeft, true, AlbumTitleText,
     ByText<AlbumTitleText>},
    {TColumnId::Year, "Year", 75, kLeft, true, YearText, ByNumber<YearText>},
    {TColumnId::Genre, "Genre", 150, kLeft, true, GenreText, ByText<GenreText>},
    {TColumnId::Comments, "Comments", 300, kLeft, true, CommentsText, ByText<CommentsText>},
    {TColumnId::CoverArt, "Cover Art", 150, kLeft, true, CoverText, ByText<CoverText>},
}};

// A column's id is its position, so that finding one costs nothing.
constexpr bool InIdOrder() {
  for (size_t i = 0; i < kColumns.size(); ++i)
    if (static_cast<size_t>(kColumns[i].Id) != i) return false;
  return true;
}
static_assert(InIdOrder());

int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

int CompareSortKeys(const TSortKey& a, const TSortKey& b, const QCollator& collator) {
  if (a.Number && b.Number) return Sign(*a.Number, *b.Number);
  return collator.compare(a.Text, b.Text);
}

std::span<const TListColumn> ListColumns() { return kColumns; }

const TListColumn& ListColumn(TColumnId id) { return kColumns[static_cast<size_t>(id)]; }

QString ColumnText(const TListRow& row, TColumnId id) { return ListColumn(id).Text(row); }

const QStringList& ListColumnCaptions() {
  static const QStringList captions = [] {
    QStringList list;
    for (const TListColumn& column : kColumns) list << QString::fromLatin1(column.Caption);
    return list;
  }();
  return captions;
}

std::optional<double> NumberOfText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  qsizetype start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  bool ok = false;
  const double value = QLocale::c().toDouble(QStringView(text).mid(start), &ok);
  if (ok) return value;
  QString plain = text;
  plain.remove(u' ');
  const double again = QLocale::c().toDouble(plain, &ok);
  return ok ? std::optional<double>(again) : std::nullopt;
}
