#include "editing/Undo.h"

#include "catalogue/ListRows.h"
#include "catalogue/TagIntake.h"
#include "editing/Fix.h"
#include "editing/WritingCommand.h"

#include <QHash>

TUndoCommand::TUndoCommand(TApplicationState& state, TTagIntake& intake, TFixer& fixer)
    : FState(state), FIntake(intake), FFixer(fixer) {}

QString TUndoCommand::JournalFolder() const {
  return FWrite.JournalFolder.isEmpty() ? TWriteJournal::DefaultFolder() : FWrite.JournalFolder;
}

TJournalCommand TUndoCommand::Last() const { return TWriteJournal(JournalFolder()).Newest(); }

QString TUndoCommand::Caption() const {
  const TJournalCommand last = Last();
  if (last.Name.isEmpty()) return QStringLiteral("Undo");
  return QStringLiteral("Undo %1 (%2 %3)")
      .arg(last.Name)
      .arg(last.Files)
      .arg(last.Files == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

TUndoCommand::TOutcome TUndoCommand::Run() {
  TOutcome outcome;
  TLongLoop loop(FState.Flags, EventPump);
  if (!loop.Started()) return {{false, {}}, {}, 0};
  QList<TFileFailure>& failures = outcome.Command.Failures;
  const TWritingCommand writing(FWrite, WriteLockFile, FState.Flags, EventPump, FProgress,
                                failures);
  if (!writing.Held()) {
    outcome.Command.Completed = false;
    return outcome;
  }
  const TUndoResult result = FWrite.Journal().UndoLast();
  failures << result.Failures;
  outcome.Undone = result.Undone;
  outcome.Restored = int(result.Restored.size());
  ShowRestoredRows(result.Restored);
  return outcome;
}

void TUndoCommand::ShowRestoredRows(const QList<TPlannedWrite>& restored) {
  if (restored.isEmpty()) return;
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
  const TUserWriteLock lock(WriteLockFile, [](const QString&) { return false; });
  if (!lock.Held()) return {};
  TWriteJournal journal(JournalFolder());
  return journal.Recover(failures);
}
