// SPDX-License-Identifier: GPL-3.0-or-later
// What the profile store needs of the keyboard: the command transport, the
// keyboard's factory key matrix, its macro capacity and the cached active
// profile. The device link holds all four while the application runs
// (LinkKeyboardAccess adapts it); DirectKeyboard holds them itself for the
// command-line tool and for tests that drive a CommandProtocol directly.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "device/command_protocol.h"
#include "device/keyboard_facts_reader.h"
#include "model/key_matrix.h"

namespace kelvoran::model {

// The getters and setters may be called from any thread.
class KeyboardAccess {
 public:
  virtual ~KeyboardAccess() = default;

  virtual device::CommandProtocol& Protocol() = 0;
  // The keyboard's factory key matrix as last read (built-in until then).
  virtual KeyMatrix DefaultMatrix() const = 0;
  // Bytes the keyboard offers for its macro area; 0 until known.
  virtual size_t MacroCapacity() const = 0;
  // The keyboard's active profile 0..2 as last read or written; -1 unknown.
  virtual int CachedProfile() const = 0;
  virtual void SetCachedProfile(int profile) = 0;
};

// Any link with the same five members, such as the device link.
template <typename Link>
class LinkKeyboardAccess final : public KeyboardAccess {
 public:
  explicit LinkKeyboardAccess(Link& link) : link_(link) {}

  device::CommandProtocol& Protocol() override { return link_.Protocol(); }
  KeyMatrix DefaultMatrix() const override {
    return link_.DefaultMatrix().value_or(BuiltInDefaultMatrix());
  }
  size_t MacroCapacity() const override { return link_.MacroCapacity(); }
  int CachedProfile() const override { return link_.CachedProfile(); }
  void SetCachedProfile(int profile) override { link_.SetCachedProfile(profile); }

 private:
  Link& link_;
};

class DirectKeyboard final : public KeyboardAccess {
 public:
  explicit DirectKeyboard(device::CommandProtocol& protocol) : protocol_(protocol) {}

  // Reads the factory matrix and the macro capacity as the device link does
  // when the keyboard arrives. A failed read keeps the previous value; the
  // first failure is returned.
  device::CommandResult ReadKeyboardFacts();

  void SetDefaultMatrix(const KeyMatrix& matrix) { facts_.SetDefaultMatrix(matrix); }
  void SetMacroCapacity(size_t bytes) { facts_.SetMacroCapacity(bytes); }

  device::CommandProtocol& Protocol() override { return protocol_; }
  KeyMatrix DefaultMatrix() const override;
  size_t MacroCapacity() const override { return facts_.MacroCapacity(); }
  int CachedProfile() const override { return cached_profile_.load(); }
  void SetCachedProfile(int profile) override { cached_profile_.store(profile); }

 private:
  device::CommandProtocol& protocol_;
  device::KeyboardFactsHolder facts_;
  std::atomic<int> cached_profile_{-1};
};

}  // namespace kelvoran::model
