/*
 * Runs one data file update in a modal progress dialog. Execute shows the dialog, sets a busy
 * cursor and calls TDataFileUpdate, which reports back through FieldsChanged, ShortenSource and
 * CloseView. Its prompts go through FPrompt, which adds to error messages the failure reasons the
 * panel collected.
 */
#include "dialogs/UpdateDataFilesDialog.h"

#include "dialogs/TransferPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

UpdateDataFilesDialog::UpdateDataFilesDialog(TDataFiles& files, const QString& dataFolder,
                                             IUserPrompt& prompt, TWebSettings web, QWidget* parent)
    : QDialog(parent),
      FPrompt(prompt, [this] { return Panel ? Panel->Reasons() : QStringList(); }),
      FUpdate(std::make_unique<TDataFileUpdate>(files, dataFolder, FPrompt, this, std::move(web))) {
  setWindowTitle(QStringLiteral("Update Data Files"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  Panel = new TTransferPanel(false, true, this);
  layout->addWidget(Panel);
  CancelButton = AddCancelRow(this, layout);
  connect(CancelButton, &QPushButton::clicked, this, &UpdateDataFilesDialog::CancelButtonClick);
}

UpdateDataFilesDialog::~UpdateDataFilesDialog() { RestoreCursor(); }

TDataFileUpdate::TRunResult UpdateDataFilesDialog::Execute(const QList<TCheckItem>& items) {
  show();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // FBusyCursor makes sure the override is restored once only, whichever of CloseView, Execute's
  // end or the destructor comes first.
  FBusyCursor = true;
  const auto result = FUpdate->UpdateDataFiles(items);
  RestoreCursor();
  hide();
  return result;
}

void UpdateDataFilesDialog::RestoreCursor() {
  if (!FBusyCursor) return;
  FBusyCursor = false;
  QApplication::restoreOverrideCursor();
}

void UpdateDataFilesDialog::FieldsChanged(const TTransferFields& fields) {
  Panel->Show(fields);
  CancelButton->setEnabled(fields.CancelEnabled);
}

QString UpdateDataFilesDialog::ShortenSource(const QString& source) {
  Panel->SetSource(source);
  return Panel->Shortened(source);
}

void UpdateDataFilesDialog::CancelButtonClick() {
  FUpdate->CancelButtonClick();
  // When the update has turned Cancel off, the run is stopping, so the panel keeps its bars where
  // they are from now on.
  if (!FUpdate->Fields().CancelEnabled) Panel->Cancelled();
}

void UpdateDataFilesDialog::CloseView() {
  RestoreCursor();
  hide();
}

// Escape and the window's close button mean Cancel while a run is under way.
void UpdateDataFilesDialog::reject() {
  // Without a running transfer, Escape does nothing and the dialog stays.
  if (CancelButton->isEnabled()) CancelButtonClick();
}

void UpdateDataFilesDialog::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open; closing only requests a cancel.
  event->ignore();
  reject();
}
