#pragma once

#include "catalogue/ListColumns.h"

#include <QString>
#include <QStringList>

class IUserPrompt;

// What the Statistics dialog needs of the main window, so that neither includes the other.
class IStatisticsHost {
 public:
  virtual ~IStatisticsHost() = default;
  virtual IUserPrompt& Prompt() = 0;
  virtual void UpdateStatusBar() = 0;
  // Selects exactly the main list's rows whose column holds one of the texts, scrolls the first
  // of them into view and returns how many there are.
  virtual int SelectRowsWithTexts(TColumnId column, const QStringList& texts) = 0;
  // The file last chosen in the Open dialog, empty when there is none.
  virtual QString LastOpenFile() const = 0;
  virtual bool PromptBeforeOverwritingFiles() const = 0;
};
