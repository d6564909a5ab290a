// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output.h"

#include <array>

#include "cli/json_output.h"

namespace kelvoran::cli {
namespace {

constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void AppendHexByte(std::string& out, uint8_t byte) {
  // High nibble first: 0x3f gives "3f".
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Splits the bytes into lines of up to 16 space-separated pairs, and only the last line may be
// shorter. For example, 20 bytes give one line of 16 pairs and one of 4. No bytes give no lines.
std::vector<std::string> HexLines(std::span<const uint8_t> bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size(); start += 16) {
    std::string line;
    for (size_t i = start; i < bytes.size() && i < start + 16; ++i) {
      if (i > start) {
        line += ' ';
      }
      AppendHexByte(line, bytes[i]);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

Json OptionalHex4(const std::optional<uint16_t>& value) {
  // An absent value becomes JSON null; a present one becomes four hex digits.
  return value ? Json(Hex4(*value)) : Json(nullptr);
}

std::string Line(const std::string& name, const std::string& value) {
  // Each text fact is "name: value" on a line of its own.
  return name + ": " + value + "\n";
}

}  // namespace

std::string HexColour(model::Rgb colour) {
  std::string out;
  // Red, green, blue in that order: 255, 0, 16 gives "ff0010".
  AppendHexByte(out, colour.red);
  AppendHexByte(out, colour.green);
  AppendHexByte(out, colour.blue);
  return out;
}

std::string Hex4(uint16_t value) {
  std::string out;
  // High byte first, so 0x320f gives "320f".
  AppendHexByte(out, static_cast<uint8_t>(value >> 8));
  AppendHexByte(out, static_cast<uint8_t>(value));
  return out;
}

std::string FormatDevices(const std::vector<DeviceEntry>& devices, bool json) {
  if (json) {
    Json list = Json::array();
    for (const auto& d : devices) {
      // Ordered JSON keeps these members in the order written here.
      Json entry = {{"path", d.path},
                    {"vendor_id", Hex4(d.vendor_id)},
                    {"product_id", Hex4(d.product_id)},
                    {"usage_page", OptionalHex4(d.usage_page)},
                    {"usage", OptionalHex4(d.usage)},
                    {"can_open", d.can_open}};
      // The error member appears only for an interface that cannot be opened.
      if (!d.can_open) {
        entry["error"] = d.error;
      }
      list.push_back(std::move(entry));
    }
    return JsonText(list);
  }
  // JSON gives an empty array for no devices, while text says so in words.
  if (devices.empty()) {
    return "no matching interfaces\n";
  }
  std::string out;
  for (const auto& d : devices) {
    out += d.path + "  " + Hex4(d.vendor_id) + ":" + Hex4(d.product_id) + "  usage ";
    // An unknown usage page prints "?". A known page with a missing usage prints 0000 in the
    // usage's place.
    out += d.usage_page ? Hex4(*d.usage_page) + ":" + Hex4(d.usage.value_or(0)) : std::string("?");
    // The reason is shown only when the interface cannot be opened.
    out += d.can_open ? "  can open" : "  cannot open (" + d.error + ")";
    out += '\n';
  }
  return out;
}

std::string FormatInfo(const InfoResult& info, bool json) {
  if (json) {
    Json effects = Json::array();
    for (const auto& e : info.effects) {
      effects.push_back({{"number", e.number}, {"name", e.name}});
    }
    return JsonText({{"active_profile", info.active_profile},
                     {"macro_capacity", info.macro_capacity},
                     {"effects", std::move(effects)}});
  }
  // Text output puts one fact per line through Line, and then the effects indented below.
  std::string out = Line("active profile", std::to_string(info.active_profile));
  out += Line("macro capacity", std::to_string(info.macro_capacity) + " bytes");
  out += "effects:\n";
  for (const auto& e : info.effects) {
    out += "  " + std::to_string(e.number) + "  " + e.name + "\n";
  }
  return out;
}

std::string FormatProfile(int profile, bool json) {
  if (json) {
    return JsonText({{"active_profile", profile}});
  }
  // Text output is the bare number, so a script can read it without parsing.
  return std::to_string(profile) + "\n";
}

std::string FormatLighting(const LightingResult& l, bool json) {
  if (json) {
    return JsonText({{"profile", l.profile},
                     {"effect", l.effect.number},
                     {"effect_name", l.effect.name},
                     {"brightness", l.brightness},
                     {"speed", l.speed},
                     {"direction", l.direction},
                     {"multicolour", l.multicolour},
                     {"colour", HexColour(l.colour)},
                     {"rate", l.rate},
                     {"preset", l.preset}});
  }
  std::string out = Line("profile", std::to_string(l.profile));
  // An effect shows as its number with its name in brackets, for example "3 (name)".
  out += Line("effect", std::to_string(l.effect.number) + " (" + l.effect.name + ")");
  out += Line("brightness", std::to_string(l.brightness));
  out += Line("speed", std::to_string(l.speed));
  out += Line("direction", l.direction);
  // The flag reads as on or off in text and as a JSON boolean in JSON.
  out += Line("multicolour", l.multicolour ? "on" : "off");
  out += Line("colour", HexColour(l.colour));
  out += Line("rate", std::to_string(l.rate));
  out += Line("preset", l.preset);
  return out;
}

std::string FormatColours(const ColourResult& c, bool json) {
  if (json) {
    Json keys = Json::array();
    for (const auto& k : c.keys) {
      keys.push_back(
          {{"key", k.key}, {"key_number", k.key_number}, {"colour", HexColour(k.colour)}});
    }
    return JsonText({{"profile", c.profile}, {"set", c.set}, {"keys", std::move(keys)}});
  }
  std::string out = Line("profile", std::to_string(c.profile));
  out += Line("colour set", std::to_string(c.set));
  for (const auto& k : c.keys) {
    // Each key prints as name=rrggbb, the same form the lighting words use for a colour.
    out += k.key + "=" + HexColour(k.colour) + "\n";
  }
  return out;
}

std::string FormatHexDump(std::string_view area, std::span<const uint8_t> bytes, bool json) {
  const auto lines = HexLines(bytes);
  if (json) {
    // The size counts bytes, not lines, and the JSON lines carry no newline.
    return JsonText({{"area", std::string(area)}, {"size", bytes.size()}, {"hex", lines}});
  }
  std::string out;
  for (const auto& line : lines) {
    // Text output ends every hex line with a newline; no bytes give an empty string.
    out += line + "\n";
  }
  return out;
}

}  // namespace kelvoran::cli
