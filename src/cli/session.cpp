// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/session.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "cli/cli_error.h"
#include "device/hidraw_backend.h"
#include "device/keyboard_search.h"

namespace kelvoran::cli {

// Sent reports start with "> " and received ones with "< ". Each byte follows as a lowercase hex
// pair, space-separated, so a sent 0x05 0xa0 gives "> 05 a0".
std::string TraceLine(bool sent, std::span<const uint8_t> report) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string line = sent ? "> " : "< ";
  for (size_t i = 0; i < report.size(); ++i) {
    if (i > 0) {
      line += ' ';
    }
    line += kHex[report[i] >> 4];
    line += kHex[report[i] & 0xF];
  }
  return line;
}

// The message carries the commands that install the rule, so the user can act on it straight away.
std::string PermissionHint(const std::string& path) {
  return "permission denied opening " + path +
         ": install the udev rule (sudo cp packaging/udev/60-kelvoran.rules /etc/udev/rules.d/ "
         "&& sudo udevadm control --reload && sudo udevadm trigger), then replug the keyboard";
}

Session::Session(const GlobalOptions& globals) : globals_(globals) {
  // Without --simulate the real hidraw backend is used and simulated_ stays null, which is the
  // test that Simulator, WithSimulator and SaveSimulatorState use.
  if (!globals_.simulate) {
    backend_ = std::make_unique<device::HidrawBackend>();
    return;
  }
  auto backend = std::make_unique<sim::SimulatedHidBackend>();
  if (globals_.state_file) {
    // The file is the keyboard's memory, shared with every other program
    // on it: read under its lock now and at every frame.
    const auto loaded = backend->ShareStateFile(*globals_.state_file);
    // A state file that cannot be loaded stops the run before any command starts.
    if (!loaded) {
      throw Failure("cannot load simulator state " + globals_.state_file->string() + ": " +
                    loaded.error);
    }
  }
  // The raw pointer is taken before the move, because afterwards the local unique_ptr is null. It
  // stays valid for as long as backend_ owns the object.
  simulated_ = backend.get();
  backend_ = std::move(backend);
}

Session::~Session() {
  // vendor_ is set only after Connect succeeds, so a session that never connected has nothing to
  // close.
  if (vendor_) {
    vendor_->CloseHidInterface();
  }
}

device::HidBackend& Session::Backend() {
  return *backend_;
}

sim::SimulatedKeyboard* Session::Simulator() {
  return simulated_ != nullptr ? &simulated_->Keyboard() : nullptr;
}

device::CommandProtocol& Session::Protocol() {
  // Connects lazily on the first Protocol call, so commands that never talk to the keyboard never
  // open it. If Connect throws, protocol_ stays null and a later call tries again.
  if (!protocol_) {
    Connect();
  }
  return *protocol_;
}

void Session::Connect() {
  // The device stays local until the search succeeds; on a throw its unique_ptr releases it.
  auto vendor = std::make_unique<device::HidDevice>(*backend_);
  switch (device::SearchKeyboardInterface(*vendor, device::KeyboardInterface::kVendor)) {
    case device::SearchResult::kFound:
      break;
    case device::SearchResult::kEnumerationFailed:
      throw Failure("cannot list the HID interfaces (is /sys/class/hidraw readable?)");
    case device::SearchResult::kNotFound: {
      // The search closes every candidate it cannot open; say why for the
      // first candidate that refused us, as that is the usual cause.
      const auto listed = backend_->ListInterfaces();
      // A failed listing counts as an empty one, which leads to the plain not-found message.
      for (const auto& entry : listed.value_or(std::vector<device::HidInterfaceEntry>{})) {
        if (!device::IsKeyboardCandidate(entry)) {
          continue;
        }
        std::error_code error;
        // Each candidate is opened only to learn the error code, and only permission denied
        // changes the message.
        backend_->Open(entry.path, device::HidOpenMode{.read = true, .write = true}, error);
        if (error == std::errc::permission_denied) {
          throw Failure(PermissionHint(entry.path));
        }
      }
      throw Failure("keyboard not found (no hidraw interface with ID 320f:5000 answers)");
    }
  }
  auto protocol = std::make_unique<device::CommandProtocol>(*vendor);
  if (globals_.trace) {
    // Each report, sent or received, is written to standard error as a TraceLine.
    protocol->SetTrace([](bool sent, std::span<const uint8_t, device::kReportSize> report) {
      std::fprintf(stderr, "%s\n", TraceLine(sent, report).c_str());
    });
  }
  protocol->SetUnlockedWarning([](const std::string& text) {
    std::fprintf(stderr, "kelvoranctl: warning: %s\n", text.c_str());
  });
  // The members are set only after the protocol is fully configured, so a throw above leaves the
  // session unconnected.
  protocol->SetConnected(true);
  vendor_ = std::move(vendor);
  protocol_ = std::move(protocol);
}

sim::StateFileResult Session::WithSimulator(
    const std::function<void(sim::SimulatedKeyboard&)>& action) {
  if (simulated_ == nullptr) {
    // This returns a failed result instead of throwing, so the caller chooses how to report it.
    return sim::StateFileResult{false, "sim works only with --simulate"};
  }
  return simulated_->WithKeyboard(action);
}

void Session::SaveSimulatorState() {
  // Nothing is saved without a simulator or a state file.
  if (simulated_ == nullptr || !globals_.state_file) {
    return;
  }
  // Every frame has written its changes already; this writes a missing file
  // and reports any failure of those writes.
  const auto saved = simulated_->FlushStateFile();
  if (!saved) {
    throw Failure("cannot save simulator state " + globals_.state_file->string() + ": " +
                  saved.error);
  }
}

}  // namespace kelvoran::cli
