// SPDX-License-Identifier: GPL-3.0-or-later
// A HID backend whose only device is a SimulatedKeyboard. It lists and opens
// the keyboard's three interfaces as hidraw would, carries reports between
// the host code and the keyboard, and lets tests and demos unplug the
// keyboard, slow it down, lose, delay or refuse answers, and look at every
// report.
//
// As with hidraw, every open connection of a node gets its own copy of every
// input report the node sends: a second opener of the vendor node (another
// program) sees the answers to the first one's requests, and the other way
// round. Each reader's queue holds at most kInputQueueLimit reports.
//
// With a state file (ShareStateFile) the keyboard's memory is the file's, and
// shared with every other backend, in any program, that names the file: see
// SharedStateFile. The node lock of a connection is then the file's lock.
// Notifications and plugging stay this backend's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/hid_backend.h"
#include "sim/shared_state_file.h"
#include "sim/simulated_keyboard.h"

namespace kelvoran::sim {

// The keyboard's interfaces, in the order the listing gives them.
enum class SimInterface {
  kBootKeyboard,  // usage page 0x01, usage 0x06: same IDs, not ours to use
  kConsumer,      // usage page 0x0C, usage 0x01: notifications
  kVendor,        // usage page 0xFF1C, usage 0x92: commands
};

// How the keyboard's collections are spread over nodes.
enum class SimNodeLayout {
  kSeparate,  // one node per interface (the default)
  // The consumer-control and vendor collections on one node (the vendor
  // path; the consumer path names the same node), reports numbered 3 and 4:
  // notifications and command answers reach every opener of that node.
  kVendorAndConsumerCombined,
};

struct ReportLogEntry {
  SimInterface interface;
  bool to_device;  // true for a report the host wrote
  std::vector<uint8_t> bytes;
};

inline constexpr size_t kDefaultLogLimit = 4096;
// Input reports waiting on one open interface before new ones are lost, as
// hidraw's per-reader buffer does.
inline constexpr size_t kInputQueueLimit = 64;

class SimulatedHidBackend : public device::HidBackend {
 public:
  // A fresh factory keyboard when `keyboard` is null. The backend becomes
  // the keyboard's notification sink; one backend per keyboard.
  explicit SimulatedHidBackend(std::shared_ptr<SimulatedKeyboard> keyboard = nullptr,
                               std::string serial = "KV0001",
                               SimNodeLayout layout = SimNodeLayout::kSeparate);
  ~SimulatedHidBackend() override;
  SimulatedHidBackend(const SimulatedHidBackend&) = delete;
  SimulatedHidBackend& operator=(const SimulatedHidBackend&) = delete;

  // Empty while unplugged; nullopt while listing failure is switched on.
  std::optional<std::vector<device::HidInterfaceEntry>> ListInterfaces() override;
  // ENOENT for an unknown path, ENODEV while unplugged, EBUSY when the
  // exclusive and write access of two openers clash.
  std::unique_ptr<device::HidConnection> Open(const std::string& path, device::HidOpenMode mode,
                                              std::error_code& error) override;
  // Reports every Plug and Unplug.
  std::unique_ptr<device::HidChangeWatch> WatchChanges() override;

  // Makes `state_file` the keyboard's memory (above) and reads it when it
  // exists; its error when it is there but unusable. Call before opening
  // any connection; once only.
  StateFileResult ShareStateFile(std::filesystem::path state_file);
  // Runs `action` on the keyboard with its memory current and writes back
  // what it changed; without a state file it just runs it. Fails (and does
  // not run it) when another program keeps the state file locked too long.
  StateFileResult WithKeyboard(const std::function<void(SimulatedKeyboard&)>& action);
  // Writes the state file when it is missing or behind, and tells the first
  // problem with it since the last call; success without a state file.
  StateFileResult FlushStateFile();

  // Direct access: with a state file, only inside WithKeyboard.
  SimulatedKeyboard& Keyboard() const { return *keyboard_; }
  std::shared_ptr<SimulatedKeyboard> SharedKeyboard() const { return keyboard_; }
  // "sim://<serial>/vendor", ".../consumer", ".../keyboard"; with the
  // combined layout the consumer path is the vendor node's.
  std::string PathOf(SimInterface interface) const;

  // Unplugging fails every pending and later transfer of the open
  // connections (they stay dead after a replug, like a removed hidraw node).
  // Plugging in again powers the keyboard up with its memory intact.
  void Plug();
  void Unplug();
  bool IsPlugged() const;

  // Time each vendor report takes on the bus: a write completes after it,
  // and its answer can be read no earlier than that again after the write.
  void SetLatency(std::chrono::microseconds per_report);
  // The next `count` vendor requests are carried out but their answers lost.
  void DropAnswers(int count);
  // The answers to the next `count` vendor requests are carried out and
  // answered, but the answer becomes readable `delay` later than it would
  // (a busy keyboard). Answers queue in order, so later ones wait behind it.
  void DelayAnswers(int count, std::chrono::milliseconds delay);
  // The next `count` vendor requests are refused with `status` (0xFE, 0xFF)
  // and not carried out. Dropping takes precedence when both are pending.
  void AnswerWithStatus(int count, uint8_t status);
  void SetListingFails(bool fails);

  // Every report moved on any interface, oldest first, at most the limit.
  std::vector<ReportLogEntry> Log() const;
  void ClearLog();
  void SetLogLimit(size_t entries);

  size_t OpenConnectionCount() const;
  // Reads and writes blocked right now, waiting for a report or the bus:
  // lets a test act once another thread is surely waiting.
  size_t WaitingTransfers() const;

  struct Hub;  // shared with the connections, which may outlive the backend

 private:
  std::shared_ptr<SimulatedKeyboard> keyboard_;
  std::shared_ptr<Hub> hub_;
  std::shared_ptr<SharedStateFile> shared_;
};

}  // namespace kelvoran::sim
