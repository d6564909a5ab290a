// SPDX-License-Identifier: GPL-3.0-or-later
// Every translation beside the English language file has exactly its texts,
// fills in the same numbers and names, and reads through the program's lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "text/ini_file.h"
#include "text/language.h"
#include "text/unicode.h"

namespace kelvoran::text {
namespace {

const std::filesystem::path kDataFolder = KELVORAN_SOURCE_DIR "/data";

// "SECTION/key" -> value.
using Entries = std::map<std::string, std::string>;

Entries EntriesOf(const std::filesystem::path& file) {
  std::optional<IniFile> ini = IniFile::Load(file);
  EXPECT_TRUE(ini.has_value()) << file;
  Entries entries;
  if (ini) {
    for (const IniFile::Entry& entry : ini->Entries())
      entries.emplace(entry.section + "/" + entry.key, entry.value);
  }
  return entries;
}

// The printf-like conversions of a text in order, "%%" included, as the
// formatting functions read them: flags, width, precision, length, type.
std::vector<std::string> Conversions(std::string_view text) {
  std::vector<std::string> found;
  for (size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
    size_t end = i + 1;
    while (end < text.size() &&
           std::string_view("-+ #0123456789.hlzjt").find(text[end]) != std::string_view::npos)
      ++end;
    end = std::min(end + 1, text.size());
    found.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return found;
}

bool EndsWithFullWidthStop(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  if (wide.empty())
    return false;
  const char16_t last = wide.back();
  return (last >= u'\u3000' && last <= u'\u303F') || (last >= u'\uFF01' && last <= u'\uFF1F');
}

TEST(ConversionsTest, ReadsWhatTheFormattersRead) {
  EXPECT_EQ(Conversions("Key 0x%04X"), std::vector<std::string>{"%04X"});
  EXPECT_EQ(Conversions("%s (%u) 100%%"), (std::vector<std::string>{"%s", "%u", "%%"}));
  EXPECT_EQ(Conversions("none"), std::vector<std::string>{});
}

class TranslationTest : public ::testing::TestWithParam<int> {
 protected:
  std::filesystem::path File() const { return LanguageFileForSlot(kDataFolder, GetParam()); }
  const Entries english_ = EntriesOf(LanguageFileForSlot(kDataFolder, 0));
  const Entries translated_ = EntriesOf(File());
};

TEST_P(TranslationTest, HasExactlyTheKeysOfTheEnglishFile) {
  ASSERT_FALSE(english_.empty());
  for (const auto& [key, value] : english_)
    EXPECT_TRUE(translated_.contains(key)) << File().filename() << " lacks " << key;
  for (const auto& [key, value] : translated_)
    EXPECT_TRUE(english_.contains(key)) << File().filename() << " has the unknown " << key;
}

TEST_P(TranslationTest, KeepsConversionsAndEdgeBlanks) {
  for (const auto& [key, english] : english_) {
    const auto found = translated_.find(key);
    if (found == translated_.end())
      continue;
    const std::string& value = found->second;
    EXPECT_EQ(Conversions(value), Conversions(english)) << File().filename() << " " << key;
    // A caller puts a number or a name right after these blanks; a full-width
    // stop such as "：" carries its own space.
    const bool blank_after = value.ends_with(' ') || EndsWithFullWidthStop(value);
    EXPECT_TRUE(english.ends_with(' ') ? blank_after : !value.ends_with(' '))
        << File().filename() << " " << key;
    EXPECT_EQ(value.starts_with(' '), english.starts_with(' ')) << File().filename() << " " << key;
  }
}

TEST_P(TranslationTest, EveryTextReadsWholeThroughTheLookup) {
  const Texts texts(kDataFolder, SettingsStore(), 0x0409);
  const int slot = GetParam();
  for (const auto& [entry, english] : english_) {
    const size_t slash = entry.find('/');
    const std::string section = entry.substr(0, slash);
    const std::string key = entry.substr(slash + 1);
    const std::string value = section == "TEXT"    ? texts.Text(key, slot)
                              : section == "LIGHT" ? texts.LightText(key, slot)
                                                   : texts.ModeText(key, slot);
    EXPECT_NE(value, kMissingText) << File().filename() << " " << entry;
    EXPECT_FALSE(value.empty()) << File().filename() << " " << entry;
    EXPECT_EQ(Utf8ToUtf16(value).find(u'\uFFFD'), std::u16string::npos)
        << File().filename() << " " << entry << " is not UTF-8";
    // A text at the limit has probably been cut.
    EXPECT_LT(CodePointCount(value), kIniValueMaxChars) << File().filename() << " " << entry;
  }
}

// The setting named by this text keeps its value across a change of language.
TEST_P(TranslationTest, RecordDelaySettingKeepsItsName) {
  EXPECT_EQ(translated_.at("TEXT/MACRO_ACTION_RECORD_DELAY"),
            english_.at("TEXT/MACRO_ACTION_RECORD_DELAY"));
}

// Key names are read back (typed key names, imported files) and shown in
// tooltips: two keys under one name would be taken for each other.
TEST(KeyNamesTest, NoTwoKeysShareANameInAnyLanguage) {
  for (int slot = 0; slot < static_cast<int>(kSupportedLanguages.size()); ++slot) {
    const std::filesystem::path file = LanguageFileForSlot(kDataFolder, slot);
    std::map<std::string, std::string> owner;  // lower-case name -> key
    for (const auto& [entry, value] : EntriesOf(file)) {
      if (!entry.starts_with("TEXT/IDS_KEYBOARD_") && !entry.starts_with("TEXT/MEDIA_"))
        continue;
      std::string name = value;
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      const auto [at, added] = owner.emplace(name, entry);
      EXPECT_TRUE(added) << file.filename() << ": " << entry << " and " << at->second
                         << " are both \"" << value << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationTest,
                         ::testing::Range(1, static_cast<int>(kSupportedLanguages.size())),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return LanguageFileForSlot("", param_info.param).stem().string();
                         });

}  // namespace
}  // namespace kelvoran::text
