/*
 * Builds the Options dialog, a tab widget of eight pages, and moves option values between the
 * core's TOptionValues, the store and the widgets. The constructor builds every tab, wires buttons
 * found by caption, registers itself with the host, and then loads from the store and activates.
 * LoadOptionsFromRegistry fills FCore.Options and then the controls, ControlsToValues goes the
 * other way, and ActivateOptions pushes the values into the core and the host. Execute opens at
 * the first tab; OK activates and saves, while Cancel reloads the stored values so that edits are
 * dropped.
 */
#include "dialogs/OptionsDialog.h"

#include "application/SonariumCore.h"
#include "catalogue/NamingModes.h"
#include "components/KelCommonUnit.h"
#include "dialogs/OptionsHost.h"
#include "dialogs/StringListEditor.h"
#include "options/CheckLists.h"
#include "options/Proxy.h"
#include "prompts/UserPrompt.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// These are indexes into Pages in the order the constructor adds tabs. Button and Execute rely on
// this order, so adding or moving a tab needs the same change here.
enum {
  tabPreferences,
  tabAdvanced,
  tabIntegration,
  tabMP3Name,
  tabGenres,
  tabSuffixes,
  tabUpdateDataFiles,
  tabUpdate
};

// A spin box from 0 to maximum. QSpinBox clamps values outside the range; for example, a stored
// 150 shows as 100 in NumberEdit(100).
QSpinBox* NumberEdit(int maximum) {
  auto* edit = new QSpinBox;
  edit->setRange(0, maximum);
  edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  edit->setMaximumWidth(90);
  return edit;
}

// Puts a stretch below the content so the controls sit at the top of the tab.
QWidget* Page(QLayout* content) {
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->addLayout(content);
  outer->addStretch();
  return page;
}

// A row of buttons at the bottom of a tab, right-aligned.
QHBoxLayout* ButtonRow(const QStringList& captions) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  // The buttons are created without handlers; ConnectButtons later finds them by caption, so
  // captions must stay unique within a tab.
  for (const QString& caption : captions) row->addWidget(new QPushButton(caption));
  return row;
}

void SetAllChecked(QListWidget* list, bool checked) {
  for (int i = 0; i < list->count(); ++i)
    list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// True when at least one item is in the given state; the check list menu uses this to enable Check
// All and Uncheck All only when they would change something.
bool AnyInState(const QListWidget* list, Qt::CheckState state) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == state) return true;
  return false;
}

}  // namespace

// Reads every row as its text plus a checked flag; a partially checked row counts as unchecked.
QList<TCheckItem> CheckListItems(const QListWidget* list) {
  QList<TCheckItem> items;
  for (int i = 0; i < list->count(); ++i)
    items.append({list->item(i)->text(), list->item(i)->checkState() == Qt::Checked});
  return items;
}

// The items are sorted by SortCheckItems before display, so the shown order can differ from the
// input. The list is cleared first, so the call replaces its rows rather than adding to them, and
// each new row is made user-checkable.
void SetCheckListItems(QListWidget* list, QList<TCheckItem> items) {
  SortCheckItems(items);
  list->clear();
  for (const TCheckItem& item : items) {
    auto* row = new QListWidgetItem(item.Text, list);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
  }
}

// With no parent given, the host's widget becomes the parent.
OptionsDialog::OptionsDialog(IOptionsHost& host, QWidget* parent)
    : QDialog(parent ? parent : host.HostWidget()), FHost(host), FCore(host.Core()) {
  setWindowTitle(QStringLiteral("Options"));
  Pages = new QTabWidget(this);
  // Every tab stays in sight; the dialog grows to fit them.
  Pages->setUsesScrollButtons(false);
  Pages->addTab(CreatePreferencesTab(), QStringLiteral("Preferences"));
  Pages->addTab(CreateAdvancedTab(), QStringLiteral("Advanced"));
  Pages->addTab(CreateIntegrationTab(), QStringLiteral("Integration"));
  Pages->addTab(CreateMP3NameTab(), QStringLiteral("MP3 Name"));
  // The Genres, Suffixes and Update Data Files tabs share one builder, which stores the new list
  // widget in the member passed by reference.
  Pages->addTab(CreateCheckListTab(GenresCheckListBox,
                                   {QStringLiteral("Learn From Data File"),
                                    QStringLiteral("Edit..."), QStringLiteral("Default")}),
                QStringLiteral("Genres"));
  Pages->addTab(CreateCheckListTab(SuffixesCheckListBox,
                                   {QStringLiteral("Edit..."), QStringLiteral("Default")}),
                QStringLiteral("Suffixes"));
  Pages->addTab(CreateCheckListTab(UpdateDataFilesCheckListBox, {QStringLiteral("Default")}),
                QStringLiteral("Update Data Files"));
  Pages->addTab(CreateUpdateTab(), QStringLiteral("Update"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addWidget(buttons);

  // OpenSource and EditList are replaceable functions; by default they open the desktop handler
  // and the string list editor.
  OpenSource = [](const QString& source) {
    QDesktopServices::openUrl(QUrl::fromUserInput(source));
  };
  // Edits the items in place and returns true only when the editor is accepted; on cancel the
  // items stay as they were.
  EditList = [this](const QString& caption, QList<TCheckItem>& items) {
    StringListEditor editor(this);
    editor.setWindowTitle(caption);
    editor.SetItems(items);
    if (editor.exec() != QDialog::Accepted) return false;
    items = editor.Items();
    return true;
  };
  // Must come after every tab is built, because it looks up buttons by caption and connects to the
  // check boxes and lists.
  ConnectButtons();
  host.SetOptionsDialog(this);

  // Loading fills the controls and activating reads them back, so the core has the stored options
  // as soon as the dialog exists.
  LoadOptionsFromRegistry();
  ActivateOptions();
}

// Unregisters from the host so that the host keeps no pointer to a destroyed dialog.
OptionsDialog::~OptionsDialog() { FHost.SetOptionsDialog(nullptr); }

QWidget* OptionsDialog::CreatePreferencesTab() {
  auto* content = new QVBoxLayout;
  // Adds a check box to the column and stores it in the member passed by reference.
  auto box = [content](QCheckBox*& target, const char* caption) {
    target = new QCheckBox(QString::fromUtf8(caption));
    content->addWidget(target);
  };
  box(RecursiveCheckBox, "Recursive search");
  box(PromptBeforeOverwritingFilesCheckBox, "Prompt before overwriting files");
  box(CleanAttributesDuringReadingProcessCheckBox, "Clean attributes during reading process");
  box(FormatTitleDuringFixingProcessCheckBox, "Format title during fixing process");
  box(MoveFeaturingsFromTitleToCommentsCheckBox, "Move featurings from title to comments");
  box(EmbedCoverArtDuringFixingProcessCheckBox, "Embed cover art during fixing process");
  box(ForceFixStateToEnabledCheckBox, "Force fix state to enabled");
  box(UpdatePlaylistsThatNameRenamedFilesCheckBox, "Update playlists that name renamed files");
  box(RememberColumnsSizeCheckBox, "Remember columns size");
  auto* form = new QFormLayout;
  RecentlyUsedFileListEdit = NumberEdit(100);
  form->addRow(QStringLiteral("Recently used file list :"), RecentlyUsedFileListEdit);
  content->addLayout(form);
  content->addStretch();
  content->addLayout(ButtonRow({QStringLiteral("Default")}));
  return Page(content);
}

QWidget* OptionsDialog::CreateAdvancedTab() {
  auto* content = new QVBoxLayout;
  LimitSearchDepthCheckBox = new QCheckBox(QStringLiteral("Limit search depth"));
  content->addWidget(LimitSearchDepthCheckBox);
  auto* depth = new QFormLayout;
  MaxSearchDepthEdit = NumberEdit(128);
  depth->addRow(QStringLiteral("Max search depth :"), MaxSearchDepthEdit);
  content->addLayout(depth);
  PreserveFileDateTimeCheckBox = new QCheckBox(QStringLiteral("Preserve file date/time"));
  ExportPlaylistUsingExtendedM3UFormatCheckBox =
      new QCheckBox(QStringLiteral("Export playlist using extended M3U format"));
  ExportPlaylistUsingAbsolutePathCheckBox =
      new QCheckBox(QStringLiteral("Export playlist using absolute path (instead of relative)"));
  content->addWidget(PreserveFileDateTimeCheckBox);
  content->addWidget(ExportPlaylistUsingExtendedM3UFormatCheckBox);
  content->addWidget(ExportPlaylistUsingAbsolutePathCheckBox);
  content->addWidget(new QLabel(QStringLiteral("Music library home path :")));
  // When the edit is empty, the browse button starts at the library path of a default-constructed
  // TOptionValues.
  MusicLibraryHomePathButtonedEdit = CreatePathEdit(TOptionValues().MusicLibraryHomePath);
  content->addWidget(MusicLibraryHomePathButtonedEdit);
  content->addStretch();
  content->addLayout(ButtonRow({QStringLiteral("Default")}));
  return Page(content);
}

QWidget* OptionsDialog::CreateIntegrationTab() {
  const TOptionValues defaults;
  auto* content = new QVBoxLayout;
  content->addWidget(new QLabel(QStringLiteral("MP3val path :")));
  MP3valPathButtonedEdit = CreatePathEdit(defaults.MP3valPath);
  content->addWidget(MP3valPathButtonedEdit);
  content->addWidget(new QLabel(QStringLiteral("MP3Gain path :")));
  MP3GainPathButtonedEdit = CreatePathEdit(defaults.MP3GainPath);
  content->addWidget(MP3GainPathButtonedEdit);
  auto* volume = new QFormLayout;
  MP3GainDefaultVolumeEdit = NumberEdit(100);
  volume->addRow(QStringLiteral("MP3Gain default volume (dB) :"), MP3GainDefaultVolumeEdit);
  content->addLayout(volume);
  UseMP3GainUserInterfaceCheckBox = new QCheckBox(QStringLiteral("Use MP3Gain user interface"));
  content->addWidget(UseMP3GainUserInterfaceCheckBox);
  content->addWidget(new QLabel(QStringLiteral("Mp3tag path :")));
  Mp3tagPathButtonedEdit = CreatePathEdit(defaults.MP3tagPath);
  content->addWidget(Mp3tagPathButtonedEdit);
  return Page(content);
}

QWidget* OptionsDialog::CreateMP3NameTab() {
  auto* content = new QVBoxLayout;
  auto* group = new QGroupBox(QStringLiteral("MP3 Name Computing"));
  auto* choices = new QVBoxLayout(group);
  MP3NameComputingRadioGroup = new QButtonGroup(this);
  // Each naming mode's Number becomes its button id, which is the value ValuesToControls reads and
  // ControlsToValues stores.
  for (const TNamingMode& mode : NamingModes()) {
    auto* radio = new QRadioButton(QString::fromUtf8(mode.Caption));
    MP3NameComputingRadioGroup->addButton(radio, mode.Number);
    choices->addWidget(radio);
  }
  content->addWidget(group);
  content->addStretch();
  content->addLayout(ButtonRow({QStringLiteral("Default")}));
  return Page(content);
}

QWidget* OptionsDialog::CreateCheckListTab(QListWidget*& list, const QStringList& buttons) {
  auto* content = new QVBoxLayout;
  list = new QListWidget;
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // The lambda captures a plain copy of the widget pointer rather than the reference parameter.
  QListWidget* target = list;
  connect(list, &QWidget::customContextMenuRequested, this, [this, target](const QPoint& at) {
    CheckListMenu(target)->exec(target->viewport()->mapToGlobal(at));
  });
  content->addWidget(list);
  content->addLayout(ButtonRow(buttons));
  // Unlike the other tabs, this one has no Page wrapper, so the list takes the page's spare
  // height.
  auto* page = new QWidget;
  page->setLayout(content);
  return page;
}

QWidget* OptionsDialog::CreateUpdateTab() {
  auto* content = new QVBoxLayout;
  UseProxyServerCheckBox = new QCheckBox(QStringLiteral("Use proxy server"));
  content->addWidget(UseProxyServerCheckBox);
  auto* form = new QFormLayout;
  ProxyAddressEdit = new QLineEdit;
  ProxyPortEdit = new QLineEdit;
  // The validator accepts only digits, including an empty text; it puts no limit on the number.
  ProxyPortEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ProxyPortEdit));
  form->addRow(QStringLiteral("Proxy address :"), ProxyAddressEdit);
  form->addRow(QStringLiteral("Proxy port :"), ProxyPortEdit);
  content->addLayout(form);
  content->addStretch();
  // The IE button fills the proxy fields from the environment; see ConnectButtons.
  content->addLayout(ButtonRow({QStringLiteral("IE"), QStringLiteral("Default")}));
  return Page(content);
}

// A line edit with a trailing folder action. Browse asks the host's prompt for a folder, starting
// at the typed text, or at defaultFolder when the text is empty and that folder exists. An empty
// answer leaves the text unchanged.
QLineEdit* OptionsDialog::CreatePathEdit(const QString& defaultFolder) {
  auto* edit = new QLineEdit;
  QAction* pick =
      edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  pick->setToolTip(QStringLiteral("Browse"));
  connect(pick, &QAction::triggered, this, [this, edit, defaultFolder] {
    QString start = edit->text();
    if (start.isEmpty() && QFileInfo(defaultFolder).isDir()) start = defaultFolder;
    const QString chosen = FHost.Prompt().AskFolder(start);
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  return edit;
}

// Searches the tab's page for a push button whose caption matches exactly, returning the first
// match or null when none matches.
QPushButton* OptionsDialog::Button(int tab, const QString& caption) const {
  for (QPushButton* button : Pages->widget(tab)->findChildren<QPushButton*>())
    if (button->text() == caption) return button;
  return nullptr;
}

void OptionsDialog::ConnectButtons() {
  // Connects a tab's button, found by caption, to a handler.
  auto on = [this](int tab, const char* caption, auto handler) {
    connect(Button(tab, QString::fromUtf8(caption)), &QPushButton::clicked, this, handler);
  };
  // The Default buttons reset only part of a tab: here only the recent file count, to 5, while the
  // check boxes keep their state.
  on(tabPreferences, "Default", [this] { RecentlyUsedFileListEdit->setValue(5); });
  on(tabAdvanced, "Default", [this] { MaxSearchDepthEdit->setValue(8); });
  on(tabMP3Name, "Default",
     [this] { MP3NameComputingRadioGroup->button(kDefaultNamingMode)->setChecked(true); });
  // The default genre list is every entry of the genre data file, all checked.
  on(tabGenres, "Default", [this] {
    SetCheckListItems(GenresCheckListBox,
                      AllChecked(FCore.DataFiles.MP3GenresKelFlatFile.StringList()));
  });
  // Replaces the list with the genres found in the core's current rows.
  on(tabGenres, "Learn From Data File",
     [this] { SetCheckListItems(GenresCheckListBox, GenresOfRows(FCore.State.Rows)); });
  on(tabGenres, "Edit...",
     [this] { EditCheckList(GenresCheckListBox, QStringLiteral("Genres Editor")); });
  on(tabSuffixes, "Default",
     [this] { SetCheckListItems(SuffixesCheckListBox, DefaultSuffixes()); });
  on(tabSuffixes, "Edit...",
     [this] { EditCheckList(SuffixesCheckListBox, QStringLiteral("Suffixes Editor")); });
  on(tabUpdateDataFiles, "Default", [this] {
    SetCheckListItems(UpdateDataFilesCheckListBox,
                      AllChecked(FCore.DataFiles.UpdateDataFilesKelFlatFile.StringList()));
  });
  // Turns the proxy off, clears the address and puts the port back to 80.
  on(tabUpdate, "Default", [this] {
    UseProxyServerCheckBox->setChecked(false);
    ProxyAddressEdit->clear();
    ProxyPortEdit->setText(QStringLiteral("80"));
  });
  // Copies the environment's http proxy into the fields, writing the port even when no proxy is
  // used; in that case a message then says none is set.
  on(tabUpdate, "IE", [this] {
    const TSystemProxy proxy = SystemProxy(QStringLiteral("http"));
    UseProxyServerCheckBox->setChecked(proxy.UseProxy);
    ProxyAddressEdit->setText(proxy.Address);
    ProxyPortEdit->setText(QString::number(proxy.Port));
    if (!proxy.UseProxy)
      FHost.Prompt().MessageBox(
          pkInformation,
          QStringLiteral("No proxy server is set in the environment (http_proxy or HTTP_PROXY)."),
          pbOK);
  });
  // Toggling any of these three boxes reapplies which dependent controls are enabled.
  for (QCheckBox* box :
       {LimitSearchDepthCheckBox, UseProxyServerCheckBox, UseMP3GainUserInterfaceCheckBox})
    connect(box, &QCheckBox::toggled, this, &OptionsDialog::ApplyEnabling);
  // A click shows the row's source as the list's tooltip; a double click opens it.
  connect(UpdateDataFilesCheckListBox, &QListWidget::itemClicked, this,
          &OptionsDialog::ShowDataFileSource);
  connect(UpdateDataFilesCheckListBox, &QListWidget::itemDoubleClicked, this,
          &OptionsDialog::BrowseDataFile);
}

// Max depth is enabled only with a depth limit, the proxy fields only with a proxy, and the
// MP3Gain volume only when its user interface is not used.
void OptionsDialog::ApplyEnabling() {
  MaxSearchDepthEdit->setEnabled(LimitSearchDepthCheckBox->isChecked());
  ProxyAddressEdit->setEnabled(UseProxyServerCheckBox->isChecked());
  ProxyPortEdit->setEnabled(UseProxyServerCheckBox->isChecked());
  MP3GainDefaultVolumeEdit->setEnabled(!UseMP3GainUserInterfaceCheckBox->isChecked());
}

QMenu* OptionsDialog::CheckListMenu(QListWidget* list) {
  // The previous menu is deleted before a new one is built, so only one exists at a time; the
  // dialog is its parent.
  delete FMenu;
  FMenu = new QMenu(this);
  // The Update Data Files list also gets a Browse entry as the default action, disabled when no
  // row is current.
  if (list == UpdateDataFilesCheckListBox) {
    QAction* browse =
        FMenu->addAction(QStringLiteral("Browse"), this, &OptionsDialog::BrowseDataFile);
    browse->setEnabled(list->currentItem() != nullptr);
    FMenu->setDefaultAction(browse);
    FMenu->addSeparator();
  }
  QAction* checkAll =
      FMenu->addAction(QStringLiteral("Check All"), this, [list] { SetAllChecked(list, true); });
  QAction* uncheckAll =
      FMenu->addAction(QStringLiteral("Uncheck All"), this, [list] { SetAllChecked(list, false); });
  // Only the Update Data Files list greys out Check All or Uncheck All when they would change
  // nothing.
  if (list == UpdateDataFilesCheckListBox) {
    checkAll->setEnabled(AnyInState(list, Qt::Unchecked));
    uncheckAll->setEnabled(AnyInState(list, Qt::Checked));
  }
  return FMenu;
}

QString OptionsDialog::DataFileSource(const QString& key) const {
  // The source is the stored value's part before the first '|'. A value without '|' is returned
  // whole, and "a|b" gives "a".
  return FCore.DataFiles.UpdateDataFilesKelFlatFile.GetValueData(key).section(u'|', 0, 0);
}

void OptionsDialog::ShowDataFileSource() {
  if (const QListWidgetItem* item = UpdateDataFilesCheckListBox->currentItem())
    UpdateDataFilesCheckListBox->setToolTip(DataFileSource(item->text()));
}

void OptionsDialog::BrowseDataFile() {
  const QListWidgetItem* item = UpdateDataFilesCheckListBox->currentItem();
  if (!item) return;
  const QString source = DataFileSource(item->text());
  // An empty source opens nothing.
  if (!source.isEmpty()) OpenSource(source);
}

void OptionsDialog::EditCheckList(QListWidget* list, const QString& caption) {
  QList<TCheckItem> items = CheckListItems(list);
  // The list is replaced only when the editor was accepted.
  if (EditList(caption, items)) SetCheckListItems(list, items);
}

// Copies every option into its control. Enabling is refreshed at the end because setChecked emits
// toggled only when the state actually changes.
void OptionsDialog::ValuesToControls() {
  const TOptionValues& o = FCore.Options;
  RecursiveCheckBox->setChecked(o.Recursive);
  PromptBeforeOverwritingFilesCheckBox->setChecked(o.PromptBeforeOverwritingFiles);
  CleanAttributesDuringReadingProcessCheckBox->setChecked(o.CleanAttributesDuringReadingProcess_);
  FormatTitleDuringFixingProcessCheckBox->setChecked(o.FormatTitleDuringFixingProcess_);
  MoveFeaturingsFromTitleToCommentsCheckBox->setChecked(o.MoveFeaturingsFromTitleToComments);
  EmbedCoverArtDuringFixingProcessCheckBox->setChecked(o.EmbedCoverArtDuringFixingProcess);
  ForceFixStateToEnabledCheckBox->setChecked(o.ForceFixStateToEnabled);
  UpdatePlaylistsThatNameRenamedFilesCheckBox->setChecked(o.UpdatePlaylistsThatNameRenamedFiles);
  RememberColumnsSizeCheckBox->setChecked(o.RememberColumnsSize);
  RecentlyUsedFileListEdit->setValue(o.RecentlyUsedFileList);
  LimitSearchDepthCheckBox->setChecked(o.LimitSearchDepth);
  MaxSearchDepthEdit->setValue(o.MaxSearchDepth);
  PreserveFileDateTimeCheckBox->setChecked(o.PreserveFileDateTime);
  ExportPlaylistUsingExtendedM3UFormatCheckBox->setChecked(o.ExportPlaylistUsingExtendedM3UFormat);
  ExportPlaylistUsingAbsolutePathCheckBox->setChecked(o.ExportPlaylistUsingAbsolutePath);
  MusicLibraryHomePathButtonedEdit->setText(o.MusicLibraryHomePath);
  MP3valPathButtonedEdit->setText(o.MP3valPath);
  MP3GainPathButtonedEdit->setText(o.MP3GainPath);
  MP3GainDefaultVolumeEdit->setValue(o.MP3GainDefaultVolume);
  UseMP3GainUserInterfaceCheckBox->setChecked(o.UseMP3GainUserInterface);
  Mp3tagPathButtonedEdit->setText(o.MP3tagPath);
  // A stored naming mode with no matching button is ignored, and the previous selection stays.
  if (QAbstractButton* mode = MP3NameComputingRadioGroup->button(o.MP3NameComputing))
    mode->setChecked(true);
  UseProxyServerCheckBox->setChecked(o.UseProxyServer);
  ProxyAddressEdit->setText(o.ProxyAddress);
  ProxyPortEdit->setText(o.ProxyPort);
  SetCheckListItems(GenresCheckListBox, o.Genres);
  SetCheckListItems(SuffixesCheckListBox, o.Suffixes);
  SetCheckListItems(UpdateDataFilesCheckListBox, o.UpdateDataFiles);
  ApplyEnabling();
}

// The inverse of ValuesToControls; a new option has to be added to both.
void OptionsDialog::ControlsToValues() {
  TOptionValues& o = FCore.Options;
  o.Recursive = RecursiveCheckBox->isChecked();
  o.PromptBeforeOverwritingFiles = PromptBeforeOverwritingFilesCheckBox->isChecked();
  o.CleanAttributesDuringReadingProcess_ = CleanAttributesDuringReadingProcessCheckBox->isChecked();
  o.FormatTitleDuringFixingProcess_ = FormatTitleDuringFixingProcessCheckBox->isChecked();
  o.MoveFeaturingsFromTitleToComments = MoveFeaturingsFromTitleToCommentsCheckBox->isChecked();
  o.EmbedCoverArtDuringFixingProcess = EmbedCoverArtDuringFixingProcessCheckBox->isChecked();
  o.ForceFixStateToEnabled = ForceFixStateToEnabledCheckBox->isChecked();
  o.UpdatePlaylistsThatNameRenamedFiles = UpdatePlaylistsThatNameRenamedFilesCheckBox->isChecked();
  o.RememberColumnsSize = RememberColumnsSizeCheckBox->isChecked();
  o.RecentlyUsedFileList = RecentlyUsedFileListEdit->value();
  o.LimitSearchDepth = LimitSearchDepthCheckBox->isChecked();
  o.MaxSearchDepth = MaxSearchDepthEdit->value();
  o.PreserveFileDateTime = PreserveFileDateTimeCheckBox->isChecked();
  o.ExportPlaylistUsingExtendedM3UFormat =
      ExportPlaylistUsingExtendedM3UFormatCheckBox->isChecked();
  o.ExportPlaylistUsingAbsolutePath = ExportPlaylistUsingAbsolutePathCheckBox->isChecked();
  o.MusicLibraryHomePath = MusicLibraryHomePathButtonedEdit->text();
  o.MP3valPath = MP3valPathButtonedEdit->text();
  o.MP3GainPath = MP3GainPathButtonedEdit->text();
  o.MP3GainDefaultVolume = MP3GainDefaultVolumeEdit->value();
  o.UseMP3GainUserInterface = UseMP3GainUserInterfaceCheckBox->isChecked();
  o.MP3tagPath = Mp3tagPathButtonedEdit->text();
  // checkedId returns -1 when no radio button is checked.
  o.MP3NameComputing = MP3NameComputingRadioGroup->checkedId();
  o.UseProxyServer = UseProxyServerCheckBox->isChecked();
  o.ProxyAddress = ProxyAddressEdit->text();
  o.ProxyPort = ProxyPortEdit->text();
  o.Genres = CheckListItems(GenresCheckListBox);
  o.Suffixes = CheckListItems(SuffixesCheckListBox);
  o.UpdateDataFiles = CheckListItems(UpdateDataFilesCheckListBox);
}

void OptionsDialog::LoadOptionsFromRegistry() {
  TOptionValues& o = FCore.Options;
  // The values are reset before loading, so anything Load leaves untouched holds its default
  // rather than an earlier edit.
  o = TOptionValues();
  o.Load(FCore.Store);
  // Check lists load with the genre definition file's path and the names of the update data file
  // entries.
  o.LoadCheckLists(FCore.Store, FCore.DefFilesPath() + QStringLiteral("MP3Genres.def"),
                   FCore.DataFiles.UpdateDataFilesKelFlatFile.StringList());
  ValuesToControls();
}

void OptionsDialog::SaveOptionsToRegistry() {
  // Reads the controls first, so the saved values are those on screen.
  ControlsToValues();
  FCore.Options.Save(FCore.Store);
  FCore.Options.SaveCheckLists(FCore.Store);
}

void OptionsDialog::ActivateOptions() {
  ControlsToValues();
  const TOptionValues& o = FCore.Options;
  FCore.FileFind.Recursive = o.Recursive;
  // With column sizes remembered, the stored main window widths are applied; otherwise the whole
  // ListViewInfo key is removed from the store.
  if (o.RememberColumnsSize) {
    FHost.ApplyColumnWidths(
        FCore.Store.GetListViewInfo(QStringLiteral("ListViewInfo\\Main Window")));
  } else {
    FCore.Store.DeleteKey(QStringLiteral("ListViewInfo"));
  }
  ApplyEnabling();
  // Without a proxy the address is empty and the port falls back to 80.
  FCore.UpdateProxy.Address = o.UseProxyServer ? o.ProxyAddress : QString();
  FCore.UpdateProxy.Port = o.UseProxyServer ? o.ProxyPort : QStringLiteral("80");
  FHost.UpdateStatusBar();
}

void OptionsDialog::Execute() {
  Pages->setCurrentIndex(tabPreferences);
  // The naming mode is noted before exec, so a change after OK triggers a full refresh.
  const int mode = MP3NameComputingRadioGroup->checkedId();
  if (exec() == QDialog::Accepted) {
    ActivateOptions();
    SaveOptionsToRegistry();
    if (MP3NameComputingRadioGroup->checkedId() != mode) FHost.onRefreshAll();
  } else {
    // Cancel reloads the stored values into the options and controls and activates them again,
    // which undoes any edits.
    LoadOptionsFromRegistry();
    ActivateOptions();
  }
}

void OptionsDialog::HandleCommandLine(const QStringList& arguments) {
  if (arguments.isEmpty()) return;
  // Everything up to the first folder: that folder's files are the list.
  QStringList paths;
  // Keeps arguments up to and including the first existing folder and drops the rest. For example,
  // with a.mp3, Music and b.mp3, where Music is a folder, the result is a.mp3 and Music.
  for (const QString& argument : arguments) {
    paths << argument;
    if (QFileInfo(argument).isDir()) break;
  }
  FHost.OpenPaths(paths);
}
