// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's one showing of its own: at the first connection, unless
// the program was started in the tray ("/Start") or the first search found no
// keyboard (one plugged in later leaves the window where it is).
#pragma once

#include <atomic>

namespace kelvoran::app {

// Told by the presence monitor's thread; Done() may be asked from any.
class AutoShow {
 public:
  explicit AutoShow(bool start_in_tray) : done_(start_in_tray) {}

  // True when this is the connection that shows the window.
  bool OnConnection(bool connected) { return !done_.exchange(true) && connected; }
  void OnFirstSearchDone(bool found) {
    if (!found) {
      done_.store(true);
    }
  }
  // The window is not to show itself any more.
  void SetDone() { done_.store(true); }
  // Moves only from false to true.
  bool Done() const { return done_.load(); }

 private:
  std::atomic<bool> done_;
};

}  // namespace kelvoran::app
