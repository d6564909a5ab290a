// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped English language file has every text the program asks for.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/key_table.h"
#include "text/ini_file.h"
#include "text/language.h"
#include "text/unicode.h"

namespace kelvoran::text {
namespace {

// Keys of section "TEXT" that windows and messages ask for.
constexpr const char* kTextKeys[] = {
    "MAIN_CAPTION",
    "MAIN_HELP_PROMPT",
    "MAIN_MINIMIZE_PROMPT",
    "MAIN_CLOSE_PROMPT",
    "MAIN_MENU_PROMPT",
    "PROFILE_1",
    "PROFILE_2",
    "PROFILE_3",
    "PROFILE_MACRO",
    "PROFILE_DEFAULT",
    "PROFILE_OK",
    "PROFILE_CANCLE",
    "PROFILE_APPLY",
    "MAIN_PROMPT_DEFAULT",
    "MAIN_PROMPT_INPORT",
    "MAIN_SWITCH_COLOR_TEXT",
    "MAIN_NO_DEVICE_PROMPT",
    "DEFAULT_PROFILE_NAME",
    "PROFILE_TIP",
    "PROFILE_PREVIOUS_TIP",
    "PROFILE_NEXT_TIP",
    "FLIP_TIP_0",
    "FLIP_TIP_1",
    "KEY_PROMPT_DISABLED",
    "EXIT_APPLY_PROMPT",
    "EXIT_EDITS_NOT_KEPT",
    "EXIT_EDITS_NOT_KEPT_STAYING",
    "MENU_1",
    "MENU_2",
    "MENU_EXPORT_JSON",
    "MENU_IMPORT_JSON",
    "JSON_EXPORT_DONE",
    "JSON_EXPORT_FAILED",
    "JSON_IMPORT_DONE",
    "JSON_IMPORT_DONE_UNVERIFIED",
    "JSON_IMPORT_REFUSED",
    "JSON_IMPORT_FAILED",
    "KEYBOARD_TRAY_DESC",
    "MENU_11",
    "MENU_22",
    "MENU_33",
    "LANG_ABOUT_TITLE",
    "GUANYU_JIESHAO",
    "GUANYU_BANQUAN",
    "LANG_ABOUT_OK",
    "MENU_LANGUAGE",
    "LANGUAGE_SAVE_FAILED",
    "PROFILE_SELECT_PROMPT",
    "KEYBOARD_RESET_APPLY_PROMPT",
    "PROFILE_SEELCT_PROMPT2",
    "PROFILE_FORMAT_ERROR",
    "MAIN_DEFAULT_MATRIX_PROMPT",
    "EXTRA_MACRO_TOO_LONG",
    "EXTRA_PROFILE_SPACE_TIGHT",
    "STORE_RELOAD_FAILED",
    "STORE_NOT_READ",
    "PROFILE_SWITCH_APPLY_FAILED",
    "KEYBOARD_WRITE_FAILED",
    "WORKING_FILE_NOT_SAVED",
    "EDITS_NOT_SAVED",
    "STORE_VERIFY_MATRIX_FAILED",
    "STORE_VERIFY_MACROS_FAILED",
    "STORE_MERGE_KEPT_OURS",
    "STORE_MERGE_CONFLICT_ASK",
    "STORE_MERGE_APPLY_CANCELLED",
    "STORE_KEYBOARD_CHANGED",
    "PROFILE_NEW",
    "PROFILE_COLUMN_ACTIVE",
    "PROFILE_COLUMN_NAME",
    "PROFILE_COLUMN_PATH",
    "PROFILE_ROW_OUT_OF_RANGE",
    "PROFILE_ROW_NOT_ACTIVATABLE",
    "PROFILE_ADD_FAILED",
    "PROFILE_LIST_SAVE_FAILED",
    "PROFILE_MANAGER_SWITCH_FAILED",
    "MENU_UPDATE",
    "UPDATE_NO_FILE",
    "UPDATE_NO_BOOT",
    "UPDATE_START_FAILED",
    "UPDATE_NOT_EXECUTABLE",
    "UPDATE_CONFIRM",
    "UPDATE_BACKUP_DONE",
    "UPDATE_BACKUP_FAILED",
    "KEY_PROMPT_SET",
    "KEY_PROMPT_SINGLE",
    "KEY_PROMPT_MACRO",
    "KEY_PROMPT_MEDIA",
    "KEY_PROMPT_FUNCTION",
    "UNKNOWN_KEY",
    "COMPOSITE_PROMPT_OSK",
    "SINGLE_KEY",
    "SINGLE_STATIC",
    "SINGLE_STATIC_SUPER",
    "APPLY_PROMPT",
    "KEY_EDITOR_CANNOT_STORE",
    "COMPOSITE_OSK_MISSING",
    "COMPOSITE_OSK_FAILED",
    "MULTI_MEDIA",
    "FUNCTION_KEY",
    "FUNCTION_TISHI",
    "KEY_SETTING_TISHI",
    "KEY_SETTING_FOR",
    "EDITOR_HEADING",
    "MEDIA_EDIT_TISHI",
    "MACRO_EDIT_TISHI",
    "MACRO_SETTING",
    "MACRO_NAME_SETTING",
    "MACRO_CYCLES",
    "MACRO_OK",
    "MACRO_CANCLE",
    "IDS_MACRO_KB_KEY",
    "IDS_MACRO_MOU_KEY",
    "RECORD_DELAY",
    "A_TOP",
    "A_UP",
    "A_DOWN",
    "A_BOTTOM",
    "A_DELETE",
    "A_CLEAR",
    "A_RECORD",
    "MACRO_KEYS_TISHI",
    "MACRO_ACTION_TISHI",
    "MACRO_DELAY_MS",
    "MACRO_ACTION_RECORD",
    "MACRO_ACTION_STOP_RECORD",
    "MACRO_ACTION_RECORD_DELAY",
    "MACRO_ACTION_CLEAR_CONFIRM",
    "MACRO_ACTION_ERR_DELAY_MAX",
    "MACRO_ACTION_ERR_DELAY_MIN",
    "MACRO_ACTION_ERR_MODIFY",
    "MACRO_ERR_MAX",
    "MACRO_NEW_PREFIX",
    "MACRO_NAME_CUT",
    "MACRO_METER",
    "MACRO_METER_OVER",
    "MACRO_METER_UNKNOWN",
    "MACRO_METER_COUNT",
    "MACRO_METER_NO_NAMES",
    "MACRO_TYPE_TEXT",
    "MACRO_TYPE_TEXT_PROMPT",
    "MACRO_TYPE_TEXT_DELAY",
    "MACRO_TYPE_TEXT_UNTYPEABLE",
    "MACRO_TYPE_TEXT_TOO_LONG",
    "MACRO_RECORD_DELAY_SAVE_FAILED",
    "MACRO_DELETE_CONFIRM_OF_KEYS",
    "KEY_DISABLE",
    "TRAY_KEYBOARD_UNPLUGGED",
    "TRAY_KEYBOARD_BACK",
    "HISTORY_KEY_STEP",
    "HISTORY_KEY_DEFAULT",
    "HISTORY_KEY_DISABLED",
    "HISTORY_KEYS_CHANGED",
    "HISTORY_MACRO_ADDED",
    "HISTORY_MACRO_RENAMED",
    "HISTORY_MACRO_DELETED",
    "HISTORY_MACRO_EDITED",
    "HISTORY_CHANGES",
    "HISTORY_RESTORED",
    "HISTORY_IMPORTED",
    "HISTORY_RESET",
    "HISTORY_UNDO",
    "HISTORY_REDO",
    "HISTORY_UNDO_EMPTY",
    "HISTORY_REDO_EMPTY",
    "HISTORY_NOTHING_TO_UNDO",
    "HISTORY_NOTHING_TO_REDO",
    "HISTORY_CLEARED",
    "HISTORY_OUT_OF_STEP",
    "CHANGES_MENU",
    "CHANGES_TITLE",
    "CHANGES_NONE",
    "CHANGES_PROFILE",
    "CHANGES_MACROS",
    "CHANGES_MACRO_ADDED",
    "CHANGES_MACRO_CHANGED",
    "CHANGES_MACRO_REMOVED",
    "CHANGES_WRITES",
    "CHANGES_MORE",
    "CHANGES_REVERT",
};

// Display names of the key table's named rows.
constexpr const char* kKeyNameKeys[] = {
    "IDS_KEYBOARD_ESC",
    "IDS_KEYBOARD_1",
    "IDS_KEYBOARD_2",
    "IDS_KEYBOARD_3",
    "IDS_KEYBOARD_4",
    "IDS_KEYBOARD_5",
    "IDS_KEYBOARD_6",
    "IDS_KEYBOARD_7",
    "IDS_KEYBOARD_8",
    "IDS_KEYBOARD_9",
    "IDS_KEYBOARD_0",
    "IDS_KEYBOARD_MINUS",
    "IDS_KEYBOARD_EQU",
    "IDS_KEYBOARD_BS",
    "IDS_KEYBOARD_TAB",
    "IDS_KEYBOARD_Q",
    "IDS_KEYBOARD_W",
    "IDS_KEYBOARD_E",
    "IDS_KEYBOARD_R",
    "IDS_KEYBOARD_T",
    "IDS_KEYBOARD_Y",
    "IDS_KEYBOARD_U",
    "IDS_KEYBOARD_I",
    "IDS_KEYBOARD_O",
    "IDS_KEYBOARD_P",
    "IDS_KEYBOARD_SB1",
    "IDS_KEYBOARD_SB2",
    "IDS_KEYBOARD_ENTER",
    "IDS_KEYBOARD_LCTRL",
    "IDS_KEYBOARD_A",
    "IDS_KEYBOARD_S",
    "IDS_KEYBOARD_D",
    "IDS_KEYBOARD_F",
    "IDS_KEYBOARD_G",
    "IDS_KEYBOARD_H",
    "IDS_KEYBOARD_J",
    "IDS_KEYBOARD_K",
    "IDS_KEYBOARD_L",
    "IDS_KEYBOARD_SEM",
    "IDS_KEYBOARD_QUOT",
    "IDS_KEYBOARD_AID1",
    "IDS_KEYBOARD_LSHIFT",
    "IDS_KEYBOARD_AV",
    "IDS_KEYBOARD_Z",
    "IDS_KEYBOARD_X",
    "IDS_KEYBOARD_C",
    "IDS_KEYBOARD_V",
    "IDS_KEYBOARD_B",
    "IDS_KEYBOARD_N",
    "IDS_KEYBOARD_M",
    "IDS_KEYBOARD_COMMA",
    "IDS_KEYBOARD_PER",
    "IDS_KEYBOARD_VIR",
    "IDS_KEYBOARD_RSHIFT",
    "IDS_KEYBOARD_S_AST",
    "IDS_KEYBOARD_LALT",
    "IDS_KEYBOARD_SPACE",
    "IDS_KEYBOARD_CAPS",
    "IDS_KEYBOARD_F1",
    "IDS_KEYBOARD_F2",
    "IDS_KEYBOARD_F3",
    "IDS_KEYBOARD_F4",
    "IDS_KEYBOARD_F5",
    "IDS_KEYBOARD_F6",
    "IDS_KEYBOARD_F7",
    "IDS_KEYBOARD_F8",
    "IDS_KEYBOARD_F9",
    "IDS_KEYBOARD_F10",
    "IDS_KEYBOARD_PAUSE",
    "IDS_KEYBOARD_SCROLL",
    "IDS_KEYBOARD_S_7",
    "IDS_KEYBOARD_S_8",
    "IDS_KEYBOARD_S_9",
    "IDS_KEYBOARD_S_MINUS",
    "IDS_KEYBOARD_S_4",
    "IDS_KEYBOARD_S_5",
    "IDS_KEYBOARD_S_6",
    "IDS_KEYBOARD_S_PLUS",
    "IDS_KEYBOARD_S_1",
    "IDS_KEYBOARD_S_2",
    "IDS_KEYBOARD_S_3",
    "IDS_KEYBOARD_S_0",
    "IDS_KEYBOARD_S_DEL",
    "IDS_KEYBOARD_SYSREQ",
    "IDS_KEYBOARD_K45",
    "IDS_KEYBOARD_F11",
    "IDS_KEYBOARD_F12",
    "IDS_KEYBOARD_ROMA",
    "IDS_KEYBOARD_KL",
    "IDS_KEYBOARD_KR",
    "IDS_KEYBOARD_K56",
    "IDS_KEYBOARD_CHG",
    "IDS_KEYBOARD_N_CHG",
    "IDS_KEYBOARD_K14",
    "IDS_KEYBOARD_K107",
    "MEDIA_PREV_TRACK_4",
    "MEDIA_Next_TRACK_5",
    "IDS_KEYBOARD_S_ENTER",
    "IDS_KEYBOARD_RCTRL",
    "MEDIA_MUTE_8",
    "MEDIA_CALC_17",
    "MEDIA_PALY_PAUSE_2",
    "MEDIA_STOP_PALY_3",
    "MEDIA_V_LOW_6",
    "MEDIA_V_ADD_7",
    "MEDIA_WWW_HOME_9",
    "IDS_KEYBOARD_S_VIR",
    "IDS_KEYBOARD_PRINT",
    "IDS_KEYBOARD_RALT",
    "IDS_KEYBOARD_NUM",
    "IDS_KEYBOARD_BREAK",
    "IDS_KEYBOARD_HOME",
    "IDS_KEYBOARD_UP",
    "IDS_KEYBOARD_PAGE_UP",
    "IDS_KEYBOARD_LEFT",
    "IDS_KEYBOARD_RIGHT",
    "IDS_KEYBOARD_END",
    "IDS_KEYBOARD_DOWN",
    "IDS_KEYBOARD_PAGE_DOWN",
    "IDS_KEYBOARD_INSERT",
    "IDS_KEYBOARD_DELETE",
    "IDS_KEYBOARD_LWIN",
    "IDS_KEYBOARD_RWIN",
    "IDS_KEYBOARD_APP",
    "IDS_KEYBOARD_POWER",
    "IDS_KEYBOARD_SLEEP",
    "IDS_KEYBOARD_ROLL_UP",
    "IDS_KEYBOARD_ROLL_DOWN",
    "IDS_KEYBOARD_WAKE",
    "MEDIA_WWW_SEARCH_15",
    "MEDIA_WWW_FAVORITE_14",
    "MEDIA_WWW_REFRESH_10",
    "MEDIA_WWW_STOP_11",
    "MEDIA_WWW_FORWARD_13",
    "MEDIA_WWW_BACK_12",
    "MEDIA_MY_PC_16",
    "MEDIA_MAIL_18",
    "MEDIA_PALYER_1",
    "IDS_KEYBOARD_MOU_PANLEFT",
    "IDS_KEYBOARD_MOU_PANRIGHT",
    "IDS_KEYBOARD_MOU_DBCLICK",
    "IDS_KEYBOARD_MOU_LEFT",
    "IDS_KEYBOARD_MOU_RIGHT",
    "IDS_KEYBOARD_MOU_MIDDLE",
    "IDS_KEYBOARD_FUNC_ZOOMOUT",
    "IDS_KEYBOARD_FUNC_ZOOMIN",
    "IDS_KEYBOARD_FUNC_COPY",
    "IDS_KEYBOARD_FUNC_CUT",
    "IDS_KEYBOARD_FUNC_PASTE",
    "IDS_KEYBOARD_FUNC_MINI",
    "IDS_KEYBOARD_FUNC_MAXI",
    "IDS_KEYBOARD_FUNC_WORD",
    "IDS_KEYBOARD_FUNC_EXCEL",
    "IDS_KEYBOARD_FUNC_POWERPOINT",
    "IDS_KEYBOARD_FUNC_CALENDAR",
    "ACCESS_KEY_ASSIGNED",
    "ACCESS_KEY_FIELD",
    "SINGLE_STATIC_LEAVE",
    "ACCESS_REPORT_RATE",
    "ACCESS_EFFECT",
    "ACCESS_DIRECTION_LEFT",
    "ACCESS_DIRECTION_RIGHT",
    "ACCESS_PRESET_RED",
    "ACCESS_PRESET_YELLOW",
    "ACCESS_PRESET_GREEN",
    "ACCESS_PRESET_BLUE",
    "ACCESS_TOOL_PAINT",
    "ACCESS_TOOL_BASE",
    "ACCESS_COLOUR_SET",
    "MACRO_RECORD_LEAVE",
    "ACCESS_PROFILE_ADD",
    "ACCESS_PROFILE_LOAD",
    "ACCESS_PROFILE_DELETE",
    "ACCESS_UPDATE_BROWSE",
    "ACCESS_UPDATE_BACKUP",
    "ACCESS_UPDATE_START",
};

// These are labels from the LIGHT section; HasEveryLightingLabelAndEffectName checks each of them.
constexpr const char* kLightKeys[] = {"Usb",   "Deng",        "Light",      "FX",
                                      "Speed", "Color",       "JColor",     "DC",
                                      "Tool",  "WriteFailed", "SaveFailed", "UnnamedSet"};

// Lighting effects the keyboard can offer.
constexpr int kEffects[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};

// KELVORAN_SOURCE_DIR is a string literal set when building, and it joins the path literal by
// adjacent-literal concatenation, so the file is read from the source tree.
IniFile LoadShippedFile() {
  std::optional<IniFile> ini = IniFile::Load(KELVORAN_SOURCE_DIR "/data/Lang0409.ini");
  // This is EXPECT rather than ASSERT, so a missing file records one failure and returns an empty
  // IniFile. Every later lookup then fails too, each naming its key.
  EXPECT_TRUE(ini.has_value());
  return ini.value_or(IniFile{});
}

// A text passes only if it is present, is not empty, and decodes without U+FFFD. Utf8ToUtf16 turns
// malformed bytes into U+FFFD, so broken UTF-8 in the file is caught here.
void ExpectText(const IniFile& ini, const char* section, const std::string& key) {
  std::optional<std::string> value = ini.Find(section, key);
  // An ASSERT in a void helper returns from the helper only, so the caller's loop goes on and
  // reports every missing key, not just the first.
  ASSERT_TRUE(value.has_value()) << section << "/" << key << " is missing";
  EXPECT_FALSE(value->empty()) << section << "/" << key << " is empty";
  EXPECT_EQ(Utf8ToUtf16(*value).find(u'\uFFFD'), std::u16string::npos) << key;
}

// Every key in kTextKeys is checked, plus the numbered function-key descriptions.
TEST(ShippedLanguageFileTest, HasEveryTextKey) {
  IniFile ini = LoadShippedFile();
  for (const char* key : kTextKeys)
    ExpectText(ini, "TEXT", key);
  // The bounds 1 and 11 are both inclusive, so this covers FUNC_KEY_DESC1 through FUNC_KEY_DESC11,
  // eleven keys in all.
  for (int n = 1; n <= 11; ++n)
    ExpectText(ini, "TEXT", "FUNC_KEY_DESC" + std::to_string(n));
}

// Every display name listed in kKeyNameKeys is checked in the TEXT section.
TEST(ShippedLanguageFileTest, HasEveryKeyName) {
  IniFile ini = LoadShippedFile();
  for (const char* key : kKeyNameKeys)
    ExpectText(ini, "TEXT", key);
}

// The same check against the key table itself, and a name as windows show it.
TEST(ShippedLanguageFileTest, NamesEveryRowOfTheKeyTable) {
  IniFile ini = LoadShippedFile();
  // This walks the key table itself rather than the list above, so a row added to the table
  // without a text fails here even if kKeyNameKeys was not updated.
  for (const model::KeyRow& row : model::KeyTable()) {
    // Empty rows and rows with no name key have nothing to look up, so they are skipped.
    if (!row.IsEmpty() && !row.name_key.empty())
      ExpectText(ini, "TEXT", std::string(row.name_key));
  }
  // Every media key has a name key, and all of them are checked with no skipping.
  for (const model::MediaKey& media : model::MediaKeyList()) {
    ExpectText(ini, "TEXT", std::string(media.name_key));
  }
  // KeyName resolves names through this lookup, so it sees exactly the shipped texts. A missing
  // one comes back as kMissingText.
  model::TextLookup lookup = [&ini](std::string_view key) {
    return ini.Get("TEXT", key, kMissingText);
  };
  // The expected English words pin down the displayed name itself, not just that some text exists.
  EXPECT_EQ(model::KeyName(model::kKeyRightCtrl, lookup), "Right Ctrl");
  EXPECT_EQ(model::KeyName(model::kKeyMouseLeft, lookup), "Left Button");
}

TEST(ShippedLanguageFileTest, HasEveryLightingLabelAndEffectName) {
  // Labels come from the LIGHT section and effect names from the MODE section, keyed by effect
  // number. kEffects has no 19, so MODE/19 is not required.
  IniFile ini = LoadShippedFile();
  for (const char* key : kLightKeys)
    ExpectText(ini, "LIGHT", key);
  for (int effect : kEffects)
    ExpectText(ini, "MODE", std::to_string(effect));
}

// A key given twice would hide its second value; a section given twice would
// hide all of its keys.
TEST(ShippedLanguageFileTest, NoKeyOrSectionTwice) {
  // Entries lists every key line, including ones Get would never return. That is why a repeat
  // shows up here when a lookup could not reveal it.
  IniFile ini = LoadShippedFile();
  std::set<std::string> seen;
  std::set<size_t> section_numbers;
  std::set<std::string> sections;
  for (const IniFile::Entry& entry : ini.Entries()) {
    // Section and key joined by a slash identify an entry. When insert's second value is false,
    // that pair was already seen.
    EXPECT_TRUE(seen.insert(entry.section + "/" + entry.key).second) << entry.key;
    // Entries of one section share a section_number. The first entry with a new number registers
    // its section's name. If the name was already registered under another number, the section was
    // given twice; for example, two [TEXT] blocks with keys fail here.
    if (section_numbers.insert(entry.section_number).second) {
      EXPECT_TRUE(sections.insert(entry.section).second) << entry.section;
    }
  }
}

TEST(ShippedLanguageFileTest, FormatsTakeTheirArgument) {
  IniFile ini = LoadShippedFile();
  // FormatNumber puts the number into the text. The check only asks that the digits appear,
  // whatever words surround them.
  EXPECT_NE(FormatNumber(ini.Get("TEXT", "MACRO_ACTION_ERR_DELAY_MAX", ""), 40000).find("40000"),
            std::string::npos);
  EXPECT_NE(FormatNumber(ini.Get("TEXT", "MACRO_ERR_MAX", ""), 100).find("100"), std::string::npos);
  EXPECT_NE(FormatNumber(ini.Get("TEXT", "MACRO_ACTION_ERR_DELAY_MIN", ""), 0).find("0"),
            std::string::npos);
  std::string unknown = FormatNumber(ini.Get("TEXT", "UNKNOWN_KEY", ""), 0x164);
  // 0x164 is 356, so the text may print the number in hex or in decimal and still pass.
  EXPECT_TRUE(unknown.find("164") != std::string::npos || unknown.find("356") != std::string::npos)
      << unknown;
  // FormatText puts a string into the text, and the whole path must appear unchanged.
  EXPECT_NE(FormatText(ini.Get("TEXT", "PROFILE_FORMAT_ERROR", ""), "/x/y.fwc").find("/x/y.fwc"),
            std::string::npos);
  // The recording-delay option is stored under this text, so it must be a
  // usable settings name.
  std::string option = ini.Get("TEXT", "MACRO_ACTION_RECORD_DELAY", "");
  // An equals sign would end a key, brackets would start a section, a semicolon would start a
  // comment, and CR or LF would break the line. So the text must contain none of them.
  EXPECT_EQ(option.find_first_of("=[];\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kelvoran::text
