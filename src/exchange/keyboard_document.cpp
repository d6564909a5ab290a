// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/keyboard_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "model/assignment_text.h"
#include "model/keyboard_operations.h"
#include "model/lighting_words.h"
#include "model/macro_editing.h"
#include "model/word_errors.h"
#include "text/unicode.h"

namespace kelvoran::exchange {
namespace {

// Insertion order is the file's order: deterministic output, and refusals
// name the first fault as it reads.
using Json = nlohmann::ordered_json;

// Counted in UTF-8 bytes, not code points: ReadColourSet compares it with the name's std::string
// size.
constexpr size_t kMaxSetNameBytes = 259;  // what a colour-set file line keeps

// ---- Writing ----

std::string HexColour(uint8_t red, uint8_t green, uint8_t blue) {
  // Each byte becomes two lowercase hex digits, high nibble first: (200, 16, 255) is 0xC8, 0x10,
  // 0xFF and gives "#c810ff", which Colour reads back.
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text = "#";
  for (uint8_t byte : {red, green, blue}) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// The same text for a model colour, so every colour in the document is written one way.
std::string HexColour(model::Rgb colour) {
  return HexColour(colour.red, colour.green, colour.blue);
}

// Brightness, speed and effect go out as numbers; the direction is named by a function that is
// also given the effect, and the preset is named by a word. ReadLighting requires all eight fields
// back and undoes each mapping.
Json LightingJson(const ProfileLighting& lighting) {
  Json json = Json::object();
  json["effect"] = lighting.effect;
  json["brightness"] = lighting.brightness;
  json["speed"] = lighting.speed;
  json["direction"] = model::DirectionName(lighting.effect, lighting.direction);
  json["multicolour"] = lighting.multicolour;
  json["colour"] = HexColour(lighting.colour);
  // Stored zero-based, written one-based: a stored 0 is written 1, and ReadLighting subtracts the
  // 1 again.
  json["rate"] = lighting.rate + 1;
  json["preset"] = model::PresetName(lighting.preset);
  return json;
}

// One object per set in the contents' order, then the selected set one-based. ReadColourSets
// requires exactly as many sets as it holds, so the export writes all of them.
Json ColourSetsJson(const model::ColourSetFileContents& contents) {
  Json sets = Json::array();
  for (const model::ColourSetContents& set : contents.sets) {
    Json json = Json::object();
    json["name"] = set.name;
    // Any tool value other than 1 is written as paint; reading maps base to 1 and paint to 0.
    json["tool"] = set.tools.tool == 1 ? "base" : "paint";
    json["base"] = HexColour(set.tools.base_colour);
    json["paint"] = HexColour(set.tools.paint_colour);
    // Keys that follow the base colour take it; only painted ones are listed.
    Json keys = Json::object();
    // A key's field name is its decimal index ("0", "17"), which ReadColourSet parses back with
    // from_chars.
    for (size_t key = 0; key < set.keys.size(); ++key) {
      if (!set.keys[key].base)
        keys[std::to_string(key)] = HexColour(set.keys[key].colour);
    }
    json["keys"] = std::move(keys);
    sets.push_back(std::move(json));
  }
  Json json = Json::object();
  // Zero-based in memory, one-based in the file; ReadColourSets subtracts the 1.
  json["selected"] = contents.selected + 1;
  json["sets"] = std::move(sets);
  return json;
}

// Types the words cannot name; they are left out and reported.
bool Expressible(const model::KeyAssignment& record) {
  switch (record.type) {
    case model::AssignmentType::kDisabled:
    case model::AssignmentType::kKey:
    case model::AssignmentType::kPlayMacro:
    case model::AssignmentType::kMedia:
    case model::AssignmentType::kFunction:
      return true;
    // kDefault also lands here, but KeysJson skips default records before asking.
    default:
      return false;
  }
}

// Rows are walked in order, so keys appear in row order. Default records are skipped, because
// reading fills every unnamed row with its default. Records the words cannot name are not written;
// a line such as "profile 2 key F1 (ACTION)" goes into `left_out` instead, with the profile
// one-based.
Json KeysJson(const ProfileContents& profile, std::vector<std::string>& left_out) {
  Json keys = Json::object();
  for (uint16_t row = 0; row < model::kRecordsPerProfile; ++row) {
    const model::KeyAssignment& record = profile.records[row];
    if (record.type == model::AssignmentType::kDefault)
      continue;
    const std::string key = model::KeyToken(model::RowToKeyCode(row));
    const std::string action = model::FormatAssignmentAction(record);
    if (!Expressible(record)) {
      left_out.push_back("profile " + std::to_string(profile.profile + 1) + " key " + key + " (" +
                         action + ")");
      continue;
    }
    keys[key] = action;
  }
  return keys;
}

// Each action becomes its own string, because ReadMacro parses exactly one action per string and
// refuses commas. The name is converted from UTF-16 to UTF-8.
Json MacroJson(const model::Macro& macro) {
  Json json = Json::object();
  json["id"] = macro.Id();
  json["name"] = text::Utf16ToUtf8(macro.Name());
  json["cycles"] = macro.CycleCount();
  Json actions = Json::array();
  for (const model::MacroAction& action : macro.Actions())
    actions.push_back(model::FormatMacroAction(action));
  json["actions"] = std::move(actions);
  return json;
}

// ---- Reading ----

// The first fault found; thrown to the top of ReadDocument.
struct Refusal {
  // A JSON pointer to the faulting value; "" stands for the whole document.
  std::string place;
  std::string message;
};

// JSON pointer escaping: "~" becomes "~0" and "/" becomes "~1", so a key "a/b" is written "a~1b".
// Working one character at a time means an escape is never escaped twice.
std::string EscapePointer(std::string_view token) {
  std::string escaped;
  for (char c : token) {
    if (c == '~')
      escaped += "~0";
    else if (c == '/')
      escaped += "~1";
    else
      escaped += c;
  }
  return escaped;
}

// Starting from "" gives "/format"; Child("/profiles/0/keys", "a/b") gives
// "/profiles/0/keys/a~1b".
std::string Child(const std::string& place, std::string_view token) {
  return place + "/" + EscapePointer(token);
}

// Array indexes are digits only and need no escaping.
std::string Child(const std::string& place, size_t index) {
  return place + "/" + std::to_string(index);
}

// Never returns, so callers go on using a value right after its check, with no else branch.
[[noreturn]] void Refuse(std::string place, std::string message) {
  throw Refusal{std::move(place), std::move(message)};
}

// No escaping here; Shown later escapes control characters and cuts long text when the refusal
// becomes a DocumentError.
std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Returns its argument so a check can be chained, as in RequireObject(Field(...)).items().
const Json& RequireObject(const Json& json, const std::string& place) {
  if (!json.is_object())
    Refuse(place, "must be an object");
  return json;
}

const Json& RequireArray(const Json& json, const std::string& place) {
  if (!json.is_array())
    Refuse(place, "must be an array");
  return json;
}

// Refuses fields besides `allowed`: a misspelt field would otherwise be
// ignored.
void CheckFields(const Json& object, const std::string& place,
                 std::initializer_list<std::string_view> allowed) {
  // The document keeps the file's field order, so the first unknown field in the file is named.
  // Only extra fields are refused here; Field refuses missing ones.
  for (const auto& item : object.items()) {
    bool known = false;
    for (std::string_view name : allowed)
      known = known || item.key() == name;
    if (!known)
      Refuse(Child(place, item.key()), "unknown field");
  }
}

// A missing field is placed at the pointer it should have had, such as
// "/profiles/0/lighting/speed".
const Json& Field(const Json& object, const std::string& place, std::string_view name) {
  const auto found = object.find(name);
  if (found == object.end())
    Refuse(Child(place, name), "missing");
  return *found;
}

// Range(0, 4) gives "must be from 0 to 4".
std::string Range(int min, int max) {
  return "must be from " + std::to_string(min) + " to " + std::to_string(max);
}

// A whole number that 64 bits cannot hold: the parser keeps one past 2^63 as
// unsigned and one past 2^64 as a floating-point number.
bool BeyondInt64(const Json& json) {
  // A whole float of magnitude 2^63 or more counts as beyond; 2.5 does not, and it falls through
  // to "must be a whole number" in IntegerIn.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (json.is_number_unsigned())
    return json.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!json.is_number_float())
    return false;
  const double value = json.get<double>();
  return std::isfinite(value) && std::trunc(value) == value &&
         (value >= kTwoTo63 || value <= -kTwoTo63);
}

// The out-of-range test comes before the whole-number test; otherwise a huge whole number kept as
// a float would be called "not a whole number". An unsigned value up to INT64_MAX passes
// is_number_integer and reads as int64_t. Example: effect 300 against 1..255 gives "must be from 1
// to 255, not 300".
int IntegerIn(const Json& json, const std::string& place, int min, int max) {
  if (BeyondInt64(json))
    Refuse(place, json.dump() + " is out of range: " + Range(min, max));
  if (!json.is_number_integer())
    Refuse(place, "must be a whole number");
  const int64_t value = json.get<int64_t>();
  if (value < min || value > max)
    Refuse(place, Range(min, max) + ", not " + std::to_string(value));
  // The value lies within [min, max], both ints, so the narrowing keeps it unchanged.
  return static_cast<int>(value);
}

const std::string& String(const Json& json, const std::string& place) {
  if (!json.is_string())
    Refuse(place, "must be a string");
  // The reference points into the parsed document and stays valid while the document lives.
  return json.get_ref<const std::string&>();
}

bool Boolean(const Json& json, const std::string& place) {
  if (!json.is_boolean())
    Refuse(place, "must be true or false");
  return json.get<bool>();
}

// Both cases are accepted, though the writer only produces lowercase.
std::optional<uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f')
    return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// Exactly "#" and six hex digits: "#C810FF" gives (200, 16, 255); "#c810f" and "c810ff0" are
// refused. The size test runs before any indexing, and the loop stops at the first bad digit.
model::Rgb Colour(const Json& json, const std::string& place) {
  const std::string& text = String(json, place);
  std::array<uint8_t, 3> bytes{};
  bool ok = text.size() == 7 && text[0] == '#';
  for (size_t i = 0; ok && i < bytes.size(); ++i) {
    const auto high = HexDigit(text[1 + 2 * i]);
    const auto low = HexDigit(text[2 + 2 * i]);
    ok = high && low;
    if (ok)
      bytes[i] = static_cast<uint8_t>(*high << 4 | *low);
  }
  if (!ok)
    Refuse(place, "a colour is written \"#rrggbb\", not " + Quoted(text));
  return model::Rgb{bytes[0], bytes[1], bytes[2]};
}

// All eight fields are required. The effect is checked twice: first against 1..255, which makes
// the byte cast exact, then against the slots the keyboard offers.
ProfileLighting ReadLighting(const Json& json, const std::string& place,
                             const KeyboardLimits& limits) {
  RequireObject(json, place);
  CheckFields(
      json, place,
      {"effect", "brightness", "speed", "direction", "multicolour", "colour", "rate", "preset"});
  ProfileLighting lighting;
  const std::string effect_place = Child(place, "effect");
  lighting.effect = IntegerIn(Field(json, place, "effect"), effect_place, 1, 255);
  if (!model::OffersEffect(limits.effect_slots, static_cast<uint8_t>(lighting.effect)))
    Refuse(effect_place, "the keyboard does not offer effect " + std::to_string(lighting.effect));
  lighting.brightness =
      IntegerIn(Field(json, place, "brightness"), Child(place, "brightness"), 0, 4);
  lighting.speed =
      IntegerIn(Field(json, place, "speed"), Child(place, "speed"), 0, model::kSpeedSliderMax);
  const std::string direction_place = Child(place, "direction");
  const std::string& direction = String(Field(json, place, "direction"), direction_place);
  const auto direction_byte = model::ParseDirectionName(direction);
  if (!direction_byte) {
    Refuse(direction_place, "must be left, right, up, down, out or in, not " + Quoted(direction));
  }
  lighting.direction = *direction_byte;
  lighting.multicolour = Boolean(Field(json, place, "multicolour"), Child(place, "multicolour"));
  lighting.colour = Colour(Field(json, place, "colour"), Child(place, "colour"));
  lighting.rate =
      IntegerIn(Field(json, place, "rate"), Child(place, "rate"), 1, model::kMaxReportRate + 1) - 1;
  const std::string preset_place = Child(place, "preset");
  const std::string& preset = String(Field(json, place, "preset"), preset_place);
  const auto preset_number = model::ParsePresetName(preset);
  if (!preset_number)
    Refuse(preset_place, "must be red, yellow, green or blue, not " + Quoted(preset));
  lighting.preset = *preset_number;
  return lighting;
}

// Unlisted keys follow the base colour, the form ColourSetsJson writes. Key fields are decimal
// numbers in range. "07" and "7" both name key 7, and the later one wins, since the duplicate
// finder only compares field names as text.
model::ColourSetContents ReadColourSet(const Json& json, const std::string& place) {
  RequireObject(json, place);
  CheckFields(json, place, {"name", "tool", "base", "paint", "keys"});
  model::ColourSetContents set;
  const std::string name_place = Child(place, "name");
  set.name = String(Field(json, place, "name"), name_place);
  // This limit is in bytes, so a name of multi-byte characters holds fewer than 259 characters.
  if (set.name.size() > kMaxSetNameBytes)
    Refuse(name_place, "a set name holds at most " + std::to_string(kMaxSetNameBytes) + " bytes");
  if (text::HoldsControlCharacter(text::Utf8ToUtf16(set.name)))
    Refuse(name_place, "a set name must not hold control characters");
  const std::string tool_place = Child(place, "tool");
  const std::string& tool = String(Field(json, place, "tool"), tool_place);
  if (tool != "paint" && tool != "base")
    Refuse(tool_place, "must be paint or base, not " + Quoted(tool));
  set.tools.tool = tool == "base" ? 1 : 0;
  set.tools.base_colour = Colour(Field(json, place, "base"), Child(place, "base"));
  set.tools.paint_colour = Colour(Field(json, place, "paint"), Child(place, "paint"));
  // This fill must come before the listed keys are read: it gives every unlisted key the base
  // colour with base=true, and listed keys overwrite it with base=false.
  for (model::KeyColourEntry& entry : set.keys)
    entry = model::KeyColourEntry{set.tools.base_colour, true};
  const std::string keys_place = Child(place, "keys");
  for (const auto& item : RequireObject(Field(json, place, "keys"), keys_place).items()) {
    const std::string key_place = Child(keys_place, item.key());
    int number = -1;
    const std::string& word = item.key();
    // A sign, stray text or overflow makes from_chars fail or stop early; "-1" parses and is
    // caught by the number < 0 test.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || number < 0 ||
        number >= model::kColourSetFileKeyCount) {
      Refuse(key_place,
             "a key number is 0 to " + std::to_string(model::kColourSetFileKeyCount - 1));
    }
    set.keys[static_cast<size_t>(number)] =
        model::KeyColourEntry{Colour(item.value(), key_place), false};
  }
  return set;
}

// `selected` is one-based in the file (1..kColourSetCount) and zero-based in memory. The sets
// array must have as many entries as a default-built ColourSetFileContents holds.
model::ColourSetFileContents ReadColourSets(const Json& json, const std::string& place) {
  RequireObject(json, place);
  CheckFields(json, place, {"selected", "sets"});
  model::ColourSetFileContents contents;
  contents.selected = IntegerIn(Field(json, place, "selected"), Child(place, "selected"), 1,
                                model::kColourSetCount) -
                      1;
  const std::string sets_place = Child(place, "sets");
  const Json& sets = RequireArray(Field(json, place, "sets"), sets_place);
  if (sets.size() != contents.sets.size())
    Refuse(sets_place, "must hold " + std::to_string(contents.sets.size()) + " sets");
  for (size_t i = 0; i < sets.size(); ++i)
    contents.sets[i] = ReadColourSet(sets[i], Child(sets_place, i));
  return contents;
}

// Each row gets its key's own default, the state of any key the document does not name.
model::ProfileAssignments DefaultRecords() {
  model::ProfileAssignments records{};
  for (uint16_t row = 0; row < model::kRecordsPerProfile; ++row)
    records[row] = model::DefaultAssignment(row);
  return records;
}

// The keys of one profile, read against the document's macros. Cycle counts
// given with an assignment ("macro:NAME:3") change the macro, as assign does.
model::ProfileAssignments ReadKeys(const Json& json, const std::string& place,
                                   model::MacroList& macros, const model::TextLookup& lookup) {
  // No CheckFields here: every field is a key word, resolved through the lookup.
  RequireObject(json, place);
  model::ProfileAssignments records = DefaultRecords();
  std::set<uint16_t> named;
  for (const auto& item : json.items()) {
    const std::string key_place = Child(place, item.key());
    const auto code = model::ResolveKeyName(item.key(), lookup);
    if (!code)
      Refuse(key_place, "unknown key word " + Quoted(item.key()));
    if (!model::IsAssignableKey(*code))
      Refuse(key_place, Quoted(item.key()) + " is not a key whose function can be changed");
    const uint16_t row = *model::KeyCodeToRow(*code);
    // Literal repeats are caught during parsing; this catches different words that resolve to the
    // same row.
    if (!named.insert(row).second)
      Refuse(key_place, "the key is named twice");
    const std::string& action = String(item.value(), key_place);
    const model::AssignmentParse parsed = model::ParseAssignmentAction(action, row, macros, lookup);
    if (!parsed.ok())
      Refuse(key_place, model::DescribeAssignmentError(parsed));
    records[row] = parsed.record;
    // The macro list is changed in place, so a cycle count set here is seen by later keys and
    // later profiles. The index is bounds-checked first.
    if (parsed.macro_cycles && parsed.macro_index && *parsed.macro_index < macros.size())
      macros[*parsed.macro_index].SetCycleCount(*parsed.macro_cycles);
  }
  return records;
}

// `macros` holds the entries already read, so the id and name checks depend on position. The macro
// is built only after every field passes.
model::Macro ReadMacro(const Json& json, const std::string& place, const model::MacroList& macros,
                       const text::Texts& texts, const model::TextLookup& lookup) {
  RequireObject(json, place);
  CheckFields(json, place, {"id", "name", "cycles", "actions"});
  // The keyboard numbers its macros by their place in the list.
  const int expected_id = static_cast<int>(macros.size()) + 1;
  const std::string id_place = Child(place, "id");
  // The range check comes first, then the position: the third macro in the list must have id 3.
  if (IntegerIn(Field(json, place, "id"), id_place, 1, static_cast<int>(model::kMaxMacros)) !=
      expected_id) {
    Refuse(id_place, "must be " + std::to_string(expected_id) + ", the macro's place in the list");
  }
  const std::string name_place = Child(place, "name");
  const std::string& name = String(Field(json, place, "name"), name_place);
  const std::u16string units = text::Utf8ToUtf16(name);
  if (const auto error = model::CheckMacroName(macros, units);
      error != model::MacroNameError::kNone)
    Refuse(name_place, model::DescribeMacroNameError(error, name));
  const int cycles = IntegerIn(Field(json, place, "cycles"), Child(place, "cycles"),
                               model::kMinCycleCount, model::kMaxCycleCount);
  const std::string actions_place = Child(place, "actions");
  const Json& words = RequireArray(Field(json, place, "actions"), actions_place);
  // The count is checked before any string is parsed, so an oversized list costs no parsing.
  if (words.size() > model::kMaxMacroActions) {
    Refuse(actions_place,
           "a macro holds at most " + std::to_string(model::kMaxMacroActions) + " actions");
  }
  std::vector<model::MacroAction> actions;
  actions.reserve(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string action_place = Child(actions_place, i);
    const std::string& word = String(words[i], action_place);
    // One action per string: a comma would smuggle in a second one.
    if (word.find(',') != std::string::npos)
      Refuse(action_place, "one action per string, written KEY down|up [DELAY_MS]");
    // Bounded by what the keyboard stores, not by what may be typed: a
    // keyboard set by another program exports delays up to that.
    const model::MacroActionsParse parsed =
        model::ParseMacroActions(word, lookup, model::kMaxDeviceDelayMs);
    if (!parsed.ok()) {
      // The parse counts within this one string; the place says which it is.
      std::string message = model::DescribeMacroActionsError(parsed, texts);
      // Example: "action 1: MESSAGE" at /macros/0/actions/4 is shown as "MESSAGE" at that place.
      if (message.starts_with("action 1: "))
        message.erase(0, std::string_view("action 1: ").size());
      Refuse(action_place, message);
    }
    // Only the first parsed action of the string is kept.
    actions.push_back(parsed.actions.front());
  }
  model::Macro macro;
  macro.SetName(units);
  macro.SetId(static_cast<uint16_t>(expected_id));
  macro.SetCycleCount(static_cast<uint8_t>(cycles));
  macro.SetActions(actions);
  return macro;
}

// The count is checked before any macro is read; each macro is then read against the list built so
// far.
model::MacroList ReadMacros(const Json& json, const std::string& place, const text::Texts& texts,
                            const model::TextLookup& lookup) {
  RequireArray(json, place);
  if (json.size() > model::kMaxMacros)
    Refuse(place, "at most " + std::to_string(model::kMaxMacros) + " macros");
  model::MacroList macros;
  for (size_t i = 0; i < json.size(); ++i)
    macros.push_back(ReadMacro(json[i], Child(place, i), macros, texts, lookup));
  return macros;
}

void CheckMacroRoom(const model::MacroList& macros, const std::string& place,
                    const KeyboardLimits& limits) {
  // Only a kTooLong plan refuses; every other plan passes. The message gives the size without
  // names.
  if (model::PlanMacroArea(macros, limits.macro_capacity) != model::MacroAreaPlan::kTooLong)
    return;
  Refuse(place, "the macros take " + std::to_string(model::MacroAreaSizes(macros).without_names) +
                    " bytes even without their names; the keyboard holds " +
                    std::to_string(limits.macro_capacity));
}

// The file's profile 1..kProfileCount is stored zero-based. `seen` is shared by all profiles of
// the document to catch repeats. Absent lighting or colour sets stay empty, so the keyboard's own
// stay; absent keys become all defaults.
ProfileContents ReadProfile(const Json& json, const std::string& place, model::MacroList& macros,
                            const KeyboardLimits& limits, const model::TextLookup& lookup,
                            std::set<int>& seen) {
  RequireObject(json, place);
  CheckFields(json, place, {"profile", "lighting", "colour_sets", "keys"});
  ProfileContents profile;
  const std::string number_place = Child(place, "profile");
  profile.profile =
      IntegerIn(Field(json, place, "profile"), number_place, 1, model::kProfileCount) - 1;
  if (!seen.insert(profile.profile).second)
    Refuse(number_place, "profile " + std::to_string(profile.profile + 1) + " is given twice");
  if (const auto lighting = json.find("lighting"); lighting != json.end())
    profile.lighting = ReadLighting(*lighting, Child(place, "lighting"), limits);
  if (const auto sets = json.find("colour_sets"); sets != json.end())
    profile.colour_sets = ReadColourSets(*sets, Child(place, "colour_sets"));
  if (const auto keys = json.find("keys"); keys != json.end())
    profile.records = ReadKeys(*keys, Child(place, "keys"), macros, lookup);
  else
    profile.records = DefaultRecords();
  return profile;
}

KeyboardContents ReadContents(const Json& document, const KeyboardLimits& limits,
                              const text::Texts& texts, const model::TextLookup& lookup) {
  RequireObject(document, "");
  CheckFields(document, "", {"format", "version", "profiles", "macros"});
  // The format is checked before the version, and both before any content is read.
  if (String(Field(document, "", "format"), "/format") != kFormatName)
    Refuse("/format", "must be " + Quoted(kFormatName));
  const Json& version = Field(document, "", "version");
  if (BeyondInt64(version))
    Refuse("/version", version.dump() + " is out of range: this program reads version " +
                           std::to_string(kFormatVersion));
  // Example: version 2 is refused as "this program reads version 1, not 2"; an object is named by
  // its type name alone.
  if (!version.is_number_integer() || version.get<int64_t>() != kFormatVersion) {
    // Anything but a number or a short string is named by its kind: the
    // value itself could be a whole nested document.
    const bool short_value =
        version.is_number() ||
        (version.is_string() && version.get_ref<const std::string&>().size() <= 32);
    Refuse("/version",
           "this program reads version " + std::to_string(kFormatVersion) + ", not " +
               (short_value ? version.dump() : std::string("a ") + version.type_name()));
  }
  KeyboardContents contents;
  // Keys name macros, so the macros are read first (and written first).
  contents.macros = ReadMacros(Field(document, "", "macros"), "/macros", texts, lookup);
  // Room is checked after all macros are read and before any profile.
  CheckMacroRoom(contents.macros, "/macros", limits);
  const Json& profiles = RequireArray(Field(document, "", "profiles"), "/profiles");
  std::set<int> seen;
  // A profile's place is its index in the file, even though profiles are sorted by number
  // afterwards.
  for (size_t i = 0; i < profiles.size(); ++i) {
    contents.profiles.push_back(
        ReadProfile(profiles[i], Child("/profiles", i), contents.macros, limits, lookup, seen));
  }
  // Profiles end in ascending number whatever the file order; `seen` makes each number appear at
  // most once.
  std::sort(
      contents.profiles.begin(), contents.profiles.end(),
      [](const ProfileContents& a, const ProfileContents& b) { return a.profile < b.profile; });
  return contents;
}

// The first field named twice in one object: the parser would keep one of
// them silently. Follows the parser's events to know the field's place.
class DuplicateFinder {
 public:
  // Always returns true, so the parser keeps every value; only the first duplicate is recorded.
  bool operator()(int /*depth*/, nlohmann::json::parse_event_t event, Json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        // Each object or array opens a frame with index 0 and no key yet.
        frames_.push_back(Frame{event == Event::array_start, 0, {}, {}});
        break;
      case Event::key:
        if (!frames_.empty() && parsed.is_string()) {
          Frame& frame = frames_.back();
          frame.key = parsed.get<std::string>();
          // Place runs after the key is set, so the pointer ends at the repeated field: two "ESC"
          // fields in the first profile's keys give "/profiles/0/keys/ESC".
          if (!frame.keys.insert(frame.key).second && !duplicate_)
            duplicate_ = Place();
        }
        break;
      case Event::object_end:
      case Event::array_end:
        if (!frames_.empty())
          frames_.pop_back();
        // The pop runs first, so the finished container advances the index of the array around it.
        ElementDone();
        break;
      case Event::value:
        ElementDone();
        break;
    }
    return true;
  }

  const std::optional<std::string>& Duplicate() const { return duplicate_; }

  // Where the parser is: the field or element being read.
  std::string Place() const {
    // Walks from the outermost frame in; array frames add their index, object frames their current
    // key.
    std::string place;
    for (const Frame& frame : frames_)
      place = frame.array ? Child(place, frame.index) : Child(place, frame.key);
    return place;
  }

 private:
  struct Frame {
    bool array = false;
    size_t index = 0;  // the element being read
    std::string key;   // the field being read
    std::set<std::string> keys;
  };

  // Only arrays count elements; an object's place is its current key.
  void ElementDone() {
    if (!frames_.empty() && frames_.back().array)
      ++frames_.back().index;
  }

  // Innermost frame last.
  std::vector<Frame> frames_;
  std::optional<std::string> duplicate_;
};

// The library's words without its exception-class prefix.
std::string LibraryWords(const nlohmann::json::exception& error) {
  // "[json.exception.parse_error.101] MESSAGE" becomes "MESSAGE"; any other text is kept whole.
  std::string message = error.what();
  if (const size_t end = message.find("] "); message.starts_with("[json.") && end != message.npos)
    message.erase(0, end + 2);
  return message;
}

// The format nests seven deep (/profiles/N/colour_sets/sets/M/keys); a
// little more is allowed, much more is refused before the parser builds a
// tree of it: four megabytes of "[" would take it most of a gigabyte.
constexpr size_t kMaxNesting = 16;

// Counts brackets outside strings; whatever else is wrong is for the parser
// to find.
std::optional<DocumentError> CheckNesting(std::string_view json) {
  // A backslash marks the next character as escaped, so \" inside a string does not end it. Line
  // and column are one-based, and the column is counted in bytes. The 17th open bracket is
  // reported.
  size_t depth = 0;
  size_t line = 1;
  size_t line_start = 0;
  bool in_string = false;
  bool escaped = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) {
        return DocumentError{"", "not an export file: nested deeper than " +
                                     std::to_string(kMaxNesting) + " levels at line " +
                                     std::to_string(line) + ", column " +
                                     std::to_string(i - line_start + 1)};
      }
    } else if (c == ']' || c == '}') {
      // Clamped at zero so a stray closing bracket does not wrap the unsigned depth; unbalanced
      // brackets are left to the parser.
      depth -= depth > 0 ? 1 : 0;
    }
    // Counted in or out of strings; a raw newline inside a string is for the parser to refuse.
    if (c == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return std::nullopt;
}

// Words and keys from the file are quoted in refusals that reach a terminal
// or a dialog: control characters are shown escaped, and a word of a
// megabyte is cut short.
std::string Shown(std::string_view text) {
  constexpr size_t kMaxShown = 300;  // code points
  // Escaping comes first, so escape sequences count toward the 300 code points, and a cut never
  // splits one.
  std::string shown = text::EscapeControlCharacters(text);
  if (text::CodePointCount(shown) > kMaxShown)
    shown = text::TruncateCodePoints(shown, kMaxShown) + "…";
  return shown;
}

DocumentError Error(std::string_view place, std::string_view message) {
  // The place is shown too, because its keys come from the file.
  return DocumentError{Shown(place), Shown(message)};
}

}  // namespace

ProfileLighting LightingOf(const model::LightingState& state) {
  // The device's speed becomes a slider position; the rate is copied as is.
  return ProfileLighting{
      .effect = state.effect,
      .brightness = state.brightness,
      .speed = model::SliderFromSpeed(state.speed),
      .direction = static_cast<uint8_t>(state.direction),
      .multicolour = state.multicolour,
      .colour = state.colour,
      .rate = state.report_rate,
      .preset = state.preset_colour,
  };
}

ExportedDocument WriteDocument(const KeyboardContents& contents) {
  // The fields come in a fixed order: format, version, macros, profiles. Profiles keep the given
  // order. Lighting and colour sets are written only when present, while keys are always written,
  // even as an empty object, which reads back as all defaults. `left_out` collects entries from
  // every profile.
  ExportedDocument exported;
  Json document = Json::object();
  document["format"] = kFormatName;
  document["version"] = kFormatVersion;
  // Keys name macros: the macros come first, so a file reads in the order it
  // is checked.
  Json macros = Json::array();
  for (const model::Macro& macro : contents.macros)
    macros.push_back(MacroJson(macro));
  document["macros"] = std::move(macros);
  Json profiles = Json::array();
  for (const ProfileContents& profile : contents.profiles) {
    Json json = Json::object();
    json["profile"] = profile.profile + 1;
    if (profile.lighting)
      json["lighting"] = LightingJson(*profile.lighting);
    if (profile.colour_sets)
      json["colour_sets"] = ColourSetsJson(*profile.colour_sets);
    json["keys"] = KeysJson(profile, exported.left_out);
    profiles.push_back(std::move(json));
  }
  document["profiles"] = std::move(profiles);
  // Names come from the keyboard and from files: a broken UTF-8 sequence is
  // replaced rather than failing the export.
  exported.json = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return exported;
}

std::string DocumentError::Describe() const {
  // Example: "/profiles/1/keys/ESC: unknown key word".
  return place.empty() ? message : place + ": " + message;
}

ReadDocumentResult ReadDocument(std::string_view json, const KeyboardLimits& limits,
                                const text::Texts& texts) {
  // A lookup turns a text key into its words for key names and messages. The stages run in order,
  // each returning at its first error: byte size, bracket nesting, parsing with the duplicate
  // finder, duplicate fields, then the field-by-field checks of ReadContents. Each earlier stage
  // keeps a bad file away from costlier later ones.
  const model::TextLookup lookup = [&texts](std::string_view key) { return texts.Text(key); };
  ReadDocumentResult result;
  if (json.size() > kMaxDocumentBytes) {
    result.error = DocumentError{
        "", "the file is larger than " + std::to_string(kMaxDocumentBytes) + " bytes"};
    return result;
  }
  if (auto too_deep = CheckNesting(json)) {
    result.error = std::move(too_deep);
    return result;
  }
  // Every exception of the JSON library ends here as a refusal with its
  // place: callers expect a refusal, and one escaping from here would fail an
  // import without a word.
  Json document;
  // The callback is passed by value, so its state lives in a shared finder; every copy the parser
  // makes updates the same one, which is read after parsing.
  auto duplicates = std::make_shared<DuplicateFinder>();
  try {
    document =
        Json::parse(json.begin(), json.end(),
                    [duplicates](int depth, nlohmann::json::parse_event_t event, Json& parsed) {
                      return (*duplicates)(depth, event, parsed);
                    });
  } catch (const nlohmann::json::parse_error& error) {
    result.error = Error("", "not JSON: " + LibraryWords(error));
    return result;
  } catch (const nlohmann::json::out_of_range&) {
    // A number no double holds ("1e999"), named by its place; the library's
    // message would quote all of it.
    result.error = Error(duplicates->Place(), "the number is out of range");
    return result;
  } catch (const nlohmann::json::exception& error) {
    result.error = Error(duplicates->Place(), "not JSON: " + LibraryWords(error));
    return result;
  }
  // Reached only after a full parse, so a syntax error is reported in place of a duplicate.
  if (duplicates->Duplicate()) {
    result.error = Error(*duplicates->Duplicate(), "given twice");
    return result;
  }
  try {
    result.contents = ReadContents(document, limits, texts, lookup);
  } catch (const Refusal& refusal) {
    result.error = Error(refusal.place, refusal.message);
    // Partly read contents are dropped: contents count only without an error.
    result.contents = {};
  } catch (const nlohmann::json::exception& error) {
    // Other library exceptions thrown while the content is read end here.
    result.error = Error("", "cannot read the file: " + LibraryWords(error));
    result.contents = {};
  }
  return result;
}

}  // namespace kelvoran::exchange
