// SPDX-License-Identifier: GPL-3.0-or-later
// The per-key colours of effect 20: the shown profile's colour sets (the set
// selector and the sets' names), the paint and base colours, the two tools,
// and the RGB fields that show the chosen colour. Every edit is saved to the
// profile's colour-set file at once and the keys' colours go to the keyboard
// on the device worker. The lighting panel owns this editor and the widgets;
// the editor fills and answers them. Window thread only.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <string_view>

#include "model/colour_map.h"
#include "model/lighting_files.h"
#include "ui/lighting/lighting_controls.h"
#include "ui/main/lighting_panel.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace kelvoran::ui {

class ColourPickerButton;

namespace lighting {

class ColourSetEditor final : public QObject {
  Q_OBJECT

 public:
  struct Widgets {
    QComboBox* set_selector = nullptr;
    ColourPickerButton* paint_colour = nullptr;
    ColourPickerButton* base_colour = nullptr;
    std::array<QAbstractButton*, 2> tools{};
    std::array<QLineEdit*, 3> rgb_fields{};
  };
  // What the editor asks of the panel.
  struct Hooks {
    // Whether a change may go to the keyboard now.
    std::function<bool()> can_send;
    // A file save failed ("SaveFailed").
    std::function<void(std::string_view text_key)> notice;
    // A key colour write ended; false when the keyboard did not take it.
    std::function<void(bool sent)> send_result;
    // The bitmaps are the panel's: a tool picture is shown through it.
    std::function<void(LightingControl control, std::string_view bitmap)> show_picture;
    std::function<bool()> panel_on;
    // The effect colour, written as its colour button writes it.
    std::function<void(model::Rgb colour)> set_effect_colour;
  };

  // `files` and `host` must outlive the editor.
  ColourSetEditor(model::LightingFiles& files, LightingPanelHost& host, Widgets widgets,
                  Hooks hooks, QObject* parent = nullptr);

  // ---- The user's actions ----
  void PaintKey(uint16_t button_id);
  void SetPaintColour(model::Rgb colour);
  void SetBaseColour(model::Rgb colour);
  void SelectTool(int tool);
  void SelectColourSet(int set);
  void RenameColourSet(const QString& name);
  void RgbFieldEdited(size_t field);
  // Enter or leaving the field: its value goes to the colour it stands for.
  void RgbFieldEntered(size_t field);

  // ---- Showing ----
  // The selected set, the tool colours and pictures, and the RGB fields.
  void ShowTools();
  // The chosen colour's red, green and blue in the RGB fields.
  void ShowRgbFields();
  void ShowBaseColour();
  // The key buttons in the shown profile's colours.
  void ShowColourMap();
  void ClearKeyColours();

  // ---- The window's flows ----
  // Loads the profile's selected set into the selector and tools; the job
  // sends its colours.
  DeviceJob ShowProfile(int profile);
  // Every profile's file back to the template.
  void ResetAll();
  // The profile's file back to the template (when `per_key`); the job sends
  // its colours and tells what failed.
  LightingResetJob ResetProfile(int profile, bool per_key, bool shown);
  void AfterKeyboardState();

  int Tool() const { return tool_; }
  const model::ColourMap& Colours() const { return colour_map_; }
  // Colour sends out.
  bool Sending() const { return colour_jobs_ > 0; }

 private:
  void Connect();
  int ShownProfile() const;
  void LoadColourSet(int profile);
  void FillSetSelector(int profile, int at_least = 1);
  DeviceJob SendSetJob(int profile) const;
  void RunColourJob(DeviceJob job);
  // Sends and stores one key's colour.
  void ColourSend(int profile, uint8_t key_number, model::Rgb colour);
  void PaintButton(uint16_t button_id, model::Rgb colour);
  bool PerKeyShown() const;
  model::ColourSetTools ToolsNow() const;
  void SaveTools();

  model::LightingFiles& files_;
  LightingPanelHost& host_;
  Widgets widgets_;
  Hooks hooks_;

  int tool_ = 0;
  int selected_set_ = 0;
  model::Rgb paint_colour_;
  model::Rgb base_colour_;
  model::ColourMap colour_map_;
  model::BaseFlags base_flags_{};
  int colour_jobs_ = 0;
  bool rgb_rewriting_ = false;
};

}  // namespace lighting
}  // namespace kelvoran::ui
