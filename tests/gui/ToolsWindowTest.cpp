// The outside tools from the window: the Output dialog, the enabling of their commands, and
// the list while and after a tool runs.
#include "dialogs/OutputDialog.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "prompts/UserPrompt.h"
#include "tools/ToolCommands.h"

#include "WindowTestBase.h"
#include "support/Peers.h"
#include "support/Screenshot.h"
#include "support/StandInTool.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Runs check as soon as the Output dialog is up, then presses one of its buttons. The events
// of a waited tool run come first, so this looks again until the dialog shows.
void WhenShown(OutputDialog& dialog, const std::function<void()>& check, QPushButton* press) {
  // The timer is parented to the dialog, so one that never sees the dialog shown is still freed
  // along with the dialog.
  auto* poll = new QTimer(&dialog);
  poll->setInterval(10);
  // The lambda copies check and press because WhenShown returns long before the timer fires. It
  // holds dialog by reference, which is safe because the timer is the dialog's child and cannot
  // outlive it.
  QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, check, press, poll] {
    if (!dialog.isVisible()) return;
    // deleteLater only frees the timer once control returns to the event loop, so the lambda
    // running now can finish. stop is what keeps a visible dialog from triggering check and the
    // click a second time.
    poll->deleteLater();
    poll->stop();
    check();
    // The click ends the dialog's Execute. The tests below show that Fix makes it return true and
    // Close makes it return false.
    press->click();
  });
  poll->start();
}

TEST(OutputDialog, StartsWithItsCaptionsAndKeepsTheBackupChoice) {
  OutputDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Output"));
  EXPECT_EQ(dialog.ErrorCountLabel->text(), QStringLiteral("0 error"));
  EXPECT_EQ(dialog.DeleteBackupFilesCheckBox->text(), QStringLiteral("Delete backup files"));
  EXPECT_TRUE(dialog.DeleteBackupFilesCheckBox->isChecked());
  EXPECT_EQ(dialog.FixButton->text(), QStringLiteral("Fix"));
  EXPECT_TRUE(dialog.FixButton->isDefault());
  EXPECT_EQ(dialog.CloseButton->text(), QStringLiteral("Close"));
  EXPECT_TRUE(dialog.OutputText->isReadOnly());
  EXPECT_EQ(dialog.OutputText->lineWrapMode(), QPlainTextEdit::NoWrap);
  // Equal minimum and maximum sizes mean the user cannot resize the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // a fixed frame

  // SetText comes before Execute. Once the dialog shows, OutputText holds the lines joined by
  // newlines.
  dialog.SetText({"WARNING: one", "WARNING: two"});
  WhenShown(
      dialog,
      [&] {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MP3val Output"));
        EXPECT_EQ(dialog.ErrorCountLabel->text(), QStringLiteral("2 error(s)"));
        EXPECT_TRUE(dialog.ErrorCountLabel->isVisible());
        EXPECT_TRUE(dialog.DeleteBackupFilesCheckBox->isVisible());
        EXPECT_EQ(dialog.OutputText->toPlainText(), QStringLiteral("WARNING: one\nWARNING: two"));
        // Unchecking the box while the modal Execute is still running is what the
        // DeleteBackupFiles checks after it read.
        dialog.DeleteBackupFilesCheckBox->setChecked(false);
      },
      dialog.FixButton);
  // Execute gets the title and the error count shown in the label. With 2 the label reads "2
  // error(s)", and it returns true because Fix was pressed.
  EXPECT_TRUE(dialog.Execute(QStringLiteral("MP3val Output"), 2));
  EXPECT_FALSE(dialog.DeleteBackupFiles());

  WhenShown(
      dialog,
      [&] {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MP3Gain Output"));
        EXPECT_FALSE(dialog.ErrorCountLabel->isVisible());
        EXPECT_FALSE(dialog.DeleteBackupFilesCheckBox->isVisible());
      },
      dialog.CloseButton);
  // With an error count of -1 the lambda expects both the count label and the backup box to be
  // hidden.
  EXPECT_FALSE(dialog.Execute(QStringLiteral("MP3Gain Output"), -1));
  // A new Execute does not reset the backup choice, so it still reads false.
  EXPECT_FALSE(dialog.DeleteBackupFiles());  // still as the user left it
}

// The text has two WARNING lines followed by a line without that prefix. The dialog checks further
// down expect "2 error(s)" for it.
const QString kTwoWarnings = QStringLiteral(
    "WARNING: \"a.mp3\": MPEG stream error\nWARNING: \"b.mp3\": Garbage at the end\nDone!\n");

class ToolsWindowTest : public TWindowTestBase {
 protected:
  ToolsWindowTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    FWindow->SetPrompt(&FPrompt);
    TOptionValues& options = FWindow->Core().Options;
    // Since all three tools share one folder, a test decides which commands can be enabled just by
    // writing or removing programs in it.
    options.MP3valPath = options.MP3GainPath = options.MP3tagPath = FTools.Path("tools");
  }
  // Every call makes a new handle on the same name in the tools folder. A handle made after a run
  // can therefore read what that run left, through Arguments or Ran.
  TStandInTool Tool(const char* name) const {
    return {FTools.Path("tools"), QString::fromLatin1(name)};
  }
  bool Enabled(const char* name) { return FWindow->Action(name)->isEnabled(); }
  // Returns the first popup entry whose caption matches exactly, or null when none does.
  QAction* PopupEntry(const QString& caption) {
    for (QAction* action : FWindow->ListPopupMenu()->actions())
      if (action->text() == caption) return action;
    return nullptr;
  }
  // Checks the four window commands and the two popup entries against the same expectation. Row 0
  // is selected first, so the list must hold at least one row.
  void ExpectToolCommandsBlocked(bool blocked) {
    for (const char* name : {"Fix", "MP3val", "MP3Gain", "Mp3tag"})
      EXPECT_EQ(Enabled(name), !blocked) << name;
    FWindow->List().SelectRow(0);
    for (const char* caption : {"Fix", "Mp3tag"})
      EXPECT_EQ(PopupEntry(caption)->isEnabled(), !blocked) << caption;
  }
  // Spins the event loop while a tool is running. It gives up after 10 seconds, so a stuck tool
  // fails the later checks instead of hanging the test. Each wait returns on the next event or
  // after 50 ms.
  void WaitUntilIdle() {
    QElapsedTimer clock;
    clock.start();
    while (FWindow->Tools().Running() && clock.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }

  TTestFolder FTools;
  std::unique_ptr<MainWindow> FWindow;
};

TEST_F(ToolsWindowTest, ToolCommandsNeedRowsAndTheirProgramInTheFolder) {
  for (const char* name : {"mp3val", "mp3gain", "MP3GainGUI", "Mp3tag"}) Tool(name).Write();
  // The programs exist but the list is empty, so all three commands are still off. Browsing a
  // folder with one song turns them on.
  for (const char* name : {"MP3val", "MP3Gain", "Mp3tag"}) EXPECT_FALSE(Enabled(name)) << name;
  Song("a.mp3", "Band", "One");
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  for (const char* name : {"MP3val", "MP3Gain", "Mp3tag"}) EXPECT_TRUE(Enabled(name)) << name;
  struct TCase {
    const char* removed;
    bool userInterface;
    bool mp3val, mp3gain, mp3tag;
  };
  // Each case removes one program, sets the MP3Gain user interface option, and gives the expected
  // state of the three commands. For example, removing "mp3gain" disables MP3Gain only with the
  // option off, and removing "MP3GainGUI" disables it only with the option on. So each mode needs
  // only its own program.
  const TCase cases[] = {
      {"mp3gain", false, true, false, true},   {"mp3gain", true, true, true, true},
      {"MP3GainGUI", true, true, false, true}, {"mp3val", false, false, true, true},
      {"Mp3tag", false, true, true, false},
  };
  for (const TCase& c : cases) {
    // Every program is rewritten at the start of each case, so only the one removed in that case
    // is missing.
    for (const char* name : {"mp3val", "mp3gain", "MP3GainGUI", "Mp3tag"}) Tool(name).Write();
    QFile::remove(Tool(c.removed).Program());
    FWindow->Core().Options.UseMP3GainUserInterface = c.userInterface;
    // Called so the window works out the command states again after the change. Without it, the
    // checks could read the states left by the previous case.
    FWindow->UpdateStatusBar();
    EXPECT_EQ(Enabled("MP3val"), c.mp3val) << c.removed;
    EXPECT_EQ(Enabled("MP3Gain"), c.mp3gain) << c.removed;
    EXPECT_EQ(Enabled("Mp3tag"), c.mp3tag) << c.removed;
    FWindow->List().SelectRow(0);
    // The popup's Mp3tag entry follows the same program as the window command.
    EXPECT_EQ(PopupEntry("Mp3tag")->isEnabled(), c.mp3tag) << c.removed;
  }
}

TEST_F(ToolsWindowTest, MP3valFixRefreshesTheListAndBlocksToolsMeanwhile) {
  Song("a.mp3", "Band", "One");
  const QString gone = Song("b.mp3", "Band", "Two");
  Tool("mp3val").Write(kTwoWarnings);
  for (const char* name : {"mp3gain", "Mp3tag"}) Tool(name).Write();
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  // The re-fix question is answered No. The test therefore sees only the MP3val run and the list
  // refresh, with no Fix after them.
  TRecordingPrompt no(pbNo);
  FWindow->SetPrompt(&no);
  // WhenShown has to be set up before the trigger, because the trigger returns only after the
  // modal dialog has closed.
  OutputDialog& dialog = FWindow->ToolOutput();
  WhenShown(
      dialog,
      [&] {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MP3val Output"));
        EXPECT_EQ(dialog.ErrorCountLabel->text(), QStringLiteral("2 error(s)"));
        EXPECT_TRUE(dialog.OutputText->toPlainText().startsWith("WARNING: \"a.mp3\""));
        // While the dialog is open, every tool command and popup entry is disabled.
        ExpectToolCommandsBlocked(true);
        // A file that goes while the dialog is open leaves the list with the refresh.
        QFile::remove(gone);
      },
      dialog.FixButton);
  FWindow->Action("MP3val")->trigger();
  EXPECT_EQ(no.Texts, QStringList{"MP3val has been run succesfully against file(s).\r"
                                  "Do you want to re-fix file(s)?"});
  // b.mp3 was deleted while the dialog was open. The refresh after Fix drops its row, leaving one.
  EXPECT_EQ(FWindow->Core().State.Rows.Count(), 1);
  // The run started by pressing Fix passes "-f" as its first argument.
  EXPECT_EQ(Tool("mp3val").Arguments().value(0), QStringLiteral("-f"));
  // Once the dialog and the refresh are done, the commands are enabled again.
  ExpectToolCommandsBlocked(false);
}

TEST_F(ToolsWindowTest, CloseLeavesTheListAsItWas) {
  Song("a.mp3", "Band", "One");
  const QString gone = Song("b.mp3", "Band", "Two");
  Tool("mp3val").Write(kTwoWarnings);
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  OutputDialog& dialog = FWindow->ToolOutput();
  WhenShown(
      dialog, [&] { QFile::remove(gone); }, dialog.CloseButton);
  FWindow->onMP3val();
  // Close skips the refresh and the question: the deleted file's row stays, so the count is still
  // 2.
  EXPECT_EQ(FWindow->Core().State.Rows.Count(), 2);
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
}

TEST_F(ToolsWindowTest, MessagesWhenThereIsNothingToDoOrNoTool) {
  const QString a = Song("a.mp3", "Band", "One");
  // This output has no WARNING line, so MP3val has nothing to report.
  Tool("mp3val").Write(QStringLiteral("INFO: fine\n"));
  Tool("mp3gain").Write(QStringLiteral("File\tMP3 gain\tdB gain\n%1\t0\t0.4\t1\n"
                                       "\"Album\"\t0\t0.4\t1\n")
                            .arg(a));
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  FWindow->onMP3val();
  FWindow->onMP3Gain();
  // Only the program goes, after the list was read. The missing program is therefore found at run
  // time, which gives the third message.
  QFile::remove(Tool("mp3val").Program());
  FWindow->onMP3val();
  EXPECT_EQ(FPrompt.Texts,
            (QStringList{"No need to run MP3val against file(s).",
                         "No need to run MP3Gain against file(s).", "File was not found"}));
  // None of the three cases opens the Output dialog.
  EXPECT_FALSE(FWindow->ToolOutput().isVisible());
}

TEST_F(ToolsWindowTest, AWaitedRunKeepsTheToolCommandsDisabled) {
  Song("a.mp3", "Band", "One");
  Tool("mp3val").Write(QStringLiteral("INFO: fine\n"), 0, QString(), QStringLiteral("0.6"));
  for (const char* name : {"mp3gain", "Mp3tag"}) Tool(name).Write();
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  bool checked = false;
  // The timer fires from inside onMP3val, while the waited run is processing events, and records
  // that it did through checked.
  QTimer::singleShot(250, FWindow.get(), [&] {
    ExpectToolCommandsBlocked(true);
    // A second click meanwhile starts nothing.
    FWindow->onMp3tag();
    checked = true;
  });
  FWindow->onMP3val();
  // checked is true only if the timer fired before onMP3val returned, that is, during the run.
  EXPECT_TRUE(checked);
  // Mp3tag never ran, so the second command was ignored.
  EXPECT_FALSE(Tool("Mp3tag").Ran());
  ExpectToolCommandsBlocked(false);
}

TEST_F(ToolsWindowTest, AnEditorStartedWithoutWaitingIsWatchedAndTheListRefreshed) {
  Song("a.mp3", "Band", "One");
  const QString b = Song("b.mp3", "Band", "Two");
  Tool("Mp3tag").Write(QString(), 0, QString(), QStringLiteral("0.4"));
  for (const char* name : {"mp3val", "mp3gain"}) Tool(name).Write();
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  // The expected argument further down shows that row 1 is b.mp3's.
  FWindow->List().SelectRow(1);
  // This start does not wait: trigger returns while the editor still runs, and the commands stay
  // blocked until it ends.
  PopupEntry("Mp3tag")->trigger();
  ExpectToolCommandsBlocked(true);
  QFile::remove(b);  // as if the editor had renamed it
  // Returns once Tools reports nothing running. The refresh after the editor ends drops the
  // deleted file, leaving one row.
  WaitUntilIdle();
  EXPECT_EQ(Tool("Mp3tag").Arguments(), QStringList{"/fn:" + b});
  EXPECT_EQ(FWindow->Core().State.Rows.Count(), 1);
  ExpectToolCommandsBlocked(false);
}

// Refresh reads again the tags of files that changed behind the list, and a fix then writes
// them instead of refusing them.
TEST_F(ToolsWindowTest, RefreshReadsTheTagsOfChangedFilesAgain) {
  const QString a = Song("a.mp3", "Band", "One");
  Song("b.mp3", "Band", "Two");
  // Fix takes its write lock from a folder the test owns.
  FWindow->Core().Fixer.WriteLockFile = FTools.Path("write.lock");
  // With compact naming the fixed file gets the name checked at the end: "Band-OneChanged.mp3",
  // the artist, a hyphen and the title without its space.
  FWindow->Core().Options.MP3NameComputing = nmCompact;
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  // F5 goes through the window's key handling, so the window must be shown and active first. The
  // ASSERT stops the test if it never becomes active.
  FWindow->show();
  FWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
  // The tags change on disk after the list was read.
  WriteSong(FMusic, "a.mp3", "Band", "One Changed");  // another program
  QTest::keyClick(FWindow.get(), Qt::Key_F5);
  QStringList titles;
  // The titles are sorted before comparing, since the test does not rely on row order.
  for (qsizetype i = 0; i < FWindow->Core().State.Rows.Count(); ++i)
    titles << ColumnText(*FWindow->Core().State.Rows.At(i), TColumnId::Title);
  titles.sort();
  EXPECT_EQ(titles, (QStringList{"One Changed", "Two"}));
  FWindow->Action("Fix")->trigger();
  // Having no failure lines, together with the file under its new name, shows that the changed
  // file was written rather than refused.
  EXPECT_EQ(FPrompt.FailureLines, QStringList());
  EXPECT_TRUE(QFile::exists(FMusic.Path("Band-OneChanged.mp3")));
}

// An MP3Gain that reports on each file after a pause, as the real one does on long files.
void WriteSlowMP3Gain(const QString& program) {
  // Creates the tools folder if needed, since this may be the first program written into it.
  QDir().mkpath(QFileInfo(program).path());
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The script prints a header and then, for each .mp3 argument, waits 0.3 s and prints the path
  // with fixed values; it skips other arguments. It ends with an "Album" line. Four files take
  // about 1.2 s, enough for a 20 ms poll to see the counts in between.
  file.write(
      "#!/bin/sh\n"
      "printf 'File\\tMP3 gain\\tdB gain\\tMax Amplitude\\tMax global_gain\\tMin global_gain\\n'\n"
      "for a; do\n"
      "  case \"$a\" in *.mp3) ;; *) continue ;; esac\n"
      "  sleep 0.3\n"
      "  printf '%s\\t2\\t3.7\\t3892\\t210\\t124\\n' \"$a\"\n"
      "done\n"
      "printf '\"Album\"\\t0\\t0.4\\t3892\\t210\\t124\\n'\n");
  file.close();
  // Owner read, write and execute, so the script can be started as a program.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// MP3Gain's analysis of many files shows, as it goes, how many it has come to.
TEST_F(ToolsWindowTest, MP3GainsAnalysisShowsItsProgress) {
  // Four songs, so a bar working through the files gets a maximum of 4, which the poll waits for.
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) Song(name, "Band", name);
  WriteSlowMP3Gain(Tool("mp3gain").Program());
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  auto* bar = FWindow->statusBar()->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList statuses;
  QList<int> values;
  auto* poll = new QTimer(FWindow.get());
  poll->setInterval(20);
  // Records each new status text. It records bar values only once the maximum is 4, and again only
  // when the value changes, so both lists hold the steps without repeats.
  QObject::connect(poll, &QTimer::timeout, FWindow.get(), [&] {
    if (statuses.isEmpty() || statuses.last() != FWindow->StatusText())
      statuses << FWindow->StatusText();
    if (bar->maximum() == 4 && (values.isEmpty() || values.last() != bar->value()))
      values << bar->value();
  });
  poll->start();
  // The trigger returns only after the run and its prompt, so the poll gets its chances from the
  // event processing during the run.
  FWindow->Action("MP3Gain")->trigger();
  poll->stop();
  EXPECT_TRUE(statuses.contains("MP3Gain is analysing the files: 0 of 4 file(s)"))
      << statuses.join(" | ").toStdString();
  EXPECT_TRUE(statuses.contains("MP3Gain is analysing the files: 2 of 4 file(s)"))
      << statuses.join(" | ").toStdString();
  EXPECT_TRUE(values.contains(2)) << "the bar moves with the files";
  EXPECT_EQ(FPrompt.Texts, QStringList{"No need to run MP3Gain against file(s)."});
  // After the run, the status again starts with the file count and the bar is back at its minimum.
  EXPECT_TRUE(FWindow->StatusText().startsWith("4 file(s)")) << "the count goes with the run";
  EXPECT_EQ(bar->value(), bar->minimum());
}

// The real MP3val and MP3Gain from the Tools menu, on files that ffmpeg makes.
class RealToolsWindowTest : public ToolsWindowTest {
 protected:
  RealToolsWindowTest() {
    TOptionValues& options = FWindow->Core().Options;
    options.MP3valPath = options.MP3GainPath = QStringLiteral("/usr/bin");
  }
  // Encodes a 440 Hz sine from ffmpeg's lavfi source with the given volume factor and length in
  // seconds, at 64 kbit/s, and returns the file's path.
  QString Tone(const QString& name, const char* volume, const char* seconds = "2") {
    const QString path = FMusic.Path(name);
    RunPeer("ffmpeg",
            {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-af",
             QStringLiteral("volume=%1").arg(volume), "-c:a", "libmp3lame", "-b:a", "64k", path});
    return path;
  }
};

TEST_F(RealToolsWindowTest, MP3valChecksEveryFileAndTheOutputListsTheFilesWarnedAbout) {
  // One short tone is encoded once and its bytes are copied into every file. The model file is
  // then removed so it does not join the list.
  const QByteArray clean = TTestFolder::Read(Tone("model.mp3", "0.5", "0.3"));
  QFile::remove(FMusic.Path("model.mp3"));
  QStringList damaged;
  // A trial sets the number of files (a few thousand) and looks at the dialog.
  const int count = qEnvironmentVariableIntValue("SONARIUM_TRIAL_FILES") > 0
                        ? qEnvironmentVariableIntValue("SONARIUM_TRIAL_FILES")
                        : 240;
  // Names are zero-padded to four digits, for example "song 0007.mp3", so damaged is built in the
  // same order as the list at the end.
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("song %1.mp3").arg(i, 4, 10, QLatin1Char('0'));
    // The last file is damaged too: a run cut short would never reach it.
    const bool bad = i % 50 == 7 || i == count - 1;
    FMusic.Write(name, bad ? clean + QByteArray("xyz").repeated(50) : clean);
    if (bad) damaged << FMusic.Path(name);
  }
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  ASSERT_EQ(FWindow->Core().State.Rows.Count(), count);
  // Only for the default 240 files, the space is kept small so the paths are split over several
  // runs. The checks then show the output of every run joined together.
  if (count == 240) FWindow->Tools().ArgumentSpace = 4000;  // several runs
  OutputDialog& dialog = FWindow->ToolOutput();
  bool shown = false;
  WhenShown(
      dialog,
      [&] {
        shown = true;
        // Each file is analysed once, so the "Analyzing file" lines equal count.
        EXPECT_EQ(dialog.OutputText->toPlainText().count(QStringLiteral("Analyzing file")), count);
        EXPECT_EQ(dialog.ErrorCountLabel->text(),
                  QStringLiteral("%1 error(s)").arg(damaged.size()));
        EXPECT_TRUE(dialog.FilesList->isVisible());
        EXPECT_EQ(dialog.FilesLabel->text(),
                  QStringLiteral("Warnings in %1 file(s):").arg(damaged.size()));
        QStringList listed;
        for (int i = 0; i < dialog.FilesList->count(); ++i)
          listed << dialog.FilesList->item(i)->text();
        // The order must match too, since damaged was built in file order.
        EXPECT_EQ(listed, damaged);
        SaveScreenshot(dialog, QStringLiteral("mp3val-output-%1-files.png").arg(count));
      },
      dialog.CloseButton);
  FWindow->Action("MP3val")->trigger();
  EXPECT_TRUE(shown);
}

TEST_F(RealToolsWindowTest, MP3GainNamesTheFileItCouldNotAnalyseAndFixesTheOthers) {
  // The tones are loud, with volume factor 8, and the gain check after Fix expects MP3Gain to have
  // brought them within 1.5 dB.
  const QString a = Tone("a.mp3", "8");
  const QString b = Tone("b.mp3", "8");
  // Forty lines of text under an .mp3 name, which MP3Gain cannot analyse.
  const QString notes = FMusic.Write("notes.mp3", QByteArray("not music at all\n").repeated(40));
  // Kept so the dialog check can show that the analysis alone changed nothing.
  const QByteArray before = TTestFolder::Read(a);
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  OutputDialog& dialog = FWindow->ToolOutput();
  bool shown = false;
  WhenShown(
      dialog,
      [&] {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MP3Gain Output"));
        EXPECT_EQ(dialog.FilesLabel->text(),
                  QStringLiteral("MP3Gain could not analyse 1 file(s):"));
        ASSERT_EQ(dialog.FilesList->count(), 1);
        EXPECT_EQ(dialog.FilesList->item(0)->text(), notes);
        EXPECT_EQ(TTestFolder::Read(a), before);  // looking wrote nothing
      },
      dialog.FixButton);
  FWindow->Action("MP3Gain")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(FPrompt.Texts, QStringList{"MP3Gain has been run succesfully against file(s)."});
  // Asks MP3Gain again about a and b. The last line is the "Album" line, and its third column is
  // the dB gain.
  const QStringList lines =
      QString::fromLocal8Bit(RunPeer("mp3gain", {"-o", "-s", "s", a, b})).trimmed().split(u'\n');
  EXPECT_LT(std::abs(lines.last().split(u'\t').value(2).toDouble()), 1.5);
  // The files MP3Gain changed were read again: Fix writes them.
  FWindow->Core().Options.ForceFixStateToEnabled = true;
  FWindow->Core().Fixer.WriteLockFile = FTools.Path("write.lock");
  FWindow->UpdateStatusBar();
  FWindow->Action("Fix")->trigger();
  // Only notes.mp3 fails. a and b were read again after MP3Gain changed them, so Fix does not
  // refuse them.
  EXPECT_EQ(FPrompt.FailureLines, QStringList{notes + ": no MPEG audio found"});
}

// MP3val's Fix repairs a file; the re-fix it offers then takes that file as it is now.
TEST_F(RealToolsWindowTest, MP3valsReFixWritesTheFileItRepaired) {
  Tone("good.mp3", "0.5");
  const QString bad = Tone("bad.mp3", "0.5");
  QByteArray bytes = TTestFolder::Read(bad);
  // Cuts 200 bytes from just past the middle of bad.mp3, damaging its audio so MP3val has
  // something to repair.
  bytes.remove(bytes.size() / 2 + 100, 200);
  FMusic.Write("bad.mp3", bytes);
  FWindow->Core().Options.ForceFixStateToEnabled = true;
  FWindow->Core().Fixer.WriteLockFile = FTools.Path("write.lock");
  FWindow->BrowseMP3Folder(FMusic.Path("."));
  // Yes to the re-fix question, so after MP3val's Fix the window runs its own Fix on the repaired
  // file.
  TRecordingPrompt yes(pbYes);
  FWindow->SetPrompt(&yes);
  OutputDialog& dialog = FWindow->ToolOutput();
  WhenShown(
      dialog, [] {}, dialog.FixButton);
  FWindow->Action("MP3val")->trigger();
  EXPECT_EQ(yes.Texts, QStringList{"MP3val has been run succesfully against file(s).\r"
                                   "Do you want to re-fix file(s)?"});
  EXPECT_EQ(yes.FailureLines, QStringList()) << "the repaired file is written, not refused";
  // Both files stay listed after the repair and the re-fix.
  EXPECT_EQ(FWindow->Core().State.Rows.Count(), 2);
  FWindow->show();
  SaveScreenshot(*FWindow, QStringLiteral("mp3val-refix.png"));
}

}  // namespace
