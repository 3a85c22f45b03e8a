#pragma once

#include "audio/AudioCheckRun.h"
#include "catalogue/ApplicationState.h"
#include "prompts/CommandProgress.h"

#include <QList>
#include <QStringList>

// What a check of rows found, file by file, in the order of the rows.
struct TIntegrityReport {
  QList<TFileCheck> Files;  // the files checked to their end
  bool Completed = true;    // false when the user stopped the check
  int Total = 0;            // the files the check was asked to look at

  int Damaged() const;
  QStringList DamagedFiles() const;
  // Every problem of every file, under the file's name; a summary line first.
  QStringList Lines() const;
};

// Checks every frame of the files that rows show, on every core, as a long command of the
// list: Processing is set while it runs, the progress is told, and a stop request ends it at
// once. Each entry keeps what its check found; a file the stop left out or cut short stays as
// it was.
class TIntegrityCheck {
 public:
  explicit TIntegrityCheck(TApplicationState& state, TEventPump pump = ThrottledEventPump())
      : FState(state), FPump(std::move(pump)) {}

  void SetProgress(ICommandProgress* progress) { FProgress = progress; }
  // Files checked at a time; 0 for one per core.
  int Threads = 0;

  TIntegrityReport Run(const QList<TListRow*>& rows);

 private:
  TApplicationState& FState;
  TEventPump FPump;
  ICommandProgress* FProgress = nullptr;
};

// The entry's record of what a check found.
TIntegrity IntegrityOf(const TAudioCheck& check);
