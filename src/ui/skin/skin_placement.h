// SPDX-License-Identifier: GPL-3.0-or-later
// Placing the controls of a skinned window from its layout file.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <span>
#include <string_view>

#include "ui/skin/skin_button.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_layout.h"

namespace kelvoran::ui {

// Position, size, the five faces and the source position (x, y) from one
// "BUTTONINFO" key; a button left at (1, 1) is disabled. Returns the rectangle.
ControlRect PlaceImageButton(const SkinLayout& layout, std::string_view key, SkinButton& button,
                             const ButtonFaces& faces);

// The five faces picked from a window's state surfaces; an index past the end
// gives no surface.
ButtonFaces FacesFrom(std::span<const QImage> surfaces, const skin_catalog::FaceOrder& order);

// The same pick from surfaces loaded on first use (a null entry is a surface
// given directly, through FacesFrom).
DeferredFaces DeferredFacesFrom(std::span<const std::shared_ptr<DeferredSurface>> surfaces,
                                const skin_catalog::FaceOrder& order);

// Position and size only.
ControlRect PlaceControl(const SkinLayout& layout, std::string_view key, QWidget& control);

// Position only; the control keeps its size and is repainted.
ControlRect MoveControl(const SkinLayout& layout, std::string_view key, QWidget& control);

// Position and size from "BUTTONINFO", the source position from the first two
// numbers of a "BUTTONINFO2" key, every face from one surface; never disabled.
ControlRect PlaceSourcedButton(const SkinLayout& layout, std::string_view key,
                               std::string_view source_key, SkinButton& button,
                               const QImage& surface);

// An arrow button of the main window: position and size from "BUTTONINFO"
// `key`; its faces cut from `surface` at "BUTTONINFO2" sources of `side`
// ("LEFT" or "RIGHT"): the quiet released face (UP_ARROW_<side>2) normally,
// the bright one (UP_ARROW_<side>1) under the mouse, the bright pressed one
// (DOWN_ARROW_<side>1) while pressed. Never disabled by its position.
ControlRect PlaceArrowButton(const SkinLayout& layout, std::string_view key, std::string_view side,
                             SkinButton& button, const QImage& surface);

}  // namespace kelvoran::ui
