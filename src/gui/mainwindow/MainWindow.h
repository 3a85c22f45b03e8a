#pragma once

#include "application/SonariumCore.h"
#include "dialogs/OptionsHost.h"
#include "dialogs/StatisticsHost.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class CommandRunner;
class HistoryMenus;
class IUserPrompt;
class OptionsDialog;
class OutputDialog;
class PropertiesDialog;
class QAction;
class QMenu;
class StatisticsDialog;
class TKelListView;
class TQtUserPrompt;
class TToolCommands;
struct TBulkEdit;

// The main window: the list of catalogued files with its commands. The work
// itself is done by the core (TSonariumCore); the window asks, shows and
// enables, and hands each long command to its runner.
class MainWindow : public QMainWindow, public IOptionsHost, public IStatisticsHost {
  Q_OBJECT

 public:
  explicit MainWindow(const TSonariumCore::TSetup& setup = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  TSonariumCore& Core() override { return *FCore; }
  QWidget* HostWidget() override { return this; }
  void ApplyColumnWidths(const QList<int>& widths) override;
  // Every way of opening things (Browse, Open, the history menus, a drop, the
  // command line) ends here: the core's one entry for paths, framed by the
  // cursor, progress and history.
  void OpenPaths(const QStringList& paths) override;
  TKelListView& List() { return *FList; }
  QString StatusText() const;
  // The actions by their captions without "&" and "...", for the tests and the
  // menus.
  QAction* Action(const QString& name) const;
  QMenu* BrowseHistoryMenu() const;
  QMenu* OpenHistoryMenu() const;
  // The list's pop-up menu, brought up to date the way a right click does.
  QMenu* ListPopupMenu() {
    UpdatePopupMenu();
    return FPopup;
  }
  IUserPrompt& Prompt() override;
  // What runs the window's long commands, in the window's busy frame.
  CommandRunner& Runner() { return *FRunner; }

  void onBrowse();
  void BrowseMP3Folder(const QString& FolderName);
  void onOpen();
  void OpenMP3File(const QString& FileName);
  void OpenM3UFile(const QString& FileName);
  void onFilesDropped(const QStringList& paths);
  void UpdateStatusBar() override;
  void onListClicked();
  // The question of a click on the list while a long command runs (Esc asks it
  // too).
  void AskToStop();
  void onReleaseNotes();
  void onExploreSelected();
  void onFixSelected();
  // Edit > Undo and Redo: a step back or forward through the history of the user's writing
  // commands, whichever run made them; Edit > History goes to a command of it in as many.
  void onUndo();
  void onRedo();
  void StepHistory(bool redo, int steps);
  void onFixAll();
  // The status bar names the playlists a fix updated.
  void ShowUpdatedPlaylists();
  void onRefreshSelected();
  void onRefreshAll() override;
  void onOptions();
  void onMP3val();
  void onMP3Gain();
  void onMp3tag();
  void onMp3tagSelected();
  void onMP3valSelected();
  // Checks every frame of the files the rows show (Tools: every row; the popup: the selected
  // ones), shows the Integrity column and lists every problem in the Output dialog.
  void CheckFiles(const QList<TListRow*>& rows);
  void onCheckFiles();
  void onCheckSelected();
  // Selects the rows whose last check found damage; returns how many.
  int SelectDamagedRows();
  TToolCommands& Tools() { return *FTools; }
  OutputDialog& ToolOutput() { return *FToolOutput; }
  // Opens the Properties dialog on the one selected row and writes what OK
  // confirms.
  void onPropertiesSelected();
  PropertiesDialog* Properties() const { return FPropertiesDialog; }
  // The popup's quick edits on the selected rows (Embed Cover Art among them).
  void RunBulkEdit(const TBulkEdit& edit);
  void onUpdateDataFiles();
  void onCheckForUpdates();
  // The description file the update check reads (tests point it at their own
  // server).
  QString UpdateFileURL;
  // The installer a verified update download left to be opened once the program
  // has ended.
  QString InstallerToOpen() const { return FInstallerToOpen; }
  void onExport();
  void onStatistics();
  StatisticsDialog* Statistics() const { return FStatisticsDialog; }
  int SelectRowsWithTexts(TColumnId column, const QStringList& texts) override;
  QString LastOpenFile() const override { return FLastOpenFile; }
  bool PromptBeforeOverwritingFiles() const override {
    return FCore->Options.PromptBeforeOverwritingFiles;
  }
  // The Options dialog registers itself here when it is created.
  void SetOptionsDialog(OptionsDialog* dialog) override { FOptionsDialog = dialog; }
  // For tests: the prompt the window asks through (the window's own by
  // default).
  void SetPrompt(IUserPrompt* prompt);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The outside tools run as long commands of the window, with its prompt.
  void ConnectTools();
  void RestorePlacement();
  void CreateActions();
  void ConnectActions();
  void CreateMenus();
  void CreateToolBar();
  void CreatePopupMenu();
  void ConnectPopupMenu();
  void UpdatePopupMenu();
  void UpdateUndoAction();
  void FillHistoryMenu(QMenu* menu);
  void ReportOptionProblems();
  void RecoverInterruptedWrites();
  void RememberNormalPlacement();
  // Selects again those of the rows the list still shows (a long command resets
  // the view).
  void Reselect(const QList<TListRow*>& rows);
  int SelectRowsWhere(const std::function<bool(const TListRow*)>& holds);

  std::unique_ptr<TSonariumCore> FCore;
  std::unique_ptr<TQtUserPrompt> FPrompt;
  IUserPrompt* FPromptOverride = nullptr;
  TKelListView* FList = nullptr;
  std::unique_ptr<CommandRunner> FRunner;
  std::unique_ptr<HistoryMenus> FHistory;
  QMenu* FPopup = nullptr;
  QString FLastBrowseFolder;
  QString FLastOpenFile;
  OptionsDialog* FOptionsDialog = nullptr;
  PropertiesDialog* FPropertiesDialog = nullptr;
  StatisticsDialog* FStatisticsDialog = nullptr;
  QHash<QString, QAction*> FPopupActions;
  TFormPlacement FNormalPlacement{};
  std::unique_ptr<TToolCommands> FTools;
  OutputDialog* FToolOutput = nullptr;
  QString FInstallerToOpen;
};
