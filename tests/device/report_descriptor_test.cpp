// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/report_descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/table_rows.h"
#include "device/test_descriptors.h"

namespace kelvoran::device {
namespace {

using testing::PrintTo;

using testing::kBootKeyboardDescriptor;
using testing::kConsumerDescriptor;
using testing::kDecoyDescriptor;
using testing::kScaledAxesDescriptor;
using testing::kVendorDescriptor;
using Bytes = std::vector<uint8_t>;

// clang-format off
// Two top-level collections, reports of different lengths, push/pop and a
// four-byte usage that names its own page.
const Bytes kTwoCollectionsDescriptor = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01,  // Consumer Control
    0x85, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x03, 0x19, 0x00, 0x2A, 0xFF, 0x03,
    0x75, 0x10, 0x95, 0x01, 0x81, 0x00,  //   report 1: one 16-bit selector
    0xA4,                                //   Push
    0x85, 0x02, 0x75, 0x08, 0x95, 0x05, 0x81, 0x01,  // report 2: five pad bytes
    0xB4,                                //   Pop (report 1, 16 bits again)
    0x0B, 0xE9, 0x00, 0x0C, 0x00,        //   Usage (Consumer:Volume Up), extended
    0x81, 0x02,                          //   a 16-bit value in report 1
    0xC0,
    0x05, 0x01, 0x09, 0x80, 0xA1, 0x01,  // System Control
    0x85, 0x03, 0x75, 0x10, 0x95, 0x01, 0xB1, 0x02,  // feature report 3
    0xC0,
};
// clang-format on

struct GoodCase {
  std::string name;
  Bytes bytes;
  // The usage page and usage of the first top-level collection; for TwoCollections that is the
  // first of the two, and the second shows only in top_level_collections.
  CollectionUsage top;
  bool uses_ids;
  // Report lengths count bytes including the report ID: in TwoCollections report 1 holds 1 + 2 + 2
  // = 5 bytes and report 2 holds 1 + 5 = 6, so the input length is the longer, 6, and the feature
  // length is 1 + 2 = 3.
  size_t input_length;
  size_t output_length;
  size_t feature_length;
  // Counts of button and value capabilities on the input side only; the output and feature sides
  // are checked by length alone.
  size_t input_buttons;
  size_t input_values;
};

class GoodDescriptorTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodDescriptorTest, GivesCollectionLengthsAndCapabilities) {
  const GoodCase& c = GetParam();
  DescriptorParse parse = ParseReportDescriptor(c.bytes);
  // The fatal assertions stop the test before the optional is dereferenced, and the message prints
  // the error's text so a failing row names its cause.
  ASSERT_EQ(parse.error, DescriptorError::kNone) << DescriptorErrorText(parse.error);
  ASSERT_TRUE(parse.descriptor.has_value());
  const ReportDescriptor& d = *parse.descriptor;
  EXPECT_EQ(d.top_level, c.top);
  EXPECT_EQ(d.uses_report_ids, c.uses_ids);
  EXPECT_EQ(d.input.report_length, c.input_length);
  EXPECT_EQ(d.output.report_length, c.output_length);
  EXPECT_EQ(d.feature.report_length, c.feature_length);
  EXPECT_EQ(d.input.buttons.size(), c.input_buttons);
  EXPECT_EQ(d.input.values.size(), c.input_values);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Descriptors, GoodDescriptorTest,
    ::testing::Values(
        //       name            bytes                      top              ids    in  out feat btn val
        GoodCase{"Vendor",       kVendorDescriptor,         {0xFF1C, 0x92},  true,  64, 64, 0,   0,  1},
        GoodCase{"Consumer",     kConsumerDescriptor,       {0x000C, 0x01},  true,  3,  0,  0,   1,  0},
        GoodCase{"BootKeyboard", kBootKeyboardDescriptor,   {0x0001, 0x06},  false, 8,  1,  0,   2,  0},
        GoodCase{"Decoy",        kDecoyDescriptor,          {0xFF00, 0x01},  true,  33, 0,  0,   0,  1},
        GoodCase{"ScaledAxes",   kScaledAxesDescriptor,     {0x0001, 0x05},  false, 3,  0,  0,   0,  3},
        GoodCase{"TwoCollections", kTwoCollectionsDescriptor, {0x000C, 0x01}, true, 6,  0,  3,   1,  1}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(ReportDescriptorTest, ConsumerSelectorIsOneArrayCapability) {
  // Dereferenced without a check, relying on the Good suite's row for this same descriptor to
  // require a successful parse.
  const ReportDescriptor d = *ParseReportDescriptor(kConsumerDescriptor).descriptor;
  ASSERT_EQ(d.input.buttons.size(), 1u);
  const ButtonCaps& caps = d.input.buttons[0];
  EXPECT_EQ(caps.usage_page, 0x000C);
  EXPECT_EQ(caps.usage_min, 0);
  // One array capability spans the whole usage range from 0 to 0x7FFF instead of one capability
  // per usage.
  EXPECT_EQ(caps.usage_max, 0x7FFF);
  EXPECT_TRUE(caps.is_range);
  EXPECT_TRUE(caps.is_array);
  EXPECT_EQ(caps.field.report_id, 3);
  EXPECT_EQ(caps.field.bit_position, 8u);  // after the report ID byte
  EXPECT_EQ(caps.field.bit_size, 16);
  EXPECT_EQ(caps.field.report_count, 1);
  EXPECT_EQ(caps.field.logical_min, 0);
  EXPECT_EQ(caps.field.logical_max, 0x7FFF);
  // For an array the capacity is the number of slots in the report, here report_count 1, not the
  // width of the usage range.
  EXPECT_EQ(ButtonCapacity(caps), 1u);
}

TEST(ReportDescriptorTest, BootKeyboardBitsAndArrayAreSeparateCapabilities) {
  const ReportDescriptor d = *ParseReportDescriptor(kBootKeyboardDescriptor).descriptor;
  ASSERT_EQ(d.input.buttons.size(), 2u);
  // The bit field and the selector array come out as two capabilities, in the order they appear in
  // the descriptor.
  const ButtonCaps& modifiers = d.input.buttons[0];
  EXPECT_FALSE(modifiers.is_array);
  EXPECT_EQ(modifiers.usage_page, 0x07);
  EXPECT_EQ(modifiers.usage_min, 0xE0);
  EXPECT_EQ(modifiers.usage_max, 0xE7);
  EXPECT_EQ(modifiers.field.bit_position, 0u);
  EXPECT_EQ(modifiers.field.bit_size, 1);
  EXPECT_EQ(modifiers.field.report_count, 8);
  const ButtonCaps& keys = d.input.buttons[1];
  EXPECT_TRUE(keys.is_array);
  EXPECT_EQ(keys.usage_min, 0);
  EXPECT_EQ(keys.usage_max, 0x65);
  // The eight one-bit modifiers fill bits 0 to 7 and the pad byte bits 8 to 15, so the array
  // starts at bit 16.
  EXPECT_EQ(keys.field.bit_position, 16u);  // after the pad byte
  EXPECT_EQ(keys.field.report_count, 6);
  // Six slots, as in report_count, although the usage range spans 0x66 usages.
  EXPECT_EQ(ButtonCapacity(keys), 6u);
  // The output report gets one bit-field capability of its own, kept apart from the input ones.
  ASSERT_EQ(d.output.buttons.size(), 1u);
  EXPECT_EQ(d.output.buttons[0].usage_page, 0x08);
  EXPECT_EQ(d.output.buttons[0].usage_max, 5);
}

TEST(ReportDescriptorTest, ValueCapabilitiesKeepPhysicalRangeAndSign) {
  const ReportDescriptor d = *ParseReportDescriptor(kScaledAxesDescriptor).descriptor;
  ASSERT_EQ(d.input.values.size(), 3u);
  const ValueCaps& x = d.input.values[0];
  EXPECT_EQ(x.usage_min, 0x30);
  EXPECT_FALSE(x.is_range);
  // X starts at bit 0 and Y at bit 8, so each axis takes one byte, with no report ID before it
  // since this descriptor uses none.
  EXPECT_EQ(x.field.bit_position, 0u);
  // The declared physical range is kept as signed numbers alongside the logical one.
  EXPECT_EQ(x.physical_min, -100);
  EXPECT_EQ(x.physical_max, 100);
  EXPECT_EQ(d.input.values[1].usage_min, 0x31);
  EXPECT_EQ(d.input.values[1].field.bit_position, 8u);
  const ValueCaps& wheel = d.input.values[2];
  EXPECT_EQ(wheel.field.logical_min, -127);
  EXPECT_EQ(wheel.field.logical_max, 127);
  // No physical range declared: the logical one stands in.
  EXPECT_EQ(wheel.physical_min, -127);
  EXPECT_EQ(wheel.physical_max, 127);
}

TEST(ReportDescriptorTest, VendorDataIsOneValueOverAllBytes) {
  const ReportDescriptor d = *ParseReportDescriptor(kVendorDescriptor).descriptor;
  ASSERT_EQ(d.input.values.size(), 1u);
  EXPECT_EQ(d.input.values[0].field.report_id, 4);
  // All 63 data bytes form one value capability with one usage; with the report ID byte the report
  // is 1 + 63 = 64 bytes, the length the Good suite expects.
  EXPECT_EQ(d.input.values[0].field.report_count, 63);
  EXPECT_EQ(d.input.values[0].field.logical_max, 255);
  EXPECT_EQ(ValueUsageCount(d.input.values[0]), 1u);
}

TEST(ReportDescriptorTest, ExtendedUsageAndSecondCollectionAreKept) {
  const ReportDescriptor d = *ParseReportDescriptor(kTwoCollectionsDescriptor).descriptor;
  // top_level keeps only the first collection, while this list keeps both in order.
  ASSERT_EQ(d.top_level_collections.size(), 2u);
  EXPECT_EQ(d.top_level_collections[1], (CollectionUsage{0x01, 0x80}));
  ASSERT_EQ(d.input.values.size(), 1u);
  EXPECT_EQ(d.input.values[0].usage_page, 0x0C);
  EXPECT_EQ(d.input.values[0].usage_min, 0xE9);
  // Pop restored report 1, so the value follows its selector.
  EXPECT_EQ(d.input.values[0].field.report_id, 1);
  // The one-byte report ID and the 16-bit selector come first: 8 + 16 = 24.
  EXPECT_EQ(d.input.values[0].field.bit_position, 8u + 16u);
}

// One sign case: the raw Logical Minimum and Logical Maximum items and the numbers they must
// decode to.
struct SignCase {
  std::string name;
  Bytes minimum;  // Logical Minimum item
  Bytes maximum;  // Logical Maximum item
  int64_t expected_min;
  int64_t expected_max;
};

// Each row supplies raw item bytes, so the sign rule is tested on the parser's decoding alone.
class LogicalSignTest : public ::testing::TestWithParam<SignCase> {};

// A maximum is unsigned unless the minimum is negative.
TEST_P(LogicalSignTest, MaximumFollowsMinimum) {
  const SignCase& c = GetParam();
  // The fixed head opens a collection and the tail closes it around a single input value, so only
  // the two logical items differ from row to row.
  Bytes bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x01};
  bytes.insert(bytes.end(), c.minimum.begin(), c.minimum.end());
  bytes.insert(bytes.end(), c.maximum.begin(), c.maximum.end());
  const Bytes tail = {0x75, 0x10, 0x95, 0x01, 0x81, 0x02, 0xC0};
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  DescriptorParse parse = ParseReportDescriptor(bytes);
  ASSERT_TRUE(parse.descriptor) << DescriptorErrorText(parse.error);
  ASSERT_EQ(parse.descriptor->input.values.size(), 1u);
  // The expected values are 64-bit, so the UnsignedDword row passes only if the maximum comes back
  // as 4294967295 and not as -1.
  EXPECT_EQ(parse.descriptor->input.values[0].field.logical_min, c.expected_min);
  EXPECT_EQ(parse.descriptor->input.values[0].field.logical_max, c.expected_max);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Signs, LogicalSignTest,
    ::testing::Values(
        SignCase{"UnsignedWord",    {0x15, 0x00},       {0x26, 0xFF, 0xFF},             0,      0xFFFF},
        SignCase{"SignedWord",      {0x16, 0x00, 0x80}, {0x26, 0xFF, 0x7F},             -32768, 32767},
        SignCase{"NegativeMaximum", {0x15, 0x80},       {0x25, 0xFF},                   -128,   -1},
        SignCase{"UnsignedDword",   {0x15, 0x00},       {0x27, 0xFF, 0xFF, 0xFF, 0xFF}, 0,      0xFFFFFFFF}),
    [](const auto& row) { return row.param.name; });
// clang-format on

struct BadCase {
  // A malformed descriptor and the one error it must be rejected with.
  std::string name;
  Bytes bytes;
  DescriptorError error;
};

// Appends `times` copies of `unit` to a copy of `prefix`, then `suffix`: Repeat({0x81, 0x01}, 3, a
// five-byte prefix) yields 5 + 3 × 2 = 11 bytes.
Bytes Repeat(const Bytes& unit, size_t times, Bytes prefix = {}, const Bytes& suffix = {}) {
  for (size_t i = 0; i < times; ++i) {
    prefix.insert(prefix.end(), unit.begin(), unit.end());
  }
  prefix.insert(prefix.end(), suffix.begin(), suffix.end());
  return prefix;
}

// An application collection around `body`.
Bytes InCollection(const Bytes& body) {
  // Seven bytes of head come before the body and one end byte after it, so the body's first byte
  // sits at offset 7.
  Bytes bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes.push_back(0xC0);
  return bytes;
}

// Three array reports of 30000 one-bit selectors: each report fits, but
// decoding would keep 90000 slots.
Bytes TooManySlots() {
  // IDs 1 to 3 keep the three reports apart, so the limit must be tripped by the slot total across
  // them.
  Bytes body;
  for (uint8_t id = 1; id <= 3; ++id) {
    const Bytes report = {0x85, id,   0x19, 0x00, 0x2A, 0xFF, 0xFF,
                          0x75, 0x01, 0x96, 0x30, 0x75, 0x81, 0x00};
    body.insert(body.end(), report.begin(), report.end());
  }
  return InCollection(body);
}

class BadDescriptorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDescriptorTest, IsRejectedWithItsError) {
  const BadCase& c = GetParam();
  // Both parts are checked: the error must match, and no partial descriptor may come back with it.
  DescriptorParse parse = ParseReportDescriptor(c.bytes);
  EXPECT_EQ(parse.error, c.error) << DescriptorErrorText(parse.error);
  EXPECT_FALSE(parse.descriptor.has_value());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Malformed, BadDescriptorTest,
    ::testing::Values(
        BadCase{"Empty",             {},                                       DescriptorError::kEmpty},
        BadCase{"NoCollection",      {0x05, 0x01, 0x75, 0x08},                 DescriptorError::kEmpty},
        BadCase{"TruncatedWord",     {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x26, 0xFF}, DescriptorError::kTruncated},
        BadCase{"TruncatedDword",    {0x27, 0x01, 0x02},                       DescriptorError::kTruncated},
        BadCase{"LongItem",          InCollection({0xFE, 0x02, 0x10, 0x00, 0x00}), DescriptorError::kLongItem},
        BadCase{"ReservedType",      InCollection({0x0C}),                     DescriptorError::kReservedItem},
        BadCase{"UnknownMainItem",   InCollection({0xD0}),                     DescriptorError::kReservedItem},
        BadCase{"TooDeep",           Repeat({0xA1, 0x00}, kMaxCollectionDepth + 1), DescriptorError::kCollectionTooDeep},
        BadCase{"EndWithoutStart",   {0xC0},                                   DescriptorError::kUnbalancedCollection},
        BadCase{"NeverEnded",        {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01},     DescriptorError::kUnbalancedCollection},
        BadCase{"PushTooDeep",       Repeat({0xA4}, kMaxPushDepth + 1),        DescriptorError::kPushTooDeep},
        BadCase{"PopWithoutPush",    {0xB4},                                   DescriptorError::kPopWithoutPush},
        BadCase{"ReportIdZero",      InCollection({0x85, 0x00}),               DescriptorError::kBadReportId},
        BadCase{"ReportId256",       InCollection({0x86, 0x00, 0x01}),         DescriptorError::kBadReportId},
        BadCase{"ReportSize257",     InCollection({0x76, 0x01, 0x01}),         DescriptorError::kBadReportSize},
        BadCase{"HugeSize",          InCollection({0x77, 0xFF, 0xFF, 0xFF, 0xFF}), DescriptorError::kBadReportSize},
        BadCase{"HugeCount",         InCollection({0x97, 0xFF, 0xFF, 0xFF, 0xFF}), DescriptorError::kBadReportSize},
        BadCase{"SizeTimesCount",    InCollection({0x76, 0x00, 0x01, 0x96, 0xFF, 0xFF, 0x81, 0x02}), DescriptorError::kReportTooLong},
        BadCase{"ReportOverBound",   InCollection({0x75, 0x08, 0x96, 0x01, 0x10, 0x81, 0x01}), DescriptorError::kReportTooLong},
        BadCase{"ReportGrowsPastBound", InCollection(Repeat({0x81, 0x01}, 3, {0x75, 0x08, 0x96, 0x00, 0x06})), DescriptorError::kReportTooLong},
        BadCase{"MixedReportIds",    InCollection({0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01, 0x81, 0x02}), DescriptorError::kMixedReportIds},
        BadCase{"UsagePageTooWide",  {0x07, 0x00, 0x00, 0x01, 0x00, 0x09, 0x01, 0xA1, 0x01, 0xC0}, DescriptorError::kBadUsagePage},
        BadCase{"UsageRangeBackward", InCollection({0x19, 0x05, 0x29, 0x01, 0x75, 0x01, 0x95, 0x05, 0x81, 0x02}), DescriptorError::kBadUsageRange},
        BadCase{"UsageRangeTwoPages", InCollection({0x1B, 0x01, 0x00, 0x07, 0x00, 0x2B, 0x05, 0x00, 0x08, 0x00, 0x75, 0x01, 0x95, 0x05, 0x81, 0x02}), DescriptorError::kBadUsageRange},
        BadCase{"TooLong",           Bytes(kMaxDescriptorBytes + 1, 0xA4),     DescriptorError::kTooLong},
        BadCase{"TooManyUsages",     InCollection(Repeat({0x09, 0x01}, kMaxCapabilities + 1)), DescriptorError::kTooManyCapabilities},
        BadCase{"TooManyCapabilities", InCollection(Repeat({0x09, 0x01, 0x09, 0x02, 0x81, 0x02}, kMaxCapabilities / 2 + 1, {0x75, 0x01, 0x95, 0x02})), DescriptorError::kTooManyCapabilities},
        BadCase{"TooManySlots",      TooManySlots(),                           DescriptorError::kTooManyCapabilities}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(ReportDescriptorTest, ErrorOffsetPointsAtTheItem) {
  // The seven-byte head and one two-byte item come before the long item, so its offset is 7 + 2 =
  // 9.
  DescriptorParse parse = ParseReportDescriptor(InCollection({0x75, 0x08, 0xFE, 0x00, 0x00}));
  EXPECT_EQ(parse.error, DescriptorError::kLongItem);
  EXPECT_EQ(parse.error_offset, 9u);
}

// Every prefix of a good descriptor is parsed without reading past its end
// (the sanitizer build checks the reads).
TEST(ReportDescriptorTest, EveryPrefixFailsCleanly) {
  for (const Bytes* full : {&kVendorDescriptor, &kConsumerDescriptor, &kBootKeyboardDescriptor}) {
    // n stops one short of the size, so the full descriptor is never tried and n = 0 tries the
    // empty input; each of these must give some error.
    for (size_t n = 0; n < full->size(); ++n) {
      // Each prefix is copied into a vector of exactly n bytes, so a read past its end falls
      // outside that allocation, where the sanitizer sees it.
      const Bytes prefix(full->begin(), full->begin() + static_cast<ptrdiff_t>(n));
      EXPECT_NE(ParseReportDescriptor(prefix).error, DescriptorError::kNone) << n;
    }
  }
}

}  // namespace
}  // namespace kelvoran::device
