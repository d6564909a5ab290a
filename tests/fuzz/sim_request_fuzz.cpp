// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary requests, 64 bytes each, to a fresh simulated keyboard. Any
// request must get a well-formed answer (or none, for the boot loader), the
// keyboard's memory keeps its shape, a refused request changes nothing, and
// a read answers with exactly what the memory holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "sim/simulated_keyboard.h"

namespace {

using kelvoran::sim::Area;
using kelvoran::sim::SimulatedKeyboard;
using Bytes = std::vector<uint8_t>;

constexpr size_t kRequestSize = 64;
constexpr size_t kMaxRequests = 64;  // keeps one input quick
constexpr uint8_t kBootLoader = 0xEE;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The memory a command works on, as the host can see it; nullopt for
// commands without an area (or the information block, whose writes keep
// most of its bytes).
std::optional<Bytes> VisibleArea(const SimulatedKeyboard& keyboard, uint8_t command) {
  switch (command) {
    case 5:
    case 6:
      return keyboard.AreaBytes(Area::kParams);
    case 7:
    case 8: {
      Bytes all;
      for (Area matrix : {Area::kMatrix1, Area::kMatrix2, Area::kMatrix3}) {
        Bytes part = keyboard.AreaBytes(matrix);
        all.insert(all.end(), part.begin(), part.end());
      }
      return all;
    }
    case 9:
    case 10:
      return keyboard.AreaBytes(Area::kMacros);
    case 15:
      return keyboard.AreaBytes(Area::kDefaultMatrix);
    case 16:
    case 17:
      return keyboard.AreaBytes(Area::kColours);
    default:
      return std::nullopt;
  }
}

bool IsWrite(uint8_t command) {
  return command == 4 || command == 6 || command == 8 || command == 10 || command == 17;
}

void CheckAnswerShape(std::span<const uint8_t> request, const kelvoran::sim::Report& answer) {
  Check(answer[0] == kelvoran::device::kCommandReportId);
  Check(std::equal(request.begin() + 3, request.begin() + 7, answer.begin() + 3));
  const uint8_t status = answer[7];
  Check(status == kelvoran::device::kStatusOk || status == kelvoran::device::kStatusOutOfRange ||
        status == kelvoran::device::kStatusRejected);
  const uint16_t checksum = kelvoran::sim::ReportChecksum(answer);
  Check(answer[1] == (checksum & 0xFF) && answer[2] == (checksum >> 8));
}

void CheckOne(SimulatedKeyboard& keyboard, std::span<const uint8_t> request, size_t capacity) {
  const uint8_t command = request.size() > 3 ? request[3] : 0;
  const std::optional<Bytes> before = VisibleArea(keyboard, command);
  const kelvoran::sim::RequestOutcome outcome = keyboard.HandleRequest(request);

  Check(keyboard.MacroCapacity() == capacity);
  Check(keyboard.ActiveProfile() >= 0 && keyboard.ActiveProfile() <= 2);
  const bool boot_loader =
      command == kBootLoader && request.size() > 4 && request[4] == kBootLoader;
  Check(outcome.leaves_bus == boot_loader);
  Check(outcome.answer.has_value() != boot_loader);
  if (!outcome.answer) {
    return;
  }
  kelvoran::sim::Report padded{};
  std::copy(request.begin(), request.end(), padded.begin());
  CheckAnswerShape(padded, *outcome.answer);
  if (!before) {
    return;
  }
  const Bytes after = *VisibleArea(keyboard, command);
  Check(after.size() == before->size());
  const uint8_t status = (*outcome.answer)[7];
  if (status != kelvoran::device::kStatusOk) {
    Check(after == *before);
    return;
  }
  const size_t length = padded[4];
  const size_t offset = padded[5] | (padded[6] << 8);
  const size_t shown = offset < after.size() ? std::min(length, after.size() - offset) : 0;
  const uint8_t* memory = after.data() + offset;
  const uint8_t* carried = IsWrite(command) ? padded.data() + 8 : outcome.answer->data() + 8;
  Check(std::equal(memory, memory + shown, carried));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SimulatedKeyboard keyboard;
  const size_t capacity = keyboard.MacroCapacity();
  std::span<const uint8_t> input(data, size);
  for (size_t i = 0; i < kMaxRequests && !input.empty(); ++i) {
    const size_t take = std::min(kRequestSize, input.size());
    CheckOne(keyboard, input.first(take), capacity);
    input = input.subspan(take);
  }
  return 0;
}
