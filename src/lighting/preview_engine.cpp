// SPDX-License-Identifier: GPL-3.0-or-later
#include "lighting/preview_engine.h"

#include <utility>

namespace kelvoran::lighting {
namespace {

using model::Rgb;

// A signed copy of the wheel size, so phase arithmetic can go below zero before it wraps.
constexpr int kWheel = static_cast<int>(kWheelSize);

// One phase step: forward wraps at `modulus`, backward wraps below 0.
int Step(bool forward, int phase, int step, int modulus) {
  if (forward) {
    phase += step;
    if (phase >= modulus)
      phase -= modulus;
  } else {
    phase -= step;
    if (phase < 0)
      phase += modulus;
  }
  return phase;
}

// The keys the show waits for and starts its wave from.
constexpr uint16_t kButtonO = 1052;
constexpr uint16_t kButtonP = 1053;
constexpr uint16_t kButtonNumEnter = 1118;

// A direction of 0 runs backward; any other value runs forward.
bool Forward(const PreviewInput& in) {
  return in.direction != 0;
}

// Wraps a column counter of the rain into 0..22.
uint8_t RainColumn(int position) {
  // Only one 23 is subtracted, so `position` must be below 46. For example, 25 becomes 2.
  return static_cast<uint8_t>(position >= 23 ? position - 23 : position);
}

}  // namespace

// Snake key k starts at hue 33·(k+1), brought back within the wheel; key 0 starts at 33. HueCycle
// then moves every key's hue on from there.
PreviewEngine::PreviewEngine(RandomSource random) : random_(std::move(random)) {
  for (size_t k = 0; k < kSnakeLength; ++k) {
    int hue = 33 * static_cast<int>(k + 1);
    while (hue > kWheel)
      hue -= kWheel;
    hue_[k] = hue;
  }
}

const PreviewFrame& PreviewEngine::Advance(const PreviewInput& in) {
  // Every frame starts with no colours, so only keys the effect paints this frame carry one.
  frame_.colours.fill(std::nullopt);
  frame_.kind = PreviewFrame::Kind::kPaint;
  // A pending restart resets the shared animation state before the effect draws. phase_ and the
  // snake hues are not reset, so those effects carry on.
  if (!restarted_)
    ResetSharedState();
  switch (in.effect) {
    case 1:
      ColumnWave(in);
      break;
    case 2:
      ColumnPulse(in);
      break;
    case 3:
      SnakeWave(in);
      break;
    case 4:
      WholeCycle(in);
      break;
    case 5:
      Breathing(in);
      break;
    case 6:
      StaticRings(in);
      break;
    case 10:
      Twinkle(in);
      break;
    case 11:
      HueCycle();
      break;
    case 12:
      RowCycle(in);
      break;
    case 13:
      Ripple(in);
      break;
    case 14:
      Show(in);
      break;
    case 15:
      Rain(in);
      break;
    case 16:
      CornerRipple(in);
      break;
    case 18:
      RingCycle(in);
      break;
    case 20:
      // Effect 20 leaves the keys alone.
      frame_.kind = PreviewFrame::Kind::kKeep;
      break;
    default:
      frame_.kind = PreviewFrame::Kind::kClear;
      break;  // 7, 8, 9, 17, unknown
  }
  return frame_;
}

// Resets position_, the show stage and colour, and the glow and wave state of twinkle, rain and
// corner ripple. The ripple's and the show's glows and waves are kept. The shared waves are seeded
// at column 9 row 6, and the corner waves at column 1 row 0.
void PreviewEngine::ResetSharedState() {
  position_ = 0;
  show_stage_ = 0;
  show_colour_ = 0;
  twinkle_rain_glow_ = Glow{};
  corner_glow_ = Glow{};
  shared_waves_.Clear();
  corner_waves_.Clear();
  shared_waves_.Seed(9, 6);
  corner_waves_.Seed(1, 0);
  restarted_ = true;
}

void PreviewEngine::Paint(uint8_t key_number, Rgb colour) {
  // Key numbers at or beyond kKeyNumberCount are ignored, so the tables may hold such numbers
  // safely.
  if (key_number < kKeyNumberCount)
    frame_.colours[key_number] = colour;
}

void PreviewEngine::PaintColumn(int column, Rgb colour) {
  for (int r = 0; r < kGridRows; ++r) {
    const int key = Grid()[r][column];
    // Grid cells without a key are skipped.
    if (key != kNoKeyHere)
      Paint(static_cast<uint8_t>(key), colour);
  }
}

void PreviewEngine::PaintRow(int row, Rgb colour) {
  for (int key : Grid()[row]) {
    if (key != kNoKeyHere)
      Paint(static_cast<uint8_t>(key), colour);
  }
}

void PreviewEngine::PaintRing(size_t ring, Rgb colour) {
  for (uint8_t key : Ring(ring))
    Paint(key, colour);
}

void PreviewEngine::PaintSnake(Rgb colour) {
  for (uint8_t key : Snake())
    Paint(key, colour);
}

// In multicolour, the phase moves 9 hue steps per frame and neighbouring columns sit 9 hues apart.
// In single colour, the brightness phase runs on a 96-entry table in steps of 7, with columns 7
// apart.
void PreviewEngine::ColumnWave(const PreviewInput& in) {
  int& p = phase_[1];
  if (in.multicolour) {
    p = Step(Forward(in), p, 9, kWheel);
    for (int j = 0; j < kGridColumns; ++j)
      PaintColumn(j, Wheel(p + 9 * j));
  } else {
    p = Step(Forward(in), p, 7, 96);
    for (int j = 0; j < kGridColumns; ++j)
      PaintColumn(j, Scaled(in.colour, Breathing96(p + 7 * j)));
  }
}

// In multicolour, the direction moves the phase. In single colour, the phase always runs forward
// and the direction only sets which way column offsets go. Example: p=10 backward gives columns 5,
// 0, 123, 118 and so on.
void PreviewEngine::ColumnPulse(const PreviewInput& in) {
  int& p = phase_[2];
  if (in.multicolour) {
    p = Step(Forward(in), p, 4, kWheel);
    for (int j = 0; j < kGridColumns; ++j)
      PaintColumn(j, Wheel(p + 5 * j));
    return;
  }
  p = Step(true, p, 4, 128);
  int q = p;
  for (int j = 0; j < kGridColumns; ++j) {
    if (Forward(in)) {
      q += 5;
      if (q > 128)
        q -= 128;
    } else {
      q -= 5;
      if (q < 0)
        q += 128;
    }
    PaintColumn(j, Scaled(in.colour, Pulse128(q)));
  }
}

void PreviewEngine::SnakeWave(const PreviewInput& in) {
  int& p = phase_[3];
  // The modulus follows the mode: the wheel for multicolour, 96 for single colour.
  p = Step(Forward(in), p, 4, in.multicolour ? kWheel : 96);
  for (size_t k = 0; k < kSnakeLength; ++k) {
    const int index = p + 5 * static_cast<int>(k);
    Paint(Snake()[k], in.multicolour ? Wheel(index) : Scaled(in.colour, Breathing96(index)));
  }
}

void PreviewEngine::WholeCycle(const PreviewInput& in) {
  int& p = phase_[4];
  // The whole snake shows one hue, which moves 2 steps per frame.
  p = Step(Forward(in), p, 2, kWheel);
  PaintSnake(Wheel(p));
}

void PreviewEngine::Breathing(const PreviewInput& in) {
  int& p = phase_[5];
  // This effect ignores direction. Every column shares one brightness per frame; in multicolour,
  // columns keep fixed hues 7 apart.
  p = Step(true, p, 2, 128);
  const uint8_t brightness = Breathing128(p);
  for (int j = 0; j < kGridColumns; ++j)
    PaintColumn(j, Scaled(in.multicolour ? Wheel(7 * j) : in.colour, brightness));
}

void PreviewEngine::StaticRings(const PreviewInput& in) {
  if (!in.multicolour) {
    PaintSnake(in.colour);
    return;
  }
  // Ring i is given the fixed hue 142 - 11·(i+1): ring 0 is 131, ring 1 is 120.
  for (size_t i = 0; i < kRingCount; ++i)
    PaintRing(i, Wheel(142 - 11 * static_cast<int>(i + 1)));
}

void PreviewEngine::RowCycle(const PreviewInput& in) {
  int& p = phase_[12];
  p = Step(Forward(in), p, 3, kWheel);
  // Rows sit 32 hues apart on the wheel.
  for (int i = 0; i < kGridRows; ++i)
    PaintRow(i, Wheel(p + 32 * i));
}

void PreviewEngine::RingCycle(const PreviewInput& in) {
  // position_ is shared with rain and the show, so switching effects without a restart continues
  // from their value. Rings sit 21 hues apart.
  position_ = static_cast<uint8_t>(Forward(in) ? position_ + 2 : position_ - 2);
  if (position_ >= kWheelSize)
    position_ = Forward(in) ? 0 : kWheelSize;
  for (size_t i = 0; i < kRingCount; ++i)
    PaintRing(i, Wheel(position_ + 21 * static_cast<int>(i + 1)));
}

void PreviewEngine::HueCycle() {
  for (size_t k = 0; k < kSnakeLength; ++k) {
    // Each key advances its own hue by 3 and restarts at 0 rather than wrapping, so the 33-step
    // spacing drifts at the wheel's end.
    hue_[k] += 3;
    if (hue_[k] >= kWheel)
      hue_[k] = 0;
    Paint(Snake()[k], Wheel(hue_[k]));
  }
}

uint8_t PreviewEngine::RandomColourIndex() {
  // Yields an index from 0 to 254.
  return static_cast<uint8_t>(random_() % 255);
}

void PreviewEngine::Light(Glow& glow, uint8_t key_number, bool multicolour) {
  if (key_number >= kKeyNumberCount)
    return;
  glow.brightness[key_number] = 255;
  // In single colour, the key's old colour index is kept; it goes unused until multicolour
  // returns.
  if (multicolour)
    glow.colour_index[key_number] = RandomColourIndex();
}

void PreviewEngine::LightWaveCells(Glow& glow, const WaveGroup& waves, bool multicolour) {
  for (int c = 0; c < kGridColumns; ++c) {
    const uint8_t bits = waves.ColumnBits(c);
    for (int r = 0; r < kGridRows; ++r) {
      const int key = Grid()[r][c];
      // Bit r of a column's bits stands for row r of the grid.
      if ((bits >> r) & 1 && key != kNoKeyHere)
        Light(glow, static_cast<uint8_t>(key), multicolour);
    }
  }
}

// Only snake keys are decayed and painted. Each key's brightness drops one table step per frame
// and is stored back, so a lit key fades over several frames.
void PreviewEngine::DecayAndPaint(Glow& glow, DecayTable table, const PreviewInput& in) {
  for (uint8_t key : Snake()) {
    const uint8_t brightness = Decayed(table, glow.brightness[key]);
    glow.brightness[key] = brightness;
    const Rgb colour = in.multicolour ? Wheel(glow.colour_index[key]) : in.colour;
    Paint(key, Scaled(colour, brightness));
  }
}

void PreviewEngine::Twinkle(const PreviewInput& in) {
  for (int i = 0; i < 3; ++i) {
    // The draw index advances before it is used and cycles through the twinkle order. Three keys
    // light per frame, each with a random colour whatever the mode.
    twinkle_draw_ = twinkle_draw_ >= static_cast<int>(kSnakeLength) - 1 ? 0 : twinkle_draw_ + 1;
    const uint8_t key = Snake()[TwinkleOrder()[static_cast<size_t>(twinkle_draw_)]];
    twinkle_rain_glow_.brightness[key] = 255;
    twinkle_rain_glow_.colour_index[key] = RandomColourIndex();
  }
  DecayAndPaint(twinkle_rain_glow_, DecayTable::kTwinkleAndRain, in);
}

void PreviewEngine::Ripple(const PreviewInput& in) {
  constexpr int kColumn = 9;
  // The ripple is seeded only on its first frame, and a restart does not repeat it.
  if (!ripple_started_) {
    ripple_waves_.Seed(kColumn, 6);
    ripple_started_ = true;
  }
  const uint8_t bits = ripple_waves_.ColumnBits(kColumn);
  // When the column holds only row 0 or only row 6, a new wave is seeded at that row. This keeps
  // the ripple going.
  if (bits == 0x01)
    ripple_waves_.Seed(kColumn, 0);
  else if (bits == 0x40)
    ripple_waves_.Seed(kColumn, 6);
  // Cells are lit before the wave spreads, so a seed shows on the frame it was made.
  LightWaveCells(ripple_glow_, ripple_waves_, in.multicolour);
  ripple_waves_.Spread();
  DecayAndPaint(ripple_glow_, DecayTable::kRipple, in);
}

void PreviewEngine::CornerRipple(const PreviewInput& in) {
  // The same renewal as the ripple, at the two corner columns.
  if (corner_waves_.ColumnBits(1) == 0x01)
    corner_waves_.Seed(1, 0);
  if (corner_waves_.ColumnBits(kLastWaveColumn) == 0x40)
    corner_waves_.Seed(kLastWaveColumn, 6);
  LightWaveCells(corner_glow_, corner_waves_, in.multicolour);
  corner_waves_.Spread();
  DecayAndPaint(corner_glow_, DecayTable::kCornerRipple, in);
}

void PreviewEngine::Rain(const PreviewInput& in) {
  // Example: from position 0 the seeds land at 10, 13 and 16. The next frame goes to 16+7=23,
  // which wraps to 0, then seeds 3, 6 and 9.
  position_ = RainColumn(position_ + 7);
  for (int i = 0; i < 3; ++i) {
    position_ = RainColumn(position_ + 3);
    shared_waves_.Seed(position_, 0);
  }
  LightWaveCells(twinkle_rain_glow_, shared_waves_, in.multicolour);
  // Rain moves its waves vertically instead of spreading them.
  shared_waves_.MoveVertically();
  DecayAndPaint(twinkle_rain_glow_, DecayTable::kTwinkleAndRain, in);
}

void PreviewEngine::Show(const PreviewInput& in) {
  // show_colour_ moves on once per frame and again for each lit key in multicolour. Being 8-bit,
  // it wraps around the colour indices.
  ++show_colour_;
  auto light_show_key = [&](uint8_t key, uint8_t colour_step) {
    if (key >= kKeyNumberCount)
      return;
    show_glow_.brightness[key] = 255;
    if (in.multicolour) {
      show_colour_ = static_cast<uint8_t>(show_colour_ + colour_step);
      show_glow_.colour_index[key] = show_colour_;
    }
  };
  const uint8_t p_key = KeyNumberOfButton(kButtonP);
  const uint8_t num_enter = KeyNumberOfButton(kButtonNumEnter);
  switch (show_stage_) {
    // Stage 0 lights the scripted steps one per frame, stepping the colour by 11 per key, until
    // kShowSteps have run.
    case 0:
      for (uint8_t key : ShowStep(position_))
        light_show_key(key, 11);
      if (++position_ >= kShowSteps) {
        position_ = 0;
        show_stage_ = 1;
      }
      break;
    case 1:
      // Stage 1 lights pairs for 31 frames, then waits for the P key to fade fully.
      if (position_ < 31) {
        for (uint8_t key : ShowPair(position_ % kShowPairs))
          light_show_key(key, 1);
        ++position_;
      } else if (show_glow_.brightness[p_key] == 0) {
        position_ = 0;
        show_stage_ = 2;
      }
      break;
    case 2: {
      // Stage 2 starts a wave at the O key's grid cell.
      const GridCell o_key = CellOf(KeyNumberOfButton(kButtonO));
      show_waves_.Seed(o_key.column, o_key.row);
      show_stage_ = 3;
      break;
    }
    case 3:
      LightWaveCells(show_glow_, show_waves_, in.multicolour);
      show_waves_.Spread();
      // The wave spreads until it lights Num Enter. Stage 4 then waits for that key to go dark
      // before the show starts again from stage 0.
      if (show_glow_.brightness[num_enter] > 0)
        show_stage_ = 4;
      break;
    default:
      if (show_glow_.brightness[num_enter] == 0) {
        position_ = 0;
        show_stage_ = 0;
      }
      break;
  }
  // Fading and painting run in every stage, so lit keys keep fading while the show waits.
  DecayAndPaint(show_glow_, DecayTable::kShow, in);
}

}  // namespace kelvoran::lighting
