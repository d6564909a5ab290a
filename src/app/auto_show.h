// `autoShowDone`: the main window shows itself once per run, when the first
// report of the connection state finds a keyboard, unless the program started
// in the tray or the first search found nothing. Any thread may use it.
#pragma once

#include <atomic>

namespace kelvoran::app {

class AutoShow {
 public:
  explicit AutoShow(bool start_in_tray) : done_(start_in_tray) {}

  // On a report of the connection state: true exactly once, when the chance
  // is still open and the keyboard is connected. The chance ends either way.
  bool TakeChance(bool connected) { return !done_.exchange(true) && connected; }
  // The first search found no keyboard: a keyboard plugged in later stays quiet.
  void GiveUp() { done_.store(true); }
  bool Done() const { return done_.load(); }

 private:
  std::atomic<bool> done_;
};

}  // namespace kelvoran::app
