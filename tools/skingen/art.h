// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing primitives of the default skin: colours, key caps, plates, icons.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

namespace kelvoran::skingen {

// Which picture is being drawn. Elements decide what each look means for them.
enum class Look { kNormal, kOver, kDown, kDisable, kColorOff, kColorOn };

namespace colour {
inline const QColor kWindowTop{0x1a, 0x1d, 0x24};
inline const QColor kWindowBottom{0x0d, 0x0e, 0x12};
inline const QColor kBar{0x12, 0x14, 0x19};
inline const QColor kLine{0x2a, 0x2e, 0x38};
inline const QColor kCard{0x17, 0x1a, 0x20};
inline const QColor kCardEdge{0x28, 0x2c, 0x36};
inline const QColor kBody{0x1e, 0x21, 0x28};
inline const QColor kCapSide{0x11, 0x13, 0x17};
inline const QColor kCapTop{0x33, 0x37, 0x41};
inline const QColor kCapBottom{0x27, 0x2a, 0x32};
inline const QColor kLegend{0xec, 0xef, 0xf4};
inline const QColor kLegendDim{0x6c, 0x72, 0x7e};
inline const QColor kAccent{0x33, 0xc3, 0xff};
inline const QColor kAccentDeep{0x12, 0x6e, 0x9a};
inline const QColor kViolet{0x7b, 0x5c, 0xff};
inline const QColor kDanger{0xf0, 0x4a, 0x55};
inline const QColor kText{0xd8, 0xdc, 0xe4};
inline const QColor kTextDim{0x8a, 0x90, 0x9c};
}  // namespace colour

QFont SkinFont(int pixel_size, int weight = QFont::Normal);

// A rounded, softly lit background for a whole window.
void DrawWindowChrome(QPainter& p, QSize size, int title_height);
// A flat card that groups controls.
void DrawCard(QPainter& p, const QRect& r);
// An inset field a program control is drawn over.
void DrawWell(QPainter& p, const QRect& r);
// A thin band of the keyboard's colours.
void DrawRainbow(QPainter& p, const QRect& r, int alpha);

enum class CapKind { kKey, kGKey, kFnKey };
void DrawKeycap(QPainter& p, const QRect& r, Look look, CapKind kind, const QString& top,
                const QString& bottom);

enum class PlateKind {
  kPlain,    // active look unused
  kSelect,   // the disable picture shows it selected
  kApply,    // the disable picture shows it disabled
  kPrimary,  // stands out a little
};
// A button plate; `label` is empty when the program draws the caption itself.
void DrawPlate(QPainter& p, const QRect& r, Look look, PlateKind kind, const QString& label,
               int label_size = 12);

enum class Icon {
  kMenu,
  kHelp,
  kMinimise,
  kClose,
  kGlobe,
  kKeyboard,
  kPlus,
  kMinus,
  kReset,
  kLeft,
  kRight,
  kRecord,
  kFolder,
  kUpload,
  kSave,
  kNote,
  kMacro,
  kFunction,
  kProfile,
};
void DrawIcon(QPainter& p, const QRectF& r, Icon icon, const QColor& colour, double stroke = 1.8);
// A round icon button: the icon alone, a lit disc while hovered or pressed.
void DrawIconButton(QPainter& p, const QRect& r, Look look, Icon icon, bool danger = false);

// A lock indicator: a small lamp and its name.
void DrawLockLamp(QPainter& p, const QRect& r, bool lit, const QString& name);

// Text centred in a rectangle.
void DrawCentredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                     const QColor& colour);

}  // namespace kelvoran::skingen
