// "--simulate[=STATEFILE]": the program runs against the simulated keyboard.
// The state file is read at start and written back at exit, so a demo
// keeps its assignments and lighting between runs. A menu lets the user
// unplug and replug the keyboard, press its own key combinations and send
// its notifications.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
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
  // Reads `state_file` when it exists (an empty path: a fresh keyboard).
  explicit Simulation(std::filesystem::path state_file, QObject* parent = nullptr);
  ~Simulation() override;

  sim::SimulatedHidBackend& Backend() { return *backend_; }
  sim::SimulatedKeyboard& Keyboard() { return backend_->Keyboard(); }

  // What happened to the state file at start; empty when all is well.
  const std::string& LoadError() const { return load_error_; }
  // Writes the keyboard's memory to the state file. A file that existed but
  // could not be read is never overwritten. Empty on success (or no file).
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

  std::filesystem::path state_file_;
  std::unique_ptr<sim::SimulatedHidBackend> backend_;
  std::string load_error_;
  bool may_save_ = true;
  QAction* plugged_ = nullptr;
  std::vector<QAction*> actions_;
};

}  // namespace kelvoran::app
