// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/keyboard_access.h"

namespace kelvoran::model {

// The facts reader's factory matrix byte count must equal a KeyMatrix's, so the matrix it reads
// can serve as one.
static_assert(device::kFactoryMatrixBytes == kKeyMatrixBytes);

device::CommandResult DirectKeyboard::ReadKeyboardFacts() {
  const device::KeyboardFacts facts = device::ReadKeyboardFacts(protocol_);
  facts_.Take(facts);
  return facts.result;
}

KeyMatrix DirectKeyboard::DefaultMatrix() const {
  // Uses the built-in matrix until one has been read or set.
  return facts_.DefaultMatrix().value_or(BuiltInDefaultMatrix());
}

}  // namespace kelvoran::model
