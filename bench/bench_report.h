// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the benchmark programs: a steady clock and the one
// output format, "NAME VALUE UNIT" on a line of its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace kelvoran::bench {

// `./dev bench --quick` (CI) sets KELVORAN_BENCH_QUICK=1: every bench still
// runs each of its paths, so a bench that no longer works fails the check,
// but with few repetitions. Its figures are not worth comparing.
inline bool Quick() {
  const char* quick = std::getenv("KELVORAN_BENCH_QUICK");
  return quick != nullptr && std::strcmp(quick, "1") == 0;
}

// `full` repetitions, or `quick` of them in a quick run.
inline int Runs(int full, int quick) {
  return Quick() ? std::min(full, quick) : full;
}

inline void Report(const char* name, double value, const char* unit) {
  std::printf("%s %.3f %s\n", name, value, unit);
  std::fflush(stdout);
}

// Runs `work` `runs` times and returns the median duration in microseconds; the
// median keeps one slow run (a page fault, the other core busy) from skewing it.
inline double MedianMicros(int runs, const std::function<void()>& work) {
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    auto end = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::nth_element(samples.begin(), samples.begin() + runs / 2, samples.end());
  return samples[static_cast<size_t>(runs / 2)];
}

}  // namespace kelvoran::bench
