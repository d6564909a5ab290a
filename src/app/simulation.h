// SPDX-License-Identifier: GPL-3.0-or-later
// "--simulate[=STATEFILE]": the program runs against the simulated keyboard.
// The state file is the keyboard's memory, shared with kelvoranctl and any
// other program on the same file (read and written under its lock at every
// transfer frame), so a demo keeps its assignments and lighting between runs. A menu lets the user
// unplug and replug the keyboard, press its own key combinations and send
// its notifications.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "sim/simulated_hid_backend.h"

class QAction;
class QMenu;
class QWidget;

namespace kelvoran::app {

class Simulation : public QObject {
  Q_OBJECT

 public:
  // Shares `state_file`, read when it exists (an empty path: a fresh
  // keyboard of this process only).
  explicit Simulation(std::filesystem::path state_file, QObject* parent = nullptr);
  ~Simulation() override;

  sim::SimulatedHidBackend& Backend() { return *backend_; }
  // With a state file its memory is current only inside Backend().WithKeyboard.
  sim::SimulatedKeyboard& Keyboard() { return backend_->Keyboard(); }

  // What happened to the state file at start; empty when all is well.
  const std::string& LoadError() const { return load_error_; }
  // Makes sure the state file holds the keyboard's memory (frames write it as
  // they go) and tells the first problem with it. A file that cannot be read
  // is not overwritten. Empty on success (or no file).
  std::string SaveState() const;

  // A "Simulated keyboard" menu; every menu shares the same actions.
  QMenu* NewMenu(QWidget* parent);
  // One line for the window: where the keyboard comes from.
  QString Description() const;

  // The menu's actions, also for tests.
  void SetPlugged(bool plugged);
  void PressProfile(int profile);
  void PressLightingChange();
  void PressFactoryReset();
  void SendNotification(uint16_t value);

 private:
  void BuildActions();
  // Runs a key combination on a current memory; a failure goes to stderr.
  void Press(const std::function<void(sim::SimulatedKeyboard&)>& action);

  std::filesystem::path state_file_;
  std::unique_ptr<sim::SimulatedHidBackend> backend_;
  std::string load_error_;
  QAction* plugged_ = nullptr;
  std::vector<QAction*> actions_;
};

}  // namespace kelvoran::app
