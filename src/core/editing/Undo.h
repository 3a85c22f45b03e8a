#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/StopProtocol.h"
#include "editing/WriteJournal.h"
#include "editing/WritePath.h"
#include "fileio/WriteLock.h"
#include "prompts/CommandProgress.h"

#include <QString>

class TFixer;
class TTagIntake;

// Takes back the user's last writing command, whichever run made it, and shows the rows of the
// files it put back as they are now.
class TUndoCommand {
 public:
  TUndoCommand(TApplicationState& state, TTagIntake& intake, TFixer& fixer);

  TEventPump EventPump = ProcessPendingEvents;
  QString WriteLockFile = DefaultWriteLockFile();
  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  TWritePath& WritePath() { return FWrite; }

  // The command Undo would take back; no name when there is none.
  TJournalCommand Last() const;
  // "Undo Fix (12 files)", or "Undo" when there is nothing to undo.
  QString Caption() const;

  struct TOutcome {
    TCommandOutcome Command;
    QString Undone;  // empty when there was nothing to undo
    int Restored = 0;
  };
  TOutcome Run();

  // Puts back the files of interrupted commands, unless another run holds the write lock now
  // (that run does it, or the next one). One line per file put back.
  QStringList Recover(QList<TFileFailure>& failures);

 private:
  void ShowRestoredRows(const QList<TPlannedWrite>& restored);
  QString JournalFolder() const;

  TApplicationState& FState;
  TTagIntake& FIntake;
  TFixer& FFixer;
  TWritePath FWrite;
  ICommandProgress* FProgress = nullptr;
};
