#include "mainwindow/MainWindow.h"

#include "SonariumVersion.h"
#include "catalogue/ArtistGenreMemory.h"
#include "catalogue/CoverArt.h"
#include "catalogue/RowDisplay.h"
#include "components/InstallPaths.h"
#include "components/KelCommonUnit.h"
#include "dialogs/AppUpdateDialogs.h"
#include "dialogs/OptionsDialog.h"
#include "dialogs/OutputDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/StatisticsDialog.h"
#include "dialogs/UpdateDataFilesDialog.h"
#include "editing/BulkEdit.h"
#include "export/ListExport.h"
#include "export/Statistics.h"
#include "mainwindow/KelListView.h"
#include "options/CheckLists.h"
#include "prompts/QtUserPrompt.h"
#include "tools/ToolCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// Caption, shortcut, enabled at start.
struct TCommand {
  const char* Name;
  const char* MenuCaption;
  QKeySequence Shortcut;
  bool Enabled;
};

const TCommand kCommands[] = {
    {"Browse", "&Browse...", {}, true},
    {"Open", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), true},
    {"Export", "&Export...", {}, false},
    {"Exit", "E&xit", {}, true},
    {"Undo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
    {"Find", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), false},
    {"Fix", "F&ix", {}, false},
    {"Refresh", "&Refresh", QKeySequence(Qt::Key_F5), false},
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

// Tool bar pictures from the platform's style, so the bar matches the desktop's theme.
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

QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

bool ToolExists(const QString& folder, const char* program) {
  return QFileInfo(WithSlash(folder) + QLatin1String(program)).isFile();
}

// The window's busy state for one long command, left however the command ends: the wait
// cursor, the commands disabled, and the progress bar emptied afterwards.
class TBusyFrame {
 public:
  TBusyFrame(QWidget& window, QProgressBar* bar) : FBar(bar) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QAction* action : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!action->isEnabled() || action->objectName().isEmpty()) continue;
      action->setEnabled(false);
      FDisabled << action;
    }
  }
  ~TBusyFrame() {
    for (QAction* action : FDisabled) action->setEnabled(true);
    FBar->reset();
    QApplication::restoreOverrideCursor();
  }
  TBusyFrame(const TBusyFrame&) = delete;
  TBusyFrame& operator=(const TBusyFrame&) = delete;

 private:
  QProgressBar* FBar;
  QList<QAction*> FDisabled;
};

// Kept disabled while an outside tool runs, so no two runs and no write overlap it.
const char* const kBlockedByTools[] = {"Fix", "MP3val", "MP3Gain", "Mp3tag"};
const char* const kPopupBlockedByTools[] = {"Properties",
                                            "Fix",
                                            "Mp3tag",
                                            "Clear",
                                            "Add Suffix To Title",
                                            "Lowercase Title",
                                            "Replace [] By () In Title",
                                            "Set Genre To",
                                            "Embed Cover Art"};

const QString kNotWritten = QStringLiteral("These files could not be written:");

// A caption that shows the value as it is: "&" would otherwise mark an accelerator.
QString PlainCaption(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

// Long submenus (two hundred genres) scroll in one column instead of covering the screen.
class TScrollingMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// A folder the file dialogs can start in: the candidate when it exists, else the home folder.
QString StartFolder(const QString& candidate) {
  return !candidate.isEmpty() && QFileInfo(candidate).isDir() ? candidate : QDir::homePath();
}

}  // namespace

// The status and progress bars, as the core's long commands report to them. A notice means
// the command waits (for another run's write lock); the first report after it, that it goes on.
class TStatusBarProgress : public ICommandProgress {
 public:
  TStatusBarProgress(QLabel* status, QProgressBar* bar, std::function<void(bool)> waiting)
      : FStatus(status), FBar(bar), FWaiting(std::move(waiting)) {}
  void Status(const QString& text) override {
    EndWait();
    FStatus->setText(text);
  }
  void Progress(int step, int total) override {
    EndWait();
    FBar->setMaximum(std::max(total, 1));
    FBar->setValue(step);
  }
  void Notice(const QString& text) override {
    FStatus->setText(text);
    if (!FWaitingNow) FWaiting(true);
    FWaitingNow = true;
  }
  void EndWait() {
    if (FWaitingNow) FWaiting(false);
    FWaitingNow = false;
  }

 private:
  QLabel* FStatus;
  QProgressBar* FBar;
  std::function<void(bool)> FWaiting;
  bool FWaitingNow = false;
};

MainWindow::MainWindow(const TSonariumCore::TSetup& setup, QWidget* parent)
    : QMainWindow(parent),
      FCore(std::make_unique<TSonariumCore>(setup)),
      FPrompt(std::make_unique<TQtUserPrompt>(this)) {
  setWindowTitle(QStringLiteral("Sonarium"));
  UpdateFileURL = QString::fromLatin1(kUpdateFileURL);
  setAcceptDrops(true);
  resize(957, 621);
  FList = new TKelListView(FCore->State.Rows, Prompt(), this);
  setCentralWidget(FList);
  FStatus = new QLabel(this);
  FStatus->setTextFormat(Qt::PlainText);
  FProgress = new QProgressBar(this);
  FProgress->setTextVisible(false);
  FWaitCancel = new QPushButton(QStringLiteral("Cancel"), this);
  FWaitCancel->setObjectName(QStringLiteral("WaitCancel"));
  FWaitCancel->hide();
  connect(FWaitCancel, &QPushButton::clicked, this, [this] {
    FWaitCancelled = true;
    FCore->State.Flags.StopRequested = true;
  });
  statusBar()->addWidget(FStatus, 1);
  statusBar()->addPermanentWidget(FWaitCancel);
  statusBar()->addPermanentWidget(FProgress);
  FBarProgress = std::make_unique<TStatusBarProgress>(FStatus, FProgress,
                                                      [this](bool on) { ShowLockWait(on); });
  FCore->Loader.SetProgress(FBarProgress.get());
  FCore->Fixer.SetProgress(FBarProgress.get());
  FTools = std::make_unique<TToolCommands>(FCore->State, FCore->Options, Prompt());
  FToolOutput = new OutputDialog(this);
  FTools->SetOutputView(FToolOutput);
  FTools->RefreshAll = [this] { onRefreshAll(); };
  FTools->FixAll = [this] { onFixAll(); };
  for (TKelAppExec* exec :
       {&FTools->MP3valKelAppExec, &FTools->MP3GainKelAppExec, &FTools->Mp3tagKelAppExec}) {
    // A tool's run is a long command like the others: the window stays alive, and a click on
    // the list or Esc offers to stop it.
    exec->OnWaitBegin = [this](Qt::CursorShape shape) {
      QApplication::setOverrideCursor(shape);
      FCore->State.Flags.Processing = true;
      FCore->State.Flags.StopRequested = false;
    };
    exec->OnWaitEnd = [this] {
      QApplication::restoreOverrideCursor();
      FCore->State.Flags.Processing = false;
    };
    exec->OnStopWanted = [this] { return FCore->State.Flags.StopRequested; };
    exec->OnWarning = [this](const QString& text) { Prompt().MessageBox(pkWarning, text, pbOK); };
  }
  connect(FTools.get(), &TToolCommands::RunningChanged, this, [this] { UpdateStatusBar(); });
  FCore->BulkEditor.SetProgress(FBarProgress.get());
  FCore->Properties.SetProgress(FBarProgress.get());
  FCore->Undo.SetProgress(FBarProgress.get());
  FPropertiesDialog = new PropertiesDialog(Prompt(), this);
  CreateActions();
  CreateMenusAndToolBar();
  CreatePopupMenu();
  connect(FList, &TKelListView::ListClicked, this, &MainWindow::onListClicked);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    if (FCore->State.Flags.Processing) AskToStop();
  });
  // Enter and a double click both activate a row.
  connect(FList, &QAbstractItemView::activated, this, &MainWindow::onPropertiesSelected);

  RestoreHistory(FBrowseHistory, QStringLiteral("History Lists\\Browse"), true);
  RestoreHistory(FOpenHistory, QStringLiteral("History Lists\\Open"), false);
  if (const auto placement = FCore->Store.GetFormInfo(QStringLiteral("FormInfo\\Main Window"))) {
    // Stored as the frame's position and the inside size, so it goes back the same way;
    // setGeometry would take the position as the inside's and move the window each start.
    move(placement->Left, placement->Top);
    resize(placement->Width, placement->Height);
    RememberNormalPlacement();
    if (placement->State == TFormPlacement::wsMaximized) setWindowState(Qt::WindowMaximized);
  } else if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move((area.width() - width()) / 2, (area.height() - height()) / 2);
  }
  FList->Sort(0, true);
  FStatisticsDialog = new StatisticsDialog(*this, this);
  UpdateStatusBar();
  // Once the window is up, so that what it says has a window to stand on.
  QTimer::singleShot(0, this, &MainWindow::RecoverInterruptedWrites);
}

MainWindow::~MainWindow() {
  SaveArtistGenreMemory(FCore->State, FCore->DataFiles.MP3GenresKelFlatFile, &FCore->Log, Prompt());
  FCore->State.ClearCatalogue();
  TFormPlacement placement{height(), x(), y(), width(), TFormPlacement::wsNormal};
  if (isMaximized()) placement.State = TFormPlacement::wsMaximized;
  if (isMinimized()) placement.State = TFormPlacement::wsMinimized;
  if (placement.State != TFormPlacement::wsNormal && FNormalPlacement.Width > 0) {
    // The size and place the window goes back to when it is no longer maximized.
    placement.Left = FNormalPlacement.Left;
    placement.Top = FNormalPlacement.Top;
    placement.Width = FNormalPlacement.Width;
    placement.Height = FNormalPlacement.Height;
  }
  FCore->Store.SetFormInfo(QStringLiteral("FormInfo\\Main Window"), placement);
}

void MainWindow::RememberNormalPlacement() {
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  FNormalPlacement = {height(), x(), y(), width(), TFormPlacement::wsNormal};
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  RememberNormalPlacement();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  RememberNormalPlacement();
}

IUserPrompt& MainWindow::Prompt() { return FPromptOverride ? *FPromptOverride : *FPrompt; }

void MainWindow::SetPrompt(IUserPrompt* prompt) {
  FPromptOverride = prompt;
  FList->SetPrompt(Prompt());
  FTools->SetPrompt(Prompt());
  FPropertiesDialog->SetPrompt(Prompt());
}

QString MainWindow::StatusText() const { return FStatus->text(); }

QAction* MainWindow::Action(const QString& name) const {
  return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void MainWindow::CreateActions() {
  for (const TCommand& command : kCommands) {
    auto* action = new QAction(QString::fromUtf8(command.MenuCaption), this);
    action->setObjectName(QString::fromUtf8(command.Name));
    action->setToolTip(QString::fromUtf8(command.Name));
    action->setShortcut(command.Shortcut);
    action->setEnabled(command.Enabled);
  }
  for (const auto& [name, icon] : kIcons)
    Action(QString::fromUtf8(name))->setIcon(style()->standardIcon(icon));
  connect(Action("Browse"), &QAction::triggered, this, &MainWindow::onBrowse);
  connect(Action("Open"), &QAction::triggered, this, &MainWindow::onOpen);
  connect(Action("Exit"), &QAction::triggered, this, &QWidget::close);
  connect(Action("Undo"), &QAction::triggered, this, &MainWindow::onUndo);
  connect(Action("Find"), &QAction::triggered, this, [this] { FList->Find(); });
  connect(Action("Fix"), &QAction::triggered, this, &MainWindow::onFixAll);
  connect(Action("Refresh"), &QAction::triggered, this, &MainWindow::onRefreshAll);
  connect(Action("Options"), &QAction::triggered, this, &MainWindow::onOptions);
  connect(Action("MP3val"), &QAction::triggered, this, &MainWindow::onMP3val);
  connect(Action("MP3Gain"), &QAction::triggered, this, &MainWindow::onMP3Gain);
  connect(Action("Mp3tag"), &QAction::triggered, this, &MainWindow::onMp3tag);
  connect(Action("Update Data Files"), &QAction::triggered, this, &MainWindow::onUpdateDataFiles);
  connect(Action("Check for Updates"), &QAction::triggered, this, &MainWindow::onCheckForUpdates);
  connect(Action("Export"), &QAction::triggered, this, &MainWindow::onExport);
  connect(Action("Statistics"), &QAction::triggered, this, &MainWindow::onStatistics);
  connect(Action("About"), &QAction::triggered, this, [this] {
    Prompt().MessageBox(pkInformation, QStringLiteral("About Sonarium"),
                        QStringLiteral("Sonarium %1\nKeeps a personal MP3 library in order.")
                            .arg(QString::fromLatin1(kSonariumVersion)),
                        pbOK);
  });
  connect(Action("Release Notes"), &QAction::triggered, this, &MainWindow::onReleaseNotes);
  auto* findNext = new QAction(this);
  findNext->setShortcut(QKeySequence(Qt::Key_F3));
  connect(findNext, &QAction::triggered, this, [this] {
    if (FList->Model().rowCount() > 0) FList->FindNext();
  });
  addAction(findNext);
}

void MainWindow::CreateMenusAndToolBar() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addActions({Action("Browse"), Action("Open")});
  file->addSeparator();
  file->addAction(Action("Export"));
  file->addSeparator();
  file->addAction(Action("Exit"));
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("EditMenu"));
  edit->addAction(Action("Undo"));
  // Another run may have written files since the menu was last shown.
  connect(edit, &QMenu::aboutToShow, this, &MainWindow::UpdateUndoAction);
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->addAction(Action("Find"));
  tools->addSeparator();
  tools->addActions({Action("Fix"), Action("Refresh")});
  tools->addSeparator();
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
    if (!bar->actions().isEmpty()) bar->addSeparator();
    for (const QString& name : group) {
      bar->addAction(Action(name));
      bar->widgetForAction(Action(name))->setToolTip(name);
    }
  }
  FBrowseHistory = new QMenu(this);
  FOpenHistory = new QMenu(this);
  // The history menus come up on a right click of their buttons.
  for (const auto& [name, menu] : {std::pair{QStringLiteral("Browse"), FBrowseHistory},
                                   std::pair{QStringLiteral("Open"), FOpenHistory}}) {
    QWidget* button = bar->widgetForAction(Action(name));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this,
            [button, menu](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
  }
}

void MainWindow::CreatePopupMenu() {
  FPopup = new QMenu(this);
  const QStringList items = {"Properties",
                             "",
                             "Fix",
                             "Refresh",
                             "",
                             "Explore",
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
  for (const QString& item : items) {
    if (item.isEmpty()) {
      FPopup->addSeparator();
      continue;
    }
    if (item == u"Clear" || item == u"Add Suffix To Title" || item == u"Set Genre To") {
      QMenu* sub = FPopup->addMenu(item);
      sub->menuAction()->setObjectName(item);
      FPopupActions.insert(item, sub->menuAction());
      auto* style = new TScrollingMenuStyle;
      style->setParent(sub);
      sub->setStyle(style);
      if (item == u"Clear") {
        const std::pair<const char*, TBulkEditKind> clears[] = {
            {"Comments", bkClearComments},
            {"Cover Art", bkClearCoverArt},
            {"Genre", bkClearGenre},
            {"Title Suffix", bkClearTitleSuffix},
            {"Track Number", bkClearTrackNumber}};
        for (const auto& [caption, kind] : clears) {
          connect(sub->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
                  [this, kind = kind] {
                    RunBulkEdit({kind, {}});
                  });
        }
      } else {
        // The entries change each time the popup opens; the one clicked carries its value.
        const TBulkEditKind kind = item == u"Set Genre To" ? bkSetGenreTo : bkAddSuffixToTitle;
        connect(sub, &QMenu::triggered, this, [this, kind](QAction* action) {
          RunBulkEdit({kind, action->data().toString()});
        });
      }
      continue;
    }
    QAction* action = FPopup->addAction(item);
    action->setObjectName(item);
    FPopupActions.insert(item, action);
  }
  FPopup->setDefaultAction(FPopupActions.value("Properties"));
  FPopup->actions().first()->setFont([] {
    QFont bold;
    bold.setBold(true);
    return bold;
  }());
  // The popup's own actions: the tool bar's of the same names work on every row.
  connect(FPopupActions.value("Properties"), &QAction::triggered, this,
          &MainWindow::onPropertiesSelected);
  connect(FPopupActions.value("Lowercase Title"), &QAction::triggered, this, [this] {
    RunBulkEdit({bkLowercaseTitle, {}});
  });
  connect(FPopupActions.value("Replace [] By () In Title"), &QAction::triggered, this, [this] {
    RunBulkEdit({bkReplaceBrackets, {}});
  });
  connect(FPopupActions.value("Embed Cover Art"), &QAction::triggered, this, [this] {
    RunBulkEdit({bkEmbedCoverArt, {}});
  });
  connect(FPopupActions.value("Fix"), &QAction::triggered, this, &MainWindow::onFixSelected);
  connect(FPopupActions.value("Refresh"), &QAction::triggered, this,
          &MainWindow::onRefreshSelected);
  connect(FPopupActions.value("Mp3tag"), &QAction::triggered, this, &MainWindow::onMp3tagSelected);
  connect(FPopupActions.value("Explore"), &QAction::triggered, this,
          &MainWindow::onExploreSelected);
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    UpdatePopupMenu();
    FPopup->popup(FList->viewport()->mapToGlobal(at));
  });
}

void MainWindow::UpdatePopupMenu() {
  const int selected = static_cast<int>(FList->SelectedRows().size());
  auto enable = [this](const char* name, bool on) {
    if (QAction* action = FPopupActions.value(QLatin1String(name))) action->setEnabled(on);
  };
  enable("Properties", selected == 1);
  enable("Explore", selected == 1);
  enable("Mp3tag", selected == 1 && ToolExists(FCore->Options.MP3tagPath, "Mp3tag"));
  enable("Fix", selected > 0 &&
                    (FCore->State.MismatchCount() > 0 || FCore->Options.ForceFixStateToEnabled));
  for (const char* name : {"Refresh", "Clear", "Add Suffix To Title", "Lowercase Title",
                           "Replace [] By () In Title", "Set Genre To", "Embed Cover Art"})
    enable(name, selected > 0);
  // The choices follow the checked entries of the option lists, shown as the lists show them.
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
  if (FTools->Running())
    for (const char* name : kPopupBlockedByTools) enable(name, false);
}

void MainWindow::RestoreHistory(QMenu* menu, const QString& key, bool browse) {
  const auto captions = FCore->Store.GetMenu(key);
  if (!captions) return;
  menu->clear();
  for (const QString& path : *captions) {
    menu->addAction(path, this, [this, path, browse] { HistoryItemClicked(path, browse); });
  }
}

void MainWindow::AddToHistory(QMenu* menu, const QString& path, bool browse) {
  if (!menu || path.isEmpty()) return;
  QAction* found = nullptr;
  for (QAction* action : menu->actions()) {
    if (QString(action->text()).remove(u'&').compare(path, Qt::CaseInsensitive) == 0)
      found = action;
  }
  if (!found) {
    auto* action = new QAction(path, menu);
    connect(action, &QAction::triggered, this,
            [this, path, browse] { HistoryItemClicked(path, browse); });
    menu->insertAction(menu->actions().value(0), action);
    if (menu->actions().size() > FCore->Options.RecentlyUsedFileList) delete menu->actions().last();
  } else if (menu->actions().first() != found) {
    menu->removeAction(found);
    menu->insertAction(menu->actions().value(0), found);
  }
}

void MainWindow::HistoryItemClicked(const QString& path, bool browse) {
  QMenu* menu = browse ? FBrowseHistory : FOpenHistory;
  const bool exists = browse ? QFileInfo(path).isDir() : QFileInfo(path).isFile();
  if (!exists) {
    Prompt().MessageBox(pkError,
                        QStringLiteral("Cannot %1 \"%2\".\r%3")
                            .arg(browse ? "browse" : "open", path,
                                 browse ? "The folder has been deleted or moved."
                                        : "The file has been deleted or moved."),
                        pbOK);
    for (QAction* action : menu->actions()) {
      if (action->text() == path) delete action;
    }
    return;
  }
  OpenPaths({path});
}

void MainWindow::onBrowse() {
  const QString start =
      FLastBrowseFolder.isEmpty() ? FCore->Options.MusicLibraryHomePath : FLastBrowseFolder;
  const QString folder = Prompt().AskFolder(StartFolder(start));
  if (folder.isEmpty()) return;
  FLastBrowseFolder = folder;
  BrowseMP3Folder(folder);
}

void MainWindow::BrowseMP3Folder(const QString& FolderName) { OpenPaths({FolderName}); }

void MainWindow::OpenPaths(const QStringList& paths) {
  for (const QString& path : paths) {
    const QString ext = LowerCaseAZ(ExtractFileExt(path));
    if (ext == u".mp3" || ext == u".m3u") {
      FLastOpenFile = path;
      AddToHistory(FOpenHistory, path, false);
    } else if (ext != u".lnk") {
      FLastBrowseFolder = path;
      AddToHistory(FBrowseHistory, path, true);
    }
  }
  const TCommandOutcome outcome =
      RunLongCommand(QString(), QStringLiteral("These files could not be read:"), [this, &paths] {
        FList->setUpdatesEnabled(false);
        const TCommandOutcome dropped = FCore->Loader.Drop(paths);
        FList->setUpdatesEnabled(true);
        FList->MarkUnsorted();
        return dropped;
      });
  if (const int unresolved = FCore->Loader.UnresolvedPlaylistEntries(); unresolved > 0)
    FStatus->setText(FStatus->text() +
                     QStringLiteral(" - %1 playlist entries could not be opened").arg(unresolved));
  if (!outcome.Completed) {
    FStatus->setText(FStatus->text() + QStringLiteral(" - stopped, the list is partial"));
  } else if (FCore->State.Rows.Count() > 0) {
    FList->setFocus();
    FList->SelectRow(0);
  }
}

void MainWindow::onOpen() {
  const QString start =
      FLastOpenFile.isEmpty() ? FCore->Options.MusicLibraryHomePath : ExtractFileDir(FLastOpenFile);
  const QString file = Prompt().AskOpenFile(
      StartFolder(start), QStringLiteral("MP3 files (*.mp3);;M3U files (*.m3u);;All files (*)"));
  if (!file.isEmpty()) OpenPaths({file});
}

void MainWindow::OpenMP3File(const QString& FileName) { OpenPaths({FileName}); }

void MainWindow::OpenM3UFile(const QString& FileName) { OpenPaths({FileName}); }

void MainWindow::onFilesDropped(const QStringList& paths) { OpenPaths(paths); }

void MainWindow::ApplyColumnWidths(const QList<int>& widths) {
  for (int column = 0; column < widths.size() && column < FList->model()->columnCount(); ++column)
    if (widths[column] > 0) FList->setColumnWidth(column, widths[column]);
}

void MainWindow::UpdateStatusBar() {
  const TApplicationState& state = FCore->State;
  const bool rows = state.Rows.Count() > 0;
  FStatus->setText(::StatusText(state));
  for (const char* name : {"Export", "Find", "Refresh", "Statistics"})
    Action(name)->setEnabled(rows);
  Action("Fix")->setEnabled(state.MismatchCount() > 0 ||
                            (FCore->Options.ForceFixStateToEnabled && rows));
  const TOptionValues& o = FCore->Options;
  Action("MP3val")->setEnabled(rows && ToolExists(o.MP3valPath, "mp3val"));
  Action("MP3Gain")->setEnabled(
      rows && ToolExists(o.MP3GainPath, o.UseMP3GainUserInterface ? "MP3GainGUI" : "mp3gain"));
  Action("Mp3tag")->setEnabled(rows && ToolExists(o.MP3tagPath, "Mp3tag"));
  if (FTools->Running())
    for (const char* name : kBlockedByTools) Action(name)->setEnabled(false);
}

void MainWindow::AskToStop() {
  if (Prompt().MessageBox(pkConfirmation, QStringLiteral("Do you want to stop processing?"),
                          pbYes | pbNo) == pbYes) {
    FCore->State.Flags.StopRequested = true;
    QApplication::restoreOverrideCursor();
  }
}

void MainWindow::onListClicked() {
  TApplicationState& state = FCore->State;
  if (state.Flags.Processing) {
    AskToStop();
    return;
  }
  const QList<TListRow*> selected = FList->SelectedRows();
  QString hint;
  if (!selected.isEmpty() && selected.first()->Data) {
    const QString& suggested = selected.first()->Data->MyMP3Genre;
    if (!suggested.isEmpty() && suggested != selected.first()->SubItems[siGenre])
      hint = QStringLiteral("Suggested Genre: ") + suggested;
  }
  FList->setToolTip(hint);
  FList->FindRefresh();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  TKelRegistryEnhanced& store = FCore->Store;
  if (FCore->Options.RememberColumnsSize) {
    QList<int> widths;
    for (int column = 0; column <= kListSubItemCount; ++column)
      widths << FList->columnWidth(column);
    store.SetListViewInfo(QStringLiteral("ListViewInfo\\Main Window"), widths);
  } else {
    store.DeleteKey(QStringLiteral("ListViewInfo"));
  }
  store.SetValue(QStringLiteral("ApplicationPath"),
                 WithSlash(QCoreApplication::applicationDirPath()));
  store.SetValue(QStringLiteral("Version"), QString::fromLatin1(kSonariumVersion));
  auto captions = [](const QMenu* menu) {
    QStringList list;
    for (const QAction* action : menu->actions()) list << action->text();
    return list;
  };
  store.SetMenu(QStringLiteral("History Lists\\Browse"), captions(FBrowseHistory));
  store.SetMenu(QStringLiteral("History Lists\\Open"), captions(FOpenHistory));
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  event->acceptProposedAction();
  onFilesDropped(paths);
}

TCommandOutcome MainWindow::RunLongCommand(const QString& status, const QString& failureCaption,
                                           const std::function<TCommandOutcome()>& work) {
  if (FCore->State.Flags.Processing) return {false, {}};  // one long command at a time
  TCommandOutcome outcome;
  FWaitCancelled = false;
  try {
    const TBusyFrame busy(*this, FProgress);
    if (!status.isEmpty()) FStatus->setText(status);
    outcome = work();
  } catch (const std::exception& error) {
    outcome = {false, {{QString(), QString::fromLocal8Bit(error.what())}}};
  }
  FBarProgress->EndWait();
  FList->Model().Reload();
  UpdateStatusBar();
  UpdateUndoAction();
  if (FWaitCancelled)
    FStatus->setText(FStatus->text() + QStringLiteral(" - cancelled, nothing was written"));
  ReportFailures(failureCaption, outcome.Failures);
  return outcome;
}

void MainWindow::UpdateUndoAction() {
  QAction* undo = Action("Undo");
  undo->setText(FCore->Undo.Caption());
  undo->setEnabled(!FCore->Undo.Last().Name.isEmpty() && !FCore->State.Flags.Processing);
}

void MainWindow::onUndo() {
  RunLongCommand(QStringLiteral("Undoing"), kNotWritten,
                 [this] { return FCore->Undo.Run().Command; });
}

void MainWindow::RecoverInterruptedWrites() {
  QList<TFileFailure> failures;
  const QStringList restored = FCore->Undo.Recover(failures);
  if (!restored.isEmpty())
    Prompt().MessageBox(pkInformation,
                        QStringLiteral("A command that was writing files was interrupted. Its "
                                       "files were put back as they were:\n") +
                            restored.join(u'\n'),
                        pbOK);
  ReportFailures(kNotWritten, failures);
  UpdateUndoAction();
}

void MainWindow::ShowLockWait(bool waiting) {
  FWaitCancel->setVisible(waiting);
  // The list is kept from repainting while files change under it, but not while nothing
  // happens: the wait can be long.
  if (waiting) {
    FListLockedBeforeWait = !FList->updatesEnabled();
    FList->setUpdatesEnabled(true);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
  } else {
    if (FListLockedBeforeWait) FList->setUpdatesEnabled(false);
    QApplication::restoreOverrideCursor();
  }
}

void MainWindow::ReportFailures(const QString& caption, const QList<TFileFailure>& failures) {
  if (failures.isEmpty()) return;
  QStringList lines;
  for (const TFileFailure& failure : failures) {
    lines << (failure.FileName.isEmpty()
                  ? failure.Message
                  : failure.FileName + QStringLiteral(": ") + failure.Message);
    FCore->Log.SetLogText(caption + u' ' + lines.last());
  }
  Prompt().ShowFailures(caption, lines);
}

void MainWindow::onFixSelected() {
  const QList<TListRow*> rows = FList->SelectedRows();
  FCore->State.StatisticsUpToDate = false;
  RunLongCommand(QStringLiteral("Fixing files"), kNotWritten,
                 [this, rows] { return FCore->Fixer.FixSelected(rows); });
}

void MainWindow::onFixAll() {
  RunLongCommand(QStringLiteral("Fixing files"), kNotWritten,
                 [this] { return FCore->Fixer.FixAll(); });
}

void MainWindow::RunBulkEdit(const TBulkEdit& edit) {
  const QList<TListRow*> rows = FList->SelectedRows();
  if (rows.isEmpty()) return;
  const QString caption = edit.Kind == bkEmbedCoverArt
                              ? QStringLiteral("These files could not be given a cover:")
                              : kNotWritten;
  RunLongCommand(QString(), caption, [this, &rows, &edit] {
    FList->setUpdatesEnabled(false);
    const TCommandOutcome outcome = FCore->BulkEditor.Run(edit, rows);
    FList->setUpdatesEnabled(true);
    return outcome;
  });
  // One quick edit often follows another on the same files.
  Reselect(rows);
}

void MainWindow::Reselect(const QList<TListRow*>& rows) {
  const QSet<const TListRow*> wanted(rows.cbegin(), rows.cend());
  QItemSelection selection;
  const int columns = FList->model()->columnCount() - 1;
  const TListRows& shown = FCore->State.Rows;
  for (qsizetype i = 0; i < shown.Count(); ++i) {
    if (!wanted.contains(shown.At(i))) continue;
    qsizetype last = i;
    while (last + 1 < shown.Count() && wanted.contains(shown.At(last + 1))) ++last;
    selection.select(FList->model()->index(int(i), 0), FList->model()->index(int(last), columns));
    i = last;
  }
  FList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void MainWindow::onPropertiesSelected() {
  if (FCore->State.Flags.Processing) return;
  const QList<TListRow*> rows = FList->SelectedRows();
  if (rows.size() != 1) return;
  TListRow* row = rows.first();
  TPropertiesValues opened;
  if (!FCore->Properties.Load(*row, opened)) return;
  const QString picture =
      GetPictureFileName(row->Data ? row->Data->FileName : QString(), &FCore->Log);
  FPropertiesDialog->SetFileName(row->Caption);
  FPropertiesDialog->Open(CheckedTexts(FCore->Options.Genres), opened,
                          picture.isEmpty() ? row->SubItems[siLocation] : picture);
  if (FPropertiesDialog->exec() != QDialog::Accepted) return;
  const TPropertiesValues values = FPropertiesDialog->Values(opened);
  // The list may have changed while the dialog was open; write only to a row still shown.
  if (FCore->State.Rows.IndexOf(row) < 0) return;
  RunLongCommand(QString(), kNotWritten,
                 [this, row, &values] { return FCore->Properties.Write(row, values); });
  Reselect({row});
}

void MainWindow::onReleaseNotes() {
  const QStringList candidates = ReleaseNotesCandidates(QCoreApplication::applicationFilePath());
  for (const QString& notes : candidates) {
    if (!QFileInfo(notes).isFile()) continue;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(notes)))
      Prompt().MessageBox(pkWarning,
                          QStringLiteral("No program opens text files here.\rThe release notes "
                                         "are in \"%1\".")
                              .arg(notes),
                          pbOK);
    return;
  }
  Prompt().MessageBox(pkWarning,
                      QStringLiteral("The release notes are missing: there is no \"%1\".")
                          .arg(candidates.join(QStringLiteral("\" and no \""))),
                      pbOK);
}

void MainWindow::onExploreSelected() {
  const QList<TListRow*> rows = FList->SelectedRows();
  if (rows.isEmpty()) return;
  const QString folder = rows.first()->SubItems[siLocation];
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    Prompt().MessageBox(
        pkWarning,
        QStringLiteral("No program opens folders here.\rThe file is in \"%1\".").arg(folder), pbOK);
}

void MainWindow::onOptions() {
  if (FOptionsDialog) FOptionsDialog->Execute();
}

void MainWindow::onMP3val() { FTools->MP3valToolButtonClick(); }

void MainWindow::onMP3Gain() { FTools->MP3GainToolButtonClick(); }

void MainWindow::onMp3tag() { FTools->Mp3tagToolButtonClick(); }

void MainWindow::onMp3tagSelected() { FTools->Mp3tagOnSelected(FList->SelectedRows()); }
void MainWindow::onUpdateDataFiles() {
  TWebSettings web;
  if (FCore->Options.UseProxyServer) {
    web.ProxyAddress = FCore->Options.ProxyAddress;
    web.ProxyPort = FCore->Options.ProxyPort;
  }
  UpdateDataFilesDialog dialog(FCore->DataFiles, FCore->DefFilesPath(), Prompt(), web, this);
  dialog.Execute(FCore->Options.UpdateDataFiles);
}

void MainWindow::onCheckForUpdates() {
  TQtAppUpdateUi ui(this, Prompt());
  ui.QuitForInstaller = [this](const QString& installer) {
    FInstallerToOpen = installer;
    close();
    QCoreApplication::processEvents();
    QCoreApplication::quit();
  };
  TKelAppUpdate checker(ui.CheckPrompt(), &ui);
  checker.UpdateFileURL = UpdateFileURL;
  checker.UpdatePageURL = QString::fromLatin1(kUpdatePageURL);
  checker.ProxyAddress = FCore->UpdateProxy.Address;
  checker.ProxyPort = FCore->UpdateProxy.Port;
  checker.FileSizeUnit = fsuKiloBytes;
  checker.Version = AppVersionText(QString::fromLatin1(kSonariumVersion));
  ui.Run(checker);
}

void MainWindow::onRefreshSelected() {
  const QList<TListRow*> rows = FList->SelectedRows();
  FCore->State.StatisticsUpToDate = false;
  RunLongCommand(QStringLiteral("Refreshing files"), kNotWritten,
                 [this, rows] { return FCore->Fixer.RefreshSelected(rows); });
}

void MainWindow::onRefreshAll() {
  RunLongCommand(QStringLiteral("Refreshing files"), kNotWritten,
                 [this] { return FCore->Fixer.RefreshAll(); });
}

void MainWindow::onExport() {
  const TOptionValues& options = FCore->Options;
  QString start = !FLastBrowseFolder.isEmpty() ? FLastBrowseFolder : options.MusicLibraryHomePath;
  if (start.isEmpty()) start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const TSaveAnswer answer =
      Prompt().AskSaveFile({QStringLiteral("Export"),
                            start,
                            {"CSV files (*.csv)", "M3U files (*.m3u)", "All files (*)"},
                            "csv",
                            options.PromptBeforeOverwritingFiles});
  if (answer.FileName.isEmpty()) return;
  const QString& name = answer.FileName;
  TListExport exporter(FCore->State);
  exporter.SetProgress(FBarProgress.get());
  TExportResult result;
  // The chosen filter decides the format, whatever the name's extension; All files writes nothing.
  if (answer.Filter == 0) {
    RunLongCommand(QString(), QString(), [&] {
      result = exporter.ExportToCSVFile(name);
      return TCommandOutcome{};
    });
  } else if (answer.Filter == 1) {
    RunLongCommand(QString(), QString(), [&] {
      result = exporter.ExportToM3UFile(name, options.ExportPlaylistUsingExtendedM3UFormat,
                                        options.ExportPlaylistUsingAbsolutePath);
      return TCommandOutcome{};
    });
    QString status = QStringLiteral("%1 item(s)").arg(result.Count);
    if (!result.LeftOut.isEmpty())
      status += QStringLiteral(" - %1 left out").arg(result.LeftOut.size());
    FStatus->setText(status);
  }
  ReportFailures(QStringLiteral("These files were left out of the playlist:"), result.LeftOut);
  if (!result.WriteError.isEmpty())
    Prompt().MessageBox(
        pkError, QStringLiteral("Cannot write \"%1\".\r%2").arg(name, result.WriteError), pbOK);
  else if (result.Count > 0)
    Prompt().MessageBox(
        pkInformation, QString::number(result.Count) + QStringLiteral(" items have been exported."),
        pbOK);
  else
    Prompt().MessageBox(pkWarning, QStringLiteral("No item has been exported."), pbOK);
}

void MainWindow::onStatistics() {
  TApplicationState& state = FCore->State;
  if (state.StatisticsUpToDate) {
    FStatisticsDialog->Execute();
    return;
  }
  TStatisticsFigures figures;
  bool completed = false;
  RunLongCommand(QString(), QString(), [&] {
    TStatisticsComputer computer(state);
    computer.SetProgress(FBarProgress.get());
    completed = computer.Compute(figures);
    return TCommandOutcome{completed, {}};
  });
  FStatisticsDialog->Fill(figures);
  // A stopped count is shown nowhere and made again next time.
  state.StatisticsUpToDate = completed;
  if (completed) FStatisticsDialog->Execute();
}

int MainWindow::SelectRowsWithTexts(int subItem, const QStringList& texts) {
  const QSet<QString> wanted(texts.cbegin(), texts.cend());
  const auto holds = [&wanted, subItem](const TListRow* row) {
    return wanted.contains(row->SubItems[subItem]);
  };
  const TListRows& rows = FCore->State.Rows;
  const TKelListModel& model = FList->Model();
  QItemSelection selection;
  int count = 0;
  int first = -1;
  for (int i = 0; i < rows.Count(); ++i) {
    if (!holds(rows.At(i))) continue;
    int last = i;  // one range for each run of rows, so a large list is selected in one step
    while (last + 1 < rows.Count() && holds(rows.At(last + 1))) ++last;
    selection.select(model.index(i, 0), model.index(last, 0));
    count += last - i + 1;
    if (first < 0) first = i;
    i = last;
  }
  FList->selectionModel()->select(selection,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (first >= 0) {
    FList->selectionModel()->setCurrentIndex(model.index(first, 0), QItemSelectionModel::NoUpdate);
    FList->scrollTo(model.index(first, 0));
  }
  return count;
}
