/*
 * Holds the fixed table of the list's columns: for each, an id, a caption, whether it is shown by
 * default, a function giving a row's text and an optional function giving its sort key. When a
 * column has no key function, its key comes from its text, which is read as a date, a number and a
 * dotted value at once. CompareSortKeys uses the first of these that both sides hold and otherwise
 * falls back to the collator. Columns are found by id as a direct index into the table. They are
 * found by name through a key of lowered letters and digits, which also reads and writes
 * comma-separated column lists.
 */
#include "catalogue/ListColumns.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <array>

namespace {

// Day zero of DateValue: 1900-01-01 gives 2 whole days.
const QDate kBaseDate(1899, 12, 30);

std::optional<QDate> ParseDate(const QString& text) {
  const QStringList parts = text.split(u'-');
  if (parts.size() != 3) return std::nullopt;
  bool ok[3] = {};
  int year = parts[0].trimmed().toInt(&ok[0]);
  const int month = parts[1].toInt(&ok[1]), day = parts[2].toInt(&ok[2]);
  if (!ok[0] || !ok[1] || !ok[2]) return std::nullopt;
  // A year of one or two digits is widened: "99" gives 1999, "7" and "49" give 2007 and 2049.
  if (parts[0].trimmed().size() <= 2) year += year < 50 ? 2000 : 1900;
  // QDate rejects a day the month lacks, so "2023-02-30" yields no date.
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<double> ParseTime(const QString& text) {
  const QStringList parts = text.trimmed().split(u':');
  // Two parts leave the seconds at 0; the result is a fraction of a day, so "12:00" gives 0.5.
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  int values[3] = {};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    bool ok = false;
    values[i] = parts[i].toInt(&ok);
    if (!ok || parts[i].isEmpty()) return std::nullopt;
  }
  const QTime time(values[0], values[1], values[2]);
  if (!time.isValid()) return std::nullopt;
  return time.msecsSinceStartOfDay() / 86400000.0;
}

// Days since the program's base date, with the time of day as the fraction.
std::optional<double> DateValue(const QString& text) {
  const qsizetype dates = text.count(u'-'), times = text.count(u':');
  std::optional<double> value;
  // The counts of '-' and ':' and the length pick the shape: date and time, date alone, or time
  // alone. "1900-01-01 12:00" gives 2 + 0.5 = 2.5.
  if ((times == 1 || times == 2) && dates == 2 && text.size() < 23) {
    const QString trimmed = text.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    // Dashes and colons without a space between them are not taken as a date.
    if (space < 0) return std::nullopt;
    const auto date = ParseDate(trimmed.left(space));
    const auto time = ParseTime(trimmed.mid(space + 1));
    if (date && time) value = kBaseDate.daysTo(*date) + *time;
  } else if (dates == 2 && text.size() <= 10) {
    if (const auto date = ParseDate(text)) value = double(kBaseDate.daysTo(*date));
  } else if ((times == 1 || times == 2) && text.size() < 12) {
    value = ParseTime(text);
  }
  // A value of exactly 0, such as "00:00" or the base date itself, counts as no date, so the text
  // goes on to the number and text comparisons.
  if (value && *value == 0) return std::nullopt;
  return value;
}

std::optional<double> DottedValue(const QString& text) {
  // Only four dot-separated groups of digits qualify, 7 to 15 characters long.
  if (text.count(u'.') != 3 || text.size() < 7 || text.size() > 15) return std::nullopt;
  for (const QChar c : text) {
    if (c != u'.' && (c < u'0' || c > u'9')) return std::nullopt;
  }
  const QStringList parts = text.split(u'.');
  double value = 0;
  const double weights[4] = {1e9, 1e6, 1e3, 1};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int part = parts[i].toInt(&ok);
    if (!ok || (i < 3 && part > 255)) return std::nullopt;
    value += part * weights[i];
  }
  return value > 0 ? std::optional<double>(value) : std::nullopt;
}

// What a row without an entry shows: nothing.
const TMP3TagData kNoTags;
// A row without an entry reads its tags from an empty record, so every tag column shows empty text
// for it.
const TMP3TagData& Tags(const TListRow& row) { return row.Data ? row.Data->Shown : kNoTags; }

QString NameText(const TListRow& row) { return RowCaption(row); }
QString LocationText(const TListRow& row) { return RowLocation(row); }
QString ComputedNameText(const TListRow& row) {
  return row.Data ? row.Data->ComputedMP3Name : QString();
}
QString MismatchText(const TListRow& row) {
  return row.Mismatch ? QStringLiteral("Yes") : QStringLiteral("No");
}
TSortKey MismatchKey(const TListRow& row) {
  // Only the number slot is set, so two rows compare as 0 and 1 and never by the words.
  return {std::nullopt, row.Mismatch ? 1 : 0, std::nullopt, MismatchText(row)};
}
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

// The audio and file columns show nothing for a row without an entry or without audio facts,
// and sort by the value itself, never by the text made of it.
const TAudioFacts* Audio(const TListRow& row) {
  // Null when the row has no entry or the entry holds no audio facts.
  return row.Data && row.Data->Audio ? &*row.Data->Audio : nullptr;
}
const TFileStamp* Stamp(const TListRow& row) {
  // A negative size marks an entry without file facts; such rows show empty file columns.
  return row.Data && row.Data->ReadStamp.Size >= 0 ? &row.Data->ReadStamp : nullptr;
}
// Only the number slot is filled. Two rows with values compare numerically; a row without one
// falls back to comparing the texts, so an empty text meets the collator.
template <QString (*Text)(const TListRow&)>
TSortKey ByValue(const TListRow& row, std::optional<double> value) {
  return {std::nullopt, value, std::nullopt, Text(row)};
}

QString DurationText(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return a ? AudioDurationText(a->DurationMs) : QString();
}
TSortKey DurationKey(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return ByValue<DurationText>(row, a ? std::optional<double>(a->DurationMs) : std::nullopt);
}
QString BitrateText(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return a ? QStringLiteral("%1 kbit/s").arg(a->Bitrate) : QString();
}
TSortKey BitrateKey(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return ByValue<BitrateText>(row, a ? std::optional<double>(a->Bitrate) : std::nullopt);
}
QString AudioModeColumnText(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return a ? AudioModeText(a->Mode) : QString();
}
QString SampleRateText(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return a ? QStringLiteral("%1 Hz").arg(a->SampleRate) : QString();
}
TSortKey SampleRateKey(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return ByValue<SampleRateText>(row, a ? std::optional<double>(a->SampleRate) : std::nullopt);
}
QString ChannelsText(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return a ? AudioChannelsText(a->Channels) : QString();
}
QString EncoderText(const TListRow& row) {
  const TAudioFacts* a = Audio(row);
  return a ? a->Encoder : QString();
}
// Megabytes of 1024 x 1024 bytes, as file managers count them.
QString FileSizeText(const TListRow& row) {
  const TFileStamp* s = Stamp(row);
  // 5,242,880 bytes shows as "5.00 MB".
  return s ? QStringLiteral("%1 MB").arg(double(s->Size) / (1024 * 1024), 0, 'f', 2) : QString();
}
TSortKey FileSizeKey(const TListRow& row) {
  const TFileStamp* s = Stamp(row);
  return ByValue<FileSizeText>(row, s ? std::optional<double>(s->Size) : std::nullopt);
}
QString ModifiedText(const TListRow& row) {
  const TFileStamp* s = Stamp(row);
  if (!s) return QString();
  // The stamp counts nanoseconds, divided down to milliseconds for display; the sort key keeps the
  // full value.
  return QDateTime::fromMSecsSinceEpoch(s->Modified / 1000000)
      .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
TSortKey ModifiedKey(const TListRow& row) {
  const TFileStamp* s = Stamp(row);
  return ByValue<ModifiedText>(row, s ? std::optional<double>(s->Modified) : std::nullopt);
}
// Empty until a check: a file nobody checked is neither OK nor damaged.
QString IntegrityText(const TListRow& row) {
  if (!row.Data) return {};
  const TIntegrity& integrity = row.Data->Integrity;
  switch (integrity.State) {
    case TIntegrityState::NotChecked:
      return {};
    case TIntegrityState::OK:
      return QStringLiteral("OK");
    case TIntegrityState::Damaged:
      break;
  }
  const QString first = AudioProblemCaption(integrity.FirstProblem);
  // Three problems show as the first problem's caption followed by " (+2 more)".
  return integrity.Problems > 1 ? first + QStringLiteral(" (+%1 more)").arg(integrity.Problems - 1)
                                : first;
}
// Files not checked first, then those found whole, then the damaged ones by their first problem.
TSortKey IntegrityKey(const TListRow& row) {
  const TIntegrity integrity = row.Data ? row.Data->Integrity : TIntegrity();
  // The rank is the state's enum value; for a damaged file the first problem's enum value is
  // added, so damaged files part by problem.
  double rank = static_cast<double>(integrity.State);
  if (integrity.State == TIntegrityState::Damaged)
    rank += static_cast<double>(integrity.FirstProblem);
  return {std::nullopt, rank, std::nullopt, IntegrityText(row)};
}

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The list's long-standing order is that of what a column shows (a null key): a year or a track
// number sorts as a number, and so does a title that is one; a comment that holds a date sorts as
// a date.
constexpr std::array<TListColumn, 21> kColumns = {{
    {TColumnId::Name, "Name", 200, kLeft, true, NameText, nullptr},
    {TColumnId::Location, "Location", 300, kLeft, true, LocationText, nullptr},
    {TColumnId::ComputedMP3Name, "MP3 Name (Computed)", 300, kLeft, true, ComputedNameText,
     nullptr},
    {TColumnId::Mismatch, "Mismatch", 150, kLeft, true, MismatchText, MismatchKey},
    {TColumnId::Artist, "Artist", 200, kLeft, true, ArtistText, nullptr},
    {TColumnId::Title, "Title", 200, kLeft, true, TitleText, nullptr},
    {TColumnId::TrackNumber, "Track Number", 150, kLeft, true, TrackNumberText, nullptr},
    {TColumnId::AlbumTitle, "Album Title", 200, kLeft, true, AlbumTitleText, nullptr},
    {TColumnId::Year, "Year", 75, kLeft, true, YearText, nullptr},
    {TColumnId::Genre, "Genre", 150, kLeft, true, GenreText, nullptr},
    {TColumnId::Comments, "Comments", 300, kLeft, true, CommentsText, nullptr},
    {TColumnId::CoverArt, "Cover Art", 150, kLeft, true, CoverText, nullptr},
    {TColumnId::Duration, "Duration", 70, kRight, false, DurationText, DurationKey},
    {TColumnId::Bitrate, "Bitrate", 90, kRight, false, BitrateText, BitrateKey},
    {TColumnId::AudioMode, "Mode", 60, kLeft, false, AudioModeColumnText, nullptr},
    {TColumnId::SampleRate, "Sample Rate", 90, kRight, false, SampleRateText, SampleRateKey},
    {TColumnId::Channels, "Channels", 100, kLeft, false, ChannelsText, nullptr},
    {TColumnId::Encoder, "Encoder", 100, kLeft, false, EncoderText, nullptr},
    {TColumnId::FileSize, "File Size", 90, kRight, false, FileSizeText, FileSizeKey},
    {TColumnId::Modified, "Modified", 140, kLeft, false, ModifiedText, ModifiedKey},
    {TColumnId::Integrity, "Integrity", 200, kLeft, false, IntegrityText, IntegrityKey},
}};

// A column's id is its position, so that finding one costs nothing.
constexpr bool InIdOrder() {
  // Checked at compile time: a column placed out of its enum order fails the build instead of
  // making ListColumn return the wrong column.
  for (size_t i = 0; i < kColumns.size(); ++i)
    if (static_cast<size_t>(kColumns[i].Id) != i) return false;
  return true;
}
static_assert(InIdOrder());

// A letter no number holds ("inf", "nan" and exponents aside) rules the text out before the
// parser runs: parsing every name of a large list is most of what sorting it by name costs.
bool HoldsNoNumber(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Characters other than ASCII letters, including digits, signs, spaces and accented letters,
    // never rule a text out.
    if ((u < u'A' || u > u'Z') && (u < u'a' || u > u'z')) continue;
    // OR-ing with 0x20 lowers an ASCII letter. Any letter outside "aefin" proves no number, so
    // "Intro" stops at 't' while "inf" still reaches the parser.
    if (!QStringView(u"aefin").contains(QChar(u | 0x20))) return true;
  }
  return false;
}

int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

TSortKey MakeSortKey(const QString& text) {
  // All three readings are made up front, and the text is kept for the collator fallback.
  return {DateValue(text), NumberOfText(text), DottedValue(text), text};
}

TSortKey ColumnSortKey(const TListColumn& column, const TListRow& row) {
  // A column's own key function, when present, takes the place of reading its text.
  return column.SortKey ? column.SortKey(row) : MakeSortKey(column.Text(row));
}

int CompareSortKeys(const TSortKey& a, const TSortKey& b, const QCollator& collator) {
  // Each reading counts only when both sides have it. "10" and "9" compare as numbers, so 9 comes
  // first; "2001-01-01" against "5" shares no reading and goes to the collator.
  if (a.Date && b.Date) return Sign(*a.Date, *b.Date);
  if (a.Number && b.Number) return Sign(*a.Number, *b.Number);
  if (a.Dotted && b.Dotted) return Sign(*a.Dotted, *b.Dotted);
  return collator.compare(a.Text, b.Text);
}

std::span<const TListColumn> ListColumns() { return kColumns; }

// The id is used directly as the table index, which InIdOrder guarantees matches.
const TListColumn& ListColumn(TColumnId id) { return kColumns[static_cast<size_t>(id)]; }

QString ColumnText(const TListRow& row, TColumnId id) { return ListColumn(id).Text(row); }

const QStringList& ListColumnCaptions() {
  // Built once, on the first call, and in table order.
  static const QStringList captions = [] {
    QStringList list;
    for (const TListColumn& column : kColumns) list << QString::fromLatin1(column.Caption);
    return list;
  }();
  return captions;
}

const TColumnList& DefaultColumns() {
  // Only entries flagged as shown by default are included, in table order: the twelve from Name to
  // Cover Art.
  static const TColumnList columns = [] {
    TColumnList list;
    for (const TListColumn& column : kColumns)
      if (column.ShownByDefault) list << column.Id;
    return list;
  }();
  return columns;
}

const TColumnList& AllColumns() {
  static const TColumnList columns = [] {
    TColumnList list;
    for (const TListColumn& column : kColumns) list << column.Id;
    return list;
  }();
  return columns;
}

namespace {

QString NameKey(QStringView text) {
  QString key;
  // Only letters and digits are kept, lowered: "MP3 Name (Computed)" becomes "mp3namecomputed", so
  // spacing, case and punctuation in a typed name do not matter.
  for (const QChar c : text)
    if (c.isLetterOrNumber()) key += c.toLower();
  return key;
}

}  // namespace

QString ColumnName(TColumnId id) { return NameKey(QString::fromLatin1(ListColumn(id).Caption)); }

std::optional<TColumnId> ColumnOfName(const QString& name) {
  const QString key = NameKey(name);
  for (const TListColumn& column : kColumns)
    if (!key.isEmpty() && key == NameKey(QString::fromLatin1(column.Caption))) return column.Id;
  return std::nullopt;
}

std::optional<TColumnList> ParseColumnList(const QString& text, QString* unknown) {
  // "all" in any case and with surrounding spaces gives every column, in table order.
  if (text.trimmed().compare(u"all", Qt::CaseInsensitive) == 0) return AllColumns();
  TColumnList columns;
  for (const QString& name : text.split(u',')) {
    const auto id = ColumnOfName(name);
    // The first unknown name stops the parse, and it is reported trimmed. An empty text splits
    // into one empty name and fails here.
    if (!id) {
      if (unknown) *unknown = name.trimmed();
      return std::nullopt;
    }
    // A column named twice is shown once, where it was named first.
    if (!columns.contains(*id)) columns << *id;
  }
  return columns;
}

QString ColumnListText(const TColumnList& columns) {
  QStringList names;
  // Each name is written in NameKey form, which ColumnOfName reads back to the same id.
  for (const TColumnId id : columns) names << ColumnName(id);
  return names.join(u',');
}

std::optional<double> NumberOfText(const QString& text) {
  if (text.isEmpty() || HoldsNoNumber(text)) return std::nullopt;
  qsizetype start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  bool ok = false;
  // The first attempt skips only leading spaces; if that fails, every space is removed and the
  // text is parsed again, so "1 000" gives 1000.
  const double value = QLocale::c().toDouble(QStringView(text).mid(start), &ok);
  if (ok) return value;
  QString plain = text;
  plain.remove(u' ');
  const double again = QLocale::c().toDouble(plain, &ok);
  return ok ? std::optional<double>(again) : std::nullopt;
}
