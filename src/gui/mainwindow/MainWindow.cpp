/*
 * Builds the main window around one core object: the list view shows the core's rows, and a
 * command runner carries out the long commands, with one progress object shared by the loader,
 * fixer, bulk editor, properties, undo and tools. Commands pass through FRunner->Run, whose
 * Finished callback refreshes the status bar and the undo action. While a command or a tool runs,
 * Flags.Processing turns list clicks and Esc into an offer to stop. Placement and shown columns
 * are read in the constructor and written in the destructor; column widths and history are written
 * on close. One prompt, or an override given to SetPrompt, is handed to every part.
 */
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
#include "editing/PlaylistUpdate.h"
#include "export/ListExport.h"
#include "export/Statistics.h"
#include "mainwindow/CommandRunner.h"
#include "mainwindow/HistoryMenus.h"
#include "mainwindow/KelListView.h"
#include "options/CheckLists.h"
#include "prompts/QtUserPrompt.h"
#include "tools/ToolCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QItemSelection>
#include <QMimeData>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

const QString kNotWritten = QStringLiteral("These files could not be written:");

// A folder the file dialogs can start in: the candidate when it exists, else
// the home folder.
QString StartFolder(const QString& candidate) {
  return !candidate.isEmpty() && QFileInfo(candidate).isDir() ? candidate : QDir::homePath();
}

}  // namespace

MainWindow::MainWindow(const TSonariumCore::TSetup& setup, QWidget* parent)
    : QMainWindow(parent),
      FCore(std::make_unique<TSonariumCore>(setup)),
      FPrompt(std::make_unique<TQtUserPrompt>(this)) {
  setWindowTitle(QStringLiteral("Sonarium"));
  // Kept in a member that onCheckForUpdates hands to the checker.
  UpdateFileURL = QString::fromLatin1(kUpdateFileURL);
  setAcceptDrops(true);
  // This size only holds when no placement is stored; RestorePlacement then centres it on the
  // screen.
  resize(957, 621);
  // The list views the core's rows directly; the runner made next needs the list.
  FList = new TKelListView(FCore->State.Rows, Prompt(), this);
  setCentralWidget(FList);
  FRunner = std::make_unique<CommandRunner>(*this, *FCore, *FList, Prompt());
  FRunner->Finished = [this] {
    UpdateStatusBar();
    UpdateUndoAction();
  };
  // One progress object for every long-running part, so each reports through the runner and is
  // stopped the same way.
  ICommandProgress* progress = &FRunner->Progress();
  FCore->Loader.SetProgress(progress);
  FCore->Fixer.SetProgress(progress);
  // Runs after FRunner exists, since it hands the runner's progress to the tools.
  ConnectTools();
  FCore->BulkEditor.SetProgress(progress);
  FCore->Properties.SetProgress(progress);
  FCore->Undo.SetProgress(progress);
  FPropertiesDialog = new PropertiesDialog(Prompt(), this);
  FHistory = std::make_unique<HistoryMenus>(*FCore, Prompt(), this);
  // A path picked from a history menu opens just as a dropped one does.
  FHistory->OpenPath = [this](const QString& path) { OpenPaths({path}); };
  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreatePopupMenu();
  connect(FList, &TKelListView::ListClicked, this, &MainWindow::onListClicked);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    if (FCore->State.Flags.Processing) AskToStop();
  });
  // Enter and a double click both activate a row.
  connect(FList, &QAbstractItemView::activated, this, &MainWindow::onPropertiesSelected);
  // Restored once the menus exist; the placement also sets which columns show.
  FHistory->Restore();
  RestorePlacement();
  // Sorts the first rows by the first column ascending, which also puts the arrow in the header.
  FList->Sort(0, true);
  FStatisticsDialog = new StatisticsDialog(*this, this);
  UpdateStatusBar();
  // Once the window is up, so that what it says has a window to stand on.
  QTimer::singleShot(0, this, [this] {
    ReportOptionProblems();
    RecoverInterruptedWrites();
  });
}

void MainWindow::ConnectTools() {
  FTools = std::make_unique<TToolCommands>(FCore->State, FCore->Options, Prompt());
  FToolOutput = new OutputDialog(this);
  FTools->SetOutputView(FToolOutput);
  FTools->SetProgress(&FRunner->Progress());
  FTools->RefreshAll = [this] { onRefreshAll(); };
  FTools->FixAll = [this] { onFixAll(); };
  for (TKelAppExec* exec :
       {&FTools->MP3valKelAppExec, &FTools->MP3GainKelAppExec, &FTools->Mp3tagKelAppExec}) {
    // A tool's run is a long command like the others: the window stays alive,
    // and a click on the list or Esc offers to stop it.
    exec->OnWaitBegin = [this](Qt::CursorShape shape) {
      QApplication::setOverrideCursor(shape);
      // StopRequested is cleared at each start, so a stop asked for during an earlier run does not
      // end this one.
      FCore->State.Flags.Processing = true;
      FCore->State.Flags.StopRequested = false;
    };
    exec->OnWaitEnd = [this] {
      QApplication::restoreOverrideCursor();
      FCore->State.Flags.Processing = false;
    };
    // The tool polls this to learn whether AskToStop was answered yes.
    exec->OnStopWanted = [this] { return FCore->State.Flags.StopRequested; };
    exec->OnWarning = [this](const QString& text) { Prompt().MessageBox(pkWarning, text, pbOK); };
  }
  // The status bar is redrawn whenever a tool starts or ends.
  connect(FTools.get(), &TToolCommands::RunningChanged, this, [this] { UpdateStatusBar(); });
}

namespace {

// The columns the list shows, by name in their order, kept whether or not their widths are.
const QString kColumnsKey = QStringLiteral("FormInfo\\Main Window Columns");

}  // namespace

void MainWindow::RestorePlacement() {
  // A name of a column this version does not know spoils the whole choice: the defaults stand.
  const auto columns =
      ParseColumnList(FCore->Store.GetValueDefault(kColumnsKey, QString()).toString());
  // Without a parsed list, the default columns set in the list's constructor stay.
  if (columns) FList->ShowColumns(*columns);
  if (const auto placement = FCore->Store.GetFormInfo(QStringLiteral("FormInfo\\Main Window"))) {
    // Stored as the frame's position and the inside size, so it goes back the
    // same way; setGeometry would take the position as the inside's and move
    // the window each start.
    move(placement->Left, placement->Top);
    resize(placement->Width, placement->Height);
    // Recorded before maximizing, so the destructor can save this normal geometry even if the
    // window never leaves the maximized state.
    RememberNormalPlacement();
    // A stored minimized state is not reapplied: the window opens normal.
    if (placement->State == TFormPlacement::wsMaximized) setWindowState(Qt::WindowMaximized);
  } else if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // With nothing stored, the default size is centred within the primary screen's available area.
    move((area.width() - width()) / 2, (area.height() - height()) / 2);
  }
}

MainWindow::~MainWindow() {
  // Saved while the catalogue still holds its rows; it is cleared right after.
  SaveArtistGenreMemory(FCore->State, FCore->DataFiles.MP3GenresKelFlatFile, &FCore->Log, Prompt());
  FCore->State.ClearCatalogue();
  // Fields go height, left, top, width, state.
  TFormPlacement placement{height(), x(), y(), width(), TFormPlacement::wsNormal};
  if (isMaximized()) placement.State = TFormPlacement::wsMaximized;
  if (isMinimized()) placement.State = TFormPlacement::wsMinimized;
  // A width of 0 means no normal geometry was ever recorded, and the current one is kept.
  if (placement.State != TFormPlacement::wsNormal && FNormalPlacement.Width > 0) {
    // The size and place the window goes back to when it is no longer
    // maximized.
    placement.Left = FNormalPlacement.Left;
    placement.Top = FNormalPlacement.Top;
    placement.Width = FNormalPlacement.Width;
    placement.Height = FNormalPlacement.Height;
  }
  FCore->Store.SetFormInfo(QStringLiteral("FormInfo\\Main Window"), placement);
  FCore->Store.SetValue(kColumnsKey, ColumnListText(FList->ShownColumns()));
}

void MainWindow::RememberNormalPlacement() {
  // Moves and resizes while maximized, minimized or full screen are skipped, so FNormalPlacement
  // keeps the last normal geometry.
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

// The override set by SetPrompt wins over the window's own prompt.
IUserPrompt& MainWindow::Prompt() { return FPromptOverride ? *FPromptOverride : *FPrompt; }

void MainWindow::SetPrompt(IUserPrompt* prompt) {
  FPromptOverride = prompt;
  // Each part holds its own prompt pointer, so every one is told; passing null returns them all to
  // the window's own prompt.
  FList->SetPrompt(Prompt());
  FTools->SetPrompt(Prompt());
  FPropertiesDialog->SetPrompt(Prompt());
  FRunner->SetPrompt(Prompt());
  FHistory->SetPrompt(Prompt());
}

QString MainWindow::StatusText() const { return FRunner->StatusText(); }

void MainWindow::onBrowse() {
  const QString start =
      FLastBrowseFolder.isEmpty() ? FCore->Options.MusicLibraryHomePath : FLastBrowseFolder;
  const QString folder = Prompt().AskFolder(StartFolder(start));
  // An empty answer means the folder dialog was cancelled.
  if (folder.isEmpty()) return;
  FLastBrowseFolder = folder;
  BrowseMP3Folder(folder);
}

void MainWindow::BrowseMP3Folder(const QString& FolderName) { OpenPaths({FolderName}); }

void MainWindow::OpenPaths(const QStringList& paths) {
  for (const QString& path : paths) {
    // "D:/Music/Song.MP3" gives ".mp3" and goes to the Open history; a folder path goes to Browse;
    // a shortcut goes to neither, but every path is still loaded below.
    const QString ext = LowerCaseAZ(ExtractFileExt(path));
    if (ext == u".mp3" || ext == u".m3u") {
      FLastOpenFile = path;
      FHistory->Add(path, false);
    } else if (ext != u".lnk") {
      FLastBrowseFolder = path;
      FHistory->Add(path, true);
    }
  }
  const TCommandOutcome outcome =
      FRunner->Run(QString(), QStringLiteral("These files could not be read:"), [this, &paths] {
        // Repaints are off while rows are added, so the list does not redraw after each one.
        FList->setUpdatesEnabled(false);
        const TCommandOutcome dropped = FCore->Loader.Drop(paths);
        FList->setUpdatesEnabled(true);
        // Loaded rows are in load order, not any column's, so the header arrow is removed.
        FList->MarkUnsorted();
        return dropped;
      });
  // Reported whether or not the load was stopped.
  if (const int unresolved = FCore->Loader.UnresolvedPlaylistEntries(); unresolved > 0)
    FRunner->AppendStatusText(
        QStringLiteral(" - %1 playlist entries could not be opened").arg(unresolved));
  // A stopped load keeps the rows read so far, and the status bar says so.
  if (!outcome.Completed) {
    FRunner->AppendStatusText(QStringLiteral(" - stopped, the list is partial"));
  } else if (FCore->State.Rows.Count() > 0) {
    FList->setFocus();
    // Selecting the first row gives the keyboard a place to start.
    FList->SelectRow(0);
  }
}

void MainWindow::onOpen() {
  // The open dialog starts in the folder of the last opened file.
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
  // Stored widths beyond the current columns are ignored, and zero or negative ones keep the
  // column's present width.
  for (int column = 0; column < widths.size() && column < FList->model()->columnCount(); ++column)
    if (widths[column] > 0) FList->setColumnWidth(column, widths[column]);
}

void MainWindow::AskToStop() {
  if (Prompt().MessageBox(pkConfirmation, QStringLiteral("Do you want to stop processing?"),
                          pbYes | pbNo) == pbYes) {
    // The running command or tool polls this flag; the override cursor is dropped at once, so the
    // answer shows before the command notices.
    FCore->State.Flags.StopRequested = true;
    QApplication::restoreOverrideCursor();
  }
}

void MainWindow::onListClicked() {
  TApplicationState& state = FCore->State;
  // During a command a click on the list offers to stop it instead of updating the hint.
  if (state.Flags.Processing) {
    AskToStop();
    return;
  }
  const QList<TListRow*> selected = FList->SelectedRows();
  QString hint;
  if (!selected.isEmpty() && selected.first()->Data) {
    const QString& suggested = selected.first()->Data->MyMP3Genre;
    // The hint shows only when a suggested genre is set and differs from the genre shown;
    // otherwise the empty hint clears the tooltip.
    if (!suggested.isEmpty() && suggested != selected.first()->Data->Shown.Genre)
      hint = QStringLiteral("Suggested Genre: ") + suggested;
  }
  FList->setToolTip(hint);
  // Find Next then goes on from the row just clicked.
  FList->FindRefresh();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  TKelRegistryEnhanced& store = FCore->Store;
  if (FCore->Options.RememberColumnsSize) {
    QList<int> widths;
    for (int column = 0; column < FList->model()->columnCount(); ++column)
      widths << FList->columnWidth(column);
    store.SetListViewInfo(QStringLiteral("ListViewInfo\\Main Window"), widths);
  } else {
    // With remembered widths off, the whole key is removed so no old widths come back at a later
    // start.
    store.DeleteKey(QStringLiteral("ListViewInfo"));
  }
  store.SetValue(QStringLiteral("ApplicationPath"),
                 WithSlash(QCoreApplication::applicationDirPath()));
  store.SetValue(QStringLiteral("Version"), QString::fromLatin1(kSonariumVersion));
  FHistory->Save();
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags carrying URLs are accepted; the drop keeps the local files among them.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Non-local URLs, such as web links, are left out without a message.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  event->acceptProposedAction();
  onFilesDropped(paths);
}

void MainWindow::onUndo() { StepHistory(false, 1); }

void MainWindow::onRedo() { StepHistory(true, 1); }

void MainWindow::StepHistory(bool redo, int steps) {
  // The undo result's command outcome is what the runner reports; files that failed are listed
  // under kNotWritten.
  FRunner->Run(redo ? QStringLiteral("Redoing") : QStringLiteral("Undoing"), kNotWritten,
               [this, redo, steps] { return FCore->Undo.Run(redo, steps).Command; });
}

void MainWindow::ReportOptionProblems() {
  // Problems found while reading the options are shown together, one per line.
  if (!FCore->OptionProblems.isEmpty())
    Prompt().MessageBox(pkWarning, FCore->OptionProblems.join(u'\n'), pbOK);
}

void MainWindow::RecoverInterruptedWrites() {
  QList<TFileFailure> failures;
  // Recover fills failures with the files it could not put back and returns those it did.
  const QStringList restored = FCore->Undo.Recover(failures);
  if (!restored.isEmpty())
    Prompt().MessageBox(pkInformation,
                        QStringLiteral("A command that was writing files was interrupted. Its "
                                       "files were put back as they were:\n") +
                            restored.join(u'\n'),
                        pbOK);
  FRunner->ReportFailures(kNotWritten, failures);
  UpdateUndoAction();
}

void MainWindow::onFixSelected() {
  const QList<TListRow*> rows = FList->SelectedRows();
  // Fixing changes the figures, so the statistics are computed again next time.
  FCore->State.StatisticsUpToDate = false;
  FRunner->Run(QStringLiteral("Fixing files"), kNotWritten,
               [this, rows] { return FCore->Fixer.FixSelected(rows); });
  // Playlists the fixer rewrote are added to the status text after the run.
  ShowUpdatedPlaylists();
}

void MainWindow::onFixAll() {
  FRunner->Run(QStringLiteral("Fixing files"), kNotWritten,
               [this] { return FCore->Fixer.FixAll(); });
  ShowUpdatedPlaylists();
}

void MainWindow::ShowUpdatedPlaylists() {
  const QString text = PlaylistsUpdatedText(FCore->Fixer.UpdatedPlaylists());
  if (!text.isEmpty()) FRunner->AppendStatusText(QStringLiteral(" - ") + text);
}

void MainWindow::RunBulkEdit(const TBulkEdit& edit) {
  const QList<TListRow*> rows = FList->SelectedRows();
  if (rows.isEmpty()) return;
  // Embedding cover art gets its own failure caption; every other edit uses the general one.
  const QString caption = edit.Kind == bkEmbedCoverArt
                              ? QStringLiteral("These files could not be given a cover:")
                              : kNotWritten;
  FRunner->Run(QString(), caption, [this, &rows, &edit] {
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
  // Each range spans every column; runs of wanted rows give one range each, so rows 3, 4, 5 and 9
  // give ranges 3 to 5 and 9 to 9.
  const int columns = FList->model()->columnCount() - 1;
  const TListRows& shown = FCore->State.Rows;
  for (qsizetype i = 0; i < shown.Count(); ++i) {
    if (!wanted.contains(shown.At(i))) continue;
    qsizetype last = i;
    while (last + 1 < shown.Count() && wanted.contains(shown.At(last + 1))) ++last;
    selection.select(FList->model()->index(int(i), 0), FList->model()->index(int(last), columns));
    i = last;
  }
  // ClearAndSelect drops whatever else was selected; wanted rows no longer shown are simply not
  // found.
  FList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void MainWindow::onPropertiesSelected() {
  // No properties dialog while a command is running.
  if (FCore->State.Flags.Processing) return;
  const QList<TListRow*> rows = FList->SelectedRows();
  // The dialog edits one file, so none or several selected rows do nothing.
  if (rows.size() != 1) return;
  TListRow* row = rows.first();
  TPropertiesValues opened;
  if (!FCore->Properties.Load(*row, opened)) return;
  // A row without data gives an empty file name; with no picture found, the dialog shows the row's
  // location instead.
  const QString picture =
      GetPictureFileName(row->Data ? row->Data->FileName : QString(), &FCore->Log);
  FPropertiesDialog->SetFileName(RowCaption(*row));
  FPropertiesDialog->Open(CheckedTexts(FCore->Options.Genres), opened,
                          picture.isEmpty() ? RowLocation(*row) : picture);
  if (FPropertiesDialog->exec() != QDialog::Accepted) return;
  const TPropertiesValues values = FPropertiesDialog->Values(opened);
  // The list may have changed while the dialog was open; write only to a row
  // still shown.
  if (FCore->State.Rows.IndexOf(row) < 0) return;
  FRunner->Run(QString(), kNotWritten,
               [this, row, &values] { return FCore->Properties.Write(row, values); });
  // The written row stays selected, as after a bulk edit.
  Reselect({row});
}

void MainWindow::onReleaseNotes() {
  const QStringList candidates = ReleaseNotesCandidates(QCoreApplication::applicationFilePath());
  // The first candidate that exists is opened; when none does, the message lists them all.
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
  // Only the first selected row's folder is opened.
  const QString folder = RowLocation(*rows.first());
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    Prompt().MessageBox(
        pkWarning,
        QStringLiteral("No program opens folders here.\rThe file is in \"%1\".").arg(folder), pbOK);
}

void MainWindow::onOptions() {
  // Without an options dialog nothing happens.
  if (FOptionsDialog) FOptionsDialog->Execute();
}

void MainWindow::onMP3val() { FTools->MP3valToolButtonClick(); }

void MainWindow::onMP3Gain() { FTools->MP3GainToolButtonClick(); }

void MainWindow::onMp3tag() { FTools->Mp3tagToolButtonClick(); }

void MainWindow::onMp3tagSelected() { FTools->Mp3tagOnSelected(FList->SelectedRows()); }

void MainWindow::onMP3valSelected() { FTools->MP3valOnSelected(FList->SelectedRows()); }

void MainWindow::onUpdateDataFiles() {
  TWebSettings web;
  // Without the proxy option the web settings keep their defaults.
  if (FCore->Options.UseProxyServer) {
    web.ProxyAddress = FCore->Options.ProxyAddress;
    web.ProxyPort = FCore->Options.ProxyPort;
  }
  UpdateDataFilesDialog dialog(FCore->DataFiles, FCore->DefFilesPath(), Prompt(), web, this);
  dialog.Execute(FCore->Options.UpdateDataFiles);
}

void MainWindow::onCheckForUpdates() {
  TQtAppUpdateUi ui(this, Prompt());
  // Closing first lets closeEvent save widths and history, pending events are then handled, and
  // the loop ends; the installer path stays in FInstallerToOpen.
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
  FRunner->Run(QStringLiteral("Refreshing files"), kNotWritten, [this, rows] {
    // If re-reading stops, the run ends as not completed and the refresh is skipped.
    if (!FCore->ReReadChangedRows(&FRunner->Progress(), &rows)) return TCommandOutcome{false, {}};
    return FCore->Fixer.RefreshSelected(rows);
  });
}

void MainWindow::onRefreshAll() {
  // What changed the files behind the list (an outside tool, another program) shows, and the
  // next write takes them as they are now.
  FRunner->Run(QStringLiteral("Refreshing files"), kNotWritten, [this] {
    if (!FCore->ReReadChangedRows(&FRunner->Progress())) return TCommandOutcome{false, {}};
    return FCore->Fixer.RefreshAll();
  });
}

void MainWindow::onExport() {
  const TOptionValues& options = FCore->Options;
  QString start = !FLastBrowseFolder.isEmpty() ? FLastBrowseFolder : options.MusicLibraryHomePath;
  // The start folder is the last browsed folder, then the library home, then Documents.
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
  exporter.Columns = FList->ShownColumns();
  exporter.SetProgress(&FRunner->Progress());
  TExportResult result;
  // An extension the user typed names the format ("list.m3u" under the CSV filter is a
  // playlist); without one the chosen filter decides, and All files writes nothing.
  TExportFormat format = ExportFormatOfName(name);
  // Filter 0 is CSV, 1 is M3U, 2 is All files: "songs" under M3U becomes a playlist, while "songs"
  // under All files stays efNone, writes nothing, and its zero count brings the "No item" warning.
  if (format == efNone && answer.Filter < 2) format = answer.Filter == 0 ? efCsv : efPlaylist;
  if (format == efCsv) {
    FRunner->Run(QString(), QString(), [&] {
      result = exporter.ExportToCSVFile(name);
      return TCommandOutcome{};
    });
  } else if (format == efPlaylist) {
    FRunner->Run(QString(), QString(), [&] {
      result = exporter.ExportToM3UFile(name, options.ExportPlaylistUsingExtendedM3UFormat,
                                        options.ExportPlaylistUsingAbsolutePath);
      return TCommandOutcome{};
    });
    // Only a playlist export puts a count in the status bar, with how many files it left out.
    QString status = QStringLiteral("%1 item(s)").arg(result.Count);
    if (!result.LeftOut.isEmpty())
      status += QStringLiteral(" - %1 left out").arg(result.LeftOut.size());
    FRunner->SetStatusText(status);
  }
  FRunner->ReportFailures(QStringLiteral("These files were left out of the playlist:"),
                          result.LeftOut);
  // A write error is reported before anything else; a zero count without an error is a warning.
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
  // Figures still up to date are shown without computing them again; fixes and refreshes clear the
  // flag.
  if (state.StatisticsUpToDate) {
    FStatisticsDialog->Execute();
    return;
  }
  TStatisticsFigures figures;
  bool completed = false;
  FRunner->Run(QString(), QString(), [&] {
    TStatisticsComputer computer(state);
    computer.SetProgress(&FRunner->Progress());
    completed = computer.Compute(figures);
    return TCommandOutcome{completed, {}};
  });
  // The dialog is filled even after a stop, but shown only for a finished count.
  FStatisticsDialog->Fill(figures);
  // A stopped count is shown nowhere and made again next time.
  state.StatisticsUpToDate = completed;
  if (completed) FStatisticsDialog->Execute();
}

int MainWindow::SelectRowsWithTexts(TColumnId column, const QStringList& texts) {
  // Matching is exact on the column's display text; duplicate texts collapse in the set.
  const QSet<QString> wanted(texts.cbegin(), texts.cend());
  const auto text = ListColumn(column).Text;
  // Returns how many rows were selected.
  return SelectRowsWhere(
      [&wanted, text](const TListRow* row) { return wanted.contains(text(*row)); });
}

int MainWindow::SelectRowsWhere(const std::function<bool(const TListRow*)>& holds) {
  const TListRows& rows = FCore->State.Rows;
  const TKelListModel& model = FList->Model();
  QItemSelection selection;
  int count = 0;
  int first = -1;
  for (int i = 0; i < rows.Count(); ++i) {
    if (!holds(rows.At(i))) continue;
    int last = i;  // one range for each run of rows, so a large list is selected
                   // in one step
    while (last + 1 < rows.Count() && holds(rows.At(last + 1))) ++last;
    // Only column 0 goes into each range; the Rows flag below widens them to whole rows.
    selection.select(model.index(i, 0), model.index(last, 0));
    count += last - i + 1;
    if (first < 0) first = i;
    // The row after a run, already found false, is tested again on the next pass, so holds must
    // give the same answer on each call.
    i = last;
  }
  // With no match, ClearAndSelect on an empty selection clears it, and 0 is returned.
  FList->selectionModel()->select(selection,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (first >= 0) {
    // NoUpdate moves the current row to the first match without touching the selection just made.
    FList->selectionModel()->setCurrentIndex(model.index(first, 0), QItemSelectionModel::NoUpdate);
    FList->scrollTo(model.index(first, 0));
  }
  return count;
}
