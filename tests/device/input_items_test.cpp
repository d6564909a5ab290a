// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/input_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/table_rows.h"
#include "device/test_descriptors.h"

namespace kelvoran::device {
namespace {

using testing::PrintTo;

using Bytes = std::vector<uint8_t>;

// What one item should hold after decoding.
struct ItemExpect {
  // Checked first for every item; when it is false the test reads none of the other fields, so
  // they may stay at their defaults.
  bool found = false;
  std::vector<uint16_t> usages;  // buttons: the whole list, zeros included
  uint32_t raw = 0;              // values
  // Compared only when scaled_valid is true, so Buttons leaving it at zero has no effect.
  int64_t scaled = 0;
  bool scaled_valid = false;
};

// found is the count DecodeInputItems must return, and items holds one expectation per built item
// in build order, so its size must equal what BuildInputDataItems returns.
struct DecodeCase {
  std::string name;
  Bytes descriptor;
  Bytes report;
  size_t found;
  std::vector<ItemExpect> items;
};

// Aggregate initialisation fills only found and usages; raw, scaled and scaled_valid keep their
// defaults, which the test never reads for button items.
ItemExpect Buttons(std::vector<uint16_t> usages) {
  return ItemExpect{true, std::move(usages)};
}
// Sets scaled_valid, so the test also compares scaled; raw-only values are covered by
// OutOfRangeValueIsRawOnly.
ItemExpect Value(uint32_t raw, int64_t scaled) {
  return ItemExpect{true, {}, raw, scaled, true};
}
// found is false, so a case using it checks only that the decoder left the item unfound.
const ItemExpect kMissing{};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ItemsHoldTheReport) {
  const DecodeCase& c = GetParam();
  const DescriptorParse parse = ParseReportDescriptor(c.descriptor);
  // Stops the case before the descriptor is dereferenced when parsing failed.
  ASSERT_TRUE(parse.descriptor);
  std::vector<InputDataItem> items = BuildInputDataItems(*parse.descriptor);
  // The loop below indexes c.items by item index, so the sizes must agree before it runs.
  ASSERT_EQ(items.size(), c.items.size());
  // Decode something else first: the flags must not leak into this report.
  const Bytes noise(parse.descriptor->input.report_length, 0x01);
  // A report of report_length bytes, all 0x01, is decoded into the same items first. The case's
  // own decode must then overwrite or clear every field it checks, including found.
  DecodeInputItems(*parse.descriptor, noise, items);

  // The return value must match c.found, the number of items found in this report alone.
  EXPECT_EQ(DecodeInputItems(*parse.descriptor, c.report, items), c.found);
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const ItemExpect& want = c.items[i];
    EXPECT_EQ(items[i].found, want.found);
    if (!want.found) {
      continue;
    }
    // Button items compare the whole active_usages list; value items compare raw_value and the
    // scaling fields instead.
    if (items[i].kind == InputDataItem::Kind::kButton) {
      EXPECT_EQ(items[i].active_usages, want.usages);
    } else {
      EXPECT_EQ(items[i].raw_value, want.raw);
      EXPECT_EQ(items[i].scaled_valid, want.scaled_valid);
      if (want.scaled_valid) {
        EXPECT_EQ(items[i].scaled_value, want.scaled);
      }
    }
  }
}

using testing::kBootKeyboardDescriptor;
using testing::kConsumerDescriptor;
using testing::kScaledAxesDescriptor;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Reports, DecodeTest,
    ::testing::Values(
        DecodeCase{"ConsumerNotification", kConsumerDescriptor, {0x03, 0x11, 0x18}, 1,
                   {Buttons({0x1811})}},
        DecodeCase{"ConsumerRelease", kConsumerDescriptor, {0x03, 0x00, 0x00}, 1,
                   {Buttons({0})}},
        DecodeCase{"ConsumerOtherReport", kConsumerDescriptor, {0x02, 0x11, 0x18}, 0,
                   {kMissing}},
        DecodeCase{"ConsumerOutOfRange", kConsumerDescriptor, {0x03, 0x00, 0x80}, 1,
                   {Buttons({0})}},
        DecodeCase{"KeyboardShiftAB", kBootKeyboardDescriptor,
                   {0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00}, 2,
                   {Buttons({0xE1, 0, 0, 0, 0, 0, 0, 0}), Buttons({0x04, 0x05, 0, 0, 0, 0})}},
        DecodeCase{"KeyboardAllModifiersSixKeys", kBootKeyboardDescriptor,
                   {0xFF, 0x00, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, 2,
                   {Buttons({0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7}),
                    Buttons({0x04, 0x05, 0x06, 0x07, 0x08, 0x09})}},
        DecodeCase{"KeyboardShortReport", kBootKeyboardDescriptor, {0x01}, 2,
                   {Buttons({0xE0, 0, 0, 0, 0, 0, 0, 0}), Buttons({0, 0, 0, 0, 0, 0})}},
        DecodeCase{"AxesAtBothEnds", kScaledAxesDescriptor, {0xFF, 0x00, 0xFF}, 3,
                   {Value(255, 100), Value(0, -100), Value(0xFF, -1)}},
        DecodeCase{"AxesCentred", kScaledAxesDescriptor, {0x80, 0x80, 0x05}, 3,
                   {Value(128, 0), Value(128, 0), Value(5, 5)}},
        // The second axis lies beyond the report: decoding stops there.
        DecodeCase{"AxesTruncated", kScaledAxesDescriptor, {0x80}, 1,
                   {Value(128, 0), kMissing, kMissing}},
        DecodeCase{"EmptyReport", kBootKeyboardDescriptor, {}, 0, {kMissing, kMissing}}),
    [](const auto& row) { return row.param.name; });
// clang-format on

// A raw value outside the logical range has no scaled value.
TEST(InputItemsTest, OutOfRangeValueIsRawOnly) {
  const ReportDescriptor d = *ParseReportDescriptor(kScaledAxesDescriptor).descriptor;
  std::vector<InputDataItem> items = BuildInputDataItems(d);
  ASSERT_EQ(DecodeInputItems(d, Bytes{0x00, 0x00, 0x80}, items), 3u);  // wheel -128 < -127
  // The raw byte is still stored, and the count of 3 shows an out-of-range value still counts as
  // found; only scaled_valid drops.
  EXPECT_EQ(items[2].raw_value, 0x80u);
  EXPECT_FALSE(items[2].scaled_valid);
}

// Items come one per button capability, then one per value usage.
TEST(InputItemsTest, ValueRangeGivesOneItemPerUsage) {
  // clang-format off
  const Bytes descriptor = {
      0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,
      0x05, 0x09, 0x19, 0x01, 0x29, 0x04, 0x15, 0x00, 0x25, 0x01,
      0x75, 0x01, 0x95, 0x04, 0x81, 0x02,  // buttons 1..4
      0x95, 0x04, 0x81, 0x01,              // pad to a byte
      0x05, 0x01, 0x19, 0x30, 0x29, 0x32, 0x26, 0xFF, 0x00,
      0x75, 0x08, 0x95, 0x03, 0x81, 0x02,  // X, Y, Z
      0xC0};
  // clang-format on
  const ReportDescriptor d = *ParseReportDescriptor(descriptor).descriptor;
  std::vector<InputDataItem> items = BuildInputDataItems(d);
  // Four items: one for the button capability and one for each of X, Y and Z. The padding input
  // adds none.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].kind, InputDataItem::Kind::kButton);
  EXPECT_EQ(DecodeInputItems(d, Bytes{0x0A, 10, 20, 30}, items), 4u);
  // The list keeps a fixed length of four: pressed usages first, in ascending order, then zeros.
  // Here bits 1 and 3 of the first byte give buttons 2 and 4.
  EXPECT_EQ(items[0].active_usages, (std::vector<uint16_t>{2, 4, 0, 0}));
  for (size_t i = 1; i < 4; ++i) {
    // Value items follow in usage order, each with usage_min set to its own usage: 0x30, 0x31 and
    // 0x32 for i = 1, 2, 3. Their raw values are 10, 20 and 30.
    EXPECT_EQ(items[i].usage_min, 0x30 + i - 1);
    EXPECT_EQ(items[i].raw_value, 10 * i);
  }
}

}  // namespace
}  // namespace kelvoran::device
