#pragma once

#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, this thread may write a file it does not own (the file's mode allows it) but
// may not give it a time of its choosing: the rights of a user who shares a folder with the
// file's owner. Run as root, it puts aside the capability that lets root act as any file's
// owner; Dropped() is false elsewhere, where the test has to be skipped.
class TWithoutOwnerRights {
 public:
  TWithoutOwnerRights() {
    if (::geteuid() != 0 || ::syscall(SYS_capget, &FHeader, FSaved) != 0) return;
    __user_cap_data_struct lowered[2] = {FSaved[0], FSaved[1]};
    lowered[CAP_TO_INDEX(CAP_FOWNER)].effective &= ~CAP_TO_MASK(CAP_FOWNER);
    FDropped = ::syscall(SYS_capset, &FHeader, lowered) == 0;
  }
  ~TWithoutOwnerRights() {
    if (FDropped) ::syscall(SYS_capset, &FHeader, FSaved);
  }
  TWithoutOwnerRights(const TWithoutOwnerRights&) = delete;
  TWithoutOwnerRights& operator=(const TWithoutOwnerRights&) = delete;

  bool Dropped() const { return FDropped; }

  // Gives the file to another user, writable by all, as a shared folder's file would be.
  static bool GiveAway(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), 65534, 65534) == 0 && ::chmod(name.constData(), 0666) == 0;
  }

 private:
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FSaved[2]{};
  bool FDropped = false;
};
