#include "catalogue/IntegrityCheck.h"

#include <QHash>

int TIntegrityReport::Damaged() const {
  int damaged = 0;
  for (const TFileCheck& file : Files)
    if (file.Check.Damaged()) ++damaged;
  return damaged;
}

QStringList TIntegrityReport::DamagedFiles() const {
  QStringList files;
  for (const TFileCheck& file : Files)
    if (file.Check.Damaged()) files << file.FileName;
  return files;
}

QStringList TIntegrityReport::Lines() const {
  QStringList lines;
  QString summary = QStringLiteral("%1 of %2 file(s) checked, %3 damaged.")
                        .arg(Files.size())
                        .arg(Total)
                        .arg(Damaged());
  if (!Completed) summary += QStringLiteral(" The check was stopped.");
  lines << summary;
  for (const TFileCheck& file : Files) {
    if (!file.Check.Damaged()) continue;
    lines << QString() << file.FileName;
    for (const TAudioProblem& problem : file.Check.Problems)
      lines << QStringLiteral("    at byte %1: %2").arg(problem.Offset).arg(problem.Text);
    if (file.Check.Omitted > 0)
      lines << QStringLiteral("    and %1 more problems").arg(file.Check.Omitted);
  }
  return lines;
}

TIntegrity IntegrityOf(const TAudioCheck& check) {
  if (!check.Damaged()) return {TIntegrityState::OK, TAudioProblemKind::Unreadable, 0};
  return {TIntegrityState::Damaged, check.Problems.first().Kind,
          check.Problems.size() + check.Omitted};
}

TIntegrityReport TIntegrityCheck::Run(const QList<TListRow*>& rows) {
  TIntegrityReport report;
  TLongLoop loop(FState.Flags, FPump);
  if (!loop.Started()) return {{}, false, 0};
  // A file shown in two rows is checked once.
  QStringList files;
  QHash<QString, TMP3FileData*> entries;
  for (const TListRow* row : rows) {
    if (!row->Data || entries.contains(row->Data->FileName)) continue;
    entries.insert(row->Data->FileName, row->Data);
    files << row->Data->FileName;
  }
  report.Total = int(files.size());
  if (FProgress) {
    FProgress->Status(QStringLiteral("Checking files"));
    FProgress->Progress(0, report.Total);
  }
  // The workers read only this flag; the loop's own, set by the window, is looked at here.
  std::atomic_bool stop = false;
  const auto progress = [&](int done, int total) {
    if (FProgress) FProgress->Progress(done, total);
    if (!stop && !loop.NextPass()) stop = true;
  };
  for (TFileCheck& file : CheckAudioFiles(files, &stop, progress, Threads)) {
    if (!file.Checked || file.Check.Stopped) continue;
    entries.value(file.FileName)->Integrity = IntegrityOf(file.Check);
    report.Files << std::move(file);
  }
  report.Completed = !stop;
  return report;
}
