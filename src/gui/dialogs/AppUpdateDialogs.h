#pragma once

#include "components/KelAppUpdate.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class TTransferPanel;

// "New Version Available": the release notes with Download, Open Web Page and OK.
class TKelAppUpdateNotifyBox : public QDialog {
 public:
  TKelAppUpdateNotifyBox(const TAppUpdateInfo& info, const std::function<void()>& openWebPage,
                         QWidget* parent = nullptr);
  bool DownloadChosen() const { return FDownloadChosen; }

  QPlainTextEdit* ReadmeMemo = nullptr;
  QPushButton* DownloadButton = nullptr;
  QPushButton* OpenWebPageButton = nullptr;
  QPushButton* OKButton = nullptr;

 private:
  bool FDownloadChosen = false;
};

// "Download New Version": the installer's transfer, with Cancel.
class TKelAppUpdateDownloadBox : public QDialog, public ITransferView {
 public:
  TKelAppUpdateDownloadBox(IUserPrompt& prompt, TWebSettings web, TKelAppUpdateFileSizeUnit unit,
                           QWidget* parent = nullptr);
  ~TKelAppUpdateDownloadBox() override;
  TKelAppUpdateDownload& Download() { return *FDownload; }

  void FieldsChanged(const TTransferFields& fields) override;

  TTransferPanel* Panel = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void reject() override;

 private:
  std::unique_ptr<TKelAppUpdateDownload> FDownload;
};

// The update check's windows over the main window.
class TQtAppUpdateUi : public IAppUpdateUi {
 public:
  TQtAppUpdateUi(QWidget* window, IUserPrompt& prompt) : FWindow(window), FPrompt(prompt) {}
  void ShowNotifyBox(TKelAppUpdate& checker, const TAppUpdateInfo& info) override;
  void OpenUrl(const QString& url) override;
  void QuitAndOpen(const QString& installer) override;

  // The desktop's handler; tests put a recorder here.
  std::function<void(const QUrl&)> Opener;
  // Closes the main window and ends the program, leaving the installer to be opened after.
  std::function<void(const QString&)> QuitForInstaller;
  // Called with each dialog once it is shown (tests look at it there).
  std::function<void(QDialog&)> DialogShown;

 private:
  QWidget* FWindow;
  IUserPrompt& FPrompt;
};
