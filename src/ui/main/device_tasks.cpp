// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/device_tasks.h"

#include <exception>

namespace kelvoran::ui {

DeviceTasks::DeviceTasks(QObject* parent)
    : QObject(parent), worker_([this](std::stop_token stop) { Run(stop); }) {}

DeviceTasks::~DeviceTasks() {
  Finish();
}

void DeviceTasks::Post(Work work, Done done) {
  if (finished_) {
    return;
  }
  if (++pending_ == 1) {
    emit busyChanged(true);
  }
  std::lock_guard lock(mutex_);
  queue_.push_back(Task{std::move(work), std::move(done)});
  wake_.notify_one();
}

void DeviceTasks::Finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  worker_.request_stop();
  if (worker_.joinable()) {
    worker_.join();
  }
  // Results still on their way are dropped: nothing is pending any more.
  if (pending_ > 0) {
    pending_ = 0;
    emit busyChanged(false);
  }
}

void DeviceTasks::Run(std::stop_token stop) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      // A stop request only ends the loop once the queue is empty.
      wake_.wait(lock, stop, [this] { return !queue_.empty(); });
      if (queue_.empty()) {
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      if (task.work) {
        task.work(stop);
      }
    } catch (...) {
      // Nothing crosses the thread; the window learns the outcome from the
      // state the task left behind.
    }
    QMetaObject::invokeMethod(
        this, [this, done = std::move(task.done)] { Complete(done); }, Qt::QueuedConnection);
  }
}

void DeviceTasks::Complete(const Done& done) {
  if (finished_) {
    return;
  }
  try {
    if (done) {
      done();
    }
  } catch (...) {
    // A completion that throws must not take the event loop down.
  }
  if (--pending_ == 0) {
    emit busyChanged(false);
  }
}

}  // namespace kelvoran::ui
