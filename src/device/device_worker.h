// SPDX-License-Identifier: GPL-3.0-or-later
// What the two device threads share: how a thread stands, the thread itself,
// and a sleep that a stop request cuts short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace kelvoran::device {

enum class WorkerState {
  kIdle,  // never started
  kRunning,
  kStopped,            // ended on request
  kEnumerationFailed,  // the interface listing failed: ended for good
  kFailed,             // an unexpected error (out of memory, a throwing callback)
};

// Sleeps for `duration` unless a stop is requested first; false when it was.
inline bool SleepUnlessStopped(std::stop_token stop, std::chrono::milliseconds duration) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  wake.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

// A restartable thread whose body returns how it ended. The body catches
// everything itself: nothing may leave the thread. Start and Stop are for one
// controlling thread.
class WorkerThread {
 public:
  using Body = std::function<WorkerState(std::stop_token stop)>;

  WorkerThread() = default;
  ~WorkerThread() { Stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body` unless a thread runs already; one that ended by itself is
  // joined and replaced.
  void Start(Body body) {
    if (state_.load() == WorkerState::kRunning) {
      return;
    }
    if (thread_.joinable()) {
      thread_.join();
    }
    state_.store(WorkerState::kRunning);
    thread_ = std::jthread([this, body = std::move(body)](std::stop_token stop) {
      state_.store(body(std::move(stop)));
    });
  }

  // Requests the stop and joins.
  void Stop() {
    if (!thread_.joinable()) {
      return;
    }
    thread_.request_stop();
    thread_.join();
  }

  WorkerState State() const { return state_.load(); }

 private:
  std::atomic<WorkerState> state_{WorkerState::kIdle};
  std::jthread thread_;
};

}  // namespace kelvoran::device
