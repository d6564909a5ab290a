// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/deferred_saver.h"

#include <utility>

namespace kelvoran::model {

DeferredSaver::DeferredSaver(WorkingStore& store, Report report)
    : store_(store), report_(std::move(report)), thread_([this] { Run(); }) {
  store_.SetSaveRequest([this] { return Request(); });
}

DeferredSaver::~DeferredSaver() {
  Finish();
  store_.SetSaveRequest({});
}

bool DeferredSaver::Request() {
  {
    std::lock_guard lock(mutex_);
    // A finished saver makes no further save, so false tells the caller to save the store itself.
    if (finished_)
      return false;
    ++asked_;
  }
  changed_.notify_all();
  return true;
}

void DeferredSaver::Wait() {
  std::unique_lock lock(mutex_);
  // The count is taken at call time: requests made later do not lengthen this wait.
  const uint64_t asked = asked_;
  changed_.wait(lock, [&] { return done_ >= asked; });
}

void DeferredSaver::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
  // The notify wakes Run, which makes one last save if a request is pending and then returns; a
  // second call finds the thread already joined.
  if (thread_.joinable())
    thread_.join();
}

void DeferredSaver::Run() {
  for (;;) {
    uint64_t taken = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return asked_ != done_ || finished_; });
      // Woken with nothing pending means finished, so the thread ends only once every request has
      // been saved.
      if (asked_ == done_)
        return;
      taken = asked_;
    }
    // Every request up to `taken` came before this save read the store, so
    // it writes their edits; later ones ask again (SavePendingEdits).
    const StoreStatus saved = store_.SavePendingEdits();
    if (report_)
      report_(saved);
    {
      std::lock_guard lock(mutex_);
      // done_ becomes taken, not asked_, so requests that came during the save leave asked_ !=
      // done_ and start one more pass.
      done_ = taken;
    }
    changed_.notify_all();
  }
}

}  // namespace kelvoran::model
