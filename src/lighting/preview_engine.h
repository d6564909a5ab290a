// SPDX-License-Identifier: GPL-3.0-or-later
// The lighting preview's animation: advances one frame (50 ms) of the chosen
// effect and yields the colour each key button should show. It sends nothing
// to the keyboard and knows nothing about windows, so the painter stays thin
// and the animation can be tested frame by frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "lighting/preview_tables.h"
#include "lighting/wave_planes.h"
#include "model/rgb.h"

namespace kelvoran::lighting {

// What the preview shows: the lighting panel's effect settings.
struct PreviewInput {
  int effect = 0;
  int direction = 0;  // 0 runs the other way; anything else forward
  bool multicolour = false;
  model::Rgb colour{};
};

struct PreviewFrame {
  enum class Kind {
    kPaint,  // colours below; keys without one keep what they show
    kClear,  // no animation: every key loses its colour
    kKeep,   // per-key colours: the preview leaves the keys alone
  };
  Kind kind = Kind::kKeep;
  std::array<std::optional<model::Rgb>, kKeyNumberCount> colours{};
};

// Random numbers for the sparkling effects; injected so tests repeat.
using RandomSource = std::function<uint32_t()>;

class PreviewEngine {
 public:
  explicit PreviewEngine(RandomSource random);

  // The effect changed: the next frame starts the shared animations afresh.
  // Effects 1..5, 11 and 12 continue where they were.
  void Restart() { restarted_ = false; }
  // Restart asked for and not yet done by a frame.
  bool RestartPending() const { return !restarted_; }
  // The stage of the scripted show (0..4), for tests.
  int ShowStage() const { return show_stage_; }
  const PreviewFrame& Advance(const PreviewInput& input);

 private:
  struct Glow {
    std::array<uint8_t, kKeyNumberCount> brightness{};
    std::array<uint8_t, kKeyNumberCount> colour_index{};
  };

  void ResetSharedState();
  void Paint(uint8_t key_number, model::Rgb colour);
  void PaintColumn(int column, model::Rgb colour);
  void PaintRow(int row, model::Rgb colour);
  void PaintRing(size_t ring, model::Rgb colour);
  void PaintSnake(model::Rgb colour);

  void ColumnWave(const PreviewInput& in);    // 1
  void ColumnPulse(const PreviewInput& in);   // 2
  void SnakeWave(const PreviewInput& in);     // 3
  void WholeCycle(const PreviewInput& in);    // 4
  void Breathing(const PreviewInput& in);     // 5
  void StaticRings(const PreviewInput& in);   // 6
  void Twinkle(const PreviewInput& in);       // 10
  void HueCycle();                            // 11
  void RowCycle(const PreviewInput& in);      // 12
  void Ripple(const PreviewInput& in);        // 13
  void Show(const PreviewInput& in);          // 14
  void Rain(const PreviewInput& in);          // 15
  void CornerRipple(const PreviewInput& in);  // 16
  void RingCycle(const PreviewInput& in);     // 18

  uint8_t RandomColourIndex();
  void Light(Glow& glow, uint8_t key_number, bool multicolour);
  void LightWaveCells(Glow& glow, const WaveGroup& waves, bool multicolour);
  void DecayAndPaint(Glow& glow, DecayTable table, const PreviewInput& in);

  RandomSource random_;
  PreviewFrame frame_;
  bool restarted_ = false;

  std::array<int, 13> phase_{};  // by effect number, for 1..5 and 12
  uint8_t position_ = 0;         // shared by effects 14, 15 and 18
  int show_stage_ = 0;
  uint8_t show_colour_ = 0;
  int twinkle_draw_ = 0;
  std::array<int, kSnakeLength> hue_{};
  bool ripple_started_ = false;

  Glow twinkle_rain_glow_;
  Glow ripple_glow_;
  Glow show_glow_;
  Glow corner_glow_;
  WaveGroup shared_waves_;
  WaveGroup ripple_waves_;
  WaveGroup show_waves_;
  WaveGroup corner_waves_;
};

}  // namespace kelvoran::lighting
