#include "catalogue/StopProtocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

void ProcessPendingEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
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

TEventPump ThrottledEventPump(int intervalMs) {
  auto last = std::make_shared<QElapsedTimer>();
  return [last, intervalMs] {
    if (last->isValid() && !last->hasExpired(intervalMs)) return;
    last->start();
    ProcessPendingEvents();
  };
}
