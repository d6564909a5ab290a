// SPDX-License-Identifier: GPL-3.0-or-later
// Device work off the window thread: a worker that runs one task at a time,
// in the order posted, and hands each result back to the window thread, so
// the window keeps painting (and its busy indicator turning) while the
// keyboard is busy. Also the way back: a call from the worker (or a device
// thread) that runs something on the window thread and waits for it, giving
// up when stopped. The window thread itself never waits for the worker; the
// map of threads and locks is in main_presenter.h.
#pragma once

#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>

namespace kelvoran::device {
class CommandProtocol;
}

namespace kelvoran::ui {

// Writes to the keyboard that must run on the device worker, in order with
// the window's own transfers. An empty job sends nothing.
using DeviceJob = std::function<void(device::CommandProtocol& protocol)>;

class DeviceTasks : public QObject {
  Q_OBJECT

 public:
  // Work sees the worker's stop token: set once Finish() was asked, so a
  // task that waits for the window thread gives up instead of blocking exit.
  using Work = std::function<void(std::stop_token)>;
  using Done = std::function<void()>;

  explicit DeviceTasks(QObject* parent = nullptr);
  ~DeviceTasks() override;
  DeviceTasks(const DeviceTasks&) = delete;
  DeviceTasks& operator=(const DeviceTasks&) = delete;

  // Window thread. Queues `work`; `done` runs afterwards on the window thread
  // (not after Finish()). An exception from either is caught and dropped.
  void Post(Work work, Done done = {});

  // The one way to post work with a result: `work(stop)` runs on the worker,
  // then `done` gets what it returned on the window thread (a
  // value-initialised result when `work` threw). For work returning void,
  // `done` takes nothing. Either may be empty-bodied; neither may be null.
  template <typename Work, typename Then>
  void Run(Work work, Then done) {
    using R = std::invoke_result_t<Work&, std::stop_token>;
    if constexpr (std::is_void_v<R>) {
      Post(Work(std::move(work)), Done(std::move(done)));
    } else {
      auto result = std::make_shared<R>();
      Post([work = std::move(work), result](std::stop_token stop) mutable { *result = work(stop); },
           [done = std::move(done), result]() mutable { done(std::move(*result)); });
    }
  }

  // Tasks queued or running, or results not yet handed back.
  bool Busy() const { return pending_ > 0; }
  bool Finished() const { return finished_; }
  // Set once Finish() was asked (any thread).
  std::stop_token StopToken() const { return worker_.get_stop_token(); }

  // Finishes every task already queued (a pending write is never cut short),
  // then ends the worker. Results are no longer handed back and later posts
  // are dropped. Window thread; returns once the worker has ended.
  void Finish();

 signals:
  // Busy() changed.
  void busyChanged(bool busy);

 private:
  struct Task {
    Work work;
    Done done;
  };

  void Run(std::stop_token stop);
  void Complete(const Done& done);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Task> queue_;
  int pending_ = 0;  // window thread only
  bool finished_ = false;
  std::jthread worker_;  // last: ends before the queue goes
};

// Runs `call` on `context`'s thread and returns its result, waiting for it;
// directly when already on that thread. For the worker and the device
// threads: the caller must hold no lock that `call` or the window thread
// may take (the store's included), or the two wait for each other. Returns `fallback` without
// running it once `stop` is requested or when `context` is gone before it ran.
template <typename R>
R CallOnThreadOf(QObject* context, std::stop_token stop, std::function<R()> call, R fallback) {
  if (context == nullptr) {
    return fallback;
  }
  if (QThread::currentThread() == context->thread()) {
    return call();
  }
  struct State {
    std::mutex mutex;
    std::condition_variable_any done;
    bool finished = false;
    bool abandoned = false;
    std::optional<R> result;
  };
  // Wakes the waiter when the queued call has run or was dropped unrun.
  class Finisher {
   public:
    explicit Finisher(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Finisher(const Finisher&) = delete;
    Finisher& operator=(const Finisher&) = delete;
    ~Finisher() {
      std::lock_guard lock(state_->mutex);
      state_->finished = true;
      state_->done.notify_all();
    }
    State& state() { return *state_; }

   private:
    std::shared_ptr<State> state_;
  };
  auto state = std::make_shared<State>();
  auto finisher = std::make_shared<Finisher>(state);
  QMetaObject::invokeMethod(
      context,
      [finisher, call = std::move(call)]() mutable {
        State& shared = finisher->state();
        {
          std::lock_guard lock(shared.mutex);
          if (shared.abandoned) {
            return;
          }
        }
        R value = call();
        std::lock_guard lock(shared.mutex);
        shared.result = std::move(value);
      },
      Qt::QueuedConnection);
  finisher.reset();
  std::unique_lock lock(state->mutex);
  state->done.wait(lock, stop, [&] { return state->finished; });
  if (!state->finished || !state->result) {
    state->abandoned = true;
    return fallback;
  }
  return std::move(*state->result);
}

// The same for a call without a result; false when it did not run.
inline bool CallOnThreadOf(QObject* context, std::stop_token stop, std::function<void()> call) {
  return CallOnThreadOf<bool>(
      context, stop,
      [call = std::move(call)] {
        call();
        return true;
      },
      false);
}

}  // namespace kelvoran::ui
