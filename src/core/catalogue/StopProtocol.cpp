#include "catalogue/StopProtocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Handling events costs more than reading the tags of a small file. A few times in every frame
// of the screen keeps the window painting and a click on Stop answered, at little cost.
constexpr qint64 kEventIntervalNs = 4'000'000;

}  // namespace

void ProcessPendingEvents() {
  if (QCoreApplication::instance() == nullptr) return;
  // Long loops run on the window's thread only.
  static QElapsedTimer sinceLast;
  if (sinceLast.isValid() && sinceLast.nsecsElapsed() < kEventIntervalNs) return;
  QCoreApplication::processEvents();
  sinceLast.start();
}

TLongLoop::TLongLoop(TProcessingFlags& flags, TEventPump pump)
    : FFlags(flags), FPump(std::move(pump)), FStarted(!flags.Processing) {
  if (FStarted) {
    FFlags.Processing = true;
    FFlags.StopRequested = false;
  }
}

TLongLoop::~TLongLoop() {
  if (FStarted) FFlags.Processing = false;
}

bool TLongLoop::NextPass() {
  if (FPump) FPump();
  if (FFlags.StopRequested) {
    FFlags.Processing = false;
    FFlags.StopRequested = false;
    return false;
  }
  return true;
}
