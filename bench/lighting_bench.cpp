// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the lighting preview's animation.
//
// preview_frame_us: one frame of the preview engine (the colours of all 126
// key numbers), the median over 500 frames of each animated effect, then the
// median of those per-effect figures. The painter's work on the buttons is
// not included: it depends on how many colours changed.
#include <algorithm>
#include <vector>

#include "bench_report.h"
#include "lighting/preview_engine.h"

namespace kelvoran::lighting {
namespace {

constexpr int kFramesPerEffect = 500;

double FrameMicros(int effect, bool multicolour) {
  PreviewEngine engine([state = uint32_t{1}]() mutable { return state = state * 69069u + 1u; });
  const PreviewInput input{effect, 255, multicolour, model::Rgb{10, 200, 90}};
  return bench::MedianMicros(kFramesPerEffect, [&] { engine.Advance(input); });
}

}  // namespace
}  // namespace kelvoran::lighting

int main() {
  std::vector<double> per_effect;
  for (int effect : {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 18}) {
    for (bool multicolour : {false, true})
      per_effect.push_back(kelvoran::lighting::FrameMicros(effect, multicolour));
  }
  std::nth_element(per_effect.begin(), per_effect.begin() + per_effect.size() / 2,
                   per_effect.end());
  kelvoran::bench::Report("preview_frame_us", per_effect[per_effect.size() / 2], "us");
  return 0;
}
