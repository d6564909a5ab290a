// SPDX-License-Identifier: GPL-3.0-or-later
// The key buttons of the keyboard picture: which key each ordinary button
// stands for and which colour-set slot ("key number") it lights. One table
// serves key-assignment resets, per-key colours and the windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "model/key_table.h"

namespace kelvoran::model {

struct KeyButton {
  uint16_t button_id;  // control id in the main window
  KeyCode key_code;    // kNoKey for Fn, which only takes colours
  uint8_t key_number;  // colour slot: bytes 3k..3k+2 of a colour set
};

inline constexpr size_t kOrdinaryKeyButtonCount = 106;
inline constexpr size_t kPaintableButtonCount = kOrdinaryKeyButtonCount + kGKeyCount + 1;
inline constexpr uint8_t kGKeyNumber = 125;  // shared by all nine G-key buttons
inline constexpr uint8_t kFnKeyNumber = 110;
inline constexpr uint16_t kFnButtonId = 1174;
// G key n (1..9) is button kGKeyButtonIds[n - 1].
inline constexpr std::array<uint16_t, kGKeyCount> kGKeyButtonIds = {1000, 1001, 1002, 1003, 1004,
                                                                    1140, 1141, 1142, 1143};

// Every button that shows a colour: the 106 ordinary keys, then the nine
// G keys, then Fn. Code that walks all buttons uses this order.
const std::array<KeyButton, kPaintableButtonCount>& PaintableButtons();
// The 106 ordinary key buttons (the head of PaintableButtons()).
std::span<const KeyButton, kOrdinaryKeyButtonCount> OrdinaryKeyButtons();

// The button with this control id among PaintableButtons(); nothing otherwise.
std::optional<KeyButton> FindKeyButton(uint16_t button_id);
// The button that stands for the key `code`; nothing for kNoKey (Fn has no
// key of its own) and for keys the picture does not show.
std::optional<KeyButton> FindKeyButtonOfKey(KeyCode code);

// The one-byte code that names a key's skin layout entry ("KEY_%03X"): extended
// codes 0x1xx fold onto 0x80 + xx, G-key codes lose 0x100.
uint16_t LayoutCode(KeyCode code);

}  // namespace kelvoran::model
