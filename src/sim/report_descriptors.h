// SPDX-License-Identifier: GPL-3.0-or-later
// The HID report descriptors of the simulated keyboard's three interfaces,
// written byte by byte as the keyboard declares them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvoran::sim {

// Vendor interface: usage page 0xFF1C, usage 0x92; report 4 carries 63 data
// bytes each way, so a report is 64 bytes with its ID.
inline constexpr uint8_t kVendorReportId = 4;
inline constexpr size_t kVendorReportSize = 64;
// Consumer-control interface: usage page 0x0C, usage 0x01; input report 3
// carries one 16-bit array usage (0 = nothing pressed), 3 bytes with its ID.
inline constexpr uint8_t kConsumerReportId = 3;
inline constexpr size_t kConsumerReportSize = 3;
inline constexpr uint16_t kConsumerUsageMax = 0x3FFF;
// Boot keyboard interface (usage page 0x01, usage 0x06), no report IDs: an
// 8-byte input report and a 1-byte LED output report.
inline constexpr size_t kBootKeyboardInputSize = 8;
inline constexpr size_t kBootKeyboardOutputSize = 1;

std::span<const uint8_t> VendorReportDescriptor();
std::span<const uint8_t> ConsumerReportDescriptor();
std::span<const uint8_t> BootKeyboardReportDescriptor();
// The consumer-control and vendor collections declared by one interface, as
// keyboards of this kind do when one USB interface carries both: the
// consumer collection first, then the vendor one; reports 3 and 4 as above.
std::span<const uint8_t> CombinedReportDescriptor();

}  // namespace kelvoran::sim
