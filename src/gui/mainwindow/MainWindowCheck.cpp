// The check of every frame from the window: Check Files, its report and the rows it found
// damaged.

#include "mainwindow/MainWindow.h"

#include "catalogue/IntegrityCheck.h"
#include "dialogs/OutputDialog.h"
#include "mainwindow/CommandRunner.h"
#include "mainwindow/KelListView.h"

#include <QHeaderView>

void MainWindow::onCheckFiles() {
  QList<TListRow*> rows;
  for (qsizetype i = 0; i < FCore->State.Rows.Count(); ++i) rows << FCore->State.Rows.At(i);
  CheckFiles(rows);
}

void MainWindow::onCheckSelected() {
  const QList<TListRow*> rows = FList->SelectedRows();
  if (rows.isEmpty()) return;
  CheckFiles(rows);
  Reselect(rows);
}

void MainWindow::CheckFiles(const QList<TListRow*>& rows) {
  TIntegrityReport report;
  const TCommandOutcome outcome = FRunner->Run(QString(), QString(), [this, &rows, &report] {
    TIntegrityCheck check(FCore->State);
    check.SetProgress(&FRunner->Progress());
    report = check.Run(rows);
    return TCommandOutcome{report.Completed, {}};
  });
  if (report.Total == 0 && report.Completed) return;
  // The result is what the user asked for; the column is out of the way until then, and then
  // comes beside the names, where it is seen without scrolling past a dozen columns.
  const int integrity = static_cast<int>(TColumnId::Integrity);
  if (FList->isColumnHidden(integrity)) {
    FList->setColumnHidden(integrity, false);
    FList->header()->moveSection(FList->header()->visualIndex(integrity), 1);
  }
  FRunner->AppendStatusText(
      QStringLiteral(" - %1 checked, %2 damaged").arg(report.Files.size()).arg(report.Damaged()));
  if (!outcome.Completed) FRunner->AppendStatusText(QStringLiteral(" - stopped"));
  if (report.Damaged() == 0) return;
  FToolOutput->SetText(report.Lines());
  FToolOutput->SetFiles(QStringLiteral("Damaged files:"), report.DamagedFiles());
  FToolOutput->ShowReport(QStringLiteral("Check Files"));
}

int MainWindow::SelectDamagedRows() {
  return SelectRowsWhere([](const TListRow* row) {
    return row->Data && row->Data->Integrity.State == TIntegrityState::Damaged;
  });
}
