#pragma once

#include <functional>

// Shared by every long loop over files and by the list click that offers to stop it.
struct TProcessingFlags {
  bool Processing = false;
  bool StopRequested = false;
};

using TEventPump = std::function<void()>;

// Lets the window handle what is pending (a click on Stop, a repaint), when there is an
// application to do it.
void ProcessPendingEvents();

// One long loop over files. While it lives, Processing is set; each pass first lets pending
// events run and ends the loop if the user asked to stop meanwhile. Whichever way the loop
// ends, Processing is cleared.
//
//   TLongLoop loop(state.Flags);
//   if (!loop.Started()) return;          // another loop is running
//   for (...) { if (!loop.NextPass()) break; ... }
class TLongLoop {
 public:
  explicit TLongLoop(TProcessingFlags& flags, TEventPump pump = ProcessPendingEvents);
  ~TLongLoop();
  TLongLoop(const TLongLoop&) = delete;
  TLongLoop& operator=(const TLongLoop&) = delete;

  // False when a loop was already running: this one must not run, and leaves the flags alone.
  bool Started() const { return FStarted; }

  // To be called at the top of every pass; false means stop now.
  bool NextPass();

 private:
  TProcessingFlags& FFlags;
  TEventPump FPump;
  bool FStarted;
};

// Lets pending events run at most once in intervalMs (and on the first call): a click on Stop
// or a repaint is still handled at once, without a system call for each of 100,000 rows.
TEventPump ThrottledEventPump(int intervalMs = 15);
