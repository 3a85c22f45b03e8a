/*
 * Keeps two recently-used menus, one of folders to browse and one of files to open, each stored
 * under its own key. Restore rebuilds them from the store, Add inserts or moves a path to the top,
 * and Save writes the captions back in menu order. A click checks that the path still exists
 * before handing it to OpenPath.
 */
#include "mainwindow/HistoryMenus.h"

#include "application/SonariumCore.h"
#include "prompts/UserPrompt.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

QString StoreKey(bool browse) {
  return browse ? QStringLiteral("History Lists\\Browse") : QStringLiteral("History Lists\\Open");
}

}  // namespace

HistoryMenus::HistoryMenus(TSonariumCore& core, IUserPrompt& prompt, QWidget* parent)
    : FCore(core), FPrompt(&prompt), FBrowse(new QMenu(parent)), FOpen(new QMenu(parent)) {}

void HistoryMenus::Restore() {
  Restore(true);
  Restore(false);
}

void HistoryMenus::Restore(bool browse) {
  const auto captions = FCore.Store.GetMenu(StoreKey(browse));
  // With nothing stored under the key, the menu keeps its current actions.
  if (!captions) return;
  QMenu* menu = Menu(browse);
  menu->clear();
  for (const QString& path : *captions) {
    menu->addAction(path, this, [this, path, browse] { Clicked(path, browse); });
  }
}

void HistoryMenus::Save() const {
  for (const bool browse : {true, false}) {
    QStringList captions;
    for (const QAction* action : Menu(browse)->actions()) captions << action->text();
    FCore.Store.SetMenu(StoreKey(browse), captions);
  }
}

void HistoryMenus::Add(const QString& path, bool browse) {
  QMenu* menu = Menu(browse);
  if (path.isEmpty()) return;
  QAction* found = nullptr;
  for (QAction* action : menu->actions()) {
    // The comparison drops '&' marks and ignores case, so "C:\Music" matches "c:\music". When
    // several actions match, the last one is kept as found.
    if (QString(action->text()).remove(u'&').compare(path, Qt::CaseInsensitive) == 0)
      found = action;
  }
  if (!found) {
    auto* action = new QAction(path, menu);
    connect(action, &QAction::triggered, this, [this, path, browse] { Clicked(path, browse); });
    menu->insertAction(menu->actions().value(0), action);
    // When the new top entry makes the menu longer than RecentlyUsedFileList, only the bottom
    // action is deleted, one per call.
    if (menu->actions().size() > FCore.Options.RecentlyUsedFileList) delete menu->actions().last();
  } else if (menu->actions().first() != found) {
    menu->removeAction(found);
    menu->insertAction(menu->actions().value(0), found);
  }
}

void HistoryMenus::Clicked(const QString& path, bool browse) {
  const bool exists = browse ? QFileInfo(path).isDir() : QFileInfo(path).isFile();
  if (!exists) {
    FPrompt->MessageBox(pkError,
                        QStringLiteral("Cannot %1 \"%2\".\r%3")
                            .arg(browse ? "browse" : "open", path,
                                 browse ? "The folder has been deleted or moved."
                                        : "The file has been deleted or moved."),
                        pbOK);
    for (QAction* action : Menu(browse)->actions()) {
      // Each action whose text equals the path exactly is removed from this menu.
      if (action->text() == path) delete action;
    }
    return;
  }
  // With no OpenPath set, a click on an existing path does nothing.
  if (OpenPath) OpenPath(path);
}
