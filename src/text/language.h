// SPDX-License-Identifier: GPL-3.0-or-later
// Language texts: which language is in use, and the lookup of captions,
// tooltips and messages by key in the language file beside the program.
//
// A language is addressed by its slot in SupportedLanguages; its file is
// "Lang%04X.ini" (the slot's Windows language identifier) in the program
// folder, with the sections "TEXT", "LIGHT" and "MODE". The free functions
// read the files afresh at every call; all functions here may be called from
// any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/environment.h"
#include "text/ini_file.h"
#include "text/settings_store.h"

namespace kelvoran::text {

// A language the program has texts for: its Windows language identifier
// (which names its file) and its name as its own speakers write it, so a
// user finds it in the language menu whatever language is shown now.
struct SupportedLanguage {
  uint16_t id;
  std::string_view own_name;  // UTF-8
};

// Slot 0 is English (United States), the language used when nothing else fits.
inline constexpr std::array<SupportedLanguage, 11> kSupportedLanguages = {{
    {0x0409, "English"},
    {0x0407, "Deutsch"},
    {0x040C, "Français"},
    {0x0C0A, "Español"},
    {0x0416, "Português (Brasil)"},
    {0x0410, "Italiano"},
    {0x0415, "Polski"},
    {0x0419, "Русский"},
    {0x0804, "简体中文"},
    {0x0411, "日本語"},
    {0x0412, "한국어"},
}};

// English variants that count as English (United States).
inline constexpr std::array<uint16_t, 10> kEnglishVariants = {
    0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09};

// What a lookup gives for a missing file or key.
inline constexpr std::string_view kMissingText = "#Error";

// The Windows language identifier of a POSIX locale name such as
// "de_DE.UTF-8" or "fr_CA@euro"; a language without a known territory gets its
// main variant ("de" gives 0x0407). "C", "POSIX" and unknown locales give
// 0x0409.
uint16_t LanguageIdFromLocale(std::string_view locale);

// The system's language: the first set of LC_ALL, LC_MESSAGES and LANG.
uint16_t SystemLanguageId(const Environment& env);

// The slot of the supported language nearest to `language_id`: the same
// identifier, else the first of the same primary language (Austrian German
// gets German, European Portuguese gets Portuguese (Brazil)), else none.
std::optional<int> NearestLanguageSlot(uint16_t language_id);

// Settles the stored choice ("dwLanguageId" in the user key) and returns the
// slot in use. A missing value, or one that is not a number, is replaced by 0;
// a stored 0 is replaced by the supported language nearest to
// `system_language_id` (English when none is near). A stored identifier that
// is not supported is kept and slot 0 is used.
int CurrentLanguageSlot(const SettingsStore& user_key, uint16_t system_language_id);

// Stores the language of `slot` as the user's choice; a slot outside the
// table is refused and nothing is written.
FileStatus StoreLanguageChoice(const SettingsStore& user_key, int slot);

// A slot outside the table counts as 0.
std::filesystem::path LanguageFileForSlot(const std::filesystem::path& program_folder, int slot);

// The value of `key` in section "TEXT" / "LIGHT" / "MODE" of the slot's
// language file: kMissingText when the file or the key is missing, "" for a
// key with an empty value.
std::string LangText(const std::filesystem::path& program_folder, std::string_view key, int slot);
std::string LangLightText(const std::filesystem::path& program_folder, std::string_view key,
                          int slot);
std::string LangModeText(const std::filesystem::path& program_folder, std::string_view key,
                         int slot);

// Fills one number into a text from the language file. Only the first of the
// conversions %d, %i, %u, %x, %X and %o (with the usual flags, a width and a
// precision up to 64, and length letters such as "l") takes the number, and
// "%%" gives "%"; everything else, a second conversion included, is copied as
// it stands. The text is never handed to printf.
std::string FormatNumber(std::string_view format, uint32_t number);

// The same for one text argument: the first "%s" (or "%ls", "%S") takes it.
std::string FormatText(std::string_view format, std::string_view argument);

// The language texts as the program's windows and the command-line tool use
// them: a program folder and the user key that stores the chosen language.
// Copies are cheap enough to hand around and share one cache of the parsed
// language files. A window asks for hundreds of texts at once, so the files
// are looked at on disk at most once per kFilesTrustedFor: a choice stored
// through this user key (any copy of it) is seen at the next lookup, one
// stored by another program once that time has passed.
class Texts {
 public:
  static constexpr std::chrono::milliseconds kFilesTrustedFor{250};

  Texts(std::filesystem::path program_folder, SettingsStore user_key, uint16_t system_language_id);
  // The texts of the running user: the language file in `program_folder`,
  // the choice in the user key file, the system language from the locale.
  static Texts ForUser(std::filesystem::path program_folder, const Environment& env);
  // Texts always in the language of `slot`, whatever the user chose; the
  // choice is neither read nor written.
  static Texts Fixed(std::filesystem::path program_folder, int slot);

  const std::filesystem::path& ProgramFolder() const { return program_folder_; }

  // CurrentLanguageSlot with this object's store and system language.
  int CurrentLanguageSlot() const;
  // StoreLanguageChoice in this object's store: every later lookup without
  // a slot uses the new language. Fixed texts refuse it.
  FileStatus ChooseLanguage(int slot) const;

  std::string Text(std::string_view key, int slot) const;
  std::string LightText(std::string_view key, int slot) const;
  std::string ModeText(std::string_view key, int slot) const;
  std::string ModeText(int effect, int slot) const;  // key = the number in decimal

  // Text(key) used as a format for one number or one text.
  std::string FormatNumber(std::string_view key, uint32_t number, int slot) const;
  std::string FormatText(std::string_view key, std::string_view argument, int slot) const;

  // The same, for the language in use now.
  std::string Text(std::string_view key) const { return Text(key, CurrentLanguageSlot()); }

 private:
  std::filesystem::path program_folder_;
  SettingsStore user_key_;
  uint16_t system_language_id_;
  std::optional<int> fixed_slot_;
  std::shared_ptr<IniFileCache> files_ = std::make_shared<IniFileCache>();
};

}  // namespace kelvoran::text
