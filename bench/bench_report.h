// Small helpers shared by the benchmark programs: a steady clock and the one
// output format, "NAME VALUE UNIT" on a line of its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace kelvoran::bench {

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
