// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's lighting panel: effect, brightness, speed, direction,
// colours, report rate and the per-key colours of effect 20. Its controls sit
// on the main window, placed by the window's layout file; every change goes
// to the keyboard at once, as single field writes on the device worker (in
// order, merged while a slider is dragged). What to show and what to write is
// decided in lighting_panel_model.h; this class owns the widgets, and the
// per-key colours are edited by its ColourSetEditor (colour_set_editor.h).
//
// A failed write is not shown as done: the panel reads the keyboard's
// parameter blocks again, shows what it holds, and says so once in its notice
// line.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/colour_map.h"
#include "model/lighting_files.h"
#include "ui/lighting/lighting_controls.h"
#include "ui/lighting/lighting_panel_model.h"
#include "ui/lighting/preview_painter.h"
#include "ui/main/lighting_panel.h"

class QLabel;
class QWidget;

namespace kelvoran::ui {

namespace lighting {

// A picture that can be clicked: the panel's switch, direction, multicolour,
// four-colour and tool pictures.
class BitmapPicture;
class ColourSetEditor;

class LightingPanelView final : public QObject, public LightingPanel {
  Q_OBJECT

 public:
  // Told on every effect change, after the preview was asked to restart.
  using EffectChangedHook = std::function<void(int effect)>;

  explicit LightingPanelView(model::LightingFiles files, QObject* parent = nullptr);
  ~LightingPanelView() override;

  // ---- LightingPanel ----
  void SetUp(LightingPanelHost& host) override;
  void Refresh() override;
  bool IsOn() const override;
  void SwitchOff() override;
  void PaintKey(uint16_t button_id) override;
  bool PanelSettingOn() const override { return files_.ReadPanelOn(); }
  DeviceJob StartupColourSetJob() override;
  DeviceJob ShowProfileColourSets(int profile) override;
  LightingResetJob ResetProfileLighting(int profile) override;
  void ResetColourSets() override;
  void AfterKeyboardState() override;
  void SetInteractive(bool interactive) override;
  void ApplyLanguage(int slot) override;

  // ---- The preview ----
  void SetEffectChangedHook(EffectChangedHook hook) { effect_changed_ = std::move(hook); }
  // The animation of the effect on the key buttons; null before SetUp.
  PreviewPainter* Preview() const { return preview_.get(); }

  // ---- For tests and the screenshot tool ----
  QWidget* Control(LightingControl control) const;
  // The bitmap a picture or slider shows now ("" for none).
  std::string PictureOf(LightingControl control) const;
  QLabel* Notice() const { return notice_; }
  // The letter beside RGB field `field` (0 red, 1 green, 2 blue); null before SetUp.
  QLabel* RgbLetter(size_t field) const { return field < 3 ? rgb_letters_[field] : nullptr; }
  // Null before SetUp.
  ColourSetEditor* ColourSets() const { return colour_sets_.get(); }
  // Writes queued or out.
  bool Writing() const { return !queue_.Idle(); }

  // ---- The user's actions, as the controls call them ----
  void SwitchClicked();
  void SelectEffectAt(int index);
  void SetBrightnessPosition(int position);
  void SetSpeedPosition(int position);
  void SetDirection(int direction);
  void ToggleMulticolour();
  void SetEffectColour(model::Rgb colour);
  void SelectPreset(int preset);
  void SelectReportRate(int rate);

 private:
  void LoadBitmaps();
  void BuildControls();
  QWidget* MakeControl(const LightingControlRow& row);
  void ConnectControls();
  void LabelRgbFields();
  void BuildColourSetEditor();
  void BuildHiddenControls();
  template <typename Widget>
  Widget* ControlAs(LightingControl control) const {
    return static_cast<Widget*>(controls_.at(control));
  }
  QImage Bitmap(std::string_view name) const;
  void ShowPicture(LightingControl control, std::string_view name);
  void PlaceDirectionControls(int effect);
  void ShowDirection(int effect, int direction);
  void ShowSwitch(bool on);
  void ShowMulticolour(bool on);
  void ShowPreset(int preset);
  void ShowReportRate(int rate);
  void ShowGroups();
  void ShowEffectColour(model::Rgb colour);
  void FillEffectSelector();
  void SelectEffectNumber(int effect);

  // Queues a field write of the shown profile; `before` is the state the
  // handler found (the keyboard's fields as far as the panel knows them).
  void Write(const model::LightingChange& change, const model::LightingState& before);
  void SendNext();
  void WriteDone(bool succeeded);
  // A write or key colour send ended: the notice line says when they fail.
  void SendResult(bool succeeded);
  bool CanSend() const;
  // The notice line: a write (kWriteFailed) or a file save failed.
  void ShowNotice(std::string_view text_key);

  model::LightingFiles files_;
  LightingPanelHost* host_ = nullptr;
  std::map<std::string, QImage, std::less<>> bitmaps_;
  std::map<LightingControl, QWidget*> controls_;
  std::map<LightingControl, std::string> shown_pictures_;
  std::vector<QWidget*> always_hidden_;
  QLabel* notice_ = nullptr;
  std::array<QLabel*, 3> rgb_letters_{};
  std::string notice_key_;

  // Selector index -> effect number, rebuilt with every filling.
  std::vector<std::pair<int, int>> effect_table_;
  EffectChangedHook effect_changed_;
  std::unique_ptr<PreviewPainter> preview_;
  std::unique_ptr<ColourSetEditor> colour_sets_;

  WriteQueue queue_;
  FailureNotice failure_;
  bool reread_after_writes_ = false;
  bool interactive_ = true;
};

}  // namespace lighting
}  // namespace kelvoran::ui
