// SPDX-License-Identifier: GPL-3.0-or-later
// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread, so a logout
// or `kill` runs the orderly exit and leaves no socket behind.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "text/unique_fd.h"

namespace kelvoran::app {

class TerminationSignals {
 public:
  // Installs the handlers at once; a signal that comes before Watch() waits
  // in the pipe. Only one object may exist at a time: the handler has one
  // pipe to write to.
  TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;
  ~TerminationSignals();

  bool Installed() const { return installed_; }

  // From now on (the event loop must exist), `on_signal` runs on this thread
  // for the signals that came and come.
  void Watch(std::function<void()> on_signal);
  // Before the event loop goes away; signals then wait in the pipe again.
  void StopWatching() { notifier_.reset(); }

 private:
  text::UniqueFd read_end_;
  text::UniqueFd write_end_;
  bool installed_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kelvoran::app
