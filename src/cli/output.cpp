#include "cli/output.h"

#include <array>

#include "cli/json_writer.h"

namespace kelvoran::cli {
namespace {

constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void AppendHexByte(std::string& out, uint8_t byte) {
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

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

std::string Line(const std::string& name, const std::string& value) {
  return name + ": " + value + "\n";
}

}  // namespace

std::string HexColour(model::RgbWord colour) {
  std::string out;
  AppendHexByte(out, model::RedOf(colour));
  AppendHexByte(out, model::GreenOf(colour));
  AppendHexByte(out, model::BlueOf(colour));
  return out;
}

std::string Hex4(uint16_t value) {
  std::string out;
  AppendHexByte(out, static_cast<uint8_t>(value >> 8));
  AppendHexByte(out, static_cast<uint8_t>(value));
  return out;
}

std::string FormatDevices(const std::vector<DeviceEntry>& devices, bool json) {
  if (json) {
    JsonWriter w;
    w.BeginArray();
    for (const auto& d : devices) {
      w.BeginObject().Key("path").String(d.path);
      w.Key("vendor_id").String(Hex4(d.vendor_id)).Key("product_id").String(Hex4(d.product_id));
      w.Key("usage_page");
      d.usage_page ? w.String(Hex4(*d.usage_page)) : w.Null();
      w.Key("usage");
      d.usage ? w.String(Hex4(*d.usage)) : w.Null();
      w.Key("can_open").Bool(d.can_open);
      if (!d.can_open) {
        w.Key("error").String(d.error);
      }
      w.EndObject();
    }
    w.EndArray();
    return w.Text();
  }
  if (devices.empty()) {
    return "no matching interfaces\n";
  }
  std::string out;
  for (const auto& d : devices) {
    out += d.path + "  " + Hex4(d.vendor_id) + ":" + Hex4(d.product_id) + "  usage ";
    out += d.usage_page ? Hex4(*d.usage_page) + ":" + Hex4(d.usage.value_or(0)) : std::string("?");
    out += d.can_open ? "  can open" : "  cannot open (" + d.error + ")";
    out += '\n';
  }
  return out;
}

std::string FormatInfo(const InfoResult& info, bool json) {
  if (json) {
    JsonWriter w;
    w.BeginObject().Key("active_profile").Number(info.active_profile);
    w.Key("macro_capacity").Number(static_cast<int64_t>(info.macro_capacity));
    w.Key("effects").BeginArray();
    for (const auto& e : info.effects) {
      w.BeginObject().Key("number").Number(e.number).Key("name").String(e.name).EndObject();
    }
    w.EndArray().EndObject();
    return w.Text();
  }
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
    JsonWriter w;
    w.BeginObject().Key("active_profile").Number(profile).EndObject();
    return w.Text();
  }
  return std::to_string(profile) + "\n";
}

std::string FormatLighting(const LightingResult& l, bool json) {
  if (json) {
    JsonWriter w;
    w.BeginObject().Key("profile").Number(l.profile);
    w.Key("effect").Number(l.effect.number).Key("effect_name").String(l.effect.name);
    w.Key("brightness").Number(l.brightness).Key("speed").Number(l.speed);
    w.Key("direction").String(l.direction).Key("multicolour").Bool(l.multicolour);
    w.Key("colour").String(HexColour(l.colour)).Key("rate").Number(l.rate);
    w.Key("preset").String(l.preset).EndObject();
    return w.Text();
  }
  std::string out = Line("profile", std::to_string(l.profile));
  out += Line("effect", std::to_string(l.effect.number) + " (" + l.effect.name + ")");
  out += Line("brightness", std::to_string(l.brightness));
  out += Line("speed", std::to_string(l.speed));
  out += Line("direction", l.direction);
  out += Line("multicolour", l.multicolour ? "on" : "off");
  out += Line("colour", HexColour(l.colour));
  out += Line("rate", std::to_string(l.rate));
  out += Line("preset", l.preset);
  return out;
}

std::string FormatColours(const ColourResult& c, bool json) {
  if (json) {
    JsonWriter w;
    w.BeginObject().Key("profile").Number(c.profile).Key("set").Number(c.set);
    w.Key("keys").BeginArray();
    for (const auto& k : c.keys) {
      w.BeginObject().Key("key").String(k.key).Key("key_number").Number(k.key_number);
      w.Key("colour").String(HexColour(k.colour)).EndObject();
    }
    w.EndArray().EndObject();
    return w.Text();
  }
  std::string out = Line("profile", std::to_string(c.profile));
  out += Line("colour set", std::to_string(c.set));
  for (const auto& k : c.keys) {
    out += k.key + "=" + HexColour(k.colour) + "\n";
  }
  return out;
}

std::string FormatHexDump(std::string_view area, std::span<const uint8_t> bytes, bool json) {
  const auto lines = HexLines(bytes);
  if (json) {
    JsonWriter w;
    w.BeginObject().Key("area").String(area).Key("size").Number(static_cast<int64_t>(bytes.size()));
    w.Key("hex").BeginArray();
    for (const auto& line : lines) {
      w.String(line);
    }
    w.EndArray().EndObject();
    return w.Text();
  }
  std::string out;
  for (const auto& line : lines) {
    out += line + "\n";
  }
  return out;
}

}  // namespace kelvoran::cli
