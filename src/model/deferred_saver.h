// SPDX-License-Identifier: GPL-3.0-or-later
// Saves the working file for the edits of a store on a thread of its own, so
// the thread that edits (the window's) never waits for the disk. Requests
// made while a save is queued or running end up in one later save, which
// writes the store as it is then: the last edit wins.
//
// Ownership and threads: made after the store it saves and ended before it.
// While it lives, the store's edits only ask it for a save
// (WorkingStore::SetSaveRequest); once Finish() has run they save at once
// again. Request and Wait may be called on any thread; the saver thread takes
// the store lock only inside WorkingStore::SavePendingEdits, never while it
// holds its own lock, so a request made under the store lock cannot wait on
// it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "model/working_store.h"

namespace kelvoran::model {

class DeferredSaver {
 public:
  // Gets the outcome of every save made, on the saver thread: a failure is
  // for the user to hear of (WorkingStore::WorkingFileNotSaved says why).
  using Report = std::function<void(const StoreStatus& saved)>;

  DeferredSaver(WorkingStore& store, Report report);
  // Finish(), then the store saves its edits itself again. Only once no other
  // thread edits the store.
  ~DeferredSaver();
  DeferredSaver(const DeferredSaver&) = delete;
  DeferredSaver& operator=(const DeferredSaver&) = delete;

  // A save is wanted; false once finished (then the caller saves itself).
  bool Request();
  // Returns once every save asked for before the call has been made.
  void Wait();
  // Makes the save still asked for and ends the thread; later edits save at
  // once, on their own thread. Safe to call twice.
  void Finish();

 private:
  void Run();

  WorkingStore& store_;
  Report report_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t asked_ = 0;     // mutex_: requests so far
  uint64_t done_ = 0;      // mutex_: requests the last finished save took in
  bool finished_ = false;  // mutex_
  std::jthread thread_;    // last: starts once the members above exist
};

}  // namespace kelvoran::model
