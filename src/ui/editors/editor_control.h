// SPDX-License-Identifier: GPL-3.0-or-later
// Making one of the key editor's controls on its window: named after its
// layout key (so tests and the screenshot tool find it) and placed by it.
#pragma once

#include <QString>
#include <QWidget>

#include <map>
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

// The key editor's controls by name, made by MakeEditorControl on one
// window; the dialog and its macro page share one. The window owns them.
class EditorControls {
 public:
  explicit EditorControls(SkinnedDialog& window) : window_(window) {}

  template <typename Widget>
  Widget* Add(KeyEditorControl control) {
    auto* widget = MakeEditorControl<Widget>(window_, control);
    widgets_[control] = widget;
    return widget;
  }
  // Null for a control not made here.
  QWidget* Find(KeyEditorControl control) const {
    const auto found = widgets_.find(control);
    return found == widgets_.end() ? nullptr : found->second;
  }
  // A control that was made, as the widget it was made as.
  template <typename Widget>
  Widget* Get(KeyEditorControl control) const {
    return static_cast<Widget*>(widgets_.at(control));
  }

 private:
  SkinnedDialog& window_;
  std::map<KeyEditorControl, QWidget*> widgets_;
};

}  // namespace kelvoran::ui
