// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/profile_params.h"

#include <gtest/gtest.h>

namespace kelvoran::model {
namespace {

// Builds a zeroed parameter block with only the listed offsets set, so each test names just the
// bytes it cares about.
ProfileParams Block(std::initializer_list<std::pair<uint8_t, uint8_t>> fields) {
  ProfileParams block{};
  for (auto [offset, value] : fields)
    block[offset] = value;
  return block;
}

TEST(LightingStateTest, DecodesTheShownFields) {
  // These fields are set before decoding and are not held in the block, so they must come through
  // unchanged.
  LightingState state;
  state.profile = 2;
  state.panel_on = true;
  state.effect_slots[0] = 1;
  // Offsets used: 0 effect, 1 brightness, 2 speed, 3 direction, 4 multicolour, 5 to 7 red, green
  // and blue, 15 report rate and 17 preset colour.
  DecodeLightingState(Block({{0, 20},
                             {1, 4},
                             {2, 3},
                             {3, 255},
                             {4, 1},
                             {5, 0x12},
                             {6, 0x34},
                             {7, 0x56},
                             {15, 2},
                             {17, 3}}),
                      state);
  EXPECT_EQ(state.effect, 20);
  EXPECT_EQ(state.brightness, 4);
  EXPECT_EQ(state.speed, 3);
  // A direction byte of 255 decodes as kDirectionLeft.
  EXPECT_EQ(state.direction, kDirectionLeft);
  EXPECT_TRUE(state.multicolour);
  EXPECT_EQ(state.colour, (Rgb{0x12, 0x34, 0x56}));
  EXPECT_EQ(state.report_rate, 2);
  EXPECT_EQ(state.preset_colour, 3);
  // Not from the block.
  EXPECT_EQ(state.profile, 2);
  EXPECT_TRUE(state.panel_on);
  EXPECT_EQ(state.effect_slots[0], 1);
}

// Raw bytes for three fields, and what decoding must show for each.
struct RangeCase {
  uint8_t report_rate;
  uint8_t preset_colour;
  uint8_t multicolour;
  int shown_rate;
  int shown_preset;
  bool shown_multicolour;
};

class LightingRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(LightingRangeTest, OutOfRangeValuesAreShownInRange) {
  const RangeCase& c = GetParam();
  LightingState state;
  // From the cases: any report rate above 3 shows as 3, any preset colour above 3 shows as 0, and
  // any nonzero multicolour byte shows as true.
  DecodeLightingState(Block({{15, c.report_rate}, {17, c.preset_colour}, {4, c.multicolour}}),
                      state);
  EXPECT_EQ(state.report_rate, c.shown_rate);
  EXPECT_EQ(state.preset_colour, c.shown_preset);
  EXPECT_EQ(state.multicolour, c.shown_multicolour);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, LightingRangeTest, testing::Values(
    RangeCase{3, 3, 0, 3, 3, false},
    RangeCase{4, 4, 1, 3, 0, true},
    RangeCase{7, 0, 255, 3, 0, true},  // the default block's multicolour byte
    RangeCase{255, 255, 2, 3, 0, true}));
// clang-format on

TEST(EffectListTest, KeepsNonEmptySlotsInOrder) {
  DeviceInfo info;
  // Bytes 12, 13, 15 and 43 fill four slots. Zero slots between them are dropped and the rest keep
  // their order.
  info.bytes[12] = 1;
  info.bytes[13] = 2;
  info.bytes[15] = 20;
  info.bytes[43] = 7;
  std::array<uint8_t, kEffectSlotCount> slots = info.EffectSlots();
  EXPECT_EQ(EffectList(slots), (std::vector<uint8_t>{1, 2, 20, 7}));
  EXPECT_TRUE(OffersEffect(slots, kPerKeyColourEffect));
  EXPECT_FALSE(OffersEffect(slots, 3));
  EXPECT_FALSE(OffersEffect(slots, 0));  // empty slots are no effect
  // A default DeviceInfo offers no effect at all.
  EXPECT_TRUE(EffectList(DeviceInfo().EffectSlots()).empty());
}

TEST(DeviceInfoTest, ProfileAndMacroCapacity) {
  DeviceInfo info;
  // Byte 10 is the current profile and SetCurrentProfile writes it back there; byte 11 feeds the
  // macro capacity.
  info.bytes[10] = 2;
  info.bytes[11] = 255;
  EXPECT_EQ(info.CurrentProfile(), 2);
  EXPECT_EQ(info.MacroCapacity(), 32640u);
  info.SetCurrentProfile(1);
  EXPECT_EQ(info.bytes[10], 1);
}

TEST(ParamAreaTest, OffsetsAndDefaultBlock) {
  // ParamAreaOffset maps a profile and a field within its block to a byte of the shared area;
  // profile 0's effect sits at the very start.
  EXPECT_EQ(ParamAreaOffset(0, kParamEffect), 0);
  EXPECT_EQ(ParamAreaOffset(1, kParamReportRate), 57);
  EXPECT_EQ(ParamAreaOffset(2, kParamSpeed), 86);
  EXPECT_EQ(ParamAreaOffset(2, 0) + kDefaultParamsPrefixSize - 1, 118u);  // last default byte
  const std::array<uint8_t, 35> expected = {1, 3, 2, 0, 255, 255, 255, 255, 8, 0, 0, 0,
                                            0, 0, 0, 0, 0,   0,   0,   0,   3, 7, 0, 0,
                                            0, 0, 0, 0, 0,   0,   0,   0,   0, 0, 0};
  EXPECT_EQ(kDefaultParamsPrefix, expected);
  LightingState state;
  // Decoding the default block gives the factory lighting state, with a white colour and report
  // rate 0.
  DecodeLightingState(DefaultProfileParams(), state);
  EXPECT_EQ(state.effect, 1);
  EXPECT_EQ(state.brightness, 3);
  EXPECT_EQ(state.speed, 2);  // the device value; the slider shows 4 - 2
  EXPECT_EQ(state.direction, kDirectionRight);
  EXPECT_EQ(state.colour, (Rgb{255, 255, 255}));
  EXPECT_EQ(state.report_rate, 0);
}

}  // namespace
}  // namespace kelvoran::model
