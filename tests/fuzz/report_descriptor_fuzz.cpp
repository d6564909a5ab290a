// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the report-descriptor parser and, when they parse,
// decodes input reports against the result: the bytes themselves and a
// zeroed report of the declared length.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/input_items.h"
#include "device/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvoran::device;
  const std::span<const uint8_t> bytes(data, size);
  const DescriptorParse parse = ParseReportDescriptor(bytes);
  if (!parse.descriptor) {
    return 0;
  }
  const ReportDescriptor& descriptor = *parse.descriptor;
  std::vector<InputDataItem> items = BuildInputDataItems(descriptor);
  DecodeInputItems(descriptor, bytes, items);
  const std::vector<uint8_t> zeroed(descriptor.input.report_length, 0);
  DecodeInputItems(descriptor, zeroed, items);
  return 0;
}
