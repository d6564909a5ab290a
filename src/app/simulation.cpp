// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/simulation.h"

#include <QAction>
#include <QMenu>

#include <cstdio>

namespace kelvoran::app {

Simulation::Simulation(std::filesystem::path state_file, QObject* parent)
    : QObject(parent),
      state_file_(std::move(state_file)),
      backend_(std::make_unique<sim::SimulatedHidBackend>()) {
  // An empty path keeps the backend's fresh in-process keyboard. Otherwise the file is shared, and
  // a load failure is kept for LoadError() rather than stopping start-up.
  if (!state_file_.empty()) {
    // An unusable file is kept as it is rather than replaced.
    const sim::StateFileResult loaded = backend_->ShareStateFile(state_file_);
    if (!loaded) {
      load_error_ = loaded.error;
    }
  }
  // The actions are built after loading, so the "Plugged in" check box starts from the backend's
  // actual plug state.
  BuildActions();
}

Simulation::~Simulation() = default;

std::string Simulation::SaveState() const {
  const sim::StateFileResult saved = backend_->FlushStateFile();
  // An empty string means success, the same convention as LoadError().
  return saved ? std::string() : saved.error;
}

QString Simulation::Description() const {
  return state_file_.empty() ? QStringLiteral("Simulated keyboard")
                             : QStringLiteral("Simulated keyboard (%1)")
                                   .arg(QString::fromStdString(state_file_.string()));
}

void Simulation::SetPlugged(bool plugged) {
  if (plugged) {
    backend_->Plug();
  } else {
    backend_->Unplug();
  }
  // When the action's own toggle calls here, it already has the new state, so setChecked is
  // skipped and toggled does not fire again. A call before BuildActions finds plugged_ null.
  if (plugged_ != nullptr && plugged_->isChecked() != plugged) {
    plugged_->setChecked(plugged);
  }
}

void Simulation::Press(const std::function<void(sim::SimulatedKeyboard&)>& action) {
  // WithKeyboard runs the action on the keyboard's memory. A failure is only printed to stderr and
  // changes nothing else here.
  if (const sim::StateFileResult done = backend_->WithKeyboard(action); !done) {
    std::fprintf(stderr, "kelvoran: simulated keyboard: %s\n", done.error.c_str());
  }
}

// The profile is zero-based: the menu entry "profile 1" passes 0.
void Simulation::PressProfile(int profile) {
  Press([profile](sim::SimulatedKeyboard& keyboard) { keyboard.PressProfileSwitch(profile); });
}

void Simulation::PressLightingChange() {
  Press([](sim::SimulatedKeyboard& keyboard) {
    keyboard.PressLightingChange(sim::LightingChange::kNextEffect);
  });
}

void Simulation::PressFactoryReset() {
  Press([](sim::SimulatedKeyboard& keyboard) { keyboard.PressFactoryReset(); });
}

void Simulation::SendNotification(uint16_t value) {
  Press([value](sim::SimulatedKeyboard& keyboard) { keyboard.SendNotification(value); });
}

void Simulation::BuildActions() {
  plugged_ = new QAction(QStringLiteral("Plugged in"), this);
  plugged_->setCheckable(true);
  plugged_->setChecked(backend_->IsPlugged());
  connect(plugged_, &QAction::toggled, this, [this](bool on) { SetPlugged(on); });
  actions_.push_back(plugged_);
  // A null entry marks where NewMenu puts a separator.
  actions_.push_back(nullptr);
  for (int profile = 0; profile < 3; ++profile) {
    auto* action =
        new QAction(QStringLiteral("Press profile %1 combination").arg(profile + 1), this);
    connect(action, &QAction::triggered, this, [this, profile] { PressProfile(profile); });
    actions_.push_back(action);
  }
  auto* lighting = new QAction(QStringLiteral("Press lighting combination"), this);
  connect(lighting, &QAction::triggered, this, [this] { PressLightingChange(); });
  actions_.push_back(lighting);
  auto* reset = new QAction(QStringLiteral("Press factory reset combination"), this);
  connect(reset, &QAction::triggered, this, [this] { PressFactoryReset(); });
  actions_.push_back(reset);
  actions_.push_back(nullptr);
  // Labels use four zero-padded hex digits, so 0x1811 reads "Send notification 0x1811".
  for (uint16_t value : {uint16_t{0x1811}, uint16_t{0x1810}}) {
    auto* action = new QAction(
        QStringLiteral("Send notification 0x%1").arg(value, 4, 16, QLatin1Char('0')), this);
    connect(action, &QAction::triggered, this, [this, value] { SendNotification(value); });
    actions_.push_back(action);
  }
}

// Each call builds a new menu from the same actions, which this object owns, so checking "Plugged
// in" in one menu shows in all of them. The parent owns the menu.
QMenu* Simulation::NewMenu(QWidget* parent) {
  auto* menu = new QMenu(QStringLiteral("Simulated keyboard"), parent);
  for (QAction* action : actions_) {
    if (action == nullptr) {
      menu->addSeparator();
    } else {
      menu->addAction(action);
    }
  }
  return menu;
}

}  // namespace kelvoran::app
