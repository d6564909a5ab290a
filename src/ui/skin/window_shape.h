// SPDX-License-Identifier: GPL-3.0-or-later
// How a skinned window gets its outline. An X11 server clips a window to its
// mask; a Wayland compositor takes the mask for input only and still shows
// the whole surface, so there the window is translucent and paints inside its
// outline alone.
#pragma once

#include <QStringView>

namespace kelvoran::ui {

enum class WindowShaping {
  kMask,         // the window's mask is its outline
  kTranslucent,  // no mask; the outside of the outline stays transparent
};

// The shaping for a Qt platform, as QGuiApplication::platformName() names it.
WindowShaping ShapingForPlatform(QStringView platform_name);

}  // namespace kelvoran::ui
