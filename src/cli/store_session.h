// The profile store as one run of the tool uses it: the keyboard's facts read
// as the application reads them on arrival, the store loaded from the
// keyboard, and changes saved to the working profile file and written back
// in one framed transfer. Messages the store would show in a box are kept:
// a failure's becomes its one line, a success's are printed as warnings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "model/key_table.h"
#include "model/keyboard_access.h"
#include "model/keyboard_operations.h"
#include "model/profile_store.h"

namespace kelvoran::cli {

class StoreSession {
 public:
  // Connects and reads the factory key matrix and the macro capacity; a
  // Failure when the keyboard is absent or does not answer.
  explicit StoreSession(Context& ctx);
  ~StoreSession();
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  model::ProfileStore& Store() { return *store_; }
  model::KeyboardOperations& Operations() { return *operations_; }
  model::DirectKeyboard& Keyboard() { return keyboard_; }
  const model::TextLookup& Lookup() const { return lookup_; }

  // The store becomes what the keyboard holds (the working profile file its
  // copy). A Failure, with the store left empty, when it cannot be read.
  void Load();
  // The keyboard's active profile 0..2.
  int ActiveProfile();
  // Apply: saves the working file and writes the macros and the key matrix
  // of the active profile, or of all three. Macros that do not fit the
  // keyboard are refused before anything is saved or sent.
  void SaveAndWrite(bool all_profiles);

  // Messages of successful steps, for stderr.
  std::vector<std::string> TakeMessages();
  // A Failure made of the last message the store gave, or of `reason`.
  [[noreturn]] void Fail(const std::string& reason);

 private:
  class Prompt;

  model::DirectKeyboard keyboard_;
  std::unique_ptr<Prompt> prompt_;
  std::unique_ptr<model::ProfileStore> store_;
  std::unique_ptr<model::KeyboardOperations> operations_;
  model::TextLookup lookup_;
};

}  // namespace kelvoran::cli
