#pragma once

#include <QByteArray>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Lists the folders of a tree with a few threads ahead of an ordered walk over it, so that a walk
// over a cold disk finds each folder's entries in the cache instead of waiting for the disk one
// folder at a time. It only warms the cache: what it lists is thrown away, and a folder it
// cannot open is simply left to the walk.
class TFolderPrefetch {
 public:
  static constexpr int kListers = 8;

  explicit TFolderPrefetch(const QStringList& roots, int listers = kListers);
  // Stops the listers; a folder being listed is finished first.
  ~TFolderPrefetch();
  TFolderPrefetch(const TFolderPrefetch&) = delete;
  TFolderPrefetch& operator=(const TFolderPrefetch&) = delete;

  // How many folders the listers have read so far.
  int Listed();
  // Whether every folder below the roots has been listed.
  bool Done();

 private:
  void List();

  std::mutex FMutex;
  std::condition_variable FWork;
  // Folders still to list, taken from the back: the subfolders of the folder listed last come
  // first, close to the order in which the walk goes down the tree.
  std::vector<QByteArray> FPending;
  int FBusy = 0;
  int FListed = 0;
  bool FStopping = false;
  std::vector<std::thread> FListers;
};
