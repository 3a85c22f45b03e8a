/*
 * Tests the integrity check on browsed entries. A fixture writes MPEG files into a music folder
 * and browses them into rows. TIntegrityCheck then runs over a list of those rows, and each test
 * reads both the returned report and the TIntegrity each entry keeps. The cases cover a whole
 * file, broken frame chains, a cut last frame, a file with no audio and a trailing 128-byte tag.
 * Further tests cover rereading a file, stopping a run, and refusing to start while another
 * command holds the Processing flag.
 */
#include "catalogue/IntegrityCheck.h"

#include "catalogue/ListColumns.h"

#include "support/FixFixture.h"
#include "support/MPEGFrames.h"

#include <QFile>

namespace {

constexpr std::uint32_t kHeader = 0xFFFB9064;  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
constexpr int kLength = 417;

class IntegrityCheckTest : public TFixFixture {
 protected:
  // Looks the entry up by the file's full path in the music folder and dereferences the result
  // unchecked, so the file must already have been browsed.
  TMP3FileData& Entry(const QString& name) {
    return *FCore->State.MP3FileDataList.GetMP3FileDataFromFileName(FMusic.Path(name));
  }
  // Copies the shown rows and orders them by file name, so the report's order can be matched
  // against the cases, whose names start a to e.
  QList<TListRow*> AllRows() const {
    QList<TListRow*> rows;
    for (qsizetype i = 0; i < FCore->State.Rows.Count(); ++i) rows << FCore->State.Rows.At(i);
    std::sort(rows.begin(), rows.end(), [](const TListRow* a, const TListRow* b) {
      return a->Data->FileName < b->Data->FileName;
    });
    return rows;
  }
};

struct TIntegrityCase {
  const char* Name;
  QByteArray Bytes;
  TIntegrity Expected;
  QStringList Lines;  // the report's lines under the file's name
};

TEST_F(IntegrityCheckTest, EachEntryKeepsWhatItsCheckFoundAndTheReportListsEveryProblem) {
  const QByteArray clean = TestFrames(kHeader, kLength, 12);
  QByteArray twoBreaks = clean;
  // The later gap goes in first so the earlier offset still holds: 30 bytes at 8 × 417 = 3336,
  // then 20 bytes at 4 × 417 = 1668, which pushes the second gap to 3356, the two offsets the
  // report names.
  twoBreaks.insert(8 * kLength, QByteArray(30, '\x11'));
  twoBreaks.insert(4 * kLength, QByteArray(20, '\x11'));
  using S = TIntegrityState;
  using K = TAudioProblemKind;
  // Eleven whole frames end at 11 × 417 = 4587, so in the truncated case the 100 bytes after them
  // are the cut last frame; the last case appends "TAG" plus 125 spaces, a 128-byte trailer that
  // must not count as damage.
  const QList<TIntegrityCase> cases = {
      {"a clean.mp3", clean, {S::OK, K::Unreadable, 0}, {}},
      {"b breaks.mp3",
       twoBreaks,
       {S::Damaged, K::BrokenChain, 2},
       {"    at byte 1668: frame chain broken: 20 bytes up to the next frame",
        "    at byte 3356: frame chain broken: 30 bytes up to the next frame"}},
      {"c truncated.mp3",
       clean.first(11 * kLength + 100),
       {S::Damaged, K::TruncatedFrame, 1},
       {"    at byte 4587: the last frame holds 100 of its 417 bytes"}},
      {"d silence.mp3",
       QByteArray(3000, '\0'),
       {S::Damaged, K::NoAudio, 1},
       {"    at byte 0: no MPEG audio"}},
      {"e clean too.mp3",
       clean + QByteArray("TAG") + QByteArray(125, ' '),
       {S::OK, K::Unreadable, 0},
       {}},
  };
  for (const TIntegrityCase& c : cases) FMusic.Write(c.Name, c.Bytes);
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), cases.size());
  QList<TListRow*> rows = AllRows();
  rows << rows.first();  // a file shown twice is checked once

  TIntegrityCheck check(FCore->State, nullptr);
  check.Threads = 2;
  // The rows list holds six pointers, but Total and Files count five files, so the duplicate adds
  // neither a total nor a report entry.
  const TIntegrityReport report = check.Run(rows);
  EXPECT_TRUE(report.Completed);
  EXPECT_EQ(report.Total, cases.size());
  ASSERT_EQ(report.Files.size(), cases.size());
  // The expected report is a summary line followed, for each damaged file in case order, by an
  // empty line, its path and its indented problems.
  QStringList expectedLines = {"5 of 5 file(s) checked, 3 damaged."};
  QStringList damaged;
  for (qsizetype i = 0; i < cases.size(); ++i) {
    const TIntegrityCase& c = cases[i];
    SCOPED_TRACE(c.Name);
    const QString path = FMusic.Path(c.Name);
    EXPECT_EQ(report.Files[i].FileName, path);
    EXPECT_EQ(Entry(c.Name).Integrity, c.Expected);
    if (c.Lines.isEmpty()) continue;
    damaged << path;
    expectedLines << QString() << path << c.Lines;
  }
  EXPECT_EQ(report.Damaged(), 3);
  EXPECT_EQ(report.DamagedFiles(), damaged);
  EXPECT_EQ(report.Lines(), expectedLines);
  EXPECT_FALSE(FCore->State.Flags.Processing);
}

TEST_F(IntegrityCheckTest, AFileReadAgainIsNoLongerKnownToBeWhole) {
  FMusic.Write("song.mp3", TestFrames(kHeader, kLength, 8));
  TListRow* row = Browse();
  ASSERT_NE(row, nullptr);
  TIntegrityCheck(FCore->State, nullptr).Run({row});
  EXPECT_EQ(row->Data->Integrity.State, TIntegrityState::OK);
  EXPECT_EQ(ColumnText(*row, TColumnId::Integrity), QStringLiteral("OK"));
  // Another program cuts the file: what the list knew of it no longer holds.
  QFile file(FMusic.Path("song.mp3"));
  // Rereading the row resets its integrity to the default value, and the Integrity column then
  // shows nothing.
  ASSERT_TRUE(file.resize(5 * kLength + 10));
  ASSERT_TRUE(FCore->ReReadRow(*row));
  EXPECT_EQ(row->Data->Integrity, TIntegrity());
  EXPECT_EQ(ColumnText(*row, TColumnId::Integrity), QString());
}

// The workers never see the window's flag; a stop must still end the check at once, the file
// under way included, and leave every entry it did not finish as it was.
TEST_F(IntegrityCheckTest, AStopEndsTheCheckAndLeavesTheFilesNotFinishedUnknown) {
  // Gigabytes without a frame: a walk that took no notice of the stop would scan them for
  // seconds. Sparse, so they cost no disk.
  QFile huge(FMusic.Path("a huge.mp3"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge.resize(qint64(8) << 30));
  huge.close();
  for (const char* name : {"b.mp3", "c.mp3"}) FMusic.Write(name, TestFrames(kHeader, kLength, 8));
  Browse();
  ASSERT_EQ(FCore->State.Rows.Count(), 3);
  // A result from an earlier check, set here to show that a stopped run leaves it untouched.
  Entry("c.mp3").Integrity = {TIntegrityState::Damaged, TAudioProblemKind::FrameCrc, 1};
  int pumped = 0;
  // The pump callback stands in for the window's event loop; it runs while Processing is set and
  // requests the stop the first time it is called.
  TIntegrityCheck check(FCore->State, [&] {
    ++pumped;
    EXPECT_TRUE(FCore->State.Flags.Processing);
    FCore->State.Flags.StopRequested = true;  // what Esc and the answer Yes do
  });
  check.Threads = 1;
  const TIntegrityReport report = check.Run(AllRows());
  // One call is enough: the stop ends the run before any file is recorded, so Files stays empty
  // while Total still counts all three.
  EXPECT_EQ(pumped, 1);
  EXPECT_FALSE(report.Completed);
  EXPECT_EQ(report.Total, 3);
  EXPECT_TRUE(report.Files.isEmpty());
  EXPECT_EQ(Entry("a huge.mp3").Integrity, TIntegrity());
  EXPECT_EQ(Entry("b.mp3").Integrity, TIntegrity());
  EXPECT_EQ(Entry("c.mp3").Integrity.FirstProblem, TAudioProblemKind::FrameCrc);
  EXPECT_EQ(report.Lines().first(),
            QStringLiteral("0 of 3 file(s) checked, 0 damaged. The check was stopped."));
  // Run clears both Processing and StopRequested on return, even after a stop.
  EXPECT_FALSE(FCore->State.Flags.Processing);
  EXPECT_FALSE(FCore->State.Flags.StopRequested);
}

TEST_F(IntegrityCheckTest, DoesNotRunBesideAnotherLongCommand) {
  FMusic.Write("song.mp3", TestFrames(kHeader, kLength, 8));
  TListRow* row = Browse();
  // With another command holding Processing, Run returns an incomplete report, does not touch the
  // entry and leaves the flag as it found it.
  FCore->State.Flags.Processing = true;
  const TIntegrityReport report = TIntegrityCheck(FCore->State, nullptr).Run({row});
  EXPECT_FALSE(report.Completed);
  EXPECT_EQ(row->Data->Integrity.State, TIntegrityState::NotChecked);
  EXPECT_TRUE(FCore->State.Flags.Processing);
}

}  // namespace
