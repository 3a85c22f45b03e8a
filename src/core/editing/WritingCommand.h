#pragma once

#include "catalogue/StopProtocol.h"
#include "editing/WritePath.h"
#include "prompts/CommandProgress.h"

#include <QList>
#include <QString>

// The write lock for the length of one writing command. While another run holds it, the user
// is told once, the window keeps handling events, and a stop request ends the wait. The lock
// is let go however the command ends.
class TWritingCommand {
 public:
  TWritingCommand(TWritePath& path, const QString& lockFile, TProcessingFlags& flags,
                  const TEventPump& pump, ICommandProgress* progress, QList<TFileFailure>& failures)
      : FPath(path), FFailures(failures) {
    bool told = false;
    const auto waiting = [&](const QString& text) {
      if (!told && progress) progress->Notice(text);
      told = true;
      if (pump) pump();
      return !flags.StopRequested;
    };
    FHeld = FPath.Begin(lockFile, waiting);
    if (!FHeld && !FPath.LockError().isEmpty()) failures.append({lockFile, FPath.LockError()});
    if (!FHeld) return;
    if (progress)
      for (const QString& line : FPath.Recovered()) progress->Notice(line);
    failures.append(FPath.RecoveryFailures());
  }
  ~TWritingCommand() { FPath.End(); }
  TWritingCommand(const TWritingCommand&) = delete;
  TWritingCommand& operator=(const TWritingCommand&) = delete;

  bool Held() const { return FHeld; }
  // Keeps what the files hold before any is written; false (reported) when that cannot be
  // done, and then nothing may be written.
  bool Record(const QString& command, const QList<TPlannedWrite>& files) {
    const QString failure = FPath.Record(command, files);
    if (!failure.isEmpty()) FFailures.append({FPath.Journal().Folder(), failure});
    return failure.isEmpty();
  }

 private:
  TWritePath& FPath;
  QList<TFileFailure>& FFailures;
  bool FHeld = false;
};
