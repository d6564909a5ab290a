// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link_support.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace kelvoran::device::testing {

using namespace std::chrono_literals;

// The condition is checked before the deadline, so a condition that already holds returns at once.
// Between checks the loop sleeps 1 ms, so false means the condition was still false at its last
// check after the guard ran out.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

void MustReturnWithin(const std::function<void()>& work, const char* what,
                      std::chrono::milliseconds guard) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  // The lambda captures work and done by reference. These outlive the thread because the function
  // either joins it or aborts the process before returning.
  std::thread runner([&] {
    work();
    done.set_value();
  });
  // A timeout aborts the whole process rather than returning, since a thread stuck in work can be
  // neither joined nor cancelled.
  if (finished.wait_for(guard) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not return: hung\n", what);
    std::abort();
  }
  runner.join();
}

// The count is raised under the lock, which is released before the inner listing runs.
std::optional<std::vector<HidInterfaceEntry>> RecordingBackend::ListInterfaces() {
  {
    std::lock_guard lock(mutex_);
    ++listings_;
  }
  return inner_.ListInterfaces();
}

std::unique_ptr<HidConnection> RecordingBackend::Open(const std::string& path, HidOpenMode mode,
                                                      std::error_code& error) {
  // The open runs outside the lock; its record is added afterwards, with opened telling whether a
  // connection came back, so failed opens are recorded too.
  std::unique_ptr<HidConnection> connection = inner_.Open(path, mode, error);
  std::lock_guard lock(mutex_);
  opens_.push_back(OpenRecord{path, mode, connection != nullptr});
  return connection;
}

std::unique_ptr<HidChangeWatch> RecordingBackend::WatchChanges() {
  // Returns null unless SetForwardWatch(true) was called.
  return forward_watch_ ? inner_.WatchChanges() : nullptr;
}

std::vector<OpenRecord> RecordingBackend::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

size_t RecordingBackend::OpenCount(const std::string& path, bool read, bool write) const {
  std::lock_guard lock(mutex_);
  // Counts only records whose read and write flags both equal the given ones, so a read-write open
  // does not count as a read-only one.
  return static_cast<size_t>(std::count_if(opens_.begin(), opens_.end(), [&](const auto& open) {
    return open.path == path && open.mode.read == read && open.mode.write == write;
  }));
}

size_t RecordingBackend::ListingCount() const {
  std::lock_guard lock(mutex_);
  return listings_;
}

void RecordingEvents::DefaultMatrixUnreadable(std::stop_token /*stop*/) {
  Record("prompt");
}

// The hook and flag are copied under the lock, and the hook then runs unlocked. The hook may
// therefore call SetOnReload, Record or other locking members without deadlocking.
void RecordingEvents::ReloadProfileStore(std::stop_token stop) {
  std::function<void()> hook;
  bool block = false;
  {
    std::lock_guard lock(mutex_);
    hook = on_reload_;
    block = block_reload_;
  }
  if (hook) {
    hook();
  }
  Record("reload");
  // The local condition variable's predicate is never true, so only a stop request on the token
  // ends the wait. The stop_token overload of condition_variable_any returns when stop is
  // requested.
  if (block) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, stop, [] { return false; });
  }
}

void RecordingEvents::CloseEditors(std::stop_token /*stop*/) {
  Record("close-editors");
}

void RecordingEvents::HideMainWindow() {
  Record("hide");
}

void RecordingEvents::ShowConnection(bool connected) {
  Record(connected ? "connected" : "disconnected");
}

void RecordingEvents::FirstSearchDone(bool found) {
  Record(found ? "searched: found" : "searched: none");
}

void RecordingEvents::TrayNotificationOverride(bool on) {
  Record(on ? "override on" : "override off");
}

void RecordingEvents::LightingChanged() {
  Record("lighting");
}

void RecordingEvents::KeyboardReset() {
  Record("reset");
}

void RecordingEvents::SetOnReload(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  on_reload_ = std::move(hook);
}

void RecordingEvents::SetBlockReload(bool block) {
  std::lock_guard lock(mutex_);
  block_reload_ = block;
}

std::vector<std::string> RecordingEvents::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

size_t RecordingEvents::Count(const std::string& call) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count(calls_.begin(), calls_.end(), call));
}

bool RecordingEvents::WaitForCount(const std::string& call, size_t times,
                                   std::chrono::milliseconds guard) const {
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns the predicate's result, so false means the guard ran out
  // before `call` reached `times`. Record's notify_all wakes this wait after each new call.
  return changed_.wait_for(lock, guard, [&] {
    return static_cast<size_t>(std::count(calls_.begin(), calls_.end(), call)) >= times;
  });
}

void RecordingEvents::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// The lock is released before notify_all, so woken waiters can take the mutex at once.
void RecordingEvents::Record(std::string call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  changed_.notify_all();
}

}  // namespace kelvoran::device::testing
