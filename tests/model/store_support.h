// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the profile store tests: a simulated keyboard reached through
// the real HID and command layers, scripted stand-ins for the windows around
// the store, and a private program folder with a small language file.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "device/command_protocol.h"
#include "device/device_lock.h"
#include "device/hid_device.h"
#include "model/keyboard_access.h"
#include "model/keyboard_operations.h"
#include "model/profile_store.h"
#include "sim/simulated_hid_backend.h"
#include "text/app_paths.h"
#include "text/language.h"

namespace kelvoran::model::testing {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with its
// contents.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

// Informs are recorded; questions are answered from `answers` (No once they
// run out) or `choices` (Cancel once they run out) and recorded.
class ScriptedPrompt : public Prompter {
 public:
  void Inform(const std::string& text) override { informs.push_back(text); }
  bool AskYesNo(const std::string& text) override;
  Choice AskYesNoCancel(const std::string& text) override;

  std::vector<std::string> informs;
  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::deque<Choice> choices;
};

class RecordingObserver : public StoreObserver {
 public:
  void KeyButtonsChanged() override { ++repaints; }
  void ApplyEnabledChanged(bool enabled) override { apply_states.push_back(enabled); }

  int repaints = 0;
  std::vector<bool> apply_states;
};

// The windows around the store as a front end knows them, and the profile
// switch run as the front ends run it: the question asked and the messages
// shown through a prompt, in the texts' words.
struct ScriptedFrontEnd {
  ActivateResult Switch(KeyboardOperations& operations, Prompter& prompt, const text::Texts& texts,
                        int profile, bool after_keyboard_reset = false);

  bool key_editor_open = false;
  bool manager_unapplied = false;
  std::vector<int> manager_rows;  // rows the profile manager was told to select
  int applies = 0;                // switches answered with Apply first
  int display_refreshes = 0;
};

// A simulated keyboard, connected through HidDevice and CommandProtocol.
// Every simulated keyboard has the same node path, so with the user's lock
// folder test programs running side by side would wait for each other's
// frames (a case that loses every answer holds one for seconds) and fail as
// busy: each rig locks in a folder of its own.
struct KeyboardRig {
  explicit KeyboardRig(sim::KeyboardOptions options = {});

  // Nor may another program's writes to a simulated keyboard of the same
  // path count as writes to this one.
  TempDir lock_folder;
  sim::SimulatedHidBackend backend;
  device::HidDevice vendor{backend};
  device::CommandProtocol protocol{vendor, device::DeviceLockFactory(lock_folder.path())};

  sim::SimulatedKeyboard& keyboard() { return backend.Keyboard(); }
  // The requests the host sent on the vendor interface, oldest first.
  std::vector<Bytes> Requests() const;
};

// The requests of one command among `requests`.
std::vector<Bytes> RequestsOf(const std::vector<Bytes>& requests, uint8_t command);
inline uint8_t CommandOf(const Bytes& request) {
  return request[3];
}
inline uint8_t LengthOf(const Bytes& request) {
  return request[4];
}
inline uint16_t OffsetOf(const Bytes& request) {
  return static_cast<uint16_t>(request[5] | (request[6] << 8));
}

// The command bytes of the requests the tests count.
inline constexpr uint8_t CommandByte(device::Command command) {
  return static_cast<uint8_t>(command);
}
inline constexpr uint8_t kBegin = CommandByte(device::Command::kBeginWrite);
inline constexpr uint8_t kEnd = CommandByte(device::Command::kEndWrite);
inline constexpr uint8_t kReadInfo = CommandByte(device::Command::kReadDeviceInfo);
inline constexpr uint8_t kWriteInfo = CommandByte(device::Command::kWriteDeviceInfo);
inline constexpr uint8_t kReadParams = CommandByte(device::Command::kReadParams);
inline constexpr uint8_t kWriteParams = CommandByte(device::Command::kWriteParams);
inline constexpr uint8_t kReadMatrix = CommandByte(device::Command::kReadKeyMatrix);
inline constexpr uint8_t kWriteMatrix = CommandByte(device::Command::kWriteKeyMatrix);
inline constexpr uint8_t kReadMacros = CommandByte(device::Command::kReadMacroArea);
inline constexpr uint8_t kWriteMacros = CommandByte(device::Command::kWriteMacroArea);
inline constexpr uint8_t kWriteColours = CommandByte(device::Command::kWriteColours);
inline constexpr uint32_t kMatrixReports = 10;  // 512 bytes in pieces of 56

// A keyboard with room for the largest macro area.
inline constexpr sim::KeyboardOptions kFullCapacity{.macro_capacity_units = 255};
// Row of the A key: the sim's factory matrix places it.
inline constexpr uint16_t kRecordA = 30;

inline KeyAssignment Disabled() {
  return {AssignmentType::kDisabled, 0, 0};
}

// A program folder with a language file whose texts name their keys, and the
// colour-set template; a per-user folder beside it that does not exist yet.
struct StoreFolders {
  StoreFolders();

  TempDir temp;
  text::AppPaths paths;
  text::Texts texts;
};

// A profile store over a simulated keyboard whose factory matrix and macro
// capacity have been read, with scripted prompt, observer and front end.
struct StoreRig {
  explicit StoreRig(sim::KeyboardOptions options = {});

  StoreFolders folders;
  KeyboardRig rig;
  DirectKeyboard access{rig.protocol};
  ScriptedPrompt prompt;
  RecordingObserver observer;
  ScriptedFrontEnd front_end;
  ProfileStore store;
  KeyboardOperations operations{store, access};

  sim::SimulatedKeyboard& keyboard() { return rig.keyboard(); }
  // Reads the keyboard into the store, as its arrival does, so the store may
  // be written; then forgets the reports, prompts and repaints of the read.
  void ReadKeyboard();
  // The profile switch as a front end runs it (ScriptedFrontEnd).
  ActivateResult SwitchProfile(int profile, bool after_keyboard_reset = false) {
    return front_end.Switch(operations, prompt, folders.texts, profile, after_keyboard_reset);
  }
};

// The records the keyboard's matrix of `profile` (0..2) stands for.
ProfileAssignments KeyboardRecords(StoreRig& rig, int profile);

// What the test language file says for a key, and for the format message.
std::string TextOf(std::string_view key);
std::string FormatErrorText(const std::filesystem::path& path);

// English words for the keys and change lines that the text tests compare
// in full, without a language file; kMissingText for any other key.
std::string EnglishText(std::string_view key);

Macro MakeMacro(uint16_t id, std::u16string_view name, size_t action_count, uint8_t cycles = 1);

// Key assignments and macros that a trip through the keyboard carries
// unchanged, drawn from a seeded generator.
struct RandomStoreOptions {
  size_t max_macros = 8;
  size_t max_actions = 40;
  bool with_texts = true;  // launch-program and text-block records too
};
StoreData RandomStore(std::mt19937& random, const KeyMatrix& default_matrix,
                      const RandomStoreOptions& options = {});

// The records of `profile` as the keyboard gives them back: a launch-program
// record keeps the factory code (default), a text block reads as disabled,
// and a play-macro record loses its cycle-count copy.
ProfileAssignments ExpectedAfterKeyboard(const ProfileAssignments& records);

}  // namespace kelvoran::model::testing
