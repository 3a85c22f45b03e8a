#include "fileio/NameLimit.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kFuseMagic = 0x65735546;

// The type a FUSE mount gives itself ("fuseblk" for the block device drivers of exFAT and
// NTFS, "fuse.fusefat", "fuse.sshfs"), found by the device number in the mount table.
std::string FuseTypeOf(dev_t device) {
  std::ifstream table("/proc/self/mountinfo");
  const std::string wanted = std::to_string(major(device)) + ':' + std::to_string(minor(device));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    if (numbers != wanted) continue;
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) return {};
    std::istringstream rest(line.substr(dash + 3));
    std::string type;
    rest >> type;
    return type;
  }
  return {};
}

}  // namespace

TNameLimit NameLimitOf(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder);
  struct statfs fs {};
  struct stat st {};
  if (::statfs(path.constData(), &fs) != 0 || ::stat(path.constData(), &st) != 0) return {};
  const long type = long(fs.f_type);
  if (type == kMsdosMagic || type == kExfatMagic || type == kNtfsMagic) return {0, 255, false};
  if (type == kFuseMagic) {
    const std::string fuse = FuseTypeOf(st.st_dev);
    if (fuse == "fuseblk") return {0, 255, false};
    // A FUSE file system of unknown kind may stand on any of them: both counts hold.
    return {int(fs.f_namelen > 0 ? fs.f_namelen : 255), 255, fuse == "fuse.fusefat"};
  }
  return {int(fs.f_namelen > 0 ? fs.f_namelen : 255), 0, false};
}

int NameRefusal(const QString& name, const TNameLimit& limit) {
  if (limit.AsciiOnly) {
    for (const QChar ch : name)
      if (ch.unicode() > 0x7E) return EILSEQ;
  }
  if (limit.MaxUnits > 0 && name.size() > limit.MaxUnits) return ENAMETOOLONG;
  if (limit.MaxBytes > 0 && QFile::encodeName(name).size() > limit.MaxBytes) return ENAMETOOLONG;
  return 0;
}
