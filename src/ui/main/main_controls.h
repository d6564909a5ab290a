// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls: their names, the layout keys that place them
// and the texts they carry. Plain tables; the window builds itself from them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvoran::ui::main_controls {

// The window's own controls. Key buttons are not among them: they are known
// by the key table's button ids (model/key_buttons.h).
enum class MainControl {
  kOk,
  kCancel,
  kProfiles,  // the profile manager; shows the profile name
  kApply,
  kMacro,
  kHelp,
  kClose,
  kMinimize,
  kMenu,
  kDefault,
  kProfile1,
  kProfile2,
  kProfile3,
  kReportRate1,
  kReportRate2,
  kReportRate3,
  kReportRate4,
  kFlipPlate,
  kFlipLeft,
  kFlipRight,
  kLink,
  kVersion,
  kCapsLockIndicator,
  kNumLockIndicator,
  kScrollLockIndicator,
  kAbLockIndicator,
  kMakerPage,
  kSocialPage,
  kMessagePage,
};

inline constexpr std::array<MainControl, 3> kProfileButtons = {
    MainControl::kProfile1, MainControl::kProfile2, MainControl::kProfile3};
inline constexpr std::array<std::string_view, 3> kProfileButtonKeys = {
    "FUNC_PROFILE1", "FUNC_PROFILE2", "FUNC_PROFILE3"};
inline constexpr std::array<std::string_view, 3> kProfileButtonTexts = {"PROFILE_1", "PROFILE_2",
                                                                        "PROFILE_3"};

// D1..D6: key buttons with no place in the picture; they answer only while
// flip is 1. Their button ids continue the key table's.
inline constexpr std::array<uint16_t, 6> kFlipOneKeys = {1016, 1017, 1018, 1019, 1020, 1021};

inline constexpr std::array<MainControl, 4> kReportRateButtons = {
    MainControl::kReportRate1, MainControl::kReportRate2, MainControl::kReportRate3,
    MainControl::kReportRate4};
inline constexpr std::array<std::string_view, 4> kReportRateKeys = {"FUNC_REPORT1", "FUNC_REPORT2",
                                                                    "FUNC_REPORT3", "FUNC_REPORT4"};

// In the order of the skin's lock keys (skin_catalog::kMainLockKeys).
inline constexpr std::array<MainControl, 4> kLockIndicators = {
    MainControl::kCapsLockIndicator, MainControl::kNumLockIndicator,
    MainControl::kScrollLockIndicator, MainControl::kAbLockIndicator};

// Command buttons: the control, its layout key, caption text key ("" for
// none), tooltip text key ("" for none).
struct CommandButton {
  MainControl control;
  std::string_view layout_key;
  std::string_view caption_key;
  std::string_view tooltip_key;
};

// clang-format off
inline constexpr std::array<CommandButton, 10> kCommandButtons = {{
    {MainControl::kProfiles, "FUNC_PROFILES",    "",                ""},
    {MainControl::kMacro,    "FUNC_MACRO",       "PROFILE_MACRO",   ""},
    {MainControl::kOk,       "CONTROL_OK",       "PROFILE_OK",      ""},
    {MainControl::kCancel,   "CONTROL_CANCEL",   "PROFILE_CANCLE",  ""},
    {MainControl::kHelp,     "CONTROL_HELP",     "",                "MAIN_HELP_PROMPT"},
    {MainControl::kClose,    "CONTROL_CLOSE",    "",                "MAIN_CLOSE_PROMPT"},
    {MainControl::kMinimize, "CONTROL_MINIMIZE", "",                "MAIN_MINIMIZE_PROMPT"},
    {MainControl::kMenu,     "CONTROL_MENU",     "",                "MAIN_MENU_PROMPT"},
    {MainControl::kApply,    "CONTROL2_APPLY",   "PROFILE_APPLY",   ""},
    {MainControl::kDefault,  "FUNC_DEFAULT",     "PROFILE_DEFAULT", ""},
}};
// clang-format on

// The maker's pages; the default skin gives them no place.
inline constexpr std::array<std::string_view, 3> kPageButtonKeys = {
    "CONTROL_Network", "CONTROL_Facebook", "CONTROL_twitter"};
inline constexpr std::array<MainControl, 3> kPageButtons = {
    MainControl::kMakerPage, MainControl::kSocialPage, MainControl::kMessagePage};

// Captions drawn on the blank plates.
inline constexpr std::string_view kCaptionFont = "Arial Unicode MS";
inline constexpr int kCaptionPoints = 10;
inline constexpr std::string_view kVersionFont = "Verdana Unicode MS";
inline constexpr int kVersionPoints = 8;

// The button menu.
inline constexpr std::string_view kRestoreMenuText = "MENU_1";
inline constexpr std::string_view kBackupMenuText = "MENU_2";

// Profile files chosen for backup and restore.
inline constexpr std::string_view kProfileFileFilter = "Profile files (*.fwc);;All files (*)";
inline constexpr std::string_view kProfileFileSuffix = "fwc";

// The busy indicator: a frame every 50 ms, hidden 100 ms after the work ends.
inline constexpr int kBusyFrameMs = 50;
inline constexpr int kBusyLingerMs = 100;

}  // namespace kelvoran::ui::main_controls
