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

// Walks the user's history of writing commands, whichever run made them: Undo takes back the
// newest command not yet undone, Redo applies the last one undone again. Shows the rows of the
// files it put back as they are now.
class TUndoCommand {
 public:
  TUndoCommand(TApplicationState& state, TTagIntake& intake, TFixer& fixer);

  TEventPump EventPump = ProcessPendingEvents;
  QString WriteLockFile = DefaultWriteLockFile();
  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  TWritePath& WritePath() { return FWrite; }

  // The command Undo (or Redo) would take; no name when there is none.
  TJournalCommand Last(bool redo = false) const;
  // "Undo Fix (12 files)", "Redo Set Genre To (3,456 files, command line)"; "Undo" or "Redo"
  // when there is nothing to take.
  QString Caption(bool redo = false) const;
  static QString Caption(const TJournalCommand& command, bool redo);
  // The history, newest first.
  QList<TJournalCommand> History() const;

  struct TStep {
    QString Name;
    int Restored = 0;
  };
  struct TOutcome {
    TCommandOutcome Command;
    QString Undone;  // the last command taken; empty when there was nothing to take
    int Restored = 0;
    QList<TStep> Steps;
  };
  // Up to steps steps back (or forward); stops after a step that could not put back every file.
  TOutcome Run(bool redo = false, int steps = 1);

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
