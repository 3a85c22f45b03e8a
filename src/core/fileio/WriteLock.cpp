#include "fileio/WriteLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

TUserWriteLock::TUserWriteLock(const QString& lockFile, const TWaiting& waiting) {
  QDir().mkpath(QFileInfo(lockFile).absolutePath());
  FFd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (FFd < 0) {
    FError = QStringLiteral("Cannot open the write lock \"%1\": %2")
                 .arg(lockFile, QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
    FHeld = true;
    return;
  }
  if (!waiting) {
    while (::flock(FFd, LOCK_EX) != 0) {
      if (errno != EINTR) return;
    }
    FHeld = true;
    return;
  }
  const QString text = QString::fromLatin1(kWaitingForWriteLock);
  while (waiting(text)) {
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
      FHeld = true;
      return;
    }
    ::usleep(20000);
  }
}

TUserWriteLock::~TUserWriteLock() {
  // Closing the descriptor lets the lock go.
  if (FFd >= 0) ::close(FFd);
}

QString DefaultWriteLockFile() {
  // Beside the journal, whatever else the environment says: a run that took another lock
  // would take the journal's record of a running command for one that was interrupted.
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/Corvane/Sonarium/write.lock");
}
