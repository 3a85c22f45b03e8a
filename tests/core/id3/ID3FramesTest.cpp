/*
 * Checks how TID3v2 reads, checks, converts and renders ID3v2 frames. The tag bytes are built with
 * the support helpers Tag and Frame. TagTest appends two MPEG frames to those bytes and reads the
 * result into one controller. LoadAsSet also marks every frame as changed, because only changed
 * frames are checked and corrected. Frames a command never touched are written back exactly as
 * read. Two parameterised suites follow: one converts tags between versions and compares the
 * rendered frames, and one walks tags holding bad, empty or truncated frames.
 */
#include "id3/ID3Error.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v2.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Encoding byte 0, ISO-8859-1 in ID3v2, followed by the text itself.
QByteArray Latin1Body(const QByteArray& text) { return QByteArray(1, '\0') + text; }

// Reads tag bytes into a fresh controller.
class TagTest : public testing::Test {
 protected:
  // The genre and track loops call this again and again and expect only the new tag's frames, so
  // each read replaces what FTag held.
  void Load(const QByteArray& bytes) { FTag.ReadTagFromBytes(bytes + MpegFrames(2)); }
  // As if a command had set every frame: only those are checked and corrected.
  void LoadAsSet(const QByteArray& bytes) {
    Load(bytes);
    // Marking the frames changed ends their as-read state, so CheckFrames treats them like values
    // a command has just set.
    for (int i = 0; i < FTag.FrameCount(); ++i) FTag.Frames().Frames(i)->Changed();
  }
  template <class T>
  T* Get(TID3FrameID id) {
    return FindFrameOf<T>(&FTag, id);
  }
  QString Render() { return QString::fromLatin1(FTag.RenderTag().toHex()); }
  TID3v2 FTag;
};

TEST_F(TagTest, ReadingStopsAtPaddingAndGarbage) {
  // The ten zero bytes after TIT2 read as padding, so the TALB behind them is never reached.
  Load(Tag(3, Frame(3, "TIT2", Latin1Body("Song")) + QByteArray(10, '\0') +
                  Frame(3, "TALB", Latin1Body("Hidden"))));
  EXPECT_EQ(FTag.FrameCount(), 1);
  // "ti!2" is no valid frame ID, so reading stops there and the title is still kept.
  Load(Tag(3, Frame(3, "TIT2", Latin1Body("Song")) + "ti!2" + QByteArray(20, 'x')));
  EXPECT_EQ(FTag.FrameCount(), 1);
  EXPECT_EQ(FTag.Texts().Title(), QStringLiteral("Song"));
}

TEST_F(TagTest, AFrameRunningPastTheTagEndsReadingButStays) {
  QByteArray frames = Frame(3, "TIT2", Latin1Body("Song")) + Frame(3, "TALB", Latin1Body("Album"));
  // TIT2 takes 10 header bytes plus a 5-byte body, 15 bytes in all, so TALB's four-byte size field
  // starts at byte 15 + 4.
  frames.replace(15 + 4, 4, BigEndian(5000, 4));  // TALB claims far more than there is
  Load(Tag(3, frames));
  // The overlong TALB still counts as a frame, but it reads as an empty album.
  ASSERT_EQ(FTag.FrameCount(), 2);
  EXPECT_EQ(FTag.Texts().Album(), QString());
  EXPECT_EQ(FTag.Texts().Title(), QStringLiteral("Song"));
}

TEST_F(TagTest, DuplicatesKeepTheFirst) {
  // Encoding 0, language "eng", description "d", then the text. comm2 repeats comm1's language and
  // description; comm3 differs in its description.
  const QByteArray comm1 = Frame(3, "COMM", QByteArray("\0eng", 4) + "d" + '\0' + "first");
  const QByteArray comm2 = Frame(3, "COMM", QByteArray("\0eng", 4) + "d" + '\0' + "second");
  const QByteArray comm3 = Frame(3, "COMM", QByteArray("\0eng", 4) + "other" + '\0' + "third");
  LoadAsSet(Tag(3, comm1 + comm2 + comm3));
  ASSERT_EQ(FTag.FrameCount(), 3);
  // Each mode reports the duplicate in its own way: false, an exception, or removing the later
  // copy and returning true.
  EXPECT_FALSE(FTag.Frames().CheckFrames(heBoolean));
  EXPECT_THROW(FTag.Frames().CheckFrames(heRaise), EID3Error);
  EXPECT_TRUE(FTag.Frames().CheckFrames(heAutoCorrect));
  ASSERT_EQ(FTag.FrameCount(), 2);
  EXPECT_EQ(static_cast<TID3ContentFrame*>(FTag.Frames().Frames(0))->Text(),
            QStringLiteral("first"));
  EXPECT_EQ(static_cast<TID3ContentFrame*>(FTag.Frames().Frames(1))->Text(),
            QStringLiteral("third"));
}

TEST_F(TagTest, VersionChangeDropsKindsTheTargetLacks) {
  // OWNE, USER and PRIV have no 2.2 ID, so only TIT2 is expected to survive.
  Load(Tag(3, Frame(3, "TIT2", Latin1Body("Song")) +
                  Frame(3, "OWNE",
                        Latin1Body(QByteArray("$1\0"
                                              "20200101"
                                              "Shop",
                                              15))) +
                  Frame(3, "USER", Latin1Body("engTerms")) + Frame(3, "PRIV", "owner\0data")));
  ASSERT_EQ(FTag.FrameCount(), 4);
  FTag.SetVersion(ive2_2);
  // A kind without a 2.2 ID goes too: written with a zero ID it would end a reader's frame
  // list, and every frame after it would be lost.
  EXPECT_EQ(FTag.Frames().GetFrameNames(), QStringList({"TIT2"}));
  const QByteArray tag = FTag.RenderTag();
  EXPECT_EQ(tag.mid(10, 3), QByteArray("TT2"));
  // A 10-byte tag header, a 2.2 frame header of 3 ID bytes and 3 size bytes, and the 5-byte body.
  EXPECT_EQ(tag.size(), 10 + 6 + 5);
}

TEST_F(TagTest, Version22EncoderSettingsAreKept) {
  Load(Tag(2, Frame(2, "TT2", Latin1Body("Song")) + Frame(2, "TSS", Latin1Body("LAME 3.100"))));
  // The 2.2 ID TSS must be read as the encoder settings, not as the set subtitle. It renders back
  // as TSS, and after conversion to 2.3 as TSSE.
  EXPECT_EQ(Get<TID3TextFrame>(fiSetSubTitle), nullptr);
  EXPECT_EQ(FTag.Texts().EncoderSettings(), QStringLiteral("LAME 3.100"));
  EXPECT_TRUE(FTag.RenderTag().contains(Frame(2, "TSS", Latin1Body("LAME 3.100"))));
  FTag.SetVersion(ive2_3);
  EXPECT_TRUE(FTag.RenderTag().contains(Frame(3, "TSSE", Latin1Body("LAME 3.100"))));
}

TEST_F(TagTest, FrameNameSetter) {
  Load(Tag(4, Frame(4, "TIT2", Latin1Body("x")) + Frame(4, "XYZW", "raw")));
  auto* title = Get<TID3TextFrame>(fiTitle);
  // A lower-case ID is taken upper-cased and keeps the same frame ID.
  title->SetFrameName("tit2");
  EXPECT_EQ(title->FrameID(), fiTitle);
  EXPECT_EQ(title->FrameName(), QStringLiteral("TIT2"));
  // An unknown ID is kept as a skip frame. It may be renamed to another unknown ID but not to one
  // a known frame kind uses.
  auto* skip = Get<TID3SkipFrame>(fiUnknownFrame);
  ASSERT_NE(skip, nullptr);
  skip->SetFrameName("abcd");
  EXPECT_EQ(skip->FrameID(), fiUnknownFrame);
  EXPECT_EQ(skip->FrameName(), QStringLiteral("ABCD"));
  try {
    skip->SetFrameName("TIT2");
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_EQ(e.Message().toStdString(),
              std::string("ID3v21: Error in frame ABCD (ID3v21), Frame ID "
                          "string 'TIT2' not supported by this frame"));
  }
}

TEST_F(TagTest, LookUpsAndUniqueness) {
  Load(Tag(4, Frame(4, "TIT2", Latin1Body("x"))));
  EXPECT_EQ(FTag.Frames().FindFrame(fiAlbum), nullptr);
  try {
    FTag.Frames().FrameByID(fiAlbum);
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ID3v21: Frame not found"));
  }
  try {
    // A second TIT2 is refused, while COMM frames may repeat.
    FTag.AddFrame(fiTitle);
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Tag already contains a 'TIT2' frame"));
  }
  EXPECT_EQ(FTag.FrameCount(), 1);
  EXPECT_NE(FTag.AddFrame(fiComment), nullptr);
  EXPECT_NE(FTag.AddFrame(fiComment), nullptr);
  // The third frame, the second COMM, is expected to be named with the controller's name, its ID
  // and the suffix 2.
  EXPECT_EQ(FTag.Frames().Frames(2)->ComponentName(), QStringLiteral("ID3v21COMM2"));
}

TEST_F(TagTest, SimpleListsSplitAndJoin) {
  // TPE1 splits on "/", and TCON splits on its zero separator.
  Load(Tag(4, Frame(4, "TPE1", Latin1Body("A/B/C")) +
                  Frame(4, "TCON", Latin1Body(QByteArray("Rock\0Pop", 8)))));
  auto* artists = Get<TID3SimpleListFrame>(fiLeadArtist);
  EXPECT_EQ(artists->List(), QStringList({"A", "B", "C"}));
  EXPECT_EQ(Get<TID3SimpleListFrame>(fiContentType)->List(), QStringList({"Rock", "Pop"}));
  // A trailing "/" leaves an empty last value.
  artists->SetText("A/");
  EXPECT_EQ(artists->List(), QStringList({"A", ""}));
  artists->SetValues({QString::fromUtf8("Ä"), QString::fromUtf8("Б"), "C"});
  const QByteArray tag = FTag.RenderTag();
  // Version 2.4: UTF-16 values apart with zeros, each with its byte order mark, and a size
  // that matches.
  const QByteArray body =
      QByteArray("\x01", 1) + QByteArray::fromHex("fffec4000000fffe11040000fffe4300");
  // The ID, the sync-safe size and two zero flag bytes must come right before the body.
  EXPECT_TRUE(
      tag.contains(QByteArray("TPE1") + SyncSafe(body.size()) + QByteArray(2, '\0') + body));
}

TEST_F(TagTest, ZeroSeparatedValuesAllJoinTheList) {
  // Both zero and "/" split the values, and the closing zero adds no empty value.
  Load(Tag(4, Frame(4, "TPE1", Latin1Body(QByteArray("A\0B/C\0", 7)))));
  EXPECT_EQ(Get<TID3SimpleListFrame>(fiLeadArtist)->List(), QStringList({"A", "B", "C"}));
}

TEST_F(TagTest, GenreListBodies) {
  // Short values are values, with or without their terminator; the last terminator is none.
  const std::pair<QByteArray, QStringList> bodies[] = {
      {QByteArray("R\0", 2), {"R"}},
      {QByteArray("17", 2), {"17"}},
      {QByteArray("\0", 1), {}},
      {QByteArray("Rock\0Pop", 8), {"Rock", "Pop"}},
      {QByteArray("Rock\0\0Pop\0", 10), {"Rock", "", "Pop"}}};
  for (const auto& [body, list] : bodies) {
    Load(Tag(3, Frame(3, "TCON", Latin1Body(body))));
    // Each Load replaces the tag, so every body is read alone.
    EXPECT_EQ(Get<TID3SimpleListFrame>(fiContentType)->List(), list) << body.toHex().constData();
  }
  auto* genre = Get<TID3SimpleListFrame>(fiContentType);
  genre->SetList({"Rock"});
  // In 2.3 the single value is written with encoding byte 0 and a closing zero, 6 bytes, behind a
  // plain four-byte big-endian size.
  EXPECT_TRUE(FTag.RenderTag().contains(QByteArray("TCON") + BigEndian(6, 4) + QByteArray(2, '\0') +
                                        QByteArray("\0Rock\0", 6)));
}

TEST_F(TagTest, EmptinessOfNumbersAndTimestamps) {
  Load(Tag(4, Frame(4, "TDRC", Latin1Body("2001"))));
  // Setting year 0 on a 2.4 tag is expected to leave a year frame, which RemoveEmptyFrames then
  // drops as empty while TDRC stays.
  FTag.Texts().SetYear(0);
  ASSERT_NE(Get<TID3NumberFrame>(fiYear), nullptr);
  FTag.Frames().RemoveEmptyFrames();
  EXPECT_EQ(Get<TID3NumberFrame>(fiYear), nullptr);
  EXPECT_NE(Get<TID3TimestampFrame>(fiRecordingTime), nullptr);
}

TEST_F(TagTest, RecordingTimeSplitsForVersion23) {
  // 2001-05-07T13:45 splits into TYER 2001, TDAT "0705" (day then month) and TIME "1345". No TDRC
  // remains.
  Load(Tag(4, Frame(4, "TDRC", Latin1Body("2001-05-07T13:45:00"))));
  FTag.SetVersion(ive2_3);
  EXPECT_EQ(FTag.Texts().Year(), 2001u);
  EXPECT_EQ(FTag.Texts().Date(), QStringLiteral("0705"));
  EXPECT_EQ(FTag.Texts().Time(), QStringLiteral("1345"));
  EXPECT_EQ(Get<TID3TimestampFrame>(fiRecordingTime), nullptr);
}

TEST_F(TagTest, YearAndDateJoinForVersion24) {
  // TYER 1999 and TDAT "3112" join into TDRC 1999-12-31 at midnight, and both source frames go.
  Load(Tag(3, Frame(3, "TYER", Latin1Body("1999")) + Frame(3, "TDAT", Latin1Body("3112"))));
  FTag.SetVersion(ive2_4);
  EXPECT_EQ(FTag.Texts().RecordingTime(), QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
  EXPECT_EQ(Get<TID3NumberFrame>(fiYear), nullptr);
  EXPECT_EQ(Get<TID3TextFrame>(fiDate), nullptr);
  EXPECT_EQ(FTag.Frames().GetFrameNames(), QStringList({"TDRC"}));
}

TEST(TimestampFrame, ParsesItsText) {
  // A year alone means 1 January, a month alone means its first day, and an impossible day or hour
  // or non-digit text gives an invalid QDateTime.
  const std::pair<const char*, QDateTime> cases[] = {
      {"2003", TagDateTime(QDate(2003, 1, 1))},
      {"2003-02-30", QDateTime()},
      {"2003-02", TagDateTime(QDate(2003, 2, 1))},
      {"2003-02-03T04:05:06", TagDateTime(QDate(2003, 2, 3), QTime(4, 5, 6))},
      {"2003-02-03T25:00", QDateTime()},
      {"abcd", QDateTime()}};
  for (const auto& [text, value] : cases)
    EXPECT_EQ(TID3TimestampFrame::ParseTimestamp(text), value) << text;
}

TEST_F(TagTest, LanguagesAreCheckedOnCommit) {
  // The first comment's language "ENG" must come out as "eng". The second comment's language bytes
  // are "EN" and a zero, which must come out as "XXX".
  LoadAsSet(Tag(3, Frame(3, "COMM", QByteArray("\0ENGd\0one", 9)) +
                       Frame(3, "COMM", QByteArray("\0EN\0x\0two", 9))));
  EXPECT_TRUE(FTag.Frames().CheckFrames(heAutoCorrect));
  EXPECT_EQ(static_cast<TID3ContentFrame*>(FTag.Frames().Frames(0))->Language(), QByteArray("eng"));
  EXPECT_EQ(static_cast<TID3ContentFrame*>(FTag.Frames().Frames(1))->Language(), QByteArray("XXX"));
}

// What a command does not set comes back as the other program wrote it: values this program
// would correct, duplicates and empty frames alike.
TEST_F(TagTest, FramesAsReadAreWrittenBackByteForByte) {
  // TDAT "3213" and TIME "2561" hold impossible values, the WOAF and "d" comments repeat, and TIT3
  // is empty. None of them is set, so all must stay as they are.
  const QByteArray frames[] = {
      Frame(3, "COMM", QByteArray("\0xxx\0lower case unknown language", 32)),
      Frame(3, "COMM", QByteArray("\0EN\0x\0cut language", 18)),
      Frame(3, "COMM", QByteArray("\0engd\0first", 11)),
      Frame(3, "COMM", QByteArray("\0engd\0second", 12)),
      Frame(3, "TRCK", Latin1Body("5 of 12")),
      Frame(3, "TDAT", Latin1Body("3213")),
      Frame(3, "TIME", Latin1Body("2561")),
      Frame(3, "TLEN", Latin1Body("3:00")),
      Frame(3, "TDLY", Latin1Body("abc")),
      Frame(3, "TCOM", QByteArray("\0Composer A\0Composer B", 22)),
      Frame(3, "TIT3", Latin1Body("")),
      Frame(3, "WOAF", "http://a.example/1"),
      Frame(3, "WOAF", "http://a.example/2")};
  QByteArray all;
  for (const QByteArray& frame : frames) all += frame;
  Load(Tag(3, all));
  // Only the title is set, so it is the one frame rendered anew.
  FTag.Texts().SetTitle(QStringLiteral("Set"));
  FTag.Frames().RemoveEmptyFrames();
  EXPECT_TRUE(FTag.Frames().CheckFrames(heAutoCorrect));
  const QByteArray rendered = FTag.RenderTag();
  for (const QByteArray& frame : frames)
    EXPECT_TRUE(rendered.contains(frame)) << frame.toHex().constData();
  EXPECT_TRUE(rendered.contains(Frame(3, "TIT2", Latin1Body("Set"))));
}

// A frame once set is checked like any new one, and the bytes it was read with are gone.
TEST_F(TagTest, AFrameSetIsWrittenAnew) {
  Load(Tag(3, Frame(3, "COMM", QByteArray("\0ENGd\0one", 9))));
  auto* comment = Get<TID3ContentFrame>(fiComment);
  ASSERT_TRUE(comment->Pristine());
  // Setting the text ends the frame's as-read state, so the check lowers "ENG" and the render uses
  // the new bytes.
  comment->SetText(QStringLiteral("two"));
  EXPECT_FALSE(comment->Pristine());
  EXPECT_TRUE(FTag.Frames().CheckFrames(heAutoCorrect));
  EXPECT_TRUE(FTag.RenderTag().contains(Frame(3, "COMM", QByteArray("\0engd\0two", 9))));
}

// The tag as a file would hold it, its header telling the size of what follows.
QByteArray Rendered(TID3v2& tag) {
  // Renders once to learn the size, stores it less the 10-byte header in the tag header, then
  // renders again so the header carries that size.
  tag.Header().SetSize(static_cast<quint32>(tag.RenderTag().size() - 10));
  return tag.RenderTag();
}

// Converted to another version, a frame as read cannot keep its bytes: it is rendered, so it is
// tidied first. A comment too short to hold a language would otherwise stop the whole write.
TEST_F(TagTest, AFrameReadInAnotherVersionIsTidiedBeforeItIsRendered) {
  // The COMM body is the encoding byte and two language bytes, one short of a three-byte language.
  Load(Tag(3, Frame(3, "TIT2", Latin1Body("Song")) + Frame(3, "COMM", QByteArray("\0en", 3))));
  FTag.SetVersion(ive2_4);
  FTag.Frames().RemoveEmptyFrames();
  EXPECT_TRUE(FTag.Frames().CheckFrames(heAutoCorrect));
  ASSERT_NO_THROW(FTag.RenderTag());
  TID3v2 reread;
  // Reading the result back shows that the converted tag still parses up to its title.
  reread.ReadTagFromBytes(Rendered(FTag) + MpegFrames(2));
  EXPECT_EQ(reread.Texts().Title(), u"Song");
}

// Flag bits no version defines make other readers, and this one, doubt where the frame before
// ends; a frame read in spite of them is written with its value and without them.
TEST_F(TagTest, AFrameWithUndefinedFlagsIsWrittenWithoutThem) {
  // The TPE1 flag bytes hold bits that the comment above calls undefined.
  const QByteArray odd = Frame(4, "TPE1", Latin1Body("Artist"), QByteArray("\x09\x00", 2));
  Load(Tag(4, Frame(4, "TIT2", Latin1Body("Song")) + odd));
  FTag.Texts().SetTitle(QString(300, u't'));
  const QByteArray rendered = Rendered(FTag);
  EXPECT_FALSE(rendered.contains(odd));
  TID3v2 reread;
  reread.ReadTagFromBytes(rendered + MpegFrames(2));
  // Reading completely shows the rewritten TPE1 no longer throws off where the next frame starts.
  EXPECT_TRUE(reread.TagReadCompletely());
  EXPECT_EQ(reread.Texts().Title(), QString(300, u't'));
  EXPECT_EQ(reread.Texts().LeadArtist(), QStringList(QStringLiteral("Artist")));
}

TEST_F(TagTest, PicturesAndLinks) {
  // The MIME type "-->" marks the picture data as a URL; type 3 is the front cover.
  const QByteArray link = QByteArray("\0-->\0\x03", 6) + "cover" + '\0' + "http://x/c.jpg";
  const QByteArray odd = QByteArray("\0image/png\0\x19", 12) + '\0' + "PNGDATA";
  Load(Tag(3, Frame(3, "APIC", link) + Frame(3, "APIC", odd)));
  auto* first = static_cast<TID3PictureFrame*>(FTag.Frames().Frames(0));
  EXPECT_TRUE(first->IsLink());
  EXPECT_EQ(first->URL(), QByteArray("http://x/c.jpg"));
  EXPECT_EQ(first->PictureType(), ptCoverFront);
  auto* second = static_cast<TID3PictureFrame*>(FTag.Frames().Frames(1));
  // The type byte 0x19 is expected to read as ptOther, while the data behind the description still
  // reads whole.
  EXPECT_EQ(second->PictureType(), ptOther);
  EXPECT_EQ(second->Data(), QByteArray("PNGDATA"));
  // The link frame as read renders unchanged behind a four-byte big-endian size and zero flags.
  EXPECT_TRUE(FTag.RenderTag().contains(QByteArray("APIC") + BigEndian(link.size(), 4) +
                                        QByteArray(2, '\0') + link));
}

TEST_F(TagTest, Version22PicturesUseThreeLetterFormats) {
  // In 2.2 the picture format is three letters: "JPG", type 3, description "d", then the data. It
  // is reported as "image/jpeg" and rendered back as PIC with a 3-byte size.
  const QByteArray body = QByteArray("\0JPG\x03", 5) + "d" + '\0' + "JPEGDATA";
  Load(Tag(2, Frame(2, "PIC", body)));
  EXPECT_EQ(FTag.Images().PictureMIMEType(ptCoverFront), QStringLiteral("image/jpeg"));
  EXPECT_EQ(FTag.Images().Picture(ptCoverFront), QByteArray("JPEGDATA"));
  EXPECT_TRUE(FTag.RenderTag().contains(QByteArray("PIC") + BigEndian(body.size(), 3) + body));
}

TEST_F(TagTest, TrackNumbersAreChecked) {
  // A number with a bad or missing part before or after "/" is cleared, and a plain number or a
  // valid "n/m" is kept.
  const std::pair<const char*, const char*> cases[] = {
      {"3/12", "3/12"}, {"3/x", ""}, {"7", "7"}, {"/5", ""}, {"", ""}};
  for (const auto& [in, out] : cases) {
    LoadAsSet(Tag(4, Frame(4, "TRCK", Latin1Body(in))));
    FTag.Frames().CheckFrames(heAutoCorrect);
    EXPECT_EQ(FTag.Texts().TrackNum(), QString(out)) << in;
  }
}

TEST_F(TagTest, EmptyUtf16TextIsNotEmptyButWritesAsLatin1) {
  // The body is only the UTF-16 encoding byte, which counts as not empty.
  LoadAsSet(Tag(4, Frame(4, "TIT2", QByteArray("\x01", 1))));
  auto* title = Get<TID3TextFrame>(fiTitle);
  EXPECT_EQ(title->Encoding(), ienUTF_16);
  EXPECT_FALSE(title->IsEmpty());
  // It renders as a 1-byte body, encoding 0 with no text, after the sync-safe size and two zero
  // flag bytes.
  EXPECT_TRUE(FTag.RenderTag().contains(QByteArray("TIT2") + SyncSafe(1) + QByteArray(3, '\0')));
}

TEST_F(TagTest, FrameLevelUnsynchronisationInVersion24) {
  const QByteArray raw = QByteArray("\0\xFF\xE0", 3);
  // Unsynchronise changes the byte pattern starting with 0xFF; the second flag byte marks the
  // frame as unsynchronised.
  const QByteArray stored = Unsynchronise(raw);
  Load(Tag(4, Frame(4, "TIT2", stored, QByteArray("\0\x02", 2))));
  auto* title = Get<TID3TextFrame>(fiTitle);
  EXPECT_EQ(title->Text(), QString::fromLatin1("\xFF\xE0"));
  const QByteArray tag = FTag.RenderTag();
  // The frame is rendered with its stored bytes and flags as read.
  EXPECT_TRUE(tag.contains(QByteArray("TIT2") + SyncSafe(stored.size()) + QByteArray("\0\x02", 2) +
                           stored));
}

// A version change makes the frames of the new version from the old ones, as precise as the
// old ones were, and leaves a frame the tag already holds in the new version alone.
struct TConversionCase {
  const char* name;
  int major;
  QByteArray frames;
  TID3Version target;
  QByteArray expected;  // the frames of the rendered tag, in the new version
  // Lets gtest print a failing case by its name.
  friend void PrintTo(const TConversionCase& c, std::ostream* os) { *os << c.name; }
};

class VersionConversion : public testing::TestWithParam<TConversionCase> {};

TEST_P(VersionConversion, KeepsWhatTheFramesSaid) {
  const TConversionCase& c = GetParam();
  TID3v2 tag;
  tag.ReadTagFromBytes(Tag(c.major, c.frames) + MpegFrames(2));
  tag.SetVersion(c.target);
  // The tag header is skipped; spaced hex gives a readable diff.
  EXPECT_EQ(tag.RenderTag().mid(10).toHex(' '), c.expected.toHex(' '));
}

QByteArray T3(const char* id, const QByteArray& text) { return Frame(3, id, Latin1Body(text)); }
QByteArray T4(const char* id, const QByteArray& text) { return Frame(4, id, Latin1Body(text)); }
QByteArray People(int major, const char* id, const QByteArray& name, const QByteArray& job) {
  // An involved-people pair: job, zero, name, zero, all ISO-8859-1.
  return Frame(major, id, Latin1Body(job + '\0' + name + '\0'));
}

// Each case states the conversion it expects. A frame already present in the target version wins
// over one converted into it. TDAT with no year makes no date. TMCL's pair comes before TIPL's in
// the joined IPLS.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionConversion,
    testing::Values(
        TConversionCase{"YearAloneTo23", 4, T4("TDRC", "1997"), ive2_3, T3("TYER", "1997")},
        TConversionCase{"DayTo23", 4, T4("TDRC", "1997-05-07"), ive2_3,
                        T3("TYER", "1997") + T3("TDAT", "0705")},
        TConversionCase{"MinuteTo23", 4, T4("TDRC", "1997-05-07T13:45"), ive2_3,
                        T3("TYER", "1997") + T3("TDAT", "0705") + T3("TIME", "1345")},
        TConversionCase{"ExistingYearWins", 4, T4("TYER", "1996") + T4("TDRC", "1997-05-07"),
                        ive2_3, T3("TYER", "1996")},
        TConversionCase{"YearAloneTo24", 3, T3("TYER", "1997"), ive2_4, T4("TDRC", "1997")},
        TConversionCase{"YearAndDayTo24", 3, T3("TYER", "1997") + T3("TDAT", "0705"), ive2_4,
                        T4("TDRC", "1997-05-07")},
        TConversionCase{"DayWithoutYearMakesNoDate", 3, T3("TDAT", "0705"), ive2_4, QByteArray()},
        TConversionCase{"ExistingRecordingTimeWins", 3, T3("TDRC", "2001") + T3("TYER", "1997"),
                        ive2_4, T4("TDRC", "2001")},
        TConversionCase{"YearBefore1900", 4, T4("TDRC", "1582"), ive2_3, T3("TYER", "1582")},
        TConversionCase{"OriginalYearTo24", 3, T3("TORY", "1980"), ive2_4, T4("TDOR", "1980")},
        TConversionCase{"OriginalReleaseTo23", 4, T4("TDOR", "1980-02-03"), ive2_3,
                        T3("TORY", "1980")},
        TConversionCase{"CreditsAndMusiciansJoinThePeopleList", 4,
                        People(4, "TIPL", "Ann", "producer") + People(4, "TMCL", "Bob", "bass"),
                        ive2_3,
                        Frame(3, "IPLS", Latin1Body(QByteArray("bass\0Bob\0producer\0Ann\0", 22)))},
        TConversionCase{"ExistingPeopleListWins", 4,
                        People(4, "IPLS", "Ann", "producer") + People(4, "TIPL", "Bob", "bass"),
                        ive2_3, People(3, "IPLS", "Ann", "producer")},
        TConversionCase{"PerformerSortOrderStaysIn23", 4, T4("TSOP", "Beatles, The"), ive2_3,
                        T3("TSOP", "Beatles, The")}),
    [](const auto& info) { return std::string(info.param.name); });

// A tag's time names no zone, so the local zone's daylight-saving gaps must not touch it.
TEST(TimestampFrame, ATimeInALocalDaylightSavingGapIsKept) {
  // The old TZ is kept so it can be put back. tzset makes the C library read the changed variable.
  const QByteArray oldZone = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  TID3TimestampFrame frame(nullptr, fiRecordingTime);
  // Per the comment above, 02:30 on that day falls in the zone's daylight-saving gap.
  frame.SetText("2021-03-28T02:30");
  const QDateTime value = frame.Value();
  const QString text = frame.Text();
  // The zone is restored before the checks, so a failure does not leave it changed for later
  // tests.
  qputenv("TZ", oldZone);
  tzset();
  EXPECT_TRUE(value.isValid());
  EXPECT_EQ(value.date().year(), 2021);
  EXPECT_EQ(text, "2021-03-28T02:30");
}

TEST(TimestampFrame, TextKeepsThePrecisionItWasReadWith) {
  for (const char* text : {"1997", "1997-05", "1997-05-07", "1997-05-07T13", "1997-05-07T13:45",
                           "1997-05-07T13:45:30", "1582"}) {
    TID3TimestampFrame frame(nullptr, fiRecordingTime);
    frame.SetText(text);
    EXPECT_EQ(frame.Text(), QString::fromLatin1(text));
  }
  TID3TimestampFrame none(nullptr, fiRecordingTime);
  none.SetText("0000");
  EXPECT_FALSE(none.Value().isValid()) << "year zero is no year";
}

// Several values of a 2.4 text frame stay apart with zeros; older versions join them with "/".
TEST_F(TagTest, SeveralValuesSurviveReadingAndWriting) {
  // TPE1 and TPE2 hold two zero-separated values. TXXX holds the description "key" and then two
  // values.
  const QByteArray frames = Frame(4, "TPE1", Latin1Body(QByteArray("piman\0jzig", 10))) +
                            Frame(4, "TPE2", Latin1Body(QByteArray("One\0Two", 7))) +
                            Frame(4, "TXXX", Latin1Body(QByteArray("key\0one\0two", 11)));
  Load(Tag(4, frames));
  EXPECT_EQ(FTag.Texts().LeadArtist(), QStringList({"piman", "jzig"}));
  EXPECT_EQ(Get<TID3UserFrame>(fiUserText)->Values(), QStringList({"one", "two"}));
  // Read and rendered again in 2.4, the frames must match byte for byte.
  EXPECT_EQ(FTag.RenderTag().mid(10), frames);
  FTag.SetVersion(ive2_3);
  // In 2.3 the values join with "/", and TXXX keeps its description apart with a zero.
  EXPECT_EQ(FTag.RenderTag().mid(10),
            T3("TPE1", "piman/jzig") + T3("TPE2", "One/Two") +
                Frame(3, "TXXX", Latin1Body(QByteArray("key\0one/two", 11))));
}

TEST_F(TagTest, AGenreListOfEmptyValuesIsEmpty) {
  Load(Tag(3, T3("TIT2", "T")));
  // A genre list holding only an empty value counts as empty and is removed.
  FTag.Texts().SetContentType({""});
  FTag.Frames().RemoveEmptyFrames();
  EXPECT_FALSE(FTag.HasFrame(fiContentType));
}

}  // namespace

namespace {

struct TWalkCase {
  const char* name;
  QByteArray tag;
  bool complete;
  qint64 areaEnd;  // where frames and padding end
  int frames;
};

const QByteArray kSong = Frame(3, "TIT2", Latin1Body("Song"));
const QByteArray kBadEncoding = Frame(3, "TALB", QByteArray(1, '\x05') + "x");
// The header and kSong take 10 + 15 = 25 bytes, so cutting at 37 leaves 12 bytes of TALB: its
// 10-byte header and 2 body bytes.
const QByteArray kTruncated = Tag(3, kSong + Frame(3, "TALB", Latin1Body("Album"))).left(37);

const TWalkCase kWalkCases[] = {
    {"BadFrameInTheMiddle", Tag(3, kSong + kBadEncoding + kSong, 20), true,
     10 + 2 * kSong.size() + kBadEncoding.size() + 20, 3},
    {"BadFrameBeforePadding", Tag(3, kSong + kBadEncoding, 20), true,
     10 + kSong.size() + kBadEncoding.size() + 20, 2},
    {"EmptyFrameBeforePadding", Tag(3, kSong + Frame(3, "TENC", {}), 20), true,
     10 + kSong.size() + 10 + 20, 1},
    {"TruncatedMidFrame", kTruncated, false, 10 + kSong.size(), 2},
};

class WalkTest : public testing::TestWithParam<TWalkCase> {};

TEST_P(WalkTest, ASkippedFrameLeavesTheTagWholeATruncatedOneDoesNot) {
  const TWalkCase& c = GetParam();
  TID3v2 tag;
  // No MPEG frames are appended here, so the area end is measured on the tag bytes alone.
  tag.ReadTagFromBytes(c.tag);
  EXPECT_EQ(tag.TagReadCompletely(), c.complete);
  EXPECT_EQ(tag.TagAreaEnd(), c.areaEnd);
  EXPECT_EQ(tag.FrameCount(), c.frames);
  // Whatever follows it, the title read before is expected to stay.
  EXPECT_EQ(tag.Texts().Title(), QStringLiteral("Song"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkTest, testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
