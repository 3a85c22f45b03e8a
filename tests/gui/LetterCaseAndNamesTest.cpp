// Letters beyond A to Z in Find and Lowercase Title, the names a fix gives, and the extension an
// export dialog gives a name, as the user reaches them in the window.
#include "dialogs/StatisticsDialog.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "prompts/QtUserPrompt.h"
#include "prompts/UserPrompt.h"

#include "WindowTestBase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the next modal dialog of type T as soon as it is up.
template <class T>
void OnNextModal(QObject* owner, const std::function<void(T*)>& act) {
  // OnNextModal polls every 10 ms instead of waiting for a signal. The dialog opens inside the
  // nested event loop that the caller's trigger starts, and the timer's timeout still runs there.
  // The timer is parented to owner, so a poll whose dialog never comes goes away with the owner.
  auto* poll = new QTimer(owner);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, owner, [poll, act] {
    T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    // If the active modal widget is of another type, or is not yet visible, the poll keeps
    // running. This is why a nested call can wait for a message box that comes up while a file
    // dialog is still open.
    if (!dialog || !dialog->isVisible()) return;
    // The poll stops before act runs, because act usually opens or closes modal dialogs that spin
    // their own loops, and a live poll would act a second time on the same dialog. deleteLater is
    // used because this runs inside the timer's own slot.
    poll->stop();
    poll->deleteLater();
    act(dialog);
  });
  poll->start();
}

// Each character goes as a key press with Key_unknown and the character as its text, so the widget
// inserts it as text, whatever the letter. This covers Cyrillic or accented letters that no key
// code names.
void Type(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
  }
}

// Press sends a key with no text, for moves such as stepping a combo box down one entry.
void Press(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

class LetterCaseAndNamesTest : public TWindowTestBase {
 protected:
  // Each test gets a fresh window from the base's Setup, with the recording prompt FPrompt, so
  // messages and failure lines are collected for the asserts.
  LetterCaseAndNamesTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    FWindow->SetPrompt(&FPrompt);
  }
  MainWindow& Window() { return *FWindow; }
  // PopupEntry matches the caption exactly and returns null when no entry has it, so callers
  // assert before they trigger.
  QAction* PopupEntry(const QString& caption) {
    for (QAction* action : Window().ListPopupMenu()->actions())
      if (action->text() == caption) return action;
    return nullptr;
  }
  // Selected gives an empty string unless exactly one row is selected, so a search that selects
  // nothing, or several rows, fails the comparison.
  QString Selected() {
    const QList<TListRow*> rows = Window().List().SelectedRows();
    return rows.size() == 1 ? RowCaption(*rows.first()) : QString();
  }
  // Tools > Find..., the text typed into the find dialog, Find Next clicked.
  void FindFromTheMenu(const QString& text) {
    // The find dialog is looked up as a child of the list right after the trigger, so it must
    // already be shown and not modal. A failed ASSERT here returns from this helper only.
    Window().Action("Find")->trigger();
    auto* dialog = Window().List().findChild<QDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    Type(edit, text);
    // Buttons are matched by caption. If none reads Find Next, nothing is searched and the test
    // sees the old selection.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == "Find Next") button->click();
  }
  // Title reads the file back with a fresh reader, so it reports what was written to disk, not
  // what the list row holds.
  static QString Title(const QString& path) {
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    return tag.Texts().Title();
  }

  std::unique_ptr<MainWindow> FWindow;
};

// Each case searches with letters in the other case from the stored text, and "JOGA" must also
// find "Jóga", so an accent does not block a match either. The Greek case is a lowercase prefix of
// an all-capitals artist.
TEST_F(LetterCaseAndNamesTest, FindIgnoresTheCaseOfEveryLetter) {
  Song("1.mp3", "Other", "Song");
  Song("2.mp3", QString::fromUtf8("Мумий Тролль"), QString::fromUtf8("Утекай"));
  Song("3.mp3", QString::fromUtf8("Björk"), QString::fromUtf8("Jóga"));
  Song("4.mp3", QString::fromUtf8("ΣΩΚΡΑΤΗΣ"), "x");
  Window().BrowseMP3Folder(FMusic.Path("."));
  const struct {
    const char* text;
    const char* row;
  } cases[] = {{"тролль", "2.mp3"}, {"УТЕКАЙ", "2.mp3"}, {"BJÖRK", "3.mp3"},
               {"björk", "3.mp3"},  {"JOGA", "3.mp3"},   {"σωκρ", "4.mp3"}};
  for (const auto& c : cases) {
    // The prompt texts are cleared on each pass, so the check that nothing was said covers this
    // search alone.
    FPrompt.Texts.clear();
    FindFromTheMenu(QString::fromUtf8(c.text));
    EXPECT_EQ(Selected(), QString::fromLatin1(c.row)) << c.text;
    EXPECT_TRUE(FPrompt.Texts.isEmpty()) << c.text;
  }
  // 2.mp3 is the only match. Once the menu search has selected it, F3 searches on from there, and
  // the message quotes the text as typed, in capitals.
  FindFromTheMenu(QString::fromUtf8("ТРОЛЛЬ"));
  Window().List().FindNext();  // F3
  EXPECT_EQ(FPrompt.Texts.last(), QString::fromUtf8("No more instances of \"ТРОЛЛЬ\" found."));
}

TEST_F(LetterCaseAndNamesTest, LowercaseTitleLowersEveryLetterThatHasASmallForm) {
  // The title mixes Cyrillic capitals, Greek with an accent, accented Latin, a two-letter ligature
  // character, and digits. The digits have no small form and must stay as they are.
  const QString path = Song("a.mp3", "Band", QString::fromUtf8("УТЕКАЙ Ώρα ÉTÉ Ǆ 1999"));
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().SelectRow(0);
  QAction* lowercase = PopupEntry("Lowercase Title");
  ASSERT_TRUE(lowercase && lowercase->isEnabled());
  // The Title column and the tag read back from disk must both hold the lowered text, so the
  // command writes the file and also updates the row.
  lowercase->trigger();
  const QString lowered = QString::fromUtf8("утекай ώρα été ǆ 1999");
  EXPECT_EQ(ColumnText(*Window().Core().State.Rows.At(0), TColumnId::Title), lowered);
  EXPECT_EQ(Title(path), lowered);
  EXPECT_TRUE(FPrompt.FailureLines.isEmpty());
}

TEST_F(LetterCaseAndNamesTest, AFixNeverGivesANameThatBeginsWithASeparator) {
  // With no artist, the expanded name must be the title alone. The check covers both the computed
  // column and the file that Fix actually renames.
  Window().Core().Options.MP3NameComputing = nmExpanded;
  Song("x.mp3", QString(), "No Tags At All");
  Window().BrowseMP3Folder(FMusic.Path("."));
  EXPECT_EQ(ColumnText(*Window().Core().State.Rows.At(0), TColumnId::ComputedMP3Name),
            "No Tags At All.mp3");
  Window().Action("Fix")->trigger();
  EXPECT_TRUE(QFile::exists(FMusic.Path("No Tags At All.mp3")));
  EXPECT_FALSE(QFile::exists(FMusic.Path("- No Tags At All.mp3")));
  EXPECT_TRUE(FPrompt.FailureLines.isEmpty());
}

TEST_F(LetterCaseAndNamesTest, ANameThatWouldBeEmptyOrHiddenIsReportedAndNotGiven) {
  // Each kept title would give a name that is blank, "." or "..", or one that starts with a dot.
  // Each must keep its file and be reported once. The good song beside them is still renamed.
  Window().Core().Options.MP3NameComputing = nmFolded;
  const QStringList kept = {Song("blank.mp3", "Band", "   "), Song("dot.mp3", "Band", "."),
                            Song("dots.mp3", "Band", ".."), Song("hidden.mp3", "Band", ".hack")};
  Song("f.mp3", "Band", "Fine");
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().Action("Fix")->trigger();
  EXPECT_TRUE(QFile::exists(FMusic.Path("Fine.mp3")));
  for (const QString& path : kept) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
  // QDir::Hidden is needed so that a renamed file starting with a dot would show up. The exact
  // list proves that no extra file was made.
  QStringList left = QDir(FMusic.Path(".")).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, QStringList({"Fine.mp3", "blank.mp3", "dot.mp3", "dots.mp3", "hidden.mp3"}));
  ASSERT_EQ(FPrompt.FailureLines.size(), kept.size());
  for (const QString& line : FPrompt.FailureLines)
    EXPECT_TRUE(line.endsWith("is empty or would hide the file; it keeps its name"))
        << line.toStdString();
  // The four files that kept their names still count as mismatches: five files, four mismatched.
  EXPECT_EQ(Window().StatusText(), QStringLiteral("5 file(s) - 4 mismatch(es)"));
}

// The real Qt prompt replaces the recorder so that a true QFileDialog comes up. The loop exports
// twice to the same typed name, so the second pass meets an existing file.
TEST_F(LetterCaseAndNamesTest, AnExportNameGetsTheExtensionOfTheChosenType) {
  Song("a.mp3", "Band", "One");
  Song("b.mp3", "Band", "Two");
  Window().BrowseMP3Folder(FMusic.Path("."));
  TQtUserPrompt prompt(&Window());
  Window().SetPrompt(&prompt);
  QString told;
  for (const char* typed : {"pl", "pl"}) {
    // The handler must be armed before Export is triggered, because the trigger does not return
    // until the dialog's loop has ended.
    OnNextModal<QFileDialog>(&Window(), [&](QFileDialog* dialog) {
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_TRUE(types && name);
      // CSV is the type offered first, and one Down key moves to M3U. The typed name has no
      // extension, so the saved file must take .m3u from the chosen type.
      EXPECT_EQ(types->currentText(), "CSV files (*.csv)");
      Press(types, Qt::Key_Down);
      EXPECT_EQ(types->currentText(), "M3U files (*.m3u)");
      Type(name, QString::fromLatin1(typed));
      // The second time the file is there: the question names the playlist.
      OnNextModal<QMessageBox>(&Window(), [&](QMessageBox* box) {
        told = box->text();
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
          OnNextModal<QMessageBox>(&Window(), [&](QMessageBox* done) {
            told += u'|' + done->text();
            done->accept();
          });
          yes->click();
        } else {
          box->accept();
        }
      });
      // Save is clicked only after the message-box handler is armed, since the click starts the
      // chain of boxes.
      dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
    });
    Window().Action("Export")->trigger();
  }
  // pl.m3u exists and pl.csv does not, so the extension came from the chosen type and not from the
  // first one offered.
  EXPECT_TRUE(TTestFolder::Read(FMusic.Path("pl.m3u")).startsWith("\xEF\xBB\xBF#EXTM3U"));
  EXPECT_FALSE(QFile::exists(FMusic.Path("pl.csv")));
  EXPECT_TRUE(told.startsWith("pl.m3u already exists")) << told.toStdString();
  EXPECT_TRUE(told.endsWith("|2 items have been exported.")) << told.toStdString();
  // FPrompt goes back in because the Qt prompt is a local that ends with this test.
  Window().SetPrompt(&FPrompt);
}

TEST_F(LetterCaseAndNamesTest, TheStatisticsExportStartsWithoutAName) {
  Song("a.mp3", "Band", "One");
  Window().BrowseMP3Folder(FMusic.Path("."));
  // A home without a documents folder, where the dialog used to take the folder's name for the
  // file's.
  const QByteArray home = qgetenv("HOME");
  // The old HOME is kept and put back as soon as Statistics returns, so the change does not reach
  // later tests.
  qputenv("HOME", FHome.Path("home").toUtf8());
  QDir().mkpath(FHome.Path("home"));
  TQtUserPrompt prompt(&Window());
  Window().SetPrompt(&prompt);
  // The marker tells a file dialog that never came up apart from one shown with an empty name.
  QString shownName = QStringLiteral("(not shown)");
  QString shownFolder;
  // The statistics dialog comes up modal first. Inside it, the file-dialog handler is armed before
  // Export... is triggered from the genre list's popup, and reject then closes statistics so that
  // the Statistics trigger returns.
  OnNextModal<StatisticsDialog>(&Window(), [&](StatisticsDialog* statistics) {
    OnNextModal<QFileDialog>(&Window(), [&](QFileDialog* dialog) {
      shownName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
      shownFolder = dialog->directory().absolutePath();
      Type(dialog->findChild<QLineEdit*>("fileNameEdit"), "genres");
      dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
    });
    QTreeWidget* genres = statistics->List(StatisticsDialog::tabGenres);
    genres->setCurrentItem(genres->topLevelItem(0));
    for (QAction* action : statistics->ListPopup(StatisticsDialog::tabGenres)->actions())
      if (action->text() == "Export...") action->trigger();
    statistics->reject();
  });
  Window().Action("Statistics")->trigger();
  qputenv("HOME", home);
  Window().SetPrompt(&FPrompt);
  // The name field must start empty and the folder must be the home itself. The CSV is then
  // written there under the typed name, "genres.csv".
  EXPECT_EQ(shownName, QString());
  EXPECT_EQ(shownFolder, QDir(FHome.Path("home")).absolutePath());
  EXPECT_TRUE(TTestFolder::Read(FHome.Path("home/genres.csv"))
                  .startsWith("\xEF\xBB\xBF\"Genre\",\"Tracks\""));
}

}  // namespace
