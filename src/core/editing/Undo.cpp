/*
 * Drives Undo and Redo for the user: each query opens a fresh TWriteJournal on the configured
 * folder to read the next command or the history. Run takes the write lock through TWritingCommand
 * and lets the journal step back or forward. After each step, the rows whose files were put back
 * get their new names, are read again through the tag intake and are redrawn by the fixer. The
 * statistics are then marked as out of date.
 */
#include "editing/Undo.h"

#include "catalogue/ListRows.h"
#include "catalogue/TagIntake.h"
#include "editing/Fix.h"
#include "editing/WritingCommand.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

TUndoCommand::TUndoCommand(TApplicationState& state, TTagIntake& intake, TFixer& fixer)
    : FState(state), FIntake(intake), FFixer(fixer) {}

// An empty journal folder on the write path falls back to the journal's default folder.
QString TUndoCommand::JournalFolder() const {
  return FWrite.JournalFolder.isEmpty() ? TWriteJournal::DefaultFolder() : FWrite.JournalFolder;
}

TJournalCommand TUndoCommand::Last(bool redo) const {
  return TWriteJournal(JournalFolder()).Next(redo);
}

QList<TJournalCommand> TUndoCommand::History() const {
  return TWriteJournal(JournalFolder()).Commands();
}

QString TUndoCommand::Caption(bool redo) const { return Caption(Last(redo), redo); }

QString TUndoCommand::Caption(const TJournalCommand& command, bool redo) {
  const QString verb = redo ? QStringLiteral("Redo") : QStringLiteral("Undo");
  if (command.Damaged) return verb + QStringLiteral(" (a damaged record)");
  if (command.Name.isEmpty()) return verb;
  // Counts are grouped in English style whatever the system locale, so 3456 files reads "3,456
  // files".
  QString count = QLocale(QLocale::English).toString(command.Files) +
                  (command.Files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
  // Where the command came from is said when it was not this program.
  if (command.Origin == u"sonarium-cli" && QCoreApplication::applicationName() != command.Origin)
    count += QStringLiteral(", command line");
  return QStringLiteral("%1 %2 (%3)").arg(verb, command.Name, count);
}

// Returns with Completed false, having stepped nothing, when the long loop cannot start or the
// write lock is not held.
TUndoCommand::TOutcome TUndoCommand::Run(bool redo, int steps) {
  TOutcome outcome;
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return {{false, {}}, {}, 0, {}};
  QList<TFileFailure>& failures = outcome.Command.Failures;
  TWritingCommand writing(FWrite, WriteLockFile, FState.Flags, EventPump, FProgress, failures);
  if (!writing.Held()) {
    outcome.Command.Completed = false;
    return outcome;
  }
  // An empty Undone means there is nothing more to take. A step with failures ends the run; with
  // steps 3 and the second step failing, Steps holds two entries and Undone names the second.
  for (int step = 0; step < steps; ++step) {
    const TUndoResult result = FWrite.Journal().Step(redo);
    failures << result.Failures;
    if (result.Undone.isEmpty()) break;
    outcome.Undone = result.Undone;
    outcome.Restored += int(result.Restored.size());
    outcome.Steps.append({result.Undone, int(result.Restored.size())});
    // Each restored file is passed to the write path as written, under the name it bears after the
    // step.
    for (const TPlannedWrite& file : result.Restored) FWrite.NoteWritten({file.Path, file.Target});
    ShowRestoredRows(result.Restored);
    if (!result.Failures.isEmpty()) break;
  }
  writing.End();
  return outcome;
}

void TUndoCommand::ShowRestoredRows(const QList<TPlannedWrite>& restored) {
  if (restored.isEmpty()) return;
  // Both the old and the new name map to the new one, so a row is found whether it still shows the
  // name from before the step or already the one after it.
  QHash<QString, QString> names;
  for (const TPlannedWrite& file : restored) {
    names.insert(file.Path, file.Target);
    names.insert(file.Target, file.Target);
  }
  for (qsizetype i = 0; i < FState.Rows.Count(); ++i) {
    TListRow* row = FState.Rows.At(i);
    if (!row->Data) continue;
    const auto name = names.constFind(row->Data->FileName);
    if (name == names.constEnd()) continue;
    row->Data->FileName = *name;
    FIntake.AddMP3FileToMP3FileDataList(*name, true);
    FFixer.RefreshMP3ListItem(row);
  }
  FState.StatisticsUpToDate = false;
}

QStringList TUndoCommand::Recover(QList<TFileFailure>& failures) {
  // The callback returns false, so Recover never waits. When another run holds the lock, it
  // returns an empty list and leaves recovery to that run.
  const TUserWriteLock lock(WriteLockFile, [](const QString&) { return false; });
  if (!lock.Held()) return {};
  TWriteJournal journal(JournalFolder());
  return journal.Recover(failures);
}
