// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/skin_placement.h"

#include <string>

namespace kelvoran::ui {

// Places a skinned window's controls from the rectangles in its layout's BUTTONINFO values and
// picks button faces from the window's state surfaces through a face order. The pick functions
// index the surface list with the order's entries and leave a null image or pointer for any entry
// past the end. The place functions set the widget's geometry and give a SkinButton a source
// position and its faces. PlaceArrowButton cuts its faces itself, so it hands the button the
// corner (1, 1) instead.
ButtonFaces FacesFrom(std::span<const QImage> surfaces, const skin_catalog::FaceOrder& order) {
  // An entry past the end gives a null image: with order {0, 1, 5, ...} and three surfaces, the
  // third face is null.
  auto pick = [&](size_t i) { return order[i] < surfaces.size() ? surfaces[order[i]] : QImage(); };
  return ButtonFaces{pick(0), pick(1), pick(2), pick(3), pick(4)};
}

DeferredFaces DeferredFacesFrom(std::span<const std::shared_ptr<DeferredSurface>> surfaces,
                                const skin_catalog::FaceOrder& order) {
  DeferredFaces faces;
  for (size_t i = 0; i < faces.size(); ++i) {
    // Slots whose entry is past the end are left as default-constructed.
    if (order[i] < surfaces.size())
      faces[i] = surfaces[order[i]];
  }
  return faces;
}

ControlRect PlaceImageButton(const SkinLayout& layout, std::string_view key, SkinButton& button,
                             const ButtonFaces& faces) {
  ControlRect rect = layout.ButtonRect(key);
  button.setGeometry(rect.ToQRect());
  button.SetFaces(rect.Position(), faces);
  // (1, 1) is how a skin hides a button, so the button is still placed and given faces but cannot
  // be used.
  if (rect.AtDefaultPosition())
    button.setEnabled(false);
  return rect;
}

ControlRect PlaceControl(const SkinLayout& layout, std::string_view key, QWidget& control) {
  ControlRect rect = layout.ButtonRect(key);
  control.setGeometry(rect.ToQRect());
  return rect;
}

ControlRect MoveControl(const SkinLayout& layout, std::string_view key, QWidget& control) {
  ControlRect rect = layout.ButtonRect(key);
  control.move(rect.Position());
  control.update();
  return rect;
}

ControlRect PlaceSourcedButton(const SkinLayout& layout, std::string_view key,
                               std::string_view source_key, SkinButton& button,
                               const QImage& surface) {
  ControlRect rect = layout.ButtonRect(key);
  ControlRect source = layout.SourceRect(source_key);
  button.setGeometry(rect.ToQRect());
  // All five faces are the same surface, so only the BUTTONINFO2 source position decides what is
  // shown, in every state.
  button.SetFaces(source.Position(), ButtonFaces{surface, surface, surface, surface, surface});
  return rect;
}

namespace {

// The face at `source`, cut to the button's size as the button would cut it.
QImage CutFace(const QImage& surface, QPoint source, QSize size) {
  // The layout's positions start at 1, so source (11, 21) cuts from pixel (10, 20) at the button's
  // width and height.
  return surface.isNull() ? QImage() : surface.copy(QRect(source - QPoint(1, 1), size));
}

}  // namespace

ControlRect PlaceArrowButton(const SkinLayout& layout, std::string_view key, std::string_view side,
                             SkinButton& button, const QImage& surface) {
  ControlRect rect = layout.ButtonRect(key);
  const QSize size = rect.ToQRect().size();
  auto face = [&](std::string_view prefix, char variant) {
    // With side "LEFT" and variant '2' the key is UP_ARROW_LEFT2.
    const std::string source_key = std::string(prefix) + std::string(side) + variant;
    return CutFace(surface, layout.SourceRect(source_key).Position(), size);
  };
  // This face fills three of the five slots, so it is cut once.
  const QImage quiet = face("UP_ARROW_", '2');
  // The faces are cut already, so the button reads them from their corner.
  button.setGeometry(rect.ToQRect());
  button.SetFaces(QPoint(1, 1), ButtonFaces{quiet, face("UP_ARROW_", '1'), face("DOWN_ARROW_", '1'),
                                            quiet, quiet});
  return rect;
}

}  // namespace kelvoran::ui
