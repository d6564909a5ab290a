// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's keyboard layout, read with libxkbcommon, turned into the key
// legends of model/key_legends.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/key_legends.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace kelvoran::xkb {

// One compiled keymap and the layout group whose symbols it gives.
class LayoutKeymap {
 public:
  // A layout by its names, e.g. "de" and "nodeadkeys". Empty names take
  // XKB_DEFAULT_LAYOUT / XKB_DEFAULT_VARIANT, then xkbcommon's defaults.
  // Nothing when the layout data is missing or the names are unknown.
  static std::optional<LayoutKeymap> FromNames(const std::string& layout,
                                               const std::string& variant);
  // The X server's keymap of its core keyboard, in the group in use.
  // Nothing without a reachable X server with the XKB extension.
  static std::optional<LayoutKeymap> FromX11Server();

  // What the layout types at a Linux input key code, without and with Shift.
  std::optional<model::PositionSymbols> SymbolsAt(uint16_t linux_key_code) const;
  model::KeyLegends Legends() const;

 private:
  struct Free {
    void operator()(xkb_context* context) const;
    void operator()(xkb_keymap* keymap) const;
    void operator()(xkb_state* state) const;
  };
  LayoutKeymap(std::unique_ptr<xkb_context, Free> context, std::unique_ptr<xkb_keymap, Free> keymap,
               uint32_t group);

  std::unique_ptr<xkb_context, Free> context_;
  std::unique_ptr<xkb_keymap, Free> keymap_;
  std::unique_ptr<xkb_state, Free> plain_;
  std::unique_ptr<xkb_state, Free> shifted_;
};

struct DesktopLegends {
  model::KeyLegends legends;
  // One line for stderr when no layout could be read and the US legends
  // stand in; empty otherwise.
  std::string problem;
};

// The legends of the desktop's layout: XKB_DEFAULT_LAYOUT when it is set (a
// deliberate choice, and what tests and screenshots use), else the X server's
// layout, else xkbcommon's default layout; the US legends when none compiles.
DesktopLegends ReadDesktopLegends();

}  // namespace kelvoran::xkb
