// While a long command runs or waits, the window stays alive: it repaints, a command waiting
// for another run's write lock can be cancelled before it writes, and Esc asks, as a click on
// the list does, whether to stop.
#include "dialogs/OutputDialog.h"
#include "fileio/WriteLock.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "prompts/UserPrompt.h"

#include "WindowTestBase.h"
#include "support/Screenshot.h"
#include "support/StandInTool.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
 public:
  // The filter goes on the widget it is given. It returns false, so painting goes on as usual, and
  // tests reset Count between phases.
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

// kStop is the exact question asked both by a click on the list and by Esc while a command runs.
// Tests compare the recorded prompt texts with it.
const QString kStop = QStringLiteral("Do you want to stop processing?");

class LongCommandsTest : public TWindowTestBase {
 protected:
  // The fixer, bulk editor and property writer all get the same lock file in the test home, so one
  // lock from OtherRun holds up every kind of write. The window is shown and made active so key
  // clicks and paint counts reach it.
  LongCommandsTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    // FYes answers every question with Yes, so the stop question always ends the command.
    FWindow->SetPrompt(&FYes);
    TSonariumCore& core = FWindow->Core();
    core.Fixer.WriteLockFile = core.BulkEditor.WriteLockFile = core.Properties.WriteLockFile =
        FHome.Path("write.lock");
    FWindow->show();
    FWindow->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
  }
  MainWindow& Window() { return *FWindow; }
  // GenreEntry matches the genre by the entry's data, not its caption, inside the submenu of "Set
  // Genre To". It returns null if the genre is not offered.
  QAction* GenreEntry(const QString& genre) {
    for (QAction* action : Window().ListPopupMenu()->actions()) {
      if (action->text() != u"Set Genre To") continue;
      for (QAction* entry : action->menu()->actions())
        if (entry->data().toString() == genre) return entry;
    }
    return nullptr;
  }
  // The wait's Cancel button is found by object name. It may be missing, or hidden while nothing
  // waits.
  QPushButton* WaitCancel() { return Window().findChild<QPushButton*>("WaitCancel"); }
  // Another run holding the lock, as a second sonarium-cli would.
  std::unique_ptr<TUserWriteLock> OtherRun() {
    // The lock stays held until the returned pointer is reset. The EXPECT confirms the lock was
    // really taken; without it, no edit would have to wait.
    auto other = std::make_unique<TUserWriteLock>(FHome.Path("write.lock"), nullptr);
    EXPECT_TRUE(other->Held());
    return other;
  }

  std::unique_ptr<MainWindow> FWindow;
  TRecordingPrompt FYes{pbYes};
};

TEST_F(LongCommandsTest, AnEditWaitingForTheLockRepaintsAndItsCancelWritesNothing) {
  const QString song = Song("a.mp3", "Band", "Song");
  Window().Core().Options.Genres = {{"Rock", true}};
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().SelectRow(0);
  const QByteArray before = TTestFolder::Read(song);
  const QDateTime modified = QFileInfo(song).lastModified();
  auto other = OtherRun();

  TPaintCounter paints(Window().List().viewport());
  QString status;
  bool cancelShown = false;
  int paintsWhileWaiting = 0;
  // Both timers run inside the wait that rock->trigger() starts below. At 300 ms the status and
  // Cancel are recorded, the paint count is zeroed and a repaint is asked for. At 600 ms the
  // paints since then are counted and Cancel is clicked, which lets the trigger return.
  QTimer::singleShot(300, &Window(), [&] {
    status = Window().StatusText();
    cancelShown = WaitCancel() && WaitCancel()->isVisible();
    paints.Count = 0;
    Window().List().viewport()->update();
    QTimer::singleShot(300, &Window(), [&] {
      paintsWhileWaiting = paints.Count;
      if (WaitCancel()) QTest::mouseClick(WaitCancel(), Qt::LeftButton);
    });
  });
  QAction* rock = GenreEntry("Rock");
  ASSERT_NE(rock, nullptr);
  rock->trigger();

  // After the cancel, the other run still holds the lock, the file's bytes and time are unchanged,
  // the genre column is empty and nothing was asked.
  EXPECT_EQ(status, QString::fromLatin1(kWaitingForWriteLock));
  EXPECT_TRUE(cancelShown);
  EXPECT_GT(paintsWhileWaiting, 0) << "the list repaints while the edit waits";
  EXPECT_TRUE(other->Held()) << "the edit gave up waiting";
  EXPECT_EQ(TTestFolder::Read(song), before);
  EXPECT_EQ(QFileInfo(song).lastModified(), modified);
  EXPECT_EQ(ColumnText(*Window().Core().State.Rows.At(0), TColumnId::Genre), QString());
  EXPECT_FALSE(WaitCancel()->isVisible());
  EXPECT_EQ(Window().StatusText(),
            QStringLiteral("1 file(s) - 1 mismatch(es) - cancelled, nothing was written"));
  EXPECT_TRUE(FYes.Texts.isEmpty()) << "a Cancel asks nothing";
  EXPECT_FALSE(Window().Core().State.Flags.Processing);

  // Once the other run is over, the same edit goes through.
  other.reset();
  // The row is selected again and the same edit now runs with the lock free, so the file changes.
  Window().List().SelectRow(0);
  GenreEntry("Rock")->trigger();
  EXPECT_EQ(ColumnText(*Window().Core().State.Rows.At(0), TColumnId::Genre),
            QStringLiteral("Rock"));
  EXPECT_NE(TTestFolder::Read(song), before);
}

// An edit that had to wait reads again what the run it waited for wrote meanwhile: it acts on
// the file as it is then, and neither its change nor the other run's is lost.
TEST_F(LongCommandsTest, AnEditThatWaitedActsOnWhatTheOtherRunWrote) {
  const QString song = Song("a.mp3", "Band", "Song");
  Window().Core().Options.Genres = {{"Rock", true}};
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().SelectRow(0);
  auto other = OtherRun();
  // At 300 ms into the wait, this timer writes a new title to disk as the other run would, and
  // only then releases the lock. The edit that was waiting must therefore read the tag again,
  // keeping "Retitled" and adding the genre.
  QTimer::singleShot(300, &Window(), [&] {
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(song);
    tag.Texts().SetTitle(QStringLiteral("Retitled"));
    file.CommitID3v2();
    file.Close();
    other.reset();
  });
  GenreEntry("Rock")->trigger();

  EXPECT_TRUE(FYes.FailureLines.isEmpty()) << FYes.FailureLines.join(u'\n').toStdString();
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(song);
  EXPECT_EQ(tag.Texts().Title(), QStringLiteral("Retitled"));
  // ContentType is a list, and value(0) is empty if it has no entry, so a missing genre fails the
  // check without a crash.
  EXPECT_EQ(tag.Texts().ContentType().value(0), QStringLiteral("Rock"));
  const TListRow* row = Window().Core().State.Rows.At(0);
  EXPECT_EQ(ColumnText(*row, TColumnId::Title), QStringLiteral("Retitled"));
  EXPECT_EQ(ColumnText(*row, TColumnId::Genre), QStringLiteral("Rock"));
}

// A quick edit keeps the list from repainting while it writes; given up while it waits for the
// lock, by Cancel or by Esc, it leaves a list that paints again, and a later fix shows.
TEST_F(LongCommandsTest, TheListRepaintsAfterAnEditGivenUpWhileWaiting) {
  Song("a.mp3", "Band", "Song");
  Song("b.mp3", "Band", "Other");
  Window().Core().Options.Genres = {{"Jazz", true}};
  Window().Core().Options.MP3NameComputing = nmCompact;
  Window().BrowseMP3Folder(FMusic.Path("."));
  // Two edits crossed with two ways of giving up make four rounds. Each round takes a fresh lock
  // and releases it at the end.
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"Set Genre To", [this] { GenreEntry("Jazz")->trigger(); }},
      {"Lowercase Title",
       [this] {
         for (QAction* action : Window().ListPopupMenu()->actions())
           if (action->text() == u"Lowercase Title") action->trigger();
       }},
  };
  const std::pair<const char*, std::function<void()>> giveUps[] = {
      {"Cancel", [this] { QTest::mouseClick(WaitCancel(), Qt::LeftButton); }},
      {"Esc", [this] { QTest::keyClick(&Window(), Qt::Key_Escape); }},
  };
  for (const auto& [edit, run] : edits) {
    for (const auto& [giveUp, press] : giveUps) {
      const std::string name = std::string(edit) + " + " + giveUp;
      auto other = OtherRun();
      Window().List().selectAll();
      bool waiting = false;
      // press is copied into the lambda because C++17 does not let a lambda capture a structured
      // binding.
      QTimer::singleShot(300, &Window(), [&, press = press] {
        waiting = WaitCancel()->isVisible();
        press();
      });
      run();
      EXPECT_TRUE(waiting) << name;
      // After giving up, updates must be on again, and a repaint asked for must arrive within two
      // seconds.
      EXPECT_TRUE(Window().List().updatesEnabled()) << name;
      TPaintCounter paints(Window().List().viewport());
      Window().List().viewport()->update();
      EXPECT_TRUE(QTest::qWaitFor([&] { return paints.Count > 0; }, 2000))
          << name << ": the list paints again";
      other.reset();
    }
  }
  // The fix that follows shows its new names.
  TPaintCounter paints(Window().List().viewport());
  // With the lock free, Fix renames both files. The compact form joins artist and title with a
  // dash and no spaces, as the sorted column 0 names show.
  Window().Action("Fix")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.Count > 0; }, 2000));
  EXPECT_TRUE(Window().List().updatesEnabled());
  QStringList names;
  for (int row = 0; row < Window().List().model()->rowCount(); ++row)
    names << Window().List().model()->index(row, 0).data().toString();
  names.sort();
  EXPECT_EQ(names, (QStringList{"Band-Other.mp3", "Band-Song.mp3"}));
  SaveScreenshot(Window(), QStringLiteral("fix-after-cancelled-wait.png"));
  EXPECT_EQ(Window().Core().State.MismatchCount(), 0);
}

// Help > About and Release Notes cannot disturb a command: they stay at hand while one waits.
TEST_F(LongCommandsTest, AboutAndReleaseNotesStayAvailableWhileACommandWaits) {
  Song("a.mp3", "Band", "Song");
  Window().Core().Options.Genres = {{"Rock", true}};
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().SelectRow(0);
  auto other = OtherRun();
  QMenu* help = nullptr;
  for (QAction* entry : Window().menuBar()->actions())
    if (entry->text() == u"&Help") help = entry->menu();
  ASSERT_NE(help, nullptr);
  QMap<QString, bool> enabled;
  QStringList told;
  // At 300 ms into the wait, the Help entries' enabled states are stored by object name, About is
  // triggered, and its text is copied from FYes. Cancel is then clicked so the trigger returns.
  QTimer::singleShot(300, &Window(), [&] {
    for (QAction* action : help->actions())
      if (!action->isSeparator()) enabled.insert(action->objectName(), action->isEnabled());
    Window().Action("About")->trigger();
    told = FYes.Texts;
    QTest::mouseClick(WaitCancel(), Qt::LeftButton);
  });
  GenreEntry("Rock")->trigger();
  EXPECT_TRUE(enabled.value("About")) << "About while the command waits";
  EXPECT_TRUE(enabled.value("Release Notes")) << "Release Notes while the command waits";
  // The default of true makes a missing "Check for Updates" entry fail, just as an enabled one
  // would.
  EXPECT_FALSE(enabled.value("Check for Updates", true)) << "a check would go on top of it";
  ASSERT_EQ(told.size(), 1);
  // About must have told exactly one text, beginning with the program's name and a space.
  EXPECT_TRUE(told[0].startsWith("Sonarium ")) << told[0].toStdString();
  EXPECT_TRUE(other->Held());
}

// Esc during a fix or an edit asks what a click on the list asks, and Yes stops the command.
TEST_F(LongCommandsTest, EscAsksToStopAFixOrAnEdit) {
  const QString song = Song("a.mp3", "Band", "Song");
  Window().Core().Options.Genres = {{"Jazz", true}};
  Window().BrowseMP3Folder(FMusic.Path("."));
  const QByteArray before = TTestFolder::Read(song);
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"Fix", [this] { Window().Action("Fix")->trigger(); }},
      {"Set Genre To",
       [this] {
         Window().List().SelectRow(0);
         GenreEntry("Jazz")->trigger();
       }},
  };
  for (const auto& [name, run] : commands) {
    auto other = OtherRun();
    FYes.Texts.clear();
    bool processing = false;
    // At 200 ms Esc goes to the focused widget, or to the window if nothing has focus. The flag is
    // read first to show that the command was really running.
    QTimer::singleShot(200, &Window(), [&] {
      processing = Window().Core().State.Flags.Processing;
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Window(),
                      Qt::Key_Escape);
    });
    run();
    EXPECT_TRUE(processing) << name;
    // Exactly one question is asked. Yes stops Fix or the genre edit before it writes, so the file
    // keeps both its name and its bytes.
    EXPECT_EQ(FYes.Texts, QStringList{kStop}) << name;
    EXPECT_TRUE(QFile::exists(song)) << name;
    EXPECT_EQ(TTestFolder::Read(song), before) << name;
    EXPECT_FALSE(Window().Core().State.Flags.Processing) << name;
  }
  // Without a command under way Esc asks nothing.
  FYes.Texts.clear();
  // With no command running, Esc asks nothing.
  QTest::keyClick(&Window(), Qt::Key_Escape);
  EXPECT_TRUE(FYes.Texts.isEmpty());
}

TEST_F(LongCommandsTest, EscStopsAToolRun) {
  Song("a.mp3", "Band", "Song");
  const TStandInTool mp3val{FHome.Path("tools"), QStringLiteral("mp3val")};
  // A check that would take half a minute.
  mp3val.Write(QStringLiteral("WARNING: \"a.mp3\": MPEG stream error\n"), 0, QString(),
               QStringLiteral("30"));
  // MP3valPath points the command at the tools folder, so the run started below is the slow one
  // just written there.
  Window().Core().Options.MP3valPath = FHome.Path("tools");
  Window().BrowseMP3Folder(FMusic.Path("."));
  ASSERT_TRUE(Window().Action("MP3val")->isEnabled());
  bool processing = false;
  QTimer::singleShot(300, &Window(), [&] {
    processing = Window().Core().State.Flags.Processing;
    QTest::keyClick(&Window(), Qt::Key_Escape);
  });
  Window().Action("MP3val")->trigger();
  EXPECT_TRUE(processing);
  // Two texts in order: the stop question, then the notice that mp3val stopped early. No output
  // window appears, and MP3val is enabled again.
  EXPECT_EQ(FYes.Texts,
            (QStringList{kStop, QStringLiteral("mp3val was stopped before it ended.")}));
  EXPECT_FALSE(Window().ToolOutput().isVisible()) << "no report of a run that did not end";
  EXPECT_FALSE(Window().Core().State.Flags.Processing);
  EXPECT_TRUE(Window().Action("MP3val")->isEnabled());
}

}  // namespace
