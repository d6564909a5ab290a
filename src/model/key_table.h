// SPDX-License-Identifier: GPL-3.0-or-later
// Key codes and the key table: the one numbering of every key, mouse button,
// wheel step, media function and G key, and its conversions to names, device
// usage bytes, key-selection-list positions and platform key identifiers.
// Pure data and pure functions; safe to call from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/language.h"

namespace kelvoran::model {

// 1..127: a set-1 make code without prefix; 0x100 + m: make code m with the E0
// prefix; 353/354 wheel up/down; 369..371 mouse buttons; 512.. G keys; 0 none.
using KeyCode = uint16_t;

// Returns the language text stored under `key` (section "TEXT"), or
// kMissingText when there is none. Passed in by the caller so the model stays
// independent of the language files.
using TextLookup = std::function<std::string(std::string_view key)>;
using text::kMissingText;

inline constexpr KeyCode kNoKey = 0;
inline constexpr KeyCode kKeyLeftCtrl = 29;
inline constexpr KeyCode kKeyLeftShift = 42;
inline constexpr KeyCode kKeyLeftAlt = 56;
inline constexpr KeyCode kKeyRightShift = 54;
inline constexpr KeyCode kKeyPause = 0x45;
inline constexpr KeyCode kKeySysReq = 84;
inline constexpr KeyCode kKeyRightCtrl = 0x11D;
inline constexpr KeyCode kKeyPrintScreen = 0x137;
inline constexpr KeyCode kKeyRightAlt = 0x138;
inline constexpr KeyCode kKeyNumLock = 0x145;
inline constexpr KeyCode kKeyLeftWin = 0x15B;
inline constexpr KeyCode kKeyRightWin = 0x15C;
inline constexpr KeyCode kKeyWheelUp = 353;
inline constexpr KeyCode kKeyWheelDown = 354;
inline constexpr KeyCode kKeyMouseLeft = 369;
inline constexpr KeyCode kKeyMouseRight = 370;
inline constexpr KeyCode kKeyMouseMiddle = 371;
// G key n (1..9) is kKeyFirstGKey + n - 1; a second, unused set follows.
inline constexpr KeyCode kKeyFirstGKey = 512;
inline constexpr int kGKeyCount = 9;

inline constexpr size_t kKeyTableRows = 256;
inline constexpr uint16_t kNoListIndex = 0xFFFF;
// Named rows that the key selection list does not offer have 0x8001 and up.
inline constexpr uint16_t kFirstUnlistedIndex = 0x8001;

struct KeyRow {
  uint8_t virtual_key;      // Windows virtual-key code (keypad: the digit code)
  uint8_t alt_virtual_key;  // keypad with Num Lock off: the navigation code
  uint16_t list_index;      // kNoListIndex for an empty row
  uint8_t usage;            // device usage byte
  std::string_view name_key;

  constexpr bool IsEmpty() const { return list_index == kNoListIndex; }
};

const std::array<KeyRow, kKeyTableRows>& KeyTable();

// Key code -> record index within a profile: the table row for codes below
// 384, 256 + n - 1 for G key n. Codes 384..511 and codes whose record would
// lie beyond a profile's 512 records have none.
std::optional<uint16_t> KeyCodeToRow(KeyCode code);
// Inverse of KeyCodeToRow for record indexes 0..511.
KeyCode RowToKeyCode(uint16_t row);

// kNoListIndex when the code has no table row.
uint16_t KeyCodeToListIndex(KeyCode code);
// The key of the first row with this list index; kNoKey when none.
KeyCode ListIndexToKeyCode(uint16_t list_index);

bool IsGKey(KeyCode code);
// "G1".."G9" for G key `number` 1..9.
std::string GKeyName(int number);

// Consumer-page usages behind the device usage bytes 192 + i; entries 18..31
// hold no usage (0).
inline constexpr size_t kConsumerUsageCount = 32;
inline constexpr uint8_t kFirstConsumerUsageByte = 192;
const std::array<uint16_t, kConsumerUsageCount>& ConsumerUsageList();

struct MediaKey {
  uint16_t usage;  // consumer-page usage the keyboard sends
  KeyCode key_code;
  std::string_view name_key;
};
inline constexpr size_t kMediaKeyCount = 18;
// The media functions a "media" key assignment names by index.
const std::array<MediaKey, kMediaKeyCount>& MediaKeyList();
std::optional<uint8_t> MediaIndexOfUsage(uint16_t usage);
std::optional<uint8_t> MediaIndexOfKeyCode(KeyCode code);

// Display name: the row's language text, or the "UNKNOWN_KEY" text used as a
// format with the code when the row has no name or its text is empty.
std::string KeyName(KeyCode code, const TextLookup& lookup);
// Name shown in the key selection list; empty for a list index without a row.
std::string ListIndexName(uint16_t list_index, const TextLookup& lookup);

enum class UsageClass : uint8_t {
  kNone = 0,
  kSystemControl = 1,
  kMouse = 2,
  kKeyboard = 7,
};
struct ClassifiedUsage {
  UsageClass usage_class = UsageClass::kNone;
  uint8_t usage = 0;  // the device usage byte; 0 for kNone
  bool operator==(const ClassifiedUsage&) const = default;
};
ClassifiedUsage ClassifyUsage(KeyCode code);

// The consumer-page usage behind a device usage byte 192 + i whose
// ConsumerUsageList entry i is set; nothing for every other byte.
std::optional<uint16_t> ConsumerUsageOfByte(uint8_t usage_byte);

// The HID usage page a usage value belongs to.
enum class UsagePage : uint8_t {
  kSystemControl = 1,  // generic desktop, system controls 0x81..0x83
  kKeyboard = 7,
  kConsumer = 12,
};
// The first row whose device usage byte matches; kNoKey when none (or for an
// unknown page).
KeyCode UsageToKeyCode(UsagePage page, uint16_t usage);

// Sys Req, KL, KR and Print Screen send no release of their own; the macro
// recorder handles them specially.
bool IsRecordPrefixKey(KeyCode code);

// Key code of a Linux input-event key code (KEY_* of linux/input-event-codes.h,
// which is the X11 keycode minus 8); kNoKey for keys the table does not know.
KeyCode KeyCodeFromEvent(uint16_t linux_key_code);
KeyCode KeyCodeFromX11Keycode(uint32_t x11_keycode);

// Looks a key up by a name a user types: a name key with or without its
// "IDS_KEYBOARD_" prefix ("ESC", "ids_keyboard_esc", "MEDIA_MUTE_8"), "G1".."G9",
// or the display name from `lookup` (skipped when `lookup` is empty; missing
// texts never match). Case is ignored; the first row wins.
std::optional<KeyCode> FindKeyByName(std::string_view name, const TextLookup& lookup);

}  // namespace kelvoran::model
