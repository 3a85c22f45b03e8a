#include "catalogue/TagIntake.h"
#include "components/KelFlatFile.h"
#include "components/KelLogFile.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v1.h"
#include "id3/MP3File.h"
#include "id3/ID3v2.h"
#include "options/OptionValues.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

namespace {

// What a fixture file holds.
struct TFixture {
  QStringList lead, orig;
  QString title, track, album, genre;
  int year23 = -1;           // TYER in a 2.3 tag
  QString recording;         // TDRC in a 2.4 tag
  QStringList comments;      // COMM frames in order
  QList<QByteArray> covers;  // MIME types of front covers in order
  bool v24 = false;
  bool noV2 = false;
  QByteArray raw;  // frames of a 2.3 tag (2.4 with v24) written as they are
  // ID3v1
  QByteArray v1Artist, v1Title, v1Album, v1Year, v1Comment;
  int v1Track = 0;
  int v1Genre = 255;
};

struct TIntakeCase {
  const char* name;
  const char* fileName;
  TFixture fixture;
  std::function<void(TOptionValues&)> options;
  TMP3TagData expected;
  bool flag;
  friend void PrintTo(const TIntakeCase& c, std::ostream* os) { *os << c.name; }
};

void WriteFixture(const QString& path, const TFixture& f) {
  QFile(path).remove();
  QFile out(path);
  out.open(QIODevice::WriteOnly);
  if (!f.raw.isEmpty()) out.write(Tag(f.v24 ? 4 : 3, f.raw, 32));
  out.write(MpegFrames(4));
  out.close();
  if (!f.noV2 && f.raw.isEmpty()) {
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    tag.SetWriteVersionAs(f.v24 ? ifv2_4 : ifv2_3);
    file.Open(path);
    if (!f.lead.isEmpty()) tag.Texts().SetLeadArtist(f.lead);
    if (!f.orig.isEmpty()) tag.Texts().SetOrigArtist(f.orig);
    if (!f.title.isEmpty()) tag.Texts().SetTitle(f.title);
    if (!f.track.isEmpty()) tag.Texts().SetTrackNum(f.track);
    if (!f.album.isEmpty()) tag.Texts().SetAlbum(f.album);
    if (!f.genre.isEmpty()) tag.Texts().SetContentType({f.genre});
    if (f.year23 >= 0) tag.Texts().SetYear(quint32(f.year23));
    if (!f.recording.isEmpty())
      tag.Texts().SetTimestamp(fiRecordingTime, TID3TimestampFrame::ParseTimestamp(f.recording));
    for (const QString& text : f.comments) {
      auto* comment = static_cast<TID3ContentFrame*>(tag.AddFrame(fiComment));
      comment->SetLanguage("eng");
      comment->SetDescription(QString::number(tag.GetFrameCountFor(fiComment)));
      comment->SetText(text);
    }
    for (const QByteArray& mime : f.covers) {
      auto* picture = static_cast<TID3PictureFrame*>(tag.AddFrame(fiPicture));
      picture->SetPictureType(ptCoverFront);
      picture->SetDescription(QString::fromLatin1(mime));
      picture->SetMIMEType(mime);
      picture->SetData("data");
    }
    // Keep empty comment frames: they are part of what some cases show.
    tag.SetOptions(coAutoCorrect);
    file.CommitID3v2();
  }
  TMP3File file;
  file.Open(path);
  TID3v1& v1 = file.ID3v1();
  v1.Artist = f.v1Artist;
  v1.SongName = f.v1Title;
  v1.Album = f.v1Album;
  v1.Year = f.v1Year;
  v1.Comment = f.v1Comment;
  v1.AlbumTrack = quint8(f.v1Track);
  v1.Genre = quint8(f.v1Genre);
  if (!(f.v1Artist + f.v1Title + f.v1Album + f.v1Year + f.v1Comment).isEmpty() || f.v1Track ||
      f.v1Genre != 255)
    file.CommitID3v1();
  if (f.v1Comment.endsWith(' ')) {
    // Written as other taggers write it, spaces and all: this program pads with zero bytes.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(file.size() - 128 + 97));
    file.write(f.v1Comment.left(28));
  }
}

class TagIntakeTest : public testing::TestWithParam<TIntakeCase> {};

TEST_P(TagIntakeTest, ReadsValuesAndFlags) {
  const TIntakeCase& c = GetParam();
  TTestFolder folder;
  QDir().mkpath(folder.Path("Album"));
  const QString path = folder.Path(QStringLiteral("Album/") + c.fileName);
  WriteFixture(path, c.fixture);

  TApplicationState state(QLocale(QLocale::English));
  state.ArtistGenreList.Add("Suggested\tRock");
  TTagComponents tags;
  TKelFlatFile exceptions;
  exceptions.FileName = folder.Write("exceptions.def", "AC/DC\n");
  exceptions.Initialize();
  TKelLogFile log;
  log.SetFileName(folder.Path("intake.log"));
  TOptionValues options;
  options.MP3NameComputing = nmExpanded;
  if (c.options) c.options(options);
  TTagIntake intake(state, tags, exceptions, &log, options);

  TMP3FileData* entry = intake.AddMP3FileToMP3FileDataList(path, false);
  ASSERT_NE(entry, nullptr);
  TMP3TagData expected = c.expected;
  EXPECT_EQ(entry->MP3TagData.Artist, expected.Artist);
  EXPECT_EQ(entry->MP3TagData.Title, expected.Title);
  EXPECT_EQ(entry->MP3TagData.TrackNumber, expected.TrackNumber);
  EXPECT_EQ(entry->MP3TagData.AlbumTitle, expected.AlbumTitle);
  EXPECT_EQ(entry->MP3TagData.Year, expected.Year);
  EXPECT_EQ(entry->MP3TagData.Genre, expected.Genre);
  EXPECT_EQ(entry->MP3TagData.Comment, expected.Comment);
  EXPECT_EQ(entry->MP3TagData.CoverMime, expected.CoverMime);

  // Under its computed name, only the intake's own findings can make the file a mismatch.
  const QString renamed = folder.Path(QStringLiteral("Album/") + entry->ComputedMP3Name);
  if (renamed != path) {
    ASSERT_TRUE(QFile::rename(path, renamed)) << entry->ComputedMP3Name.toStdString();
  }
  TMP3FileData* again = intake.AddMP3FileToMP3FileDataList(renamed, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->MP3Mismatch(), c.flag);
  EXPECT_EQ(state.MP3FileDataList.Count(), 2);
}

TMP3TagData Values(const char* artist, const char* title, const char* track = "",
                   const char* album = "", const char* year = "", const char* genre = "",
                   const char* comment = "", const char* cover = nullptr) {
  return {QString::fromUtf8(artist),
          QString::fromUtf8(title),
          track,
          QString::fromUtf8(album),
          year,
          QString::fromUtf8(genre),
          QString::fromUtf8(comment),
          cover ? std::optional<QString>(cover) : std::nullopt};
}

void MoveFeaturings(TOptionValues& o) { o.MoveFeaturingsFromTitleToComments = true; }

// Lead artist "A" and title "T" with further frames.
QByteArray AT(int major, const QByteArray& frames) {
  return Frame(major, "TPE1", QByteArray("\0A", 2)) + Frame(major, "TIT2", QByteArray("\0T", 2)) +
         frames;
}
QByteArray Latin1(int major, const char* id, const QByteArray& text) {
  return Frame(major, id, QByteArray(1, '\0') + text);
}
QByteArray Comment(const QByteArray& description, const QByteArray& text) {
  return Frame(3, "COMM", QByteArray("\0eng", 4) + description + '\0' + text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagIntakeTest,
    testing::Values(
        TIntakeCase{"ArtistException",
                    "x.mp3",
                    {.lead = {"AC", "DC"}, .title = "T"},
                    nullptr,
                    Values("AC/DC", "T"),
                    false},
        TIntakeCase{"FirstArtistValue",
                    "x.mp3",
                    {.lead = {"Simon", "Garfunkel"}, .title = "T"},
                    nullptr,
                    Values("Simon", "T"),
                    false},
        TIntakeCase{"OriginalArtist",
                    "x.mp3",
                    {.orig = {"Someone"}, .title = "T", .v1Artist = "Other"},
                    nullptr,
                    Values("Someone", "T"),
                    false},
        TIntakeCase{"Version1Artist",
                    "x.mp3",
                    {.title = "T", .v1Artist = "Other"},
                    nullptr,
                    Values("Other", "T"),
                    true},
        TIntakeCase{"TitleFromFileName",
                    "05 - Song.mp3",
                    {.noV2 = true},
                    nullptr,
                    Values("", "Song", "5"),
                    true},
        TIntakeCase{"FeaturingCapitalF",
                    "x.mp3",
                    {.lead = {"A"}, .title = "Song Feat. Someone"},
                    MoveFeaturings,
                    Values("A", "Song", "", "", "", "", "Feat. Someone"),
                    true},
        TIntakeCase{"FeaturingBracketed",
                    "x.mp3",
                    {.lead = {"A"}, .title = "Song (feat. Someone) [Live]"},
                    MoveFeaturings,
                    Values("A", "Song", "", "", "", "", "Feat. Someone) [Live]"),
                    true},
        TIntakeCase{"FeaturingWithoutSpaces",
                    "x.mp3",
                    {.lead = {"A"}, .title = "Songfeaturing X"},
                    MoveFeaturings,
                    Values("A", "Songfeaturing X"),
                    false},
        TIntakeCase{"TrackOfTotal",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .track = "3/12"},
                    nullptr,
                    Values("A", "T", "3"),
                    false},
        TIntakeCase{"TrackLeadingZero",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .track = "03/12"},
                    nullptr,
                    Values("A", "T", "3"),
                    true},
        TIntakeCase{"TrackZeroZero",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .track = "00"},
                    nullptr,
                    Values("A", "T", ""),
                    true},
        TIntakeCase{"TrackFromVersion1",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .v1Track = 7},
                    nullptr,
                    Values("A", "T", "7"),
                    true},
        TIntakeCase{"Year24WithoutRecordingTime",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .v24 = true},
                    nullptr,
                    Values("A", "T"),
                    false},
        TIntakeCase{"Year24",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .recording = "2004-05-06", .v24 = true},
                    nullptr,
                    Values("A", "T", "", "", "2004"),
                    false},
        TIntakeCase{"Year1899GivesWayToVersion1",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .year23 = 1899, .v1Year = "1998"},
                    nullptr,
                    Values("A", "T", "", "", "1998"),
                    true},
        TIntakeCase{"Year1899Stays",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .year23 = 1899},
                    nullptr,
                    Values("A", "T", "", "", "1899"),
                    false},
        TIntakeCase{"PaddedVersion1Comment",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .v1Comment = QByteArray(28, ' ')},
                    nullptr,
                    Values("A", "T"),
                    true},
        TIntakeCase{"LastNonEmptyComment",
                    "x.mp3",
                    {.raw = AT(3, Comment("", "") + Comment("", "A") + Comment("", "B"))},
                    nullptr,
                    Values("A", "T", "", "", "", "", "B"),
                    false},
        TIntakeCase{"FirstComment",
                    "x.mp3",
                    {.raw = AT(3, Comment("", "first") + Comment("", "second"))},
                    nullptr,
                    Values("A", "T", "", "", "", "", "first"),
                    false},
        TIntakeCase{
            "DescribedCommentBeforePlainOne",
            "x.mp3",
            {.raw = AT(3, Comment("Songs-DB_Custom1", "described") + Comment("", "plain comment"))},
            nullptr,
            Values("A", "T", "", "", "", "", "plain comment"),
            false},
        TIntakeCase{"OnlyDescribedComments",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .comments = {"first", "second"}},
                    nullptr,
                    Values("A", "T"),
                    false},
        TIntakeCase{
            "FeaturingJoinsThePlainComment",
            "x.mp3",
            {.raw = Latin1(3, "TPE1", "A") + Latin1(3, "TIT2", "Teardrop feat. Elizabeth Fraser") +
                    Comment("", "ripped by me")},
            MoveFeaturings,
            Values("A", "Teardrop", "", "", "", "", "ripped by me; Feat. Elizabeth Fraser"),
            true},
        TIntakeCase{"FeaturingAlreadyInTheComment",
                    "x.mp3",
                    {.raw = Latin1(3, "TPE1", "A") + Latin1(3, "TIT2", "Song feat. X") +
                            Comment("", "mine; Feat. X")},
                    MoveFeaturings,
                    Values("A", "Song", "", "", "", "", "mine; Feat. X"),
                    true},
        TIntakeCase{"CleaningFlagsWhatItWouldChange",
                    "x.mp3",
                    {.lead = {"A"}, .title = "Inertia  Creeps"},
                    [](TOptionValues& o) { o.CleanAttributesDuringReadingProcess_ = true; },
                    Values("A", "Inertia  Creeps"),
                    true},
        TIntakeCase{"CleanValuesRaiseNoFlag",
                    "x.mp3",
                    {.lead = {"A"}, .title = "Inertia Creeps"},
                    [](TOptionValues& o) { o.CleanAttributesDuringReadingProcess_ = true; },
                    Values("A", "Inertia Creeps"),
                    false},
        TIntakeCase{"BareGenreNumber",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .genre = "17"},
                    nullptr,
                    Values("A", "T", "", "", "", "Rock"),
                    false},
        TIntakeCase{"GenreRefinedByText",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .genre = "(17)Rock & Roll"},
                    nullptr,
                    Values("A", "T", "", "", "", "Rock & Roll"),
                    false},
        TIntakeCase{"LastFrontCoverWins",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .covers = {"image/png", "image/jpeg"}},
                    nullptr,
                    Values("A", "T", "", "", "", "", "", "image/jpeg"),
                    false},
        TIntakeCase{"GenreCode",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .genre = "(17)Rock"},
                    nullptr,
                    Values("A", "T", "", "", "", "Rock"),
                    false},
        TIntakeCase{"GenreFromVersion1",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .v1Genre = 9},
                    nullptr,
                    Values("A", "T", "", "", "", "Metal"),
                    true},
        TIntakeCase{"SuggestedGenreDiffersInCase",
                    "x.mp3",
                    {.lead = {"Suggested"}, .title = "T", .genre = "rock"},
                    nullptr,
                    Values("Suggested", "T", "", "", "", "rock"),
                    true},
        TIntakeCase{"SuggestedGenreAgrees",
                    "x.mp3",
                    {.lead = {"Suggested"}, .title = "T", .genre = "Rock"},
                    nullptr,
                    Values("Suggested", "T", "", "", "", "Rock"),
                    false},
        TIntakeCase{"RecordingTimeInVersion23",
                    "x.mp3",
                    {.raw = AT(3, Latin1(3, "TDRC", "1997"))},
                    nullptr,
                    Values("A", "T", "", "", "1997"),
                    false},
        TIntakeCase{"YearInVersion24",
                    "x.mp3",
                    {.v24 = true, .raw = AT(4, Latin1(4, "TYER", "1997"))},
                    nullptr,
                    Values("A", "T", "", "", "1997"),
                    false},
        TIntakeCase{"RecordingYear1582",
                    "x.mp3",
                    {.v24 = true, .raw = AT(4, Latin1(4, "TDRC", "1582"))},
                    nullptr,
                    Values("A", "T", "", "", "1582"),
                    false},
        TIntakeCase{"RecordingYear1899",
                    "x.mp3",
                    {.v24 = true, .raw = AT(4, Latin1(4, "TDRC", "1899-12-30")), .v1Year = "1998"},
                    nullptr,
                    Values("A", "T", "", "", "1998"),
                    true},
        TIntakeCase{"RecordingYear1899Stays",
                    "x.mp3",
                    {.v24 = true, .raw = AT(4, Latin1(4, "TDRC", "1899-12-30"))},
                    nullptr,
                    Values("A", "T", "", "", "1899"),
                    false},
        TIntakeCase{"RecordingYearZeroIsNoYear",
                    "x.mp3",
                    {.v24 = true, .raw = AT(4, Latin1(4, "TDRC", "0000")), .v1Year = "1998"},
                    nullptr,
                    Values("A", "T", "", "", "1998"),
                    true},
        TIntakeCase{
            "PlayerCommentsAreNoComment",
            "x.mp3",
            {.raw = AT(3, Comment("iTunNORM", " 0000044E") + Comment("iTunes_CDDB_1", "ABC"))},
            nullptr,
            Values("A", "T"),
            false},
        TIntakeCase{"PlainCommentAfterPlayerComment",
                    "x.mp3",
                    {.raw = AT(3, Comment("iTunSMPB", " 00000000") + Comment("", "Nice") +
                                      Comment("iTunPGAP", "0"))},
                    nullptr,
                    Values("A", "T", "", "", "", "", "Nice"),
                    false},
        TIntakeCase{"Version1Utf8",
                    "x.mp3",
                    {.noV2 = true, .v1Artist = "Bj\xC3\xB6rk", .v1Title = "T"},
                    nullptr,
                    Values("Björk", "T"),
                    true},
        TIntakeCase{"Version1Windows1252",
                    "x.mp3",
                    {.noV2 = true, .v1Artist = "Bj\xF6rk", .v1Title = "T"},
                    nullptr,
                    Values("Björk", "T"),
                    true},
        TIntakeCase{"AlbumFromVersion1",
                    "x.mp3",
                    {.lead = {"A"}, .title = "T", .v1Album = "Alb"},
                    nullptr,
                    Values("A", "T", "", "Alb"),
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagIntake, FormattedTitleFlagsAFileNamedWithOtherCase) {
  TTestFolder folder;
  const QString path = folder.Path("A - song title.mp3");
  WriteFixture(path, {.lead = {"A"}, .title = "song title"});
  TApplicationState state;
  TTagComponents tags;
  TKelFlatFile exceptions;
  TOptionValues options;
  options.MP3NameComputing = nmExpanded;
  TTagIntake intake(state, tags, exceptions, nullptr, options);
  EXPECT_FALSE(intake.AddMP3FileToMP3FileDataList(path, false)->MP3Mismatch());
  options.FormatTitleDuringFixingProcess_ = true;
  TMP3FileData* entry = intake.AddMP3FileToMP3FileDataList(path, false);
  EXPECT_TRUE(entry->MP3Mismatch());
  EXPECT_EQ(entry->ComputedMP3Name, QStringLiteral("A - Song Title.mp3"));
}

// Intake says why a file needs a fix; the list marks it from that alone.
TEST(TagIntake, MismatchCauses) {
  const struct {
    const char* name;
    const char* fileName;
    TFixture fixture;
    std::uint8_t causes;
  } cases[] = {
      {"AsItShouldBe", "A-T.mp3", {.lead = {"A"}, .title = "T"}, 0},
      {"OtherName", "x.mp3", {.lead = {"A"}, .title = "T"}, mcName},
      {"TitleFromVersion1", "A-T.mp3", {.lead = {"A"}, .v1Title = "T"}, mcFallback},
      {"TrackWithLeadingZero",
       "A-T.mp3",
       {.lead = {"A"}, .title = "T", .track = "03/12"},
       mcNormalised},
      {"OtherGenreThanRemembered",
       "Suggested-T.mp3",
       {.lead = {"Suggested"}, .title = "T", .genre = "Pop"},
       mcGenre},
  };
  for (const auto& c : cases) {
    TTestFolder folder;
    const QString path = folder.Path(c.fileName);
    WriteFixture(path, c.fixture);
    TApplicationState state(QLocale(QLocale::English));
    state.ArtistGenreList.Add("Suggested\tRock");
    TTagComponents tags;
    TKelFlatFile exceptions;
    TOptionValues options;
    options.MP3NameComputing = nmCompact;
    TTagIntake intake(state, tags, exceptions, nullptr, options);
    const TMP3FileData* entry = intake.AddMP3FileToMP3FileDataList(path, false);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->MismatchCauses, c.causes)
        << c.name << " " << entry->ComputedMP3Name.toStdString();
    EXPECT_EQ(NeedsFix(*entry), c.causes != 0) << c.name;
  }
}

TEST(TagIntake, TrackTotalComesWithTheNumber) {
  const struct {
    const char* track;
    const char* number;
    int total;
  } cases[] = {{"3/12", "3", 12}, {"03/9", "3", 9}, {"03", "3", 0}, {"", "", 0}};
  for (const auto& c : cases) {
    TTestFolder folder;
    const QString path = folder.Path("A - T.mp3");
    WriteFixture(path, {.lead = {"A"}, .title = "T", .track = c.track});
    TApplicationState state;
    TTagComponents tags;
    TKelFlatFile exceptions;
    TOptionValues options;
    TTagIntake intake(state, tags, exceptions, nullptr, options);
    const TMP3FileData* entry = intake.AddMP3FileToMP3FileDataList(path, false);
    ASSERT_NE(entry, nullptr) << c.track;
    EXPECT_EQ(entry->MP3TagData.TrackNumber, c.number) << c.track;
    EXPECT_EQ(entry->TrackTotal, c.total) << c.track;
  }
}

// Entries of one album hold one copy of what they share, and their titles apart; the values
// stay what each file says.
TEST(TagIntake, EntriesShareTheTextsTheyHaveInCommon) {
  TTestFolder folder;
  TApplicationState state;
  TTagComponents tags;
  TKelFlatFile exceptions;
  TOptionValues options;
  TTagIntake intake(state, tags, exceptions, nullptr, options);
  std::vector<const TMP3FileData*> entries;
  for (const char* title : {"One", "Two", "Three"}) {
    const QString path = folder.Path(QStringLiteral("%1.mp3").arg(title));
    WriteFixture(path, {.lead = {"Band"},
                        .title = title,
                        .track = "4",
                        .album = "Album",
                        .genre = "Pop",
                        .year23 = 1999,
                        .covers = {"image/png"},
                        .v1Comment = "Ripped"});
    entries.push_back(intake.AddMP3FileToMP3FileDataList(path, false));
    ASSERT_NE(entries.back(), nullptr) << title;
  }
  const TMP3TagData& first = entries[0]->MP3TagData;
  const TMP3TagData& third = entries[2]->MP3TagData;
  EXPECT_EQ(third.Artist, QStringLiteral("Band"));
  EXPECT_EQ(third.Year, QStringLiteral("1999"));
  EXPECT_EQ(third.CoverMime, QStringLiteral("image/png"));
  EXPECT_EQ(third.Comment, QStringLiteral("Ripped"));
  for (const auto& [shared, text] : {std::pair{&TMP3TagData::Artist, "artist"},
                                     {&TMP3TagData::AlbumTitle, "album"},
                                     {&TMP3TagData::Year, "year"},
                                     {&TMP3TagData::Genre, "genre"},
                                     {&TMP3TagData::TrackNumber, "track"},
                                     {&TMP3TagData::Comment, "comment"}}) {
    EXPECT_FALSE((third.*shared).isEmpty()) << text;
    EXPECT_EQ((first.*shared).constData(), (third.*shared).constData()) << text;
  }
  EXPECT_EQ(first.CoverMime->constData(), third.CoverMime->constData());
  EXPECT_NE(first.Title.constData(), third.Title.constData());
  state.ClearCatalogue();
  EXPECT_EQ(state.SharedTexts.Count(), 0);
}

TEST(TagIntake, ReuseLogsAndAssociations) {
  TTestFolder folder;
  const QString path = folder.Path("x.mp3");
  WriteFixture(path, {.lead = {"Suggested"}, .title = "T", .album = "Alb", .genre = "Pop"});
  TApplicationState state(QLocale(QLocale::English));
  state.ArtistGenreList.Add("Suggested\tRock");
  state.AdvancedLibraryEnabled = true;
  TTagComponents tags;
  TKelFlatFile exceptions;
  TKelLogFile log;
  log.SetFileName(folder.Path("intake.log"));
  TOptionValues options;
  TTagIntake intake(state, tags, exceptions, &log, options);
  TMP3FileData* first = intake.AddMP3FileToMP3FileDataList(path, true);
  TMP3FileData* second = intake.AddMP3FileToMP3FileDataList(path, true);
  EXPECT_EQ(first, second);
  EXPECT_EQ(state.MP3FileDataList.Count(), 1);
  EXPECT_EQ(first->MyMP3Genre, QStringLiteral("Rock"));
  EXPECT_EQ(state.CurrentArtistsAlbumsGenresList.Lines(), QStringList({"Suggested\tAlb|Pop"}));
  EXPECT_EQ(TTestFolder::Read(folder.Path("intake.log")),
            QByteArray("Genre mismatch for Suggested // OLD=Pop NEW=Rock\r\n"
                       "Genre mismatch for Suggested // OLD=Pop NEW=Rock\r\n"));
  EXPECT_EQ(intake.AddMP3FileToMP3FileDataList(folder.Path("missing.mp3"), false), nullptr);
  QDir().mkpath(folder.Path("folder.mp3"));
  EXPECT_EQ(intake.AddMP3FileToMP3FileDataList(folder.Path("folder.mp3"), false), nullptr);
  EXPECT_EQ(state.MP3FileDataList.Count(), 1);
}

// A name this program gave the file, or one that begins with the artist, album or title, holds
// no track number in its leading digits; a name another tagger numbered still does.
TEST(TagIntake, LeadingDigitsOfTheProgramsOwnNamesAreNoTrack) {
  struct TCase {
    const char* folder;
    const char* fileName;
    TFixture fixture;
    int mode;
    const char* track;
    bool mismatch;
  } cases[] = {
      {"F",
       "1999.mp3",
       {.lead = {"Prince"}, .title = "1999", .album = "1999"},
       nmFolded,
       "",
       false},
      {"Prince - 1999",
       "1999.mp3",
       {.lead = {"Prince"}, .title = "1999", .album = "1999"},
       nmMixed,
       "",
       false},
      {"F",
       "50 Cent - Album - Song.mp3",
       {.lead = {"50 Cent"}, .title = "Song", .album = "Album"},
       nmExpanded,
       "",
       false},
      {"F", "50Cent-Song.mp3", {.lead = {"50 Cent"}, .title = "Song"}, nmCompact, "", false},
      {"F",
       "10cc - Album - Song.mp3",
       {.lead = {"10cc"}, .title = "Song", .album = "Album"},
       nmExpanded,
       "",
       false},
      {"F", "12 Bars.mp3", {.lead = {"A"}, .title = "12 Bars"}, nmFolded, "", false},
      {"F",
       "3 Doors Down - Away - Kryptonite.mp3",
       {.lead = {"3 Doors Down"}, .title = "Kryptonite", .album = "Away"},
       nmExpanded,
       "",
       false},
      // The name of another mode still begins with the artist.
      {"F",
       "3 Doors Down - Kryptonite.mp3",
       {.lead = {"3 Doors Down"}, .title = "Kryptonite", .album = "Away"},
       nmExpanded,
       "",
       true},
      // An album that begins a name without an artist.
      {"F", "19 - Song.mp3", {.title = "Song", .album = "19"}, nmExpanded, "", false},
      {"F", "05 - Song.mp3", {.lead = {"A"}, .title = "Song"}, nmFolded, "5", true},
      {"F", "1 - 1979.mp3", {.lead = {"A"}, .title = "1979"}, nmFolded, "1", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fileName);
    TTestFolder folder;
    QDir().mkpath(folder.Path(c.folder));
    const QString path = folder.Path(QString::fromUtf8(c.folder) + u'/' + c.fileName);
    WriteFixture(path, c.fixture);
    TApplicationState state;
    TTagComponents tags;
    TKelFlatFile exceptions;
    TOptionValues options;
    options.MP3NameComputing = c.mode;
    TTagIntake intake(state, tags, exceptions, nullptr, options);
    TMP3FileData* entry = intake.AddMP3FileToMP3FileDataList(path, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->MP3TagData.TrackNumber, QString::fromUtf8(c.track));
    EXPECT_EQ(entry->MP3Mismatch(), c.mismatch) << entry->ComputedMP3Name.toStdString();
  }
}

}  // namespace
