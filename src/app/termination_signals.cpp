// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace kelvoran::app {

namespace {

// Each of these is routed into the pipe by the constructor and reset to the default action by the
// destructor, unless it was ignored already.
constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing else: the write end of the pipe, set
// while a TerminationSignals object exists.
std::atomic<int> signal_pipe{-1};

// The handler only writes one byte, which is async-signal-safe. errno is restored because write
// may change it under the code the signal interrupted.
void OnSignal(int /*number*/) {
  const int saved_errno = errno;
  const int fd = signal_pipe.load();
  if (fd >= 0) {
    const char byte = 1;
    // The pipe is non-blocking, so when it is full the byte is dropped rather than blocking the
    // handler; the bytes already waiting still wake the reader.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return;
  }
  read_end_.Reset(fds[0]);
  write_end_.Reset(fds[1]);
  int expected = -1;
  // Only the first object claims the global pipe. A second one keeps installed_ false, and its own
  // pipe closes with it.
  if (!signal_pipe.compare_exchange_strong(expected, write_end_.Get())) {
    return;  // another object already owns the handlers
  }
  installed_ = true;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, slow system calls interrupted by the signal resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) {
    struct sigaction old {};
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(number, &action, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  notifier_.reset();
  if (!installed_) {
    return;
  }
  for (int number : kSignals) {
    struct sigaction current {};
    // Only a handler that is still OnSignal is reset; one installed since then by other code is
    // left alone.
    if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == OnSignal) {
      struct sigaction action {};
      action.sa_handler = SIG_DFL;
      sigemptyset(&action.sa_mask);
      ::sigaction(number, &action, nullptr);
    }
  }
  signal_pipe.store(-1);
}

void TerminationSignals::Watch(std::function<void()> on_signal) {
  if (!installed_) {
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(read_end_.Get(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [fd = read_end_.Get(), on_signal = std::move(on_signal)] {
                     char buffer[16];
                     // Draining every pending byte means several signals give one on_signal call,
                     // and the notifier stops reporting the read end as readable.
                     while (::read(fd, buffer, sizeof(buffer)) > 0) {
                     }
                     if (on_signal) {
                       on_signal();
                     }
                   });
}

}  // namespace kelvoran::app
