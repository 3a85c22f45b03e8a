#include "dialogs/AppUpdateDialogs.h"

#include "dialogs/TransferPanel.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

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
  connect(OpenWebPageButton, &QPushButton::clicked, this, [openWebPage] { openWebPage(); });
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TKelAppUpdateDownloadBox::TKelAppUpdateDownloadBox(IUserPrompt& prompt, TWebSettings web,
                                                   TKelAppUpdateFileSizeUnit unit, QWidget* parent)
    : QDialog(parent),
      FDownload(std::make_unique<TKelAppUpdateDownload>(prompt, this, std::move(web), unit)) {
  setWindowTitle(QStringLiteral("Download New Version"));
  auto* layout = new QVBoxLayout(this);
  Panel = new TTransferPanel(true, false, this);
  layout->addWidget(Panel);
  CancelButton = AddCancelRow(this, layout);
  connect(CancelButton, &QPushButton::clicked, this, [this] { FDownload->CancelButtonClick(); });
  FDownload->Show = [this] { show(); };
}

TKelAppUpdateDownloadBox::~TKelAppUpdateDownloadBox() = default;

void TKelAppUpdateDownloadBox::FieldsChanged(const TTransferFields& fields) {
  Panel->Show(fields);
  CancelButton->setEnabled(fields.CancelEnabled);
}

void TKelAppUpdateDownloadBox::reject() {
  if (CancelButton->isEnabled()) FDownload->CancelButtonClick();
}

void TQtAppUpdateUi::ShowNotifyBox(TKelAppUpdate& checker, const TAppUpdateInfo& info) {
  TKelAppUpdateNotifyBox box(
      info, [this, &info] { OpenUrl(info.UpdatePageURL); }, FWindow);
  if (DialogShown) QTimer::singleShot(0, &box, [this, &box] { DialogShown(box); });
  box.exec();
  if (!box.DownloadChosen()) return;
  TKelAppUpdateDownloadBox download(FPrompt, checker.ClientSettings(), checker.FileSizeUnit,
                                    FWindow);
  if (DialogShown)
    download.Download().Show = [this, &download] {
      download.show();
      DialogShown(download);
    };
  checker.Download(info, download.Download());
}

void TQtAppUpdateUi::OpenUrl(const QString& url) {
  const QUrl target = QUrl::fromUserInput(url);
  if (Opener)
    Opener(target);
  else
    QDesktopServices::openUrl(target);
}

void TQtAppUpdateUi::QuitAndOpen(const QString& installer) {
  if (QuitForInstaller)
    QuitForInstaller(installer);
  else
    OpenUrl(installer);
}
