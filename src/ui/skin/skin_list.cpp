// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/skin_list.h"

#include <QWidget>

namespace kelvoran::ui {

// Sets the colours of skinned-dialog lists: light field, dark text and a blue highlight in the
// active and inactive groups, and grey field and text in the disabled group. Only those five roles
// change; every other role keeps the value of the palette passed in.
QPalette SkinListPalette(QPalette palette) {
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, QColor(0xff, 0xff, 0xff));
    palette.setColor(group, QPalette::AlternateBase, QColor(0xf4, 0xf6, 0xf8));
    palette.setColor(group, QPalette::Text, QColor(0x10, 0x10, 0x10));
    palette.setColor(group, QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    palette.setColor(group, QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
  }
  // The disabled group is set separately, so a disabled list shows grey on grey rather than the
  // enabled field.
  palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xee, 0xee, 0xee));
  palette.setColor(QPalette::Disabled, QPalette::AlternateBase, QColor(0xee, 0xee, 0xee));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xa0, 0xa0, 0xa0));
  palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xa0, 0xa0, 0xa0));
  palette.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(0xee, 0xee, 0xee));
  return palette;
}

// Starts from the widget's own palette, so roles outside the five list colours keep the widget's
// values.
void UseSkinListColours(QWidget& list) {
  list.setPalette(SkinListPalette(list.palette()));
}

}  // namespace kelvoran::ui
