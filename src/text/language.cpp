// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/language.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "text/app_paths.h"
#include "text/ini_file.h"

namespace kelvoran::text {
namespace {

// Used when no locale is set or no table row matches its language.
constexpr uint16_t kEnglishUnitedStates = 0x0409;

struct LocaleLanguage {
  std::string_view language;   // ISO 639 code
  std::string_view territory;  // ISO 3166 code
  uint16_t id;
};

// Common locales. The first row of each language is its main variant, used
// for a locale that names no territory or one not listed here.
// clang-format off
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"en", "US", 0x0409}, {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009},
    {"en", "NZ", 0x1409}, {"en", "IE", 0x1809}, {"en", "ZA", 0x1C09}, {"en", "JM", 0x2009},
    {"en", "BZ", 0x2809}, {"en", "TT", 0x2C09}, {"en", "IN", 0x4009}, {"en", "SG", 0x4809},
    {"en", "PH", 0x3409},
    {"de", "DE", 0x0407}, {"de", "CH", 0x0807}, {"de", "AT", 0x0C07}, {"de", "LU", 0x1007},
    {"de", "LI", 0x1407},
    {"fr", "FR", 0x040C}, {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C},
    {"fr", "LU", 0x140C},
    {"es", "ES", 0x0C0A}, {"es", "MX", 0x080A}, {"es", "AR", 0x2C0A}, {"es", "CO", 0x240A},
    {"es", "CL", 0x340A},
    {"it", "IT", 0x0410}, {"it", "CH", 0x0810},
    {"pt", "BR", 0x0416}, {"pt", "PT", 0x0816},
    {"nl", "NL", 0x0413}, {"nl", "BE", 0x0813},
    {"sv", "SE", 0x041D}, {"sv", "FI", 0x081D},
    {"zh", "CN", 0x0804}, {"zh", "TW", 0x0404}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004},
    {"zh", "MO", 0x1404},
    {"ja", "JP", 0x0411}, {"ko", "KR", 0x0412}, {"ru", "RU", 0x0419}, {"uk", "UA", 0x0422},
    {"pl", "PL", 0x0415}, {"cs", "CZ", 0x0405}, {"sk", "SK", 0x041B}, {"hu", "HU", 0x040E},
    {"ro", "RO", 0x0418}, {"bg", "BG", 0x0402}, {"el", "GR", 0x0408}, {"tr", "TR", 0x041F},
    {"da", "DK", 0x0406}, {"nb", "NO", 0x0414}, {"nn", "NO", 0x0814}, {"fi", "FI", 0x040B},
    {"he", "IL", 0x040D}, {"ar", "SA", 0x0401}, {"hr", "HR", 0x041A}, {"sl", "SI", 0x0424},
    {"lt", "LT", 0x0427}, {"lv", "LV", 0x0426}, {"et", "EE", 0x0425}, {"th", "TH", 0x041E},
    {"vi", "VN", 0x042A}, {"id", "ID", 0x0421}, {"ms", "MY", 0x043E}, {"hi", "IN", 0x0439},
};
// clang-format on

bool IsEnglishVariant(uint32_t id) {
  // A linear search of kEnglishVariants.
  return std::find(kEnglishVariants.begin(), kEnglishVariants.end(), id) != kEnglishVariants.end();
}

// The first slot holding `id`.
std::optional<int> SlotOf(uint32_t id) {
  // Only the first slot holding an id is ever returned.
  for (size_t slot = 0; slot < kSupportedLanguages.size(); ++slot) {
    if (kSupportedLanguages[slot].id == id) {
      return static_cast<int>(slot);
    }
  }
  return std::nullopt;
}

// The low ten bits of an identifier name the language, the rest its variant.
constexpr uint16_t PrimaryLanguage(uint32_t id) {
  // Example: 0x0809 & 0x3FF and 0x0409 & 0x3FF both give 0x009, so both rows share a primary
  // language.
  return static_cast<uint16_t>(id & 0x3FF);
}

bool IsSlot(int slot) {
  return slot >= 0 && slot < static_cast<int>(kSupportedLanguages.size());
}

int ClampSlot(int slot) {
  // Any slot out of range, such as -1 or the table size, becomes slot 0.
  return IsSlot(slot) ? slot : 0;
}

std::string Lookup(const std::filesystem::path& program_folder, std::string_view section,
                   std::string_view key, int slot) {
  // Reads the language file afresh on every call; a missing file or key gives kMissingText.
  return ReadIniValue(LanguageFileForSlot(program_folder, slot), section, key, kMissingText);
}

// One printf-like conversion, as far as we honour it.
struct Conversion {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  int width = 0;
  int precision = -1;
  char type = 0;
  size_t length = 0;  // characters of the whole "%..." piece
};

// A width or precision above this makes ParseConversion refuse the piece, which is then copied
// literally.
constexpr int kMaxFieldWidth = 64;

// Reads "%[flags][width][.precision][length]type" at the start of `piece`.
std::optional<Conversion> ParseConversion(std::string_view piece) {
  Conversion c;
  size_t i = 1;  // past '%'
  // Flags may repeat in any order. A '0' counts as a flag only here, so "%05d" sets zero with
  // width 5.
  for (; i < piece.size(); ++i) {
    char f = piece[i];
    if (f == '-') {
      c.left = true;
    } else if (f == '+') {
      c.plus = true;
    } else if (f == ' ') {
      c.space = true;
    } else if (f == '#') {
      c.alternate = true;
    } else if (f == '0') {
      c.zero = true;
    } else {
      break;
    }
  }
  // False when the number is beyond what we are willing to pad to.
  auto read_number = [&](int& out) {
    out = 0;
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') {
      out = out * 10 + (piece[i] - '0');
      if (out > kMaxFieldWidth)
        return false;
      ++i;
    }
    return true;
  };
  if (!read_number(c.width))
    return std::nullopt;
  if (i < piece.size() && piece[i] == '.') {
    ++i;
    if (!read_number(c.precision))
      return std::nullopt;
  }
  // Up to two length letters, as in "ll", are skipped; they change nothing because the number is
  // always uint32_t.
  for (int letters = 0; i < piece.size() && letters < 2; ++letters) {
    char m = piece[i];
    if (m != 'h' && m != 'l' && m != 'z' && m != 'j' && m != 't')
      break;
    ++i;
  }
  // A format that ends in the middle of a conversion gives nullopt.
  if (i >= piece.size())
    return std::nullopt;
  c.type = piece[i];
  // Counted from the '%', so FormatOne can step over the whole piece.
  c.length = i + 1;
  return c;
}

std::string Digits(uint64_t value, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // do-while, so zero gives "0" and not an empty string.
  do {
    out.push_back(digits[value % base]);
    value /= base;
  } while (value != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

// Zeros go between the sign or prefix and the digits. Example with width 6, sign "-" and body
// "42": zero gives "-00042", left gives "-42   ", and neither gives "   -42".
std::string Pad(std::string sign_and_prefix, std::string body, const Conversion& c,
                bool zero_allowed) {
  size_t used = sign_and_prefix.size() + body.size();
  size_t width = static_cast<size_t>(c.width);
  if (used >= width)
    return sign_and_prefix + body;
  std::string fill(width - used, ' ');
  if (c.left)
    return sign_and_prefix + body + fill;
  if (c.zero && zero_allowed)
    return sign_and_prefix + std::string(width - used, '0') + body;
  return fill + sign_and_prefix + body;
}

std::string ConvertNumber(const Conversion& c, uint32_t number) {
  std::string sign;
  uint64_t magnitude = number;
  unsigned base = 10;
  if (c.type == 'd' || c.type == 'i') {
    // 'd' and 'i' read the 32 bits as signed, so 0xFFFFFFFF prints "-1". Widening to int64_t
    // before negating lets -2147483648 yield the magnitude 2147483648.
    int64_t value = static_cast<int32_t>(number);
    if (value < 0) {
      sign = "-";
      magnitude = static_cast<uint64_t>(-value);
    } else if (c.plus) {
      sign = "+";
    } else if (c.space) {
      sign = " ";
    }
  } else if (c.type == 'x' || c.type == 'X') {
    base = 16;
    // As in printf, zero gets no "0x" prefix.
    if (c.alternate && number != 0)
      sign = c.type == 'x' ? "0x" : "0X";
  } else if (c.type == 'o') {
    base = 8;
  }
  std::string body = Digits(magnitude, base, c.type == 'X');
  // A precision of 0 prints nothing for zero, so "%.0d" with 0 gives an empty body.
  if (c.precision == 0 && magnitude == 0)
    body.clear();
  if (c.precision > 0 && body.size() < static_cast<size_t>(c.precision)) {
    body.insert(0, static_cast<size_t>(c.precision) - body.size(), '0');
  }
  // '#' with octal makes sure of one leading zero; a body already zero-padded by the precision
  // gets none added.
  if (c.type == 'o' && c.alternate && (body.empty() || body.front() != '0'))
    body.insert(0, "0");
  // A given precision (c.precision >= 0) turns off zero padding of the width.
  return Pad(sign, body, c, c.precision < 0);
}

// Copies `format`, replacing "%%" and the first conversion that `accepts`
// with what `convert` gives.
template <typename Accepts, typename Convert>
std::string FormatOne(std::string_view format, Accepts accepts, Convert convert) {
  std::string out;
  bool used = false;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      out.push_back(format[i++]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    std::optional<Conversion> c = ParseConversion(format.substr(i));
    if (!used && c && accepts(*c, format.substr(i, c->length))) {
      out += convert(*c);
      used = true;
      i += c->length;
      continue;
    }
    // Only the '%' is copied here; the rest of the piece follows character by character.
    out.push_back(format[i++]);
  }
  return out;
}

}  // namespace

uint16_t LanguageIdFromLocale(std::string_view locale) {
  // Example: "de_AT.UTF-8" is cut to "de_AT", split into "de" and "AT", and gives 0x0C07. "de"
  // alone matches no territory and falls back to its first row, 0x0407; "C" matches no language
  // and gives kEnglishUnitedStates.
  locale = locale.substr(0, locale.find_first_of(".@"));
  size_t separator = locale.find_first_of("_-");
  std::string_view language = locale.substr(0, separator);
  std::string_view territory =
      separator == std::string_view::npos ? std::string_view{} : locale.substr(separator + 1);
  const LocaleLanguage* main_variant = nullptr;
  for (const LocaleLanguage& row : kLocaleLanguages) {
    if (!EqualsIgnoreCase(row.language, language))
      continue;
    if (EqualsIgnoreCase(row.territory, territory))
      return row.id;
    if (!main_variant)
      main_variant = &row;
  }
  return main_variant ? main_variant->id : kEnglishUnitedStates;
}

uint16_t SystemLanguageId(const Environment& env) {
  // LC_ALL, then LC_MESSAGES, then LANG. The first non-empty one decides, even when no row matches
  // it; the next one is not tried.
  for (const std::string* value : {&env.lc_all, &env.lc_messages, &env.lang}) {
    if (!value->empty())
      return LanguageIdFromLocale(*value);
  }
  return kEnglishUnitedStates;
}

int CurrentLanguageSlot(const SettingsStore& user_key, uint16_t system_language_id) {
  // Write failures (no configuration folder, read-only disk) only mean the
  // choice is settled again next time; the slot is right either way.
  std::optional<uint32_t> stored = user_key.ReadDword(kUserKeySection, kLanguageIdValue);
  // A stored 0 means "follow the system"; a missing value is written as 0 and handled the same
  // way.
  if (!stored) {
    (void)user_key.WriteDword(kUserKeySection, kLanguageIdValue, 0);
    stored = 0;
  }
  uint32_t id = *stored;
  if (id == 0) {
    // A system id found in kEnglishVariants is replaced by kEnglishUnitedStates before the search.
    // If no slot shares even the primary language, slot 0's id is used. The result is stored, so
    // later calls read the choice back and skip this step.
    const uint16_t system =
        IsEnglishVariant(system_language_id) ? kEnglishUnitedStates : system_language_id;
    id = kSupportedLanguages[static_cast<size_t>(NearestLanguageSlot(system).value_or(0))].id;
    (void)user_key.WriteDword(kUserKeySection, kLanguageIdValue, id);
  }
  // A stored id that no slot holds gives slot 0.
  return SlotOf(id).value_or(0);
}

std::optional<int> NearestLanguageSlot(uint16_t language_id) {
  // An exact id wins first. Otherwise the first slot with the same low ten bits is taken, for
  // example 0x0407 for 0x0C07, since both give 0x007.
  if (std::optional<int> slot = SlotOf(language_id))
    return slot;
  for (size_t slot = 0; slot < kSupportedLanguages.size(); ++slot) {
    if (PrimaryLanguage(kSupportedLanguages[slot].id) == PrimaryLanguage(language_id))
      return static_cast<int>(slot);
  }
  return std::nullopt;
}

FileStatus StoreLanguageChoice(const SettingsStore& user_key, int slot) {
  if (!IsSlot(slot))
    return FileStatus::Failure("language slot " + std::to_string(slot) + " does not exist");
  // The id is stored, not the slot number, and CurrentLanguageSlot maps it back with SlotOf.
  return user_key.WriteDword(kUserKeySection, kLanguageIdValue,
                             kSupportedLanguages[static_cast<size_t>(slot)].id);
}

std::filesystem::path LanguageFileForSlot(const std::filesystem::path& program_folder, int slot) {
  // An out-of-range slot gives slot 0's file.
  return LanguageFilePath(program_folder,
                          kSupportedLanguages[static_cast<size_t>(ClampSlot(slot))].id);
}

std::string LangText(const std::filesystem::path& program_folder, std::string_view key, int slot) {
  return Lookup(program_folder, "TEXT", key, slot);
}

std::string LangLightText(const std::filesystem::path& program_folder, std::string_view key,
                          int slot) {
  return Lookup(program_folder, "LIGHT", key, slot);
}

std::string LangModeText(const std::filesystem::path& program_folder, std::string_view key,
                         int slot) {
  return Lookup(program_folder, "MODE", key, slot);
}

std::string FormatNumber(std::string_view format, uint32_t number) {
  return FormatOne(
      format,
      [](const Conversion& c, std::string_view) {
        // Only integer types are taken; a "%s" in a number format is left in place.
        return std::string_view("diuxXo").find(c.type) != std::string_view::npos;
      },
      [number](const Conversion& c) { return ConvertNumber(c, number); });
}

std::string FormatText(std::string_view format, std::string_view argument) {
  // Matched on the exact piece, so "%10s" or "%-s" stays literal and the argument is inserted with
  // no padding.
  return FormatOne(
      format,
      [](const Conversion&, std::string_view piece) {
        // Plain "%s" only (a wide "%ls"/"%S" takes the same text here).
        return piece == "%s" || piece == "%ls" || piece == "%S";
      },
      [argument](const Conversion&) { return std::string(argument); });
}

Texts::Texts(std::filesystem::path program_folder, SettingsStore user_key,
             uint16_t system_language_id)
    : program_folder_(std::move(program_folder)),
      user_key_(user_key.TrustingReadsFor(kFilesTrustedFor)),
      system_language_id_(system_language_id) {}

Texts Texts::ForUser(std::filesystem::path program_folder, const Environment& env) {
  return Texts(std::move(program_folder), SettingsStore(ResolveSettingsFiles(env).user_key),
               SystemLanguageId(env));
}

Texts Texts::Fixed(std::filesystem::path program_folder, int slot) {
  Texts texts(std::move(program_folder), SettingsStore(), kEnglishUnitedStates);
  // With a fixed slot, CurrentLanguageSlot never reads settings and ChooseLanguage refuses; the
  // store is empty and the system id is kEnglishUnitedStates.
  texts.fixed_slot_ = ClampSlot(slot);
  return texts;
}

int Texts::CurrentLanguageSlot() const {
  if (fixed_slot_)
    return *fixed_slot_;
  return text::CurrentLanguageSlot(user_key_, system_language_id_);
}

FileStatus Texts::ChooseLanguage(int slot) const {
  if (fixed_slot_)
    return FileStatus::Failure("these texts keep their language");
  return StoreLanguageChoice(user_key_, slot);
}

std::string Texts::Text(std::string_view key, int slot) const {
  // Goes through the files_ cache and trusts a parse for kFilesTrustedFor, unlike LangText, which
  // reads the file afresh on every call. The slot is clamped by LanguageFileForSlot.
  return files_->Value(LanguageFileForSlot(program_folder_, slot), "TEXT", key, kMissingText,
                       kFilesTrustedFor);
}

std::string Texts::LightText(std::string_view key, int slot) const {
  return files_->Value(LanguageFileForSlot(program_folder_, slot), "LIGHT", key, kMissingText,
                       kFilesTrustedFor);
}

std::string Texts::ModeText(std::string_view key, int slot) const {
  return files_->Value(LanguageFileForSlot(program_folder_, slot), "MODE", key, kMissingText,
                       kFilesTrustedFor);
}

std::string Texts::ModeText(int effect, int slot) const {
  // The effect number is the key as decimal text, so effect 3 looks up key "3" in MODE.
  return ModeText(std::to_string(effect), slot);
}

std::string Texts::FormatNumber(std::string_view key, uint32_t number, int slot) const {
  // Looks up the format under key in TEXT, then replaces its first integer conversion with number.
  return text::FormatNumber(Text(key, slot), number);
}

std::string Texts::FormatText(std::string_view key, std::string_view argument, int slot) const {
  return text::FormatText(Text(key, slot), argument);
}

}  // namespace kelvoran::text
