#pragma once

#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

// A small FAT32 or exFAT file system in an image file, mounted through FUSE as a USB stick
// shared with Windows would be. Mounting needs root and a working /dev/fuse (and a loop device
// for exFAT, whose driver wants a block device when run as root); SkipReason() says what is
// missing when it could not be mounted.
class TFuseMount {
 public:
  enum TKind { FAT32, ExFAT };

  explicit TFuseMount(TKind kind) : FKind(kind) {
    FMountPoint = FFolder.Path("mnt");
    QDir().mkpath(FMountPoint);
    FSkipReason = Format();
    if (FSkipReason.isEmpty()) FSkipReason = Mount();
  }
  ~TFuseMount() {
    Unmount();
    if (!FLoopDevice.isEmpty()) Run("losetup", {"-d", FLoopDevice});
  }
  TFuseMount(const TFuseMount&) = delete;
  TFuseMount& operator=(const TFuseMount&) = delete;

  const QString& SkipReason() const { return FSkipReason; }
  const QString& Root() const { return FMountPoint; }
  // Mounts the image again, so that what is read next comes from the image, not a cache.
  bool Remount() {
    Unmount();
    return Mount().isEmpty();
  }

 private:
  QString Format() {
    if (::geteuid() != 0) return QStringLiteral("mounting through FUSE needs root");
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) return QStringLiteral("/dev/fuse cannot be opened: %1").arg(std::strerror(errno));
    ::close(fuse);
    const bool fat = FKind == FAT32;
    const QStringList tools = fat ? QStringList{"mkfs.fat", "fusefat"}
                                  : QStringList{"mkfs.exfat", "mount.exfat-fuse", "losetup"};
    for (const QString& tool : tools)
      if (Find(tool).isEmpty())
        return QStringLiteral("%1 is not installed (Debian packages %2)")
            .arg(tool, fat ? "fusefat, dosfstools" : "exfat-fuse, exfatprogs");
    FImage = FFolder.Path("volume.img");
    QFile file(FImage);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20))
      return QStringLiteral("cannot make the image file");
    file.close();
    if (fat) return Run("mkfs.fat", {"-F", "32", FImage}) ? QString() : "mkfs.fat failed";
    if (!Run("mkfs.exfat", {FImage})) return QStringLiteral("mkfs.exfat failed");
    QProcess losetup;
    losetup.start(Find("losetup"), {"-f", "--show", FImage});
    if (!losetup.waitForFinished(30000) || losetup.exitCode() != 0)
      return QStringLiteral("no loop device for the exFAT image: %1")
          .arg(QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed());
    FLoopDevice = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    return QString();
  }
  QString Mount() {
    const bool started = FKind == FAT32 ? Run("fusefat", {"-o", "rw+", FImage, FMountPoint})
                                        : Run("mount.exfat-fuse", {FLoopDevice, FMountPoint});
    if (!started) return QStringLiteral("the FUSE driver could not mount the image");
    FMounted = true;
    // The driver detaches before the mount may be visible.
    for (int wait = 0; wait < 100 && !IsMountPoint(); ++wait) QThread::msleep(50);
    return IsMountPoint() ? QString() : QStringLiteral("the file system did not appear");
  }
  void Unmount() {
    if (!FMounted) return;
    if (!Run("umount", {FMountPoint})) Run("fusermount", {"-u", "-z", FMountPoint});
    FMounted = false;
    for (int wait = 0; wait < 100 && IsMountPoint(); ++wait) QThread::msleep(50);
  }
  bool IsMountPoint() const {
    struct stat inner {
    }, outer{};
    return ::stat(QFile::encodeName(FMountPoint).constData(), &inner) == 0 &&
           ::stat(QFile::encodeName(FFolder.Path(".")).constData(), &outer) == 0 &&
           inner.st_dev != outer.st_dev;
  }
  static QString Find(const QString& tool) {
    return QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
  }
  static bool Run(const QString& tool, const QStringList& arguments) {
    QProcess process;
    // A driver that stays behind as the daemon must not hold the test's pipes.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(Find(tool), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
  }

  TKind FKind;
  TTestFolder FFolder;
  QString FImage;
  QString FMountPoint;
  QString FLoopDevice;
  QString FSkipReason;
  bool FMounted = false;
};
