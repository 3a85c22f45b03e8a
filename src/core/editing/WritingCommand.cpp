/*
 * Wraps one writing command's lock, journal record and row loop around TWritePath. The
 * TWritingCommand constructor takes the lock through Begin and reports lock and recovery failures
 * into the caller's list. Record keeps the journal entry, and End finishes it and lets the lock
 * go. TRowLoop::Loop runs these in order: the long loop, the lock, the record of the planned
 * files, Start, Each per row, Finish, then End.
 */
#include "editing/WritingCommand.h"

#include "catalogue/ListRows.h"

TWritingCommand::TWritingCommand(TWritePath& path, const QString& lockFile, TProcessingFlags& flags,
                                 const TEventPump& pump, ICommandProgress* progress,
                                 QList<TFileFailure>& failures)
    : FPath(path), FFailures(failures) {
  // The notice goes to the progress only on the first call of a wait; every call pumps events, and
  // once a stop is requested it returns false, which gives the wait up.
  bool told = false;
  const auto waiting = [&](const QString& text) {
    if (!told && progress) progress->Notice(text);
    told = true;
    if (pump) pump();
    return !flags.StopRequested;
  };
  FHeld = FPath.Begin(lockFile, waiting);
  // Only a non-empty LockError is reported; a refusal without one adds no failure.
  if (!FHeld && !FPath.LockError().isEmpty()) failures.append({lockFile, FPath.LockError()});
  if (!FHeld) return;
  if (progress)
    for (const QString& line : FPath.Recovered()) progress->Notice(line);
  failures.append(FPath.RecoveryFailures());
}

bool TWritingCommand::Record(const QString& command, const QList<TPlannedWrite>& files) {
  const QString failure = FPath.Record(command, files);
  // The failure is filed under the journal's folder, not under any song file.
  if (!failure.isEmpty()) FFailures.append({FPath.Journal().Folder(), failure});
  return failure.isEmpty();
}

void TWritingCommand::End() {
  // The destructor calls End as well; the flag keeps the journal's finish and the lock's release
  // to one time.
  if (FEnded) return;
  FEnded = true;
  FPath.End(FFailures);
}

TRowLoop::TRowLoop(TWritePath& path, TProcessingFlags& flags, const TEventPump& pump,
                   ICommandProgress* progress, const QString& lockFile)
    : FPath(path), FFlags(flags), FPump(pump), FProgress(progress), FLockFile(lockFile) {}

TCommandOutcome TRowLoop::Run(const TRowCommand& command, const QList<TListRow*>& rows,
                              QList<TFileFailure>& failures) {
  return Loop(
      command, rows, [&rows](qsizetype i) { return rows[i]; }, failures);
}

TCommandOutcome TRowLoop::RunAll(const TRowCommand& command, TListRows& list,
                                 QList<TFileFailure>& failures) {
  QList<TListRow*> all;
  all.reserve(list.Count());
  for (qsizetype i = 0; i < list.Count(); ++i) all << list.At(i);
  // Rows a pass removes must not be visited, so the list is asked for each row anew.
  const auto rowAt = [&list](qsizetype i) -> std::optional<TListRow*> {
    if (i >= list.Count()) return std::nullopt;
    return list.At(i);
  };
  return Loop(command, all, rowAt, failures);
}

TCommandOutcome TRowLoop::Loop(const TRowCommand& command, const QList<TListRow*>& rows,
                               const TRowAt& rowAt, QList<TFileFailure>& failures) {
  TLongLoop loop(FFlags, FPump);
  if (!loop.Started()) return {false, {}};
  // Cleared before the lock is taken, because the constructor below appends lock and recovery
  // failures to this same list.
  failures.clear();
  TWritingCommand writing(FPath, FLockFile, FFlags, FPump, FProgress, failures);
  // A failed record returns before Start, so no row is written.
  if (!writing.Held() || !writing.Record(command.Name, command.Plan(rows)))
    return {false, failures};
  if (command.Start) command.Start();
  const qsizetype count = rows.size();
  bool completed = true;
  for (qsizetype i = 0; i < count; ++i) {
    const std::optional<TListRow*> row = rowAt(i);
    // In RunAll, a pass may have removed rows, so the loop stops once the list is shorter than the
    // count taken at the start.
    if (!row) break;
    if (!loop.NextPass()) {
      completed = false;
      break;
    }
    if (FProgress) FProgress->Progress(int(i + 1), int(count));
    command.Each(*row);
  }
  if (command.Finish) command.Finish();
  // Ending here, not in the destructor, puts the failures of the journal's end into the list
  // before it is copied into the outcome.
  writing.End();
  return {completed, failures};
}
