// The main window's lighting panel: effect, brightness, speed, direction,
// colours, report rate and the per-key colours of effect 20. Its controls sit
// on the main window, placed by the window's layout file; every change goes
// to the keyboard at once, as single field writes on the device worker (in
// order, merged while a slider is dragged). What to show and what to write is
// decided in lighting_panel_model.h; this class owns the widgets.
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
#include "ui/lighting/lighting_panel_model.h"
#include "ui/lighting/preview_painter.h"
#include "ui/main/lighting_panel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace kelvoran::ui {

class PictureSlider;
class ColourPickerButton;
class ColourSwatch;

namespace lighting {

// A picture that can be clicked: the panel's switch, direction, multicolour,
// four-colour and tool pictures.
class BitmapPicture;

// Control ids of the panel (dialog 102).
namespace ids {
inline constexpr uint16_t kSwitchLabel = 1171;
inline constexpr uint16_t kSwitch = 1167;
inline constexpr uint16_t kEffectSelector = 1146;
inline constexpr uint16_t kBrightnessLabel = 1172;
inline constexpr uint16_t kBrightness = 1178;
inline constexpr uint16_t kSpeedLabel = 1166;
inline constexpr uint16_t kSpeed = 1179;
inline constexpr uint16_t kDirectionLabel = 1148;
inline constexpr uint16_t kDirectionFirst = 1149;
inline constexpr uint16_t kDirectionSecond = 1150;
inline constexpr uint16_t kEffectColourLabel = 1154;
inline constexpr uint16_t kEffectColour = 1155;
inline constexpr uint16_t kEffectMultiLabel = 1173;
inline constexpr uint16_t kEffectMulti = 1156;
inline constexpr uint16_t kReactiveColourLabel = 1151;
inline constexpr uint16_t kReactiveColour = 1152;
inline constexpr uint16_t kReactiveMultiLabel = 1176;
inline constexpr uint16_t kReactiveMulti = 1175;
inline constexpr std::array<uint16_t, 4> kFourColours = {1194, 1195, 1196, 1197};
inline constexpr uint16_t kPaintColourLabel = 1159;
inline constexpr uint16_t kPaintColour = 1160;
inline constexpr uint16_t kBaseColourLabel = 1161;
inline constexpr uint16_t kBaseColour = 1162;
inline constexpr uint16_t kToolLabel = 1163;
inline constexpr std::array<uint16_t, 2> kTools = {1164, 1165};
inline constexpr uint16_t kColourSetSelector = 1198;
inline constexpr uint16_t kReportRateLabel = 1204;
inline constexpr std::array<uint16_t, 3> kRgbFields = {1208, 1209, 1210};
}  // namespace ids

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
  QWidget* Control(uint16_t id) const;
  // The bitmap a picture or slider shows now ("" for none).
  std::string PictureOf(uint16_t id) const;
  QLabel* Notice() const { return notice_; }
  int Tool() const { return tool_; }
  const model::ColourMap& Colours() const { return colour_map_; }
  // Writes queued or out.
  bool Writing() const { return !queue_.Idle(); }

  // ---- The user's actions, as the controls call them ----
  void SwitchClicked();
  void SelectEffectAt(int index);
  void SetBrightnessPosition(int position);
  void SetSpeedPosition(int position);
  void SetDirection(int direction);
  void ToggleMulticolour();
  void SetEffectColour(model::RgbWord colour);
  void SelectPreset(int preset);
  void SelectReportRate(int rate);
  void SetPaintColour(model::RgbWord colour);
  void SetBaseColour(model::RgbWord colour);
  void SelectTool(int tool);
  void SelectColourSet(int set);
  void RenameColourSet(const QString& name);
  void RgbFieldEdited(size_t field);

 private:
  void LoadBitmaps();
  // The chosen colour's red, green and blue in the RGB fields.
  void ShowRgbFields();
  void BuildControls();
  QImage Bitmap(std::string_view name) const;
  void ShowPicture(uint16_t id, std::string_view name);
  void PlaceDirectionControls(int effect);
  void ShowDirection(int effect, int direction);
  void ShowSwitch(bool on);
  void ShowMulticolour(bool on);
  void ShowPreset(int preset);
  void ShowReportRate(int rate);
  void ShowGroups();
  void ShowTools();
  void FillEffectSelector();
  void FillColourSetSelector(int profile, int count);
  void SelectEffectNumber(int effect);

  // Queues a field write of the shown profile; `before` is the state the
  // handler found (the keyboard's fields as far as the panel knows them).
  void Write(const model::LightingChange& change, const model::LightingState& before);
  void SendNext();
  void WriteDone(bool succeeded);
  // Runs a colour job: key colours, whole sets.
  void RunColourJob(DeviceJob job);
  // Sends and stores one key's colour.
  void ColourSend(int profile, uint8_t key_number, model::RgbWord colour);
  bool CanSend() const;
  // The notice line: a write (kWriteFailed) or a file save failed.
  void ShowNotice(std::string_view text_key);

  // Per-key colours.
  void LoadColourSet(int profile);
  DeviceJob SendSetJob(int profile) const;
  void ShowColourMap();
  void ClearKeyColours();
  void PaintButton(uint16_t button_id, model::RgbWord colour);
  model::ColourSetTools ToolsNow() const;
  void SaveTools();

  model::LightingFiles files_;
  LightingPanelHost* host_ = nullptr;
  std::map<std::string, QImage, std::less<>> bitmaps_;
  std::map<uint16_t, QWidget*> controls_;
  std::map<uint16_t, std::string> shown_pictures_;
  std::vector<QWidget*> always_hidden_;
  PictureSlider* brightness_ = nullptr;
  PictureSlider* speed_ = nullptr;
  QComboBox* effect_selector_ = nullptr;
  QComboBox* set_selector_ = nullptr;
  std::array<ColourPickerButton*, 4> colour_buttons_{};
  std::array<QLineEdit*, 3> rgb_fields_{};
  QLabel* notice_ = nullptr;
  std::string notice_key_;

  // Selector index -> effect number, rebuilt with every filling.
  std::vector<std::pair<int, int>> effect_table_;
  EffectChangedHook effect_changed_;
  std::unique_ptr<PreviewPainter> preview_;

  int tool_ = 0;
  int selected_set_ = 0;
  model::RgbWord paint_colour_ = 0;
  model::RgbWord base_colour_ = 0;
  model::ColourMap colour_map_;
  model::BaseFlags base_flags_{};

  WriteQueue queue_;
  FailureNotice failure_;
  int colour_jobs_ = 0;  // colour sends out
  bool reread_after_writes_ = false;
  bool interactive_ = true;
  bool rgb_rewriting_ = false;
};

}  // namespace lighting
}  // namespace kelvoran::ui
