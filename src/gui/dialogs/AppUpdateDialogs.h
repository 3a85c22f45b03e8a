#pragma once

#include "dialogs/TransferPanel.h"
#include "update/KelAppUpdate.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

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
  // The failures of the transfer that no message has named yet.
  QString Untold() { return FPrompt.Untold(); }

  void FieldsChanged(const TTransferFields& fields) override;

  TTransferPanel* Panel = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void reject() override;

 private:
  void CancelButtonClick();

  TReasonsPrompt FPrompt;
  std::unique_ptr<TKelAppUpdateDownload> FDownload;
};

// "Check for Updates": a busy bar and Cancel while the description file and the release notes
// are fetched, which can take long through a proxy that does not answer.
class TKelAppUpdateCheckBox : public QDialog {
 public:
  TKelAppUpdateCheckBox(const QString& source, QWidget* parent = nullptr);

  QLabel* StatusLabel = nullptr;
  QProgressBar* BusyBar = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void reject() override;
};

// The update check's windows over the main window.
class TQtAppUpdateUi : public IAppUpdateUi {
 public:
  TQtAppUpdateUi(QWidget* window, IUserPrompt& prompt);
  ~TQtAppUpdateUi() override;
  // The prompt to give the checker: the waiting dialog goes before anything is asked.
  IUserPrompt& CheckPrompt();
  // The whole check with its waiting dialog; true when a newer version was found.
  bool Run(TKelAppUpdate& checker);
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
  class TClosingPrompt;
  void CloseCheckBox();

  QWidget* FWindow;
  IUserPrompt& FPrompt;
  std::unique_ptr<TClosingPrompt> FCheckPrompt;
  TKelAppUpdateCheckBox* FCheckBox = nullptr;
};
