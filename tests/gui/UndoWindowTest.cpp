// Edit > Undo on the real window, and the window against a command line run on the same files.
#include "editing/BulkEdit.h"
#include "editing/WriteJournal.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"

#include "WindowTestBase.h"

#include <QAction>
#include <QCoreApplication>
#include <QDirIterator>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Every writer gets the same journal folder and lock file under FHome. The window's Undo and a
// command line run started with state pointing at FHome therefore share one journal and one lock.
class UndoWindowTest : public TWindowTestBase {
 protected:
  UndoWindowTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    FWindow->SetPrompt(&FPrompt);
    TSonariumCore& core = FWindow->Core();
    core.Options.MP3NameComputing = nmCompact;
    core.Options.Genres = {{"Rock", true}};
    for (TWritePath* path : {&core.Fixer.WritePath(), &core.BulkEditor.WritePath(),
                             &core.Properties.WritePath(), &core.Undo.WritePath()})
      path->JournalFolder = FHome.Path("state/Corvane/Sonarium/journal");
    const QString lock = FHome.Path("state/Corvane/Sonarium/write.lock");
    core.Fixer.WriteLockFile = core.BulkEditor.WriteLockFile = lock;
    core.Properties.WriteLockFile = core.Undo.WriteLockFile = lock;
  }
  MainWindow& Window() { return *FWindow; }
  // The entry of the Edit menu as the user sees it when the menu opens: Undo, then Redo.
  QAction* UndoEntry(int index = 0) {
    auto* edit = Window().menuBar()->findChild<QMenu*>(QStringLiteral("EditMenu"));
    EXPECT_NE(edit, nullptr);
    edit->popup(QPoint(0, 0));
    QAction* entry = edit->actions().value(index);
    edit->hide();
    return entry;
  }
  QAction* RedoEntry() { return UndoEntry(1); }
  // Edit > History as it shows when opened: the entries' texts, the checked one marked "*".
  QStringList HistoryEntries() {
    auto* history = Window().menuBar()->findChild<QMenu*>(QStringLiteral("HistoryMenu"));
    EXPECT_NE(history, nullptr);
    history->popup(QPoint(0, 0));
    QStringList texts;
    for (QAction* entry : history->actions())
      texts << (entry->isChecked() ? QStringLiteral("* ") : QString()) + entry->text();
    history->hide();
    return texts;
  }
  QAction* HistoryEntry(int index) {
    auto* history = Window().menuBar()->findChild<QMenu*>(QStringLiteral("HistoryMenu"));
    history->popup(QPoint(0, 0));
    QAction* entry = history->actions().value(index);
    history->hide();
    return entry;
  }
  // Runs a bulk edit on every row in list order and returns its outcome, without going through a
  // menu.
  TCommandOutcome RunEdit(TBulkEditKind kind, const QString& value = QString()) {
    TSonariumCore& core = Window().Core();
    QList<TListRow*> rows;
    for (qsizetype i = 0; i < core.State.Rows.Count(); ++i) rows << core.State.Rows.At(i);
    return core.BulkEditor.Run({kind, value}, rows);
  }
  // The music folder's top-level files, mapped from name to bytes. QMap keeps the comparison
  // independent of directory order.
  QMap<QString, QByteArray> Tree() const {
    QMap<QString, QByteArray> tree;
    QDirIterator it(FMusic.Path("."), QDir::Files);
    while (it.hasNext()) {
      const QString path = it.next();
      tree.insert(QFileInfo(path).fileName(), TTestFolder::Read(path));
    }
    return tree;
  }
  // tag is taken from file before Open and is read after it.
  QString Title(const QString& name) {
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(FMusic.Path(name));
    return tag.Texts().Title();
  }
  std::unique_ptr<MainWindow> FWindow;
};

TEST_F(UndoWindowTest, UndoTakesBackTheFixAndShowsTheRowsAsTheFilesAreAgain) {
  Song("one.mp3", "Band", "One");
  Song("two.mp3", "Band", "Two");
  Window().BrowseMP3Folder(FMusic.Path("."));
  const auto before = Tree();
  EXPECT_FALSE(UndoEntry()->isEnabled());

  Window().Action("Fix")->trigger();
  ASSERT_TRUE(QFileInfo::exists(FMusic.Path("Band-One.mp3")));
  QAction* undo = UndoEntry();
  // Fix renamed both files, hence "2 files".
  EXPECT_EQ(undo->text(), QStringLiteral("Undo Fix (2 files)"));
  ASSERT_TRUE(undo->isEnabled());

  undo->trigger();
  // Undo puts back the names and the bytes exactly.
  EXPECT_EQ(Tree(), before);
  EXPECT_TRUE(FPrompt.FailureLines.isEmpty()) << FPrompt.FailureLines.join('\n').toStdString();
  TSonariumCore& core = Window().Core();
  QStringList names;
  for (qsizetype i = 0; i < core.State.Rows.Count(); ++i)
    names << RowCaption(*core.State.Rows.At(i));
  names.sort();
  EXPECT_EQ(names, QStringList({"one.mp3", "two.mp3"}));
  // Once it is undone, Undo names no command and is off, while Redo names the Fix.
  EXPECT_EQ(UndoEntry()->text(), QStringLiteral("Undo"));
  EXPECT_FALSE(UndoEntry()->isEnabled());
  EXPECT_EQ(RedoEntry()->text(), QStringLiteral("Redo Fix (2 files)"));
}

TEST_F(UndoWindowTest, UndoAndRedoWalkTheHistoryThatEditHistoryShows) {
  Song("one.mp3", "Band", "One");
  Song("two.mp3", "Band", "Two");
  Window().BrowseMP3Folder(FMusic.Path("."));
  const auto start = Tree();
  Window().Action("Fix")->trigger();
  const auto fixed = Tree();
  ASSERT_TRUE(RunEdit(bkAddSuffixToTitle, "LIVE").Failures.isEmpty());
  const auto live = Tree();
  // Entries are newest first, and "*" marks the state the files are in now.
  EXPECT_EQ(HistoryEntries(), QStringList({"* Add Suffix To Title (2 files)", "Fix (2 files)"}));
  EXPECT_EQ(UndoEntry()->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+Z")}));
  EXPECT_EQ(RedoEntry()->shortcuts(),
            QList<QKeySequence>({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));

  UndoEntry()->trigger();
  EXPECT_EQ(Tree(), fixed);
  EXPECT_EQ(UndoEntry()->text(), QStringLiteral("Undo Fix (2 files)"));
  EXPECT_EQ(RedoEntry()->text(), QStringLiteral("Redo Add Suffix To Title (2 files)"));
  UndoEntry()->trigger();
  EXPECT_EQ(Tree(), start);
  // After both undos no entry is checked, and both are marked undone.
  EXPECT_EQ(HistoryEntries(),
            QStringList({"Add Suffix To Title (2 files) - undone", "Fix (2 files) - undone"}));
  RedoEntry()->trigger();
  EXPECT_EQ(Tree(), fixed);
  EXPECT_EQ(HistoryEntries(),
            QStringList({"Add Suffix To Title (2 files) - undone", "* Fix (2 files)"}));

  // A click on a command of the history goes to it.
  HistoryEntry(0)->trigger();
  // Going to entry 0 redoes the suffix edit, bringing the folder back to its state after that
  // edit.
  EXPECT_EQ(Tree(), live);
  EXPECT_TRUE(FPrompt.FailureLines.isEmpty()) << FPrompt.FailureLines.join('\n').toStdString();
  EXPECT_EQ(HistoryEntries(), QStringList({"* Add Suffix To Title (2 files)", "Fix (2 files)"}));
}

TEST_F(UndoWindowTest, UndoNamesACommandOfTheCommandLineOnceAndSaysWhereItRan) {
  // 1,200 files, so the count in the entry shows a grouping separator.
  for (int n = 0; n < 1200; ++n)
    Song(QStringLiteral("song %1.mp3").arg(n), "Band", QStringLiteral("Song %1").arg(n));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // State and config homes point into FHome, so the command line writes the journal that the
  // window reads.
  env.insert("XDG_STATE_HOME", FHome.Path("state"));
  env.insert("XDG_CONFIG_HOME", FHome.Path("config"));
  QProcess edit;
  edit.setProcessEnvironment(env);
  edit.start(SONARIUM_CLI, {"edit", "--set-genre", "Jazz", FMusic.Path(".")});
  // Allows up to two minutes for 1,200 files.
  ASSERT_TRUE(edit.waitForFinished(120000));
  ASSERT_EQ(edit.exitCode(), 0) << edit.readAllStandardError().toStdString();
  // The window was not told about the run. It reads the run from the shared journal when the menu
  // opens and labels it as coming from the command line.
  EXPECT_EQ(UndoEntry()->text(), QStringLiteral("Undo Set Genre To (1,200 files, command line)"));
  UndoEntry()->trigger();
  UndoEntry()->trigger();  // nothing more to undo: the entry is off and changes nothing
  EXPECT_EQ(RedoEntry()->text(), QStringLiteral("Redo Set Genre To (1,200 files, command line)"));
  // After the undo and the second call, Redo names the run, and Undo names nothing.
  EXPECT_EQ(UndoEntry()->text(), QStringLiteral("Undo"));
}

TEST_F(UndoWindowTest, AFileTheCommandLineChangedAfterTheListWasReadIsLeftAndReported) {
  Song("one.mp3", "Band", "One");
  Song("two.mp3", "Band", "Two");
  Window().BrowseMP3Folder(FMusic.Path("."));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_STATE_HOME", FHome.Path("state"));
  // Here the runtime folder is set, and the config home is not.
  env.insert("XDG_RUNTIME_DIR", FHome.Path("."));
  QProcess edit;
  edit.setProcessEnvironment(env);
  edit.start(SONARIUM_CLI, {"edit", "--add-suffix", "LIVE", FMusic.Path("two.mp3")});
  ASSERT_TRUE(edit.waitForFinished(60000));
  ASSERT_EQ(edit.exitCode(), 0) << edit.readAllStandardError().toStdString();

  // Fix goes over both rows. two.mp3 changed after the list was read, so it is reported and left,
  // while one.mp3 is fixed and renamed.
  Window().Action("Fix")->trigger();
  EXPECT_EQ(FPrompt.FailureLines,
            QStringList({FMusic.Path("two.mp3") + ": changed since the list was read"}));
  // two.mp3 keeps the title the command line gave it.
  EXPECT_EQ(Title("two.mp3"), QStringLiteral("Two LIVE"));
  EXPECT_EQ(Title("Band-One.mp3"), QStringLiteral("One"));
}

TEST(UndoWindowStart, PutsBackWhatAnInterruptedCommandLeftAndSaysSo) {
  TTestFolder home, music;
  // An ID3v2.3 tag with one TIT2 frame, whose leading zero byte selects ISO-8859-1 text, followed
  // by MPEG frames.
  const QByteArray original =
      Tag(3, Frame(3, "TIT2", QByteArray(1, '\0') + "Old"), 500) + MpegFrames(4);
  const QString path = music.Write("song.mp3", original);
  const QString journalFolder = home.Path("state/Corvane/Sonarium/journal");
  {
    TWriteJournal journal(journalFolder);
    // The ASSERT requires Start to report no error.
    ASSERT_EQ(journal.Start("Set Genre To", {{path, path}}), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Skips the 10-byte ID3v2 header and overwrites 200 bytes of the frames after it. No finish is
    // recorded in the journal.
    file.seek(10);
    file.write(QByteArray(200, 'x'));  // killed half way through the tag
  }
  // The journal and the file go out of scope first, so both are closed before the window starts.
  TSonariumCore::TSetup setup;
  setup.StoreFile = home.Path("settings");
  setup.LogFile = home.Path("sonarium.log");
  MainWindow window(setup);
  TRecordingPrompt prompt;
  window.SetPrompt(&prompt);
  // These are set after the window was built. The recovery then has to run from the event loop,
  // and processEvents gives it that chance.
  window.Core().Undo.WritePath().JournalFolder = journalFolder;
  window.Core().Undo.WriteLockFile = home.Path("write.lock");
  QCoreApplication::processEvents();
  // The file is back byte for byte, and one message names its path.
  EXPECT_EQ(TTestFolder::Read(path), original);
  ASSERT_EQ(prompt.Texts.size(), 1);
  EXPECT_TRUE(prompt.Texts[0].contains(path)) << prompt.Texts[0].toStdString();
}

}  // namespace
