#include "dialogs/UpdateDataFilesDialog.h"

#include "dialogs/TransferPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TForm6::TForm6(TDataFiles& files, const QString& dataFolder, IUserPrompt& prompt, TWebSettings web,
               QWidget* parent)
    : QDialog(parent),
      FPrompt(prompt, [this] { return Panel ? Panel->Reasons() : QStringList(); }),
      FUpdate(std::make_unique<TDataFileUpdate>(files, dataFolder, FPrompt, this, std::move(web))) {
  setWindowTitle(QStringLiteral("Update Data Files"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  Panel = new TTransferPanel(false, true, this);
  layout->addWidget(Panel);
  CancelButton = AddCancelRow(this, layout);
  connect(CancelButton, &QPushButton::clicked, this, &TForm6::CancelButtonClick);
}

TForm6::~TForm6() { RestoreCursor(); }

TDataFileUpdate::TRunResult TForm6::Execute(const QList<TCheckItem>& items) {
  show();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  FBusyCursor = true;
  const auto result = FUpdate->UpdateDataFiles(items);
  RestoreCursor();
  hide();
  return result;
}

void TForm6::RestoreCursor() {
  if (!FBusyCursor) return;
  FBusyCursor = false;
  QApplication::restoreOverrideCursor();
}

void TForm6::FieldsChanged(const TTransferFields& fields) {
  Panel->Show(fields);
  CancelButton->setEnabled(fields.CancelEnabled);
}

QString TForm6::ShortenSource(const QString& source) {
  Panel->SetSource(source);
  return Panel->Shortened(source);
}

void TForm6::CancelButtonClick() {
  FUpdate->CancelButtonClick();
  if (!FUpdate->Fields().CancelEnabled) Panel->Cancelled();
}

void TForm6::CloseView() {
  RestoreCursor();
  hide();
}

// Escape and the window's close button mean Cancel while a run is under way.
void TForm6::reject() {
  if (CancelButton->isEnabled()) CancelButtonClick();
}

void TForm6::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}
