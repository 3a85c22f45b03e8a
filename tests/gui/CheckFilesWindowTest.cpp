// Check Files from the window: the Integrity column, the report in the Output dialog, the
// rows it found damaged, and Esc while it runs.
#include "catalogue/ListColumns.h"
#include "dialogs/OutputDialog.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "prompts/UserPrompt.h"

#include "WindowTestBase.h"
#include "support/MPEGFrames.h"
#include "support/Screenshot.h"
#include "support/StandInTool.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The frame length for this header, used both to build the audio and in the report's "of its 417
// bytes".
constexpr std::uint32_t kHeader = 0xFFFB9064;  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
constexpr int kLength = 417;
const int kIntegrity = static_cast<int>(TColumnId::Integrity);

class CheckFilesWindowTest : public TWindowTestBase {
 protected:
  CheckFilesWindowTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    // FYes answers Yes to every prompt and records its text, which the Esc test relies on.
    FWindow->SetPrompt(&FYes);
    FWindow->show();
    FWindow->activateWindow();
    // The window must be active so that the Esc key click reaches it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
  }
  MainWindow& Window() { return *FWindow; }
  // A tagged song whose audio is these bytes.
  QString SongWithAudio(const QString& name, const QByteArray& audio) {
    FMusic.Write(name, audio);
    // Returns the song file's full path, the form the report and the damaged-files list use.
    return Song(name, "Band", name);
  }
  // The Integrity column's text of each file, by the file's name.
  QMap<QString, QString> IntegrityTexts() {
    QMap<QString, QString> texts;
    const TKelListModel& model = Window().List().Model();
    for (int row = 0; row < model.rowCount(); ++row)
      texts.insert(model.index(row, 0).data().toString(),
                   model.index(row, kIntegrity).data().toString());
    return texts;
  }
  QStringList SelectedNames() {
    QStringList names;
    for (const TListRow* row : Window().List().SelectedRows()) names << RowCaption(*row);
    return names;
  }
  QAction* PopupEntry(const QString& caption) {
    for (QAction* action : Window().ListPopupMenu()->actions())
      if (action->text() == caption) return action;
    return nullptr;
  }
  QAction* ToolsEntry(const QString& caption) {
    for (QAction* menu : Window().menuBar()->actions()) {
      if (menu->text() != u"&Tools") continue;
      for (QAction* action : menu->menu()->actions())
        if (action->text() == caption) return action;
    }
    return nullptr;
  }
  // Runs check once the Output dialog is up, then closes it; counts how often it came up.
  void WhenReportShown(const std::function<void(OutputDialog&)>& check) {
    // The check shows the dialog before trigger() returns, so a 10 ms timer on the window's event
    // loop inspects it. If the dialog never appears, the timer keeps running, and FReports stays
    // 0.
    auto* poll = new QTimer(&Window());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, &Window(), [this, check, poll] {
      OutputDialog& dialog = Window().ToolOutput();
      if (!dialog.isVisible()) return;
      poll->stop();
      poll->deleteLater();
      ++FReports;
      check(dialog);
      // Closing the dialog lets the check finish, so trigger() can return.
      dialog.CloseButton->click();
    });
    poll->start();
  }

  std::unique_ptr<MainWindow> FWindow;
  TRecordingPrompt FYes{pbYes};
  int FReports = 0;
};

TEST_F(CheckFilesWindowTest, ShowsIntegrityListsEveryProblemAndSelectsTheDamagedRows) {
  const QByteArray clean = TestFrames(kHeader, kLength, 10);
  // Nine whole frames plus the first 200 bytes of the tenth. The 40 junk bytes then go in after
  // the third frame.
  QByteArray damagedAudio = clean.first(9 * kLength + 200);  // the last frame cut short
  damagedAudio.insert(3 * kLength, QByteArray(40, '\x11'));  // junk between frames
  SongWithAudio("a clean.mp3", clean);
  const QString damaged = SongWithAudio("b damaged.mp3", damagedAudio);
  SongWithAudio("c clean.mp3", clean);
  Window().BrowseMP3Folder(FMusic.Path("."));
  ASSERT_EQ(Window().Core().State.Rows.Count(), 3);
  // The audio starts after the tag, at the first frame's bytes.
  const qint64 audioStart = TTestFolder::Read(damaged).indexOf(clean.first(kLength));
  ASSERT_GT(audioStart, 0);

  EXPECT_TRUE(Window().List().isColumnHidden(kIntegrity)) << "shown only once there is a result";
  EXPECT_FALSE(PopupEntry("Select Damaged Rows")->isEnabled());
  QAction* check = ToolsEntry("&Check Files");
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(check->isEnabled());
  // One row is selected after the browse; the Tools menu checks them all nonetheless.
  ASSERT_EQ(SelectedNames().size(), 1);
  WhenReportShown([&](OutputDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Check Files"));
    EXPECT_FALSE(dialog.FixButton->isVisible()) << "a check repairs nothing";
    EXPECT_FALSE(dialog.DeleteBackupFilesCheckBox->isVisible());
    EXPECT_TRUE(dialog.CloseButton->isVisible());
    const QStringList lines = {
        QStringLiteral("3 of 3 file(s) checked, 1 damaged."), QString(), damaged,
        QStringLiteral("    at byte %1: frame chain broken: 40 bytes up to the next frame")
            .arg(audioStart + 3 * kLength),
        QStringLiteral("    at byte %1: the last frame holds 200 of its 417 bytes")
            .arg(audioStart + 40 + 9 * kLength)};
    EXPECT_EQ(dialog.OutputText->toPlainText(), lines.join(u'\n'));
    EXPECT_EQ(dialog.FilesLabel->text(), QStringLiteral("Damaged files:"));
    ASSERT_EQ(dialog.FilesList->count(), 1);
    EXPECT_EQ(dialog.FilesList->item(0)->text(), damaged);
    SaveScreenshot(dialog, QStringLiteral("check-files-output.png"));
  });
  check->trigger();
  EXPECT_EQ(FReports, 1);
  EXPECT_FALSE(Window().List().isColumnHidden(kIntegrity));
  EXPECT_EQ(Window().List().header()->visualIndex(kIntegrity), 1) << "beside the names";
  const QMap<QString, QString> expected = {{"a clean.mp3", "OK"},
                                           {"b damaged.mp3", "Broken frame chain (+1 more)"},
                                           {"c clean.mp3", "OK"}};
  EXPECT_EQ(IntegrityTexts(), expected);
  EXPECT_TRUE(Window().StatusText().endsWith(u" - 3 checked, 1 damaged"))
      << Window().StatusText().toStdString();
  EXPECT_FALSE(Window().Core().State.Flags.Processing);
  EXPECT_TRUE(check->isEnabled());
  SaveScreenshot(Window(), QStringLiteral("check-files-window.png"));

  // The report keeps nothing of the check for MP3val's run after it.
  EXPECT_TRUE(Window().ToolOutput().FixButton->isVisibleTo(&Window().ToolOutput()));
  // Selecting row 0 first shows that Select Damaged Rows replaces the selection.
  Window().List().SelectRow(0);
  QAction* select = PopupEntry("Select Damaged Rows");
  ASSERT_TRUE(select->isEnabled());
  select->trigger();
  EXPECT_EQ(SelectedNames(), QStringList{"b damaged.mp3"});

  // MP3val from the popup is given just them.
  const TStandInTool mp3val{FHome.Path("tools"), QStringLiteral("mp3val")};
  mp3val.Write();
  Window().Core().Options.MP3valPath = FHome.Path("tools");
  QAction* repair = PopupEntry("MP3val");
  ASSERT_TRUE(repair->isEnabled());
  repair->trigger();
  EXPECT_EQ(mp3val.Arguments(), QStringList{damaged});
}

TEST_F(CheckFilesWindowTest, ThePopupChecksTheSelectedRowsOnly) {
  const QByteArray clean = TestFrames(kHeader, kLength, 10);
  SongWithAudio("a.mp3", clean);
  // Trailing junk after the last frame. Only the later check, which includes this file, finds it.
  SongWithAudio("b.mp3", clean + QByteArray(100, '\x11'));
  SongWithAudio("c.mp3", clean);
  Window().BrowseMP3Folder(FMusic.Path("."));
  // Sorting by name makes row 0 a.mp3.
  Window().List().Sort(0, true);
  Window().List().SelectRow(0);
  QAction* check = PopupEntry("Check Files");
  ASSERT_TRUE(check->isEnabled());
  check->trigger();
  EXPECT_EQ(FReports, 0) << "no report when nothing is damaged";
  EXPECT_EQ(IntegrityTexts(),
            (QMap<QString, QString>{{"a.mp3", "OK"}, {"b.mp3", ""}, {"c.mp3", ""}}));
  EXPECT_EQ(SelectedNames(), QStringList{"a.mp3"}) << "the rows stay selected for the next step";
  EXPECT_FALSE(PopupEntry("Select Damaged Rows")->isEnabled());

  // Both rows together: the damaged one found, the report up.
  Window().List().selectAll();
  WhenReportShown([](OutputDialog& dialog) { EXPECT_EQ(dialog.FilesList->count(), 1); });
  PopupEntry("Check Files")->trigger();
  EXPECT_EQ(FReports, 1);
  // A single problem, so no "(+1 more)".
  EXPECT_EQ(IntegrityTexts().value("b.mp3"), QStringLiteral("Broken frame chain"));
  EXPECT_TRUE(PopupEntry("Select Damaged Rows")->isEnabled());
}

TEST_F(CheckFilesWindowTest, EscStopsTheCheck) {
  // Gigabytes without a frame keep the check busy long enough to stop it (sparse: no disk).
  QFile huge(FMusic.Path("a huge.mp3"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  // 8 GiB without a frame keeps the check busy long enough to stop it.
  ASSERT_TRUE(huge.resize(qint64(8) << 30));
  huge.close();
  SongWithAudio("b.mp3", TestFrames(kHeader, kLength, 10));
  Window().BrowseMP3Folder(FMusic.Path("."));
  ASSERT_EQ(Window().Core().State.Rows.Count(), 2);
  // Clears what the prompt recorded earlier, so only the stop question is left to compare.
  FYes.Texts.clear();
  bool processing = false;
  QTimer::singleShot(150, &Window(), [&] {
    // Reads the flag at 150 ms to show the check was still running when Esc arrived.
    processing = Window().Core().State.Flags.Processing;
    QTest::keyClick(&Window(), Qt::Key_Escape);
  });
  WhenReportShown([](OutputDialog&) {});
  Window().Action("Check Files")->trigger();
  EXPECT_TRUE(processing);
  // The recorded prompt answers Yes, so the check stops.
  EXPECT_EQ(FYes.Texts, QStringList{"Do you want to stop processing?"});
  EXPECT_EQ(FReports, 0);
  EXPECT_FALSE(Window().Core().State.Flags.Processing);
  EXPECT_TRUE(Window().StatusText().endsWith(u" - stopped")) << Window().StatusText().toStdString();
  // The stopped check left no result for the huge file.
  EXPECT_EQ(IntegrityTexts().value("a huge.mp3"), QString());
  EXPECT_TRUE(Window().Action("Check Files")->isEnabled());
}

}  // namespace
