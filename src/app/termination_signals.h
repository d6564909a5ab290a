// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread, so a logout
// or `kill` runs the orderly exit and leaves no socket or named event behind.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>

#include "app/unique_fd.h"

namespace kelvoran::app {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // Only one object may exist at a time: the signal handler has one pipe to write to.
  explicit TerminationSignals(std::function<void()> on_signal, QObject* parent = nullptr);
  ~TerminationSignals() override;

  bool Installed() const { return notifier_ != nullptr; }

 private:
  std::function<void()> on_signal_;
  UniqueFd read_end_;
  UniqueFd write_end_;
  QSocketNotifier* notifier_ = nullptr;  // child of this object
};

}  // namespace kelvoran::app
