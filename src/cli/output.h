// SPDX-License-Identifier: GPL-3.0-or-later
// Text and JSON renderings of the commands' results. Text is for people, one
// fact a line; JSON is one object or array per run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/results.h"

namespace kelvoran::cli {

std::string FormatDevices(const std::vector<DeviceEntry>& devices, bool json);
std::string FormatInfo(const InfoResult& info, bool json);
std::string FormatProfile(int profile, bool json);  // 1..3
std::string FormatLighting(const LightingResult& lighting, bool json);
std::string FormatColours(const ColourResult& colours, bool json);
// Lowercase hex pairs, 16 a line; JSON: {"area":..., "size":..., "hex":[lines]}.
std::string FormatHexDump(std::string_view area, std::span<const uint8_t> bytes, bool json);

// The key-assignment and macro commands (output_store.cpp).
std::string FormatKeys(const KeysResult& keys, bool json);
std::string FormatAssignment(const AssignmentEntry& entry, bool json);
std::string FormatMacroList(const std::vector<MacroSummary>& macros, bool json);
std::string FormatMacro(const MacroDetail& macro, bool json);
// A name or word from the keyboard or a file as a line of text shows it:
// control characters, line breaks among them, escaped (\u001b).
std::string ShownName(std::string_view name);

// A one-line report of a change: text as it is, JSON {"result": text}.
std::string FormatDone(const std::string& text, bool json);

std::string HexColour(model::Rgb colour);  // "rrggbb"
std::string Hex4(uint16_t value);          // "320f"

}  // namespace kelvoran::cli
