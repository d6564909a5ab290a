#include "model/keyboard_access.h"

#include "model/profile_params.h"

namespace kelvoran::model {

device::CommandResult DirectKeyboard::ReadKeyboardFacts() {
  KeyMatrix matrix{};
  device::CommandResult matrix_result = protocol_.ReadDefaultMatrix(matrix);
  if (matrix_result == device::CommandResult::kSuccess)
    SetDefaultMatrix(matrix);
  DeviceInfo info;
  device::CommandResult info_result = protocol_.ReadDeviceInfo(info.bytes);
  if (info_result == device::CommandResult::kSuccess)
    SetMacroCapacity(info.MacroCapacity());
  return matrix_result != device::CommandResult::kSuccess ? matrix_result : info_result;
}

void DirectKeyboard::SetDefaultMatrix(const KeyMatrix& matrix) {
  std::lock_guard lock(matrix_mutex_);
  default_matrix_ = matrix;
}

KeyMatrix DirectKeyboard::DefaultMatrix() const {
  std::lock_guard lock(matrix_mutex_);
  return default_matrix_;
}

}  // namespace kelvoran::model
