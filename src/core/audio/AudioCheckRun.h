#pragma once

#include "audio/AudioCheck.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>

struct TFileCheck {
  QString FileName;
  TAudioCheck Check;
  bool Checked = false;  // false for the files a stop left out
};

// Checks the files on as many threads as the machine has cores (threads, when above 0). The
// calling thread waits and calls progress(files done, files) as files end and at least every
// tenth of a second, so a window can keep painting from it and set stop; after stop is set, the
// files not begun are left out. The result keeps the order of files.
QList<TFileCheck> CheckAudioFiles(const QStringList& files, const std::atomic_bool* stop = nullptr,
                                  const std::function<void(int, int)>& progress = {},
                                  int threads = 0);
