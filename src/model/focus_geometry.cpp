// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/focus_geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace kelvoran::model {
namespace {

// Doubled centres keep the arithmetic in integers.
int CentreX2(const ControlBox& box) {
  return 2 * box.x + box.width;
}

int CentreY2(const ControlBox& box) {
  return 2 * box.y + box.height;
}

// How far `to` lies past `from` in the direction (the gap between them) and
// how far off the line it is (centres, doubled); no value when `to` does not
// lie wholly past the middle of `from`.
struct Offset {
  int64_t along = 0;
  int64_t across = 0;
  bool in_line = false;  // the two overlap across the direction
};

bool Overlap(int start_a, int length_a, int start_b, int length_b) {
  return int64_t{start_a} < int64_t{start_b} + length_b &&
         int64_t{start_b} < int64_t{start_a} + length_a;
}

std::optional<Offset> OffsetOf(const ControlBox& from, const ControlBox& to,
                               FocusDirection direction) {
  int64_t gap = 0;
  int64_t middle_past = 0;
  int64_t across = 0;
  bool in_line = false;
  switch (direction) {
    case FocusDirection::kRight:
      middle_past = 2 * int64_t{to.x} - CentreX2(from);
      gap = int64_t{to.x} - (int64_t{from.x} + from.width);
      across = CentreY2(to) - CentreY2(from);
      in_line = Overlap(from.y, from.height, to.y, to.height);
      break;
    case FocusDirection::kLeft:
      middle_past = CentreX2(from) - 2 * (int64_t{to.x} + to.width);
      gap = int64_t{from.x} - (int64_t{to.x} + to.width);
      across = CentreY2(to) - CentreY2(from);
      in_line = Overlap(from.y, from.height, to.y, to.height);
      break;
    case FocusDirection::kDown:
      middle_past = 2 * int64_t{to.y} - CentreY2(from);
      gap = int64_t{to.y} - (int64_t{from.y} + from.height);
      across = CentreX2(to) - CentreX2(from);
      in_line = Overlap(from.x, from.width, to.x, to.width);
      break;
    case FocusDirection::kUp:
      middle_past = CentreY2(from) - 2 * (int64_t{to.y} + to.height);
      gap = int64_t{from.y} - (int64_t{to.y} + to.height);
      across = CentreX2(to) - CentreX2(from);
      in_line = Overlap(from.x, from.width, to.x, to.width);
      break;
  }
  if (middle_past <= 0) {
    return std::nullopt;
  }
  return Offset{std::max<int64_t>(gap, 0), std::abs(across), in_line};
}

}  // namespace

std::vector<size_t> ReadingOrder(std::span<const ControlBox> boxes) {
  std::vector<size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return CentreY2(boxes[a]) < CentreY2(boxes[b]); });
  // Cut the top-to-bottom list into rows, then read each row from the left.
  auto row_start = order.begin();
  while (row_start != order.end()) {
    const ControlBox& first = boxes[*row_start];
    auto row_end = std::find_if(row_start, order.end(), [&](size_t i) {
      return CentreY2(boxes[i]) - CentreY2(first) >= first.height;
    });
    std::stable_sort(row_start, row_end,
                     [&](size_t a, size_t b) { return boxes[a].x < boxes[b].x; });
    row_start = row_end;
  }
  return order;
}

std::optional<size_t> NearestInDirection(std::span<const ControlBox> boxes, size_t from,
                                         FocusDirection direction) {
  if (from >= boxes.size()) {
    return std::nullopt;
  }
  std::optional<size_t> best;
  int64_t best_score = 0;
  bool best_in_line = false;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (i == from) {
      continue;
    }
    const std::optional<Offset> offset = OffsetOf(boxes[from], boxes[i], direction);
    if (!offset) {
      continue;
    }
    // A box in line (the same row for left and right) beats any other; then
    // the gap weighs most, so the next row beats a better aligned box further on.
    const int64_t score = 6 * offset->along + offset->across;
    if (!best || offset->in_line > best_in_line ||
        (offset->in_line == best_in_line && score < best_score)) {
      best = i;
      best_score = score;
      best_in_line = offset->in_line;
    }
  }
  return best;
}

}  // namespace kelvoran::model
