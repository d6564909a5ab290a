// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of the native widgets on a skinned window: menus, the drop-down
// part of lists, table headers, tooltips, scroll bars and the message boxes.
// The desktop's light style against a dark skin reads as another program's
// window, so they take colours derived from the window's background picture.
// Lists drawn on a light field of the skin keep theirs (skin_list.h).
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QString>

class QWidget;

namespace kelvoran::ui {

struct SkinColours {
  QColor window;  // a popup's or box's face
  QColor raised;  // a hovered item, a header, a button
  QColor line;    // frames and separators
  QColor text;
  QColor text_dim;     // disabled items
  QColor accent;       // the selected item
  QColor accent_text;  // text on the accent
};

// The default skin's colours, for a picture that cannot be read.
SkinColours DefaultSkinColours();

// Colours for a window whose background is `background`: its average colour
// as the face, lighter steps of it for hovered items and frames, and text
// that reads on it (light on a dark face, dark on a light one).
SkinColours SkinColoursOf(const QImage& background);

// `palette` with the face, text and selection colours replaced.
QPalette SkinPalette(const SkinColours& colours, QPalette palette);

// The style sheet that gives `colours` to the native widgets named above. It
// names widget types only, so the skinned controls keep their own drawing.
QString SkinStyleSheet(const SkinColours& colours);

// Gives `window` and everything it opens (its menus, the popups of its
// lists, its message boxes) those colours; a repeated call with the same
// colours changes nothing.
void UseSkinColours(QWidget& window, const SkinColours& colours);

}  // namespace kelvoran::ui
