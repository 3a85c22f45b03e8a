// The Export command and the Statistics dialog, as the user reaches them in the window.
#include "dialogs/StatisticsDialog.h"
#include "export/CsvExport.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "prompts/UserPrompt.h"

#include "WindowTestBase.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

using TEntries = QList<QStringList>;

// Each test gets a fresh real MainWindow with every prompt routed to FPrompt; Dialog() returns the
// window's own statistics dialog.
class ExportStatisticsTest : public TWindowTestBase {
 protected:
  ExportStatisticsTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    FWindow->SetPrompt(&FPrompt);
  }
  MainWindow& Window() { return *FWindow; }
  StatisticsDialog& Dialog() { return *Window().Statistics(); }

  void Tagged(const QString& name, const QString& artist, const QString& album, const QString& year,
              const QString& genre) {
    const QString path = Song(name, artist, QStringLiteral("Song ") + name);
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    tag.Texts().SetAlbum(album);
    // A song given an empty year gets neither year frame, which is what puts an "<Undefined>"
    // entry in the years table.
    if (!year.isEmpty()) {
      // Whichever frame the tag's version has keeps the year.
      tag.Texts().SetYear(year.toUInt());
      tag.Texts().SetRecordingTime(QDateTime(QDate(year.toInt(), 1, 1), QTime(0, 0)));
    }
    // The genre is stored as a content type list holding one name.
    tag.Texts().SetContentType({genre});
    file.CommitID3v2();
  }
  // Four songs: ABBA and Abba (one artist of two songs, shown in the spelling met first),
  // Queen twice with one album, one song without year.
  void Library() {
    Tagged("a.mp3", "ABBA", "Gold", "1992", "Pop");
    Tagged("b.mp3", "Abba", "Arrival", "1976", "Pop");
    Tagged("c.mp3", "Queen", "Jazz", "1978", "Rock");
    Tagged("d.mp3", "Queen", "Jazz", "", "Rock");
    Window().BrowseMP3Folder(FMusic.Path("."));
    ASSERT_EQ(Window().Core().State.Rows.Count(), 4);
  }

  // Clicks Statistics; check runs while the dialog is up, and the dialog is closed after it
  // unless check closed it. False when the dialog never came up.
  bool WhileShown(const std::function<void()>& check) {
    bool shown = false;
    // Checks every 5 ms until the dialog is visible, then stops, so check runs exactly once.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!Dialog().isVisible()) return;
      poll.stop();
      shown = true;
      check();
      if (Dialog().isVisible()) Dialog().reject();
    });
    poll.start();
    // Returns only after the dialog has closed, or without it ever showing; poll is local and goes
    // away with this call.
    Window().onStatistics();
    return shown;
  }
  // One list of column texts per top-level item, in the order the table currently shows them.
  static TEntries Entries(QTreeWidget* list) {
    TEntries entries;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QStringList texts;
      for (int column = 0; column < list->columnCount(); ++column)
        texts << list->topLevelItem(i)->text(column);
      entries << texts;
    }
    return entries;
  }
  // RowCaption of each selected row, in the order SelectedRows returns them.
  QStringList SelectedCaptions() {
    QStringList names;
    for (const TListRow* row : Window().List().SelectedRows()) names << RowCaption(*row);
    return names;
  }
  // The entry of the window's File menu, as the user clicks it.
  QAction* FileMenuEntry(const QString& text) {
    // The "&File" text includes the menu's accelerator marker; returns nullptr when either the
    // menu or the entry is not found.
    for (QAction* menu : Window().menuBar()->actions())
      if (menu->text() == "&File")
        for (QAction* action : menu->menu()->actions())
          if (action->text() == text) return action;
    return nullptr;
  }
  // Searches the popup the dialog builds for the given tab's table; returns nullptr when no action
  // has that text.
  QAction* PopupAction(StatisticsDialog::TTab tab, const QString& text) {
    for (QAction* action : Dialog().ListPopup(tab)->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  std::unique_ptr<MainWindow> FWindow;
};

// A known extension the user typed names the format, whichever filter is chosen; without one
// the filter decides. Every file starts with a byte order mark.
TEST_F(ExportStatisticsTest, EachFilterOfTheExportDialog) {
  Library();
  // A CSV export starts with the UTF-8 byte order mark, the header line and CRLF.
  const QByteArray csv = "\xEF\xBB\xBF" + CsvHeaderLine().toUtf8() + "\r\n";
  // A playlist starts with the mark, "#EXTM3U" and an EXTINF line with duration 0 whose title
  // begins with the first song's artist.
  const QByteArray playlist = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:0,ABBA - ";
  struct TCase {
    const char* Name;
    // Index into the save dialog's filters: 0 is CSV, 1 is M3U and 2 is all files.
    int Filter;
    QString Message;
    QByteArray Starts;  // empty: nothing is written
    QString Status;
  } cases[] = {{"list.csv", 0, "4 items have been exported.", csv, "4 file(s) - 4 mismatch(es)"},
               {"list.m3u", 1, "4 items have been exported.", playlist, "4 item(s)"},
               {"typed.m3u", 0, "4 items have been exported.", playlist, "4 item(s)"},
               {"typed.M3U8", 0, "4 items have been exported.", playlist, "4 item(s)"},
               {"typed.CSV", 1, "4 items have been exported.", csv, "4 file(s) - 4 mismatch(es)"},
               {"no extension", 1, "4 items have been exported.", playlist, "4 item(s)"},
               {"list.txt", 0, "4 items have been exported.", csv, "4 file(s) - 4 mismatch(es)"},
               {"all.csv", 2, "4 items have been exported.", csv, "4 file(s) - 4 mismatch(es)"},
               {"all.txt", 2, "No item has been exported.", {}, "4 file(s) - 4 mismatch(es)"}};
  for (const TCase& c : cases) {
    const QString file = FHome.Path(c.Name);
    FPrompt.Texts.clear();
    // Each export consumes one queued save answer.
    FPrompt.SaveAnswers << TSaveAnswer{file, c.Filter};
    FileMenuEntry("&Export...")->trigger();
    EXPECT_EQ(FPrompt.Texts, QStringList{c.Message}) << c.Name;
    if (c.Starts.isEmpty())
      EXPECT_FALSE(QFileInfo::exists(file)) << c.Name;
    else
      EXPECT_TRUE(TTestFolder::Read(file).startsWith(c.Starts)) << c.Name;
    // The status line after a CSV export counts files and mismatches, while after a playlist
    // export it counts items.
    EXPECT_EQ(Window().StatusText(), c.Status) << c.Name;
  }
  // A playlist it wrote reads back with its mark.
  Window().OpenM3UFile(FHome.Path("typed.m3u"));
  // Reopening a playlist written with the mark loads all four songs without an open failure, so
  // the mark does not break its first line.
  EXPECT_EQ(Window().Core().State.Rows.Count(), 4);
  EXPECT_FALSE(Window().StatusText().contains("could not be opened"))
      << Window().StatusText().toStdString();
  // The dialog starts in the folder browsed last and asks before overwriting as the option says.
  const TSaveRequest& asked = FPrompt.SaveRequests.first();
  EXPECT_EQ(asked.Start, FMusic.Path("."));
  EXPECT_EQ(asked.Filters,
            QStringList({"CSV files (*.csv)", "M3U files (*.m3u)", "All files (*)"}));
  EXPECT_EQ(asked.DefaultSuffix, "csv");
  EXPECT_TRUE(asked.ConfirmOverwrite);
}

// A missing folder produces a single message that starts with "Cannot write" and the quoted path
// and never mentions exporting; with no answer queued the save dialog is cancelled and nothing
// more is shown.
TEST_F(ExportStatisticsTest, APlaylistExportShowsItsCountAndAFailedWriteNamesTheFile) {
  Library();
  FPrompt.SaveAnswers << TSaveAnswer{FHome.Path("list.m3u"), 1};
  Window().onExport();
  EXPECT_EQ(Window().StatusText(), "4 item(s)");
  const QString bad = FHome.Path("missing/list.csv");
  FPrompt.Texts.clear();
  FPrompt.SaveAnswers << TSaveAnswer{bad, 0};
  Window().onExport();
  ASSERT_EQ(FPrompt.Texts.size(), 1);
  EXPECT_TRUE(FPrompt.Texts[0].startsWith("Cannot write \"" + bad + "\".\r"));
  EXPECT_FALSE(FPrompt.Texts[0].contains("exported"));
  // Cancelling asks nothing more.
  FPrompt.Texts.clear();
  Window().onExport();
  EXPECT_TRUE(FPrompt.Texts.isEmpty());
}

// Each case names a target that must not be overwritten: a song, which holds MPEG audio, and a
// named pipe; both filters are tried for each, and each time one message gives the reason.
TEST_F(ExportStatisticsTest, ExportOntoASongOrAPipeIsRefusedAndChangesNothing) {
  Library();
  const QString song = FMusic.Path("a.mp3");
  const QByteArray songBytes = TTestFolder::Read(song);
  const QString pipe = FHome.Path("pipe.m3u");
  // Creates a named pipe at pipe.m3u with mode 0600; the test stops here if creation fails.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  QAction* exportEntry = FileMenuEntry("&Export...");
  ASSERT_NE(exportEntry, nullptr);
  struct TCase {
    QString File;
    int Filter;
    const char* Reason;
  } cases[] = {{song, 0, "holds MPEG audio"},
               {song, 1, "holds MPEG audio"},
               {pipe, 0, "named pipe"},
               {pipe, 1, "named pipe"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    FPrompt.Texts.clear();
    FPrompt.SaveAnswers << TSaveAnswer{c.File, c.Filter};
    exportEntry->trigger();
    ASSERT_EQ(FPrompt.Texts.size(), 1);
    EXPECT_TRUE(FPrompt.Texts[0].startsWith("Cannot write \"" + c.File + "\".\r"));
    EXPECT_TRUE(FPrompt.Texts[0].contains(QLatin1String(c.Reason)))
        << FPrompt.Texts[0].toStdString();
  }
  EXPECT_EQ(TTestFolder::Read(song), songBytes);
  // No backup copy of the song is left under the ".~mp3" name either.
  EXPECT_FALSE(QFileInfo::exists(FMusic.Path("a.~mp3")));
  struct stat st {};
  // lstat does not follow links, so this proves pipe.m3u is still the pipe itself.
  ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file name holding a line break cannot be one playlist line, so it is left out and reported;
// the other four rows are still written and the status adds "1 left out".
TEST_F(ExportStatisticsTest, APlaylistLeavesOutANameWithALineBreakAndSaysSo) {
  Library();
  const QString broken = Song("two\nlines.mp3", "X", "Y");
  Window().BrowseMP3Folder(FMusic.Path("."));
  ASSERT_EQ(Window().Core().State.Rows.Count(), 5);
  const QString playlist = FHome.Path("list.m3u");
  FPrompt.SaveAnswers << TSaveAnswer{playlist, 1};
  FileMenuEntry("&Export...")->trigger();
  EXPECT_EQ(FPrompt.FailureCaptions, QStringList{"These files were left out of the playlist:"});
  ASSERT_EQ(FPrompt.FailureLines.size(), 1);
  EXPECT_TRUE(FPrompt.FailureLines[0].startsWith(broken + ": left out of the playlist"))
      << FPrompt.FailureLines[0].toStdString();
  EXPECT_EQ(FPrompt.Texts, QStringList{"4 items have been exported."});
  EXPECT_EQ(Window().StatusText(), "4 item(s) - 1 left out");
  EXPECT_FALSE(TTestFolder::Read(playlist).contains("lines.mp3"));
}

// "here.mp3" is found relative to the playlist's folder; the other two entries are reported with
// their 1-based line numbers, one as a missing file and one as a web address.
TEST_F(ExportStatisticsTest, OpeningAPlaylistReportsTheEntriesItCouldNotOpen) {
  Song("here.mp3", "A", "B");
  const QString playlist =
      FMusic.Write("list.m3u", "here.mp3\r\nmissing.mp3\r\nhttps://example.invalid/x.mp3\r\n");
  FPrompt.Files << playlist;
  FileMenuEntry("&Open...")->trigger();
  EXPECT_EQ(Window().Core().State.Rows.Count(), 1);
  EXPECT_TRUE(Window().StatusText().endsWith(" - 2 playlist entries could not be opened"))
      << Window().StatusText().toStdString();
  EXPECT_EQ(
      FPrompt.FailureLines,
      QStringList({playlist + ": line 2, \"missing.mp3\": no such file",
                   playlist + ": line 3, \"https://example.invalid/x.mp3\": a web address, not a "
                              "file"}));
}

TEST_F(ExportStatisticsTest, TheDialogShowsTheFiguresTablesAndCharts) {
  Library();
  const bool shown = WhileShown([this] {
    QStringList values;
    for (int i = 0; i < 5; ++i) values << Dialog().ValueLabel(i)->text();
    // Traced from the library: "2" artists (ABBA and Abba merge), "3" albums (Gold, Arrival and
    // Jazz), and "2" genres, the last matching the genres tab's status text below.
    EXPECT_EQ(values, QStringList({"2", "3", "4", "4", "2"}));
    // Columns are name, albums and tracks: ABBA has two albums and two tracks, Queen one album and
    // two tracks.
    EXPECT_EQ(Entries(Dialog().List(StatisticsDialog::tabArtists)),
              TEntries({{"ABBA", "2", "2"}, {"Queen", "1", "2"}}));
    EXPECT_EQ(Entries(Dialog().List(StatisticsDialog::tabYears)),
              TEntries({{"<Undefined>", "1", "25.00"},
                        {"1976", "1", "25.00"},
                        {"1978", "1", "25.00"},
                        {"1992", "1", "25.00"}}));
    EXPECT_EQ(Entries(Dialog().List(StatisticsDialog::tabGenres)),
              TEntries({{"Pop", "2", "50.00"}, {"Rock", "2", "50.00"}}));
    EXPECT_EQ(Dialog().PageControl()->currentIndex(), 0);
    EXPECT_EQ(Dialog().StatusLabel()->text(), "2 artist(s)");
    Dialog().PageControl()->setCurrentIndex(StatisticsDialog::tabYears);
    EXPECT_EQ(Dialog().StatusLabel()->text(), "4 year(s)");
    Dialog().PageControl()->setCurrentIndex(StatisticsDialog::tabGenres);
    EXPECT_EQ(Dialog().StatusLabel()->text(), "2 genre(s)");
    // One bar per entry; the chart lists the top from the top down, so its first bar is last.
    const auto* series = qobject_cast<QHorizontalBarSeries*>(
        Dialog().Chart(StatisticsDialog::tabArtists)->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    QBarSet* bars = series->barSets().value(0);
    ASSERT_EQ(bars->count(), 2);
    // Queen and ABBA both have two tracks; because the chart draws bottom up, bar 1 is ABBA, the
    // table's first entry.
    EXPECT_EQ(bars->at(0), 2);
    EXPECT_EQ(bars->at(1), 2);
    // Names are shown as they are, "<Undefined>" included (the axis takes rich text).
    auto* years = qobject_cast<QHorizontalBarSeries*>(
        Dialog().Chart(StatisticsDialog::tabYears)->chart()->series().value(0));
    ASSERT_NE(years, nullptr);
    auto* axis = qobject_cast<QBarCategoryAxis*>(years->attachedAxes().value(0));
    ASSERT_NE(axis, nullptr);
    // The axis lists the years in reverse table order, and "<" and ">" are escaped because the
    // axis renders its labels as rich text.
    EXPECT_EQ(axis->categories(), QStringList({"1992", "1978", "1976", "&lt;Undefined&gt;"}));
    // A click on ABBA's bar (the top one) selects ABBA in the table.
    emit bars->clicked(1);
    EXPECT_EQ(Dialog().List(StatisticsDialog::tabArtists)->currentItem()->text(0), "ABBA");
  });
  EXPECT_TRUE(shown);
  // Showing the dialog leaves the figures marked up to date.
  EXPECT_TRUE(Window().Core().State.StatisticsUpToDate);
}

// Row 0 is selected before each case, so this shows the selection is replaced by exactly the rows
// counted under the entry; "<Undefined>" picks d.mp3, the song without year.
TEST_F(ExportStatisticsTest, SelectAssociatedItemsSelectsTheRowsAndCloses) {
  Library();
  struct TCase {
    StatisticsDialog::TTab Tab;
    QString Entry;
    QStringList Rows;
  } cases[] = {{StatisticsDialog::tabArtists, "ABBA", {"a.mp3", "b.mp3"}},
               {StatisticsDialog::tabGenres, "Rock", {"c.mp3", "d.mp3"}},
               {StatisticsDialog::tabYears, "1976", {"b.mp3"}},
               {StatisticsDialog::tabYears, "<Undefined>", {"d.mp3"}}};
  for (const TCase& c : cases) {
    Window().List().SelectRow(0);
    int selected = -1;
    EXPECT_TRUE(WhileShown([&] {
      QTreeWidget* list = Dialog().List(c.Tab);
      const QList<QTreeWidgetItem*> found = list->findItems(c.Entry, Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      list->setCurrentItem(found.first());
      QAction* select = PopupAction(c.Tab, "Select Associated Item(s)");
      ASSERT_NE(select, nullptr);
      // The entry shown in bold is the popup's default action.
      EXPECT_TRUE(select->font().bold());
      select->trigger();
      // Counted inside the callback, right after the trigger, to show the rows are already
      // selected when the dialog closes.
      selected = static_cast<int>(SelectedCaptions().size());
      EXPECT_FALSE(Dialog().isVisible());
    }));
    EXPECT_EQ(SelectedCaptions(), c.Rows) << c.Entry.toStdString();
    EXPECT_EQ(selected, c.Rows.size());
  }
  // Without a selected entry nothing changes and the dialog stays.
  EXPECT_TRUE(WhileShown([&] {
    Dialog().List(StatisticsDialog::tabArtists)->clearSelection();
    // With no current entry, SelectAssociatedItems selects nothing, returns 0 and leaves the
    // dialog open.
    EXPECT_EQ(Dialog().SelectAssociatedItems(Dialog().List(StatisticsDialog::tabArtists)), 0);
    EXPECT_TRUE(Dialog().isVisible());
  }));
}

// Browsing another folder keeps the old figures (ValueLabel(2) still reads "4"), whereas
// refreshing a row clears StatisticsUpToDate, so the next showing recounts over the rows now
// loaded and reads "1".
TEST_F(ExportStatisticsTest, TheFiguresStayUntilAPopupFixOrRefreshClearsThem) {
  Library();
  EXPECT_TRUE(WhileShown([] {}));
  // Loading other files leaves the figures as they were.
  Song("Other/e.mp3", "Zappa", "Peaches");
  Window().BrowseMP3Folder(FMusic.Path("Other"));
  EXPECT_TRUE(WhileShown([this] { EXPECT_EQ(Dialog().ValueLabel(2)->text(), "4"); }));
  Window().List().SelectRow(0);
  Window().onRefreshSelected();
  EXPECT_FALSE(Window().Core().State.StatisticsUpToDate);
  EXPECT_TRUE(WhileShown([this] { EXPECT_EQ(Dialog().ValueLabel(2)->text(), "1"); }));
}

TEST_F(ExportStatisticsTest, AStoppedCountLeavesTheDialogClosed) {
  Library();
  // This prompt answers every question with Yes.
  TRecordingPrompt yes(pbYes);
  Window().SetPrompt(&yes);
  // Queued before the count starts, so the click arrives while onStatistics is counting; Yes to
  // the stop question ends processing without showing the dialog.
  QTimer::singleShot(0, &Window(), [this] { Window().onListClicked(); });
  EXPECT_FALSE(WhileShown([] {}));
  EXPECT_FALSE(Window().Core().State.StatisticsUpToDate);
  EXPECT_FALSE(Window().Core().State.Flags.Processing);
  EXPECT_EQ(yes.Texts, QStringList{"Do you want to stop processing?"});
  // The next click counts again and shows the dialog.
  Window().SetPrompt(&FPrompt);
  EXPECT_TRUE(WhileShown([] {}));
}

// Any name the user chooses is written, as CSV (".csv" added to a name without extension),
// and a file that cannot be written is reported.
TEST_F(ExportStatisticsTest, TableAndSummaryExportsWriteTheNameChosenOrSayWhyNot) {
  Library();
  // Six answers for six exports, in call order; the same name twice checks that the earlier file
  // is kept as genres.~csv.
  FPrompt.SaveAnswers << TSaveAnswer{FHome.Path("genres.csv"), 0}
                      << TSaveAnswer{FHome.Path("genres.csv"), 0}
                      << TSaveAnswer{FHome.Path("years.CSV"), 0}
                      << TSaveAnswer{FHome.Path("genres.txt"), 1}
                      << TSaveAnswer{FHome.Path("summary"), 0}
                      << TSaveAnswer{FHome.Path("missing/genres.csv"), 0};
  EXPECT_TRUE(WhileShown([this] {
    Dialog().ExportKelListView(Dialog().List(StatisticsDialog::tabGenres));
    Dialog().ExportKelListView(Dialog().List(StatisticsDialog::tabGenres));
    Dialog().ExportKelListView(Dialog().List(StatisticsDialog::tabYears));
    Dialog().ExportKelListView(Dialog().List(StatisticsDialog::tabGenres));
    // The summary popup's first action exports the summary figures; the name "summary" without an
    // extension gets ".csv" added.
    Dialog().SummaryPopup()->actions().first()->trigger();
    Dialog().ExportKelListView(Dialog().List(StatisticsDialog::tabGenres));
  }));
  const QByteArray genres =
      "\xEF\xBB\xBF\"Genre\",\"Tracks\",\"% "
      "Tracks\"\r\n\"Pop\",\"2\",\"50.00\"\r\n\"Rock\",\"2\",\"50.00\"\r\n";
  EXPECT_EQ(TTestFolder::Read(FHome.Path("genres.csv")), genres);
  EXPECT_EQ(TTestFolder::Read(FHome.Path("genres.~csv")), genres);
  // A name ending in ".txt" chosen with filter 1 is still written under that name and as CSV.
  EXPECT_EQ(TTestFolder::Read(FHome.Path("genres.txt")), genres);
  EXPECT_TRUE(TTestFolder::Read(FHome.Path("years.CSV")).startsWith("\xEF\xBB\xBF\"Year\""));
  EXPECT_TRUE(TTestFolder::Read(FHome.Path("summary.csv"))
                  .startsWith("\xEF\xBB\xBF\"Statistic\",\"Items\",\"% Items\"\r\n"
                              "\"Total number of artists\",\"2\",\"\"\r\n"));
  ASSERT_EQ(FPrompt.Texts.size(), 1);
  EXPECT_TRUE(FPrompt.Texts[0].startsWith("Cannot write \"" + FHome.Path("missing/genres.csv")))
      << FPrompt.Texts[0].toStdString();
  // One request per export, the failed one included; this dialog offers only CSV and all files.
  ASSERT_EQ(FPrompt.SaveRequests.size(), 6);
  EXPECT_EQ(FPrompt.SaveRequests[0].Title, "Export");
  EXPECT_EQ(FPrompt.SaveRequests[0].Filters, QStringList({"CSV files (*.csv)", "All files (*)"}));
}

}  // namespace

namespace {

// A double click on an entry acts like Select Associated Item(s): Pop's two rows get selected and
// the dialog closes.
TEST_F(ExportStatisticsTest, ADoubleClickOnAnEntrySelectsItsRows) {
  Library();
  EXPECT_TRUE(WhileShown([this] {
    QTreeWidget* list = Dialog().List(StatisticsDialog::tabGenres);
    QTreeWidgetItem* pop = list->findItems("Pop", Qt::MatchExactly).value(0);
    ASSERT_NE(pop, nullptr);
    list->setCurrentItem(pop);
    emit list->itemDoubleClicked(pop, 0);
    EXPECT_FALSE(Dialog().isVisible());
  }));
  EXPECT_EQ(SelectedCaptions(), QStringList({"a.mp3", "b.mp3"}));
}

}  // namespace

namespace {

TEST_F(ExportStatisticsTest, HeaderClicksSortATableAndBarsStillFindTheirEntries) {
  Library();
  EXPECT_TRUE(WhileShown([this] {
    QTreeWidget* years = Dialog().List(StatisticsDialog::tabYears);
    auto captions = [years] {
      QStringList texts;
      for (int i = 0; i < years->topLevelItemCount(); ++i) texts << years->topLevelItem(i)->text(0);
      return texts;
    };
    // The first click on the year header sorts ascending with "<Undefined>" last, and the second
    // click reverses it.
    emit years->header()->sectionClicked(0);
    EXPECT_EQ(captions(), QStringList({"1976", "1978", "1992", "<Undefined>"}));
    emit years->header()->sectionClicked(0);
    EXPECT_EQ(captions(), QStringList({"<Undefined>", "1992", "1978", "1976"}));
    EXPECT_EQ(years->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The chart's first bar (bottom) is the last in year order: 1992.
    auto* series = qobject_cast<QHorizontalBarSeries*>(
        Dialog().Chart(StatisticsDialog::tabYears)->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    // The bars are not redrawn by sorting, so bar 0 is still 1992; the click finds its table entry
    // by name, not by row position.
    emit series->barSets().value(0)->clicked(0);
    EXPECT_EQ(years->currentItem()->text(0), "1992");
  }));
}

}  // namespace

namespace {

// Seven songs whose artist and genre names differ only by case, "Björk" and "BJÖRK" included, with
// years alternating between 1990 and 1991.
TEST_F(ExportStatisticsTest, CaseVariantsAreOneEntryAndEveryTableAddsUpToTheRows) {
  const char* variants[][2] = {{"Massive Attack", "Rock"}, {"massive attack", "rock"},
                               {"massive attack", "Rock"}, {"massive attack", "rock"},
                               {"Björk", "Pop"},           {"BJÖRK", "pop"},
                               {"Björk", "rock"}};
  for (int i = 0; i < 7; ++i)
    Tagged(QStringLiteral("%1.mp3").arg(i), QString::fromUtf8(variants[i][0]), "Album",
           QString::number(1990 + i % 2), QString::fromUtf8(variants[i][1]));
  Window().BrowseMP3Folder(FMusic.Path("."));
  ASSERT_EQ(Window().Core().State.Rows.Count(), 7);
  bool shown = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!Dialog().isVisible()) return;
    poll.stop();
    shown = true;
    // The four Massive Attack spellings make one entry with one album and 4 tracks, and the three
    // Björk spellings make one with 3; genres fold to rock 5 of 7 (71.43) and Pop 2 of 7 (28.57).
    EXPECT_EQ(Entries(Dialog().List(StatisticsDialog::tabArtists)),
              TEntries({{"massive attack", "1", "4"}, {QString::fromUtf8("Björk"), "1", "3"}}));
    EXPECT_EQ(Entries(Dialog().List(StatisticsDialog::tabGenres)),
              TEntries({{"rock", "5", "71.43"}, {"Pop", "2", "28.57"}}));
    // Whatever the merging, each tab's track counts add up to the 7 rows; the artists table holds
    // tracks in column 2, the others in column 1.
    for (const StatisticsDialog::TTab tab :
         {StatisticsDialog::tabArtists, StatisticsDialog::tabYears, StatisticsDialog::tabGenres}) {
      QTreeWidget* list = Dialog().List(tab);
      int sum = 0;
      for (int row = 0; row < list->topLevelItemCount(); ++row)
        sum += list->topLevelItem(row)->text(tab == StatisticsDialog::tabArtists ? 2 : 1).toInt();
      EXPECT_EQ(sum, 7) << tab;
    }
    SaveScreenshot(Dialog(), QStringLiteral("statistics-case-variants-artists.png"));
    Dialog().PageControl()->setCurrentIndex(StatisticsDialog::tabGenres);
    SaveScreenshot(Dialog(), QStringLiteral("statistics-case-variants-genres.png"));
    Dialog().PageControl()->setCurrentIndex(StatisticsDialog::tabArtists);
    // The entry's popup selects every row it counts, whatever their spelling.
    QTreeWidget* artists = Dialog().List(StatisticsDialog::tabArtists);
    // The top entry is "massive attack", so its Select action picks the four songs 0.mp3 to 3.mp3,
    // whatever their spelling, and closes the dialog.
    artists->setCurrentItem(artists->topLevelItem(0));
    for (QAction* action : Dialog().ListPopup(StatisticsDialog::tabArtists)->actions())
      if (action->text() == "Select Associated Item(s)") action->trigger();
  });
  poll.start();
  // Opened through the window's Statistics action; the callback does not close the dialog, since
  // the Select action above already does.
  Window().Action("Statistics")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(SelectedCaptions(), QStringList({"0.mp3", "1.mp3", "2.mp3", "3.mp3"}));
}

}  // namespace
