// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/keyboard_facts_reader.h"

#include "device/keyboard_facts.h"

namespace kelvoran::device {

// Both reads are always tried, so a failed matrix read still lets the capacity be read. When both
// fail, result reports the matrix failure.
KeyboardFacts ReadKeyboardFacts(CommandProtocol& protocol) {
  KeyboardFacts facts;
  FactoryMatrix matrix{};
  const CommandResult matrix_read = protocol.ReadDefaultMatrix(matrix);
  if (matrix_read == CommandResult::kSuccess)
    facts.default_matrix = matrix;
  std::array<uint8_t, kDeviceInfoSize> info{};
  const CommandResult info_read = protocol.ReadDeviceInfo(info);
  if (info_read == CommandResult::kSuccess)
    facts.macro_capacity = size_t{info[kInfoMacroCapacityByte]} * kMacroCapacityUnit;
  facts.result = matrix_read != CommandResult::kSuccess ? matrix_read : info_read;
  return facts;
}

// Only facts that were read are copied, so a failed read keeps the holder's earlier value.
void KeyboardFactsHolder::Take(const KeyboardFacts& facts) {
  if (facts.default_matrix)
    SetDefaultMatrix(*facts.default_matrix);
  if (facts.macro_capacity)
    SetMacroCapacity(*facts.macro_capacity);
}

void KeyboardFactsHolder::SetDefaultMatrix(const FactoryMatrix& matrix) {
  std::lock_guard lock(mutex_);
  default_matrix_ = matrix;
}

std::optional<FactoryMatrix> KeyboardFactsHolder::DefaultMatrix() const {
  std::lock_guard lock(mutex_);
  return default_matrix_;
}

}  // namespace kelvoran::device
