// SPDX-License-Identifier: GPL-3.0-or-later
// What the program reads from the keyboard each time it arrives, before the
// profile store reads its assignments: the factory key matrix and the size of
// the macro area. The device link and the command-line tool read them the
// same way and keep them in the same holder.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "device/command_protocol.h"

namespace kelvoran::device {

// The keyboard's factory key matrix as command 15 gives it.
inline constexpr size_t kFactoryMatrixBytes = 512;
using FactoryMatrix = std::array<uint8_t, kFactoryMatrixBytes>;

struct KeyboardFacts {
  std::optional<FactoryMatrix> default_matrix;  // none: its read failed
  std::optional<size_t> macro_capacity;         // bytes; none: its read failed
  // The first read that failed, or kSuccess.
  CommandResult result = CommandResult::kSuccess;
};

// Reads the factory matrix, then the information block's macro capacity.
KeyboardFacts ReadKeyboardFacts(CommandProtocol& protocol);

// The facts as last read; a failed read keeps what was there. Any thread.
class KeyboardFactsHolder {
 public:
  void Take(const KeyboardFacts& facts);
  void SetDefaultMatrix(const FactoryMatrix& matrix);
  void SetMacroCapacity(size_t bytes) { macro_capacity_.store(bytes); }

  // None until the first successful read.
  std::optional<FactoryMatrix> DefaultMatrix() const;
  // 0 until the first successful read.
  size_t MacroCapacity() const { return macro_capacity_.load(); }

 private:
  mutable std::mutex mutex_;
  std::optional<FactoryMatrix> default_matrix_;
  std::atomic<size_t> macro_capacity_{0};
};

}  // namespace kelvoran::device
