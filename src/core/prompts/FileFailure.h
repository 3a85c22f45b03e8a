#pragma once

#include <QString>

// A file a long command had to leave out, and why; the command went on with the others.
struct TFileFailure {
  QString FileName;
  QString Message;
};
