#include "tools/ToolCommands.h"

#include "catalogue/ApplicationState.h"
#include "options/OptionValues.h"
#include "prompts/UserPrompt.h"

#include "support/ListRowFixture.h"
#include "support/StandInTool.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Of the seven lines, only the two that start with upper-case "WARNING" count. A WARNING later in
// an INFO line, lower case and a leading blank do not. An empty list gives 0.
TEST(CountMP3valWarnings, CountsLinesThatBeginWithTheWord) {
  const QStringList output = {
      "Analyzing file \"a.mp3\"...",
      "WARNING: \"/m/a.mp3\" (offset 0x417a): MPEG stream error, resynchronized successfully",
      "INFO: \"/m/a.mp3\": 79 MPEG frames, a WARNING later in the line",
      "WARNING: \"/m/b.mp3\": Wrong number of MPEG frames specified in Xing header",
      "warning: lower case does not count",
      " WARNING: nor does a blank before it",
      "Done!"};
  EXPECT_EQ(CountMP3valWarnings(output), 2);
  EXPECT_EQ(CountMP3valWarnings({}), 0);
}

// One expectation: the lines MP3Gain printed, the target volume, and the change MP3GainChange
// should derive from them.
struct TGainCase {
  QStringList lines;
  int defaultVolume;
  int change;
};

// The album summary row: the quoted name "Album", then the dB gain in the third tab-separated
// field, with the other figures held fixed.
QString AlbumLine(const char* gain) {
  return QStringLiteral("\"Album\"\t5\t%1\t2337.891113\t210\t81").arg(QLatin1String(gain));
}

const QString kHeader =
    QStringLiteral("File\tMP3 gain\tdB gain\tMax Amplitude\tMax global_gain\tMin global_gain");

// The change is the album dB gain, rounded with halves to even, shifted by the target volume minus
// 89. For example, 2.6 at 92 rounds to 3 and adds 3, giving 6. And -0.5 at 87 rounds to 0 and adds
// -2, giving -2. A missing header, a missing or unquoted album row, too few fields or an
// unreadable number all give 0. So does a figure row after the album row, but blank and complaint
// lines after it are passed over.
TEST(MP3GainChange, RoundsTheAlbumGainAndShiftsItByTheTargetVolume) {
  const TGainCase cases[] = {
      {{kHeader, AlbumLine("1.4")}, 89, 1},
      {{kHeader, AlbumLine("2.6")}, 89, 3},
      {{kHeader, AlbumLine("2.6")}, 92, 6},
      {{kHeader, AlbumLine("2.5")}, 89, 2},  // halves go to the even neighbour
      {{kHeader, AlbumLine("3.5")}, 89, 4},
      {{kHeader, AlbumLine("-2.6")}, 89, -3},
      {{kHeader, AlbumLine("-0.5")}, 87, -2},
      {{kHeader, AlbumLine("1.4")}, 83, -5},
      {{AlbumLine("8.13")}, 89, 0},                                // one line only
      {{kHeader, "/m/a.mp3\t5\t8.13\t2337.8\t210\t127"}, 89, 0},   // no album line
      {{kHeader, AlbumLine("8.13"), "/m/a.mp3\t5\t8.13"}, 89, 0},  // album line not last
      {{kHeader, "Album\t5\t8.13\t1"}, 89, 0},                     // without its quotes
      {{kHeader, "\"Album\"\t5"}, 89, 0},                          // too few fields
      {{kHeader, AlbumLine("n/a")}, 89, 0},
      {{kHeader, AlbumLine("8,13")}, 89, 0},
      {{}, 89, 0},
      // What the tool says after its figures is no figure.
      {{kHeader, "/m/a.mp3\t5\t8.13\t1\t2\t3", AlbumLine("8.13"), "",
        "Can't open b.mp3 for modifying"},
       89,
       8},
  };
  // The lines joined by '|' name the failing case in the message.
  for (const TGainCase& c : cases)
    EXPECT_EQ(MP3GainChange(c.lines, c.defaultVolume), c.change)
        << c.lines.join(u'|').toStdString();
}

// The path is wrapped in double quotes. The odd path, with quotes and a backslash, comes back
// unchanged from SplitWindowsCommandLine, so whatever escaping the quoting adds survives a round
// trip.
TEST(ToolPathParameter, IsThePathInQuotesThatTheSplitGivesBack) {
  EXPECT_EQ(ToolPathParameter("/music/My Album/01 a.mp3"),
            QStringLiteral("\"/music/My Album/01 a.mp3\""));
  const QString odd = QStringLiteral("/music/say \"hi\"\\ x.mp3");
  EXPECT_EQ(SplitWindowsCommandLine("t " + ToolPathParameter(odd)), (QStringList{"t", odd}));
}

// The Output dialog, scripted: what it was given and what the user answers.
class TScriptedOutput : public IToolOutputView {
 public:
  void SetText(const QStringList& lines) override { Text = lines; }
  void SetFiles(const QString& heading, const QStringList& files) override {
    FilesHeading = heading;
    Files = files;
  }
  // Returning true is read as the user choosing the fix; false closes the dialog without
  // correcting.
  bool Execute(const QString& caption, int errorCount) override {
    Captions << caption;
    ErrorCounts << errorCount;
    return ChooseFix;
  }
  // Decides whether the correcting MP3val run gets "-nb".
  bool DeleteBackupFiles() const override { return DeleteBackups; }

  QStringList Text;
  QString FilesHeading;
  QStringList Files;
  QStringList Captions;
  QList<int> ErrorCounts;
  bool ChooseFix = true;
  bool DeleteBackups = true;
};

class ToolCommands : public testing::Test {
 protected:
  void SetUp() override {
    FOptions.MP3valPath = FOptions.MP3GainPath = FOptions.MP3tagPath = FTools.Path("tools");
    FCommands.SetOutputView(&FView);
    FCommands.RefreshAll = [this] { ++FRefreshes; };
    FCommands.FixAll = [this] { ++FFixes; };
  }
  TStandInTool Tool(const char* name) const {
    return {FTools.Path("tools"), QString::fromLatin1(name)};
  }
  // Rows of files that exist in the music folder (or below it).
  QString AddRow(const QString& relative) {
    // The file is written to disk before its row is added, because the commands compare the list
    // with what the folder really holds.
    const QString path = FMusic.Write(relative, QByteArray("audio"));
    ::AddRow(FState,
             {.Name = QFileInfo(path).fileName(), .Location = QFileInfo(path).absolutePath()});
    return path;
  }
  // The folder of a path inside the music folder; the path itself is never created.
  QString MusicFolder() const { return QFileInfo(FMusic.Path("x")).absolutePath(); }

  TTestFolder FTools;
  TTestFolder FMusic;
  TApplicationState FState;
  TOptionValues FOptions;
  // Answers Yes to every question unless a test swaps in another prompt.
  TRecordingPrompt FPrompt{pbYes};
  TScriptedOutput FView;
  // Members are built in declaration order, so the state, options and prompt this takes already
  // exist.
  TToolCommands FCommands{FState, FOptions, FPrompt};
  int FRefreshes = 0;
  int FFixes = 0;
};

// Five lines, two of them WARNING lines. The INFO line mentions WARNING only mid-line and does not
// count.
const QString kTwoWarnings = QStringLiteral(
    "Analyzing file \"a b.mp3\"...\n"
    "WARNING: \"a b.mp3\": MPEG stream error, resynchronized successfully\n"
    "INFO: \"a b.mp3\": 79 MPEG frames, WARNING further on\n"
    "WARNING: \"c.mp3\": Garbage at the end of the file\n"
    "Done!\n");

TEST_F(ToolCommands, MP3valShowsTheWarningsThenCorrects) {
  const QString a = AddRow("a b.mp3");
  const QString c = AddRow("c.mp3");
  const TStandInTool mp3val = Tool("mp3val");
  mp3val.Write(kTwoWarnings);
  struct TCase {
    bool preserve, deleteBackups;
    QStringList switches;
  };
  // "-f" is always passed; "-t" follows when dates are preserved and "-nb" when the dialog asks to
  // delete backups.
  const TCase cases[] = {{false, false, {"-f"}},
                         {true, false, {"-f", "-t"}},
                         {false, true, {"-f", "-nb"}},
                         {true, true, {"-f", "-t", "-nb"}}};
  for (const TCase& k : cases) {
    FOptions.PreserveFileDateTime = k.preserve;
    FView.DeleteBackups = k.deleteBackups;
    FPrompt.Texts.clear();
    // Each click checks both files, shows the dialog, runs the correction and asks about
    // re-fixing. So after four cases there are four refreshes and four fixes.
    FCommands.MP3valToolButtonClick();
    EXPECT_EQ(FView.Text.size(), 5);
    EXPECT_EQ(FView.Captions.last(), QStringLiteral("MP3val Output"));
    EXPECT_EQ(FView.ErrorCounts.last(), 2);
    // Arguments holds the latest run, here the correcting one, with the files in list order after
    // the switches.
    EXPECT_EQ(mp3val.Arguments(), (k.switches + QStringList{a, c}));
    EXPECT_EQ(mp3val.RanIn(), FTools.Path("tools"));
    EXPECT_EQ(FPrompt.Texts, QStringList{"MP3val has been run succesfully against file(s).\r"
                                         "Do you want to re-fix file(s)?"});
  }
  EXPECT_EQ(FRefreshes, 4);
  EXPECT_EQ(FFixes, 4);  // the prompt answers Yes
}

// With no warning lines, the command shows no dialog, runs no correction and refreshes nothing,
// but the view still gets all three lines.
TEST_F(ToolCommands, MP3valAnswersNoNeedWithoutWarnings) {
  AddRow("a.mp3");
  const TStandInTool mp3val = Tool("mp3val");
  mp3val.Write(QStringLiteral("Analyzing file \"a.mp3\"...\nINFO: fine\nDone!\n"));
  FCommands.MP3valToolButtonClick();
  EXPECT_EQ(FPrompt.Texts, QStringList{"No need to run MP3val against file(s)."});
  EXPECT_TRUE(FView.Captions.isEmpty());
  EXPECT_EQ(FView.Text.size(), 3);
  // Only the checking run happened, with no switches before the path.
  EXPECT_EQ(mp3val.Arguments(), QStringList{FMusic.Path("a.mp3")});
  EXPECT_EQ(FRefreshes, 0);
}

// There are two ways to stop short. Closing the dialog skips the second run and the refresh.
// Answering No to re-fixing still corrects and refreshes, but FixAll is not called.
TEST_F(ToolCommands, MP3valCloseEndsTheCommandAndNoMeansNoFix) {
  const QString a = AddRow("a.mp3");
  const TStandInTool mp3val = Tool("mp3val");
  mp3val.Write(kTwoWarnings);
  FView.ChooseFix = false;
  FCommands.MP3valToolButtonClick();
  EXPECT_EQ(mp3val.Arguments(), QStringList{a});  // no second run
  EXPECT_EQ(FRefreshes, 0);
  FView.ChooseFix = true;
  TRecordingPrompt no(pbNo);
  // The local prompt outlives every call that uses it, since the test ends right after.
  FCommands.SetPrompt(no);
  FCommands.MP3valToolButtonClick();
  EXPECT_EQ(FRefreshes, 1);
  EXPECT_EQ(FFixes, 0);
}

// The correcting run exits with 1 and complains on stderr. The prompt joins the exit code and the
// complaint with "\r", and no re-fix is offered.
TEST_F(ToolCommands, FailedCorrectionShowsTheExitCodeAndTheToolsComplaint) {
  AddRow("a.mp3");
  const TStandInTool mp3val = Tool("mp3val");
  mp3val.Write(kTwoWarnings, 1, QStringLiteral("Can't open a.mp3 for writing\n"));
  FCommands.MP3valToolButtonClick();
  EXPECT_EQ(FPrompt.Texts, QStringList{"MP3val could not correct every file (exit code 1).\r"
                                       "Can't open a.mp3 for writing"});
  EXPECT_EQ(FRefreshes, 1);  // the files may have changed all the same
  EXPECT_EQ(FFixes, 0);
}

// The tools folder exists but holds no programs. Each of the three commands reports once, and none
// is left running.
TEST_F(ToolCommands, MissingToolSaysFileWasNotFound) {
  AddRow("a.mp3");
  QDir().mkpath(FTools.Path("tools"));
  FCommands.MP3valToolButtonClick();
  FCommands.MP3GainToolButtonClick();
  FCommands.Mp3tagToolButtonClick();
  EXPECT_EQ(FPrompt.Texts, QStringList(3, "File was not found"));
  EXPECT_FALSE(FCommands.Running());
}

// With no rows, no tool runs and nothing is asked.
TEST_F(ToolCommands, NothingRunsOnAnEmptyList) {
  for (const char* name : {"mp3val", "mp3gain", "Mp3tag"}) Tool(name).Write(kTwoWarnings);
  FCommands.MP3valToolButtonClick();
  FCommands.MP3GainToolButtonClick();
  FCommands.Mp3tagToolButtonClick();
  for (const char* name : {"mp3val", "mp3gain", "Mp3tag"}) EXPECT_FALSE(Tool(name).Ran()) << name;
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
}

struct TGainRunCase {
  const char* albumGain;
  int defaultVolume;
  int rows;
  bool preserve;
  // These switches lead the correcting run's arguments.
  QStringList fixSwitches;  // empty: no dialog, "No need"
};

// Changes of 1 and 0 count as no need, while 3, 6 and -2 lead to a correction. "/a" is used with
// two rows and "/r" with one. The "/d" value equals the target volume minus 89, and "/p" appears
// only when dates are preserved.
TEST_F(ToolCommands, MP3GainAnalysesThenAppliesTheGain) {
  const TGainRunCase cases[] = {
      {"1.4", 89, 2, false, {}},
      {"2.6", 89, 2, false, {"/a", "/d", "0", "/c"}},
      {"2.6", 92, 1, true, {"/r", "/d", "3", "/c", "/p"}},
      {"-0.4", 87, 1, false, {"/r", "/d", "-2", "/c"}},
      {"0.6", 88, 2, true, {}},
  };
  const TStandInTool mp3gain = Tool("mp3gain");
  for (const TGainRunCase& k : cases) {
    // Each case starts from an empty list. File names repeat across cases, and AddRow simply
    // writes them again.
    FState.Rows.Clear();
    QStringList files;
    for (int i = 0; i < k.rows; ++i) files << AddRow(QStringLiteral("s %1.mp3").arg(i));
    // The fake analysis has a header, one figure row per file and the album row, so the view gets
    // rows + 2 lines.
    QString output = kHeader + u'\n';
    for (const QString& file : files) output += file + "\t5\t8.13\t1\t2\t3\n";
    mp3gain.Write(output + AlbumLine(k.albumGain) + u'\n');
    FOptions.MP3GainDefaultVolume = k.defaultVolume;
    FOptions.PreserveFileDateTime = k.preserve;
    FPrompt.Texts.clear();
    FView.Captions.clear();
    FCommands.MP3GainToolButtonClick();
    EXPECT_EQ(FView.Text.size(), k.rows + 2) << k.albumGain;
    if (k.fixSwitches.isEmpty()) {
      EXPECT_EQ(FPrompt.Texts, QStringList{"No need to run MP3Gain against file(s)."});
      EXPECT_TRUE(FView.Captions.isEmpty());
      // Looking writes nothing, so there is no date to keep.
      EXPECT_EQ(mp3gain.Arguments(), (QStringList{"/o", "/s", "s"} + files));
      continue;
    }
    EXPECT_EQ(FView.Captions, QStringList{"MP3Gain Output"});
    // The MP3Gain dialog is given -1 rather than a count of warnings.
    EXPECT_EQ(FView.ErrorCounts.last(), -1);
    EXPECT_EQ(mp3gain.Arguments(), k.fixSwitches + files) << k.albumGain;
    EXPECT_EQ(FPrompt.Texts, QStringList{"MP3Gain has been run succesfully against file(s)."});
  }
  // Only the three cases that corrected refresh the list.
  EXPECT_EQ(FRefreshes, 3);
}

TEST_F(ToolCommands, MP3GainWithoutAnAlbumLineHasNoNeedToRun) {
  const QString a = AddRow("a.mp3");
  // Figure rows but no album row give a change of 0.
  Tool("mp3gain").Write(kHeader + u'\n' + a + "\t5\t8.13\t1\t2\t3\n");
  FCommands.MP3GainToolButtonClick();
  EXPECT_EQ(FPrompt.Texts, QStringList{"No need to run MP3Gain against file(s)."});
}

// Only WARNING lines name files. Each file is named once, even when it has two warnings. A quoted
// path containing a quote, a colon and "(offset" is still read whole. A path reached through a
// link matches MP3val's real path, and a warned path not in the list is returned as written.
TEST(MP3valWarningFiles, NamesTheListedFilesTheWarningsAreAbout) {
  TTestFolder folder;
  QDir().mkpath(folder.Path("real"));
  const QString real = folder.Write("real/a.mp3", "audio");
  const QString linked = folder.Path("link") + QStringLiteral("/a.mp3");
  // The link makes the listed path differ from the canonical path that the report uses.
  ASSERT_TRUE(QFile::link(folder.Path("real"), folder.Path("link")));
  const QString quoted = QStringLiteral("/m/say \"x\": (offset y.mp3");
  const QStringList files = {"/m/b.mp3", quoted, linked, "/m/c.mp3"};
  const QStringList report = {
      "Analyzing file \"b.mp3\"...",
      "WARNING: \"/m/b.mp3\" (offset 0x417a): MPEG stream error, resynchronized successfully",
      "WARNING: \"/m/b.mp3\": Wrong number of MPEG data bytes specified in Xing header",
      "INFO: \"/m/c.mp3\": 79 MPEG frames, a WARNING later in the line",
      "WARNING: \"" + quoted + "\": Garbage at the end of the file",
      // MP3val names the file by its real path.
      "WARNING: \"" + QFileInfo(real).canonicalFilePath() + "\": Garbage at the beginning",
      "WARNING: \"/elsewhere/d.mp3\" (offset 0x0): not a listed file",
      "ERROR: \"/m/c.mp3\": Unknown file format", "Done!"};
  EXPECT_EQ(MP3valWarningFiles(report, files),
            (QStringList{"/m/b.mp3", quoted, linked, "/elsewhere/d.mp3"}));
  EXPECT_EQ(MP3valWarningFiles({"INFO: fine"}, files), QStringList());
}

// A listed file is unanalysed when no line starts with it as the first field. A name containing a
// tab still matches its line. An empty analysis leaves every file unanalysed.
TEST(MP3GainUnanalysedFiles, AreTheListedFilesWithoutALineOfFigures) {
  const QString tabbed = QStringLiteral("/m/tab\there.mp3");
  const QStringList files = {"/m/a.mp3", tabbed, "/m/missing.mp3", "/m/junk.mp3"};
  const QStringList analysis = {kHeader, "/m/a.mp3\t-4\t-5.84\t11675.3\t210\t130",
                                tabbed + "\t-4\t-5.84\t11675.3\t210\t130", AlbumLine("-5.84")};
  EXPECT_EQ(MP3GainUnanalysedFiles(analysis, files),
            (QStringList{"/m/missing.mp3", "/m/junk.mp3"}));
  EXPECT_EQ(MP3GainUnanalysedFiles({}, {"/m/a.mp3"}), QStringList{"/m/a.mp3"});
}

TEST(SplitIntoRuns, KeepsTheOrderAndFillsEachRunUpToTheRoom) {
  QStringList files;
  // The non-ASCII letter makes the cost count encoded bytes rather than characters.
  for (int i = 0; i < 50; ++i) files << QStringLiteral("/music/%1 song \u00e9.mp3").arg(i);
  qsizetype cost = 0;
  // The cost is measured on the bare path, so the quotes that ToolPathParameter adds cost nothing.
  for (const QString& file : files) cost += TKelAppExec::ArgumentCost(ToolPathParameter(file));
  // Each argument takes its bytes, its terminator and its pointer.
  EXPECT_EQ(TKelAppExec::ArgumentCost(ToolPathParameter(files[0])),
            QFile::encodeName(files[0]).size() + 1 + qsizetype(sizeof(char*)));
  // When the room equals the total cost, everything fits in one run.
  EXPECT_EQ(SplitIntoRuns(files, cost), QList<QStringList>{files});
  // A quarter of the cost forces at least four runs. Each stays within the room, and together they
  // give the files back in order.
  const qsizetype room = cost / 4;
  const QList<QStringList> runs = SplitIntoRuns(files, room);
  ASSERT_GE(runs.size(), 4);
  QStringList joined;
  for (const QStringList& run : runs) {
    qsizetype used = 0;
    for (const QString& file : run) used += TKelAppExec::ArgumentCost(ToolPathParameter(file));
    EXPECT_LE(used, room);
    joined += run;
  }
  EXPECT_EQ(joined, files);
  // A file larger than the room on its own still runs, alone.
  EXPECT_EQ(SplitIntoRuns({"/a.mp3", "/b.mp3"}, 1), (QList<QStringList>{{"/a.mp3"}, {"/b.mp3"}}));
  EXPECT_TRUE(SplitIntoRuns({}, 100).isEmpty());
  // The system gives far more room than the old 8,192 characters.
  EXPECT_GT(TKelAppExec::SystemArgumentSpace(), 100000);
}

// A tool that keeps one line per run (its arguments, tab-separated) and answers as MP3val or
// MP3Gain would for every file it is given.
void WriteCountingTool(const TStandInTool& tool, const QString& perFile, const QString& atEnd) {
  // The script first appends every argument with a trailing tab to the arguments file, then ends
  // that line. It then runs perFile for each argument starting with '/', which skips the switches,
  // and finally atEnd.
  QDir().mkpath(tool.Folder);
  QFile file(tool.Program());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QStringLiteral("#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\t' \"$a\"; done >> '%1'\n"
                            "echo >> '%1'\n"
                            "for a in \"$@\"; do case \"$a\" in /*) %2;; esac; done\n"
                            "%3\n")
                 .arg(tool.ArgumentsFile(), perFile, atEnd)
                 .toUtf8());
  file.close();
  // Only the owner may run it, which is enough for the test process.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A missing arguments file means the tool never ran. Each line is one run, and removeLast drops
// the empty field left by the trailing tab.
QList<QStringList> Runs(const TStandInTool& tool) {
  QFile file(tool.ArgumentsFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<QStringList> runs;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
    QStringList arguments = line.split(u'\t');
    arguments.removeLast();
    runs << arguments;
  }
  return runs;
}

// Indexes 3, 10, 17, 24, 31 and 38 are bad, six files with two warnings each. So the one dialog
// gets 12 errors summed over all checking runs, and its heading counts 6.
TEST_F(ToolCommands, MP3valChecksEveryFileInAsManyRunsAsTheRoomNeeds) {
  QStringList files, bad;
  for (int i = 0; i < 40; ++i) {
    files << AddRow(QStringLiteral("%1%2.mp3").arg(i % 7 == 3 ? "bad " : "good ").arg(i));
    if (i % 7 == 3) bad << files.last();
  }
  // 600 bytes of room cannot hold all 40 paths, so the files are split over several runs.
  FCommands.ArgumentSpace = 600;
  const TStandInTool mp3val = Tool("mp3val");
  WriteCountingTool(mp3val,
                    "case \"$a\" in *bad*) printf 'WARNING: \"%s\": MPEG stream error\\n"
                    "WARNING: \"%s\": Garbage at the end\\n' \"$a\" \"$a\";; esac",
                    "echo Done!");
  FOptions.PreserveFileDateTime = true;
  FCommands.MP3valToolButtonClick();
  // Every file once, in order, over several runs whose outputs are read together.
  const QList<QStringList> runs = Runs(mp3val);
  ASSERT_GT(runs.size(), 4);
  ASSERT_EQ(runs.size() % 2, 0);
  QStringList checked, corrected;
  // The first half of the runs check, and the second half correct with "-f -t -nb", since dates
  // are preserved and backups are deleted by default.
  for (qsizetype i = 0; i < runs.size() / 2; ++i) checked += runs[i];
  for (qsizetype i = runs.size() / 2; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].mid(0, 3), (QStringList{"-f", "-t", "-nb"}));
    corrected += runs[i].mid(3);
  }
  EXPECT_EQ(checked, files);
  EXPECT_EQ(corrected, files);
  EXPECT_EQ(FView.ErrorCounts, QList<int>{static_cast<int>(bad.size()) * 2});
  EXPECT_EQ(FView.Files, bad);
  EXPECT_EQ(FView.FilesHeading, QStringLiteral("Warnings in 6 file(s):"));
  // The view shows the checking runs' output joined, with one "Done!" per checking run.
  EXPECT_EQ(FView.Text.filter("Done!").size(), runs.size() / 2);
}

TEST_F(ToolCommands, MP3GainReadsEveryFileItAnalysedAndNamesTheOthers) {
  QStringList files;
  for (int i = 0; i < 12; ++i) files << AddRow(QStringLiteral("song %1.mp3").arg(i));
  const QString unreadable = files[4];
  const QString noFrames = files[9];
  QFile::remove(unreadable);
  const TStandInTool mp3gain = Tool("mp3gain");
  struct TCase {
    const char* albumGain;
    QStringList prompts;
    bool dialog;
  } cases[] = {
      {"-5.84", {"MP3Gain has been run succesfully against file(s)."}, true},
      {"0.4", {"No need to run MP3Gain against file(s)."}, false},
  };
  for (const TCase& c : cases) {
    // The script appends, so the previous case's runs are removed first.
    QFile::remove(mp3gain.ArgumentsFile());
    WriteCountingTool(
        mp3gain,
        QStringLiteral("if [ ! -e \"$a\" ]; then echo \"Can't open $a for reading\" >&2; "
                       "elif [ \"$a\" = '%1' ]; then echo \"Can't find any valid MP3 "
                       "frames in file $a\" >&2; "
                       "else printf '%s\\t-4\\t-5.84\\t11675.3\\t210\\t130\\n' \"$a\"; fi")
            .arg(noFrames),
        "printf '\"Album\"\\t-4\\t" + QString::fromLatin1(c.albumGain) +
            "\\t11675.3\\t210\\t130\\n\\n'");
    FPrompt.Texts.clear();
    FPrompt.FailureCaptions.clear();
    FPrompt.FailureLines.clear();
    FView.Captions.clear();
    FCommands.ArgumentSpace = 400;
    FCommands.MP3GainToolButtonClick();
    EXPECT_EQ(FPrompt.Texts, c.prompts);
    // Each failure is reported as the path, ": ", then the tool's complaint from stderr.
    const QStringList named = {unreadable + ": Can't open " + unreadable + " for reading",
                               noFrames + ": Can't find any valid MP3 frames in file " + noFrames};
    const QList<QStringList> runs = Runs(mp3gain);
    QStringList analysed, corrected;
    for (const QStringList& run : runs) {
      if (run.value(0) == "/o") {
        EXPECT_EQ(run.mid(0, 3), (QStringList{"/o", "/s", "s"}));
        analysed += run.mid(3);
      } else {
        EXPECT_EQ(run.mid(0, 4), (QStringList{"/a", "/d", "0", "/c"}));
        corrected += run.mid(4);
      }
    }
    EXPECT_EQ(analysed, files);
    // With a correction, the two failed files go into the dialog's list and are left out of the
    // correcting runs. Without one, they go to the prompt's failure lines instead.
    if (c.dialog) {
      EXPECT_EQ(FView.Captions, QStringList{"MP3Gain Output"});
      EXPECT_EQ(FView.FilesHeading, QStringLiteral("MP3Gain could not analyse 2 file(s):"));
      EXPECT_EQ(FView.Files, (QStringList{unreadable, noFrames}));
      QStringList expected = files;
      expected.removeAll(unreadable);
      expected.removeAll(noFrames);
      EXPECT_EQ(corrected, expected);
      EXPECT_TRUE(FPrompt.FailureLines.isEmpty());
    } else {
      EXPECT_TRUE(FView.Captions.isEmpty());
      EXPECT_TRUE(corrected.isEmpty());
      EXPECT_EQ(FPrompt.FailureCaptions, QStringList{"MP3Gain could not analyse these files:"});
      EXPECT_EQ(FPrompt.FailureLines, named);
    }
  }
  // When no file could be analysed there is no "No need": only the files and why.
  FState.Rows.Clear();
  AddRow("song 4.mp3");
  QFile::remove(unreadable);
  FPrompt.Texts.clear();
  FPrompt.FailureLines.clear();
  FCommands.MP3GainToolButtonClick();
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
  EXPECT_EQ(FPrompt.FailureLines,
            QStringList{unreadable + ": Can't open " + unreadable + " for reading"});
}

// The folder comes back only when the list shows every music file in it; the .txt file does not
// count. It is empty when that folder is the library home, or when a music file there is not
// listed.
TEST_F(ToolCommands, CommonPathIsTheOneFolderListedInFull) {
  const QString a = AddRow("a.mp3");
  const QString b = AddRow("b.mp3");
  FMusic.Write("notes.txt", "not music");
  EXPECT_EQ(FCommands.GetCommonPath(), MusicFolder());
  FOptions.MusicLibraryHomePath = MusicFolder();
  EXPECT_EQ(FCommands.GetCommonPath(), QString());
  FOptions.MusicLibraryHomePath.clear();
  // A file the list does not show.
  const QString c = FMusic.Write("c.mp3", "audio");
  EXPECT_EQ(FCommands.GetCommonPath(), QString());
  AddRow("c.mp3");
  EXPECT_EQ(FCommands.GetCommonPath(), MusicFolder());
  // Files below it count when the search goes into subfolders.
  QDir().mkpath(FMusic.Path("sub"));
  FMusic.Write("sub/d.mp3", "audio");
  // An unlisted file in a subfolder breaks it while the search is recursive. It does not when the
  // search stays in the folder, or when the depth is limited to 0.
  EXPECT_EQ(FCommands.GetCommonPath(), QString());
  FOptions.Recursive = false;
  EXPECT_EQ(FCommands.GetCommonPath(), MusicFolder());
  FOptions.Recursive = true;
  FOptions.LimitSearchDepth = true;
  FOptions.MaxSearchDepth = 0;
  EXPECT_EQ(FCommands.GetCommonPath(), MusicFolder());
}

// Folders are compared without regard to case, so the upper-cased location is the same folder; a
// row elsewhere gives no common folder.
TEST_F(ToolCommands, CommonPathNeedsOneFolderWhateverItsCase) {
  AddRow("a.mp3");
  ::AddRow(FState, {.Name = "b.mp3", .Location = MusicFolder().toUpper()});
  FMusic.Write("b.mp3", "audio");
  EXPECT_EQ(FCommands.GetCommonPath(), MusicFolder());
  ::AddRow(FState, {.Name = "x.mp3", .Location = "/elsewhere"});
  EXPECT_EQ(FCommands.GetCommonPath(), QString());
}

// Runs the event loop until the tool commands say that nothing runs any more.
void WaitUntilIdle(const TToolCommands& commands) {
  QElapsedTimer clock;
  clock.start();
  while (commands.Running() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The application object is made only if none exists. It is declared last, so it is destroyed
// before the argc and argv it was given.
class ToolCommandsStarted : public ToolCommands {
 protected:
  void SetUp() override {
    ToolCommands::SetUp();
    if (!QCoreApplication::instance())
      FApplication = std::make_unique<QCoreApplication>(FArgc, FArgv);
  }
  int FArgc = 1;
  char FName[5] = "test";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QCoreApplication> FApplication;
};

// Mp3tag gets "/fp:" with the folder when every file in it is listed, and "/fn:" with the file
// when there is one. With several files that are not the whole folder it gets the bare paths in
// row order. Each end of the editor refreshes the list, four times in all.
TEST_F(ToolCommandsStarted, Mp3tagOpensTheFolderTheOneFileOrTheFiles) {
  const QString a = AddRow("a.mp3");
  const QString b = AddRow("b b.mp3");
  const TStandInTool mp3tag = Tool("Mp3tag");
  mp3tag.Write();
  QList<bool> running;
  QObject::connect(&FCommands, &TToolCommands::RunningChanged, [&](bool on) { running << on; });
  FCommands.Mp3tagToolButtonClick();
  WaitUntilIdle(FCommands);
  EXPECT_EQ(mp3tag.Arguments(), QStringList{"/fp:" + MusicFolder()});
  EXPECT_EQ(running.first(), true);
  EXPECT_EQ(running.last(), false);
  EXPECT_EQ(FRefreshes, 1);  // the list is read again when the editor ends
  // One row less: the folder is no longer listed in full.
  FState.Rows.Remove(FState.Rows.At(0));
  FCommands.Mp3tagToolButtonClick();
  WaitUntilIdle(FCommands);
  EXPECT_EQ(mp3tag.Arguments(), QStringList{"/fn:" + b});
  // c.mp3 on disk but not in the list keeps the folder from being listed in full after a is added
  // back.
  FMusic.Write("c.mp3", "audio");
  AddRow("a.mp3");
  FCommands.Mp3tagToolButtonClick();
  WaitUntilIdle(FCommands);
  EXPECT_EQ(mp3tag.Arguments(), (QStringList{b, a}));
  FCommands.Mp3tagOnSelected({FState.Rows.At(1)});
  WaitUntilIdle(FCommands);
  EXPECT_EQ(mp3tag.Arguments(), QStringList{"/fn:" + a});
  EXPECT_EQ(FRefreshes, 4);
}

// While Mp3tag runs, the MP3val click and the selection command do nothing. MP3val never runs, and
// Mp3tag keeps its first arguments.
TEST_F(ToolCommandsStarted, NoSecondToolWhileOneRuns) {
  AddRow("a.mp3");
  const TStandInTool mp3tag = Tool("Mp3tag");
  mp3tag.Write(QString(), 0, QString(), QStringLiteral("0.5"));
  const TStandInTool mp3val = Tool("mp3val");
  mp3val.Write(kTwoWarnings);
  FCommands.Mp3tagToolButtonClick();
  EXPECT_TRUE(FCommands.Running());
  FCommands.MP3valToolButtonClick();
  FCommands.Mp3tagOnSelected({FState.Rows.At(0)});
  WaitUntilIdle(FCommands);
  EXPECT_FALSE(mp3val.Ran());
  EXPECT_EQ(mp3tag.Arguments(), QStringList{"/fp:" + MusicFolder()});
}

// With the interface option, the GUI is given the folder when all of it is listed and the single
// file otherwise. It runs in the tools folder and leads to no prompt or dialog, only a refresh.
TEST_F(ToolCommandsStarted, MP3GainUserInterfaceGetsTheFolderOrTheFiles) {
  FOptions.UseMP3GainUserInterface = true;
  const QString a = AddRow("a.mp3");
  const TStandInTool gui = Tool("MP3GainGUI");
  gui.Write(kHeader);
  FCommands.MP3GainToolButtonClick();
  WaitUntilIdle(FCommands);
  EXPECT_EQ(gui.Arguments(), QStringList{MusicFolder()});
  EXPECT_EQ(gui.RanIn(), FTools.Path("tools"));
  FMusic.Write("other.mp3", "audio");
  FCommands.MP3GainToolButtonClick();
  WaitUntilIdle(FCommands);
  EXPECT_EQ(gui.Arguments(), QStringList{a});
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
  EXPECT_TRUE(FView.Captions.isEmpty());
  EXPECT_EQ(FRefreshes, 2);
  // The runner is back to the analysing tool for the next run without the interface.
  FOptions.UseMP3GainUserInterface = false;
  // An album gain of 0.2 gives no need to correct, so the arguments are those of the analysis run.
  Tool("mp3gain").Write(kHeader + u'\n' + a + "\t5\t8.13\t1\t2\t3\n" + AlbumLine("0.2"));
  FCommands.MP3GainToolButtonClick();
  EXPECT_EQ(Tool("mp3gain").Arguments(), (QStringList{"/o", "/s", "s", a}));
}

}  // namespace
