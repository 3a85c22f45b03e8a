#pragma once

#include "application/SonariumCore.h"
#include "dialogs/OptionsHost.h"
#include "dialogs/StatisticsHost.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class TForm2;
class TForm5;
class TToolCommands;
class TForm4;
struct TBulkEdit;
class TForm7;
class TKelListView;
class TQtUserPrompt;
class TStatusBarProgress;
class IUserPrompt;

// The main window: the list of catalogued files with its commands. The work itself is done
// by the core (TSonariumCore); the window asks, shows and enables.
class TForm1 : public QMainWindow, public IOptionsHost, public IStatisticsHost {
  Q_OBJECT

 public:
  explicit TForm1(const TSonariumCore::TSetup& setup = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  TSonariumCore& Core() override { return *FCore; }
  QWidget* HostWidget() override { return this; }
  void ApplyColumnWidths(const QList<int>& widths) override;
  // Every way of opening things (Browse, Open, the history menus, a drop, the command line)
  // ends here: the core's one entry for paths, framed by the cursor, progress and history.
  void OpenPaths(const QStringList& paths) override;
  TKelListView& KelListView1() { return *FList; }
  QString StatusText() const;
  // The actions by their captions without "&" and "...", for the tests and the menus.
  QAction* Action(const QString& name) const;
  QMenu* BrowseHistoryMenu() const { return FBrowseHistory; }
  QMenu* OpenHistoryMenu() const { return FOpenHistory; }
  // The list's pop-up menu, brought up to date the way a right click does.
  QMenu* ListPopupMenu() {
    UpdatePopupMenu();
    return FPopup;
  }
  IUserPrompt& Prompt() override;

  void BrowseToolButtonClick();
  void BrowseMP3Folder(const QString& FolderName);
  void OpenToolButtonClick();
  void OpenMP3File(const QString& FileName);
  void OpenM3UFile(const QString& FileName);
  void KelFileDrag1Drop(const QStringList& paths);
  void UpdateStatusBar() override;
  void KelListView1Click();
  // The question of a click on the list while a long command runs (Esc asks it too).
  void AskToStop();
  void ReleaseNotes1Click();
  void Explore1Click();
  void Fix1Click();
  // Edit > Undo: the last writing command of the user, whichever run made it.
  void Undo1Click();
  void FixToolButtonClick();
  void Refresh1Click();
  void RefreshToolButtonClick() override;
  void OptionsToolButtonClick();
  void MP3valToolButtonClick();
  void MP3GainToolButtonClick();
  void Mp3tagToolButtonClick();
  void Mp3tag2Click();
  TToolCommands& Tools() { return *FTools; }
  TForm5& Form5() { return *FForm5; }
  // Opens the Properties dialog on the one selected row and writes what OK confirms.
  void Properties1Click();
  TForm4* PropertiesDialog() const { return FPropertiesDialog; }
  // The popup's quick edits on the selected rows (Embed Cover Art among them).
  void RunBulkEdit(const TBulkEdit& edit);
  void UpdateDataFilesToolButtonClick();
  void CheckForUpdates1Click();
  // The description file the update check reads (tests point it at their own server).
  QString UpdateFileURL;
  // The installer a verified update download left to be opened once the program has ended.
  QString InstallerToOpen() const { return FInstallerToOpen; }
  void ExportToolButtonClick();
  void StatisticsToolButtonClick();
  TForm7* StatisticsDialog() const { return FStatisticsDialog; }
  int SelectRowsWithTexts(int subItem, const QStringList& texts) override;
  QString LastOpenFile() const override { return FLastOpenFile; }
  bool PromptBeforeOverwritingFiles() const override {
    return FCore->Options.PromptBeforeOverwritingFiles;
  }
  // The Options dialog registers itself here when it is created.
  void SetOptionsDialog(TForm2* dialog) override { FOptionsDialog = dialog; }
  // The frame of every long command: cursor, commands, status text and progress, put back
  // however the work ends; then the files it could not handle are listed under the caption.
  TCommandOutcome RunLongCommand(const QString& status, const QString& failureCaption,
                                 const std::function<TCommandOutcome()>& work);
  // For tests: the prompt the window asks through (the window's own by default).
  void SetPrompt(IUserPrompt* prompt);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateActions();
  void CreateMenusAndToolBar();
  void CreatePopupMenu();
  void RestoreHistory(QMenu* menu, const QString& key, bool browse);
  void AddToHistory(QMenu* menu, const QString& path, bool browse);
  void HistoryItemClicked(const QString& path, bool browse);
  void UpdatePopupMenu();
  void UpdateUndoAction();
  void RecoverInterruptedWrites();
  // One dialog with every file a command could not handle, and the same lines in the log.
  void ReportFailures(const QString& caption, const QList<TFileFailure>& failures);
  void RememberNormalPlacement();
  // While a writing command waits for another run's lock: its Cancel shown, the list painted.
  void ShowLockWait(bool waiting);
  // Selects again those of the rows the list still shows (a long command resets the view).
  void Reselect(const QList<TListRow*>& rows);

  std::unique_ptr<TSonariumCore> FCore;
  std::unique_ptr<TQtUserPrompt> FPrompt;
  IUserPrompt* FPromptOverride = nullptr;
  TKelListView* FList = nullptr;
  QLabel* FStatus = nullptr;
  QProgressBar* FProgress = nullptr;
  QPushButton* FWaitCancel = nullptr;
  bool FWaitCancelled = false;
  bool FListLockedBeforeWait = false;
  QMenu* FBrowseHistory = nullptr;
  QMenu* FOpenHistory = nullptr;
  QMenu* FPopup = nullptr;
  QString FLastBrowseFolder;
  QString FLastOpenFile;
  TForm2* FOptionsDialog = nullptr;
  TForm4* FPropertiesDialog = nullptr;
  TForm7* FStatisticsDialog = nullptr;
  QHash<QString, QAction*> FPopupActions;
  TFormPlacement FNormalPlacement{};
  std::unique_ptr<TStatusBarProgress> FBarProgress;
  std::unique_ptr<TToolCommands> FTools;
  TForm5* FForm5 = nullptr;
  QString FInstallerToOpen;
};
