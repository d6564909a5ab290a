// The main window's controls: their numbers, the layout keys that place them
// and the texts they carry. Plain tables; the window builds itself from them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvoran::ui::main_controls {

// Window commands the main window issues or accepts besides its buttons.
inline constexpr int kCommandRestore = 32776;  // menu 144: restore from a file
inline constexpr int kCommandBackup = 32777;   // menu 144: back up to a file
inline constexpr int kCommandUpdate = 32780;   // the firmware update launcher

// clang-format off
inline constexpr uint16_t kOk            = 1;
inline constexpr uint16_t kCancel        = 2;
inline constexpr uint16_t kProfiles      = 1005;  // the profile manager; shows the profile name
inline constexpr uint16_t kApply         = 1006;
inline constexpr uint16_t kMacro         = 1007;
inline constexpr uint16_t kLink          = 1121;
inline constexpr uint16_t kHelp          = 1122;
inline constexpr uint16_t kMinimize      = 1123;
inline constexpr uint16_t kClose         = 1124;
inline constexpr uint16_t kVersion       = 1134;
inline constexpr uint16_t kDefault       = 1138;
inline constexpr uint16_t kMenu          = 1139;
inline constexpr uint16_t kFlipPlate     = 1129;
inline constexpr uint16_t kFlipLeft      = 1130;
inline constexpr uint16_t kFlipRight     = 1131;
inline constexpr uint16_t kBusyIndicator = 1177;
inline constexpr uint16_t kMakerPage     = 1219;
inline constexpr uint16_t kSocialPage    = 1220;
inline constexpr uint16_t kMessagePage   = 1221;
// clang-format on

// The macro button opens the key editor as the last G key does.
inline constexpr uint16_t kMacroEditorTarget = 1143;

inline constexpr std::array<uint16_t, 3> kProfileButtons = {1135, 1136, 1137};
inline constexpr std::array<std::string_view, 3> kProfileButtonKeys = {
    "FUNC_PROFILE1", "FUNC_PROFILE2", "FUNC_PROFILE3"};
inline constexpr std::array<std::string_view, 3> kProfileButtonTexts = {"PROFILE_1", "PROFILE_2",
                                                                        "PROFILE_3"};

// F1..F4 answer while flip is 0, D1..D6 while it is 1.
inline constexpr std::array<uint16_t, 4> kFlipZeroKeys = {1010, 1011, 1012, 1013};
inline constexpr std::array<uint16_t, 6> kFlipOneKeys = {1016, 1017, 1018, 1019, 1020, 1021};

inline constexpr std::array<uint16_t, 4> kReportRateButtons = {1147, 1168, 1169, 1170};
inline constexpr std::array<std::string_view, 4> kReportRateKeys = {"FUNC_REPORT1", "FUNC_REPORT2",
                                                                    "FUNC_REPORT3", "FUNC_REPORT4"};

inline constexpr std::array<uint16_t, 4> kLockIndicators = {1125, 1126, 1127, 1128};

// Controls of the dialog that are never shown (the test button among them).
inline constexpr std::array<uint16_t, 6> kNeverShown = {1008, 1009, 1144, 1057, 1132, 1133};

// Command buttons: id, layout key, caption text key ("" for none), tooltip text
// key ("" for none).
struct CommandButton {
  uint16_t id;
  std::string_view layout_key;
  std::string_view caption_key;
  std::string_view tooltip_key;
};

// clang-format off
inline constexpr std::array<CommandButton, 10> kCommandButtons = {{
    {kProfiles, "FUNC_PROFILES",    "",               ""},
    {kMacro,    "FUNC_MACRO",       "PROFILE_MACRO",  ""},
    {kOk,       "CONTROL_OK",       "PROFILE_OK",     ""},
    {kCancel,   "CONTROL_CANCEL",   "PROFILE_CANCLE", ""},
    {kHelp,     "CONTROL_HELP",     "",               "MAIN_HELP_PROMPT"},
    {kClose,    "CONTROL_CLOSE",    "",               "MAIN_CLOSE_PROMPT"},
    {kMinimize, "CONTROL_MINIMIZE", "",               "MAIN_MINIMIZE_PROMPT"},
    {kMenu,     "CONTROL_MENU",     "",               "MAIN_MENU_PROMPT"},
    {kApply,    "CONTROL2_APPLY",   "PROFILE_APPLY",  ""},
    {kDefault,  "FUNC_DEFAULT",     "PROFILE_DEFAULT", ""},
}};
// clang-format on

// The maker's pages; the default skin gives them no place.
inline constexpr std::array<std::string_view, 3> kPageButtonKeys = {
    "CONTROL_Network", "CONTROL_Facebook", "CONTROL_twitter"};
inline constexpr std::array<uint16_t, 3> kPageButtons = {kMakerPage, kSocialPage, kMessagePage};

// Captions drawn on the blank plates.
inline constexpr std::string_view kCaptionFont = "Arial Unicode MS";
inline constexpr int kCaptionPoints = 10;
inline constexpr std::string_view kVersionFont = "Verdana Unicode MS";
inline constexpr int kVersionPoints = 8;

// Menu 144.
inline constexpr std::string_view kRestoreMenuText = "MENU_1";
inline constexpr std::string_view kBackupMenuText = "MENU_2";

// Profile files chosen for backup and restore.
inline constexpr std::string_view kProfileFileFilter = "Profile files (*.fwc);;All files (*)";
inline constexpr std::string_view kProfileFileSuffix = "fwc";

// The busy indicator: a frame every 50 ms, hidden 100 ms after the work ends.
inline constexpr int kBusyFrameMs = 50;
inline constexpr int kBusyLingerMs = 100;

}  // namespace kelvoran::ui::main_controls
