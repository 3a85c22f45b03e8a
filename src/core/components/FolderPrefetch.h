#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What a folder held when it was listed: its entries with their kinds (DT_DIR, DT_REG, DT_LNK,
// ... as the listing gives them; an entry of unknown kind has been looked at).
struct TFolderListing {
  bool Read = false;  // false: the folder could not be opened or read
  quint64 Device = 0;
  quint64 Inode = 0;
  struct TItem {
    QByteArray Name;
    unsigned char Type;
  };
  std::vector<TItem> Items;
};

// Lists the folders of a tree with a few threads ahead of an ordered walk over it. Over a cold
// disk the walk would wait for each folder in turn, and on a share for every request it makes
// of one; the listers wait for many folders at once and keep what they found until the walk
// takes it. A folder they cannot open is simply left to the walk.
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
  // The listing of the folder at path (as the listers name it: a root, then "/" and the names
  // below it), waiting for it when it is still to come; it is handed out once. None when the
  // listers never meant to list it, or have not yet listed the folder holding it: a walk asks
  // for a folder only once it has its parent.
  std::optional<TFolderListing> Take(const QByteArray& path);

 private:
  void List();

  std::mutex FMutex;
  std::condition_variable FWork;
  std::condition_variable FFinished;
  // Folders still to list, taken from the back: the subfolders of the folder listed last come
  // first, close to the order in which the walk goes down the tree.
  std::vector<QByteArray> FPending;
  QSet<QByteArray> FPendingOrBusy;
  QHash<QByteArray, TFolderListing> FListings;
  int FBusy = 0;
  int FListed = 0;
  bool FStopping = false;
  std::vector<std::thread> FListers;
};
