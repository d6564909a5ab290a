// SPDX-License-Identifier: GPL-3.0-or-later
#include "lighting/preview_tables.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "model/key_buttons.h"

namespace kelvoran::lighting {
namespace {

using model::Rgb;

// The tables are written with the window's button ids, as the picture shows
// them; they are turned into key numbers once.
constexpr uint16_t kNone = 0;

// clang-format off
constexpr std::array<std::array<uint16_t, kGridColumns>, kGridRows> kGridButtons = {{
    {kNone, kNone, 1022, 1010, 1011, 1012, 1013, kNone, 1014, 1015, 1023, 1024, 1025, 1026, 1027,
     1028, 1091, 1092, 1093, kNone, kNone, kNone, kNone},
    {kNone, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1043,
     1043, 1094, 1095, 1096, 1104, 1105, 1106, 1107},
    {kNone, 1056, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1070,
     1070, 1097, 1098, 1099, 1108, 1109, 1110, kNone},
    {kNone, 1069, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1042, 1042,
     kNone, kNone, kNone, kNone, 1112, 1113, 1114, 1111},
    {1082, 1199, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1200, kNone, 1081,
     1081, kNone, 1103, kNone, 1115, 1116, 1117, 1118},
    {1083, 1084, 1085, kNone, kNone, kNone, 1090, kNone, kNone, 1086, 1086, 1174, 1088, kNone,
     1089, 1089, 1100, 1101, 1102, 1120, 1120, 1119, kNone},
}};

// The serpentine path as window button ids, one per position, kSnakeLength long; Snake() maps each
// to its key number in the same order, so position d of the snake is entry d here.
constexpr std::array<uint16_t, kSnakeLength> kSnakeButtons = {
    1093, 1092, 1091, 1028, 1027, 1026, 1025, 1024, 1023, 1015, 1014, 1013, 1012, 1011, 1010,
    1022, 1029, 1056, 1069, 1082, 1083, 1084, 1085, 1090, 1086, 1174, 1088, 1089, 1100, 1101,
    1102, 1120, 1119, 1118, 1111, 1107, 1106, 1105, 1104, 1096, 1095, 1094, 1043, 1041, 1040,
    1039, 1038, 1037, 1036, 1035, 1034, 1033, 1032, 1031, 1030, 1044, 1058, 1199, 1071, 1072,
    1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1200, 1081, 1103, 1115, 1112, 1116, 1113,
    1117, 1114, 1110, 1109, 1108, 1099, 1098, 1097, 1042, 1055, 1054, 1053, 1052, 1051, 1050,
    1049, 1048, 1047, 1046, 1045, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068,
    1070};

// One list of button ids per ring, inner ring first; ring 0 holds a single button and the lists
// differ in length, hence vectors, which also keeps this table const rather than constexpr.
// Rings() converts them on first use.
const std::array<std::vector<uint16_t>, kRingCount> kRingButtons = {{
    {1052},
    {1038, 1051, 1065, 1066, 1053, 1039},
    {1024, 1037, 1050, 1064, 1077, 1078, 1079, 1067, 1054, 1040},
    {1023, 1036, 1049, 1063, 1076, 1086, 1080, 1068, 1055, 1041, 1025},
    {1015, 1035, 1048, 1062, 1075, 1174, 1042, 1200, 1043, 1026, 1027},
    {1014, 1034, 1047, 1061, 1074, 1090, 1088, 1097, 1094, 1028, 1070, 1081},
    {1013, 1033, 1046, 1060, 1073, 1100, 1103, 1098, 1095, 1091, 1089},
    {1012, 1032, 1045, 1059, 1072, 1101, 1102, 1099, 1096, 1093, 1092},
    {1011, 1031, 1044, 1058, 1071, 1085, 1115, 1112, 1108, 1104, 1112},
    {1010, 1030, 1056, 1069, 1199, 1082, 1084, 1120, 1116, 1113, 1109, 1105},
    {1022, 1029, 1083, 1119, 1117, 1114, 1110, 1106},
    {1118, 1111, 1107},
}};

// The buttons lit at each of the kShowSteps steps of the first stage; ShowSteps() converts each
// list in place, keeping its order and any repeats.
const std::array<std::vector<uint16_t>, kShowSteps> kShowStepButtons = {{
    {1022, 1118},
    {1010, 1119},
    {1011, 1120},
    {1012, 1102, 1029, 1118},
    {1013, 1101, 1030, 1117},
    {1014, 1100, 1031, 1116},
    {1015, 1089, 1032, 1115, 1056, 1111},
    {1023, 1088, 1033, 1103, 1044, 1114},
    {1024, 1174, 1034, 1081, 1045, 1113},
    {1025, 1086, 1035, 1080, 1046, 1112},
    {1041, 1078, 1036, 1079, 1047},
    {1055, 1065, 1037, 1078, 1048},
    {1068, 1051, 1038, 1065, 1049, 1070},
    {1080, 1038, 1039, 1051, 1050, 1068},
    {1079, 1039, 1053, 1038, 1051, 1067},
    {1078, 1040, 1066, 1039, 1052, 1066},
    {1065, 1041, 1065, 1053, 1053, 1065},
    {1051, 1055, 1051, 1066, 1054},
    {1038, 1068},
    {1039, 1080},
}};

// The kShowPairs button pairs of the second stage, converted once by ShowPairs().
constexpr std::array<std::array<uint16_t, 2>, kShowPairs> kShowPairButtons = {{
    {1038, 1080}, {1039, 1079}, {1040, 1078}, {1041, 1065}, {1055, 1051}, {1068, 1038},
    {1080, 1039}, {1079, 1040}, {1078, 1041}, {1065, 1055}, {1051, 1068}, {1052, 1067},
    {1053, 1066}, {1054, 1052}, {1067, 1053}, {1066, 1054},
}};

// 32 values climbing from 1 to 255; BuildWheel uses them for the channel that rises within a sixth
// of the wheel.
constexpr std::array<uint8_t, 32> kRising = {
    1, 3, 5, 7, 10, 14, 18, 22, 26, 32, 38, 44, 50, 57, 65, 73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
// 32 values falling from 248 to 0, used for the channel that fades within a sixth of the wheel.
constexpr std::array<uint8_t, 32> kFalling = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69, 61, 53, 47, 41, 35, 29, 24, 20, 16, 12, 8, 6, 4, 2, 0};

// The rising half of both breathing curves, 48 values from 22 to 255; the builders mirror it to
// get the falling half.
constexpr std::array<uint8_t, 48> kBreathRise = {
    22, 24, 27, 30, 33, 36, 39, 42, 45, 49, 53, 57, 61, 65, 69, 73,
    77, 81, 85, 89, 94, 99, 104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};
// 16 low values placed before kBreathRise so that the 128-step curve has a 64-value rising half.
constexpr std::array<uint8_t, 16> kBreath128Head = {
    3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20};
// 80 values that climb from 0 to 255 at index 16 and then fall back towards 1; Pulse128 reads them
// directly, with no wrap.
constexpr std::array<uint8_t, 80> kPulseHead = {
    0, 4, 8, 14, 22, 33, 45, 61, 77, 94, 114, 134, 158, 182, 206, 234, 255,
    248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158, 152, 146, 140,
    134, 129, 124, 119, 114, 109, 104, 99, 94, 89, 85, 81, 77, 73, 69, 65, 61, 57, 53, 49,
    45, 42, 39, 36, 33, 30, 27, 24, 22, 20, 18, 16, 14, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 1};
// clang-format on

constexpr std::array<Rgb, kWheelSize> BuildWheel() {
  // Value-initialised so that the constexpr build starts from known zeros before the six segments
  // overwrite every slot.
  std::array<Rgb, kWheelSize> wheel{};
  // Each i fills the same offset in six 32-entry segments, 6 × 32 = 192 = kWheelSize, so every
  // slot is written; e.g. i = 0 gives wheel[0] = {255, 1, 0} and wheel[32] = {248, 255, 0}.
  for (size_t i = 0; i < 32; ++i) {
    const uint8_t up = kRising[i];
    const uint8_t down = kFalling[i];
    wheel[i] = model::Rgb{255, up, 0};          // red to yellow
    wheel[32 + i] = model::Rgb{down, 255, 0};   // yellow to green
    wheel[64 + i] = model::Rgb{0, 255, up};     // green to cyan
    wheel[96 + i] = model::Rgb{0, down, 255};   // cyan to blue
    wheel[128 + i] = model::Rgb{up, 0, 255};    // blue to magenta
    wheel[160 + i] = model::Rgb{255, 0, down};  // magenta to red
  }
  return wheel;
}
// Evaluated at compile time, so Wheel() reads a ready table with no start-up work.
constexpr std::array<Rgb, kWheelSize> kWheel = BuildWheel();

constexpr std::array<uint8_t, 96> BuildBreathing96() {
  std::array<uint8_t, 96> curve{};
  // Each pass writes one value at both ends, so the curve is symmetric: curve[0] = curve[95] = 22
  // and curve[47] = curve[48] = 255, a two-step peak in the middle.
  for (size_t i = 0; i < 48; ++i) {
    curve[i] = kBreathRise[i];
    curve[95 - i] = kBreathRise[i];
  }
  return curve;
}
constexpr std::array<uint8_t, 96> kBreathing96 = BuildBreathing96();

constexpr std::array<uint8_t, 128> BuildBreathing128() {
  std::array<uint8_t, 128> curve{};
  for (size_t i = 0; i < 64; ++i) {
    // The first 16 steps come from the head and the next 48 from kBreathRise; e.g. i = 16 gives 22
    // and i = 63 gives kBreathRise[47] = 255, written to both curve[63] and curve[64].
    const uint8_t value = i < 16 ? kBreath128Head[i] : kBreathRise[i - 16];
    curve[i] = value;
    curve[127 - i] = value;
  }
  return curve;
}
constexpr std::array<uint8_t, 128> kBreathing128 = BuildBreathing128();

// A step coprime to 106 visits every position once, far from its neighbours.
constexpr std::array<uint8_t, kSnakeLength> BuildTwinkleOrder() {
  std::array<uint8_t, kSnakeLength> order{};
  // Since 41 and 106 share no factor, d → (41d + 17) mod 106 is a permutation: d = 0, 1, 2, 3 give
  // 17, 58, 99, 34. Every result is below 106, so it fits in uint8_t.
  for (size_t d = 0; d < kSnakeLength; ++d)
    order[d] = static_cast<uint8_t>((d * 41 + 17) % kSnakeLength);
  return order;
}
constexpr std::array<uint8_t, kSnakeLength> kTwinkleOrder = BuildTwinkleOrder();

// Forwards to KeyNumberOfButton, so an id with no key button becomes kNoKeyNumber rather than
// failing.
uint8_t KeyNumberOf(uint16_t button_id) {
  return KeyNumberOfButton(button_id);
}

// Keeps both the order and the length of the input, so repeated ids give repeated key numbers.
std::vector<uint8_t> KeyNumbersOf(std::span<const uint16_t> buttons) {
  std::vector<uint8_t> numbers;
  numbers.reserve(buttons.size());
  for (uint16_t id : buttons)
    numbers.push_back(KeyNumberOf(id));
  return numbers;
}

// Converts each list of a ring or step table element by element; outer index i in the input is
// index i in the output.
template <size_t N>
std::array<std::vector<uint8_t>, N> KeyNumberLists(const std::array<std::vector<uint16_t>, N>& in) {
  std::array<std::vector<uint8_t>, N> out;
  for (size_t i = 0; i < N; ++i)
    out[i] = KeyNumbersOf(in[i]);
  return out;
}

// Built on first call because the conversion goes through model::FindKeyButton at run time; the
// function-local static is initialised once, and later calls return the same storage.
const std::array<std::vector<uint8_t>, kRingCount>& Rings() {
  static const auto rings = KeyNumberLists(kRingButtons);
  return rings;
}

const std::array<std::vector<uint8_t>, kShowSteps>& ShowSteps() {
  static const auto steps = KeyNumberLists(kShowStepButtons);
  return steps;
}

// The same lazy, one-time conversion as Rings(), for the fixed two-button pairs.
const std::array<std::array<uint8_t, 2>, kShowPairs>& ShowPairs() {
  static const auto pairs = [] {
    std::array<std::array<uint8_t, 2>, kShowPairs> out{};
    for (size_t i = 0; i < kShowPairs; ++i)
      out[i] = {KeyNumberOf(kShowPairButtons[i][0]), KeyNumberOf(kShowPairButtons[i][1])};
    return out;
  }();
  return pairs;
}

// C++ % keeps the sign of the dividend, so a negative remainder is shifted up by size: Wrapped(-1,
// 192) = 191 and Wrapped(385, 192) = 1. size must be positive.
int Wrapped(int index, int size) {
  const int r = index % size;
  return r < 0 ? r + size : r;
}

}  // namespace

// The lookup result is tested before use, so unknown ids map to kNoKeyNumber (0xFF).
uint8_t KeyNumberOfButton(uint16_t button_id) {
  const auto button = model::FindKeyButton(button_id);
  return button ? button->key_number : kNoKeyNumber;
}

// Cells written as kNone become kNoKeyHere (-1); any other id becomes its key number, or 255 when
// no key button has that id.
const KeyGrid& Grid() {
  static const KeyGrid grid = [] {
    KeyGrid out{};
    for (int r = 0; r < kGridRows; ++r) {
      for (int c = 0; c < kGridColumns; ++c) {
        const uint16_t id = kGridButtons[r][c];
        out[r][c] = id == kNone ? kNoKeyHere : KeyNumberOf(id);
      }
    }
    return out;
  }();
  return grid;
}

// Converted once with std::transform over the whole id table, so every snake position gets a key
// number or kNoKeyNumber.
const std::array<uint8_t, kSnakeLength>& Snake() {
  static const auto snake = [] {
    std::array<uint8_t, kSnakeLength> out{};
    std::transform(kSnakeButtons.begin(), kSnakeButtons.end(), out.begin(), KeyNumberOf);
    return out;
  }();
  return snake;
}

// Out-of-range rings give an empty span instead of indexing past the array; the spans point into
// the static Rings() storage, so they stay valid.
std::span<const uint8_t> Ring(size_t ring) {
  if (ring >= kRingCount)
    return {};
  return Rings()[ring];
}

const std::array<uint8_t, kSnakeLength>& TwinkleOrder() {
  return kTwinkleOrder;
}

// Scans row by row, left to right, and returns the first match; for a wide key that fills two
// cells, this is the left cell. With no match, it returns GridCell's defaults {-1, -1}.
GridCell CellOf(uint8_t key_number) {
  const KeyGrid& grid = Grid();
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      if (grid[r][c] == key_number)
        return {r, c};
    }
  }
  return {};
}

model::Rgb Wheel(int index) {
  // The index is wrapped first, so any int, including a negative one, selects one of the 192
  // entries.
  return kWheel[static_cast<size_t>(Wrapped(index, static_cast<int>(kWheelSize)))];
}

uint8_t Breathing96(int index) {
  return kBreathing96[static_cast<size_t>(Wrapped(index, 96))];
}

uint8_t Breathing128(int index) {
  return kBreathing128[static_cast<size_t>(Wrapped(index, 128))];
}

// Indices 80 and above, and negative ones, read as 0 instead of wrapping, so the pulse plays once
// and then stays dark.
uint8_t Pulse128(int index) {
  if (index < 0 || index >= static_cast<int>(kPulseHead.size()))
    return 0;
  return kPulseHead[static_cast<size_t>(index)];
}

model::Rgb Scaled(model::Rgb colour, uint8_t brightness) {
  auto scale = [brightness](uint8_t channel) {
    // The product is computed as int, at most 255 × 255 = 65025, and the division truncates:
    // channel 200 at brightness 128 gives 25600 / 255 = 100.
    return static_cast<uint8_t>(channel * brightness / 255);
  };
  return model::Rgb{scale(colour.red), scale(colour.green), scale(colour.blue)};
}

uint8_t Decayed(DecayTable table, uint8_t v) {
  struct Steps {
    uint8_t from_128, from_64, from_32;
  };
  // kTwinkleAndRain and kCornerRipple both keep these defaults; only kRipple and kShow choose
  // other steps.
  Steps steps{20, 16, 10};
  if (table == DecayTable::kRipple)
    steps = {80, 50, 20};
  else if (table == DecayTable::kShow)
    steps = {30, 20, 10};
  int down = 0;
  // The step is chosen by the highest of bits 7, 6 and 5 that is set; e.g. kRipple with v = 200
  // removes 80, giving 120, while v = 20 removes 5 and v = 16 removes 1.
  if (v & 0x80)
    down = steps.from_128;
  else if (v & 0x40)
    down = steps.from_64;
  else if (v & 0x20)
    down = steps.from_32;
  else if (v > 16)
    down = 5;
  else if (v > 0)
    down = 1;
  // v is promoted to int before the subtraction, and std::max keeps the result at zero or above; 0
  // stays 0.
  return static_cast<uint8_t>(std::max(0, v - down));
}

// Out-of-range steps give an empty span, as Ring() does.
std::span<const uint8_t> ShowStep(size_t step) {
  if (step >= kShowSteps)
    return {};
  return ShowSteps()[step];
}

std::span<const uint8_t, 2> ShowPair(size_t pair) {
  // The pair index wraps modulo 16, so pair 17 gives pair 1 and any size_t is accepted.
  return ShowPairs()[pair % kShowPairs];
}

}  // namespace kelvoran::lighting
