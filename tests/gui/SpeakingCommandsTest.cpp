// Commands that used to do nothing without a word now say what they could not do, and the
// dialogs say what they are about.
#include "components/InstallPaths.h"
#include "dialogs/OptionsDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/StringListEditor.h"
#include "editing/BulkEdit.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"
#include "mainwindow/KelListView.h"
#include "mainwindow/MainWindow.h"
#include "options/CheckLists.h"

#include "WindowTestBase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Stands for the desktop's handler of a URL scheme, and keeps what it was asked to open.
class TOpenRecorder : public QObject {
  Q_OBJECT

 public:
  // Registers this object as the handler for the scheme, so QDesktopServices::openUrl calls the
  // Open slot, found by name, instead of the desktop.
  explicit TOpenRecorder(const QString& scheme) : FScheme(scheme) {
    QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  // Unregisters on destruction, so opens after the recorder's scope go to the platform again.
  ~TOpenRecorder() override { QDesktopServices::unsetUrlHandler(FScheme); }
  // The URLs passed to Open, in call order.
  QList<QUrl> Opened;

 public slots:
  void Open(const QUrl& url) { Opened << url; }

 private:
  QString FScheme;
};

class SpeakingCommandsTest : public TWindowTestBase {
 protected:
  // The window is built once per test; the prompt records what commands tell the user, and the
  // write lock file sits in the test's home folder.
  SpeakingCommandsTest() {
    FWindow = std::make_unique<MainWindow>(Setup());
    FWindow->SetPrompt(&FPrompt);
    FWindow->Core().BulkEditor.WriteLockFile = FHome.Path("write.lock");
  }
  MainWindow& Window() { return *FWindow; }
  // The popup action with exactly this caption, or nullptr if there is none.
  QAction* PopupEntry(const QString& caption) {
    for (QAction* action : Window().ListPopupMenu()->actions())
      if (action->text() == caption) return action;
    return nullptr;
  }
  // The menu bar's entry of that caption (without "&" and "...").
  QAction* MenuEntry(const QString& menu, const QString& caption) {
    // Menu titles are compared without "&", and entries without "&" and "...", so a caption
    // written as "&Release Notes..." matches "Release Notes".
    for (QAction* top : Window().menuBar()->actions()) {
      if (QString(top->text()).remove(u'&') != menu) continue;
      for (QAction* action : top->menu()->actions())
        if (QString(action->text()).remove(u'&').remove(QStringLiteral("...")) == caption)
          return action;
    }
    return nullptr;
  }
  // The index of the row whose caption equals the name, or -1 if none does.
  int RowOf(const QString& name) {
    for (int i = 0; i < Window().Core().State.Rows.Count(); ++i)
      if (RowCaption(*Window().Core().State.Rows.At(i)) == name) return i;
    return -1;
  }
  std::unique_ptr<MainWindow> FWindow;
};

TEST_F(SpeakingCommandsTest, ReleaseNotesOpenFromBesideTheProgramOrSayWhatIsMissing) {
  // Both candidate paths are derived from the program's path; neither exists here, so the first
  // trigger must name both in its message.
  const QStringList candidates = ReleaseNotesCandidates(QCoreApplication::applicationFilePath());
  ASSERT_EQ(candidates.size(), 2);
  for (const QString& candidate : candidates) ASSERT_FALSE(QFileInfo::exists(candidate));
  QAction* notes = MenuEntry("Help", "Release Notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->shortcut(), QKeySequence(Qt::Key_F1));

  notes->trigger();
  EXPECT_EQ(
      FPrompt.Texts,
      QStringList{QStringLiteral("The release notes are missing: there is no \"%1\" and no \"%2\".")
                      .arg(candidates[0], candidates[1])});

  FPrompt.Texts.clear();
  QFile beside(candidates[0]);
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  // Creates the first candidate, so the command has a file to open.
  beside.write("sonarium (0.1.0) unstable; urgency=medium\n");
  beside.close();
  {
    // While the recorder handles file URLs, the notes open as a file URL and the user is told
    // nothing.
    TOpenRecorder desktop(QStringLiteral("file"));
    notes->trigger();
    EXPECT_EQ(desktop.Opened, QList<QUrl>{QUrl::fromLocalFile(candidates[0])});
    EXPECT_TRUE(FPrompt.Texts.isEmpty()) << FPrompt.Texts.join('\n').toStdString();
  }
  // Without a program for text files (as on the offscreen platform) the user learns where
  // the notes are.
  notes->trigger();
  // Removed only after the trigger, so the message below names a file that existed but that no
  // program opens.
  beside.remove();
  EXPECT_EQ(FPrompt.Texts,
            QStringList{QStringLiteral("No program opens text files here.\rThe release notes are "
                                       "in \"%1\".")
                            .arg(candidates[0])});
}

TEST(ReleaseNotes, TheBuildFolderHoldsThemBesideTheProgram) {
  // The macro holds the built program's path; its first candidate must exist in the build folder
  // and start with the package line.
  const QStringList candidates = ReleaseNotesCandidates(QStringLiteral(SONARIUM_PROGRAM));
  ASSERT_FALSE(candidates.isEmpty());
  QFile notes(candidates.first());
  ASSERT_TRUE(notes.open(QIODevice::ReadOnly)) << candidates.first().toStdString();
  EXPECT_TRUE(notes.readLine().startsWith("sonarium (")) << "written as a Debian changelog";
  // Installed, they lie in the prefix's data folder.
  EXPECT_EQ(ReleaseNotesCandidates(QStringLiteral("/opt/x/bin/sonarium")).value(1),
            QStringLiteral("/opt/x/share/sonarium/release-notes.txt"));
}

TEST_F(SpeakingCommandsTest, EmbedCoverArtTakesFrontPngAndNamesTheFilesLeftWithoutACover) {
  const QString withPng = Song("One/a.mp3", "Band", "A");
  // front.png is taken as the cover and back.png is not; Two has no picture at all.
  FMusic.Write("One/front.png", "png bytes");
  FMusic.Write("One/back.png", "not a cover name");
  const QString bare = Song("Two/b.mp3", "Band", "B");
  Window().BrowseMP3Folder(FMusic.Path("."));
  ASSERT_EQ(Window().Core().State.Rows.Count(), 2);
  Window().List().selectAll();
  QAction* embed = PopupEntry("Embed Cover Art");
  ASSERT_TRUE(embed && embed->isEnabled());
  embed->trigger();

  // Only the file in Two fails; its line is its path, then ": ", then the kNoPictureBeside reason.
  EXPECT_EQ(FPrompt.FailureCaptions, QStringList{"These files could not be given a cover:"});
  EXPECT_EQ(FPrompt.FailureLines,
            QStringList{bare + QStringLiteral(": ") + QString::fromLatin1(kNoPictureBeside)});
  EXPECT_EQ(ColumnText(*Window().Core().State.Rows.At(RowOf("a.mp3")), TColumnId::CoverArt),
            QStringLiteral("Yes (image/png)"));
  EXPECT_EQ(ColumnText(*Window().Core().State.Rows.At(RowOf("b.mp3")), TColumnId::CoverArt),
            QStringLiteral("No"));
  // The file now holds exactly front.png's bytes as its front cover, although the column reported
  // image/png for bytes that are not PNG data.
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(withPng);
  EXPECT_EQ(tag.Images().Picture(ptCoverFront), "png bytes");
}

TEST_F(SpeakingCommandsTest, ExploreSaysWhenNoProgramOpensFolders) {
  Song("Album/a.mp3", "Band", "A");
  Window().BrowseMP3Folder(FMusic.Path("Album"));
  Window().List().SelectRow(0);
  // cleanPath normalises the folder's path so it compares equal to the URL the command opens.
  const QString folder = QDir::cleanPath(FMusic.Path("Album"));
  {
    TOpenRecorder desktop(QStringLiteral("file"));
    PopupEntry("Explore")->trigger();
    EXPECT_EQ(desktop.Opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    EXPECT_TRUE(FPrompt.Texts.isEmpty());
  }
  // Outside the recorder's scope no handler takes the folder, so the user is told where the file
  // is.
  PopupEntry("Explore")->trigger();
  EXPECT_EQ(
      FPrompt.Texts,
      QStringList{
          QStringLiteral("No program opens folders here.\rThe file is in \"%1\".").arg(folder)});
}

TEST_F(SpeakingCommandsTest, TheProxyButtonSaysWhenTheEnvironmentHasNone) {
  // Saves both variables so they can be put back at the end, since each case overwrites them.
  const QByteArray lower = qgetenv("http_proxy"), upper = qgetenv("HTTP_PROXY");
  struct TCase {
    const char* Value;
    bool Told;
    QString Address, Port;
  };
  for (const TCase& c :
       {TCase{"", true, "", "80"}, TCase{"http://gw:3128/", false, "gw", "3128"}}) {
    // HTTP_PROXY is cleared so that only the lowercase variable decides each case.
    qunsetenv("HTTP_PROXY");
    qputenv("http_proxy", c.Value);
    FPrompt.Texts.clear();
    OptionsDialog options(Window());
    options.ProxyAddressEdit->setText(QStringLiteral("old"));
    options.Button(7, QStringLiteral("IE"))->click();
    EXPECT_EQ(FPrompt.Texts.size(), c.Told ? 1 : 0) << c.Value;
    if (c.Told)
      EXPECT_EQ(FPrompt.Texts.value(0),
                "No proxy server is set in the environment (http_proxy or HTTP_PROXY).");
    EXPECT_EQ(options.UseProxyServerCheckBox->isChecked(), !c.Told);
    EXPECT_EQ(options.ProxyAddressEdit->text(), c.Address);
    EXPECT_EQ(options.ProxyPortEdit->text(), c.Port);
  }
  qputenv("http_proxy", lower);
  qputenv("HTTP_PROXY", upper);
}

TEST_F(SpeakingCommandsTest, TheFailureListWrapsLongReasonsInsteadOfCuttingThem) {
  const QString name = QStringLiteral(
      "a file name long enough to run far past the right edge of "
      "the failure dialog, and longer still.mp3");
  // Twenty lines of text with no MPEG audio, so the fix fails on this file with a reason that,
  // after the long path, runs past the dialog's width.
  FMusic.Write(name, QByteArray("not music, only words\n").repeated(20));
  MainWindow window(Setup());  // with the window's own dialogs
  window.Core().Fixer.WriteLockFile = FHome.Path("write.lock");
  window.Core().Options.ForceFixStateToEnabled = true;
  window.BrowseMP3Folder(FMusic.Path("."));
  int horizontalRange = -1, lines = 0, blocks = 0;
  bool seen = false;
  // The fix lets events run before its report comes up; look until it does.
  auto* poll = new QTimer(&window);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, &window, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    // Only a modal dialog holding a QPlainTextEdit named FailureList counts; any other modal
    // widget is skipped on this tick.
    auto* list = dialog ? dialog->findChild<QPlainTextEdit*>("FailureList") : nullptr;
    if (!list) return;
    poll->stop();
    seen = true;
    // Lets pending events run so the text is laid out before the scroll range and line counts are
    // read.
    QApplication::processEvents();
    // A maximum of 0 means there is no horizontal scrolling, so nothing lies beyond the right
    // edge.
    horizontalRange = list->horizontalScrollBar()->maximum();
    blocks = list->document()->blockCount();
    // Adds up each block's laid-out line count; a total above the block count means at least one
    // line wrapped.
    for (QTextBlock block = list->document()->begin(); block.isValid(); block = block.next())
      lines += block.layout()->lineCount();
    EXPECT_TRUE(list->toPlainText().contains(FMusic.Path(name) + ": no MPEG audio found"));
    dialog->close();
  });
  poll->start();
  window.Action("Fix")->trigger();
  // ASSERT ends the test if the report never came up while the fix ran.
  ASSERT_TRUE(seen);
  EXPECT_EQ(horizontalRange, 0) << "nothing hidden beyond the right edge";
  EXPECT_GT(lines, blocks) << "the reason goes on in a second line";
}

TEST_F(SpeakingCommandsTest, ThePropertiesDialogNamesItsFile) {
  Song("Some Band - Their Song.mp3", "Some Band", "Their Song");
  Window().BrowseMP3Folder(FMusic.Path("."));
  Window().List().SelectRow(0);
  QString title;
  // Queued before the trigger so it runs in the Properties dialog's modal loop; if some other
  // widget is modal, the title stays empty and the check fails.
  QTimer::singleShot(0, &Window(), [&] {
    auto* dialog = qobject_cast<PropertiesDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    title = dialog->windowTitle();
    dialog->reject();
  });
  PopupEntry("Properties")->trigger();
  EXPECT_EQ(title, QStringLiteral("Properties - Some Band - Their Song.mp3"));
}

TEST_F(SpeakingCommandsTest, TheSuffixesEditorShowsCheckBoxesAndKeepsTheTexts) {
  OptionsDialog options(Window());
  // Going in, (Live) is checked and (Demo) is not; the editor is expected to list them as (Demo),
  // then (Live).
  SetCheckListItems(options.SuffixesCheckListBox, {{"(Live)", true}, {"(Demo)", false}});
  QStringList texts;
  QList<Qt::CheckState> states;
  QString caption;
  QTimer::singleShot(0, &options, [&] {
    auto* editor = qobject_cast<StringListEditor*>(QApplication::activeModalWidget());
    if (!editor) return;
    caption = editor->windowTitle();
    QListWidget* list = editor->List();
    for (int i = 0; i < list->count(); ++i) {
      texts << list->item(i)->text();
      states << list->item(i)->checkState();
    }
    // The keyboard: Space on (Live) takes its check away.
    list->setCurrentRow(texts.indexOf("(Live)"));
    // Space on the current row, (Live), takes its check away.
    QTest::keyClick(list, Qt::Key_Space);
    // A new entry, typed in place, comes checked.
    QTest::mouseClick(editor->AddButton, Qt::LeftButton);
    // The line edit that Add opens in place inside the list; without it the lambda returns and the
    // checks below fail.
    auto* field = list->findChild<QLineEdit*>();
    if (!field) return;
    QTest::keyClicks(field, QStringLiteral("(Remix)"));
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();  // the typed text is taken over once the key is handled
    editor->accept();
  });
  options.Button(5, QStringLiteral("Edit..."))->click();
  EXPECT_EQ(caption, QStringLiteral("Suffixes Editor"));
  EXPECT_EQ(texts, QStringList({"(Demo)", "(Live)"})) << "no mark in front of a checked entry";
  EXPECT_EQ(states, QList<Qt::CheckState>({Qt::Unchecked, Qt::Checked}));
  // After OK the dialog holds three suffixes: (Live) now unchecked by the Space key, (Demo) still
  // unchecked, and the typed (Remix) checked.
  const QList<TCheckItem> items = CheckListItems(options.SuffixesCheckListBox);
  EXPECT_EQ(items.size(), 3);
  EXPECT_TRUE(items.contains(TCheckItem{"(Live)", false}));
  EXPECT_TRUE(items.contains(TCheckItem{"(Demo)", false}));
  EXPECT_TRUE(items.contains(TCheckItem{"(Remix)", true}));
}

}  // namespace

#include "SpeakingCommandsTest.moc"
