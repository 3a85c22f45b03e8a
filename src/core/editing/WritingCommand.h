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
      : FPath(path) {
    bool told = false;
    const auto waiting = [&](const QString& text) {
      if (!told && progress) progress->Notice(text);
      told = true;
      if (pump) pump();
      return !flags.StopRequested;
    };
    FHeld = FPath.Begin(lockFile, waiting);
    if (!FHeld && !FPath.LockError().isEmpty()) failures.append({lockFile, FPath.LockError()});
  }
  ~TWritingCommand() { FPath.End(); }
  TWritingCommand(const TWritingCommand&) = delete;
  TWritingCommand& operator=(const TWritingCommand&) = delete;

  bool Held() const { return FHeld; }

 private:
  TWritePath& FPath;
  bool FHeld = false;
};
