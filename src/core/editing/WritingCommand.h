#pragma once

#include "catalogue/StopProtocol.h"
#include "editing/WritePath.h"
#include "prompts/CommandProgress.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class TListRows;
struct TListRow;

// The write lock for the length of one writing command. While another run holds it, the user
// is told once, the window keeps handling events, and a stop request ends the wait. The lock
// is let go however the command ends.
class TWritingCommand {
 public:
  TWritingCommand(TWritePath& path, const QString& lockFile, TProcessingFlags& flags,
                  const TEventPump& pump, ICommandProgress* progress,
                  QList<TFileFailure>& failures);
  ~TWritingCommand() { End(); }
  TWritingCommand(const TWritingCommand&) = delete;
  TWritingCommand& operator=(const TWritingCommand&) = delete;

  bool Held() const { return FHeld; }
  // Keeps what the files hold before any is written; false (reported) when that cannot be
  // done, and then nothing may be written.
  bool Record(const QString& command, const QList<TPlannedWrite>& files);
  // Closes the record of the command and lets the lock go; a record of its end that cannot be
  // written is one of the failures.
  void End();

 private:
  TWritePath& FPath;
  QList<TFileFailure>& FFailures;
  bool FHeld = false;
  bool FEnded = false;
};

// What a writing command does with the rows it goes through.
struct TRowCommand {
  QString Name;  // as the journal keeps it
  // The files the command will write, worked out once the lock is held.
  std::function<QList<TPlannedWrite>(const QList<TListRow*>& rows)> Plan;
  // After the record is made, before the first row.
  std::function<void()> Start;
  std::function<void(TListRow* row)> Each;
  // After the last row, or the one the command was stopped after; the lock is still held.
  std::function<void()> Finish;
};

// Goes through rows for a writing command: one long loop (not run while another is running;
// each pass may be the last when the user stops), the write lock and its wait, the journal's
// record of the command, the progress, and the failures of every file, which it clears first.
class TRowLoop {
 public:
  TRowLoop(TWritePath& path, TProcessingFlags& flags, const TEventPump& pump,
           ICommandProgress* progress, const QString& lockFile);

  // The given rows, in order.
  TCommandOutcome Run(const TRowCommand& command, const QList<TListRow*>& rows,
                      QList<TFileFailure>& failures);
  // Every row of the list, as many as it holds when the command starts.
  TCommandOutcome RunAll(const TRowCommand& command, TListRows& list,
                         QList<TFileFailure>& failures);

 private:
  // nullopt: the list came to its end before the count.
  using TRowAt = std::function<std::optional<TListRow*>(qsizetype index)>;
  TCommandOutcome Loop(const TRowCommand& command, const QList<TListRow*>& rows,
                       const TRowAt& rowAt, QList<TFileFailure>& failures);

  TWritePath& FPath;
  TProcessingFlags& FFlags;
  const TEventPump& FPump;
  ICommandProgress* FProgress;
  const QString& FLockFile;
};
