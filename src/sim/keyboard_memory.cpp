// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/keyboard_memory.h"

#include <algorithm>

namespace kelvoran::sim {
namespace {

// Every area whose size is fixed, in state file order; the macro area is left out because its
// length follows the capacity.
constexpr size_t kFixedAreasSize = kInfoSize + kParamAreaSize + kMatrixSize * kProfileCount +
                                   kMatrixSize + kColourSetSize * kProfileCount;
constexpr size_t kCrcSize = 4;

// Writes the low byte first: 0x0103 becomes 03 01.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t GetU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

template <typename Range>
void Append(std::vector<uint8_t>& out, const Range& range) {
  out.insert(out.end(), range.begin(), range.end());
}

// Copies the next `out.size()` bytes of `image` at `at` and advances it.
template <typename Range>
void Take(std::span<const uint8_t> image, size_t& at, Range& out) {
  // Does no bounds check; DecodeState calls it only after the image length has matched the
  // expected size exactly.
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
  at += out.size();
}

}  // namespace

KeyboardMemory KeyboardMemory::Factory(uint8_t macro_capacity_units) {
  KeyboardMemory memory;
  memory.info = FactoryDeviceInfo(macro_capacity_units);
  memory.params = FactoryParamArea();
  memory.default_matrix = FactoryKeyMatrix();
  // Each profile's matrix starts as a copy of the default matrix.
  for (size_t profile = 0; profile < kProfileCount; ++profile) {
    std::copy(memory.default_matrix.begin(), memory.default_matrix.end(),
              memory.matrices.begin() + static_cast<std::ptrdiff_t>(profile * kMatrixSize));
  }
  // The macro area spans capacity units × kMacroCapacityUnit bytes, all set to the erased byte, so
  // no macro-area magic is present.
  memory.macros.assign(size_t{macro_capacity_units} * kMacroCapacityUnit, kErasedMacroByte);
  memory.colours = FactoryColours();
  return memory;
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      // Reflected CRC-32 with polynomial 0xEDB88320, a start value of all ones and a final
      // inversion. 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
      // polynomial is XORed in without a branch.
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

size_t MaxStateFileSize() {
  // 255 is the most units the one-byte capacity field can hold, the same cap that DecodeState
  // enforces.
  return kStateHeaderSize + kFixedAreasSize + 255 * kMacroCapacityUnit + kCrcSize;
}

std::vector<uint8_t> EncodeState(const KeyboardMemory& memory) {
  std::vector<uint8_t> out;
  out.reserve(kStateHeaderSize + kFixedAreasSize + memory.macros.size() + kCrcSize);
  Append(out, kStateMagic);
  PutU16(out, kStateVersion);
  PutU16(out, static_cast<uint16_t>(kParamAreaSize));
  // The capacity is taken from info itself, so the header and the information block agree by
  // construction.
  PutU16(out, memory.info[kInfoMacroCapacity]);
  PutU16(out, 0);
  Append(out, memory.info);
  Append(out, memory.params);
  Append(out, memory.matrices);
  Append(out, memory.default_matrix);
  Append(out, memory.colours);
  Append(out, memory.macros);
  // The CRC covers the header and every area, and is appended low byte first.
  uint32_t crc = Crc32(out);
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(crc >> shift));
  }
  return out;
}

bool DecodeState(std::span<const uint8_t> image, KeyboardMemory& memory, std::string& error) {
  // The magic and header length are checked before the fields at bytes 8 to 15 are read.
  if (image.size() < kStateHeaderSize ||
      !std::equal(kStateMagic.begin(), kStateMagic.end(), image.begin())) {
    error = "not a simulated keyboard state file (no \"KVSIMKBD\" header)";
    return false;
  }
  uint16_t version = GetU16(image, 8);
  if (version != kStateVersion) {
    error = "unsupported state file version " + std::to_string(version) + " (expected " +
            std::to_string(kStateVersion) + ")";
    return false;
  }
  uint16_t param_size = GetU16(image, 10);
  uint16_t capacity_units = GetU16(image, 12);
  // The header field is 16 bits wide, but the capacity must also fit the one-byte info field that
  // carries it.
  if (param_size != kParamAreaSize || capacity_units > 255) {
    error = "state file describes another keyboard (parameter area " + std::to_string(param_size) +
            " bytes, macro capacity " + std::to_string(capacity_units) + " units)";
    return false;
  }
  size_t macro_size = size_t{capacity_units} * kMacroCapacityUnit;
  size_t expected = kStateHeaderSize + kFixedAreasSize + macro_size + kCrcSize;
  // The exact length check keeps every later Take inside the image.
  if (image.size() != expected) {
    error = std::string("state file is ") + (image.size() < expected ? "truncated" : "too long") +
            ": " + std::to_string(image.size()) + " bytes, expected " + std::to_string(expected);
    return false;
  }
  size_t body = expected - kCrcSize;
  uint32_t stored_crc = 0;
  for (size_t i = 0; i < kCrcSize; ++i) {
    stored_crc |= uint32_t{image[body + i]} << (8 * i);
  }
  if (Crc32(image.first(body)) != stored_crc) {
    error = "state file is corrupted (checksum mismatch)";
    return false;
  }
  // Parsing goes into a separate object, so memory stays unchanged on every failure, including the
  // consistency checks that follow the parsing.
  KeyboardMemory loaded;
  size_t at = kStateHeaderSize;
  Take(image, at, loaded.info);
  Take(image, at, loaded.params);
  Take(image, at, loaded.matrices);
  Take(image, at, loaded.default_matrix);
  Take(image, at, loaded.colours);
  loaded.macros.resize(macro_size);
  Take(image, at, loaded.macros);
  if (loaded.info[kInfoMacroCapacity] != capacity_units) {
    error = "state file is inconsistent: macro capacity differs from its information block";
    return false;
  }
  // Valid values are 0 to kProfileCount - 1.
  if (loaded.info[kInfoActiveProfile] >= kProfileCount) {
    error = "state file is inconsistent: active profile " +
            std::to_string(loaded.info[kInfoActiveProfile]) + " out of range";
    return false;
  }
  memory = std::move(loaded);
  return true;
}

}  // namespace kelvoran::sim
