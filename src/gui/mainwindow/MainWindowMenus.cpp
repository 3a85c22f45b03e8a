// The main window's actions, menus, tool bar and list popup, and the state they
// show.

#include "mainwindow/MainWindow.h"

#include "SonariumVersion.h"
#include "catalogue/RowDisplay.h"
#include "editing/BulkEdit.h"
#include "editing/Undo.h"
#include "mainwindow/CommandRunner.h"
#include "mainwindow/HistoryMenus.h"
#include "mainwindow/KelListView.h"
#include "options/CheckLists.h"
#include "prompts/UserPrompt.h"
#include "tools/ToolCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyle>
#include <QToolBar>

namespace {

// Caption, shortcut, enabled at start.
struct TCommand {
  // Becomes the action's object name, which Action() looks it up by, and its tool tip, so each
  // name has to be unique and exactly match every name used elsewhere in this file.
  const char* Name;
  // The text shown in menus; the letter after "&" is the accelerator.
  const char* MenuCaption;
  // An empty sequence means no shortcut; CreateActions later replaces Redo's single shortcut with
  // two.
  QKeySequence Shortcut;
  // Only the state at start: UpdateStatusBar and UpdateUndoAction later set the actions they
  // handle from the rows, the tools and the journal.
  bool Enabled;
};

// CreateActions makes one action per entry, in this order. Action() returns null for a name
// missing here, and its callers use the result directly, so every name in kIcons, kBlockedByTools,
// the menus and the tool bar must appear in this table.
const TCommand kCommands[] = {
    {"Browse", "&Browse...", {}, true},
    {"Open", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), true},
    {"Export", "&Export...", {}, false},
    {"Exit", "E&xit", {}, true},
    {"Undo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
    {"Redo", "&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false},
    {"Find", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), false},
    {"Fix", "F&ix", {}, false},
    {"Refresh", "&Refresh", QKeySequence(Qt::Key_F5), false},
    {"Check Files", "&Check Files", {}, false},
    {"MP3val", "MP3&val", {}, false},
    {"MP3Gain", "MP3&Gain", {}, false},
    {"Mp3tag", "Mp3&tag", {}, false},
    {"Statistics", "&Statistics", {}, false},
    {"Update Data Files", "&Update Data Files...", QKeySequence(Qt::CTRL | Qt::Key_U), true},
    {"Options", "&Options...", {}, true},
    {"Release Notes", "&Release Notes", QKeySequence(Qt::Key_F1), true},
    {"Check for Updates", "&Check for Updates...", QKeySequence(Qt::Key_F9), true},
    {"About", "&About...", {}, true},
};

// Tool bar pictures from the platform's style, so the bar matches the desktop's
// theme.
const std::pair<const char*, QStyle::StandardPixmap> kIcons[] = {
    {"Browse", QStyle::SP_DirOpenIcon},
    {"Open", QStyle::SP_FileIcon},
    {"Export", QStyle::SP_DialogSaveButton},
    {"Find", QStyle::SP_FileDialogContentsView},
    {"Fix", QStyle::SP_DialogApplyButton},
    {"Refresh", QStyle::SP_BrowserReload},
    {"MP3val", QStyle::SP_DriveHDIcon},
    {"MP3Gain", QStyle::SP_MediaVolume},
    {"Mp3tag", QStyle::SP_FileDialogDetailedView},
    {"Statistics", QStyle::SP_FileDialogInfoView},
    {"Update Data Files", QStyle::SP_ArrowDown},
    {"Options", QStyle::SP_ComputerIcon},
    {"About", QStyle::SP_MessageBoxInformation},
    {"Exit", QStyle::SP_DialogCloseButton},
};

// Kept disabled while an outside tool runs, so no two runs and no write overlap
// it.
const char* const kBlockedByTools[] = {"Fix", "MP3val", "MP3Gain", "Mp3tag", "Check Files"};
// The popup's counterpart, applied last in UpdatePopupMenu. Refresh, Explore and Select Damaged
// Rows stay usable while a tool runs. A name missing from kPopupItems is skipped silently, because
// enable() checks the pointer.
const char* const kPopupBlockedByTools[] = {"Properties",
                                            "Fix",
                                            "Check Files",
                                            "MP3val",
                                            "Mp3tag",
                                            "Clear",
                                            "Add Suffix To Title",
                                            "Lowercase Title",
                                            "Replace [] By () In Title",
                                            "Set Genre To",
                                            "Embed Cover Art"};

// The popup's entries in order; an empty one is a separator.
const char* const kPopupItems[] = {"Properties",
                                   "",
                                   "Fix",
                                   "Refresh",
                                   "",
                                   "Explore",
                                   "",
                                   "Check Files",
                                   "Select Damaged Rows",
                                   "MP3val",
                                   "",
                                   "Mp3tag",
                                   "",
                                   "Clear",
                                   "",
                                   "Add Suffix To Title",
                                   "Lowercase Title",
                                   "Replace [] By () In Title",
                                   "",
                                   "Set Genre To",
                                   "",
                                   "Embed Cover Art"};

// These three entries become submenus in CreatePopupMenu. Clear gets fixed items in
// ConnectPopupMenu; the other two are refilled by UpdatePopupMenu each time the popup opens.
bool IsPopupSubmenu(const QString& item) {
  return item == u"Clear" || item == u"Add Suffix To Title" || item == u"Set Genre To";
}

// True only when a regular file with exactly this name, with no extension added, exists in the
// folder. A slash is added unless one is there already, so "C:/Tools" and "mp3val" give
// "C:/Tools/mp3val".
bool ToolExists(const QString& folder, const char* program) {
  const QString slashed = folder.endsWith(u'/') ? folder : folder + u'/';
  return QFileInfo(slashed + QLatin1String(program)).isFile();
}

// A caption that shows the value as it is: "&" would otherwise mark an
// accelerator.
QString PlainCaption(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

// Long submenus (two hundred genres) scroll in one column instead of covering
// the screen.
class TScrollingMenuStyle : public QProxyStyle {
 public:
  // Only SH_Menu_Scrollable is changed, answered with 1 so the menu scrolls; every other hint
  // comes from the proxied style.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

// Only the window's direct children are searched. The popup's actions are children of FPopup or
// its submenus and are not found here; they live in FPopupActions. The unnamed Find Next action
// matches no name.
QAction* MainWindow::Action(const QString& name) const {
  return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

// Both history menus belong to the HistoryMenus object; CreateToolBar also opens them on a right
// click of the Browse and Open buttons.
QMenu* MainWindow::BrowseHistoryMenu() const { return FHistory->Browse(); }

QMenu* MainWindow::OpenHistoryMenu() const { return FHistory->Open(); }

// Must run before ConnectActions, CreateMenus and CreateToolBar, which all find the actions by
// name. Each action is parented to the window, so Qt deletes it with the window, and it is a
// direct child for Action().
void MainWindow::CreateActions() {
  for (const TCommand& command : kCommands) {
    auto* action = new QAction(QString::fromUtf8(command.MenuCaption), this);
    action->setObjectName(QString::fromUtf8(command.Name));
    action->setToolTip(QString::fromUtf8(command.Name));
    action->setShortcut(command.Shortcut);
    action->setEnabled(command.Enabled);
  }
  // Check Files, Undo, Redo, Release Notes and Check for Updates get no icon, since they are not
  // in kIcons.
  for (const auto& [name, icon] : kIcons)
    Action(QString::fromUtf8(name))->setIcon(style()->standardIcon(icon));
  // setShortcuts replaces the whole list, so Ctrl+Shift+Z from the table is given again beside
  // Ctrl+Y.
  Action("Redo")->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  ConnectActions();
  // F3 repeats the last search. The action is on no menu, so addAction on the window is what makes
  // its shortcut work anywhere in the window.
  auto* findNext = new QAction(this);
  findNext->setShortcut(QKeySequence(Qt::Key_F3));
  connect(findNext, &QAction::triggered, this, [this] {
    // Nothing is searched in an empty list.
    if (FList->Model().rowCount() > 0) FList->FindNext();
  });
  addAction(findNext);
}

void MainWindow::ConnectActions() {
  connect(Action("Browse"), &QAction::triggered, this, &MainWindow::onBrowse);
  connect(Action("Open"), &QAction::triggered, this, &MainWindow::onOpen);
  // close() sends a close event, so Exit goes through closeEvent just like the title bar's close
  // button.
  connect(Action("Exit"), &QAction::triggered, this, &QWidget::close);
  connect(Action("Undo"), &QAction::triggered, this, &MainWindow::onUndo);
  connect(Action("Redo"), &QAction::triggered, this, &MainWindow::onRedo);
  connect(Action("Find"), &QAction::triggered, this, [this] { FList->Find(); });
  connect(Action("Fix"), &QAction::triggered, this, &MainWindow::onFixAll);
  connect(Action("Refresh"), &QAction::triggered, this, &MainWindow::onRefreshAll);
  connect(Action("Check Files"), &QAction::triggered, this, &MainWindow::onCheckFiles);
  connect(Action("Options"), &QAction::triggered, this, &MainWindow::onOptions);
  connect(Action("MP3val"), &QAction::triggered, this, &MainWindow::onMP3val);
  connect(Action("MP3Gain"), &QAction::triggered, this, &MainWindow::onMP3Gain);
  connect(Action("Mp3tag"), &QAction::triggered, this, &MainWindow::onMp3tag);
  connect(Action("Update Data Files"), &QAction::triggered, this, &MainWindow::onUpdateDataFiles);
  connect(Action("Check for Updates"), &QAction::triggered, this, &MainWindow::onCheckForUpdates);
  connect(Action("Export"), &QAction::triggered, this, &MainWindow::onExport);
  connect(Action("Statistics"), &QAction::triggered, this, &MainWindow::onStatistics);
  connect(Action("About"), &QAction::triggered, this, [this] {
    // Goes through Prompt(), so a prompt set with SetPrompt receives the box instead of the
    // screen.
    Prompt().MessageBox(pkInformation, QStringLiteral("About Sonarium"),
                        QStringLiteral("Sonarium %1\nKeeps a personal MP3 library in order.")
                            .arg(QString::fromLatin1(kSonariumVersion)),
                        pbOK);
  });
  connect(Action("Release Notes"), &QAction::triggered, this, &MainWindow::onReleaseNotes);
}

// The menus hold the same QAction objects as the tool bar, so enabling or disabling one action
// changes both places.
void MainWindow::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addActions({Action("Browse"), Action("Open")});
  file->addSeparator();
  file->addAction(Action("Export"));
  file->addSeparator();
  file->addAction(Action("Exit"));
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("EditMenu"));
  edit->addActions({Action("Undo"), Action("Redo")});
  edit->addSeparator();
  QMenu* history = edit->addMenu(QStringLiteral("&History"));
  history->setObjectName(QStringLiteral("HistoryMenu"));
  // Another run may have written files since the menu was last shown.
  connect(edit, &QMenu::aboutToShow, this, &MainWindow::UpdateUndoAction);
  // The history is rebuilt each time the submenu opens, from the journal as it is at that moment.
  connect(history, &QMenu::aboutToShow, this, [this, history] { FillHistoryMenu(history); });
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->addAction(Action("Find"));
  tools->addSeparator();
  tools->addActions({Action("Fix"), Action("Refresh")});
  tools->addSeparator();
  tools->addAction(Action("Check Files"));
  tools->addActions({Action("MP3val"), Action("MP3Gain"), Action("Mp3tag")});
  tools->addSeparator();
  tools->addAction(Action("Statistics"));
  tools->addSeparator();
  tools->addAction(Action("Update Data Files"));
  tools->addSeparator();
  tools->addAction(Action("Options"));
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addActions({Action("Release Notes"), Action("Check for Updates")});
  help->addSeparator();
  help->addAction(Action("About"));
}

// The toolbar shows the same actions in groups, in the order of the list below.
void MainWindow::CreateToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Tools"));
  bar->setObjectName(QStringLiteral("ToolBar"));
  const QStringList groups[] = {{"Browse", "Open"},
                                {"Export"},
                                {"Find"},
                                {"Fix", "Refresh"},
                                {"MP3val", "MP3Gain", "Mp3tag"},
                                {"Statistics"},
                                {"Update Data Files"},
                                {"Options"},
                                {"About", "Exit"}};
  for (const QStringList& group : groups) {
    // The bar is empty only before the first group, so each later group starts with a separator;
    // for example, Export follows Browse and Open after one.
    if (!bar->actions().isEmpty()) bar->addSeparator();
    for (const QString& name : group) {
      bar->addAction(Action(name));
      // widgetForAction returns the button created for the action just added, and its tool tip is
      // set to the plain name.
      bar->widgetForAction(Action(name))->setToolTip(name);
    }
  }
  // The history menus come up on a right click of their buttons.
  for (const auto& [name, menu] : {std::pair{QStringLiteral("Browse"), FHistory->Browse()},
                                   std::pair{QStringLiteral("Open"), FHistory->Open()}}) {
    // With CustomContextMenu the button emits customContextMenuRequested on a right click, while a
    // left click still triggers the action. The point is in button coordinates, so it is mapped to
    // the screen before popup().
    QWidget* button = bar->widgetForAction(Action(name));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this,
            [button, menu](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
  }
}

// Each non-separator entry is stored in FPopupActions under its caption, which is also its object
// name. This must happen before ConnectPopupMenu, which looks the entries up in that hash.
void MainWindow::CreatePopupMenu() {
  FPopup = new QMenu(this);
  for (const char* name : kPopupItems) {
    const QString item = QString::fromLatin1(name);
    if (item.isEmpty()) {
      FPopup->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (IsPopupSubmenu(item)) {
      // setStyle does not take ownership, so the style is parented to the submenu and deleted with
      // it.
      QMenu* sub = FPopup->addMenu(item);
      auto* style = new TScrollingMenuStyle;
      style->setParent(sub);
      sub->setStyle(style);
      // For a submenu the stored action is its menuAction(), so disabling it disables the whole
      // submenu.
      action = sub->menuAction();
    } else {
      action = FPopup->addAction(item);
    }
    action->setObjectName(item);
    FPopupActions.insert(item, action);
  }
  // Properties leads kPopupItems, so first() is the default entry, and the bold font marks it
  // whatever the style draws.
  FPopup->setDefaultAction(FPopupActions.value("Properties"));
  FPopup->actions().first()->setFont([] {
    QFont bold;
    bold.setBold(true);
    return bold;
  }());
  ConnectPopupMenu();
  // UpdatePopupMenu runs before every popup so its state and submenus follow the current
  // selection. The item view reports the point in viewport coordinates, so the viewport maps it to
  // the screen.
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    UpdatePopupMenu();
    FPopup->popup(FList->viewport()->mapToGlobal(at));
  });
}

// The popup's own actions: the tool bar's of the same names work on every row.
void MainWindow::ConnectPopupMenu() {
  // Returns null for a name missing from kPopupItems, and the connections below dereference it.
  const auto entry = [this](const char* name) { return FPopupActions.value(QLatin1String(name)); };
  // Clear's items are fixed. Each one runs a bulk edit of its kind with an empty value.
  const std::pair<const char*, TBulkEditKind> clears[] = {{"Comments", bkClearComments},
                                                          {"Cover Art", bkClearCoverArt},
                                                          {"Genre", bkClearGenre},
                                                          {"Title Suffix", bkClearTitleSuffix},
                                                          {"Track Number", bkClearTrackNumber}};
  for (const auto& [caption, kind] : clears) {
    connect(entry("Clear")->menu()->addAction(QString::fromLatin1(caption)), &QAction::triggered,
            this, [this, kind = kind] {
              RunBulkEdit({kind, {}});
            });
  }
  // The entries change each time the popup opens; the one clicked carries its
  // value.
  for (const auto& [name, kind] : {std::pair{"Set Genre To", bkSetGenreTo},
                                   std::pair{"Add Suffix To Title", bkAddSuffixToTitle}}) {
    // The submenu's own triggered signal is used because its items are deleted and remade every
    // time the popup opens. The item's data holds the raw text: a genre "R&B" is shown as "R&&B"
    // but edits with "R&B".
    connect(entry(name)->menu(), &QMenu::triggered, this, [this, kind = kind](QAction* action) {
      RunBulkEdit({kind, action->data().toString()});
    });
  }
  connect(entry("Properties"), &QAction::triggered, this, &MainWindow::onPropertiesSelected);
  connect(entry("Lowercase Title"), &QAction::triggered, this, [this] {
    RunBulkEdit({bkLowercaseTitle, {}});
  });
  connect(entry("Replace [] By () In Title"), &QAction::triggered, this, [this] {
    RunBulkEdit({bkReplaceBrackets, {}});
  });
  connect(entry("Embed Cover Art"), &QAction::triggered, this, [this] {
    RunBulkEdit({bkEmbedCoverArt, {}});
  });
  connect(entry("Fix"), &QAction::triggered, this, &MainWindow::onFixSelected);
  connect(entry("Refresh"), &QAction::triggered, this, &MainWindow::onRefreshSelected);
  connect(entry("Mp3tag"), &QAction::triggered, this, &MainWindow::onMp3tagSelected);
  connect(entry("MP3val"), &QAction::triggered, this, &MainWindow::onMP3valSelected);
  connect(entry("Explore"), &QAction::triggered, this, &MainWindow::onExploreSelected);
  connect(entry("Check Files"), &QAction::triggered, this, &MainWindow::onCheckSelected);
  // The count that SelectDamagedRows returns is dropped by this connection.
  connect(entry("Select Damaged Rows"), &QAction::triggered, this, &MainWindow::SelectDamagedRows);
}

// Entries that act on one file need exactly one selected row; the rest need at least one.
void MainWindow::UpdatePopupMenu() {
  const int selected = static_cast<int>(FList->SelectedRows().size());
  auto enable = [this](const char* name, bool on) {
    if (QAction* action = FPopupActions.value(QLatin1String(name))) action->setEnabled(on);
  };
  enable("Properties", selected == 1);
  enable("Explore", selected == 1);
  enable("Mp3tag", selected == 1 && ToolExists(FCore->Options.MP3tagPath, "Mp3tag"));
  enable("MP3val", selected > 0 && ToolExists(FCore->Options.MP3valPath, "mp3val"));
  // Fix needs a selection, plus either mismatches in the state or the option that forces it on.
  enable("Fix", selected > 0 &&
                    (FCore->State.MismatchCount() > 0 || FCore->Options.ForceFixStateToEnabled));
  for (const char* name : {"Refresh", "Check Files", "Clear", "Add Suffix To Title",
                           "Lowercase Title", "Replace [] By () In Title", "Set Genre To",
                           "Embed Cover Art"})
    enable(name, selected > 0);
  // Depends on every row, not on the selection. The loop stops at the first damaged row.
  const TListRows& rows = FCore->State.Rows;
  bool damaged = false;
  for (qsizetype i = 0; i < rows.Count() && !damaged; ++i)
    damaged = rows.At(i)->Data && rows.At(i)->Data->Integrity.State == TIntegrityState::Damaged;
  enable("Select Damaged Rows", damaged);
  // The choices follow the checked entries of the option lists, shown as the
  // lists show them.
  auto fill = [this](const char* name, QList<TCheckItem> items) {
    QAction* action = FPopupActions.value(QLatin1String(name));
    if (!action || !action->menu()) return;
    action->menu()->clear();
    SortCheckItems(items);
    for (const TCheckItem& item : items)
      if (item.Checked) action->menu()->addAction(PlainCaption(item.Text))->setData(item.Text);
  };
  fill("Add Suffix To Title", FCore->Options.Suffixes);
  fill("Set Genre To", FCore->Options.Genres);
  // Applied last, so a running tool overrides every rule above.
  if (FTools->Running())
    for (const char* name : kPopupBlockedByTools) enable(name, false);
}

// Sets the status text from the state, then enables the window's actions by whether there are any
// rows and whether each tool's program is found.
void MainWindow::UpdateStatusBar() {
  const TApplicationState& state = FCore->State;
  const bool rows = state.Rows.Count() > 0;
  FRunner->SetStatusText(::StatusText(state));
  for (const char* name : {"Export", "Find", "Refresh", "Statistics", "Check Files"})
    Action(name)->setEnabled(rows);
  // Mismatches alone enable Fix; the forcing option also needs rows.
  Action("Fix")->setEnabled(state.MismatchCount() > 0 ||
                            (FCore->Options.ForceFixStateToEnabled && rows));
  const TOptionValues& o = FCore->Options;
  Action("MP3val")->setEnabled(rows && ToolExists(o.MP3valPath, "mp3val"));
  // Which MP3Gain program must exist depends on whether the option chooses its graphical
  // interface.
  Action("MP3Gain")->setEnabled(
      rows && ToolExists(o.MP3GainPath, o.UseMP3GainUserInterface ? "MP3GainGUI" : "mp3gain"));
  Action("Mp3tag")->setEnabled(rows && ToolExists(o.MP3tagPath, "Mp3tag"));
  // Last, so a running tool wins over the settings above.
  if (FTools->Running())
    for (const char* name : kBlockedByTools) Action(name)->setEnabled(false);
}

// Captions come from the journal's next command in each direction. Both actions are disabled while
// processing runs, and are otherwise enabled when that command has a name or is marked damaged.
void MainWindow::UpdateUndoAction() {
  const bool idle = !FCore->State.Flags.Processing;
  for (const bool redo : {false, true}) {
    QAction* action = Action(redo ? "Redo" : "Undo");
    const TJournalCommand next = FCore->Undo.Last(redo);
    action->setText(PlainCaption(TUndoCommand::Caption(next, redo)));
    action->setEnabled(idle && (!next.Name.isEmpty() || next.Damaged));
  }
}

// The commands newest first; the checked one is the current point, what Undo takes back
// next. A click on a command goes back or forward to it. Filled only as the menu opens, never
// while one of its entries is being handled.
void MainWindow::FillHistoryMenu(QMenu* menu) {
  // clear() deletes the old entries the menu owns, and their connections go with them.
  menu->clear();
  const QList<TJournalCommand> history = FCore->Undo.History();
  qsizetype current = 0;
  while (current < history.size() && history[current].Undone) ++current;
  for (qsizetype i = 0; i < history.size(); ++i) {
    const TJournalCommand& command = history[i];
    QString text = TUndoCommand::Caption(command, false).mid(5);
    if (command.Undone) text += QStringLiteral(" - undone");
    QAction* entry = menu->addAction(PlainCaption(text));
    entry->setCheckable(true);
    entry->setChecked(i == current);
    entry->setEnabled(!FCore->State.Flags.Processing);
    // Redo up to it, or undo what is newer than it.
    const bool redo = i < current;
    const int steps = int(redo ? current - i : i - current);
    // A click on a checked checkable entry would uncheck it, so it is checked again.
    connect(entry, &QAction::triggered, this, [this, redo, steps, entry] {
      entry->setChecked(true);
      if (steps > 0) StepHistory(redo, steps);
    });
  }
  // An empty journal still shows a disabled line rather than an empty menu.
  if (history.isEmpty()) menu->addAction(QStringLiteral("(no command yet)"))->setEnabled(false);
}
