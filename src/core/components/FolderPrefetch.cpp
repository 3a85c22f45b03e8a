#include "components/FolderPrefetch.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

unsigned char TypeOf(mode_t mode) {
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISLNK(mode)) return DT_LNK;
  return DT_UNKNOWN;
}

// The folder's entries and its identity; its subfolders go to folders in the order the walk
// takes them (letter case aside). Links are not followed: a link to a folder is rare, and
// following one could lead round in a circle.
TFolderListing ListFolder(const QByteArray& path, std::vector<QByteArray>& folders) {
  TFolderListing listing;
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return listing;
  struct stat info {};
  DIR* dir = ::fstat(fd, &info) == 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    ::close(fd);
    return listing;
  }
  listing.Device = info.st_dev;
  listing.Inode = info.st_ino;
  while (const dirent* item = ::readdir(dir)) {
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    unsigned char type = item->d_type;
    if (type == DT_UNKNOWN) {
      struct stat entry {};
      if (::fstatat(::dirfd(dir), name, &entry, AT_SYMLINK_NOFOLLOW) == 0)
        type = TypeOf(entry.st_mode);
    }
    listing.Items.push_back({QByteArray(name), type});
    if (type == DT_DIR) folders.push_back(path + '/' + name);
  }
  ::closedir(dir);
  listing.Read = true;
  std::sort(folders.begin(), folders.end(), [](const QByteArray& a, const QByteArray& b) {
    return ::strcasecmp(a.constData(), b.constData()) < 0;
  });
  return listing;
}

}  // namespace

TFolderPrefetch::TFolderPrefetch(const QStringList& roots, int listers) {
  for (auto root = roots.crbegin(); root != roots.crend(); ++root) {
    const QByteArray path = QFile::encodeName(*root);
    if (FPendingOrBusy.contains(path)) continue;
    FPending.push_back(path);
    FPendingOrBusy.insert(path);
  }
  if (FPending.empty()) return;
  for (int i = 0; i < std::max(listers, 1); ++i) FListers.emplace_back([this] { List(); });
}

TFolderPrefetch::~TFolderPrefetch() {
  {
    const std::lock_guard lock(FMutex);
    FStopping = true;
  }
  FWork.notify_all();
  FFinished.notify_all();
  for (std::thread& lister : FListers) lister.join();
}

int TFolderPrefetch::Listed() {
  const std::lock_guard lock(FMutex);
  return FListed;
}

bool TFolderPrefetch::Done() {
  const std::lock_guard lock(FMutex);
  return FPending.empty() && FBusy == 0;
}

std::optional<TFolderListing> TFolderPrefetch::Take(const QByteArray& path) {
  std::unique_lock lock(FMutex);
  for (;;) {
    const auto listed = FListings.find(path);
    if (listed != FListings.end()) {
      std::optional<TFolderListing> taken(std::move(*listed));
      FListings.erase(listed);
      return taken;
    }
    if (FStopping || !FPendingOrBusy.contains(path)) return std::nullopt;
    // The walk waits for this one: it goes next.
    const auto pending = std::find(FPending.begin(), FPending.end(), path);
    if (pending != FPending.end()) {
      std::rotate(pending, pending + 1, FPending.end());
      FWork.notify_one();
    }
    FFinished.wait(lock);
  }
}

void TFolderPrefetch::List() {
  std::unique_lock lock(FMutex);
  for (;;) {
    // Done when nothing is pending and no lister can add more.
    FWork.wait(lock, [&] { return FStopping || !FPending.empty() || FBusy == 0; });
    if (FStopping || FPending.empty()) break;
    const QByteArray folder = std::move(FPending.back());
    FPending.pop_back();
    ++FBusy;
    lock.unlock();
    std::vector<QByteArray> subfolders;
    TFolderListing listing = ListFolder(folder, subfolders);
    lock.lock();
    --FBusy;
    if (listing.Read) ++FListed;
    FPendingOrBusy.remove(folder);
    FListings.insert(folder, std::move(listing));
    FFinished.notify_all();
    for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub) {
      if (FPendingOrBusy.contains(*sub) || FListings.contains(*sub)) continue;
      FPendingOrBusy.insert(*sub);
      FPending.push_back(std::move(*sub));
    }
    if (subfolders.size() > 1 || (FBusy == 0 && FPending.empty()))
      FWork.notify_all();
    else if (!subfolders.empty())
      FWork.notify_one();
  }
  FWork.notify_all();
}
