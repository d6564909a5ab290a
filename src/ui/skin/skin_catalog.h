// SPDX-License-Identifier: GPL-3.0-or-later
// Which layout keys each skinned window reads, and which of its state
// pictures give an image button its five faces. Plain data: the default skin's
// generator, the skin viewer and the windows themselves share it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::ui::skin_catalog {

// File names of the five windows' layout files, one for each section of this catalog.
inline constexpr std::string_view kMainLayout = "Main.ini";
inline constexpr std::string_view kCompositeLayout = "Composite.ini";
inline constexpr std::string_view kProfileLayout = "Profile.ini";
inline constexpr std::string_view kUpdateLayout = "UpdateDlg.ini";
inline constexpr std::string_view kChangesLayout = "Changes.ini";

// Faces normal, hover, pressed, disabled, active as indices into a window's
// list of state surfaces.
using FaceOrder = std::array<uint8_t, 5>;

// A set of layout keys whose buttons all take their faces in the same FaceOrder. The keys span
// views constexpr arrays with static storage, so a group never outlives its keys. With faces {0,
// 1, 2, 0, 3}, a button is normal on surface 0, hover on 1, pressed on 2, disabled on 0 again and
// active on 3.
struct ButtonGroup {
  std::span<const std::string_view> keys;
  FaceOrder faces;
};

// ---- Main window ---------------------------------------------------------

// Surfaces 0..3 of the main window; then the arrow and the two toggle faces.
inline constexpr std::array<std::string_view, 4> kMainStatePictures = {
    "main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_disable.jpg"};
// Indices into kMainStatePictures: main_over.jpg sits at 1 and main_down.jpg at 2, so these must
// follow any reordering of that array.
inline constexpr size_t kMainOverSurface = 1;
inline constexpr size_t kMainDownSurface = 2;
inline constexpr std::string_view kArrowPicture = "Arrow.jpg";
inline constexpr std::string_view kColorOffPicture = "main_color0.jpg";
inline constexpr std::string_view kColorOnPicture = "main_color1.jpg";

// Layout codes of the 106 key buttons ("KEY_%03X").
// clang-format off
inline constexpr std::array<uint16_t, 106> kKeyLayoutCodes = {
    0x01E, 0x030, 0x02E, 0x020, 0x012, 0x021, 0x022, 0x023, 0x017, 0x024, 0x025, 0x026,
    0x032, 0x031, 0x018, 0x019, 0x010, 0x013, 0x01F, 0x014, 0x016, 0x02F, 0x011, 0x02D,
    0x015, 0x02C, 0x002, 0x003, 0x004, 0x005, 0x006, 0x007, 0x008, 0x009, 0x00A, 0x00B,
    0x01C, 0x001, 0x00E, 0x00F, 0x039, 0x00C, 0x00D, 0x01A, 0x01B, 0x02B, 0x027, 0x028,
    0x029, 0x033, 0x034, 0x035, 0x03B, 0x03C, 0x03D, 0x03E, 0x03F, 0x040, 0x041, 0x042,
    0x043, 0x044, 0x057, 0x058, 0x0B7, 0x045, 0x0D2, 0x0D3, 0x0C7, 0x0CF, 0x0C9, 0x0D1,
    0x0C8, 0x0D0, 0x0CB, 0x0CD, 0x046, 0x03A, 0x0DD, 0x01D, 0x09D, 0x02A, 0x036, 0x038,
    0x0B8, 0x0DB, 0x0DC, 0x04F, 0x050, 0x051, 0x04B, 0x04C, 0x04D, 0x047, 0x048, 0x049,
    0x052, 0x0C5, 0x09C, 0x053, 0x0B5, 0x037, 0x04A, 0x04E, 0x056, 0x073};
// clang-format on

inline std::string KeyButtonKey(uint16_t layout_code) {
  // Sixteen bytes is ample: "KEY_", at most four hex digits of a uint16_t and the terminator make
  // nine. %03X pads with zeros to three upper-case digits, so 0x01E gives "KEY_01E" and 0x0B7
  // gives "KEY_0B7".
  std::array<char, 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "KEY_%03X", static_cast<unsigned>(layout_code));
  return buffer.data();
}

// No padding here: 1 gives "FUNC_G1". MainImageButtonKeys asks only for 1 to 9.
inline std::string GKeyButtonKey(int number) {
  return "FUNC_G" + std::to_string(number);
}

// The 106 key buttons, the nine G keys and Fn share the key faces.
inline constexpr FaceOrder kKeyFaces = {0, 1, 2, 0, 3};
// Fn shares kKeyFaces, but its layout key is fixed rather than built from a layout code.
inline constexpr std::string_view kFnKey = "KEY_FN";

// In kMainButtonGroups these use {0, 1, 2, 0, 3}: disabled shows the normal picture, and active
// shows surface 3, main_disable.jpg.
inline constexpr std::array<std::string_view, 11> kMainSelectableKeys = {
    "FUNC_PROFILE1", "FUNC_PROFILE2", "FUNC_PROFILE3", "FUNC_DEFAULT",
    "FUNC_SWITCH",   "FUNC_REPORT1",  "FUNC_REPORT2",  "FUNC_REPORT3",
    "FUNC_REPORT4",  "FLIP_1",        "FLIP_2"};
// Faces {0, 0, 0, 0, 3}: this button's look changes only when it is active.
inline constexpr std::array<std::string_view, 1> kMainFlipPlateKeys = {"FLIP_0"};
// Faces {0, 1, 2, 0, 0}: hover and press show, but disabled and active both look normal.
inline constexpr std::array<std::string_view, 8> kMainCommandKeys = {
    "FUNC_PROFILES", "FUNC_MACRO",    "CONTROL_OK",       "CONTROL_CANCEL",
    "CONTROL_HELP",  "CONTROL_CLOSE", "CONTROL_MINIMIZE", "CONTROL_MENU"};
// This is the only main-window group whose disabled face differs from normal: {0, 1, 2, 3, 0}.
inline constexpr std::array<std::string_view, 1> kMainApplyKeys = {"CONTROL2_APPLY"};
// Faces {0, 1, 3, 0, 0}: pressing shows surface 3 rather than main_down.jpg.
inline constexpr std::array<std::string_view, 1> kMainLinkKeys = {"TALVIC_LINK"};
// Every face is surface 0, so no state changes how this button looks.
inline constexpr std::array<std::string_view, 1> kMainVersionKeys = {"TALVIC_VER"};
// Faces {0, 0, 0, 0, 1}: only the active face differs, and it comes from main_over.jpg.
inline constexpr std::array<std::string_view, 4> kMainLockKeys = {"LOCK_CAPS", "LOCK_NUM",
                                                                  "LOCK_SCROLL", "LOCK_AB"};

// MainImageButtonKeys appends these groups' keys in this order, after the key, G and Fn buttons.
inline constexpr std::array<ButtonGroup, 7> kMainButtonGroups = {{
    {kMainSelectableKeys, {0, 1, 2, 0, 3}},
    {kMainFlipPlateKeys, {0, 0, 0, 0, 3}},
    {kMainCommandKeys, {0, 1, 2, 0, 0}},
    {kMainApplyKeys, {0, 1, 2, 3, 0}},
    {kMainLinkKeys, {0, 1, 3, 0, 0}},
    {kMainVersionKeys, {0, 0, 0, 0, 0}},
    {kMainLockKeys, {0, 0, 0, 0, 1}},
}};

// The two arrow buttons take every face from Arrow.jpg, at a source position
// given in "BUTTONINFO2" by one of these prefixes followed by 1 or 2.
inline constexpr std::array<std::string_view, 2> kArrowButtonKeys = {"LEFT_ARROW", "RIGHT_ARROW"};
// Each prefix with 1 or 2 appended makes a source key, eight in all, for example "UP_ARROW_LEFT1".
inline constexpr std::array<std::string_view, 4> kArrowSourcePrefixes = {
    "UP_ARROW_LEFT", "DOWN_ARROW_LEFT", "UP_ARROW_RIGHT", "DOWN_ARROW_RIGHT"};

// Controls placed by position and size.
inline constexpr std::array<std::string_view, 62> kMainPlacedControls = {
    "COLOR_R",
    "COLOR_G",
    "COLOR_B",
    "CONTROL_UsbStatic",
    "CONTROL_RGBStatic",
    "CONTROL_DengStatic",
    "CONTROL_DengStaPic",
    "CONTROL_XGcombox",
    "CONTROL_JDTStatic",
    "CONTROL_LightStatic",
    "CONTROL_LightSlider",
    "CONTROL_SpeedStatic",
    "CONTROL_SpeedSlider",
    "CONTROL_BLFXStatic",
    "CONTROL_BLFXLStaPic",
    "CONTROL_BLFXRStaPic",
    "CONTROL_FYYSStatic",
    "CONTROL_FYYSButton",
    "CONTROL_FYSJSStaPic",
    "CONTROL_FYSJSStatic",
    "CONTROL_FYCFStatic",
    "CONTROL_FYdjcfStatic",
    "CONTROL_FYggcfStatc",
    "CONTROL_FYdjcfStaPic",
    "CONTROL_FYggcfStaPic",
    "CONTROL_HONGPIC",
    "CONTROL_HUANGPIC",
    "CONTROL_LVPIC",
    "CONTROL_LANPIC",
    "CONTROL_HXysStatic",
    "CONTROL_HXysButton",
    "CONTROL_HXsjsStatic",
    "CONTROL_HXsjsStaPic",
    "CONTROL_JTysStatic",
    "CONTROL_JTysButton",
    "CONTROL_USERysStatic",
    "CONTROL_USERysButton",
    "CONTROL_USERjsStatic",
    "CONTROL_USERjsButton",
    "CONTROL_USERgjStatic",
    "CONTROL_USERgjStaPic1",
    "CONTROL_USERgjStaPic2",
    "CONTROL_Color1",
    "CONTROL_Color2",
    "CONTROL_Color3",
    "CONTROL_Color4",
    "CONTROL_Color5",
    "CONTROL_Color6",
    "CONTROL_Color7",
    "CONTROL_Color8",
    "CONTROL_Network",
    "CONTROL_Facebook",
    "CONTROL_twitter",
    "CONTROL_TSysStatic",
    "CONTROL_TSysButton",
    "CONTROL_TSsjsStatic",
    "CONTROL_TSsjsStaPic",
    "CONTROL_CDysStatic",
    "CONTROL_CDysButton",
    "CONTROL_CDsjsStatic",
    "CONTROL_CDsjsStaPic",
    "CONTROL_umCombo",
};

// Controls moved by position only (three alternative places of the direction
// group).
inline constexpr std::array<std::string_view, 9> kMainMovedControls = {
    "CONTROL_BLFXStatic",  "CONTROL_BLFXLStaPic",  "CONTROL_BLFXRStaPic",
    "CONTROL_BLFXStatic2", "CONTROL_BLFXLStaPic2", "CONTROL_BLFXRStaPic2",
    "CONTROL_BLFXStatic3", "CONTROL_BLFXLStaPic3", "CONTROL_BLFXRStaPic3"};

// The lighting panel's pictures, all in the skin folder.
inline constexpr std::array<std::string_view, 36> kLightingBitmaps = {
    "dengup.bmp",    "dengdown.bmp",   "leftup.bmp",    "leftdown.bmp",   "rightup.bmp",
    "rightdown.bmp", "upup.bmp",       "updown.bmp",    "downup.bmp",     "downdown.bmp",
    "kuosan.bmp",    "kuosandown.bmp", "julong.bmp",    "julongdown.bmp", "hong.bmp",
    "hongok.bmp",    "huang.bmp",      "huangok.bmp",   "lv.bmp",         "lvok.bmp",
    "lan.bmp",       "lanok.bmp",      "sjsup.bmp",     "sjsdown.bmp",    "user1up.bmp",
    "user1down.bmp", "user2up.bmp",    "user2down.bmp", "Color1.bmp",     "Color2.bmp",
    "Color3.bmp",    "Color4.bmp",     "Color5.bmp",    "Color6.bmp",     "Color7.bmp",
    "Color8.bmp"};
// Numbered from 0, so the slider pictures are SliderBitmap(0) to SliderBitmap(kSliderBitmapCount -
// 1).
inline constexpr int kSliderBitmapCount = 26;  // "0.bmp" .. "25.bmp"
// Numbered from 1, unlike the slider pictures: the frames are BusyFrameBitmap(1) to
// BusyFrameBitmap(kBusyFrameCount).
inline constexpr int kBusyFrameCount = 10;     // "jdt1.bmp" .. "jdt10.bmp"

// No zero padding: 7 gives "7.bmp" and 25 gives "25.bmp".
inline std::string SliderBitmap(int number) {
  return std::to_string(number) + ".bmp";
}
// 3 gives "jdt3.bmp", with no padding.
inline std::string BusyFrameBitmap(int frame) {
  return "jdt" + std::to_string(frame) + ".bmp";
}

// Icons of the program: the tray's three states, named after their icon
// numbers (no keyboard, keyboard, notification), and the application itself.
inline constexpr std::string_view kTrayNoKeyboardIcon = "Icon128.png";
inline constexpr std::string_view kTrayKeyboardIcon = "Icon141.png";
inline constexpr std::string_view kTrayNotificationIcon = "Icon142.png";
inline constexpr std::string_view kApplicationIcon = "kelvoran.png";

// ---- Key editor -------------------------------------------------------------

// Five sets of four: key, macro, macro2, media, function.
inline constexpr std::array<std::string_view, 20> kCompositeStatePictures = {
    "key_normal.jpg",      "key_over.jpg",      "key_down.jpg",      "key_normal.jpg",
    "macro_normal.jpg",    "macro_over.jpg",    "macro_down.jpg",    "macro_disable.jpg",
    "macro2_normal.jpg",   "macro2_over.jpg",   "macro2_down.jpg",   "macro2_disable.jpg",
    "media_normal.jpg",    "media_over.jpg",    "media_down.jpg",    "media_normal.jpg",
    "function_normal.jpg", "function_over.jpg", "function_down.jpg", "function_normal.jpg"};
// Each is the first index of a set of four in kCompositeStatePictures (normal, over, down,
// disable), stepping by four. The key, media and function sets repeat their normal picture in the
// fourth place, so the disabled face of those sets looks normal.
inline constexpr int kCompositeKeySet = 0;
inline constexpr int kCompositeMacroSet = 4;
inline constexpr int kCompositeMacro2Set = 8;
inline constexpr int kCompositeMediaSet = 12;
inline constexpr int kCompositeFunctionSet = 16;

// The ten buttons listed for the key set. The nine listed for the macro set follow.
inline constexpr std::array<std::string_view, 10> kCompositeKeySetButtons = {
    "CONTROL_MASK",  "CONTROL_TITLE", "CONTROL_OSK",      "CONTROL_CLEAR", "CONTROL_MEDIA",
    "CONTROL_MACRO", "CONTROL_KEY",   "CONTROL_FUNCTION", "CONTROL_OK",    "CONTROL_CANCEL"};
inline constexpr std::array<std::string_view, 9> kCompositeMacroSetButtons = {
    "FUNC_MACRO_DELETE",  "FUNC_MACRO_ADD",   "FUNC_MACRO_UP_TOP",
    "FUNC_MACRO_UP",      "FUNC_MACRO_DOWN",  "FUNC_MACRO_DOWN_BOTTOM",
    "FUNC_MACRO_DELETE2", "FUNC_MACRO_CLEAR", "FUNC_MACRO_RECORD"};
// All five also appear in kCompositeKeySetButtons; this list adds no new key.
inline constexpr std::array<std::string_view, 5> kCompositeMacroOnlyButtons = {
    "CONTROL_KEY", "CONTROL_MEDIA", "CONTROL_FUNCTION", "CONTROL_TITLE", "CONTROL_CLEAR"};
// Active reuses pressed (2). Disabled is the fourth picture of a set, which for the key, media and
// function sets is the normal picture again.
inline constexpr FaceOrder kCompositeButtonFaces = {0, 1, 2, 3, 2};
// Same as kCompositeButtonFaces, except that active shows the normal picture.
inline constexpr FaceOrder kCompositeMaskFaces = {0, 1, 2, 3, 0};
inline constexpr std::array<std::string_view, 18> kCompositePlacedControls = {
    "FUNC_MACRO_RECORD_DELAY",
    "FUNC_MACRO_LIST2",
    "FUNC_MACRO_CYCLES",
    "FUNC_MACRO_CYCLES_PROMPT",
    "TISHI_SINGLE_STATIC",
    "MARCO_NAME_SETTING",
    "KEY_SETTING",
    "MEDIA_SETTING_TISHI",
    "FUNCTION_KEY_SETTING_TISHI",
    "FUNC_MACRO_RECORD_DELAY2",
    "FUNC_KEY_INPUT",
    "FUNC_MEDIA_SELECT",
    "FUNC_MACRO_LIST",
    "FUNC_FUNCTION_SELECT",
    "FUNC_KEY_RADIO_KB",
    "FUNC_KEY_RADIO_KB_STATIC",
    "FUNC_KEY_RADIO_MOU",
    "FUNC_KEY_RADIO_MOU_STATIC"};

// ---- Profile manager --------------------------------------------------------

inline constexpr std::array<std::string_view, 4> kProfileStatePictures = {
    "Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg", "Profile_down.jpg"};
inline constexpr std::array<std::string_view, 6> kProfileButtons = {
    "CONTROL_OK", "CONTROL_CANCEL", "FUNC_ADD", "FUNC_LOAD", "FUNC_DELETE", "CONTROL2_APPLY"};
// Disabled is surface 3, Profile_down.jpg, the same picture as pressed. Active looks normal.
inline constexpr FaceOrder kProfileButtonFaces = {0, 1, 2, 3, 0};
inline constexpr std::array<std::string_view, 1> kProfilePlacedControls = {"PROGRAM_LIST"};

// ---- Changes view ------------------------------------------------------------

inline constexpr std::array<std::string_view, 3> kChangesStatePictures = {
    "changes_normal.jpg", "changes_over.jpg", "changes_down.jpg"};
inline constexpr std::array<std::string_view, 1> kChangesButtons = {"CONTROL_OK"};
// There are only three pictures here, so every index must stay below 3. Disabled and active fall
// back to normal.
inline constexpr FaceOrder kChangesButtonFaces = {0, 1, 2, 0, 0};
inline constexpr std::array<std::string_view, 2> kChangesPlacedControls = {"CHANGES_LIST",
                                                                           "CHANGES_AMOUNT"};

// ---- Firmware update launcher -------------------------------------------------

inline constexpr std::array<std::string_view, 2> kUpdateStatePictures = {"update_normal.jpg",
                                                                         "update_over.jpg"};
inline constexpr std::array<std::string_view, 4> kUpdateButtons = {
    "CONTROL_CUPButton", "CONTROL_UPButton", "CONTROL_OPENButton", "CONTROL_BACKUPButton"};
// There are only two pictures, so pressed, disabled and active all show update_over.jpg.
inline constexpr FaceOrder kUpdateButtonFaces = {0, 1, 1, 1, 1};
inline constexpr std::array<std::string_view, 2> kUpdatePlacedControls = {"CONTROL_UPStatic",
                                                                          "CONTROL_UPCombox"};

// Every "BUTTONINFO" key of the main window's image buttons, keys first.
inline std::vector<std::string> MainImageButtonKeys() {
  // Grows to 143 keys: 106 key buttons, nine G keys, Fn, and the 27 keys of the seven groups (11 +
  // 1 + 8 + 1 + 1 + 1 + 4). The two arrow buttons are not among them.
  std::vector<std::string> keys;
  // Key buttons come first, in kKeyLayoutCodes order, so for i below 106 entry i is
  // KeyButtonKey(kKeyLayoutCodes[i]).
  for (uint16_t code : kKeyLayoutCodes)
    keys.push_back(KeyButtonKey(code));
  for (int g = 1; g <= 9; ++g)
    keys.push_back(GKeyButtonKey(g));
  keys.emplace_back(kFnKey);
  for (const ButtonGroup& group : kMainButtonGroups) {
    for (std::string_view key : group.keys)
      keys.emplace_back(key);
  }
  return keys;
}

}  // namespace kelvoran::ui::skin_catalog
