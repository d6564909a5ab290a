// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard one run of the tool talks to: the real one over hidraw, or the
// simulated one, whose memory may come from and go back to a state file. The
// vendor interface is searched once and opened for the run; nothing watches
// for the keyboard coming and going.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "device/command_protocol.h"
#include "device/hid_backend.h"
#include "device/hid_device.h"
#include "sim/simulated_hid_backend.h"
#include "sim/simulated_keyboard.h"

namespace kelvoran::cli {

// One report as a trace line: "> " or "< " and the bytes in lowercase hex.
std::string TraceLine(bool sent, std::span<const uint8_t> report);

class Session {
 public:
  // Loads the simulator's state file when one is named and exists; a file
  // that is there but unusable is a Failure.
  explicit Session(const GlobalOptions& globals);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  device::HidBackend& Backend();
  // Null unless the run uses the simulated keyboard. With a state file its
  // memory is current only inside WithSimulator.
  sim::SimulatedKeyboard* Simulator();
  // Runs `action` on the simulated keyboard with its shared memory current
  // (see SimulatedHidBackend::WithKeyboard); fails without --simulate.
  sim::StateFileResult WithSimulator(const std::function<void(sim::SimulatedKeyboard&)>& action);

  // Finds and opens the vendor interface (once); a Failure with a message
  // that says what to do when it is missing or cannot be opened.
  device::CommandProtocol& Protocol();

  // Makes sure the simulator's state file holds its memory, if it has one;
  // a Failure when any write of it failed.
  void SaveSimulatorState();

 private:
  void Connect();

  GlobalOptions globals_;
  std::unique_ptr<device::HidBackend> backend_;
  sim::SimulatedHidBackend* simulated_ = nullptr;  // owned by backend_
  std::unique_ptr<device::HidDevice> vendor_;
  std::unique_ptr<device::CommandProtocol> protocol_;
};

// The line that tells a user how to get access to a node.
std::string PermissionHint(const std::string& path);

}  // namespace kelvoran::cli
