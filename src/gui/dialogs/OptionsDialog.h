#pragma once

#include "components/KelRegistryEnhanced.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class IOptionsHost;
class TSonariumCore;

// The Options dialog. It lives as long as the main window; its controls hold the options
// while it is open, and the core's option values are brought level with them when it closes
// with OK (or back to the stored ones with Cancel).
class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OptionsDialog(IOptionsHost& host, QWidget* parent = nullptr);
  ~OptionsDialog() override;

  void LoadOptionsFromRegistry();
  void SaveOptionsToRegistry();
  void ActivateOptions();
  // The main window's Options command: modal, OK applies and stores, Cancel discards.
  void Execute();
  // The files and folders named on the command line at start-up.
  void HandleCommandLine(const QStringList& arguments);

  // For the tests and the main window: controls by name.
  QTabWidget* Pages = nullptr;
  QCheckBox* RecursiveCheckBox = nullptr;
  QCheckBox* PromptBeforeOverwritingFilesCheckBox = nullptr;
  QCheckBox* CleanAttributesDuringReadingProcessCheckBox = nullptr;
  QCheckBox* FormatTitleDuringFixingProcessCheckBox = nullptr;
  QCheckBox* MoveFeaturingsFromTitleToCommentsCheckBox = nullptr;
  QCheckBox* EmbedCoverArtDuringFixingProcessCheckBox = nullptr;
  QCheckBox* ForceFixStateToEnabledCheckBox = nullptr;
  QCheckBox* UpdatePlaylistsThatNameRenamedFilesCheckBox = nullptr;
  QCheckBox* RememberColumnsSizeCheckBox = nullptr;
  QSpinBox* RecentlyUsedFileListEdit = nullptr;
  QCheckBox* LimitSearchDepthCheckBox = nullptr;
  QSpinBox* MaxSearchDepthEdit = nullptr;
  QCheckBox* PreserveFileDateTimeCheckBox = nullptr;
  QCheckBox* ExportPlaylistUsingExtendedM3UFormatCheckBox = nullptr;
  QCheckBox* ExportPlaylistUsingAbsolutePathCheckBox = nullptr;
  QLineEdit* MusicLibraryHomePathButtonedEdit = nullptr;
  QLineEdit* MP3valPathButtonedEdit = nullptr;
  QLineEdit* MP3GainPathButtonedEdit = nullptr;
  QSpinBox* MP3GainDefaultVolumeEdit = nullptr;
  QCheckBox* UseMP3GainUserInterfaceCheckBox = nullptr;
  QLineEdit* Mp3tagPathButtonedEdit = nullptr;
  QButtonGroup* MP3NameComputingRadioGroup = nullptr;
  QListWidget* GenresCheckListBox = nullptr;
  QListWidget* SuffixesCheckListBox = nullptr;
  QListWidget* UpdateDataFilesCheckListBox = nullptr;
  QCheckBox* UseProxyServerCheckBox = nullptr;
  QLineEdit* ProxyAddressEdit = nullptr;
  QLineEdit* ProxyPortEdit = nullptr;

  // The buttons of a tab by caption ("Default", "IE", "Learn From Data File", "Edit...").
  QPushButton* Button(int tab, const QString& caption) const;
  // The pop-up menu of a check list, built the way a right click builds it.
  QMenu* CheckListMenu(QListWidget* list);
  // Opens a data file's source; replaceable for the tests.
  std::function<void(const QString&)> OpenSource;
  // Runs the String List Editor; replaceable for the tests (returns false on Cancel).
  std::function<bool(const QString& caption, QList<TCheckItem>& items)> EditList;

 private:
  QWidget* CreatePreferencesTab();
  QWidget* CreateAdvancedTab();
  QWidget* CreateIntegrationTab();
  QWidget* CreateMP3NameTab();
  QWidget* CreateCheckListTab(QListWidget*& list, const QStringList& buttons);
  QWidget* CreateUpdateTab();
  QLineEdit* CreatePathEdit(const QString& defaultFolder);
  void ConnectButtons();
  void ApplyEnabling();
  void ValuesToControls();
  void ControlsToValues();
  void ShowDataFileSource();
  void BrowseDataFile();
  void EditCheckList(QListWidget* list, const QString& caption);
  QString DataFileSource(const QString& key) const;

  IOptionsHost& FHost;
  TSonariumCore& FCore;
  QMenu* FMenu = nullptr;
};

// The check list as items, in the list's order.
QList<TCheckItem> CheckListItems(const QListWidget* list);
// Fills the list with items, sorted alphabetically.
void SetCheckListItems(QListWidget* list, QList<TCheckItem> items);
