// What the two device threads share: how a thread stands, and a sleep that a
// stop request cuts short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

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

}  // namespace kelvoran::device
