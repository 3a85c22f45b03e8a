#pragma once

#include <QObject>
#include <QString>

#include <functional>

class IUserPrompt;
class QMenu;
class QWidget;
class TSonariumCore;

// The Browse and Open history menus: the folders and the files opened last,
// newest first, as many as the options allow, kept in the settings store from
// one run to the next.
class HistoryMenus : public QObject {
 public:
  HistoryMenus(TSonariumCore& core, IUserPrompt& prompt, QWidget* parent);

  QMenu* Browse() const { return FBrowse; }
  QMenu* Open() const { return FOpen; }
  void SetPrompt(IUserPrompt& prompt) { FPrompt = &prompt; }
  // Brings an opened path to the top of its menu (folders to Browse's, files to
  // Open's).
  void Add(const QString& path, bool browse);
  void Restore();
  void Save() const;
  // Opens a path chosen from a menu; a path that is gone is said so and left
  // out instead.
  std::function<void(const QString& path)> OpenPath;

 private:
  QMenu* Menu(bool browse) const { return browse ? FBrowse : FOpen; }
  void Restore(bool browse);
  void Clicked(const QString& path, bool browse);

  TSonariumCore& FCore;
  IUserPrompt* FPrompt;
  QMenu* FBrowse;
  QMenu* FOpen;
};
