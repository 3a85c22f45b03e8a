// The window does what its menus say and tells the user what went wrong.
#include "dialogs/OptionsDialog.h"
#include "fileio/WriteLock.h"
#include "mainwindow/CommandRunner.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "options/CheckLists.h"
#include "prompts/QtUserPrompt.h"
#include "prompts/UserPrompt.h"

#include "WindowTestBase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

class WindowTruthTest : public TWindowTestBase {
 protected:
  WindowTruthTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    FWindow->SetPrompt(&FPrompt);
  }
  MainWindow& Window() { return *FWindow; }
  // The popup's entry of that caption, as a right click shows it.
  QAction* PopupEntry(const QString& caption) {
    for (QAction* action : Window().ListPopupMenu()->actions()) {
      if (action->text() == caption) return action;
    }
    return nullptr;
  }
  void SelectOnly(int row) { Window().List().SelectRow(row); }
  QString Caption(int row) { return RowCaption(*Window().Core().State.Rows.At(row)); }

  std::unique_ptr<MainWindow> FWindow;
};

TEST_F(WindowTruthTest, ThePopupsFixAndRefreshWorkOnTheSelectedRows) {
  Song("one.mp3", "Band", "One");
  Song("two.mp3", "Band", "Two");
  Window().BrowseMP3Folder(FMusic.Path("."));
  ASSERT_EQ(Window().StatusText(), QStringLiteral("2 file(s) - 2 mismatch(es)"));
  SelectOnly(1);
  QAction* fix = PopupEntry("Fix");
  ASSERT_TRUE(fix && fix->isEnabled());
  fix->trigger();
  EXPECT_TRUE(QFile::exists(FMusic.Path("Band - Two.mp3")));
  EXPECT_TRUE(QFile::exists(FMusic.Path("one.mp3"))) << "a row that was not selected is left alone";
  EXPECT_EQ(Window().StatusText(), QStringLiteral("2 file(s) - 1 mismatch(es)"));

  QFile::remove(FMusic.Path("Band - Two.mp3"));
  SelectOnly(1);
  PopupEntry("Refresh")->trigger();
  EXPECT_EQ(Window().StatusText(), QStringLiteral("1 file(s) - 1 mismatch(es)"));
}

TEST_F(WindowTruthTest, FilesAFixCouldNotWriteAreListedOnceAndLogged) {
  FMusic.Write("notes.mp3", QByteArray("not music, only words\n").repeated(20));
  FMusic.Write("empty.mp3", QByteArray());
  Song("good.mp3", "Band", "Good");
  Window().Core().Options.ForceFixStateToEnabled = true;
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().Action("Fix")->trigger();
  ASSERT_EQ(FPrompt.FailureCaptions, QStringList({"These files could not be written:"}));
  EXPECT_EQ(FPrompt.FailureLines,
            QStringList({FMusic.Path("empty.mp3") + ": no MPEG audio found",
                         FMusic.Path("notes.mp3") + ": no MPEG audio found"}));
  EXPECT_TRUE(QFile::exists(FMusic.Path("Band - Good.mp3")));
  const QByteArray log = TTestFolder::Read(FHome.Path("sonarium.log"));
  EXPECT_TRUE(log.contains("notes.mp3: no MPEG audio found")) << log.toStdString();

  // Once all is well, nothing is shown.
  QFile::remove(FMusic.Path("notes.mp3"));
  QFile::remove(FMusic.Path("empty.mp3"));
  Window().Action("Refresh")->trigger();
  FPrompt.FailureCaptions.clear();
  FPrompt.FailureLines.clear();
  Window().Action("Fix")->trigger();
  EXPECT_TRUE(FPrompt.FailureCaptions.isEmpty()) << FPrompt.FailureLines.join('\n').toStdString();
}

TEST_F(WindowTruthTest, ARenameFailureSaysWhy) {
  Song("a.mp3", "Band", "Same");
  Song("b.mp3", "Band", "Same");
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().Action("Fix")->trigger();
  ASSERT_EQ(FPrompt.FailureLines.size(), 1);
  EXPECT_EQ(FPrompt.FailureLines[0], FMusic.Path("b.mp3") + ": Cannot rename to \"" +
                                         FMusic.Path("Band - Same.mp3") +
                                         "\": a file of that name exists.");
}

TEST_F(WindowTruthTest, SubmenuCaptionsAreTheExactValuesInOneScrollingColumn) {
  Song("a.mp3", "Band", "Song");
  QList<TCheckItem> genres = {{"R&B", true}, {"Drum & Bass", true}};
  for (int i = 0; i < 200; ++i)
    genres.append({QStringLiteral("Genre %1").arg(i, 3, 10, QChar(u'0')), true});
  Window().Core().Options.Genres = genres;
  Window().BrowseMP3Folder(FMusic.Path("."));
  SelectOnly(0);
  QMenu* submenu = PopupEntry("Set Genre To")->menu();
  ASSERT_TRUE(submenu);
  QStringList shown;
  for (const QAction* action : submenu->actions())
    shown << QString(action->text()).replace("&&", "&");
  EXPECT_TRUE(shown.contains("R&B"));
  EXPECT_TRUE(shown.contains("Drum & Bass"));
  EXPECT_EQ(submenu->actions().size(), 202);
  submenu->popup(QPoint(0, 0));
  QApplication::processEvents();
  const int firstColumn = submenu->actionGeometry(submenu->actions().first()).x();
  EXPECT_EQ(submenu->actionGeometry(submenu->actions().last()).x(), firstColumn);
  EXPECT_LE(submenu->height(), QApplication::primaryScreen()->geometry().height());
  submenu->hide();
}

TEST_F(WindowTruthTest, MismatchRowsReadWellOnLightAndDarkBackgrounds) {
  struct Scheme {
    const char* Name;
    QColor Base, Text;
  };
  for (const Scheme& s : {Scheme{"light", Qt::white, Qt::black},
                          Scheme{"dark", QColor(0x20, 0x20, 0x20), QColor(0xe0, 0xe0, 0xe0)},
                          Scheme{"grey", QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x30, 0x30)}}) {
    QPalette palette;
    palette.setColor(QPalette::Base, s.Base);
    palette.setColor(QPalette::Text, s.Text);
    const QColor grey = MismatchTextColor(palette);
    EXPECT_GE(ContrastRatio(grey, s.Base), 4.5) << s.Name;
    EXPECT_NE(grey, s.Text) << s.Name << ": still told apart from the other rows";
  }
  Song("x.mp3", "Band", "Song");
  Window().BrowseMP3Folder(FMusic.Path("."));
  const QVariant brush = Window().List().Model().index(0, 0).data(Qt::ForegroundRole);
  EXPECT_EQ(brush.value<QBrush>().color(), MismatchTextColor(QGuiApplication::palette()));
}

TEST_F(WindowTruthTest, FindNextGoesOnFromTheRowTheKeyboardMovedTo) {
  Song("1.mp3", "Band", "match one");
  Song("2.mp3", "Band", "other");
  Song("3.mp3", "Band", "match two");
  Song("4.mp3", "Band", "match three");
  Window().BrowseMP3Folder(FMusic.Path("."));
  TKelListView& list = Window().List();
  list.SearchFor("match");
  ASSERT_EQ(list.SelectedRows(), QList<TListRow*>({Window().Core().State.Rows.At(0)}));
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QApplication::sendEvent(&list, &end);
  list.FindNext();
  list.SearchFor("match");
  EXPECT_EQ(list.SelectedRows(), QList<TListRow*>({Window().Core().State.Rows.At(3)}));
}

TEST_F(WindowTruthTest, UnmaximizingAfterARestartGivesBackTheNormalSize) {
  {
    MainWindow window(Setup());
    window.show();
    window.setGeometry(30, 40, 640, 420);
    QApplication::processEvents();
    window.showMaximized();
    QApplication::processEvents();
    window.close();
  }
  MainWindow window(Setup());
  EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
  window.show();
  QApplication::processEvents();
  window.showNormal();
  QApplication::processEvents();
  EXPECT_EQ(window.size(), QSize(640, 420));
}

TEST_F(WindowTruthTest, TheDialogsStartAtHomeWhenTheMusicFolderIsMissing) {
  Window().Core().Options.MusicLibraryHomePath = FHome.Path("no such folder/Music");
  Window().Action("Browse")->trigger();
  Window().Action("Open")->trigger();
  EXPECT_EQ(FPrompt.Starts, QStringList({QDir::homePath(), QDir::homePath()}));
}

TEST_F(WindowTruthTest, TheSortArrowShowsOnlyWhenTheRowsAreInThatOrder) {
  Song("b.mp3", "Band", "B");
  Song("a.mp3", "Band", "A");
  Window().BrowseMP3Folder(FMusic.Path("."));
  QHeaderView* header = Window().List().header();
  EXPECT_EQ(header->sortIndicatorSection(), -1);
  emit header->sectionClicked(0);
  EXPECT_EQ(header->sortIndicatorSection(), 0);
}

TEST_F(WindowTruthTest, APlaylistGivesCleanLocations) {
  Song("song.mp3", "Band", "Song");
  QDir().mkpath(FMusic.Path("lists"));
  const QString playlist = FMusic.Write("lists/list.m3u", "../song.mp3\n");
  FPrompt.Files << playlist;
  Window().Action("Open")->trigger();
  ASSERT_EQ(Window().Core().State.Rows.Count(), 1);
  EXPECT_EQ(ColumnText(*Window().Core().State.Rows.At(0), TColumnId::Location),
            QDir::cleanPath(FMusic.Path(".")));
}

TEST_F(WindowTruthTest, ACutCellShowsItsWholeTextAsATip) {
  const QString longTitle = QString("A title far too long for its column ").repeated(4).trimmed();
  Song("a.mp3", "Band", longTitle);
  Window().show();
  Window().BrowseMP3Folder(FMusic.Path("."));
  TKelListView& list = Window().List();
  const QRect cell = list.visualRect(list.Model().index(0, 5));
  QHelpEvent tip(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(list.viewport(), &tip);
  EXPECT_EQ(QToolTip::text(), longTitle);
  QToolTip::hideText();
}

TEST_F(WindowTruthTest, AfterACommandTheProgressBarIsEmptyAndAStoppedBrowseSaysSo) {
  for (int i = 0; i < 6; ++i) Song(QStringLiteral("song%1.mp3").arg(i), "Band", "Tune");
  TRecordingPrompt yes(pbYes);
  Window().SetPrompt(&yes);
  QTimer::singleShot(0, &Window(), [this] { Window().onListClicked(); });
  Window().BrowseMP3Folder(FMusic.Path("."));
  EXPECT_TRUE(Window().StatusText().endsWith(" - stopped, the list is partial"))
      << Window().StatusText().toStdString();
  Window().Action("Fix")->trigger();
  EXPECT_EQ(Window().findChild<QProgressBar*>()->value(), -1);
}

TEST_F(WindowTruthTest, EveryCommandIsOfferedOnceThereAreRows) {
  Song("x.mp3", "Band", "Song");
  Window().BrowseMP3Folder(FMusic.Path("."));
  for (const char* name : {"Export", "Statistics", "Update Data Files", "Check for Updates"})
    EXPECT_TRUE(Window().Action(name)->isEnabled()) << name;
  SelectOnly(0);
  for (const char* name : {"Fix", "Properties", "Clear", "Add Suffix To Title", "Lowercase Title",
                           "Replace [] By () In Title", "Set Genre To", "Embed Cover Art"})
    EXPECT_TRUE(PopupEntry(name)->isEnabled()) << name;
}

TEST_F(WindowTruthTest, EveryWayInOpensThePathsAlike) {
  const QString song = Song("song.mp3", "Band", "Song");
  const QString other = Song("Other/other.mp3", "Band", "Other");
  const QString playlist = FMusic.Write("list.m3u", "Other/other.mp3\n");
  const QStringList expected = {"song.mp3", "other.mp3"};
  const auto captions = [this] {
    QStringList names;
    for (qsizetype i = 0; i < Window().Core().State.Rows.Count(); ++i) names << Caption(int(i));
    return names;
  };
  Window().onFilesDropped({song, playlist});
  EXPECT_EQ(captions(), expected) << "drop";
  OptionsDialog options(Window());
  options.HandleCommandLine({song, playlist});
  EXPECT_EQ(captions(), expected) << "command line";
  FPrompt.Files << playlist;
  Window().Action("Open")->trigger();
  EXPECT_EQ(captions(), QStringList({"other.mp3"})) << "Open";
  Window().OpenHistoryMenu()->actions().constLast()->trigger();
  EXPECT_EQ(captions(), QStringList({"song.mp3"})) << "history";
  EXPECT_EQ(ColumnText(*Window().Core().State.Rows.At(0), TColumnId::Location),
            QDir::cleanPath(FMusic.Path(".")));
}

TEST_F(WindowTruthTest, AnExceptionInALongCommandLeavesTheWindowUsable) {
  Song("a.mp3", "Band", "Song");
  Window().BrowseMP3Folder(FMusic.Path("."));
  ASSERT_TRUE(Window().Action("Fix")->isEnabled());
  Window().Runner().Run(
      QStringLiteral("Fixing files"), QStringLiteral("These files could not be written:"),
      []() -> TCommandOutcome { throw EGeneralError(QStringLiteral("the disk went away")); });
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Window().Action("Fix")->isEnabled());
  EXPECT_TRUE(Window().Action("Browse")->isEnabled());
  EXPECT_FALSE(Window().Core().State.Flags.Processing);
  EXPECT_EQ(FPrompt.FailureLines, QStringList({"the disk went away"}));
}

TEST_F(WindowTruthTest, AFixWaitingForAnotherRunSaysSoAndThenWrites) {
  Song("a.mp3", "Band", "Song");
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().Core().Fixer.WriteLockFile = FHome.Path("write.lock");
  auto other = std::make_unique<TUserWriteLock>(FHome.Path("write.lock"), nullptr);
  ASSERT_TRUE(other->Held());
  QString shownWhileWaiting;
  bool writtenWhileWaiting = true;
  QTimer::singleShot(300, &Window(), [&] {
    shownWhileWaiting = Window().StatusText();
    writtenWhileWaiting = QFile::exists(FMusic.Path("Band - Song.mp3"));
    other.reset();
  });
  Window().Action("Fix")->trigger();
  EXPECT_EQ(shownWhileWaiting, QString::fromLatin1(kWaitingForWriteLock));
  EXPECT_FALSE(writtenWhileWaiting);
  EXPECT_TRUE(QFile::exists(FMusic.Path("Band - Song.mp3")));
  EXPECT_EQ(Window().StatusText(), QStringLiteral("1 file(s) - 0 mismatch(es)"));
}

TEST_F(WindowTruthTest, AMessageBoxBreaksItsLinesAtCarriageReturns) {
  MainWindow window(Setup());
  TQtUserPrompt prompt(&window);
  QString shown;
  QTimer::singleShot(0, &window, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    shown = box->text();
    box->done(0);
  });
  prompt.MessageBox(pkError, QStringLiteral("Cannot rename \"a.mp3\".\rPermission denied\r\nEnd"),
                    pbOK);
  EXPECT_EQ(shown, "Cannot rename \"a.mp3\".\nPermission denied\nEnd");
}

TEST_F(WindowTruthTest, MessageBoxesAreWideEnoughForTheirTitles) {
  MainWindow window(Setup());  // with its own dialogs
  TQtUserPrompt prompt(&window);
  for (const auto& [caption, text] :
       {std::pair{QStringLiteral("About Sonarium"), QStringLiteral("Sonarium")},
        std::pair{QStringLiteral("A caption far longer than its text"), QStringLiteral("Hi")}}) {
    int width = 0, titleWidth = 0;
    QTimer::singleShot(0, &window, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      width = box->width();
      titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
      box->done(0);
    });
    prompt.MessageBox(pkInformation, caption, text, pbOK);
    EXPECT_GT(width, titleWidth + 100) << caption.toStdString();
  }
}

}  // namespace
