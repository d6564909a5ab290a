// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/focus_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace kelvoran::model {
namespace {

// A small keyboard: two staggered rows of 40-pixel keys, a wide space bar
// below them and a key off to the right of the top row.
//
//   [0 Q][1 W][2 E]        [3 Ins]
//      [4 A][5 S][6 D]
//   [      7 Space      ]
constexpr std::array<ControlBox, 8> kKeys = {{
    {0, 0, 40, 40},     // 0 Q
    {42, 0, 40, 40},    // 1 W
    {84, 0, 40, 40},    // 2 E
    {220, 0, 40, 40},   // 3 Ins
    {20, 42, 40, 40},   // 4 A
    {62, 42, 40, 40},   // 5 S
    {104, 42, 40, 40},  // 6 D
    {0, 84, 150, 40},   // 7 Space
}};

TEST(FocusGeometryTest, ArrowsMoveToTheNearestKeyThatWay) {
  struct Case {
    size_t from;
    FocusDirection direction;
    std::optional<size_t> to;
  };
  const Case cases[] = {
      {0, FocusDirection::kRight, 1},
      {2, FocusDirection::kRight, 3},  // across a gap in the row
      {3, FocusDirection::kRight, std::nullopt},
      {1, FocusDirection::kLeft, 0},
      {0, FocusDirection::kLeft, std::nullopt},
      {4, FocusDirection::kLeft, std::nullopt},  // Q is above, not left of A
      {0, FocusDirection::kDown, 4},
      {1, FocusDirection::kDown, 5},  // S is a little better aligned than A
      {2, FocusDirection::kDown, 6},
      {5, FocusDirection::kUp, 1},
      {6, FocusDirection::kUp, 2},
      {7, FocusDirection::kUp, 5},  // the key above the bar's middle
      {4, FocusDirection::kDown, 7},
      {7, FocusDirection::kDown, std::nullopt},
      {3, FocusDirection::kDown, 6},             // nothing in line: the nearest below
      {3, FocusDirection::kLeft, 2},             // its row, though D is nearer
      {8, FocusDirection::kLeft, std::nullopt},  // out of range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "from " << c.from << " dir " << static_cast<int>(c.direction));
    EXPECT_EQ(NearestInDirection(kKeys, c.from, c.direction), c.to);
  }
}

TEST(FocusGeometryTest, ReadingOrderGoesRowByRowFromTheLeft) {
  EXPECT_EQ(ReadingOrder(kKeys), (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Given in any order, and with a slightly lower box in the top row.
  const std::array<ControlBox, 5> shuffled = {{
      {100, 50, 20, 20},  // second row, right
      {50, 4, 20, 20},    // first row, a little lower
      {0, 50, 20, 20},    // second row, left
      {0, 0, 20, 20},     // first row, left
      {0, 100, 200, 10},  // a bar at the bottom
  }};
  EXPECT_EQ(ReadingOrder(shuffled), (std::vector<size_t>{3, 1, 2, 0, 4}));
  EXPECT_TRUE(ReadingOrder(std::span<const ControlBox>()).empty());
}

}  // namespace
}  // namespace kelvoran::model
