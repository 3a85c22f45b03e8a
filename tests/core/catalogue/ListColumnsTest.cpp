/*
 * Checks the table of list columns against rows built with the list-row fixture. Each case fills
 * one value of a row's entry and expects that column's exact text, and a set of covered columns
 * demands a case for every column in the table. The other tests pin the table's captions, order,
 * default set and widths, and what a row without an entry shows. They also check how sort keys of
 * each kind compare under a collator, and how column names in settings text parse and read back.
 */
#include "catalogue/ListColumns.h"

#include "support/ListRowFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include <functional>
#include <set>

namespace {

// The entry behind a row holds the values as read apart from those shown: the columns must
// show the latter.
struct TColumnCase {
  TColumnId Column;
  // Fills the row's entry; a case whose lambda does nothing checks the text of a value that was
  // never set.
  std::function<void(TListRow&)> Set;
  // Compared exactly, so trailing spaces count, as the "AC/DC " case shows.
  QString Text;
};

// Sets the shown tags through the callback, then replaces the read tags with ones whose artist and
// title differ. A column that read the read tags instead of the shown ones fails the artist and
// title cases. Shown fields the callback leaves alone stay at their defaults, which the cover art
// "No" case relies on.
void Tags(TListRow& row, const std::function<void(TMP3TagData&)>& set) {
  set(row.Data->Shown);
  row.Data->MP3TagData = TMP3TagData();
  row.Data->MP3TagData.Artist = row.Data->MP3TagData.Title = QStringLiteral("as read");
}

// Gives the row a whole set of audio facts: defaults plus the callback's fields. Cases that never
// call it keep the audio as the fixture made the row, and expect empty text there.
void Audio(TListRow& row, const std::function<void(TAudioFacts&)>& set) {
  TAudioFacts facts;
  set(facts);
  row.Data->Audio = facts;
}

// Nanoseconds since the epoch of a local time.
qint64 LocalNs(int y, int mo, int d, int h, int mi, int s) {
  // Adds 999999 ns, less than a millisecond, to a whole local second, so the Modified text must
  // show that second with no fraction: 13:45:10 plus 999999 ns still reads 13:45:10.
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toMSecsSinceEpoch() * 1000000 + 999999;
}

const TColumnCase kColumnCases[] = {
    {TColumnId::Name, [](TListRow& r) { r.Data->FileName = "/m/a b.mp3"; }, "a b.mp3"},
    {TColumnId::Location, [](TListRow& r) { r.Data->FileName = "/m/a b.mp3"; }, "/m"},
    {TColumnId::Location, [](TListRow& r) { r.Data->FileName = "/a.mp3"; }, "/"},
    {TColumnId::ComputedMP3Name, [](TListRow& r) { r.Data->ComputedMP3Name = "A-T.mp3"; },
     "A-T.mp3"},
    {TColumnId::Mismatch, [](TListRow& r) { r.Mismatch = true; }, "Yes"},
    {TColumnId::Mismatch, [](TListRow&) {}, "No"},
    {TColumnId::Artist, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Artist = "AC/DC "; }); },
     "AC/DC "},
    {TColumnId::Title, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Title = "T"; }); }, "T"},
    {TColumnId::TrackNumber,
     [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.TrackNumber = "A1"; }); }, "A1"},
    {TColumnId::AlbumTitle,
     [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.AlbumTitle = "Jazz"; }); }, "Jazz"},
    {TColumnId::Year, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Year = "1978"; }); },
     "1978"},
    {TColumnId::Genre, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Genre = "Rock"; }); },
     "Rock"},
    {TColumnId::Comments, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.Comment = "c"; }); },
     "c"},
    {TColumnId::CoverArt,
     [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.CoverMime = "image/jpeg"; }); },
     "Yes (image/jpeg)"},
    {TColumnId::CoverArt, [](TListRow& r) { Tags(r, [](TMP3TagData& t) { t.CoverMime = ""; }); },
     "Yes ()"},
    {TColumnId::CoverArt, [](TListRow& r) { Tags(r, [](TMP3TagData&) {}); }, "No"},
    {TColumnId::Duration,
     [](TListRow& r) { Audio(r, [](TAudioFacts& a) { a.DurationMs = 225499; }); }, "3:45"},
    {TColumnId::Duration,
     [](TListRow& r) { Audio(r, [](TAudioFacts& a) { a.DurationMs = 3600500; }); }, "1:00:01"},
    {TColumnId::Duration, [](TListRow&) {}, ""},
    {TColumnId::Bitrate, [](TListRow& r) { Audio(r, [](TAudioFacts& a) { a.Bitrate = 192; }); },
     "192 kbit/s"},
    {TColumnId::Bitrate, [](TListRow&) {}, ""},
    {TColumnId::AudioMode,
     [](TListRow& r) { Audio(r, [](TAudioFacts& a) { a.Mode = TAudioMode::ABR; }); }, "ABR"},
    {TColumnId::SampleRate,
     [](TListRow& r) { Audio(r, [](TAudioFacts& a) { a.SampleRate = 22050; }); }, "22050 Hz"},
    {TColumnId::Channels,
     [](TListRow& r) {
       Audio(r, [](TAudioFacts& a) { a.Channels = TAudioChannels::JointStereo; });
     },
     "Joint Stereo"},
    {TColumnId::Channels,
     [](TListRow& r) { Audio(r, [](TAudioFacts& a) { a.Channels = TAudioChannels::Mono; }); },
     "Mono"},
    {TColumnId::Encoder,
     [](TListRow& r) { Audio(r, [](TAudioFacts& a) { a.Encoder = "LAME3.100"; }); }, "LAME3.100"},
    {TColumnId::FileSize, [](TListRow& r) { r.Data->ReadStamp.Size = 5 * 1048576 + 524288; },
     "5.50 MB"},
    {TColumnId::FileSize, [](TListRow& r) { r.Data->ReadStamp.Size = 0; }, "0.00 MB"},
    {TColumnId::FileSize, [](TListRow&) {}, ""},
    {TColumnId::Modified,
     [](TListRow& r) {
       // A size is set together with the time, as in the sorting case for this column below.
       r.Data->ReadStamp.Size = 1;
       r.Data->ReadStamp.Modified = LocalNs(2024, 5, 1, 13, 45, 10);
     },
     "2024-05-01 13:45:10"},
    {TColumnId::Integrity, [](TListRow&) {}, ""},
    {TColumnId::Integrity, [](TListRow& r) { r.Data->Integrity.State = TIntegrityState::OK; },
     "OK"},
    {TColumnId::Integrity,
     [](TListRow& r) {
       // The third value counts the problems found. With 1 the text is just the first problem's
       // kind; the next case with 4 adds "(+3 more)", one less than the count.
       r.Data->Integrity = {TIntegrityState::Damaged, TAudioProblemKind::BrokenChain, 1};
     },
     "Broken frame chain"},
    {TColumnId::Integrity,
     [](TListRow& r) {
       r.Data->Integrity = {TIntegrityState::Damaged, TAudioProblemKind::JunkBeforeAudio, 4};
     },
     "Junk before the audio (+3 more)"},
};

TEST(ListColumns, EachColumnShowsItsValueOfTheEntry) {
  // Collects each column that has a case. The size check at the end fails as soon as a column is
  // added to the table without a case here.
  std::set<TColumnId> covered;
  for (const TColumnCase& c : kColumnCases) {
    // A fresh state for each case, so no row or value of an earlier case reaches this one.
    TApplicationState state;
    TListRow& row = *AddRow(state, {.Name = "x.mp3"});
    c.Set(row);
    EXPECT_EQ(ColumnText(row, c.Column), c.Text) << ListColumn(c.Column).Caption;
    covered.insert(c.Column);
  }
  EXPECT_EQ(covered.size(), ListColumns().size()) << "every column has a case here";
}

TEST(ListColumns, TheTableIsTheListsOrderAndCaptions) {
  const QStringList captions = {"Name",         "Location",    "MP3 Name (Computed)",
                                "Mismatch",     "Artist",      "Title",
                                "Track Number", "Album Title", "Year",
                                "Genre",        "Comments",    "Cover Art"};
  const QStringList extra = {"Duration", "Bitrate",   "Mode",     "Sample Rate", "Channels",
                             "Encoder",  "File Size", "Modified", "Integrity"};
  // Captions come in table order: the original twelve followed by the audio and file columns.
  EXPECT_EQ(ListColumnCaptions(), captions + extra);
  // The list shows the long-standing twelve, in their order, until the user picks others.
  TColumnList twelve;
  // Ids 0 to 11 in order form the default list; the last of them is CoverArt, as the
  // ShownByDefault check below confirms.
  for (int i = 0; i < 12; ++i) twelve << TColumnId(i);
  EXPECT_EQ(DefaultColumns(), twelve);
  EXPECT_EQ(AllColumns().size(), qsizetype(ListColumns().size()));
  // The list shows the twelve it always showed until the user asks for more.
  for (const TListColumn& column : ListColumns())
    EXPECT_EQ(column.ShownByDefault, column.Id <= TColumnId::CoverArt) << column.Caption;
  // Each table entry sits at the index equal to its id. Looking it up by id returns that same
  // entry by address, not a copy.
  for (size_t i = 0; i < ListColumns().size(); ++i) {
    const TListColumn& column = ListColumns()[i];
    EXPECT_EQ(size_t(column.Id), i);
    EXPECT_GT(column.Width, 0) << column.Caption;
    EXPECT_EQ(&ListColumn(column.Id), &column);
  }
}

TEST(ListColumns, ARowWithoutAnEntryShowsNothing) {
  // A default-built row has no entry. Mismatch still reads "No" because it comes from the row's
  // own flag, which the Mismatch cases above set on the row rather than on the entry.
  const TListRow row;
  for (const TListColumn& column : ListColumns()) {
    const QString expected = column.Id == TColumnId::Mismatch ? QStringLiteral("No") : QString();
    EXPECT_EQ(column.Text(row), expected) << column.Caption;
  }
}

// Sort keys compare by the column's kind: the first value comes before the second.
TEST(ListColumns, SortKeysCompareByKind) {
  // Case-insensitive English collation, so "abba" sorts before "Queen" by its letters rather than
  // by letter case.
  QCollator collator{QLocale(QLocale::English)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Numeric columns compare as numbers: "2" before "10", "999" before "2004", and an empty year
  // before any year. The Artist case of "9" before "10" shows that a text column also orders these
  // numbers by value.
  const struct {
    TColumnId column;
    QString first, second;
  } cases[] = {{TColumnId::TrackNumber, "2", "10"},
               {TColumnId::Year, "999", "2004"},
               {TColumnId::Year, "", "999"},
               {TColumnId::Artist, "9", "10"},
               {TColumnId::Artist, "abba", "Queen"},
               {TColumnId::Mismatch, "No", "Yes"},
               {TColumnId::CoverArt, "No", "image/jpeg"},
               // Not checked, then whole, then damaged by the first problem's kind.
               {TColumnId::Integrity, "", "OK"},
               {TColumnId::Integrity, "OK", "Unreadable"},
               {TColumnId::Integrity, "No MPEG audio", "Broken frame chain"},
               {TColumnId::Integrity, "Broken frame chain", "Several ID3v1 tags"}};
  for (const auto& c : cases) {
    TApplicationState state;
    TListRow& a = *AddRow(state, {.Name = "a.mp3"});
    TListRow& b = *AddRow(state, {.Name = "b.mp3"});
    SetColumn(a, c.column, c.first);
    SetColumn(b, c.column, c.second);
    const auto key = [&](const TListRow& row) { return ColumnSortKey(ListColumn(c.column), row); };
    // Both directions are checked, so a comparison that returned 0, or ignored which key came
    // first, fails.
    EXPECT_LT(CompareSortKeys(key(a), key(b), collator), 0) << c.first.toStdString();
    EXPECT_GT(CompareSortKeys(key(b), key(a), collator), 0) << c.second.toStdString();
  }
}

// The audio and file columns sort by their values, whatever their texts would say: "9:59"
// before "10:00", 96 before 128 kbit/s, a file of 900 kB before one of 1.2 MB, and a file
// without audio before all.
TEST(ListColumns, AudioAndFileColumnsSortByValue) {
  QCollator collator{QLocale(QLocale::English)};
  // 921600 bytes is 900 * 1024, and 1258291 is 1.2 * 1048576 rounded down: the 900 kB and 1.2 MB
  // of the comment above.
  const struct {
    TColumnId Column;
    std::function<void(TMP3FileData&, int)> Set;  // the second value for 1, the first for 0
  } cases[] = {
      {TColumnId::Duration,
       [](TMP3FileData& e, int i) { e.Audio = TAudioFacts{.DurationMs = i ? 600000 : 599000}; }},
      {TColumnId::Bitrate,
       [](TMP3FileData& e, int i) { e.Audio = TAudioFacts{.Bitrate = i ? 128 : 96}; }},
      {TColumnId::Bitrate,
       [](TMP3FileData& e, int i) {
         // Only the second row gets audio facts, with the lowest bitrate of these cases. The first
         // row, without any, must still sort before it.
         if (i) e.Audio = TAudioFacts{.Bitrate = 8};
       }},
      {TColumnId::SampleRate,
       [](TMP3FileData& e, int i) { e.Audio = TAudioFacts{.SampleRate = i ? 11025 : 8000}; }},
      {TColumnId::FileSize,
       [](TMP3FileData& e, int i) { e.ReadStamp.Size = i ? 1258291 : 921600; }},
      {TColumnId::Modified,
       [](TMP3FileData& e, int i) {
         e.ReadStamp.Size = 1;
         // 30 September 23:00 against 2 October 09:00, both local time.
         e.ReadStamp.Modified = i ? LocalNs(2024, 10, 2, 9, 0, 0) : LocalNs(2024, 9, 30, 23, 0, 0);
       }},
  };
  for (const auto& c : cases) {
    TApplicationState state;
    TListRow& a = *AddRow(state, {.Name = "a.mp3"});
    TListRow& b = *AddRow(state, {.Name = "b.mp3"});
    c.Set(*a.Data, 0);
    c.Set(*b.Data, 1);
    // Calls the table entry's SortKey member directly; the previous test went through
    // ColumnSortKey.
    const auto key = ListColumn(c.Column).SortKey;
    EXPECT_LT(CompareSortKeys(key(a), key(b), collator), 0) << ListColumn(c.Column).Caption;
    EXPECT_GT(CompareSortKeys(key(b), key(a), collator), 0) << ListColumn(c.Column).Caption;
  }
}

TEST(ListColumns, ColumnNamesAreTheCaptionsWithoutCaseSpacesOrPunctuation) {
  // Names ignore letter case, spaces, hyphens, underscores and brackets, so "Track Number",
  // "track-number" and "TRACKNUMBER" all give TrackNumber. "all" stands for every column only when
  // it is alone. An empty item, empty text or an unknown name fails the whole list, shown as
  // std::nullopt.
  const struct {
    QString Text;
    std::optional<TColumnList> Columns;
  } cases[] = {
      {"name", TColumnList{TColumnId::Name}},
      {"Track Number,track-number,TRACKNUMBER", TColumnList{TColumnId::TrackNumber}},
      {"mp3 name (computed), Sample_Rate",
       TColumnList{TColumnId::ComputedMP3Name, TColumnId::SampleRate}},
      {"duration,bitrate,mode,channels,encoder,filesize,modified",
       TColumnList{TColumnId::Duration, TColumnId::Bitrate, TColumnId::AudioMode,
                   TColumnId::Channels, TColumnId::Encoder, TColumnId::FileSize,
                   TColumnId::Modified}},
      {" All ", AllColumns()},
      {"name,all", std::nullopt},
      {"name,", std::nullopt},
      {"", std::nullopt},
      {"nosuch", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseColumnList(c.Text), c.Columns) << c.Text.toStdString();
  }
  QString unknown;
  // The optional second argument receives the name that was not known, with the spaces around it
  // trimmed.
  EXPECT_FALSE(ParseColumnList("title, Lyrics ,year", &unknown));
  EXPECT_EQ(unknown, "Lyrics");
  // What the settings keep reads back as it was, every column by its own name.
  for (const TColumnList& columns :
       {AllColumns(), DefaultColumns(), TColumnList{TColumnId::Modified, TColumnId::Name}}) {
    // ColumnListText must write names that ParseColumnList reads back to the same list with its
    // order kept, as the Modified-before-Name list shows.
    EXPECT_EQ(ParseColumnList(ColumnListText(columns)), columns);
  }
  // The round trip needs unique names: two columns sharing a name would leave the set smaller than
  // the table.
  QSet<QString> names;
  for (const TListColumn& column : ListColumns()) names.insert(ColumnName(column.Id));
  EXPECT_EQ(names.size(), qsizetype(ListColumns().size())) << "two columns share a name";
}

}  // namespace
