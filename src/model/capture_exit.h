// SPDX-License-Identifier: GPL-3.0-or-later
// How a keyboard user leaves the key editor's capture field. While the
// field is armed every key is taken as the key to assign, Tab and Esc
// included; pressing Tab (or Esc) a second time straight after undoes what
// the first press took and leaves the field, so no key is out of reach and
// nobody is held in the field.
#pragma once

#include "model/key_table.h"

namespace kelvoran::model {

// Set-1 make codes of the two keys that can leave the field.
inline constexpr KeyCode kKeyEscape = 0x01;
inline constexpr KeyCode kKeyTab = 0x0F;

enum class ArmedPress {
  kCapture,       // take the key
  kCaptureFirst,  // take the key, but remember what it replaced: a repeat leaves
  kLeave,         // undo the remembered capture and leave the field
};

class CaptureExit {
 public:
  // Judges a press the field would capture.
  ArmedPress OnPress(KeyCode code) {
    if (code != kKeyTab && code != kKeyEscape) {
      pending_ = kNoKey;
      return ArmedPress::kCapture;
    }
    if (pending_ == code) {
      pending_ = kNoKey;
      return ArmedPress::kLeave;
    }
    pending_ = code;
    return ArmedPress::kCaptureFirst;
  }
  // The field was armed again or left some other way.
  void Reset() { pending_ = kNoKey; }

 private:
  KeyCode pending_ = kNoKey;
};

}  // namespace kelvoran::model
