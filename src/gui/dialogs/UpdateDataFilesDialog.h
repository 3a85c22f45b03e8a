#pragma once

#include "dialogs/TransferPanel.h"
#include "update/DataFileUpdate.h"

#include <QDialog>

#include <memory>

class QPushButton;
class IUserPrompt;
struct TDataFiles;

// "Update Data Files": the progress of one data file update run, with Cancel.
class UpdateDataFilesDialog : public QDialog, public ITransferView {
 public:
  UpdateDataFilesDialog(TDataFiles& files, const QString& dataFolder, IUserPrompt& prompt,
                        TWebSettings web, QWidget* parent = nullptr);
  ~UpdateDataFilesDialog() override;

  // Shows the dialog, runs the update over the items, and closes the dialog.
  TDataFileUpdate::TRunResult Execute(const QList<TCheckItem>& items);
  TDataFileUpdate& Update() { return *FUpdate; }

  void FieldsChanged(const TTransferFields& fields) override;
  QString ShortenSource(const QString& source) override;
  void CloseView() override;

  TTransferPanel* Panel = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CancelButtonClick();

  TReasonsPrompt FPrompt;
  std::unique_ptr<TDataFileUpdate> FUpdate;
  bool FBusyCursor = false;
  void RestoreCursor();
};
