// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/colour_map.h"

#include <gtest/gtest.h>

namespace kelvoran::model {
namespace {

// Key number these tests pair with button id 1058, which a later comment names A.
constexpr uint8_t kKeyNumberA = 64;

// Searches PaintableButtons in order for the id. On a miss it records a non-fatal failure and
// returns 0, so the test goes on against button 0.
size_t IndexOfButton(uint16_t button_id) {
  const auto& buttons = PaintableButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].button_id == button_id)
      return i;
  }
  ADD_FAILURE() << "no button " << button_id;
  return 0;
}

// Worked numbers: the Fn key's three bytes sit at 330..332 of profile 1's set. Its offset in the
// keyboard's colour area is 330 plus 512, so each profile's set starts 512 bytes further in.
// Storing into one profile leaves the other two sets zero.
TEST(ColourMapTest, StoresThreeBytesPerKeyNumberPerProfile) {
  ColourMap map;
  ASSERT_TRUE(map.StoreKeyColour(1, kFnKeyNumber, (Rgb{1, 2, 3})));
  std::span<const uint8_t, kColourSetSize> set = map.Set(1);
  EXPECT_EQ(set[330], 1);
  EXPECT_EQ(set[331], 2);
  EXPECT_EQ(set[332], 3);
  EXPECT_EQ(ColourAreaOffset(1, kFnKeyNumber), 330 + 512);
  EXPECT_EQ(map.KeyColour(1, kFnKeyNumber), (Rgb{1, 2, 3}));
  EXPECT_EQ(map.KeyColour(0, kFnKeyNumber), Rgb{});  // other profiles untouched
  EXPECT_EQ(map.KeyColour(2, kFnKeyNumber), Rgb{});
}

// Profiles outside 0..2, including -1, and key numbers past kMaxKeyNumber return false. They
// change nothing, so the map still equals a fresh one. Reading such a key returns the zero colour.
TEST(ColourMapTest, RefusesKeysAndProfilesOutsideTheSets) {
  ColourMap map;
  EXPECT_FALSE(map.StoreKeyColour(0, kMaxKeyNumber + 1, Rgb{1, 0, 0}));
  EXPECT_FALSE(map.StoreKeyColour(3, 0, Rgb{1, 0, 0}));
  EXPECT_FALSE(map.StoreKeyColour(-1, 0, Rgb{1, 0, 0}));
  EXPECT_EQ(map.KeyColour(3, 0), Rgb{});
  EXPECT_EQ(map, ColourMap{});
  // The last key number still fits the set.
  EXPECT_TRUE(map.StoreKeyColour(2, kMaxKeyNumber, (Rgb{9, 9, 9})));
  // Index kColourSetSize - 3 holds part of the last key's colour while the final byte stays zero,
  // so the end of the set is not a whole three-byte slot.
  EXPECT_EQ(map.Set(2)[kColourSetSize - 3], 9);
  EXPECT_EQ(map.Set(2)[kColourSetSize - 1], 0);  // 512 is not a multiple of 3
}

// Chunk maths: 9 chunks of 54 bytes make 486 bytes, and 54 / 3 is 18 keys per chunk, so the chunks
// cover key numbers 0..161. Profile 1's chunk 8 starts at 512 + 8 × 54 = 944.
TEST(ColourMapTest, ChunksCoverKeysUpToOneHundredSixtyOne) {
  EXPECT_EQ(kColourChunkCount, 9u);
  EXPECT_EQ(kColourChunkBytes, 54u);
  // Profile 1's sends start at 512, 566, ..., 944.
  EXPECT_EQ(ColourAreaOffset(1, 0), 512);
  EXPECT_EQ(ColourAreaOffset(1, 8 * kColourChunkKeys), 944);
  EXPECT_EQ(kColourChunkCount * kColourChunkBytes, 486u);
}

// A button is flagged when its stored colour equals the base colour. With base black, only A was
// painted in profile 0, so all buttons but A are flagged there. Profiles 1 and 2 are untouched, so
// A is flagged in both.
TEST(BaseFlagsTest, FlagFollowsTheBaseColourPerProfile) {
  ColourMap map;
  map.StoreKeyColour(0, kKeyNumberA, Rgb{255, 0, 0});
  BaseFlags flags = RecomputeBaseFlags(map, Rgb{0, 0, 0});
  size_t a = IndexOfButton(1058);
  EXPECT_FALSE(flags[0][a]);
  EXPECT_TRUE(flags[1][a]);
  EXPECT_TRUE(flags[2][a]);
  size_t flagged = 0;
  for (bool flag : flags[0])
    flagged += flag ? 1 : 0;
  EXPECT_EQ(flagged, kPaintableButtonCount - 1);
}

// Only buttons flagged in the named profile are written and returned. Esc, flagged in profile 0,
// keeps its colour in profile 1. An out-of-range profile returns an empty list. G7 writes
// kGKeyNumber, the slot every G-key button reads.
TEST(BaseFlagsTest, RecolouringBaseKeysStoresAndReportsThem) {
  ColourMap map;
  BaseFlags flags{};
  flags[1][IndexOfButton(1058)] = true;  // A
  flags[1][IndexOfButton(1141)] = true;  // G7: the G keys share one slot
  flags[0][IndexOfButton(1022)] = true;  // Esc, in another profile
  std::vector<ButtonColour> changed = RecolourBaseKeys(map, flags, 1, Rgb{0, 0, 200});
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].button_id, 1058);
  EXPECT_EQ(changed[1].button_id, 1141);
  EXPECT_EQ(map.KeyColour(1, kKeyNumberA), (Rgb{0, 0, 200}));
  EXPECT_EQ(map.KeyColour(1, kGKeyNumber), (Rgb{0, 0, 200}));
  EXPECT_EQ(map.KeyColour(1, 0), Rgb{});  // Esc is flagged in profile 0 only
  EXPECT_TRUE(RecolourBaseKeys(map, flags, 3, Rgb{1, 0, 0}).empty());

  // Every G-key button shows the shared colour.
  size_t g_keys = 0;
  for (const ButtonColour& button : ButtonColours(map, 1)) {
    if (button.key_number == kGKeyNumber) {
      EXPECT_EQ(button.colour, (Rgb{0, 0, 200}));
      ++g_keys;
    }
  }
  EXPECT_EQ(g_keys, kGKeyCount);
}

// One entry per paintable button. The first matches PaintableButtons' first, and the last is the
// Fn button carrying the Fn key number's colour from the chosen profile.
TEST(ButtonColoursTest, ListsEveryPaintableButtonInOrder) {
  ColourMap map;
  map.StoreKeyColour(2, kFnKeyNumber, Rgb{7, 8, 9});
  std::vector<ButtonColour> colours = ButtonColours(map, 2);
  ASSERT_EQ(colours.size(), kPaintableButtonCount);
  EXPECT_EQ(colours.front().button_id, PaintableButtons().front().button_id);
  EXPECT_EQ(colours.back().button_id, kFnButtonId);
  EXPECT_EQ(colours.back().colour, (Rgb{7, 8, 9}));
}

}  // namespace
}  // namespace kelvoran::model
