// SPDX-License-Identifier: GPL-3.0-or-later
// The device worker and the way back to the window thread: order, threads,
// results, exceptions, and the give-up paths that keep exit from hanging.
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "main_window_support.h"
#include "ui/main/device_tasks.h"

using namespace kelvoran;
using ui::CallOnThreadOf;
using ui::DeviceTasks;
using ui::testing::WaitFor;

class MainTasksTest : public QObject {
  Q_OBJECT

 private slots:
  void TasksRunInOrderOffTheWindowThread() {
    DeviceTasks tasks;
    std::vector<int> work_order;  // the worker's; read once all is done
    std::vector<int> done_order;
    std::atomic<bool> work_on_window{false};
    bool done_off_window = false;
    QThread* window = QThread::currentThread();
    for (int i = 0; i < 5; ++i) {
      tasks.Post(
          [&, i](std::stop_token) {
            work_on_window = work_on_window || QThread::currentThread() == window;
            work_order.push_back(i);
          },
          [&, i] {
            done_off_window = done_off_window || QThread::currentThread() != window;
            done_order.push_back(i);
          });
    }
    QVERIFY(tasks.Busy());
    QVERIFY(WaitFor([&] { return !tasks.Busy(); }));
    QCOMPARE(work_order, (std::vector<int>{0, 1, 2, 3, 4}));
    QCOMPARE(done_order, work_order);
    QVERIFY(!work_on_window);
    QVERIFY(!done_off_window);
  }

  void ResultsAndExceptions() {
    DeviceTasks tasks;
    int result = 0;
    int thrown_result = -1;
    bool after_throw = false;
    tasks.Run([](std::stop_token) { return 42; }, [&](int value) { result = value; });
    // A typed task that throws still answers, with a value-initialised result.
    tasks.Run([](std::stop_token) -> int { throw std::runtime_error("keyboard gone"); },
              [&](int value) { thrown_result = value; });
    tasks.Post([](std::stop_token) { throw std::runtime_error("keyboard gone"); }, {});
    tasks.Run([](std::stop_token) {}, [&] { after_throw = true; });
    QVERIFY(WaitFor([&] { return !tasks.Busy(); }));
    QCOMPARE(result, 42);
    QCOMPARE(thrown_result, 0);
    QVERIFY(after_throw);
  }

  // A task queued before the exit still runs to its end; later posts and
  // results are dropped.
  void FinishDrainsTheQueue() {
    DeviceTasks tasks;
    std::atomic<int> ran{0};
    bool done = false;
    for (int i = 0; i < 3; ++i) {
      tasks.Post(
          [&](std::stop_token) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++ran;
          },
          [&] { done = true; });
    }
    tasks.Finish();
    QCOMPARE(ran.load(), 3);
    QVERIFY(!tasks.Busy());
    tasks.Post([&](std::stop_token) { ++ran; }, {});
    QTest::qWait(50);
    QCOMPARE(ran.load(), 3);
    QVERIFY(!done);
  }

  void CallOnTheWindowThreadReturnsItsResult() {
    QObject context;
    QThread* window = QThread::currentThread();
    std::atomic<int> result{0};
    std::atomic<bool> ran_on_window{false};
    std::jthread caller([&](std::stop_token stop) {
      result = CallOnThreadOf<int>(
          &context, stop,
          [&] {
            ran_on_window = QThread::currentThread() == window;
            return 7;
          },
          -1);
    });
    QVERIFY(WaitFor([&] { return result.load() != 0; }));
    QCOMPARE(result.load(), 7);
    QVERIFY(ran_on_window);
    // On the window thread itself it runs at once.
    QCOMPARE(CallOnThreadOf<int>(
                 &context, {}, [] { return 3; }, -1),
             3);
  }

  // Exit stops the caller while the window thread does not serve it: the call
  // gives up with its fallback and never runs.
  void CallGivesUpWhenStopped() {
    QObject context;
    std::atomic<int> result{0};
    std::atomic<bool> ran{false};
    std::jthread caller([&](std::stop_token stop) {
      result = CallOnThreadOf<int>(
          &context, stop,
          [&] {
            ran = true;
            return 7;
          },
          -1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no events served
    caller.request_stop();
    caller.join();
    QCOMPARE(result.load(), -1);
    QCoreApplication::processEvents();
    QVERIFY(!ran);
  }

  void CallGivesUpWhenItsContextGoes() {
    auto context = std::make_unique<QObject>();
    QObject* target = context.get();
    std::atomic<int> result{0};
    std::jthread caller([target, &result](std::stop_token stop) {
      result = CallOnThreadOf<int>(
          target, stop, [] { return 7; }, -1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    context.reset();  // the queued call is dropped with it
    caller.join();
    QCOMPARE(result.load(), -1);
  }
};

QTEST_MAIN(MainTasksTest)
#include "main_tasks_test.moc"
