// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/language.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "text/text_test_support.h"
#include "text/unicode.h"

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::Utf16File;
using testing::WriteBytes;

constexpr const char* kLanguageFile =
    "[TEXT]\n"
    "MAIN_CAPTION=Kelvoran\n"
    "MAIN_SWITCH_COLOR_TEXT=\n"
    "UNKNOWN_KEY=Key 0x%04X\n"
    "[LIGHT]\n"
    "Usb=Report rate\n"
    "[MODE]\n"
    "20=Custom\n";

class LanguageLookupTest : public ::testing::Test {
 protected:
  // Each test gets its own TempDir, so this file is the only language file present; its name is
  // the one slot 0 reads, which is why lookups with slot 0 find these texts.
  void SetUp() override { WriteBytes(dir_ / "Lang0409.ini", kLanguageFile); }
  TempDir dir_;
};

// Each of the three lookups reads only its own section of the same file, and key matching ignores
// case, as the lower-case "main_caption" still finds MAIN_CAPTION.
TEST_F(LanguageLookupTest, ThreeSectionsByKey) {
  EXPECT_EQ(LangText(dir_.path(), "main_caption", 0), "Kelvoran");
  EXPECT_EQ(LangLightText(dir_.path(), "Usb", 0), "Report rate");
  EXPECT_EQ(LangModeText(dir_.path(), "20", 0), "Custom");
  // Each section only.
  EXPECT_EQ(LangText(dir_.path(), "Usb", 0), "#Error");
  // A key that exists in another section is treated exactly like a missing key, so the sections
  // never leak into each other.
  EXPECT_EQ(LangModeText(dir_.path(), "MAIN_CAPTION", 0), "#Error");
}

// An empty value is a real answer and comes back as an empty string; only a key that is absent
// gives the "#Error" marker.
TEST_F(LanguageLookupTest, EmptyValueIsEmptyAndMissingKeyIsError) {
  EXPECT_EQ(LangText(dir_.path(), "MAIN_SWITCH_COLOR_TEXT", 0), "");
  EXPECT_EQ(LangText(dir_.path(), "NO_SUCH_KEY", 0), "#Error");
}

// Any slot outside the table (negative, one past the end, or far past it) falls back to slot 0 and
// reads its file instead of failing.
TEST_F(LanguageLookupTest, SlotsBeyondTheTableCountAsSlotZero) {
  // The first index past the table, the smallest slot that counts as out of range.
  const int beyond = static_cast<int>(kSupportedLanguages.size());
  EXPECT_EQ(LangText(dir_.path(), "MAIN_CAPTION", beyond), "Kelvoran");
  EXPECT_EQ(LangText(dir_.path(), "MAIN_CAPTION", 255), "Kelvoran");
  EXPECT_EQ(LangText(dir_.path(), "MAIN_CAPTION", -1), "Kelvoran");
  // Another slot reads its own file, which is missing here.
  EXPECT_EQ(LanguageFileForSlot(dir_.path(), 1).filename(), "Lang0407.ini");
  // The file name carries the slot's identifier as four hex digits: slot 1 holds 0x0407 (it is the
  // slot CurrentLanguageSlot gives for 0x0407), hence Lang0407.ini.
  EXPECT_EQ(LanguageFileForSlot(dir_.path(), beyond - 1).filename(), "Lang0412.ini");
  // A valid slot whose file is missing gives "#Error" and does not fall back to slot 0's file.
  EXPECT_EQ(LangText(dir_.path(), "MAIN_CAPTION", 1), "#Error");
}

// The free lookup functions keep nothing between calls, so rewriting the file changes the very
// next answer.
TEST_F(LanguageLookupTest, EachLookupReadsTheFileAfresh) {
  EXPECT_EQ(LangText(dir_.path(), "MAIN_CAPTION", 0), "Kelvoran");
  WriteBytes(dir_ / "Lang0409.ini", "[TEXT]\nMAIN_CAPTION=Changed\n");
  EXPECT_EQ(LangText(dir_.path(), "MAIN_CAPTION", 0), "Changed");
}

// With no language file at all, every section reports the error marker rather than an empty
// string.
TEST(LanguageFileTest, NoFileGivesErrorEverywhere) {
  TempDir dir;
  EXPECT_EQ(LangText(dir.path(), "MAIN_CAPTION", 0), "#Error");
  EXPECT_EQ(LangLightText(dir.path(), "Usb", 0), "#Error");
  EXPECT_EQ(LangModeText(dir.path(), "1", 0), "#Error");
}

// A 300-character value comes back as its first 259 characters, so longer texts are cut, not
// rejected.
TEST(LanguageFileTest, LongValueIsCutTo259Characters) {
  TempDir dir;
  WriteBytes(dir / "Lang0409.ini", "[TEXT]\nLONG=" + std::string(300, 'w') + "\n");
  EXPECT_EQ(LangText(dir.path(), "LONG", 0), std::string(259, 'w'));
}

// The same text, with CRLF line ends and a UTF-8 "ü", is written once as UTF-8 and once through
// Utf16File; both must come back as the same UTF-8 string without the carriage return.
TEST(LanguageFileTest, Utf16AndUtf8FilesReadTheSame) {
  const std::string text = "[TEXT]\r\nMAIN_CAPTION=Tastatur \xC3\xBC\r\n";
  // Each encoding gets a fresh TempDir so the second file cannot be confused with the first.
  for (const std::string& bytes : {text, Utf16File(text)}) {
    TempDir dir;
    WriteBytes(dir / "Lang0409.ini", bytes);
    EXPECT_EQ(LangText(dir.path(), "MAIN_CAPTION", 0), "Tastatur \xC3\xBC");
  }
}

// Settling the stored language. `stored` is the user key's file content
// (nullptr: no file); afterwards the slot and the stored value are checked.
// The language in use is named by its identifier.
struct SettleCase {
  const char* name;
  // Raw bytes written as user.ini before the store opens it; nullptr leaves the file absent.
  const char* stored;
  // Identifier handed to CurrentLanguageSlot as the system's language.
  uint16_t system_language;
  // Identifier of the table entry that the returned slot must point at.
  uint16_t language_used;
  // What the store must hold for dwLanguageId after settling, read back as a dword.
  std::optional<uint32_t> stored_after;
  // Lets gtest print the case name instead of the raw struct bytes when a case fails.
  friend void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }
};

class SettleLanguageTest : public ::testing::TestWithParam<SettleCase> {};

// A missing value takes the system identifier mapped onto a supported one (0x0C07 gives 0x0407,
// 0x0413 has no entry and gives 0x0409) and stores it; a stored 0, a plain string or a damaged
// dword is replaced the same way; a stored supported identifier wins over the system; DutchByHand
// uses English yet keeps 0x0413 stored.
TEST_P(SettleLanguageTest, SettlesAndStores) {
  TempDir dir;
  const fs::path file = dir / "user.ini";
  if (GetParam().stored)
    WriteBytes(file, GetParam().stored);
  SettingsStore user_key(file);
  // Converts the returned slot into its identifier; at() throws for a slot outside the table, so a
  // bad slot fails the test instead of reading past the array.
  const auto used = [&] {
    const int slot = CurrentLanguageSlot(user_key, GetParam().system_language);
    return kSupportedLanguages.at(static_cast<size_t>(slot)).id;
  };
  // The first call is the one that settles and, where needed, writes the value.
  EXPECT_EQ(used(), GetParam().language_used);
  // On failure the whole file is printed, which shows how the value was written.
  EXPECT_EQ(user_key.ReadDword(kUserKeySection, kLanguageIdValue), GetParam().stored_after)
      << ReadBytes(file);
  // A second call changes nothing further.
  EXPECT_EQ(used(), GetParam().language_used);
  // Repeating the call must neither pick another language nor rewrite the stored value.
  EXPECT_EQ(user_key.ReadDword(kUserKeySection, kLanguageIdValue), GetParam().stored_after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SettleLanguageTest, ::testing::Values(
    SettleCase{"MissingGerman",    nullptr, 0x0407, 0x0407, 0x0407},
    SettleCase{"MissingAustrian",  nullptr, 0x0C07, 0x0407, 0x0407},
    SettleCase{"MissingPortugal",  nullptr, 0x0816, 0x0416, 0x0416},
    SettleCase{"MissingBritish",   nullptr, 0x0809, 0x0409, 0x0409},
    SettleCase{"MissingIndian",    nullptr, 0x4009, 0x0409, 0x0409},
    SettleCase{"MissingChinese",   nullptr, 0x0804, 0x0804, 0x0804},
    SettleCase{"MissingDutch",     nullptr, 0x0413, 0x0409, 0x0409},
    SettleCase{"MissingAmerican",  nullptr, 0x0409, 0x0409, 0x0409},
    SettleCase{"ZeroFrench",       "[User]\ndwLanguageId=dword:00000000\n", 0x040C, 0x040C, 0x040C},
    SettleCase{"ChineseByHand",    "[User]\ndwLanguageId=dword:00000804\n", 0x0409, 0x0804, 0x0804},
    SettleCase{"DutchByHand",      "[User]\ndwLanguageId=dword:00000413\n", 0x0407, 0x0409, 0x0413},
    SettleCase{"StoredAsString",   "[User]\ndwLanguageId=1033\n", 0x0407, 0x0407, 0x0407},
    SettleCase{"DamagedNumber",    "[User]\ndwLanguageId=dword:zz\n", 0x0411, 0x0411, 0x0411},
    SettleCase{"UnknownSystem",    nullptr, 0x0000, 0x0409, 0x0409}),
    [](const ::testing::TestParamInfo<SettleCase>& param_info) { return param_info.param.name; });
// clang-format on

TEST(SettleLanguageTest, KeepsOtherValuesOfTheUserKey) {
  TempDir dir;
  // The file already holds a comment line and another value in the same section, both of which
  // must survive the write.
  WriteBytes(dir / "user.ini", "; mine\n[User]\nOther=x\n");
  SettingsStore user_key(dir / "user.ini");
  EXPECT_EQ(CurrentLanguageSlot(user_key, 0x0407), 1);
  // Settling appends only the new dword at the end of the existing [User] section and leaves every
  // other byte as it was.
  EXPECT_EQ(ReadBytes(dir / "user.ini"), "; mine\n[User]\nOther=x\ndwLanguageId=dword:00000407\n");
}

TEST(SettleLanguageTest, UnwritableStoreStillFollowsTheSystem) {
  // A default-constructed store has no file, so nothing can be stored, yet the slot still comes
  // from the system identifier: 0x0407 gives slot 1 and the unsupported 0x0413 gives slot 0.
  EXPECT_EQ(CurrentLanguageSlot(SettingsStore(), 0x0407), 1);
  EXPECT_EQ(CurrentLanguageSlot(SettingsStore(), 0x0413), 0);
}

// Every slot is stored in turn; each time, the stored choice overrides the system's 0x0407, and
// the dword written is that slot's identifier.
TEST(SettleLanguageTest, AStoredChoiceWinsOverTheSystemAndStays) {
  TempDir dir;
  SettingsStore user_key(dir / "user.ini");
  for (int slot = 0; slot < static_cast<int>(kSupportedLanguages.size()); ++slot) {
    ASSERT_TRUE(StoreLanguageChoice(user_key, slot).ok());
    EXPECT_EQ(CurrentLanguageSlot(user_key, 0x0407), slot);
    EXPECT_EQ(user_key.ReadDword(kUserKeySection, kLanguageIdValue),
              kSupportedLanguages[static_cast<size_t>(slot)].id);
  }
}

TEST(SettleLanguageTest, ChoiceOfNoLanguageOrInNoStoreFails) {
  TempDir dir;
  SettingsStore user_key(dir / "user.ini");
  // Slot 9 is stored first so the failed calls below can be shown to leave it untouched.
  ASSERT_TRUE(StoreLanguageChoice(user_key, 9).ok());
  // Both neighbours of the valid range, -1 and the table size, are refused.
  for (int slot : {-1, static_cast<int>(kSupportedLanguages.size())}) {
    EXPECT_FALSE(StoreLanguageChoice(user_key, slot).ok()) << slot;
    EXPECT_EQ(CurrentLanguageSlot(user_key, 0x0407), 9);
  }
  // Storing into a store without a file fails with a non-empty message rather than silently.
  const FileStatus unwritable = StoreLanguageChoice(SettingsStore(), 1);
  EXPECT_FALSE(unwritable.ok());
  EXPECT_FALSE(unwritable.message().empty());
}

// With no stored choice the desktop's locale picks the language: LC_ALL,
// then LC_MESSAGES, then LANG; a language without texts gives English.
struct DesktopCase {
  // Empty strings count as unset, so the next variable in the order is consulted, as the cases
  // with only lang set show.
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  std::string_view language;  // its own name
};

class DesktopLanguageTest : public ::testing::TestWithParam<DesktopCase> {};

// Home and configuration folders point into the temp dir, so ForUser keeps its file at
// config/kelvoran/user.ini; no language files exist here, so only the slot choice is checked.
// Regional variants collapse onto one entry (de_AT to Deutsch, pt_PT to the Brazilian entry),
// while en_GB, nl_NL, C.UTF-8 and an empty locale all give English.
TEST_P(DesktopLanguageTest, PicksAndKeepsTheLanguage) {
  TempDir dir;
  Environment env;
  env.home = (dir / "home").string();
  env.xdg_config_home = (dir / "config").string();
  env.lc_all = GetParam().lc_all;
  env.lc_messages = GetParam().lc_messages;
  env.lang = GetParam().lang;
  const Texts texts = Texts::ForUser(dir.path(), env);
  const SupportedLanguage& used =
      kSupportedLanguages.at(static_cast<size_t>(texts.CurrentLanguageSlot()));
  EXPECT_EQ(used.own_name, GetParam().language);
  // The settled language must also have been stored as that entry's identifier.
  EXPECT_EQ(SettingsStore(dir / "config" / "kelvoran" / "user.ini")
                .ReadDword(kUserKeySection, kLanguageIdValue),
            used.id);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Locales, DesktopLanguageTest, ::testing::Values(
    DesktopCase{"", "", "de_DE.UTF-8", "Deutsch"},
    DesktopCase{"", "", "de_AT.UTF-8", "Deutsch"},
    DesktopCase{"", "", "fr_CA.UTF-8", "Français"},
    DesktopCase{"", "", "es_ES.UTF-8", "Español"},
    DesktopCase{"", "", "es_MX.UTF-8", "Español"},
    DesktopCase{"", "", "pt_BR.UTF-8", "Português (Brasil)"},
    DesktopCase{"", "", "pt_PT.UTF-8", "Português (Brasil)"},
    DesktopCase{"", "", "it_IT.UTF-8", "Italiano"},
    DesktopCase{"", "", "pl_PL.UTF-8", "Polski"},
    DesktopCase{"", "", "ru_RU.UTF-8", "Русский"},
    DesktopCase{"", "", "zh_CN.UTF-8", "简体中文"},
    DesktopCase{"", "", "ja_JP.UTF-8", "日本語"},
    DesktopCase{"", "", "ko_KR.UTF-8", "한국어"},
    DesktopCase{"", "", "en_GB.UTF-8", "English"},
    DesktopCase{"", "", "nl_NL.UTF-8", "English"},
    DesktopCase{"", "", "C.UTF-8", "English"},
    DesktopCase{"", "", "", "English"},
    DesktopCase{"", "fr_FR.UTF-8", "de_DE.UTF-8", "Français"},
    DesktopCase{"ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "日本語"}));
// clang-format on

struct LocaleCase {
  const char* locale;
  uint16_t id;
};

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {};

// Region, encoding (".UTF-8", ".eucJP") and modifier ("@euro") suffixes are tolerated, "-" works
// like "_", a bare language takes its main region, an unknown region takes the language's main
// identifier (fr_XX gives 0x040C), and C, POSIX, empty or unknown locales give 0x0409; unlike slot
// settling, regional identifiers such as en_GB's 0x0809 are kept here.
TEST_P(LocaleTest, MapsToWindowsIdentifier) {
  EXPECT_EQ(LanguageIdFromLocale(GetParam().locale), GetParam().id) << GetParam().locale;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest, ::testing::Values(
    LocaleCase{"en_US.UTF-8", 0x0409}, LocaleCase{"en_GB.UTF-8", 0x0809},
    LocaleCase{"en-AU", 0x0C09},       LocaleCase{"de_DE.UTF-8@euro", 0x0407},
    LocaleCase{"de_AT", 0x0C07},       LocaleCase{"de", 0x0407},
    LocaleCase{"zh_CN.GB18030", 0x0804}, LocaleCase{"zh_TW.UTF-8", 0x0404},
    LocaleCase{"fr_FR", 0x040C},       LocaleCase{"fr_XX", 0x040C},
    LocaleCase{"pt_BR", 0x0416},       LocaleCase{"ja_JP.eucJP", 0x0411},
    LocaleCase{"C", 0x0409},           LocaleCase{"POSIX", 0x0409},
    LocaleCase{"C.UTF-8", 0x0409},     LocaleCase{"", 0x0409},
    LocaleCase{"xx_YY", 0x0409}));
// clang-format on

TEST(LocaleTest, LcAllThenLcMessagesThenLang) {
  // A default Environment has all three variables empty, which gives 0x0409; each following
  // assignment sets a variable of higher priority, which must take over.
  Environment env;
  EXPECT_EQ(SystemLanguageId(env), 0x0409);
  env.lang = "fr_FR.UTF-8";
  EXPECT_EQ(SystemLanguageId(env), 0x040C);
  env.lc_messages = "de_DE.UTF-8";
  EXPECT_EQ(SystemLanguageId(env), 0x0407);
  env.lc_all = "zh_CN.UTF-8";
  EXPECT_EQ(SystemLanguageId(env), 0x0804);
}

struct FormatCase {
  const char* format;
  uint32_t number;
  const char* result;
};

// Only the first supported conversion is filled and every later one stays as written; unsupported
// ones (%s, %n, %p) are skipped without counting, %% always becomes %, and a lone trailing %
// stays.
class FormatNumberTest : public ::testing::TestWithParam<FormatCase> {};

// Supported are d, i, u, x, X and o with -, 0, + and # flags, width, precision and an l length; %d
// reads the number as signed, so 0xFFFFFFFF gives -1; a width of 65 or one that overflows leaves
// the conversion as plain text.
TEST_P(FormatNumberTest, FillsOnlyOneNumberConversion) {
  EXPECT_EQ(FormatNumber(GetParam().format, GetParam().number), GetParam().result)
      << GetParam().format;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Formats, FormatNumberTest, ::testing::Values(
    FormatCase{"Key 0x%04X",          0x1AB,  "Key 0x01AB"},
    FormatCase{"At most %u ms.",      40000,  "At most 40000 ms."},
    FormatCase{"%d macros",           100,    "100 macros"},
    FormatCase{"%i|%x|%o",            255,    "255|%x|%o"},
    FormatCase{"%x %X %o",            255,    "ff %X %o"},
    FormatCase{"%o",                  8,      "10"},
    FormatCase{"[%5u][%-5u]",         42,     "[   42][%-5u]"},
    FormatCase{"[%-5u]",              42,     "[42   ]"},
    FormatCase{"[%05d][%+d]",         42,     "[00042][%+d]"},
    FormatCase{"[%+d]",               42,     "[+42]"},
    FormatCase{"[%.3u]",              7,      "[007]"},
    FormatCase{"%#x",                 255,    "0xff"},
    FormatCase{"%lu and %hu",         3,      "3 and %hu"},
    FormatCase{"%d",                  0xFFFFFFFF, "-1"},
    FormatCase{"100%% done in %u s",  5,      "100% done in 5 s"},
    FormatCase{"%s %n %p %u",         9,      "%s %n %p 9"},
    FormatCase{"%99999999999d",       1,      "%99999999999d"},
    FormatCase{"%65d",                1,      "%65d"},
    FormatCase{"trailing %",          1,      "trailing %"},
    FormatCase{"%",                   1,      "%"},
    FormatCase{"no conversion",       1,      "no conversion"}));
// clang-format on

TEST(FormatTextTest, FillsOnlyThePlainTextConversion) {
  // FormatText fills the first %s with the argument, much as FormatNumber fills a number.
  EXPECT_EQ(FormatText("%s is not a profile file.", "/tmp/a.fwc"),
            "/tmp/a.fwc is not a profile file.");
  // %d is not a text conversion, so it stays and the first %s after it is filled; the second %s
  // stays.
  EXPECT_EQ(FormatText("%d %s %s", "x"), "%d x %s");
  // %ls counts as a text conversion, and %% still collapses to a single %.
  EXPECT_EQ(FormatText("%ls|%%s", "x"), "x|%s");
  // A width on %s makes it unsupported, so nothing at all is filled and %n is left as written.
  EXPECT_EQ(FormatText("%5s %n", "x"), "%5s %n");
  // The argument itself is never read as a format.
  EXPECT_EQ(FormatText("%s", "%s%n%d"), "%s%n%d");
}

TEST(TextsTest, WrapsLookupsWithTheSettledLanguage) {
  TempDir dir;
  WriteBytes(dir / "Lang0409.ini", kLanguageFile);
  // The store's folder does not exist yet; the constructor settles the language from the system
  // identifier 0x0809 at once.
  Texts texts(dir.path(), SettingsStore(dir / "config" / "user.ini"), 0x0809);
  EXPECT_EQ(texts.CurrentLanguageSlot(), 0);
  // 0x0809 has no entry of its own, so slot 0 is used and its identifier 1033, which is 0x0409, is
  // stored.
  EXPECT_EQ(SettingsStore(dir / "config" / "user.ini").ReadDword(kUserKeySection, kLanguageIdValue),
            1033u);
  EXPECT_EQ(texts.Text("MAIN_CAPTION"), "Kelvoran");
  EXPECT_EQ(texts.LightText("Usb", 0), "Report rate");
  // ModeText takes the mode as a number and looks up its decimal form, so 20 finds "20=Custom" and
  // 19 finds nothing.
  EXPECT_EQ(texts.ModeText(20, 0), "Custom");
  EXPECT_EQ(texts.ModeText(19, 0), "#Error");
  // The key's text "Key 0x%04X" is looked up first and then filled, 100 giving 0x0064; a missing
  // key returns the bare "#Error" with nothing filled.
  EXPECT_EQ(texts.FormatNumber("UNKNOWN_KEY", 100, 0), "Key 0x0064");
  EXPECT_EQ(texts.FormatNumber("NO_SUCH_KEY", 100, 0), "#Error");
}

TEST(TextsTest, ForUserKeepsTheChoiceInTheConfigurationFolder) {
  TempDir dir;
  WriteBytes(dir / "Lang0409.ini", kLanguageFile);
  Environment env;
  env.home = (dir / "home").string();
  env.xdg_config_home = (dir / "config").string();
  env.lang = "de_DE.UTF-8";
  WriteBytes(dir / "Lang0407.ini", "[TEXT]\nMAIN_CAPTION=Tastatur\n");
  // With lang de_DE the settled slot is 1, so Lang0407.ini supplies the text and the identifier is
  // written to the configuration folder.
  Texts texts = Texts::ForUser(dir.path(), env);
  EXPECT_EQ(texts.Text("MAIN_CAPTION"), "Tastatur");
  EXPECT_EQ(ReadBytes(dir / "config" / "kelvoran" / "user.ini"),
            "[User]\ndwLanguageId=dword:00000407\n");
  // The user's choice replaces it for every later lookup.
  ASSERT_TRUE(texts.ChooseLanguage(0).ok());
  // After ChooseLanguage(0) the same Texts reads slot 0's file.
  EXPECT_EQ(texts.Text("MAIN_CAPTION"), "Kelvoran");
}

TEST(TextsTest, SeesAChoiceStoredElsewhereAtTheNextLookup) {
  TempDir dir;
  WriteBytes(dir / "Lang0409.ini", kLanguageFile);
  WriteBytes(dir / "Lang0407.ini", "[TEXT]\nMAIN_CAPTION=Tastatur\n");
  const SettingsStore user_key(dir / "config" / "user.ini");
  // Texts is built from a copy of user_key, yet writes made through user_key reach it at once.
  Texts texts(dir.path(), user_key, 0x0407);
  EXPECT_EQ(texts.Text("MAIN_CAPTION"), "Tastatur");
  // Another program stores its choice between lookups, faster than a clock
  // tick: no lookup answers from what was read before.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(StoreLanguageChoice(user_key, 0).ok());
    EXPECT_EQ(texts.Text("MAIN_CAPTION"), "Kelvoran");
    ASSERT_TRUE(StoreLanguageChoice(user_key, 1).ok());
    EXPECT_EQ(texts.Text("MAIN_CAPTION"), "Tastatur");
  }
  // A stored 0 is still settled to the system's language and written. Put
  // there by hand, it is seen once the files are looked at again.
  WriteBytes(dir / "config" / "user.ini", "; by hand\n[User]\ndwLanguageId=dword:00000000\n");
  // A file rewritten directly, not through a store, may be answered from earlier reads until
  // kFilesTrustedFor has passed; after the wait the stored 0 is settled again to the system's
  // 0x0407 and written back.
  std::this_thread::sleep_for(Texts::kFilesTrustedFor);
  EXPECT_EQ(texts.CurrentLanguageSlot(), 1);
  EXPECT_EQ(user_key.ReadDword(kUserKeySection, kLanguageIdValue), 0x0407u);
}

// Fixed uses only the slot it is given: no stored choice is read, and choosing another language
// fails and changes nothing.
TEST(TextsTest, FixedTextsIgnoreTheUsersChoice) {
  TempDir dir;
  WriteBytes(dir / "Lang0409.ini", kLanguageFile);
  WriteBytes(dir / "Lang0407.ini", "[TEXT]\nMAIN_CAPTION=Tastatur\n");
  const Texts texts = Texts::Fixed(dir.path(), 0);
  EXPECT_EQ(texts.CurrentLanguageSlot(), 0);
  EXPECT_EQ(texts.Text("MAIN_CAPTION"), "Kelvoran");
  EXPECT_FALSE(texts.ChooseLanguage(1).ok());
  EXPECT_EQ(texts.Text("MAIN_CAPTION"), "Kelvoran");
  // A fixed Texts for slot 1 reads Lang0407.ini, so the slot alone decides the file.
  EXPECT_EQ(Texts::Fixed(dir.path(), 1).Text("MAIN_CAPTION"), "Tastatur");
}

}  // namespace
}  // namespace kelvoran::text
