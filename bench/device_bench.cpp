// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the device link against the simulated keyboard.
//
// transact_overhead_us: one command round trip (request written, answer read)
// with a keyboard that answers at once: what the host code, the transport
// and the simulated bus cost per exchange, as a median over many runs.
//
// matrix_write_ratio: one key-matrix write of 512 bytes with 1 ms per report
// on the bus, divided by the least time the bus itself allows. The matrix
// moves in 10 requests of at most 56 payload bytes; every request is one
// report from the host and its answer one report back, and the next request
// may only follow the answer. So the bus carries 20 reports one after the
// other, and 20 ms is the physical minimum. A ratio of 1.0 means the host
// adds nothing of its own.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_report.h"
#include "device/command_protocol.h"
#include "device/hid_device.h"
#include "device/keyboard_search.h"
#include "sim/simulated_hid_backend.h"

namespace {

using namespace std::chrono_literals;
using kelvoran::device::CommandProtocol;
using kelvoran::device::CommandResult;
using kelvoran::device::HidDevice;
using kelvoran::device::KeyboardInterface;
using kelvoran::device::kPayloadSize;
using kelvoran::device::SearchKeyboardInterface;
using kelvoran::device::SearchResult;
using kelvoran::sim::SimulatedHidBackend;

constexpr size_t kMatrixBytes = 512;
constexpr std::chrono::microseconds kBusLatency = 1ms;
const int kRoundTripRuns = kelvoran::bench::Runs(20000, 2000);
const int kMatrixWriteRuns = kelvoran::bench::Runs(25, 3);

// The vendor interface of a simulated keyboard, opened and connected.
struct Link {
  SimulatedHidBackend backend;
  HidDevice vendor{backend};
  CommandProtocol protocol{vendor};

  Link() {
    if (SearchKeyboardInterface(vendor, KeyboardInterface::kVendor) != SearchResult::kFound) {
      std::fprintf(stderr, "device_bench: the simulated keyboard was not found\n");
      std::exit(1);
    }
    protocol.SetConnected(true);
  }
};

void Check(CommandResult result, const char* what) {
  if (result != CommandResult::kSuccess) {
    std::fprintf(stderr, "device_bench: %s failed (%d)\n", what, static_cast<int>(result));
    std::exit(1);
  }
}

double TransactOverheadMicros() {
  Link link;
  for (int i = 0; i < 1000; ++i) {
    Check(link.protocol.TestCommand(), "warm-up");
  }
  return kelvoran::bench::MedianMicros(kRoundTripRuns,
                                       [&] { Check(link.protocol.TestCommand(), "test command"); });
}

double MatrixWriteRatio() {
  Link link;
  link.backend.SetLatency(kBusLatency);
  std::vector<uint8_t> matrix(kMatrixBytes);
  for (size_t i = 0; i < matrix.size(); ++i) {
    matrix[i] = static_cast<uint8_t>(i * 13);
  }
  Check(link.protocol.WriteKeyMatrix(0, matrix), "warm-up write");
  const double micros = kelvoran::bench::MedianMicros(kMatrixWriteRuns, [&] {
    Check(link.protocol.WriteKeyMatrix(0, matrix), "key-matrix write");
  });
  const size_t requests = (kMatrixBytes + kPayloadSize - 1) / kPayloadSize;
  const double reports_on_bus = 2.0 * static_cast<double>(requests);  // request and answer
  const double minimum_micros = reports_on_bus * std::chrono::microseconds(kBusLatency).count();
  return micros / minimum_micros;
}

}  // namespace

int main() {
  kelvoran::bench::Report("transact_overhead_us", TransactOverheadMicros(), "us");
  kelvoran::bench::Report("matrix_write_ratio", MatrixWriteRatio(), "ratio");
  return 0;
}
