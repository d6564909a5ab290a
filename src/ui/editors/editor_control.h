// Making one of the key editor's controls on its window: named after its
// layout key (so tests and the screenshot tool find it) and placed by it.
#pragma once

#include <QString>

#include <string_view>

#include "ui/editors/key_editor_controls.h"
#include "ui/skin/skin_placement.h"
#include "ui/skin/skinned_dialog.h"

namespace kelvoran::ui {

template <typename Widget>
Widget* MakeEditorControl(SkinnedDialog& window, KeyEditorControl control) {
  auto* widget = new Widget(&window);  // owned by the window
  const std::string_view key = LayoutKeyOf(control);
  const std::string_view name = key.empty() ? std::string_view("control") : key;
  widget->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (!key.empty()) {
    PlaceControl(window.Layout(), key, *widget);
  }
  return widget;
}

}  // namespace kelvoran::ui
