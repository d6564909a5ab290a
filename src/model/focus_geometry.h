// SPDX-License-Identifier: GPL-3.0-or-later
// Where the keyboard focus goes among controls laid out on a picture: the
// reading order that Tab follows, and the nearest control in an arrow's
// direction. Plain geometry, so both rules are checked without a window.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kelvoran::model {

// A control's rectangle in window coordinates.
struct ControlBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

enum class FocusDirection { kLeft, kRight, kUp, kDown };

// Indices of `boxes` in reading order: rows from the top, each row from the
// left. A box joins the row above when its middle lies within half the
// height of that row's first box.
std::vector<size_t> ReadingOrder(std::span<const ControlBox> boxes);

// The box an arrow key moves to from boxes[from]: only boxes wholly past
// the middle of `from` in that direction count; one in line with it (its
// row, for left and right) first, then the nearest row or column, then the
// best aligned; the lower index wins a tie. Nothing when no
// box lies that way or `from` is out of range.
std::optional<size_t> NearestInDirection(std::span<const ControlBox> boxes, size_t from,
                                         FocusDirection direction);

}  // namespace kelvoran::model
