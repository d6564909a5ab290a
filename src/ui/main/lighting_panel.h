// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the main window and its lighting panel. The panel's
// controls sit on the main window (placed by the window's layout file); the
// panel drives them, writes lighting changes to the keyboard at once, and
// tells the window nothing but through this host interface.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <span>

#include "model/profile_params.h"
#include "model/profile_store.h"
#include "ui/main/device_tasks.h"
#include "ui/main/main_texts.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skinned_dialog.h"

namespace kelvoran::device {
class CommandProtocol;
}

namespace kelvoran::ui {

// A profile's lighting reset on the device worker; its status counts in the
// return to factory settings. An empty job resets nothing.
using LightingResetJob = std::function<model::StoreStatus(device::CommandProtocol& protocol)>;

// What the main window offers its panel. Window thread only.
class LightingPanelHost {
 public:
  virtual ~LightingPanelHost() = default;
  // Parent and layout of the panel's controls.
  virtual SkinnedDialog& Window() = 0;
  // The toggle faces of key buttons in colour mode (loaded when first asked for).
  virtual const QImage& ColourOffSurface() = 0;
  virtual const QImage& ColourOnSurface() = 0;
  // A key button (key, G-key or Fn) by its id in the key table
  // (model/key_buttons.h); null for an unknown id.
  virtual SkinButton* KeyButton(uint16_t button_id) = 0;
  // The report-rate button of rate 0..3.
  virtual SkinButton* ReportRateButton(size_t rate) = 0;
  // The key-mode switch ("FUNC_SWITCH").
  virtual SkinButton* SwitchButton() = 0;
  // The shown profile's lighting state; the window reads it from the keyboard.
  virtual model::LightingState& Lighting() = 0;
  virtual const MainTexts& Texts() const = 0;
  // Key buttons back to their assignment looks (also re-applies flip).
  virtual void RefreshKeyButtons() = 0;
  // Activates the keyboard's active profile again (it may ask and refuse);
  // `done` gets whether it did.
  virtual void ActivateCurrentProfile(std::function<void(bool activated)> done) = 0;
  // Runs `job` on the device worker, then `done` on the window thread.
  virtual void RunDeviceJob(DeviceJob job, std::function<void()> done) = 0;
  // False while the window's own transfers run: the panel then sends nothing.
  virtual bool DeviceIdle() const = 0;
  // Reads the parameter blocks again (after the queued work) and refreshes
  // the panel: what the keyboard holds after a write it did not take.
  virtual void ReloadLighting() = 0;
};

// What the main window asks of its panel. Window thread only.
class LightingPanel {
 public:
  virtual ~LightingPanel() = default;
  // Once, after the window's skin and buttons are in place: create and place
  // the panel's controls and load its pictures.
  virtual void SetUp(LightingPanelHost& host) = 0;
  // Show the host's LightingState.
  virtual void Refresh() = 0;
  virtual bool IsOn() const = 0;
  // Switch the panel off (key buttons edit key functions again).
  virtual void SwitchOff() = 0;
  // A key, G-key, Fn or D button clicked while the panel is on.
  virtual void PaintKey(uint16_t button_id) = 0;
  // The user's stored choice of having the panel on.
  virtual bool PanelSettingOn() const = 0;
  // Loads and sends the shown profile's colour set when the keyboard reads
  // its state at arrival; runs inside that read.
  virtual DeviceJob StartupColourSetJob() = 0;
  // A profile is now shown: fill the colour-set selector for it and return
  // the sending of its selected set.
  virtual DeviceJob ShowProfileColourSets(int profile) = 0;
  // Restoring the factory settings: reset the panel's state for `profile`
  // and return the writes that reset its lighting on the keyboard.
  virtual LightingResetJob ResetProfileLighting(int profile) = 0;
  // The keyboard was reset: every profile's colour-set file back to the
  // template, loaded without sending.
  virtual void ResetColourSets() = 0;
  // After the keyboard's state has been shown.
  virtual void AfterKeyboardState() = 0;
  // False while the window's transfers run: controls that send are disabled.
  virtual void SetInteractive(bool interactive) = 0;
  virtual void ApplyLanguage(int slot) = 0;
};

// Until the panel exists: the report-rate buttons show the keyboard's rate,
// the key-mode switch is labelled but off, nothing else is drawn, and the
// panel is never on.
class PlaceholderLightingPanel final : public LightingPanel {
 public:
  void SetUp(LightingPanelHost& host) override;
  void Refresh() override;
  bool IsOn() const override { return false; }
  void SwitchOff() override {}
  void PaintKey(uint16_t /*button_id*/) override {}
  bool PanelSettingOn() const override { return false; }
  DeviceJob StartupColourSetJob() override { return {}; }
  DeviceJob ShowProfileColourSets(int /*profile*/) override { return {}; }
  LightingResetJob ResetProfileLighting(int profile) override;
  void ResetColourSets() override {}
  void AfterKeyboardState() override {}
  void SetInteractive(bool /*interactive*/) override {}
  void ApplyLanguage(int slot) override;

 private:
  LightingPanelHost* host_ = nullptr;
};

}  // namespace kelvoran::ui
