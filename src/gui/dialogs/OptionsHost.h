#pragma once

#include <QList>
#include <QStringList>

class IUserPrompt;
class QWidget;
class OptionsDialog;
class TSonariumCore;

// What the Options dialog needs of the window it belongs to, so that neither includes the other.
class IOptionsHost {
 public:
  virtual ~IOptionsHost() = default;
  virtual TSonariumCore& Core() = 0;
  virtual QWidget* HostWidget() = 0;
  virtual IUserPrompt& Prompt() = 0;
  virtual void SetOptionsDialog(OptionsDialog* dialog) = 0;
  // Column widths as stored; a width of 0 leaves its column alone.
  virtual void ApplyColumnWidths(const QList<int>& widths) = 0;
  virtual void UpdateStatusBar() = 0;
  virtual void onRefreshAll() = 0;
  // Opens files, playlists and folders as a drop of them does.
  virtual void OpenPaths(const QStringList& paths) = 0;
};
