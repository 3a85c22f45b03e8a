/*
 * Tests the main window's choice of list columns through the header's context menu, and how that
 * choice persists. Helpers open the menu as a right click would, read its checked entries, and
 * read the visible header captions in visual order. The tests show that columns are added at the
 * end and removed, and that the last shown column cannot be hidden. They also check that the
 * choice and its dragged order survive a new window and appear in the CSV export, and that an
 * unreadable stored choice falls back to the defaults.
 */
#include "export/CsvExport.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"

#include "WindowTestBase.h"
#include "support/ID3Bytes.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

class ColumnChoiceTest : public TWindowTestBase {
 protected:
  static QAction* MenuEntry(TKelListView& list, const QString& caption) {
    for (QAction* action : list.ColumnsMenu()->actions())
      if (action->text() == caption) return action;
    return nullptr;
  }
  // Opens the header's context menu as a right click does and reads what it offers.
  static QStringList CheckedInMenu(TKelListView& list) {
    // Emits the header's signal directly instead of clicking, then processes events so the menu
    // shows.
    emit list.header()->customContextMenuRequested(QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(list.ColumnsMenu()->isVisible());
    QStringList checked;
    for (QAction* action : list.ColumnsMenu()->actions())
      if (action->isChecked()) checked << action->text();
    list.ColumnsMenu()->hide();
    return checked;
  }
  static QStringList HeaderCaptions(TKelListView& list) {
    QStringList captions;
    QHeaderView* header = list.header();
    // Walks the visual order, so captions follow dragged positions, and skips hidden sections.
    for (int visual = 0; visual < header->count(); ++visual) {
      const int section = header->logicalIndex(visual);
      if (!header->isSectionHidden(section))
        captions << list.model()->headerData(section, Qt::Horizontal).toString();
    }
    return captions;
  }
};

TEST_F(ColumnChoiceTest, TheHeadersMenuShowsAndHidesColumns) {
  FMusic.Write("song.mp3", Tag(3, {}, 100) + MpegFrames(400));
  MainWindow window(Setup());
  window.show();
  window.BrowseMP3Folder(FMusic.Path("."));
  TKelListView& list = window.List();
  const QStringList twelve = ListColumnCaptions().mid(0, 12);
  EXPECT_EQ(HeaderCaptions(list), twelve);
  EXPECT_EQ(CheckedInMenu(list), twelve);
  EXPECT_EQ(list.ColumnsMenu()->actions().size(), qsizetype(ListColumns().size()));

  MenuEntry(list, "Duration")->trigger();
  MenuEntry(list, "Bitrate")->trigger();
  MenuEntry(list, "Comments")->trigger();
  QStringList expected = twelve;
  expected.removeAll("Comments");
  // Newly shown columns are appended after the existing ones.
  expected << "Duration"
           << "Bitrate";
  EXPECT_EQ(HeaderCaptions(list), expected);
  EXPECT_EQ(CheckedInMenu(list).size(), expected.size());
  // A column shown takes room and shows the scan's value: 400 frames of 128 kbit/s at 44.1 kHz.
  const int duration = int(TColumnId::Duration);
  EXPECT_GT(list.columnWidth(duration), 0);
  // 400 frames of 1152 samples at 44100 Hz give about 10.4 s, shown as "0:10".
  EXPECT_EQ(list.model()->index(0, duration).data().toString(), "0:10");
  EXPECT_EQ(list.ShownColumns().size(), expected.size());
}

TEST_F(ColumnChoiceTest, TheLastColumnShownStays) {
  MainWindow window(Setup());
  TKelListView& list = window.List();
  list.ShowColumns({TColumnId::Title});
  EXPECT_EQ(CheckedInMenu(list), QStringList{"Title"});
  QAction* title = MenuEntry(list, "Title");
  EXPECT_FALSE(title->isEnabled());
  // Unchecking the disabled entry is undone, and Title stays shown and checked.
  title->setChecked(false);
  EXPECT_EQ(list.ShownColumns(), TColumnList{TColumnId::Title});
  EXPECT_TRUE(title->isChecked());
  // An empty choice is ignored too.
  list.ShowColumns({});
  EXPECT_EQ(list.ShownColumns(), TColumnList{TColumnId::Title});
}

TEST_F(ColumnChoiceTest, TheChoiceAndOrderSurviveARestartAndTheExportWritesThem) {
  FMusic.Write("song.mp3", Tag(3, {}, 100) + MpegFrames(40));
  const TColumnList chosen = {TColumnId::Duration, TColumnId::Name, TColumnId::SampleRate,
                              TColumnId::Artist};
  {
    MainWindow window(Setup());
    window.show();
    window.List().ShowColumns(
        {TColumnId::Name, TColumnId::SampleRate, TColumnId::Artist, TColumnId::Duration});
    // As the user drags a header to the front.
    QHeaderView* header = window.List().header();
    header->moveSection(header->visualIndex(int(TColumnId::Duration)), 0);
    EXPECT_EQ(window.List().ShownColumns(), chosen);
    // Closing stores the choice and the order for the next window to read.
    window.close();
  }
  MainWindow again(Setup());
  again.SetPrompt(&FPrompt);
  EXPECT_EQ(again.List().ShownColumns(), chosen);
  EXPECT_EQ(HeaderCaptions(again.List()),
            QStringList({"Duration", "Name", "Sample Rate", "Artist"}));
  again.BrowseMP3Folder(FMusic.Path("."));
  const QString file = FHome.Path("list.csv");
  FPrompt.SaveAnswers << TSaveAnswer{file, 0};
  again.onExport();
  // The row follows the chosen order. 40 frames last about 1.04 s, shown as "0:01", and the artist
  // is empty.
  EXPECT_EQ(TTestFolder::Read(file), QByteArray("\xEF\xBB\xBF") + CsvHeaderLine(chosen).toUtf8() +
                                         "\r\n" + R"("0:01","song.mp3","44100 Hz","")" + "\r\n");
}

TEST_F(ColumnChoiceTest, AStoredChoiceThisVersionCannotReadLeavesTheDefaults) {
  {
    TSonariumCore core(Setup());
    // One unknown name in the list. The core goes out of scope before the window reads the store.
    core.Store.SetValue("FormInfo\\Main Window Columns", "name,lyrics,title");
  }
  MainWindow window(Setup());
  EXPECT_EQ(window.List().ShownColumns(), DefaultColumns());
}

}  // namespace
