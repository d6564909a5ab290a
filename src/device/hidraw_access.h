// SPDX-License-Identifier: GPL-3.0-or-later
// Which hidraw nodes the logged-in user may open: the keyboard's command and
// notification interfaces only. The interface that carries its keystrokes
// stays closed to users, or any program could log them. The udev helper
// kelvoran-hidraw-class asks this for each node.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "device/report_descriptor.h"

namespace kelvoran::device {

enum class HidrawAccess {
  kAllowed,
  kOtherDevice,     // not the keyboard's IDs
  kUnreadable,      // uevent or report descriptor missing or unreadable
  kBadDescriptor,   // the descriptor does not parse
  kOtherInterface,  // neither the command nor the notification interface
  kCarriesKeys,     // declares a keyboard or keypad: never opened to users
};

std::string_view HidrawAccessText(HidrawAccess access);

// Decides from what a descriptor declares (already parsed).
HidrawAccess DecideFromDescriptor(const ReportDescriptor& descriptor);

// Decides for one node's sysfs folder (<sysfs>/class/hidraw/<name> or the
// device path udev gives, which is the same folder).
HidrawAccess DecideHidrawAccess(const std::filesystem::path& node_dir);

}  // namespace kelvoran::device
