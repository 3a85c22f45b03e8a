#pragma once

#include <QString>

#include <functional>

// The lock every writing command of one user holds while it writes, so that two runs (two
// command lines, or the window and a command line) never work on the same files at once.
class TUserWriteLock {
 public:
  // Called while another run holds the lock: once with the text to show, then about every
  // 20 ms, often enough for a waiting window to stay lively; it returns false to give up.
  using TWaiting = std::function<bool(const QString& text)>;

  TUserWriteLock(const QString& lockFile, const TWaiting& waiting);
  ~TUserWriteLock();
  TUserWriteLock(const TUserWriteLock&) = delete;
  TUserWriteLock& operator=(const TUserWriteLock&) = delete;

  bool Held() const { return FFd >= 0 && FHeld; }
  // Why the lock could not be had (empty when it is held or waiting was given up).
  const QString& Error() const { return FError; }

 private:
  int FFd = -1;
  bool FHeld = false;
  QString FError;
};

// $XDG_STATE_HOME/Corvane/Sonarium/write.lock, the folder of the journal.
QString DefaultWriteLockFile();

inline constexpr char kWaitingForWriteLock[] =
    "Waiting for another Sonarium command to finish writing files";
