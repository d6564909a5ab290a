// SPDX-License-Identifier: GPL-3.0-or-later
// The export document: what it looks like, that it reads back to the same
// document, and that every kind of mistake is refused at its place.
#include "exchange/keyboard_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/assignment_text.h"
#include "model/macro_editing.h"
#include "text/settings_store.h"

namespace kelvoran::exchange {
namespace {

// Tests the export document from both ends. Sample builds contents with two macros, four changed
// keys, lighting and one painted colour set. WriteDocument turns them into JSON text plus a list
// of functions it could not name, and ReadDocument parses text back against KeyboardLimits and the
// English texts. The round-trip test requires that writing, reading and writing again give
// identical text. The refusal table makes each bad document from kSmall by one text replacement,
// then checks the JSON-pointer place and message prefix of the first error, and that no contents
// come with it.
text::Texts EnglishTexts() {
  return text::Texts(std::filesystem::path(KELVORAN_SOURCE_DIR) / "data", text::SettingsStore(),
                     0x0409);
}

// Effect slots 1, 12 and 20 are what documents may name: kSmall uses effect 1, Sample uses 12, and
// EffectNotOffered expects 7 to be refused. The default capacity, 32640, is 255 × 128, the figure
// the fuzz target uses too; OverCapacity lowers it to 30.
KeyboardLimits Limits(size_t capacity = 32640) {
  KeyboardLimits limits;
  limits.effect_slots[0] = 1;
  limits.effect_slots[1] = 12;
  limits.effect_slots[2] = 20;
  limits.macro_capacity = capacity;
  return limits;
}

// Resolves a key word to its code and then to its record row, dereferencing both results
// unchecked, so it must only be given words known to exist, such as "ESC" or "G1".
uint16_t Row(std::string_view key) {
  const auto code = model::ResolveKeyName(key, {});
  return *model::KeyCodeToRow(*code);
}

// Fills every row of a profile with its default assignment, so Sample's first profile differs from
// the defaults only in the four keys it sets and the second not at all.
model::ProfileAssignments DefaultRecords() {
  model::ProfileAssignments records{};
  for (uint16_t row = 0; row < model::kRecordsPerProfile; ++row)
    records[row] = model::DefaultAssignment(row);
  return records;
}

// Two profiles with keys, lighting and a painted colour set, and two macros.
KeyboardContents Sample(const text::Texts& texts) {
  // The parsers look words up through this callback, which forwards to the loaded English texts.
  const model::TextLookup lookup = [&texts](std::string_view key) { return texts.Text(key); };
  KeyboardContents contents;
  // The 40000 ms delay stays under the 40950 ms limit that DelayTooLong crosses, so the sample
  // reads back without error.
  const auto copy = model::ParseMacroActions("LCTRL down 10, C down 20, C up, LCTRL up", lookup);
  const auto wave = model::ParseMacroActions("A down 40000, A up", lookup);
  // The second macro is the one "macro:2" gives to G1; its name carries a slash and a non-ASCII
  // letter that the round trip must keep intact, and its cycle count of 3 is checked after
  // reading.
  model::AddMacro(contents.macros, u"Copy", copy.actions, 1);
  model::AddMacro(contents.macros, u"Wave/Ü", wave.actions, 3);

  // Profile index 0 is written as profile 1, as the left-out report "profile 1 key B" shows;
  // lighting and colour sets start empty and are filled below.
  ProfileContents first{.profile = 0,
                        .lighting = std::nullopt,
                        .colour_sets = std::nullopt,
                        .records = DefaultRecords()};
  for (const auto& [key, action] : std::vector<std::pair<std::string, std::string>>{
           {"A", "disabled"}, {"ESC", "key:F1"}, {"G1", "macro:2"}, {"CAPS", "media:3"}}) {
    // Each action is parsed against the row it goes to and the macros added above, so "macro:2"
    // must come after AddMacro; EXPECT is used because ASSERT cannot return from a function that
    // returns a value.
    const auto parsed = model::ParseAssignmentAction(action, Row(key), contents.macros, lookup);
    EXPECT_TRUE(parsed.ok()) << action;
    first.records[Row(key)] = parsed.record;
  }
  // Stored values are not written verbatim: WritesReadableDiffableText expects this lighting as
  // "rate": 4, "preset": "green", "direction": "up" and "colour": "#12abff".
  first.lighting = ProfileLighting{.effect = 12,
                                   .brightness = 4,
                                   .speed = 1,
                                   .direction = model::kDirectionLeft,
                                   .multicolour = false,
                                   .colour = model::Rgb{0x12, 0xab, 0xff},
                                   .rate = 3,
                                   .preset = 2};
  // Set 4 is written as "selected": 5, and key 17's own colour {9, 8, 7} as "#090807" because it
  // is not on the base tool.
  model::ColourSetFileContents sets;
  sets.selected = 4;
  sets.sets[4].name = "Evening";
  sets.sets[4].tools = {1, {1, 2, 3}, {250, 0, 9}};
  sets.sets[4].keys[17] = {{9, 8, 7}, false};
  // Every key still on the base tool is given the set's base colour, so each key's stored colour
  // agrees with its tool before the round-trip test compares colour_sets as a whole.
  for (auto& set : sets.sets) {
    for (auto& key : set.keys) {
      if (key.base)
        key.colour = set.tools.base_colour;
    }
  }
  first.colour_sets = sets;
  contents.profiles.push_back(first);
  // A second profile with index 2 and only default keys checks that an untouched profile survives
  // the round trip with its index.
  contents.profiles.push_back(ProfileContents{.profile = 2,
                                              .lighting = std::nullopt,
                                              .colour_sets = std::nullopt,
                                              .records = DefaultRecords()});
  return contents;
}

TEST(KeyboardDocumentTest, ReadsBackToTheSameDocumentAndContents) {
  const text::Texts texts = EnglishTexts();
  const KeyboardContents sample = Sample(texts);
  const ExportedDocument written = WriteDocument(sample);
  // left_out must be empty because every assignment in the sample has a word; otherwise the reread
  // contents would lack keys the sample has.
  EXPECT_TRUE(written.left_out.empty());

  const ReadDocumentResult read = ReadDocument(written.json, Limits(), texts);
  ASSERT_FALSE(read.error) << read.error->Describe();
  // Writing the read contents must give identical text, so reading keeps everything the writer
  // emits and the output depends only on the contents.
  EXPECT_EQ(WriteDocument(read.contents).json, written.json);
  ASSERT_EQ(read.contents.profiles.size(), 2u);
  EXPECT_EQ(read.contents.profiles[0].records, sample.profiles[0].records);
  EXPECT_EQ(read.contents.profiles[0].lighting, sample.profiles[0].lighting);
  EXPECT_EQ(read.contents.profiles[0].colour_sets, sample.profiles[0].colour_sets);
  EXPECT_EQ(read.contents.profiles[1].profile, 2);
  ASSERT_EQ(read.contents.macros.size(), 2u);
  EXPECT_EQ(read.contents.macros[1].Name(), u"Wave/Ü");
  EXPECT_EQ(read.contents.macros[1].CycleCount(), 3);
  EXPECT_EQ(read.contents.macros[0].Actions(), sample.macros[0].Actions());
}

TEST(KeyboardDocumentTest, WritesReadableDiffableText) {
  const text::Texts texts = EnglishTexts();
  const std::string json = WriteDocument(Sample(texts)).json;
  // rfind at position 0 matches only at the start, making this a starts-with check: format,
  // version and macros must lead in that order with two-space indentation.
  EXPECT_EQ(
      json.rfind("{\n  \"format\": \"kelvoran-keyboard\",\n  \"version\": 1,\n  \"macros\"", 0), 0u)
      << json;
  EXPECT_TRUE(json.ends_with("}\n"));
  // Each fragment is a value as written: macro actions appear one per string, and indexes such as
  // rate and selected are shown one higher than stored.
  for (const std::string line :
       {"\"ESC\": \"key:F1\"", "\"G1\": \"macro:2\"", "\"A\": \"disabled\"", "\"C down 20\"",
        "\"LCTRL up\"", "\"direction\": \"up\"", "\"colour\": \"#12abff\"", "\"rate\": 4",
        "\"preset\": \"green\"", "\"selected\": 5", "\"17\": \"#090807\"", "\"tool\": \"base\""}) {
    EXPECT_NE(json.find(line), std::string::npos) << line;
  }
  // Keys follow the record order: ESC's row comes before A's.
  EXPECT_LT(json.find("\"ESC\""), json.find("\"A\": \"disabled\""));
}

// A launch-program assignment has no action word, so the writer drops that key from the JSON and
// reports it by one-based profile number, key word and type instead.
TEST(KeyboardDocumentTest, LeavesOutAndReportsFunctionsTheWordsCannotName) {
  const text::Texts texts = EnglishTexts();
  KeyboardContents contents = Sample(texts);
  contents.profiles[0].records[Row("B")].type = model::AssignmentType::kLaunchProgram;
  const ExportedDocument written = WriteDocument(contents);
  ASSERT_EQ(written.left_out.size(), 1u);
  EXPECT_EQ(written.left_out[0], "profile 1 key B (launch-program)");
  EXPECT_EQ(written.json.find("launch-program"), std::string::npos);
}

// A small document each refusal case changes in one place.
constexpr std::string_view kSmall = R"({
  "format": "kelvoran-keyboard",
  "version": 1,
  "macros": [
    {"id": 1, "name": "Copy", "cycles": 1, "actions": ["LCTRL down 10", "C down", "C up", "LCTRL up"]}
  ],
  "profiles": [
    {"profile": 1,
     "lighting": {"effect": 1, "brightness": 3, "speed": 2, "direction": "right",
                  "multicolour": true, "colour": "#ffffff", "rate": 1, "preset": "red"},
     "keys": {"ESC": "disabled", "G1": "macro:Copy"}},
    {"profile": 2, "keys": {}}
  ]
})";

// One refusal: the first occurrence of from is replaced by to, and the error must give place, a
// JSON pointer that is empty for the whole file, and a message starting with message; an empty
// message matches any.
struct RefusalCase {
  std::string name;
  std::string from;  // replaced in kSmall
  std::string to;
  std::string place;
  std::string message;  // the start of the message
  // When given, the whole file instead of kSmall.
  std::optional<std::string> document = std::nullopt;
  // Lowering the capacity lets OverCapacity refuse kSmall's single macro.
  size_t macro_capacity = 32640;
};

// Names a case by its name alone in test output instead of all its string fields.
void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class DocumentRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DocumentRefusalTest, NamesThePlaceOfTheFirstMistake) {
  const RefusalCase& c = GetParam();
  std::string json(c.document.value_or(std::string(kSmall)));
  // An empty from is found at position 0 and replaces nothing, so cases that give a whole document
  // use it unchanged.
  const size_t at = json.find(c.from);
  ASSERT_NE(at, std::string::npos) << c.from;
  json.replace(at, c.from.size(), c.to);
  const ReadDocumentResult read = ReadDocument(json, Limits(c.macro_capacity), EnglishTexts());
  ASSERT_TRUE(read.error) << json;
  EXPECT_EQ(read.error->place, c.place) << read.error->Describe();
  EXPECT_EQ(read.error->message.rfind(c.message, 0), 0u) << read.error->Describe();
  // A refusal must come with no profiles at all, not with those read before the mistake.
  EXPECT_TRUE(read.contents.profiles.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentRefusalTest,
    ::testing::Values(
        RefusalCase{"NotAnObject", kSmall.data(), "[]", "", "must be an object"},
        RefusalCase{"OtherFormat", "kelvoran-keyboard", "something", "/format", "must be"},
        RefusalCase{"LaterVersion", "\"version\": 1", "\"version\": 2", "/version",
                    "this program reads version 1, not 2"},
        RefusalCase{"VersionAsText", "\"version\": 1", "\"version\": \"1\"", "/version",
                    "this program reads version 1, not \"1\""},
        RefusalCase{"UnknownField", "\"version\": 1,", "\"version\": 1, \"colours\": 1,",
                    "/colours", "unknown field"},
        RefusalCase{"MissingMacros", "\"macros\"", "\"macro\"", "/macro", "unknown field"},
        RefusalCase{"UnknownKeyWord", "\"ESC\": \"disabled\"", "\"FOO\": \"disabled\"",
                    "/profiles/0/keys/FOO", "unknown key word \"FOO\""},
        RefusalCase{"KeyWordWithSlash", "\"ESC\": \"disabled\"", "\"a/b~\": \"disabled\"",
                    "/profiles/0/keys/a~1b~0", "unknown key word"},
        RefusalCase{"KeyNamedTwice", "\"ESC\": \"disabled\"",
                    "\"ESC\": \"disabled\", \"esc\": \"disabled\"", "/profiles/0/keys/esc",
                    "the key is named twice"},
        RefusalCase{"FieldGivenTwice", "\"ESC\": \"disabled\"",
                    "\"ESC\": \"disabled\", \"ESC\": \"key:F1\"", "/profiles/0/keys/ESC",
                    "given twice"},
        RefusalCase{"FieldGivenTwiceInAnArray", "\"cycles\": 1,", "\"cycles\": 1, \"cycles\": 2,",
                    "/macros/0/cycles", "given twice"},
        RefusalCase{"FieldGivenTwiceInTheSecondProfile", "\"keys\": {}",
                    "\"keys\": {}, \"keys\": {}", "/profiles/1/keys", "given twice"},
        RefusalCase{"UnknownAction", "\"ESC\": \"disabled\"", "\"ESC\": \"key:NOPE\"",
                    "/profiles/0/keys/ESC", "no key is called 'NOPE'"},
        RefusalCase{"UnknownMacro", "macro:Copy", "macro:Paste", "/profiles/0/keys/G1",
                    "no macro is called 'Paste'"},
        RefusalCase{"ActionNotText", "\"ESC\": \"disabled\"", "\"ESC\": 3", "/profiles/0/keys/ESC",
                    "must be a string"},
        RefusalCase{"DelayTooLong", "LCTRL down 10", "LCTRL down 40951", "/macros/0/actions/0",
                    "A delay can be at most 40950 ms"},
        RefusalCase{
            "MacroNameTwice", "\"LCTRL up\"]}",
            "\"LCTRL up\"]}, {\"id\": 2, \"name\": \"COPY\", \"cycles\": 1, \"actions\": []}",
            "/macros/1/name", "a macro called 'COPY' exists already"},
        RefusalCase{"TwoActionsInOne", "\"C down\"", "\"C down, C up\"", "/macros/0/actions/1",
                    "one action per string"},
        RefusalCase{"UnknownMacroKey", "\"C up\"", "\"QQ up\"", "/macros/0/actions/2",
                    "no key is called 'QQ'"},
        RefusalCase{"MacroIdOutOfPlace", "\"id\": 1", "\"id\": 2", "/macros/0/id", "must be 1"},
        RefusalCase{"CyclesZero", "\"cycles\": 1", "\"cycles\": 0", "/macros/0/cycles",
                    "must be from 1 to 255, not 0"},
        RefusalCase{"MacroNameEmpty", "\"name\": \"Copy\"", "\"name\": \"\"", "/macros/0/name",
                    "a macro name must not be empty"},
        RefusalCase{"ProfileOutOfRange", "\"profile\": 2", "\"profile\": 4", "/profiles/1/profile",
                    "must be from 1 to 3, not 4"},
        RefusalCase{"ProfileTwice", "\"profile\": 2", "\"profile\": 1", "/profiles/1/profile",
                    "profile 1 is given twice"},
        RefusalCase{"EffectNotOffered", "\"effect\": 1", "\"effect\": 7",
                    "/profiles/0/lighting/effect", "the keyboard does not offer effect 7"},
        RefusalCase{"BrightnessAsFraction", "\"brightness\": 3", "\"brightness\": 2.5",
                    "/profiles/0/lighting/brightness", "must be a whole number"},
        RefusalCase{"BadColour", "#ffffff", "#fffff", "/profiles/0/lighting/colour",
                    "a colour is written"},
        RefusalCase{"BadDirection", "\"right\"", "\"sideways\"", "/profiles/0/lighting/direction",
                    "must be left, right"},
        RefusalCase{"MissingLightingField", "\"preset\": \"red\"", "\"presets\": \"red\"",
                    "/profiles/0/lighting/presets", "unknown field"},
        RefusalCase{"ColourSetsShort", "\"keys\": {}",
                    "\"colour_sets\": {\"selected\": 1, \"sets\": []}",
                    "/profiles/1/colour_sets/sets", "must hold 10 sets"},
        RefusalCase{"Malformed", "", "", "", "not JSON: parse error at line 2, column",
                    "{\n  \"format\": ,\n}"},
        RefusalCase{"TooLarge", "", "", "", "the file is larger than 4194304 bytes",
                    std::string(kMaxDocumentBytes + 1, ' ')},
        // Without its name the macro takes 16 + 2 + 4 + 4 × 4 bytes.
        RefusalCase{"OverCapacity", "", "", "/macros",
                    "the macros take 38 bytes even without their names", std::nullopt, 30},
        // Hostile files: refused with a place, cheaply, never thrown.
        RefusalCase{"NestedBrackets", "", "", "",
                    "not an export file: nested deeper than 16 levels at line 1, column 17",
                    std::string(4 * 1024 * 1024, '[')},
        RefusalCase{"NestedInAField", "\"keys\": {}", "\"keys\":\n" + std::string(20, '['), "",
                    "not an export file: nested deeper than 16 levels at line 13, column 14"},
        // Brackets inside strings (and after an escaped quote) are no nesting.
        RefusalCase{"BracketsInAString", "\"ESC\": \"disabled\"",
                    "\"ESC\": \"\\\"" + std::string(100, '[') + "\"", "/profiles/0/keys/ESC", ""},
        RefusalCase{"OneHugeNumber", "", "", "", "the number is out of range",
                    std::string(3000, '4') + "E" + std::string(3000, '4')},
        RefusalCase{"HugeFloatInAField", "\"brightness\": 3", "\"brightness\": 1e999",
                    "/profiles/0/lighting/brightness", "the number is out of range"},
        RefusalCase{"HugeFloatInAnArray", "\"C down\"", "-4E4444", "/macros/0/actions/1",
                    "the number is out of range"},
        RefusalCase{"CyclesPast2To63", "\"cycles\": 1", "\"cycles\": 9223372036854775808",
                    "/macros/0/cycles",
                    "9223372036854775808 is out of range: must be from 1 to 255"},
        RefusalCase{"IdAt2To64Less1", "\"id\": 1", "\"id\": 18446744073709551615", "/macros/0/id",
                    "18446744073709551615 is out of range: must be from 1 to 100"},
        RefusalCase{"ProfilePast2To64", "\"profile\": 2", "\"profile\": 18446744073709551616",
                    "/profiles/1/profile",
                    "1.8446744073709552e+19 is out of range: must be from 1"},
        RefusalCase{"EffectBelowMinus2To63", "\"effect\": 1", "\"effect\": -9223372036854775809",
                    "/profiles/0/lighting/effect",
                    "-9.223372036854776e+18 is out of range: must be from 1 to 255"},
        RefusalCase{"RatePast2To63", "\"rate\": 1", "\"rate\": 9223372036854775808",
                    "/profiles/0/lighting/rate", "9223372036854775808 is out of range"},
        RefusalCase{"SelectedPast2To63", "\"keys\": {}",
                    "\"colour_sets\": {\"selected\": 9223372036854775809, \"sets\": []}",
                    "/profiles/1/colour_sets/selected",
                    "9223372036854775809 is out of range: must be from 1 to 10"},
        RefusalCase{"VersionPast2To63", "\"version\": 1", "\"version\": 18446744073709551615",
                    "/version",
                    "18446744073709551615 is out of range: this program reads version 1"},
        RefusalCase{"VersionAsADocument", "\"version\": 1", "\"version\": [[1, 2], {\"a\": 3}]",
                    "/version", "this program reads version 1, not a array"},
        // Control characters of a key word are shown escaped, in the place too.
        RefusalCase{"EscapeInAKeyWord", "\"ESC\": \"disabled\"",
                    "\"\\u001b[2J\\u009b\\u007f\\n\": \"disabled\"",
                    "/profiles/0/keys/\\u001b[2J\\u009b\\u007f\\u000a",
                    "unknown key word \"\\u001b[2J\\u009b\\u007f\\u000a\""},
        RefusalCase{"C1InAMacroName", "\"name\": \"Copy\"", "\"name\": \"Co\\u0085py\"",
                    "/macros/0/name", "a macro name must not hold control characters"}),
    [](const auto& row) { return row.param.name; });

// A refusal quotes the file's words: a key word of a megabyte is cut short.
TEST(KeyboardDocumentTest, RefusalsQuoteLongWordsShortly) {
  // A key word of 1 MiB replaces ESC; the description must stay under 1000 characters yet still
  // begin quoting the word, so quoted words are cut rather than left out.
  std::string json(kSmall);
  const std::string from = "\"ESC\": \"disabled\"";
  json.replace(json.find(from), from.size(), "\"" + std::string(1 << 20, 'K') + "\": \"disabled\"");
  const ReadDocumentResult read = ReadDocument(json, Limits(), EnglishTexts());
  ASSERT_TRUE(read.error);
  EXPECT_LT(read.error->Describe().size(), 1000u);
  EXPECT_NE(read.error->Describe().find("unknown key word \"KKK"), std::string::npos);
}

}  // namespace
}  // namespace kelvoran::exchange
