// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/window_shape.h"

namespace kelvoran::ui {

WindowShaping ShapingForPlatform(QStringView platform_name) {
  // "wayland", "wayland-egl", "wayland-brcm", ...
  return platform_name.startsWith(u"wayland") ? WindowShaping::kTranslucent : WindowShaping::kMask;
}

}  // namespace kelvoran::ui
