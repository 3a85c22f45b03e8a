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
  QStringList Column(TForm1& form, int column) {
    QStringList texts;
    const TKelListModel& model = form.KelListView1().Model();
    for (int row = 0; row < model.rowCount(); ++row) texts << model.index(row, column).data().toString();
    return texts;
  }
};

TEST_F(MainWindowTest, OpensTitledAndCloses) {
  TForm1 form(Setup());
  form.show();
  QApplication::processEvents();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Sonarium"));
  EXPECT_EQ(form.StatusText(), QStringLiteral("0 file(s) - 0 mismatch(es)"));
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, BrowseFillsTheListAndEnablesCommands) {
  Song("b.mp3", "Beta", "Two");
  Song("A - One.mp3", "A", "One");
  TForm1 form(Setup());
  form.SetPrompt(&FPrompt);
  FPrompt.Folders << FMusic.Path(".");
  form.BrowseToolButtonClick();
  EXPECT_EQ(Column(form, 0), QStringList({"A - One.mp3", "b.mp3"}));
  EXPECT_EQ(Column(form, 3), QStringList({"No", "Yes"}));
  EXPECT_EQ(form.StatusText(), QStringLiteral("2 file(s) - 1 mismatch(es)"));
  for (const char* name : {"Find", "Fix", "Refresh"}) EXPECT_TRUE(form.Action(name)->isEnabled()) << name;
  EXPECT_EQ(form.BrowseHistoryMenu()->actions().size(), 1);
}

TEST_F(MainWindowTest, AnEmptyFolderDisablesTheListCommands) {
  TForm1 form(Setup());
  form.Core().Options.ForceFixStateToEnabled = true;
  form.BrowseMP3Folder(FMusic.Path("."));
  EXPECT_EQ(form.StatusText(), QStringLiteral("0 file(s) - 0 mismatch(es)"));
  for (const char* name : {"Export", "Find", "Fix", "Refresh", "Statistics", "MP3val"})
    EXPECT_FALSE(form.Action(name)->isEnabled()) << name;
}

TEST_F(MainWindowTest, HeaderClicksSortAndFlip) {
  Song("1.mp3", "Charlie", "b");
  Song("2.mp3", "alpha", "c");
  Song("3.mp3", "Bravo", "a");
  TForm1 form(Setup());
  form.BrowseMP3Folder(FMusic.Path("."));
  QHeaderView* header = form.KelListView1().header();
  emit header->sectionClicked(4);
  EXPECT_EQ(Column(form, 4), QStringList({"alpha", "Bravo", "Charlie"}));
  emit header->sectionClicked(4);
  EXPECT_EQ(Column(form, 4), QStringList({"Charlie", "Bravo", "alpha"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  emit header->sectionClicked(5);
  EXPECT_EQ(Column(form, 5), QStringList({"a", "b", "c"}));
  EXPECT_EQ(header->sortIndicatorSection(), 5);
}

TEST_F(MainWindowTest, FindWalksMatchesAndSaysWhenThereAreNoMore) {
  Song("1.mp3", QString::fromUtf8("Éric"), "x");
  Song("2.mp3", "Other", "y");
  Song("3.mp3", "eric", "z");
  TForm1 form(Setup());
  form.SetPrompt(&FPrompt);
  form.BrowseMP3Folder(FMusic.Path("."));
  TKelListView& list = form.KelListView1();
  list.Find();
  list.SearchFor("ERIC");
  EXPECT_EQ(list.SelectedRows().first()->Caption, QStringLiteral("1.mp3"));
  list.SearchFor("ERIC");
  EXPECT_EQ(list.SelectedRows().first()->Caption, QStringLiteral("3.mp3"));
  list.SearchFor("ERIC");
  EXPECT_EQ(FPrompt.Texts.last(), QStringLiteral("No more instances of \"ERIC\" found."));
  list.Find();
  list.SearchFor("nobody");
  EXPECT_EQ(FPrompt.Texts.last(), QStringLiteral("Search string \"nobody\" not found."));
}

TEST_F(MainWindowTest, HistoryKeepsTheLimitAndComesBack) {
  for (int i = 0; i < 6; ++i) QDir().mkpath(FMusic.Path(QStringLiteral("f%1").arg(i)));
  {
    TForm1 form(Setup());
    for (int i = 0; i < 6; ++i) form.BrowseMP3Folder(FMusic.Path(QStringLiteral("f%1").arg(i)));
    form.BrowseMP3Folder(FMusic.Path("F3"));
    QStringList items;
    for (QAction* a : form.BrowseHistoryMenu()->actions()) items << QFileInfo(a->text()).fileName();
    EXPECT_EQ(items, QStringList({"f3", "f5", "f4", "f2", "f1"}));
    form.close();
  }
  TForm1 again(Setup());
  EXPECT_EQ(again.BrowseHistoryMenu()->actions().size(), 5);
  EXPECT_EQ(again.Core().Store.GetValueDefault("Version", "").toString().isEmpty(), false);
}

TEST_F(MainWindowTest, ADroppedFolderAfterFilesLeavesTheFolderOnly) {
  const QString a = Song("a.mp3", "A", "a");
  const QString b = Song("b.mp3", "B", "b");
  Song("Folder/c.mp3", "C", "c");
  TForm1 form(Setup());
  form.KelFileDrag1Drop({a, b, FMusic.Path("Folder")});
  EXPECT_EQ(Column(form, 0), QStringList({"c.mp3"}));
  EXPECT_EQ(form.StatusText(), QStringLiteral("1 file(s) - 1 mismatch(es)"));
}

TEST_F(MainWindowTest, AClickWhileProcessingOnlyAsksToStop) {
  TForm1 form(Setup());
  TRecordingPrompt yes(pbYes);
  form.SetPrompt(&yes);
  form.Core().State.Flags.Processing = true;
  form.KelListView1Click();
  EXPECT_EQ(yes.Texts, QStringList({"Do you want to stop processing?"}));
  EXPECT_TRUE(form.Core().State.Flags.StopRequested);
  form.Core().State.Flags.Processing = false;
}

TEST_F(MainWindowTest, TheStopQuestionMidBrowse) {
  for (int i = 0; i < 6; ++i) Song(QStringLiteral("song%1.mp3").arg(i), "Band", "Tune");
  for (const TPromptButton answer : {pbYes, pbNo}) {
    TForm1 form(Setup());
    TRecordingPrompt prompt(answer);
    form.SetPrompt(&prompt);
    // The click arrives while the browse lets the window handle its events.
    QTimer::singleShot(0, &form, [&form] { form.KelListView1Click(); });
    form.BrowseMP3Folder(FMusic.Path("."));
    EXPECT_EQ(prompt.Texts, QStringList({"Do you want to stop processing?"}));
    const qsizetype rows = form.Core().State.Rows.Count();
    if (answer == pbYes) {
      EXPECT_LT(rows, 6);
    } else {
      EXPECT_EQ(rows, 6);
    }
    EXPECT_FALSE(form.Core().State.Flags.Processing);
    EXPECT_FALSE(form.Core().State.Flags.StopRequested);
  }
}

TEST_F(MainWindowTest, FixEnablingFollowsMismatchesAndTheForceOption) {
  Song("Band - Tune.mp3", "Band", "Tune");
  struct Case {
    bool Force;
    bool Enabled;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    TForm1 form(Setup());
    form.Core().Options.ForceFixStateToEnabled = c.Force;
    form.BrowseMP3Folder(FMusic.Path("."));
    ASSERT_EQ(form.StatusText(), QStringLiteral("1 file(s) - 0 mismatch(es)"));
    EXPECT_EQ(form.Action("Fix")->isEnabled(), c.Enabled) << c.Force;
    EXPECT_TRUE(form.Action("Refresh")->isEnabled());
  }
}

TEST_F(MainWindowTest, ThePlacementComesBackAfterARestart) {
  QPoint position;
  for (int start = 0; start < 3; ++start) {
    TForm1 form(Setup());
    form.show();
    QApplication::processEvents();
    if (start == 0) {
      form.setGeometry(40, 50, 700, 480);
      QApplication::processEvents();
      position = form.pos();
    } else {
      // The same place every time, not a frame's width further on each start.
      EXPECT_EQ(form.pos(), position) << start;
      EXPECT_EQ(form.size(), QSize(700, 480)) << start;
    }
    form.close();
  }
}

}  // namespace

namespace {

TEST_F(MainWindowTest, FixAndRefreshFromTheToolBar) {
  Song("x.mp3", "Artist", "Title");
  Song("Artist - Ok.mp3", "Artist", "Ok");
  TForm1 form(Setup());
  form.BrowseMP3Folder(FMusic.Path("."));
  EXPECT_EQ(form.StatusText(), QStringLiteral("2 file(s) - 1 mismatch(es)"));
  form.Action("Fix")->trigger();
  EXPECT_EQ(form.StatusText(), QStringLiteral("2 file(s) - 0 mismatch(es)"));
  EXPECT_TRUE(QFile::exists(FMusic.Path("Artist - Title.mp3")));
  EXPECT_FALSE(form.Action("Fix")->isEnabled());
  QFile::remove(FMusic.Path("Artist - Ok.mp3"));
  form.Action("Refresh")->trigger();
  EXPECT_EQ(form.StatusText(), QStringLiteral("1 file(s) - 0 mismatch(es)"));
  EXPECT_TRUE(form.Action("Browse")->isEnabled());
}

}  // namespace
