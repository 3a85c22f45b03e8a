#include "components/FolderPrefetch.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The subfolders of path in the order the walk takes them (letter case aside), read to the end
// so that every block of the folder is in the cache; false when the folder cannot be read.
// Links are not followed: a link to a folder is rare, and following one could lead round in a
// circle.
bool ListSubfolders(const QByteArray& path, std::vector<QByteArray>& folders) {
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent* item = ::readdir(dir)) {
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    bool folder = item->d_type == DT_DIR;
    if (item->d_type == DT_UNKNOWN) {
      struct stat info {};
      folder =
          ::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    if (folder) folders.push_back(path + '/' + name);
  }
  ::closedir(dir);
  std::sort(folders.begin(), folders.end(), [](const QByteArray& a, const QByteArray& b) {
    return ::strcasecmp(a.constData(), b.constData()) < 0;
  });
  return true;
}

}  // namespace

TFolderPrefetch::TFolderPrefetch(const QStringList& roots, int listers) {
  for (auto root = roots.crbegin(); root != roots.crend(); ++root)
    FPending.push_back(QFile::encodeName(*root));
  if (FPending.empty()) return;
  for (int i = 0; i < std::max(listers, 1); ++i) FListers.emplace_back([this] { List(); });
}

TFolderPrefetch::~TFolderPrefetch() {
  {
    const std::lock_guard lock(FMutex);
    FStopping = true;
  }
  FWork.notify_all();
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
    const bool listed = ListSubfolders(folder, subfolders);
    lock.lock();
    --FBusy;
    if (listed) ++FListed;
    for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub)
      FPending.push_back(std::move(*sub));
    if (subfolders.size() > 1 || (FBusy == 0 && FPending.empty()))
      FWork.notify_all();
    else if (!subfolders.empty())
      FWork.notify_one();
  }
  FWork.notify_all();
}
