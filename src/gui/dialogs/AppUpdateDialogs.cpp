/*
 * Builds the update check's Qt dialogs and drives them from TQtAppUpdateUi. Run shows a non-modal
 * busy box while the checker's Execute runs; its Cancel button disables itself and calls Abort.
 * The checker talks through CheckPrompt, whose messages first hide that box through the shared
 * FCheckBox pointer, which is set only while Run is under way. ShowNotifyBox hides the busy box
 * and shows the release notes modally; if Download was pressed, it runs the transfer inside a
 * download dialog that gets progress through FieldsChanged. Once the download dialog is gone, any
 * failure no message named is reported.
 */
#include "dialogs/AppUpdateDialogs.h"

#include "dialogs/TransferPanel.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Download is enabled only when the info carries a download URL. Pressing it records the choice
// and then accepts, so the caller can tell Download from OK only through DownloadChosen, because
// both close the dialog with accept.
TKelAppUpdateNotifyBox::TKelAppUpdateNotifyBox(const TAppUpdateInfo& info,
                                               const std::function<void()>& openWebPage,
                                               QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("New Version Available"));
  auto* layout = new QVBoxLayout(this);
  ReadmeMemo = new QPlainTextEdit(this);
  ReadmeMemo->setReadOnly(true);
  ReadmeMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  ReadmeMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ReadmeMemo->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  // The release notes arrive as a list of lines and are joined with newlines for the memo.
  ReadmeMemo->setPlainText(info.Readme.join(u'\n'));
  ReadmeMemo->setMinimumSize(460, 240);
  layout->addWidget(ReadmeMemo);
  auto* buttons = new QHBoxLayout;
  DownloadButton = new QPushButton(QStringLiteral("Download"), this);
  OpenWebPageButton = new QPushButton(QStringLiteral("Open Web Page"), this);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  DownloadButton->setEnabled(!info.DownloadFileURL.isEmpty());
  OKButton->setDefault(true);
  buttons->addWidget(DownloadButton);
  buttons->addWidget(OpenWebPageButton);
  buttons->addStretch();
  buttons->addWidget(OKButton);
  layout->addLayout(buttons);
  connect(DownloadButton, &QPushButton::clicked, this, [this] {
    FDownloadChosen = true;
    accept();
  });
  // openWebPage is captured by value, so the callback still works after the constructor's
  // reference argument is gone.
  connect(OpenWebPageButton, &QPushButton::clicked, this, [openWebPage] { openWebPage(); });
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// FPrompt wraps the caller's prompt with a function that returns the panel's Reasons. Panel is
// null until the body runs, so an earlier call gets an empty list. FPrompt is declared before
// FDownload, so it is built first and can be handed to the download object.
TKelAppUpdateDownloadBox::TKelAppUpdateDownloadBox(IUserPrompt& prompt, TWebSettings web,
                                                   TKelAppUpdateFileSizeUnit unit, QWidget* parent)
    : QDialog(parent),
      FPrompt(prompt, [this] { return Panel ? Panel->Reasons() : QStringList(); }),
      FDownload(std::make_unique<TKelAppUpdateDownload>(FPrompt, this, std::move(web), unit)) {
  setWindowTitle(QStringLiteral("Download New Version"));
  auto* layout = new QVBoxLayout(this);
  Panel = new TTransferPanel(true, false, this);
  layout->addWidget(Panel);
  CancelButton = AddCancelRow(this, layout);
  connect(CancelButton, &QPushButton::clicked, this, &TKelAppUpdateDownloadBox::CancelButtonClick);
  // The download object shows this dialog itself through Show; ShowNotifyBox may replace Show so
  // that the hook also sees the dialog.
  FDownload->Show = [this] { show(); };
}

TKelAppUpdateDownloadBox::~TKelAppUpdateDownloadBox() = default;

// Each change of the transfer's fields redraws the panel and mirrors Cancel's enabled state, which
// reject relies on.
void TKelAppUpdateDownloadBox::FieldsChanged(const TTransferFields& fields) {
  Panel->Show(fields);
  CancelButton->setEnabled(fields.CancelEnabled);
}

// Escape or the close button act as Cancel only while Cancel is enabled; otherwise the dialog
// stays open.
void TKelAppUpdateDownloadBox::reject() {
  if (CancelButton->isEnabled()) CancelButtonClick();
}

void TKelAppUpdateDownloadBox::CancelButtonClick() {
  FDownload->CancelButtonClick();
  // If cancelling left Cancel disabled in the transfer's fields, the panel is told that the
  // transfer was cancelled.
  if (!FDownload->Fields().CancelEnabled) Panel->Cancelled();
}

TKelAppUpdateCheckBox::TKelAppUpdateCheckBox(const QString& source, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Check for Updates"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  StatusLabel = new QLabel(QStringLiteral("Looking for a new version at %1").arg(source), this);
  StatusLabel->setTextFormat(Qt::PlainText);
  StatusLabel->setWordWrap(true);
  StatusLabel->setMinimumWidth(420);
  layout->addWidget(StatusLabel);
  BusyBar = new QProgressBar(this);
  BusyBar->setRange(0, 0);  // how long the server takes is unknown
  BusyBar->setTextVisible(false);
  layout->addWidget(BusyBar);
  CancelButton = AddCancelRow(this, layout);
  // Cancel starts enabled; the handler that Run connects disables it once it is pressed.
  CancelButton->setEnabled(true);
}

// Escape and the close button mean Cancel; the box goes when the check ends.
void TKelAppUpdateCheckBox::reject() { CancelButton->click(); }

// Closes the waiting dialog before any message, so that nothing waits behind a message.
class TQtAppUpdateUi::TClosingPrompt : public IUserPrompt {
 public:
  explicit TClosingPrompt(TQtAppUpdateUi& ui) : FUi(ui) {}
  TPromptButton MessageBox(TPromptKind kind, const QString& text, int buttons) override {
    FUi.CloseCheckBox();
    return FUi.FPrompt.MessageBox(kind, text, buttons);
  }
  TPromptButton MessageBox(TPromptKind kind, const QString& caption, const QString& text,
                           int buttons) override {
    FUi.CloseCheckBox();
    return FUi.FPrompt.MessageBox(kind, caption, text, buttons);
  }
  // Folder and file questions pass straight through without hiding the check box.
  QString AskFolder(const QString& start) override { return FUi.FPrompt.AskFolder(start); }
  QString AskOpenFile(const QString& start, const QString& filter) override {
    return FUi.FPrompt.AskOpenFile(start, filter);
  }

 private:
  TQtAppUpdateUi& FUi;
};

// FCheckPrompt keeps a reference back to this object; the unique_ptr member destroys it together
// with this object.
TQtAppUpdateUi::TQtAppUpdateUi(QWidget* window, IUserPrompt& prompt)
    : FWindow(window), FPrompt(prompt), FCheckPrompt(std::make_unique<TClosingPrompt>(*this)) {}

TQtAppUpdateUi::~TQtAppUpdateUi() = default;

IUserPrompt& TQtAppUpdateUi::CheckPrompt() { return *FCheckPrompt; }

// The box is hidden, not deleted, because it lives on Run's stack. Outside Run, FCheckBox is null
// and nothing happens.
void TQtAppUpdateUi::CloseCheckBox() {
  if (FCheckBox) FCheckBox->hide();
}

bool TQtAppUpdateUi::Run(TKelAppUpdate& checker) {
  // The box is a local shown with show, not exec, and Execute runs right after. The box is
  // destroyed when Run returns, which is why FCheckBox is reset before that.
  TKelAppUpdateCheckBox box(checker.UpdateFileURL, FWindow);
  QObject::connect(box.CancelButton, &QPushButton::clicked, &box, [&box, &checker] {
    box.CancelButton->setEnabled(false);
    box.StatusLabel->setText(QStringLiteral("Cancelling"));
    checker.Abort();
  });
  FCheckBox = &box;
  box.show();
  // DialogShown is deferred with a zero timer so that it runs once events are processed and the
  // box is on screen.
  if (DialogShown) QTimer::singleShot(0, &box, [this, &box] { DialogShown(box); });
  const bool found = checker.Execute(false);
  FCheckBox = nullptr;
  return found;
}

// The notify box runs modally through exec. Only the Download choice goes on to the download
// dialog, which uses the plain FPrompt rather than the closing one.
void TQtAppUpdateUi::ShowNotifyBox(TKelAppUpdate& checker, const TAppUpdateInfo& info) {
  CloseCheckBox();
  TKelAppUpdateNotifyBox box(
      info, [this, &info] { OpenUrl(info.UpdatePageURL); }, FWindow);
  if (DialogShown) QTimer::singleShot(0, &box, [this, &box] { DialogShown(box); });
  box.exec();
  if (!box.DownloadChosen()) return;
  TKelAppUpdateDownloadBox download(FPrompt, checker.ClientSettings(), checker.FileSizeUnit,
                                    FWindow);
  download.Panel->SetSource(info.DownloadFileURL);
  // When DialogShown is set, Show is replaced so that the hook gets the download dialog after it
  // appears.
  if (DialogShown)
    download.Download().Show = [this, &download] {
      download.show();
      DialogShown(download);
    };
  if (checker.Download(info, download.Download())) return;
  // A server's refusal is shown only in the status field, which goes with the dialog.
  const QString untold = download.Untold();
  // An empty Untold means every failure was already shown in a message, so no second message
  // appears.
  if (!untold.isEmpty())
    FPrompt.MessageBox(pkError, QStringLiteral("The new version could not be downloaded.") + untold,
                       pbOK);
}

void TQtAppUpdateUi::OpenUrl(const QString& url) {
  // fromUserInput turns a bare path or host name into a URL; for example, an absolute local path
  // becomes a file URL.
  const QUrl target = QUrl::fromUserInput(url);
  if (Opener)
    Opener(target);
  else
    QDesktopServices::openUrl(target);
}

// Without a quit handler, the installer is opened like any URL and the program keeps running.
void TQtAppUpdateUi::QuitAndOpen(const QString& installer) {
  if (QuitForInstaller)
    QuitForInstaller(installer);
  else
    OpenUrl(installer);
}
