// SPDX-License-Identifier: GPL-3.0-or-later
#include "xkb/layout_keymap.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace kelvoran::xkb {
namespace {

// X keycodes are the Linux input key codes plus 8.
constexpr uint32_t kX11Offset = 8;

// Pairs a dead keysym with the spacing accent shown on its cap.
struct DeadKey {
  xkb_keysym_t keysym;
  std::string_view accent;
};

// A dead key types nothing by itself; its cap shows the accent it puts on.
constexpr std::array<DeadKey, 13> kDeadKeys = {{
    {XKB_KEY_dead_grave, "`"},
    {XKB_KEY_dead_acute, "\u00b4"},
    {XKB_KEY_dead_circumflex, "^"},
    {XKB_KEY_dead_tilde, "~"},
    {XKB_KEY_dead_macron, "\u00af"},
    {XKB_KEY_dead_breve, "\u02d8"},
    {XKB_KEY_dead_abovedot, "\u02d9"},
    {XKB_KEY_dead_diaeresis, "\u00a8"},
    {XKB_KEY_dead_abovering, "\u00b0"},
    {XKB_KEY_dead_doubleacute, "\u02dd"},
    {XKB_KEY_dead_caron, "\u02c7"},
    {XKB_KEY_dead_cedilla, "\u00b8"},
    {XKB_KEY_dead_ogonek, "\u02db"},
}};

// Rejects control characters and space: 0x00 to 0x20, DEL 0x7f, and 0x80 to 0xa0 (the C1 controls
// and no-break space). Example: 'a' (0x61) passes, 0xa0 fails, 0xa9 passes.
bool IsPrintable(uint32_t code_point) {
  return code_point > 0x20 && code_point != 0x7f && (code_point < 0x80 || code_point > 0xa0);
}

// The keysym as it would be typed; empty for nothing printable.
std::string SymbolText(xkb_keysym_t keysym) {
  // Dead keys are matched before the printable check, so they get their accent text here.
  for (const DeadKey& dead : kDeadKeys) {
    if (dead.keysym == keysym) {
      return std::string(dead.accent);
    }
  }
  if (!IsPrintable(xkb_keysym_to_utf32(keysym))) {
    return {};
  }
  // Eight bytes hold the longest UTF-8 sequence plus its terminating null.
  std::array<char, 8> utf8{};
  const int written = xkb_keysym_to_utf8(keysym, utf8.data(), utf8.size());
  // xkb_keysym_to_utf8 counts the terminating null in its result, returns 0 when there is no UTF-8
  // form and -1 when the buffer is too small, so anything up to 1 means no text. Example: 'é'
  // returns 3, and written - 1 = 2 bytes are kept.
  if (written <= 1) {
    return {};
  }
  return std::string(utf8.data(), static_cast<size_t>(written - 1));
}

xkb_keysym_t SymAt(xkb_state* state, uint32_t keycode) {
  // A null state yields NoSymbol, which SymbolText turns into empty text.
  return state ? xkb_state_key_get_one_sym(state, keycode) : XKB_KEY_NoSymbol;
}

// A state in `group` with only the given modifiers down: locks such as Caps
// Lock must not turn the unshifted level into capitals.
xkb_state* NewStateWith(xkb_keymap* keymap, xkb_mod_mask_t mods, uint32_t group) {
  xkb_state* state = xkb_state_new(keymap);
  if (state) {
    // The depressed modifiers become mods, nothing is latched or locked, and group is set as the
    // locked layout.
    xkb_state_update_mask(state, mods, 0, 0, 0, 0, group);
  }
  return state;
}

// Disconnects on every return path of FromX11Server. Copying is deleted so the connection is
// closed only once.
struct XcbConnection {
  xcb_connection_t* connection;
  explicit XcbConnection(xcb_connection_t* c) : connection(c) {}
  ~XcbConnection() { xcb_disconnect(connection); }
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;
};

bool IsSet(const char* name) {
  // An absent variable and an empty value both count as unset.
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

void LayoutKeymap::Free::operator()(xkb_context* context) const {
  xkb_context_unref(context);
}
void LayoutKeymap::Free::operator()(xkb_keymap* keymap) const {
  xkb_keymap_unref(keymap);
}
void LayoutKeymap::Free::operator()(xkb_state* state) const {
  xkb_state_unref(state);
}

LayoutKeymap::LayoutKeymap(std::unique_ptr<xkb_context, Free> context,
                           std::unique_ptr<xkb_keymap, Free> keymap, uint32_t group)
    : context_(std::move(context)), keymap_(std::move(keymap)) {
  const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap_.get(), XKB_MOD_NAME_SHIFT);
  // A keymap with no Shift modifier gets mask 0, so the shifted state looks up the same symbols as
  // the plain one.
  const xkb_mod_mask_t shift_mask =
      shift == XKB_MOD_INVALID ? 0 : static_cast<xkb_mod_mask_t>(1u << shift);
  // Both states are created once and reused by every SymbolsAt call. A state that failed stays
  // null and reads as NoSymbol.
  plain_.reset(NewStateWith(keymap_.get(), 0, group));
  shifted_.reset(NewStateWith(keymap_.get(), shift_mask, group));
}

std::optional<LayoutKeymap> LayoutKeymap::FromNames(const std::string& layout,
                                                    const std::string& variant) {
  std::unique_ptr<xkb_context, Free> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) {
    return std::nullopt;
  }
  xkb_rule_names names{};
  // Null names let xkbcommon fill in defaults, including the XKB_DEFAULT_* environment variables,
  // because the context was created without flags. A variant is passed only together with a
  // layout.
  names.layout = layout.empty() ? nullptr : layout.c_str();
  names.variant = layout.empty() || variant.empty() ? nullptr : variant.c_str();
  std::unique_ptr<xkb_keymap, Free> keymap(
      xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) {
    return std::nullopt;
  }
  // Group 0, since a keymap built from names has no user switch to follow.
  return LayoutKeymap(std::move(context), std::move(keymap), 0);
}

std::optional<LayoutKeymap> LayoutKeymap::FromX11Server() {
  // Without DISPLAY no connection is tried, and the caller falls back to names.
  if (!IsSet("DISPLAY")) {
    return std::nullopt;
  }
  XcbConnection x(xcb_connect(nullptr, nullptr));
  if (!x.connection || xcb_connection_has_error(x.connection)) {
    return std::nullopt;
  }
  // Fails when the server lacks the XKB extension at the minimum version xkbcommon needs.
  if (!xkb_x11_setup_xkb_extension(
          x.connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    return std::nullopt;
  }
  const int32_t device = xkb_x11_get_core_keyboard_device_id(x.connection);
  if (device < 0) {
    return std::nullopt;
  }
  std::unique_ptr<xkb_context, Free> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) {
    return std::nullopt;
  }
  std::unique_ptr<xkb_keymap, Free> keymap(xkb_x11_keymap_new_from_device(
      context.get(), x.connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) {
    return std::nullopt;
  }
  // The group the user switched to, for layouts such as "us,ru".
  uint32_t group = 0;
  // If the server state cannot be read, group stays 0.
  if (std::unique_ptr<xkb_state, Free> state(
          xkb_x11_state_new_from_device(keymap.get(), x.connection, device));
      state) {
    group = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
  }
  return LayoutKeymap(std::move(context), std::move(keymap), group);
}

std::optional<model::PositionSymbols> LayoutKeymap::SymbolsAt(uint16_t linux_key_code) const {
  // Example: Linux KEY_A is 30, so the X keycode is 38.
  const uint32_t keycode = linux_key_code + kX11Offset;
  // A code with no key in the keymap gives no result at all, which differs from a key whose
  // symbols are empty.
  if (!xkb_keymap_key_get_name(keymap_.get(), keycode)) {
    return std::nullopt;
  }
  const xkb_keysym_t base = SymAt(plain_.get(), keycode);
  model::PositionSymbols symbols;
  symbols.base = SymbolText(base);
  symbols.shifted = SymbolText(SymAt(shifted_.get(), keycode));
  // capital is filled only when the base symbol has a distinct upper case. For example 'a' gives
  // 'A', while digits leave it empty.
  if (const xkb_keysym_t upper = xkb_keysym_to_upper(base); upper != base) {
    symbols.capital = SymbolText(upper);
  }
  return symbols;
}

model::KeyLegends LayoutKeymap::Legends() const {
  // FromLayout reaches SymbolsAt through this lambda for each key code it asks about.
  return model::KeyLegends::FromLayout(
      [this](uint16_t linux_key_code) { return SymbolsAt(linux_key_code); });
}

DesktopLegends ReadDesktopLegends() {
  std::optional<LayoutKeymap> keymap;
  // When XKB_DEFAULT_LAYOUT is set, the X server is skipped, so FromNames picks up that
  // environment layout through xkbcommon.
  if (!IsSet("XKB_DEFAULT_LAYOUT")) {
    keymap = LayoutKeymap::FromX11Server();
  }
  if (!keymap) {
    keymap = LayoutKeymap::FromNames({}, {});
  }
  if (!keymap) {
    // Last resort when neither source gives a keymap: fixed US legends and a message. On success
    // the message is empty.
    return {model::KeyLegends::UsEnglish(),
            "no keyboard layout could be read (no X server and no xkb data); the keys show US "
            "legends"};
  }
  return {keymap->Legends(), {}};
}

}  // namespace kelvoran::xkb
