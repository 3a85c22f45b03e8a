/*
 * Drives MainWindow through its slots, actions, header and list, on songs written into the base's
 * music folder. Each test builds its own window from Setup, and some attach FPrompt or a
 * TRecordingPrompt so that questions and messages are recorded rather than shown. The checks read
 * back status texts, column texts from the model, enabled actions and files on disk. Browse
 * history and placement are saved by one window and read back by a later one built from the same
 * Setup.
 */
#include "id3/ID3v2.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "prompts/UserPrompt.h"

#include "WindowTestBase.h"
#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MainWindowTest : public TWindowTestBase {
 protected:
  // Column returns one column's display text in the model's current row order, so it also shows
  // how a sort arranged the rows. Column 0 is the file name, 3 is the mismatch flag, 4 the artist,
  // 5 the title and 6 the track.
  QStringList Column(MainWindow& window, int column) {
    QStringList texts;
    const TKelListModel& model = window.List().Model();
    for (int row = 0; row < model.rowCount(); ++row)
      texts << model.index(row, column).data().toString();
    return texts;
  }
};

TEST_F(MainWindowTest, OpensTitledAndCloses) {
  MainWindow window(Setup());
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Sonarium"));
  // No folder has been browsed, so both counts are zero.
  EXPECT_EQ(window.StatusText(), QStringLiteral("0 file(s) - 0 mismatch(es)"));
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, BrowseFillsTheListAndEnablesCommands) {
  Song("b.mp3", "Beta", "Two");
  Song("A - One.mp3", "A", "One");
  MainWindow window(Setup());
  window.SetPrompt(&FPrompt);
  // onBrowse asks the prompt for a folder, and the recording prompt answers with the next entry in
  // FPrompt.Folders.
  FPrompt.Folders << FMusic.Path(".");
  window.onBrowse();
  EXPECT_EQ(Column(window, 0), QStringList({"A - One.mp3", "b.mp3"}));
  // "A - One.mp3" already matches its tags, so its flag is No; "b.mp3" does not, so it is Yes, and
  // one mismatch is counted.
  EXPECT_EQ(Column(window, 3), QStringList({"No", "Yes"}));
  EXPECT_EQ(window.StatusText(), QStringLiteral("2 file(s) - 1 mismatch(es)"));
  for (const char* name : {"Find", "Fix", "Refresh"})
    EXPECT_TRUE(window.Action(name)->isEnabled()) << name;
  // One browse adds one history entry.
  EXPECT_EQ(window.BrowseHistoryMenu()->actions().size(), 1);
}

TEST_F(MainWindowTest, AnEmptyFolderDisablesTheListCommands) {
  MainWindow window(Setup());
  // Even when Fix is forced on, an empty folder leaves every list command disabled.
  window.Core().Options.ForceFixStateToEnabled = true;
  window.BrowseMP3Folder(FMusic.Path("."));
  EXPECT_EQ(window.StatusText(), QStringLiteral("0 file(s) - 0 mismatch(es)"));
  for (const char* name :
       {"Export", "Find", "Fix", "Refresh", "Statistics", "MP3val", "Check Files"})
    EXPECT_FALSE(window.Action(name)->isEnabled()) << name;
}

TEST_F(MainWindowTest, HeaderClicksSortAndFlip) {
  Song("1.mp3", "Charlie", "b");
  Song("2.mp3", "alpha", "c");
  Song("3.mp3", "Bravo", "a");
  MainWindow window(Setup());
  window.BrowseMP3Folder(FMusic.Path("."));
  QHeaderView* header = window.List().header();
  // Emitting sectionClicked runs the window's sort without a mouse. The order ignores case, so
  // alpha comes before Bravo. A second click on the same section flips to descending, and another
  // section starts ascending.
  emit header->sectionClicked(4);
  EXPECT_EQ(Column(window, 4), QStringList({"alpha", "Bravo", "Charlie"}));
  emit header->sectionClicked(4);
  EXPECT_EQ(Column(window, 4), QStringList({"Charlie", "Bravo", "alpha"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  emit header->sectionClicked(5);
  EXPECT_EQ(Column(window, 5), QStringList({"a", "b", "c"}));
  EXPECT_EQ(header->sortIndicatorSection(), 5);
}

// The rows selected before a sort are the ones selected after it, wherever they went.
TEST_F(MainWindowTest, ASortKeepsTheSelectedRows) {
  Song("1.mp3", "Delta", "d");
  Song("2.mp3", "alpha", "c");
  Song("3.mp3", "Charlie", "b");
  Song("4.mp3", "Bravo", "a");
  MainWindow window(Setup());
  window.BrowseMP3Folder(FMusic.Path("."));
  TKelListView& list = window.List();
  const auto selectedArtists = [&] {
    QStringList artists;
    for (const TListRow* row : list.SelectedRows()) artists << ColumnText(*row, TColumnId::Artist);
    return artists;
  };
  // Rows 0, 1 and 3 in file order are Delta, alpha and Bravo. Sorting by artist gives alpha,
  // Bravo, Delta; flipping gives Delta, Bravo, alpha. Sorting by title gives Bravo (a), alpha (c),
  // Delta (d), with the unselected Charlie (b) in between.
  for (const int row : {0, 1, 3})
    list.selectionModel()->select(list.Model().index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(selectedArtists(), QStringList({"Delta", "alpha", "Bravo"}));
  emit list.header()->sectionClicked(4);
  EXPECT_EQ(selectedArtists(), QStringList({"alpha", "Bravo", "Delta"}));
  emit list.header()->sectionClicked(4);
  EXPECT_EQ(selectedArtists(), QStringList({"Delta", "Bravo", "alpha"}));
  emit list.header()->sectionClicked(5);
  EXPECT_EQ(selectedArtists(), QStringList({"Bravo", "alpha", "Delta"}));
  EXPECT_EQ(list.selectionModel()->selectedRows().size(), 3);
}

TEST_F(MainWindowTest, FindWalksMatchesAndSaysWhenThereAreNoMore) {
  Song("1.mp3", QString::fromUtf8("Éric"), "x");
  Song("2.mp3", "Other", "y");
  Song("3.mp3", "eric", "z");
  MainWindow window(Setup());
  window.SetPrompt(&FPrompt);
  window.BrowseMP3Folder(FMusic.Path("."));
  TKelListView& list = window.List();
  // Find starts a new search. "ERIC" first finds "Éric" in 1.mp3, ignoring case and accent; the
  // next search goes on to 3.mp3, and the third finds no more. After a fresh Find, a string in no
  // row gives the not-found message.
  list.Find();
  list.SearchFor("ERIC");
  EXPECT_EQ(RowCaption(*list.SelectedRows().first()), QStringLiteral("1.mp3"));
  list.SearchFor("ERIC");
  EXPECT_EQ(RowCaption(*list.SelectedRows().first()), QStringLiteral("3.mp3"));
  list.SearchFor("ERIC");
  EXPECT_EQ(FPrompt.Texts.last(), QStringLiteral("No more instances of \"ERIC\" found."));
  list.Find();
  list.SearchFor("nobody");
  EXPECT_EQ(FPrompt.Texts.last(), QStringLiteral("Search string \"nobody\" not found."));
}

TEST_F(MainWindowTest, HistoryKeepsTheLimitAndComesBack) {
  for (int i = 0; i < 6; ++i) QDir().mkpath(FMusic.Path(QStringLiteral("f%1").arg(i)));
  {
    MainWindow window(Setup());
    // Six folders are browsed in order, then "F3". The menu must put f3 first and hold five
    // entries, so f0, the oldest, is dropped, and "F3" does not add a sixth.
    for (int i = 0; i < 6; ++i) window.BrowseMP3Folder(FMusic.Path(QStringLiteral("f%1").arg(i)));
    window.BrowseMP3Folder(FMusic.Path("F3"));
    QStringList items;
    for (QAction* a : window.BrowseHistoryMenu()->actions())
      items << QFileInfo(a->text()).fileName();
    EXPECT_EQ(items, QStringList({"f3", "f5", "f4", "f2", "f1"}));
    window.close();
  }
  // A new window built from the same Setup reads back the five entries and a stored Version.
  MainWindow again(Setup());
  EXPECT_EQ(again.BrowseHistoryMenu()->actions().size(), 5);
  EXPECT_EQ(again.Core().Store.GetValueDefault("Version", "").toString().isEmpty(), false);
}

TEST_F(MainWindowTest, ADroppedFolderAfterFilesLeavesTheFolderOnly) {
  const QString a = Song("a.mp3", "A", "a");
  const QString b = Song("b.mp3", "B", "b");
  Song("Folder/c.mp3", "C", "c");
  MainWindow window(Setup());
  // A folder dropped after files replaces them: only the folder's c.mp3 is listed.
  window.onFilesDropped({a, b, FMusic.Path("Folder")});
  EXPECT_EQ(Column(window, 0), QStringList({"c.mp3"}));
  EXPECT_EQ(window.StatusText(), QStringLiteral("1 file(s) - 1 mismatch(es)"));
}

TEST_F(MainWindowTest, AClickWhileProcessingOnlyAsksToStop) {
  MainWindow window(Setup());
  TRecordingPrompt yes(pbYes);
  window.SetPrompt(&yes);
  // Processing is set by hand so that onListClicked takes the stop path. Yes sets StopRequested,
  // and Processing is cleared before the window goes out of scope.
  window.Core().State.Flags.Processing = true;
  window.onListClicked();
  EXPECT_EQ(yes.Texts, QStringList({"Do you want to stop processing?"}));
  EXPECT_TRUE(window.Core().State.Flags.StopRequested);
  window.Core().State.Flags.Processing = false;
}

TEST_F(MainWindowTest, TheStopQuestionMidBrowse) {
  for (int i = 0; i < 6; ++i) Song(QStringLiteral("song%1.mp3").arg(i), "Band", "Tune");
  for (const TPromptButton answer : {pbYes, pbNo}) {
    MainWindow window(Setup());
    TRecordingPrompt prompt(answer);
    window.SetPrompt(&prompt);
    // The click arrives while the browse lets the window handle its events.
    QTimer::singleShot(0, &window, [&window] { window.onListClicked(); });
    window.BrowseMP3Folder(FMusic.Path("."));
    EXPECT_EQ(prompt.Texts, QStringList({"Do you want to stop processing?"}));
    const qsizetype rows = window.Core().State.Rows.Count();
    if (answer == pbYes) {
      EXPECT_LT(rows, 6);
    } else {
      EXPECT_EQ(rows, 6);
    }
    EXPECT_FALSE(window.Core().State.Flags.Processing);
    EXPECT_FALSE(window.Core().State.Flags.StopRequested);
  }
}

TEST_F(MainWindowTest, FixEnablingFollowsMismatchesAndTheForceOption) {
  Song("Band - Tune.mp3", "Band", "Tune");
  struct Case {
    bool Force;
    bool Enabled;
  };
  // The file's name already matches its tags, so nothing is mismatched. Fix is enabled only when
  // the force option is on, while Refresh is enabled either way.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    MainWindow window(Setup());
    window.Core().Options.ForceFixStateToEnabled = c.Force;
    window.BrowseMP3Folder(FMusic.Path("."));
    ASSERT_EQ(window.StatusText(), QStringLiteral("1 file(s) - 0 mismatch(es)"));
    EXPECT_EQ(window.Action("Fix")->isEnabled(), c.Enabled) << c.Force;
    EXPECT_TRUE(window.Action("Refresh")->isEnabled());
  }
}

TEST_F(MainWindowTest, ThePlacementComesBackAfterARestart) {
  QPoint position;
  // The first start places the window and records its position once events have run. Each later
  // start must restore exactly that position and size.
  for (int start = 0; start < 3; ++start) {
    MainWindow window(Setup());
    window.show();
    QApplication::processEvents();
    if (start == 0) {
      window.setGeometry(40, 50, 700, 480);
      QApplication::processEvents();
      position = window.pos();
    } else {
      // The same place every time, not a frame's width further on each start.
      EXPECT_EQ(window.pos(), position) << start;
      EXPECT_EQ(window.size(), QSize(700, 480)) << start;
    }
    window.close();
  }
}

}  // namespace

namespace {

// The window's Fix gives a title too long for a name a name the file system takes, leaves the
// name it gave a song whose title begins with digits as it is, and a second Fix finds nothing
// to do: the list shows no mismatch and no file changes.
TEST_F(MainWindowTest, AFixedListStaysFixed) {
  // The 300-character title is cut so that the name plus ".mp3" is 255 characters: 251 x's.
  // "1999.mp3" already matches its song, so only one mismatch is counted.
  const QString longTitle = QString(300, u'x');
  Song("Folder/1999.mp3", "Prince", "1999");
  Song("Folder/long.mp3", "Band", longTitle);
  MainWindow window(Setup());
  window.Core().Options.MP3NameComputing = nmFolded;
  window.BrowseMP3Folder(FMusic.Path("Folder"));
  EXPECT_EQ(window.StatusText(), QStringLiteral("2 file(s) - 1 mismatch(es)"));
  window.Action("Fix")->trigger();
  const QString shortened = QString(255 - 4, u'x') + ".mp3";
  EXPECT_EQ(QDir(FMusic.Path("Folder")).entryList(QDir::Files, QDir::Name),
            QStringList({"1999.mp3", shortened}));
  EXPECT_EQ(window.StatusText(), QStringLiteral("2 file(s) - 0 mismatch(es)"));

  window.BrowseMP3Folder(FMusic.Path("Folder"));
  EXPECT_EQ(Column(window, 3), QStringList({"No", "No"}));
  // Browsing again must not read the leading digits of "1999.mp3" as a track number.
  EXPECT_EQ(Column(window, 6), QStringList({"", ""})) << "no track from the names";
  EXPECT_FALSE(window.Action("Fix")->isEnabled());
}

TEST_F(MainWindowTest, FixAndRefreshFromTheToolBar) {
  Song("x.mp3", "Artist", "Title");
  Song("Artist - Ok.mp3", "Artist", "Ok");
  MainWindow window(Setup());
  window.BrowseMP3Folder(FMusic.Path("."));
  EXPECT_EQ(window.StatusText(), QStringLiteral("2 file(s) - 1 mismatch(es)"));
  window.Action("Fix")->trigger();
  EXPECT_EQ(window.StatusText(), QStringLiteral("2 file(s) - 0 mismatch(es)"));
  // Fix renamed x.mp3 to "Artist - Title.mp3". After the other file is deleted, Refresh reads the
  // folder again and finds one file.
  EXPECT_TRUE(QFile::exists(FMusic.Path("Artist - Title.mp3")));
  EXPECT_FALSE(window.Action("Fix")->isEnabled());
  QFile::remove(FMusic.Path("Artist - Ok.mp3"));
  window.Action("Refresh")->trigger();
  EXPECT_EQ(window.StatusText(), QStringLiteral("1 file(s) - 0 mismatch(es)"));
  EXPECT_TRUE(window.Action("Browse")->isEnabled());
}

}  // namespace
