// The popup's quick edits and the Properties dialog, on the real window.
#include "dialogs/PropertiesDialog.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "options/CheckLists.h"
#include "prompts/UserPrompt.h"

#include "WindowTestBase.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fills an 8x8 RGB32 image with one colour and encodes it as PNG into memory through a QBuffer
// over the returned array, so two colours give two distinct byte strings that a test can compare
// against a tag's stored picture.
QByteArray PngBytes(QColor colour) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Each test gets a fresh real MainWindow built from the base's Setup, with every prompt routed to
// FPrompt so answers can be queued and messages read back afterwards.
class EditCommandsTest : public TWindowTestBase {
 protected:
  EditCommandsTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    FWindow->SetPrompt(&FPrompt);
    // The bulk editor and the Properties editor are both given one lock file path inside the
    // test's own home folder.
    FWindow->Core().BulkEditor.WriteLockFile = FHome.Path("write.lock");
    FWindow->Core().Properties.WriteLockFile = FHome.Path("write.lock");
  }
  MainWindow& Window() { return *FWindow; }
  // Matches on the action's exact text, so a caption must be spelled as the action holds it;
  // returns nullptr when no top-level popup entry matches.
  QAction* PopupEntry(const QString& caption) {
    for (QAction* action : Window().ListPopupMenu()->actions())
      if (action->text() == caption) return action;
    return nullptr;
  }
  // Looks inside the submenu of the popup entry named menu, so menu must name an entry that has a
  // submenu; returns nullptr when no child has that caption.
  QAction* SubEntry(const QString& menu, const QString& caption) {
    for (QAction* action : PopupEntry(menu)->menu()->actions())
      if (action->text() == caption) return action;
    return nullptr;
  }
  // Collects each submenu action's data rather than its text, in menu order; the data keeps an
  // option's raw text ("R&B Mix") while the text holds the escaped caption ("R&&B Mix").
  QStringList SubData(const QString& menu) {
    QStringList values;
    for (QAction* action : PopupEntry(menu)->menu()->actions()) values << action->data().toString();
    return values;
  }
  // Row i of the core's row list, the same rows the list view shows.
  TListRow* Row(int i) { return Window().Core().State.Rows.At(i); }
  // Runs inDialog once the Properties dialog is up; the test fails if it never comes.
  void WhenPropertiesOpen(const std::function<void(PropertiesDialog&)>& inDialog) {
    // Cleared first so that a dialog seen by an earlier call cannot make this one pass.
    FDialogSeen = false;
    // A zero-delay shot only runs once events are processed, which happens inside the dialog's own
    // modal loop; this must therefore be called before the action that opens the dialog.
    QTimer::singleShot(0, &Window(), [this, inDialog] {
      auto* dialog = qobject_cast<PropertiesDialog*>(QApplication::activeModalWidget());
      // When no Properties dialog is the active modal widget, the callback gives up and
      // FDialogSeen stays false, which the caller then checks.
      if (!dialog) return;
      FDialogSeen = true;
      inDialog(*dialog);
      // Closing the dialog ends its modal loop, letting the call that opened it return; it is
      // skipped when inDialog already closed it through OK or Cancel.
      if (dialog->isVisible()) dialog->reject();
    });
  }
  // Writes a tagged song, then stores picture as the front cover with MIME type image/png and
  // commits the ID3v2 tag back to the file.
  QString CoveredSong(const QString& name, const QByteArray& picture) {
    const QString path = Song(name, "Band", "Song");
    TMP3File file;
    TID3v2& tag = file.ID3v2();
    file.Open(path);
    tag.Images().SetPicture(ptCoverFront, picture, "image/png");
    file.CommitID3v2();
    return path;
  }
  std::unique_ptr<MainWindow> FWindow;
  bool FDialogSeen = false;
};

// The bulk entries need at least one selected row, while Properties needs exactly one: with no
// selection all are disabled, with one row all are enabled and Properties is the default entry,
// and with every row selected Properties is disabled again.
TEST_F(EditCommandsTest, PopupEntriesFollowTheSelection) {
  Song("a.mp3", "Band", "One");
  Song("b.mp3", "Band", "Two");
  Window().BrowseMP3Folder(FMusic.Path("."));
  const char* const bulk[] = {"Clear",           "Add Suffix To Title",
                              "Lowercase Title", "Replace [] By () In Title",
                              "Set Genre To",    "Embed Cover Art"};
  Window().List().clearSelection();
  for (const char* name : bulk) EXPECT_FALSE(PopupEntry(name)->isEnabled()) << name;
  EXPECT_FALSE(PopupEntry("Properties")->isEnabled());
  Window().List().SelectRow(0);
  for (const char* name : bulk) EXPECT_TRUE(PopupEntry(name)->isEnabled()) << name;
  EXPECT_TRUE(PopupEntry("Properties")->isEnabled());
  EXPECT_EQ(Window().ListPopupMenu()->defaultAction(), PopupEntry("Properties"));
  Window().List().selectAll();
  for (const char* name : bulk) EXPECT_TRUE(PopupEntry(name)->isEnabled()) << name;
  EXPECT_FALSE(PopupEntry("Properties")->isEnabled()) << "one file at a time";
}

// The submenus are read after the options change, so they reflect the checked items at the moment
// the popup is inspected; unchecked items are never offered.
TEST_F(EditCommandsTest, SubmenusAreRebuiltFromTheCheckedOptions) {
  Song("a.mp3", "Band", "Song");
  Window().BrowseMP3Folder(FMusic.Path("."));
  TOptionValues& options = Window().Core().Options;
  options.Suffixes = {{"(Live)", true}, {"(Demo)", false}, {"R&B Mix", true}};
  options.Genres = {{"Rock", false}, {"Pop", false}};
  EXPECT_EQ(SubData("Add Suffix To Title"), QStringList({"(Live)", "R&B Mix"}));
  EXPECT_TRUE(SubData("Set Genre To").isEmpty()) << "nothing checked, nothing offered";
  // The '&' in "R&B Mix" is doubled in the caption, so Qt shows it literally instead of turning
  // "B" into a keyboard accelerator.
  ASSERT_NE(SubEntry("Add Suffix To Title", "R&&B Mix"), nullptr) << "no accelerator made up";

  options.Suffixes = {};
  options.Genres = {{"Rock", true}, {"Pop", true}};
  EXPECT_TRUE(SubData("Add Suffix To Title").isEmpty());
  // Genres come out as "Pop", "Rock" although they were given Rock first, so this submenu is
  // sorted.
  EXPECT_EQ(SubData("Set Genre To"), QStringList({"Pop", "Rock"}));

  Window().List().SelectRow(0);
  // Choosing a genre changes both the list column and the file itself; reopening the file and
  // reading its content type proves the write reached disk.
  SubEntry("Set Genre To", "Rock")->trigger();
  EXPECT_EQ(ColumnText(*Row(0), TColumnId::Genre), "Rock");
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(FMusic.Path("a.mp3"));
  EXPECT_EQ(tag.Texts().ContentType(), QStringList({"Rock"}));
}

// Only row 1 is selected, so row 0 keeps "[One]" while row 1 goes from "[Two]" to "(Two)" and then
// to "(Two) (Live)", the suffix joined with a space; clearing the title suffix removes it again.
TEST_F(EditCommandsTest, QuickEditsWorkOnTheSelectedRowsOnly) {
  Song("a.mp3", "Band", "[One]");
  Song("b.mp3", "Band", "[Two]");
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().Core().Options.Suffixes = {{"(Live)", true}};
  Window().List().SelectRow(1);
  PopupEntry("Replace [] By () In Title")->trigger();
  SubEntry("Add Suffix To Title", "(Live)")->trigger();
  EXPECT_EQ(ColumnText(*Row(0), TColumnId::Title), "[One]");
  EXPECT_EQ(ColumnText(*Row(1), TColumnId::Title), "(Two) (Live)");
  SubEntry("Clear", "Title Suffix")->trigger();
  EXPECT_EQ(ColumnText(*Row(1), TColumnId::Title), "(Two)");
  EXPECT_TRUE(FPrompt.FailureCaptions.isEmpty());

  // c.mp3 holds plain text with no MPEG audio, so every write to it fails.
  FMusic.Write("c.mp3", QByteArray("no music here\n").repeated(10));
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().selectAll();
  PopupEntry("Lowercase Title")->trigger();
  // The failure is reported once, under a single caption with one line per failed file, while the
  // other selected rows are still changed ("[One]" becomes "[one]").
  EXPECT_EQ(FPrompt.FailureCaptions, QStringList({"These files could not be written:"}));
  EXPECT_EQ(FPrompt.FailureLines, QStringList({FMusic.Path("c.mp3") + ": no MPEG audio found"}));
  EXPECT_EQ(ColumnText(*Row(0), TColumnId::Title), "[one]");
  EXPECT_EQ(Window().List().SelectedRows().size(), 3) << "still selected for the next edit";
}

// The combo lists only the checked genres sorted without regard to case ("Blues,jazz,Rock",
// unchecked Pop left out), and its current text is the row's shown genre "Trip" even though that
// name is not in the list.
TEST_F(EditCommandsTest, PropertiesOpensOnEnterAndOnDoubleClickWithTheRowsValues) {
  Song("a.mp3", "Band", "Song");
  Window().Core().Options.Genres = {
      {"Rock", true}, {"jazz", true}, {"Blues", true}, {"Pop", false}};
  Window().show();
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().SelectRow(0);
  // Set on the row's shown data only, so "Trip" can reach the dialog from nowhere but the row.
  Row(0)->Data->Shown.Genre = "Trip";
  QStringList seen;
  const auto look = [&](PropertiesDialog& d) {
    QStringList items;
    for (int i = 0; i < d.GenreComboBox->count(); ++i) items << d.GenreComboBox->itemText(i);
    seen << d.ArtistEdit->text() << d.TitleEdit->text() << d.TrackNumberEdit->text()
         << d.GenreComboBox->currentText() << items.join(u',')
         << (d.focusWidget() == d.ArtistEdit ? "focus" : "no focus");
  };
  WhenPropertiesOpen(look);
  // Return sent straight to the list view opens Properties for the selected row.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&Window().List(), &enter);
  EXPECT_TRUE(FDialogSeen) << "Enter";
  EXPECT_EQ(seen, QStringList({"Band", "Song", "0", "Trip", "Blues,jazz,Rock", "focus"}));

  seen.clear();
  WhenPropertiesOpen(look);
  QWidget* viewport = Window().List().viewport();
  // Centre of row 0's first cell in viewport coordinates; the press comes before the double click,
  // as in a real double click.
  const QPoint at = Window().List().visualRect(Window().List().model()->index(0, 0)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QApplication::sendEvent(viewport, &doubleClick);
  EXPECT_TRUE(FDialogSeen) << "double click";
  EXPECT_EQ(seen.value(0), "Band");
}

// OK with an empty artist shows the message and keeps the dialog open; Cancel then drops the title
// change, so the file's bytes, the list column and the row's tag data all stay as they were.
TEST_F(EditCommandsTest, AnEmptyArtistIsRefusedAndCancelWritesNothing) {
  const QString path = Song("a.mp3", "Band", "Song");
  const QByteArray before = TTestFolder::Read(path);
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().SelectRow(0);
  bool stayedOpen = false;
  WhenPropertiesOpen([&](PropertiesDialog& d) {
    d.ArtistEdit->clear();
    d.TitleEdit->setText("Changed");
    d.OKButton->click();
    stayedOpen = d.isVisible();
    d.CancelButton->click();
  });
  // Opens the dialog modally and returns only once it is closed, so the callback queued above runs
  // inside this call.
  Window().onPropertiesSelected();
  EXPECT_TRUE(FDialogSeen);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(FPrompt.Texts, QStringList({"The artist value must be non-empty."}));
  EXPECT_EQ(TTestFolder::Read(path), before);
  EXPECT_EQ(ColumnText(*Row(0), TColumnId::Title), "Song");
  EXPECT_EQ(Row(0)->Data->MP3TagData.Title, "Song");
}

// The first round shows the stored red cover, then Clear followed by OK removes every picture
// frame and the column reads "No"; the second round assigns a PNG file and stores its bytes
// exactly as they are.
TEST_F(EditCommandsTest, ClearThenOKRemovesTheCoverAndAssignStoresAPng) {
  const QByteArray red = PngBytes(Qt::red);
  const QString path = CoveredSong("a.mp3", red);
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().SelectRow(0);
  ASSERT_EQ(ColumnText(*Row(0), TColumnId::CoverArt), "Yes (image/png)");
  bool shown = false;
  WhenPropertiesOpen([&](PropertiesDialog& d) {
    shown = d.HasPicture() && !d.CoverArtImage->pixmap().isNull();
    d.CoverArtClearButton->click();
    d.OKButton->click();
  });
  Window().onPropertiesSelected();
  EXPECT_TRUE(shown) << "the tag's picture is shown";
  EXPECT_EQ(ColumnText(*Row(0), TColumnId::CoverArt), "No");
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(path);
  EXPECT_EQ(tag.GetFrameCountFor(fiPicture), 0);
  // Closed before the same file object is reopened in the second half.
  file.Close();

  const QByteArray blue = PngBytes(Qt::blue);
  FPrompt.Files << FHome.Write("picture.png", blue);
  WhenPropertiesOpen([&](PropertiesDialog& d) {
    EXPECT_FALSE(d.HasPicture());
    d.CoverArtAssignButton->click();
    d.OKButton->click();
  });
  Window().onPropertiesSelected();
  // FMusic.Path(".") ends in "/.", and chopped(2) drops those two characters, leaving the song's
  // folder as the file dialog's start folder.
  EXPECT_EQ(FPrompt.Starts.value(0), FMusic.Path(".").chopped(2)) << "the file's folder";
  EXPECT_EQ(ColumnText(*Row(0), TColumnId::CoverArt), "Yes (image/png)");
  file.Open(path);
  EXPECT_EQ(tag.Images().Picture(ptCoverFront), blue) << "the file's own bytes";
  EXPECT_EQ(tag.Images().PictureMIMEType(ptCoverFront), "image/png");
}

// Built on its own without a window, so this checks only what the dialog sets up by itself: its
// labels, sizes, button texts, defaults and input limits.
TEST_F(EditCommandsTest, TheDialogsControlsLabelsAndRanges) {
  PropertiesDialog dialog(FPrompt);
  EXPECT_EQ(dialog.windowTitle(), "Properties");
  QStringList labels;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (!label->text().isEmpty()) labels << label->text();
  labels.sort();
  EXPECT_EQ(labels, QStringList({"Album Title :", "Artist :", "Comments :", "Genre :", "Title :",
                                 "Track Number :", "Year :"}));
  EXPECT_EQ(dialog.CoverArtGroupBox->title(), "Cover Art");
  EXPECT_EQ(dialog.CoverArtImage->size(), QSize(200, 200));
  EXPECT_EQ(dialog.CoverArtAssignButton->text(), "Assign...");
  EXPECT_EQ(dialog.CoverArtClearButton->text(), "Clear");
  EXPECT_TRUE(dialog.OKButton->isDefault());
  EXPECT_EQ(dialog.TrackNumberEdit->text(), "0");
  EXPECT_EQ(dialog.YearEdit->maxLength(), 4);
  EXPECT_TRUE(dialog.GenreComboBox->isEditable());
  for (QLineEdit* digits : {dialog.TrackNumberEdit, dialog.YearEdit}) {
    QString typed = "12a";
    int at = 3;
    // Both digit fields reject letters but accept an empty value, so the user can clear a field.
    EXPECT_EQ(digits->validator()->validate(typed, at), QValidator::Invalid);
    typed = "";
    EXPECT_NE(digits->validator()->validate(typed, at), QValidator::Invalid) << "may be emptied";
  }
  // Two steps up from 999 end at "1000", and one step down from 0 stays at "0", so the up-down is
  // held to the range 0 to 1000.
  dialog.TrackNumberUpDown->SetPosition(999);
  dialog.TrackNumberUpDown->Step(1);
  dialog.TrackNumberUpDown->Step(1);
  EXPECT_EQ(dialog.TrackNumberEdit->text(), "1000");
  dialog.TrackNumberUpDown->SetPosition(0);
  dialog.TrackNumberUpDown->Step(-1);
  EXPECT_EQ(dialog.TrackNumberEdit->text(), "0");
}

}  // namespace
