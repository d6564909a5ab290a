// SPDX-License-Identifier: GPL-3.0-or-later
// Export and import as both front ends run them, over the profile store, the
// keyboard and the per-user colour-set files. Import checks the whole file
// before anything is sent or saved, saves the colour sets (so a disk that
// cannot take them stops it before the keyboard is touched), then writes the
// key assignments and macros through the store in one transfer (read back
// unless the store's verification is off), then the lighting (read back
// likewise) and sends the colours of the selected sets. Runs on the thread
// that owns the front end's keyboard work.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/command_protocol.h"
#include "exchange/keyboard_document.h"
#include "model/lighting_files.h"
#include "model/profile_store.h"
#include "text/language.h"

namespace kelvoran::exchange {

struct ExchangeSetup {
  model::ProfileStore& store;
  device::CommandProtocol& protocol;
  model::LightingFiles files;  // the per-user colour-set files
  const text::Texts& texts;
};

struct ExchangeResult {
  // Failure: one line saying what went wrong.
  model::StoreStatus status;
  // Import only: the file's first mistake; then nothing was changed.
  std::optional<DocumentError> refusal;
  // Export: functions the file cannot name, left out. Both: for the user.
  std::vector<std::string> warnings;
  size_t profiles = 0;
  size_t macros = 0;
  bool verified = false;  // import: everything written was read back equal
  // Import: the store's write failed (the store has told its prompt why).
  bool store_failed = false;
  // Import: the steps that were carried out and, after a failure, those that
  // were not ("the lighting written to the keyboard").
  std::vector<std::string> done;
  std::vector<std::string> not_done;
  // "; done: A, B; not done: C" after a failed import; empty otherwise.
  std::string Progress() const;

  bool ok() const { return status.ok() && !refusal; }
};

// Writes the store as it is (read it from the keyboard first when that is
// what should be exported; a store never read is refused), the keyboard's lighting and the colour
// sets of all profiles or of `profile` (0..2) to `path`, atomically.
ExchangeResult ExportKeyboard(ExchangeSetup& setup, const std::filesystem::path& path,
                              std::optional<int> profile = std::nullopt);
// The same document in `json` instead of a file, for a caller that sends it
// elsewhere (kelvoranctl's standard output).
ExchangeResult ExportKeyboardText(ExchangeSetup& setup, std::string& json,
                                  std::optional<int> profile = std::nullopt);

// Reads the store from the keyboard after the checks when it was never read.
ExchangeResult ImportKeyboard(ExchangeSetup& setup, const std::filesystem::path& path);

// What ImportKeyboard would make of the key assignments and macros, changing
// nothing: the file is checked as import checks it (a refusal or a failure
// leaves `imported` alone), and `imported` becomes the store as the import
// would leave it. The store must have been read from the keyboard.
ExchangeResult PreviewImport(ExchangeSetup& setup, const std::filesystem::path& path,
                             model::StoreData& imported);

}  // namespace kelvoran::exchange
