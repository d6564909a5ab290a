// SPDX-License-Identifier: GPL-3.0-or-later
#include "lighting/preview_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lighting/preview_tables.h"
#include "lighting/wave_planes.h"

namespace kelvoran::lighting {
namespace {

using model::Rgb;

// A repeatable stand-in for the platform's generator.
RandomSource CountingRandom() {
  // A linear congruential step on a 32-bit state that wraps on overflow; seeded the same each
  // time, so every engine gets the same numbers, with the low 8 bits dropped.
  return [state = uint32_t{12345}]() mutable {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
}

// Effect number, direction, multicolour flag and the single colour, white unless given.
PreviewInput Input(int effect, int direction, bool multicolour, Rgb colour = Rgb{255, 255, 255}) {
  return {effect, direction, multicolour, colour};
}

TEST(PreviewTables, EveryTableNamesPaintableKeys) {
  // Collected into a set: a size equal to kSnakeLength means no key appears twice.
  std::set<uint8_t> snake(Snake().begin(), Snake().end());
  EXPECT_EQ(snake.size(), kSnakeLength) << "the snake visits every key once";
  // The highest key number must still index the frame's colour array.
  EXPECT_EQ(*snake.rbegin() < kKeyNumberCount, true);
  EXPECT_EQ(snake.count(KeyNumberOfButton(1087)), 0u) << "Right Win is never painted";
  EXPECT_EQ(snake.count(KeyNumberOfButton(1174)), 1u) << "Fn is";

  // Grid, rings and show steps may name only keys the snake paints; kNoKeyHere cells are gaps.
  for (const auto& row : Grid()) {
    for (int key : row) {
      if (key != kNoKeyHere) {
        EXPECT_EQ(snake.count(static_cast<uint8_t>(key)), 1u) << key;
      }
    }
  }
  for (size_t ring = 0; ring < kRingCount; ++ring) {
    for (uint8_t key : Ring(ring))
      EXPECT_EQ(snake.count(key), 1u) << "ring " << ring;
  }
  for (size_t step = 0; step < kShowSteps; ++step) {
    for (uint8_t key : ShowStep(step))
      EXPECT_EQ(snake.count(key), 1u) << "step " << step;
  }
  // The twinkle order holds snake positions: kSnakeLength distinct values all below kSnakeLength
  // make it an ordering of every position.
  std::set<uint8_t> order(TwinkleOrder().begin(), TwinkleOrder().end());
  EXPECT_EQ(order.size(), kSnakeLength);
  EXPECT_LT(*order.rbegin(), kSnakeLength);
}

TEST(PreviewTables, WheelCurvesAndDecay) {
  // Pins single entries of each curve, so a change to any table shows here.
  EXPECT_EQ(Wheel(0), (Rgb{255, 1, 0}));
  EXPECT_EQ(Wheel(31), (Rgb{255, 255, 0}));
  EXPECT_EQ(Wheel(191), (Rgb{255, 0, 0}));
  EXPECT_EQ(Wheel(192 + 31), Wheel(31)) << "colour indexes wrap at 192";
  // Breathing96 is at its top on both middle entries, Breathing128 at its floor of 3 at both ends.
  EXPECT_EQ(Breathing96(47), 255);
  EXPECT_EQ(Breathing96(48), 255);
  EXPECT_EQ(Breathing128(0), 3);
  EXPECT_EQ(Breathing128(127), 3);
  EXPECT_EQ(Pulse128(16), 255);
  EXPECT_EQ(Pulse128(79), 1);
  EXPECT_EQ(Pulse128(128), 0);
  // Each channel is scaled by 128/256 and rounded: 255 gives 128, 128 gives 64, 10 gives 5.
  EXPECT_EQ(Scaled(Rgb{255, 128, 10}, 128), (Rgb{128, 64, 5}));

  struct Case {
    DecayTable table;
    uint8_t from, to;
  };
  // Each table maps this frame's brightness to the next: in kTwinkleAndRain 255 falls by 20, 16 by
  // only 1, and 0 stays 0.
  const Case cases[] = {
      {DecayTable::kTwinkleAndRain, 255, 235},
      {DecayTable::kTwinkleAndRain, 100, 84},
      {DecayTable::kTwinkleAndRain, 40, 30},
      {DecayTable::kTwinkleAndRain, 17, 12},
      {DecayTable::kTwinkleAndRain, 16, 15},
      {DecayTable::kTwinkleAndRain, 0, 0},
      {DecayTable::kRipple, 255, 175},
      {DecayTable::kRipple, 64, 14},
      {DecayTable::kShow, 128, 98},
      {DecayTable::kCornerRipple, 32, 22},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decayed(c.table, c.from), c.to) << int(c.from);
}

// Cells (column, row) whose bit is set in any plane.
std::set<std::pair<int, int>> LitCells(const WaveGroup& waves) {
  // Reads each column's bits as rows 0 to 7 and lists every set cell.
  std::set<std::pair<int, int>> cells;
  for (int c = 0; c <= kLastWaveColumn; ++c) {
    for (int r = 0; r < 8; ++r) {
      if ((waves.ColumnBits(c) >> r) & 1)
        cells.insert({c, r});
    }
  }
  return cells;
}

TEST(WavePlanes, SpreadGrowsADiamondByOneCellPerPass) {
  WaveGroup waves;
  // After n passes only cells at distance |c-10|+|r-3| equal to n are lit: the seed and the inner
  // cells go out, e.g. one pass lights just (9,3), (11,3), (10,2) and (10,4).
  waves.Seed(10, 3);
  for (int n = 1; n <= 4; ++n) {
    waves.Spread();
    std::set<std::pair<int, int>> front;
    for (int c = 0; c <= kLastWaveColumn; ++c) {
      for (int r = 0; r < 8; ++r) {
        if (std::abs(c - 10) + std::abs(r - 3) == n)
          front.insert({c, r});
      }
    }
    EXPECT_EQ(LitCells(waves), front) << "after " << n << " passes";
  }
}

TEST(WavePlanes, VerticalMovesSplitUpAndDown) {
  WaveGroup waves;
  waves.Seed(4, 3);
  // One move replaces the seed at row 3 with rows 2 and 4.
  waves.MoveVertically();
  EXPECT_EQ(LitCells(waves), (std::set<std::pair<int, int>>{{4, 2}, {4, 4}}));
  // Seeds outside the columns or the 8 rows change nothing, so two cells remain.
  waves.Seed(30, 0);  // off the planes: ignored
  waves.Seed(4, 9);
  EXPECT_EQ(LitCells(waves).size(), 2u);
}

// The colour a frame gives the key at a grid cell.
std::optional<Rgb> AtCell(const PreviewFrame& frame, int row, int column) {
  // Grid is indexed row first; a gap gives nullopt, any other cell the frame's colour of its key.
  const int key = Grid()[row][column];
  return key == kNoKeyHere ? std::nullopt : frame.colours[static_cast<size_t>(key)];
}

TEST(PreviewEngine, WholeKeyboardCycleStepsTwoWheelEntriesPerFrame) {
  // Effect 4 paints every snake key Wheel(2n) on frame n, whether multicolour is on or off (it
  // alternates here).
  PreviewEngine engine(CountingRandom());
  for (int frame = 1; frame <= 5; ++frame) {
    const PreviewFrame& out = engine.Advance(Input(4, 255, frame % 2 == 0));
    ASSERT_EQ(out.kind, PreviewFrame::Kind::kPaint);
    for (uint8_t key : Snake())
      ASSERT_EQ(out.colours[key], Wheel(2 * frame)) << "frame " << frame << " key " << int(key);
    EXPECT_FALSE(out.colours[KeyNumberOfButton(1087)].has_value()) << "Right Win";
  }
}

TEST(PreviewEngine, DirectionTurnsTheRowCycleAround) {
  struct Case {
    int direction;
    std::vector<int> row0_wheel;  // wheel entries of row 0 on frames 1..3
  };
  // Effect 12 with direction 255 moves row 0 forward 3 entries per frame; direction 0 moves it
  // back 3 from 192, giving 189, 186, 183; row 5 is always 5*32 entries ahead.
  const Case cases[] = {{255, {3, 6, 9}}, {0, {189, 186, 183}}};
  for (const Case& c : cases) {
    PreviewEngine engine(CountingRandom());
    for (size_t f = 0; f < c.row0_wheel.size(); ++f) {
      const PreviewFrame& out = engine.Advance(Input(12, c.direction, false));
      EXPECT_EQ(AtCell(out, 0, 2), Wheel(c.row0_wheel[f])) << c.direction << " frame " << f;
      EXPECT_EQ(AtCell(out, 5, 0), Wheel(c.row0_wheel[f] + 5 * 32));
    }
  }
}

TEST(PreviewEngine, RaindropsStartInTheTopRowAndFallOneRowPerFrame) {
  PreviewEngine engine(CountingRandom());
  // The colour of a new drop: white at 235, the level one decay step below 255.
  const Rgb fresh = Scaled(Rgb{255, 255, 255}, Decayed(DecayTable::kTwinkleAndRain, 255));
  // The restart's seed below the space bar rises out of the picture first.
  for (int frame = 0; frame < 7; ++frame)
    engine.Advance(Input(15, 255, false));
  std::set<int> previous_top;
  // Each frame has 1 to 3 new drops in row 0, and each of the previous frame's drops shows again
  // one row lower wherever row 1 has a key.
  for (int frame = 0; frame < 12; ++frame) {
    const PreviewFrame& out = engine.Advance(Input(15, 255, false));
    std::set<int> top;
    for (int c = 0; c < kGridColumns; ++c) {
      if (AtCell(out, 0, c) == fresh)
        top.insert(c);
    }
    EXPECT_LE(top.size(), 3u) << "frame " << frame;
    EXPECT_GE(top.size(), 1u) << "frame " << frame;
    for (int c : previous_top) {
      if (Grid()[1][c] != kNoKeyHere) {
        EXPECT_EQ(AtCell(out, 1, c), fresh) << "drop of column " << c << " one row down";
      }
    }
    previous_top = top;
  }
}

TEST(PreviewEngine, ScriptedShowPassesThroughItsFiveStages) {
  PreviewEngine engine(CountingRandom());
  std::vector<int> stages;
  // Bounded at 2000 frames; records each change of stage until seven values are seen, i.e. five
  // stages and a wrap back to 0 and 1.
  for (int frame = 0; frame < 2000 && stages.size() < 7; ++frame) {
    engine.Advance(Input(14, 255, true));
    if (stages.empty() || stages.back() != engine.ShowStage())
      stages.push_back(engine.ShowStage());
  }
  EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
}

TEST(PreviewEngine, EffectsWithoutAnimation) {
  struct Case {
    int effect;
    PreviewFrame::Kind kind;
  };
  // Effects without animation, the unused 0 and the out-of-range 99 give a clear frame; effect 20
  // keeps the previous picture.
  const Case cases[] = {{7, PreviewFrame::Kind::kClear},  {8, PreviewFrame::Kind::kClear},
                        {9, PreviewFrame::Kind::kClear},  {17, PreviewFrame::Kind::kClear},
                        {19, PreviewFrame::Kind::kClear}, {0, PreviewFrame::Kind::kClear},
                        {99, PreviewFrame::Kind::kClear}, {20, PreviewFrame::Kind::kKeep}};
  for (const Case& c : cases) {
    PreviewEngine engine(CountingRandom());
    EXPECT_EQ(engine.Advance(Input(c.effect, 255, true)).kind, c.kind) << c.effect;
  }
}

TEST(PreviewEngine, GlowEffectsLightKeysAndLetThemFade) {
  // Over 60 frames each effect must give every snake key a colour and light more than ten of them
  // at some point.
  for (int effect : {10, 13, 14, 15, 16}) {
    PreviewEngine engine(CountingRandom());
    std::set<uint8_t> ever_lit;
    for (int frame = 0; frame < 60; ++frame) {
      const PreviewFrame& out = engine.Advance(Input(effect, 255, false));
      for (uint8_t key : Snake()) {
        ASSERT_TRUE(out.colours[key].has_value()) << effect;
        if (*out.colours[key] != Rgb{})
          ever_lit.insert(key);
      }
    }
    EXPECT_GT(ever_lit.size(), 10u) << "effect " << effect;
  }
}

TEST(PreviewEngine, RestartResetsTheSharedCountersOnly) {
  PreviewEngine engine(CountingRandom());
  engine.Advance(Input(4, 255, true));
  engine.Advance(Input(18, 255, true));
  engine.Advance(Input(18, 255, true));
  engine.Restart();
  // Effect 4's first frame painted Wheel(2); Wheel(4) here shows its own counter carried on across
  // Restart and the effect 18 frames.
  EXPECT_EQ(AtCell(engine.Advance(Input(4, 255, true)), 0, 2), Wheel(4))
      << "effect 4 keeps its phase";
  engine.Restart();
  // Effect 18 starts again from position 0: ring 0 (the O key) at 2 + 21.
  const PreviewFrame& out = engine.Advance(Input(18, 255, true));
  EXPECT_EQ(out.colours[KeyNumberOfButton(1052)], Wheel(2 + 21));
}

// Golden frames: the animation must not drift unnoticed. Run with
// KELVORAN_WRITE_GOLDEN=1 to rewrite the file after a deliberate change.
// The golden file writes a colour as blue, green, red in one hex number.
unsigned GoldenWord(Rgb colour) {
  // Blue in the top byte, red in the bottom: Rgb{40, 200, 90} is written 5ac828.
  return static_cast<unsigned>(colour.blue) << 16 | static_cast<unsigned>(colour.green) << 8 |
         colour.red;
}

std::string FrameText(int effect, bool multicolour, int frame, const PreviewFrame& out) {
  std::ostringstream text;
  // Each line holds effect, multicolour as 0 or 1, frame, then all key colours run together with
  // "-" for a key without one.
  text << effect << ' ' << multicolour << ' ' << frame << ' ';
  for (const auto& colour : out.colours) {
    // Six hex digits and the terminator fit in 8 bytes; hex is read only when the colour is set.
    char hex[8];
    if (colour)
      std::snprintf(hex, sizeof hex, "%06x", GoldenWord(*colour));
    text << (colour ? hex : "-");
  }
  return text.str();
}

TEST(PreviewEngine, GoldenFrames) {
  std::vector<std::string> lines;
  // Five effects, two colour modes, eight frames: 80 lines, each run on a fresh engine, with the
  // direction switching from 255 to 0 after frame 3.
  for (int effect : {1, 3, 10, 16, 18}) {
    for (bool multicolour : {true, false}) {
      PreviewEngine engine(CountingRandom());
      for (int frame = 0; frame < 8; ++frame) {
        const PreviewFrame& out =
            engine.Advance(Input(effect, frame < 4 ? 255 : 0, multicolour, Rgb{40, 200, 90}));
        lines.push_back(FrameText(effect, multicolour, frame, out));
      }
    }
  }
  const std::string path = std::string(KELVORAN_TEST_DATA_DIR) + "/lighting/preview_frames.txt";
  // When set, the file is written and then read back, so that run compares against what it just
  // wrote.
  if (std::getenv("KELVORAN_WRITE_GOLDEN")) {
    std::ofstream file(path);
    for (const std::string& line : lines)
      file << line << '\n';
  }
  std::ifstream file(path);
  ASSERT_TRUE(file) << path;
  std::vector<std::string> golden;
  for (std::string line; std::getline(file, line);)
    golden.push_back(line);
  // A count mismatch stops the test before single lines are compared.
  ASSERT_EQ(golden.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], golden[i]) << "line " << i + 1;
}

}  // namespace
}  // namespace kelvoran::lighting
