#pragma once

#include "prompts/FileFailure.h"

#include <QList>
#include <QString>

// How a long command tells the user where it is: the window in its status and progress bars,
// the command line on standard error.
class ICommandProgress {
 public:
  virtual ~ICommandProgress() = default;
  virtual void Status(const QString& text) = 0;
  virtual void Progress(int step, int total) = 0;
  // Something the user must be told once, such as that the command waits for another one.
  virtual void Notice(const QString& text) { Status(text); }
};

// What a long command leaves behind: whether it ran to its end, and the files it had to leave
// out with the reason for each.
struct TCommandOutcome {
  bool Completed = true;
  QList<TFileFailure> Failures;
};
