/*
 * Drives the options dialog through the main window the way a user would and checks that its
 * values reach the window's core, the stored settings and a fresh start. Each test builds a
 * MainWindow from Setup() and an OptionsDialog on it. RunOptions queues the edits on a zero-delay
 * timer before calling onOptions, so they run while the dialog is shown and then close it with OK
 * or Cancel. The settings file under FHome is shared state: what one window stores, a second
 * window built in the same test reads back. Several tests reuse one dialog for repeated runs, so
 * each run starts from what the last OK or Cancel left.
 */
#include "dialogs/OptionsDialog.h"
#include "dialogs/StringListEditor.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "options/CheckLists.h"
#include "prompts/UserPrompt.h"

#include "WindowTestBase.h"
#include "support/ID3Bytes.h"
#include "support/ShellLinkBytes.h"
#include "support/TempFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class OptionsDialogTest : public TWindowTestBase {
 protected:
  // Clears both spellings of the proxy variable before every test. A proxy in the environment
  // turns the proxy option on at startup, as TheProxyReachesTheUpdateCommandsOnlyWhenUsed shows,
  // which would break the first-start defaults; this also undoes the http_proxy that test sets and
  // never restores.
  void SetUp() override {
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
  }
  // Runs the Options command; while the dialog is up, edit changes it and it closes with OK
  // or Cancel.
  static void RunOptions(MainWindow& window, OptionsDialog& options,
                         const std::function<void()>& edit, bool ok) {
    // The timer is queued before onOptions so that it fires from the event loop running while the
    // dialog is up; queued after the call, it would run only once the dialog had closed. The tests
    // read results right after RunOptions returns, so they rely on the dialog having been closed
    // by then.
    QTimer::singleShot(0, &options, [&] {
      if (edit) edit();
      ok ? options.accept() : options.reject();
    });
    window.onOptions();
  }
  // Collects the entry texts of a check list in row order, ignoring the check marks.
  static QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (const TCheckItem& item : CheckListItems(list)) texts << item.Text;
    return texts;
  }
  // True as soon as one entry is checked; an empty list gives false.
  static bool AnyChecked(const QListWidget* list) {
    for (const TCheckItem& item : CheckListItems(list))
      if (item.Checked) return true;
    return false;
  }
  // An empty list gives false, so a list that failed to load cannot pass just by having nothing
  // unchecked.
  static bool AllChecked(const QListWidget* list) {
    for (const TCheckItem& item : CheckListItems(list))
      if (!item.Checked) return false;
    return list->count() > 0;
  }
  // Reads the Location column of one row of the window's list; the command-line test uses it to
  // see which folders were opened.
  QString RowLocation(MainWindow& window, int row) {
    return ColumnText(*window.Core().State.Rows.At(row), TColumnId::Location);
  }
};

// A stored mode this version does not know is told once the window is up, and the dialog
// offers the default in its place.
TEST_F(OptionsDialogTest, AnUnknownStoredNamingModeIsToldAndTheDefaultShown) {
  {
    // The braces end this store's life before the window opens the same settings file, so the
    // window finds the stored 9, which matches no known naming mode.
    TKelRegistryEnhanced store(FHome.Path("settings"));
    store.Key = QStringLiteral("Software\\Corvane\\Sonarium");
    store.SetValue(QStringLiteral("Options\\MP3NameComputing"), 9);
  }
  MainWindow window(Setup());
  window.SetPrompt(&FPrompt);
  // The notice comes through the event queue once the window is up, so pending events must run
  // before the prompt's texts are counted.
  QApplication::processEvents();
  ASSERT_EQ(FPrompt.Texts.size(), 1);
  EXPECT_TRUE(FPrompt.Texts[0].contains(u"naming mode 9")) << FPrompt.Texts[0].toStdString();
  OptionsDialog options(window);
  // In place of the unknown 9, the radio group checks kDefaultNamingMode.
  EXPECT_EQ(options.MP3NameComputingRadioGroup->checkedId(), kDefaultNamingMode);
}

TEST_F(OptionsDialogTest, FirstStartGivesTheDefaults) {
  MainWindow window(Setup());
  OptionsDialog options(window);
  EXPECT_EQ(options.windowTitle(), QStringLiteral("Options"));
  // Later tests address pages by their index in this order, for example Button(4, ...) on Genres,
  // Button(5, ...) on Suffixes and Button(7, ...) on Update.
  const QStringList tabs = {"Preferences", "Advanced", "Integration",       "MP3 Name",
                            "Genres",      "Suffixes", "Update Data Files", "Update"};
  ASSERT_EQ(options.Pages->count(), tabs.size());
  for (int i = 0; i < tabs.size(); ++i) EXPECT_EQ(options.Pages->tabText(i), tabs[i]);

  // Each check box is paired with its first-start state; when one differs, the message below names
  // the box by its caption.
  const std::pair<QCheckBox*, bool> boxes[] = {
      {options.RecursiveCheckBox, true},
      {options.PromptBeforeOverwritingFilesCheckBox, true},
      {options.CleanAttributesDuringReadingProcessCheckBox, false},
      {options.FormatTitleDuringFixingProcessCheckBox, false},
      {options.MoveFeaturingsFromTitleToCommentsCheckBox, false},
      {options.EmbedCoverArtDuringFixingProcessCheckBox, false},
      {options.ForceFixStateToEnabledCheckBox, false},
      {options.RememberColumnsSizeCheckBox, false},
      {options.LimitSearchDepthCheckBox, false},
      {options.PreserveFileDateTimeCheckBox, false},
      {options.ExportPlaylistUsingExtendedM3UFormatCheckBox, true},
      {options.ExportPlaylistUsingAbsolutePathCheckBox, false},
      {options.UseMP3GainUserInterfaceCheckBox, false},
      {options.UseProxyServerCheckBox, false},
  };
  for (const auto& [box, checked] : boxes)
    EXPECT_EQ(box->isChecked(), checked) << box->text().toStdString();
  // The first-start numbers are 5 recent files, a search depth of 8 and a default volume of 89,
  // with nmMixed as the naming mode.
  EXPECT_EQ(options.RecentlyUsedFileListEdit->value(), 5);
  EXPECT_EQ(options.MaxSearchDepthEdit->value(), 8);
  EXPECT_EQ(options.MP3GainDefaultVolumeEdit->value(), 89);
  EXPECT_EQ(options.MP3NameComputingRadioGroup->checkedId(), nmMixed);
  EXPECT_EQ(options.ProxyPortEdit->text(), QStringLiteral("80"));

  // The first start gives five suffixes, all checked; the Default button on that page gives six,
  // as DefaultButtonsResetOnlyTheirOwnValues shows.
  EXPECT_EQ(Texts(options.SuffixesCheckListBox),
            QStringList({"(Acoustic)", "(Demo)", "(Instrumental)", "(Live)", "(Remix)"}));
  EXPECT_TRUE(AllChecked(options.SuffixesCheckListBox));
  // The data-file list has one entry for each entry of the update data file; only the counts are
  // compared.
  QStringList dataFiles = window.Core().DataFiles.UpdateDataFilesKelFlatFile.StringList();
  EXPECT_EQ(Texts(options.UpdateDataFilesCheckListBox).size(), dataFiles.size());
  EXPECT_TRUE(AllChecked(options.UpdateDataFilesCheckListBox));

  // The genres are the genre file's lines as they stand, not its keys.
  QFile genres(window.Core().DefFilesPath() + QStringLiteral("MP3Genres.def"));
  ASSERT_TRUE(genres.open(QIODevice::ReadOnly));
  // Splitting on '\n' with SkipEmptyParts drops blank lines, so a file ending in a newline does
  // not count one line too many.
  const QStringList lines = QString::fromUtf8(genres.readAll()).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(options.GenresCheckListBox->count(), lines.size());
  EXPECT_TRUE(AllChecked(options.GenresCheckListBox));
  // The Recursive box's default is already in force in the core's file search before any OK.
  EXPECT_TRUE(window.Core().FileFind.Recursive);
}

TEST_F(OptionsDialogTest, CancelPutsBackTheStoredValuesAndOkStoresEverything) {
  MainWindow window(Setup());
  OptionsDialog options(window);
  // First run: every edit is cancelled, including emptying the whole genre list.
  RunOptions(
      window, options,
      [&] {
        options.RecursiveCheckBox->setChecked(false);
        options.RecentlyUsedFileListEdit->setValue(12);
        options.MP3valPathButtonedEdit->setText(QStringLiteral("/opt/val"));
        options.SuffixesCheckListBox->item(0)->setCheckState(Qt::Unchecked);
        options.GenresCheckListBox->clear();
      },
      false);
  // Cancel puts the dialog back to the stored values: the box is rechecked, 5 recent files return,
  // the path returns to /usr/bin, and the more than 100 genres are back. The core keeps 5 as well.
  EXPECT_TRUE(options.RecursiveCheckBox->isChecked());
  EXPECT_EQ(options.RecentlyUsedFileListEdit->value(), 5);
  EXPECT_EQ(options.MP3valPathButtonedEdit->text(), QStringLiteral("/usr/bin"));
  EXPECT_TRUE(AllChecked(options.SuffixesCheckListBox));
  EXPECT_GT(options.GenresCheckListBox->count(), 100);
  EXPECT_EQ(window.Core().Options.RecentlyUsedFileList, 5);

  // Second run on the same dialog: the cancelled edits are made again, along with edits on other
  // pages, and this time confirmed with OK.
  RunOptions(
      window, options,
      [&] {
        options.RecursiveCheckBox->setChecked(false);
        options.RecentlyUsedFileListEdit->setValue(12);
        options.LimitSearchDepthCheckBox->setChecked(true);
        options.MaxSearchDepthEdit->setValue(3);
        options.MP3GainDefaultVolumeEdit->setValue(92);
        options.Mp3tagPathButtonedEdit->setText(QStringLiteral("/opt/tag"));
        options.UseProxyServerCheckBox->setChecked(true);
        options.ProxyAddressEdit->setText(QStringLiteral("proxy.example"));
        options.ProxyPortEdit->setText(QStringLiteral("3128"));
        options.SuffixesCheckListBox->item(0)->setCheckState(Qt::Unchecked);
      },
      true);
  // OK reaches the core at once: the file search drops recursion and the search depth becomes 3.
  EXPECT_FALSE(window.Core().FileFind.Recursive);
  EXPECT_EQ(window.Core().Options.MaxSearchDepth, 3);

  // A store read afresh from the file has every value, the check lists too.
  TKelRegistryEnhanced stored(FHome.Path("settings"));
  stored.Key = window.Core().Store.Key;
  // Reads Options\<name> and gives an invalid QVariant when the value is missing, so a value OK
  // did not write shows up as 0 or an empty string and fails its check.
  auto value = [&](const char* name) {
    return stored.GetValueDefault(QStringLiteral("Options\\") + QLatin1String(name), QVariant());
  };
  EXPECT_EQ(value("Recursive").toInt(), 0);
  EXPECT_EQ(value("RecentlyUsedFileList").toInt(), 12);
  EXPECT_EQ(value("LimitSearchDepth").toInt(), 1);
  EXPECT_EQ(value("MaxSearchDepth").toInt(), 3);
  EXPECT_EQ(value("MP3GainDefaultVolume").toInt(), 92);
  EXPECT_EQ(value("Mp3tagPath").toString(), QStringLiteral("/opt/tag"));
  EXPECT_EQ(value("ProxyAddress").toString(), QStringLiteral("proxy.example"));
  EXPECT_EQ(value("ProxyPort").toString(), QStringLiteral("3128"));
  // The naming mode was never touched, yet it is stored as nmMixed, so OK writes unchanged values
  // too.
  EXPECT_EQ(value("MP3NameComputing").toInt(), nmMixed);
  // The suffixes keep their count of 5 and their order, with only the first one, (Acoustic),
  // unchecked.
  const QList<TCheckItem> suffixes = stored.GetCheckListBox(QStringLiteral("Suffixes"), {}, false);
  ASSERT_EQ(suffixes.size(), 5);
  EXPECT_EQ(suffixes[0], (TCheckItem{QStringLiteral("(Acoustic)"), false}));
  // The genre list is stored whole, with as many entries as the dialog shows.
  EXPECT_EQ(stored.GetCheckListBox(QStringLiteral("Genres"), {}, false).size(),
            options.GenresCheckListBox->count());

  // The next start shows what was stored.
  MainWindow again(Setup());
  OptionsDialog reopened(again);
  EXPECT_FALSE(reopened.RecursiveCheckBox->isChecked());
  EXPECT_EQ(reopened.MaxSearchDepthEdit->value(), 3);
  EXPECT_EQ(reopened.SuffixesCheckListBox->item(0)->checkState(), Qt::Unchecked);
}

// The window's Fix brings the playlists of the browsed folder along with the files it renames
// and says so, unless the option on the fix's page is off; the option is stored.
TEST_F(OptionsDialogTest, TheFixUpdatesPlaylistsUnlessTheOptionIsOff) {
  // a.mp3 exists but b.mp3 does not yet; the playlist names both with CRLF line ends, which must
  // stay byte for byte when no update happens.
  Song("a.mp3", "A", "One");
  FMusic.Write("list.m3u", "#EXTM3U\r\n./a.mp3\r\n./b.mp3\r\n");
  MainWindow window(Setup());
  // Set on the core before the dialog is built, so the dialog shows nmExpanded and OK keeps it;
  // the expected name "A - One.mp3" comes from this mode.
  window.Core().Options.MP3NameComputing = nmExpanded;
  OptionsDialog options(window);
  QCheckBox* box = options.UpdatePlaylistsThatNameRenamedFilesCheckBox;
  EXPECT_EQ(box->text(), QStringLiteral("Update playlists that name renamed files"));
  EXPECT_TRUE(box->isChecked());
  // Widget 0 is the Preferences page, going by the tab order checked in
  // FirstStartGivesTheDefaults.
  EXPECT_TRUE(options.Pages->widget(0)->isAncestorOf(box)) << "on the page of the fix's options";

  // With the option off, the fix still renames a.mp3 but leaves the playlist unchanged, and the
  // status line says nothing about playlists.
  RunOptions(
      window, options, [&] { box->setChecked(false); }, true);
  window.BrowseMP3Folder(FMusic.Path("."));
  window.Action("Fix")->trigger();
  EXPECT_TRUE(QFile::exists(FMusic.Path("A - One.mp3")));
  EXPECT_EQ(TTestFolder::Read(FMusic.Path("list.m3u")), "#EXTM3U\r\n./a.mp3\r\n./b.mp3\r\n");
  EXPECT_EQ(window.StatusText(), QStringLiteral("1 file(s) - 0 mismatch(es)"));
  // A fresh window reads the option back as off, which shows that OK stored it.
  MainWindow restarted(Setup());
  EXPECT_FALSE(restarted.Core().Options.UpdatePlaylistsThatNameRenamedFiles);

  // b.mp3 now exists, so the playlist's second line names a real file.
  Song("b.mp3", "B", "Two");
  RunOptions(
      window, options, [&] { box->setChecked(true); }, true);
  window.BrowseMP3Folder(FMusic.Path("."));
  window.Action("Fix")->trigger();
  // Only the b line changes. The a line stays "./a.mp3" because a.mp3 was renamed while the option
  // was off, and the status counts both files and names the one playlist updated.
  EXPECT_EQ(TTestFolder::Read(FMusic.Path("list.m3u")), "#EXTM3U\r\n./a.mp3\r\n./B - Two.mp3\r\n");
  EXPECT_EQ(window.StatusText(),
            QStringLiteral("2 file(s) - 0 mismatch(es) - 1 playlist updated: list.m3u"));
}

TEST_F(OptionsDialogTest, OnlyAChangedNamingModeRefreshesTheList) {
  // One song in a nested folder; the nmCompact name expected below is built from its tag's artist
  // and title.
  Song("Queen/Innuendo/01 - Innuendo.mp3", "Queen", "Innuendo");
  MainWindow window(Setup());
  OptionsDialog options(window);
  window.BrowseMP3Folder(FMusic.Path(""));
  ASSERT_EQ(window.Core().State.Rows.Count(), 1);
  // A mark only a refresh would wipe out.
  TListRow* row = window.Core().State.Rows.At(0);
  // Only a recomputation of the list would overwrite this value, so it shows whether OK refreshed
  // the rows.
  row->Data->ComputedMP3Name = QStringLiteral("untouched");
  RunOptions(
      window, options, [&] { options.RecentlyUsedFileListEdit->setValue(7); }, true);
  EXPECT_EQ(ColumnText(*row, TColumnId::ComputedMP3Name), QStringLiteral("untouched"));
  // Switching to nmCompact and pressing OK recomputes the column: artist and title joined by "-",
  // plus ".mp3".
  RunOptions(
      window, options,
      [&] { options.MP3NameComputingRadioGroup->button(nmCompact)->setChecked(true); }, true);
  EXPECT_EQ(ColumnText(*row, TColumnId::ComputedMP3Name), QStringLiteral("Queen-Innuendo.mp3"));
  // Cancel discards a changed mode without a refresh.
  row->Data->ComputedMP3Name = QStringLiteral("untouched");
  // A changed mode under Cancel refreshes nothing, and the core keeps nmCompact.
  RunOptions(
      window, options,
      [&] { options.MP3NameComputingRadioGroup->button(nmFolded)->setChecked(true); }, false);
  EXPECT_EQ(ColumnText(*row, TColumnId::ComputedMP3Name), QStringLiteral("untouched"));
  EXPECT_EQ(window.Core().Options.MP3NameComputing, nmCompact);
}

TEST_F(OptionsDialogTest, ThePopupOffersTheCheckedSuffixesAndGenres) {
  MainWindow window(Setup());
  OptionsDialog options(window);
  RunOptions(
      window, options,
      [&] {
        // The entries are given out of order, with some unchecked. The popup's submenus list only
        // the checked ones, sorted: (Acoustic), (Live) and Jazz, Rock, leaving out (Demo) and Pop.
        SetCheckListItems(options.SuffixesCheckListBox,
                          {{"(Live)", true}, {"(Demo)", false}, {"(Acoustic)", true}});
        SetCheckListItems(options.GenresCheckListBox,
                          {{"Rock", true}, {"Jazz", true}, {"Pop", false}});
      },
      true);
  QMenu* popup = window.ListPopupMenu();
  // Gathers the captions under the popup action with the matching object name; if no action has
  // that name, the list is empty and the comparison fails.
  auto submenu = [popup](const char* name) {
    QStringList captions;
    for (QAction* action : popup->actions())
      if (action->objectName() == QLatin1String(name))
        for (QAction* item : action->menu()->actions()) captions << item->text();
    return captions;
  };
  EXPECT_EQ(submenu("Add Suffix To Title"), QStringList({"(Acoustic)", "(Live)"}));
  EXPECT_EQ(submenu("Set Genre To"), QStringList({"Jazz", "Rock"}));
}

TEST_F(OptionsDialogTest, RememberedColumnWidthsComeBackAtTheNextStart) {
  {
    MainWindow window(Setup());
    OptionsDialog options(window);
    RunOptions(
        window, options, [&] { options.RememberColumnsSizeCheckBox->setChecked(true); }, true);
    // Column 3 is set to 177 after the option is turned on; closing the window is the step before
    // the restart that must bring the width back.
    window.List().setColumnWidth(3, 177);
    window.close();
  }
  {
    MainWindow window(Setup());
    OptionsDialog options(window);
    // The new window restores the remembered width of 177.
    EXPECT_EQ(window.List().columnWidth(3), 177);
    RunOptions(
        window, options, [&] { options.RememberColumnsSizeCheckBox->setChecked(false); }, true);
    // Turning the option off removes the stored ListViewInfo key instead of leaving old widths
    // behind.
    EXPECT_FALSE(window.Core().Store.KeyExists(QStringLiteral("ListViewInfo")));
  }
}

TEST_F(OptionsDialogTest, TheProxyReachesTheUpdateCommandsOnlyWhenUsed) {
  // Set before the window is built, so startup takes the host and port from the URL and turns the
  // proxy option on; SetUp clears the variable again for the next test.
  qputenv("http_proxy", "http://cache.lan:3128/");
  MainWindow window(Setup());
  OptionsDialog options(window);
  EXPECT_TRUE(options.UseProxyServerCheckBox->isChecked());
  EXPECT_EQ(window.Core().UpdateProxy.Address, QStringLiteral("cache.lan"));
  EXPECT_EQ(window.Core().UpdateProxy.Port, QStringLiteral("3128"));

  RunOptions(
      window, options, [&] { options.Button(7, QStringLiteral("Default"))->click(); }, true);
  EXPECT_FALSE(options.ProxyAddressEdit->isEnabled());
  EXPECT_TRUE(window.Core().UpdateProxy.Address.isEmpty());
  EXPECT_EQ(window.Core().UpdateProxy.Port, QStringLiteral("80"));

  // Unchecked, typed values stay in the dialog but do not reach the update commands.
  RunOptions(
      window, options, [&] { options.ProxyAddressEdit->setText(QStringLiteral("other")); }, true);
  // While the box is off, the typed address stays in the dialog but the update commands still get
  // no address.
  EXPECT_TRUE(window.Core().UpdateProxy.Address.isEmpty());

  RunOptions(
      window, options, [&] { options.Button(7, QStringLiteral("IE"))->click(); }, true);
  EXPECT_TRUE(options.ProxyAddressEdit->isEnabled());
  EXPECT_EQ(options.ProxyAddressEdit->text(), QStringLiteral("cache.lan"));
  EXPECT_EQ(window.Core().UpdateProxy.Port, QStringLiteral("3128"));
}

TEST_F(OptionsDialogTest, EnablingFollowsItsCheckBox) {
  MainWindow window(Setup());
  OptionsDialog options(window);
  struct Rule {
    QCheckBox* Box;
    QWidget* Field;
    bool EnabledWhenChecked;
  };
  // Each field is paired with the box that governs it; the volume field is enabled when its box is
  // unchecked, the reverse of the others.
  const Rule rules[] = {
      {options.LimitSearchDepthCheckBox, options.MaxSearchDepthEdit, true},
      {options.UseProxyServerCheckBox, options.ProxyAddressEdit, true},
      {options.UseProxyServerCheckBox, options.ProxyPortEdit, true},
      {options.UseMP3GainUserInterfaceCheckBox, options.MP3GainDefaultVolumeEdit, false}};
  for (const Rule& rule : rules) {
    // Going true, false, true covers both directions of the change, so a rule applied only once,
    // or only at construction, fails.
    for (bool checked : {true, false, true}) {
      rule.Box->setChecked(checked);
      EXPECT_EQ(rule.Field->isEnabled(), checked == rule.EnabledWhenChecked)
          << rule.Box->text().toStdString();
    }
  }
  // The port takes digits only.
  options.ProxyPortEdit->clear();
  options.ProxyPortEdit->setFocus();
  // QLineEdit::insert goes through the field's input checks, so the letter must not get in; the
  // check only pins that "8a" is refused, not what remains.
  options.ProxyPortEdit->insert(QStringLiteral("8a"));
  EXPECT_NE(options.ProxyPortEdit->text(), QStringLiteral("8a"));
}

TEST_F(OptionsDialogTest, DefaultButtonsResetOnlyTheirOwnValues) {
  MainWindow window(Setup());
  OptionsDialog options(window);
  options.RecentlyUsedFileListEdit->setValue(40);
  options.RecursiveCheckBox->setChecked(false);
  // Page 0's Default sets the recent-file count back to 5 but leaves the Recursive box unchecked.
  options.Button(0, QStringLiteral("Default"))->click();
  EXPECT_EQ(options.RecentlyUsedFileListEdit->value(), 5);
  EXPECT_FALSE(options.RecursiveCheckBox->isChecked());

  options.MaxSearchDepthEdit->setValue(100);
  // Page 1's Default puts the search depth back from 100 to 8.
  options.Button(1, QStringLiteral("Default"))->click();
  EXPECT_EQ(options.MaxSearchDepthEdit->value(), 8);

  options.MP3NameComputingRadioGroup->button(nmFolded)->setChecked(true);
  options.Button(3, QStringLiteral("Default"))->click();
  EXPECT_EQ(options.MP3NameComputingRadioGroup->checkedId(), nmMixed);

  // Page 5's default list has six suffixes, one more than the five of a first start, and all are
  // checked.
  options.Button(5, QStringLiteral("Default"))->click();
  EXPECT_EQ(
      Texts(options.SuffixesCheckListBox),
      QStringList({"(Acoustic)", "(Demo)", "(Instrumental)", "(Live)", "(Reimagined)", "(Remix)"}));
  EXPECT_TRUE(AllChecked(options.SuffixesCheckListBox));

  // The list is emptied first, so the count below can only come from the Default button refilling
  // it from the genre data file.
  options.GenresCheckListBox->clear();
  options.Button(4, QStringLiteral("Default"))->click();
  EXPECT_EQ(options.GenresCheckListBox->count(),
            window.Core().DataFiles.MP3GenresKelFlatFile.StringList().size());
  EXPECT_TRUE(AllChecked(options.GenresCheckListBox));
}

TEST_F(OptionsDialogTest, LearnFromDataFileTakesTheListsGenresOnce) {
  // Four songs: two genres that differ only in case, a third genre and an empty one. Each file's
  // tag is written before the window reads the folder.
  for (const auto& [name, genre] :
       {std::pair{"a.mp3", "Rock"}, {"b.mp3", "rock"}, {"c.mp3", "Jazz"}, {"d.mp3", ""}}) {
    const QString path = Song(QString::fromLatin1(name), QStringLiteral("X"), QStringLiteral("Y"));
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    tag.Texts().SetContentType({QString::fromLatin1(genre)});
    file.CommitID3v2();
  }
  MainWindow window(Setup());
  OptionsDialog options(window);
  window.BrowseMP3Folder(FMusic.Path(""));
  ASSERT_EQ(window.Core().State.Rows.Count(), 4);
  // Sorts the list by genre, ascending, before learning.
  window.List().Sort(int(TColumnId::Genre), true);
  // Learning keeps one entry per genre, ignoring case, and skips the empty one, so "Rock", "rock",
  // "Jazz" and "" give two entries, Jazz first. Which spelling of rock is kept is not pinned,
  // hence toLower.
  options.Button(4, QStringLiteral("Learn From Data File"))->click();
  const QStringList learned = Texts(options.GenresCheckListBox);
  ASSERT_EQ(learned.size(), 2);
  EXPECT_EQ(learned[0], QStringLiteral("Jazz"));
  EXPECT_EQ(learned[1].toLower(), QStringLiteral("rock"));
  EXPECT_TRUE(AllChecked(options.GenresCheckListBox));
}

TEST_F(OptionsDialogTest, TheEditorsCancelLeavesTheListAlone) {
  MainWindow window(Setup());
  OptionsDialog options(window);
  const int genres = options.GenresCheckListBox->count();
  ASSERT_GT(genres, 100);
  QString caption;
  // Queued before the click so that it runs inside the editor's modal loop; it empties the
  // editor's list and then cancels.
  QTimer::singleShot(0, &options, [&] {
    auto* editor = options.findChild<StringListEditor*>();
    ASSERT_NE(editor, nullptr);
    caption = editor->windowTitle();
    editor->List()->selectAll();
    editor->DeleteButton->click();
    EXPECT_EQ(editor->List()->count(), 0);
    editor->reject();
  });
  options.Button(4, QStringLiteral("Edit..."))->click();
  EXPECT_EQ(caption, QStringLiteral("Genres Editor"));
  // After Cancel, the dialog's genre count is what it was before the editor opened.
  EXPECT_EQ(options.GenresCheckListBox->count(), genres);
}

TEST_F(OptionsDialogTest, DataFileListShowsItsSourceAndOpensIt) {
  MainWindow window(Setup());
  OptionsDialog options(window);
  QStringList opened;
  // Replaced so that a double-click records the source instead of opening it.
  options.OpenSource = [&](const QString& source) { opened << source; };
  QListWidget* list = options.UpdateDataFilesCheckListBox;
  ASSERT_GT(list->count(), 0);
  // Action 0 needs a selected entry, action 2 is off while every entry is checked, and action 3 is
  // on.
  QMenu* menu = options.CheckListMenu(list);
  EXPECT_FALSE(menu->actions()[0]->isEnabled());  // nothing selected yet
  EXPECT_FALSE(menu->actions()[2]->isEnabled());  // all checked already
  EXPECT_TRUE(menu->actions()[3]->isEnabled());

  list->setCurrentRow(0);
  // The click signal is emitted by hand after setting the current row, because setCurrentRow alone
  // does not emit itemClicked.
  emit list->itemClicked(list->item(0));
  const QString data =
      window.Core().DataFiles.UpdateDataFilesKelFlatFile.GetValueData(list->item(0)->text());
  // The tooltip is the part of the entry's data before the first "|"; for data "x|y" it is "x".
  EXPECT_EQ(list->toolTip(), data.section(u'|', 0, 0));
  emit list->itemDoubleClicked(list->item(0));
  EXPECT_EQ(opened, QStringList({data.section(u'|', 0, 0)}));

  // The menu is built again after the selection, and its first action is now the default.
  menu = options.CheckListMenu(list);
  EXPECT_EQ(menu->defaultAction(), menu->actions()[0]);
  menu->actions()[3]->trigger();  // Uncheck All
  EXPECT_FALSE(AnyChecked(list));
}

TEST_F(OptionsDialogTest, PathFieldsAskForAFolder) {
  MainWindow window(Setup());
  window.SetPrompt(&FPrompt);
  OptionsDialog options(window);
  // One folder answer is queued: the first press of the field's button takes it, and the second
  // finds none left, which counts as a cancelled picker.
  FPrompt.Folders << QStringLiteral("/opt/mp3val");
  options.MP3valPathButtonedEdit->actions().constFirst()->trigger();
  EXPECT_EQ(options.MP3valPathButtonedEdit->text(), QStringLiteral("/opt/mp3val"));
  // A cancelled picker leaves the text.
  options.MP3valPathButtonedEdit->actions().constFirst()->trigger();
  EXPECT_EQ(options.MP3valPathButtonedEdit->text(), QStringLiteral("/opt/mp3val"));
}

TEST_F(OptionsDialogTest, TheCommandLineOpensFilesAndTheFirstFolder) {
  Song("First/a.mp3", "A", "One");
  Song("Second/b.mp3", "B", "Two");
  const QString single = Song("Loose/c.mp3", "C", "Three");
  struct Case {
    const char* Name;
    QStringList Arguments;
    QStringList Locations;
  };
  // A shortcut file pointing at the First folder, which the command line follows like the folder
  // itself.
  const QString link = FHome.Write("music.lnk", MakeLink(FMusic.Path("First").toUtf8(), ""));
  // Each case lists its arguments and the row locations expected after them, in row order.
  const Case cases[] = {
      {"shortcut to a folder", {link}, {FMusic.Path("First")}},
      {"two folders browse only the first",
       {FMusic.Path("First"), FMusic.Path("Second")},
       {FMusic.Path("First")}},
      {"a missing mp3 is ignored", {FMusic.Path("gone.mp3"), single}, {FMusic.Path("Loose")}},
      // Browsing starts a new list, so the file opened before it is gone again.
      {"a file then a folder",
       {single, FMusic.Path("Second"), FMusic.Path("First")},
       {FMusic.Path("Second")}},
      {"two files",
       {single, FMusic.Path("First/a.mp3")},
       {FMusic.Path("Loose"), FMusic.Path("First")}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    // A fresh window for each case, so no list carries over from the case before.
    MainWindow window(Setup());
    OptionsDialog options(window);
    options.HandleCommandLine(c.Arguments);
    QStringList locations;
    for (qsizetype row = 0; row < window.Core().State.Rows.Count(); ++row)
      locations << RowLocation(window, int(row));
    EXPECT_EQ(locations, c.Locations) << c.Name;
    // The status line starts with the row count, for example "2 file(s) - " in the two-files case.
    EXPECT_TRUE(
        window.StatusText().startsWith(QStringLiteral("%1 file(s) - ").arg(c.Locations.size())))
        << c.Name;
  }
}

}  // namespace
