// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated keyboard's memory and firmware behaviour: it answers the
// 64-byte requests of the command protocol, runs its own key combinations and
// sends notification values. It knows nothing of HID transport; the
// SimulatedHidBackend carries its reports.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/command_protocol.h"
#include "sim/factory_data.h"
#include "sim/keyboard_memory.h"

namespace kelvoran::sim {

using Report = device::Report;

// Notification values the keyboard sends on its consumer-control interface.
inline constexpr uint16_t kNotifySettingsChanged = 0x0401;
inline constexpr uint16_t kNotifyFactoryReset = 0x0402;

// 16-bit sum of bytes 3..63 of a request or answer.
uint16_t ReportChecksum(std::span<const uint8_t, device::kReportSize> report);

// The memory areas, by the names the command-line tool and the menus use:
// "info" (44 bytes), "params" (the three 42-byte blocks, 126 bytes),
// "matrix1".."matrix3" and "default-matrix" (512 each), "macros" (the macro
// capacity) and "colours" (3 × 512).
enum class Area { kInfo, kParams, kMatrix1, kMatrix2, kMatrix3, kDefaultMatrix, kMacros, kColours };
inline constexpr std::array<Area, 8> kAllAreas = {
    Area::kInfo,    Area::kParams,        Area::kMatrix1, Area::kMatrix2,
    Area::kMatrix3, Area::kDefaultMatrix, Area::kMacros,  Area::kColours};
std::string_view AreaName(Area area);
std::optional<Area> AreaFromName(std::string_view name);

struct KeyboardOptions {
  // Byte 11 of the information block; the macro area holds this × 128 bytes.
  uint8_t macro_capacity_units = kDefaultMacroCapacityUnits;
};

// What the keyboard has been asked since the counters were last reset.
// Requests the backend refuses or loses on purpose never reach it.
struct CommandStats {
  std::array<uint32_t, 256> requests{};  // by command byte, whatever the outcome
  uint32_t unframed_writes = 0;          // write commands sent outside a begin/end pair
  uint32_t unmatched_ends = 0;           // end commands without an open begin
  uint32_t bad_checksums = 0;
  uint32_t out_of_range = 0;  // requests answered with device::kStatusOutOfRange
};

struct RequestOutcome {
  std::optional<Report> answer;  // nullopt: the keyboard sends no answer
  bool leaves_bus = false;       // it switched to its boot loader and is gone
};

enum class LightingChange { kNextEffect, kBrightnessUp, kBrightnessDown };

struct StateFileResult {
  bool ok = false;
  std::string error;  // empty on success
  explicit operator bool() const { return ok; }
};

// Thread-safe. Lock order: the notification-sink lock, then whatever the
// sink locks (the backend), then the memory lock; the memory lock is never
// held while the sink runs.
class SimulatedKeyboard {
 public:
  using NotificationSink = std::function<void(uint16_t value)>;

  explicit SimulatedKeyboard(KeyboardOptions options = {});
  SimulatedKeyboard(const SimulatedKeyboard&) = delete;
  SimulatedKeyboard& operator=(const SimulatedKeyboard&) = delete;

  // One request as it arrives on the vendor interface (shorter ones are
  // zero-padded). Answers echo the request's command, length and offset.
  RequestOutcome HandleRequest(std::span<const uint8_t> request);
  // The answer to a request the keyboard refuses without acting on it.
  static Report RejectRequest(std::span<const uint8_t> request, uint8_t status);
  // Power returns: an open begin/end frame is forgotten, memory is kept.
  void PowerCycle();

  // Copies of the areas (see Area for the sizes).
  std::vector<uint8_t> AreaBytes(Area area) const;
  std::optional<std::vector<uint8_t>> AreaBytes(std::string_view name) const;
  // Overwrites bytes of an area directly, as a test or a demo needs; false
  // when the range does not fit the area, would set an active profile
  // outside 0..2 or would change the macro capacity.
  bool PokeArea(Area area, size_t offset, std::span<const uint8_t> bytes);

  // A fault for tests of verification: the next write that covers byte
  // `offset` of `area` stores it inverted (and answers success). One write
  // only; false when the byte is outside the area.
  bool FlipByteAfterWrite(Area area, size_t offset);

  int ActiveProfile() const;
  size_t MacroCapacity() const;
  bool FrameOpen() const;
  CommandStats Stats() const;
  void ResetStats();

  // The keyboard's own key combinations. Each changes memory and then sends
  // its notification. A profile outside 0..2 is ignored (false).
  bool PressProfileSwitch(int profile);
  void PressNextProfile();
  void PressLightingChange(LightingChange change = LightingChange::kNextEffect);
  void PressFactoryReset();
  // Sends any raw notification value (0x1811, 0x1810, ...).
  void SendNotification(uint16_t value);
  // Receives every notification; it must not call back into this keyboard's
  // SetNotificationSink. An empty sink drops them.
  void SetNotificationSink(NotificationSink sink);

  // The whole memory to and from a state file. Loading leaves the memory
  // unchanged unless the file is a complete, valid state file.
  StateFileResult SaveState(const std::filesystem::path& path) const;
  StateFileResult LoadState(const std::filesystem::path& path);
  // A copy of the whole memory, and its replacement (as a shared state file
  // brings it); the macro capacity comes with it.
  KeyboardMemory Memory() const;
  void ReplaceMemory(KeyboardMemory memory);

 private:
  Report Execute(const Report& request);
  std::optional<std::span<uint8_t>> AreaOfCommand(uint8_t command);
  uint8_t WriteArea(uint8_t command, std::span<uint8_t> area, uint16_t offset, uint8_t length,
                    const Report& request);
  void Notify(uint16_t value);
  // Carries out an armed FlipByteAfterWrite when `written` covers its byte.
  void FlipIfArmed(std::span<uint8_t> written);

  mutable std::mutex memory_mutex_;
  KeyboardMemory memory_;
  bool frame_open_ = false;
  CommandStats stats_;
  // The byte FlipByteAfterWrite armed, if any.
  struct ArmedFlip {
    Area area;
    size_t offset;
  };
  std::optional<ArmedFlip> flip_after_write_;

  std::mutex sink_mutex_;
  NotificationSink sink_;
};

}  // namespace kelvoran::sim
