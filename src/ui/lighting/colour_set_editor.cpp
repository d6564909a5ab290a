// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/lighting/colour_set_editor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <optional>

#include "model/key_buttons.h"
#include "ui/lighting/lighting_panel_model.h"
#include "ui/lighting/rgb_colours.h"
#include "ui/main/main_texts.h"
#include "ui/skin/colour_picker_button.h"

namespace kelvoran::ui::lighting {

namespace {

// Text keys: kSaveFailed goes to hooks_.notice; kUnnamedSet is looked up in the lighting texts and
// filled with the set's number through QString::arg.
constexpr std::string_view kSaveFailed = "SaveFailed";
constexpr std::string_view kUnnamedSet = "UnnamedSet";
// Index of the base tool; any other tool value is folded to 0, which paints with the paint colour.
constexpr int kBaseTool = 1;

std::vector<int> PaintableKeyNumbers() {
  std::vector<int> keys;
  for (const model::KeyButton& button : model::PaintableButtons()) {
    keys.push_back(button.key_number);
  }
  return keys;
}

// The button's position among the paintable buttons, which is the index base_flags_ uses; nullopt
// when the button is not paintable.
std::optional<size_t> PaintableIndex(uint16_t button_id) {
  const auto& buttons = model::PaintableButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].button_id == button_id) {
      return i;
    }
  }
  return std::nullopt;
}

int ClampProfile(int profile) {
  return std::clamp(profile, 0, model::kProfileCount - 1);
}

}  // namespace

ColourSetEditor::ColourSetEditor(model::LightingFiles& files, LightingPanelHost& host,
                                 Widgets widgets, Hooks hooks, QObject* parent)
    : QObject(parent),
      files_(files),
      host_(host),
      widgets_(std::move(widgets)),
      hooks_(std::move(hooks)) {
  // Editable so a set's name can be typed in place; NoInsert stops Enter from adding the typed
  // text as a new item, because RenameColourSet rewrites the current item instead.
  widgets_.set_selector->setEditable(true);
  widgets_.set_selector->setInsertPolicy(QComboBox::NoInsert);
  Connect();
}

void ColourSetEditor::Connect() {
  // activated fires only when the user chooses an item, not on setCurrentIndex in ShowTools, so
  // showing a set does not select it again.
  connect(widgets_.set_selector, &QComboBox::activated, this,
          [this](int index) { SelectColourSet(index); });
  // textEdited fires only on typing, not on setText, so the editor's own rewrites of the line do
  // not come back here.
  connect(widgets_.set_selector->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { RenameColourSet(text); });
  connect(widgets_.paint_colour, &ColourPickerButton::ColorChanged, this,
          [this](const QColor& colour) { SetPaintColour(ToRgb(colour)); });
  connect(widgets_.base_colour, &ColourPickerButton::ColorChanged, this,
          [this](const QColor& colour) { SetBaseColour(ToRgb(colour)); });
  for (size_t t = 0; t < widgets_.tools.size(); ++t) {
    connect(widgets_.tools[t], &QAbstractButton::clicked, this,
            [this, t] { SelectTool(static_cast<int>(t)); });
  }
  for (size_t f = 0; f < widgets_.rgb_fields.size(); ++f) {
    // Each keystroke only tidies the field's text; the value is applied only when editing
    // finishes.
    connect(widgets_.rgb_fields[f], &QLineEdit::textEdited, this, [this, f] { RgbFieldEdited(f); });
    // Not at every keystroke: typing 255 would send 2 and 25 first.
    connect(widgets_.rgb_fields[f], &QLineEdit::editingFinished, this,
            [this, f] { RgbFieldEntered(f); });
  }
}

int ColourSetEditor::ShownProfile() const {
  return ClampProfile(host_.Lighting().profile);
}

bool ColourSetEditor::PerKeyShown() const {
  return hooks_.panel_on() && host_.Lighting().effect == model::kPerKeyColourEffect;
}

// ---- Showing ----

void ColourSetEditor::ShowTools() {
  QComboBox& selector = *widgets_.set_selector;
  // An out-of-range selected_set_ leaves the selector's current item as it is.
  if (selected_set_ >= 0 && selected_set_ < selector.count()) {
    selector.setCurrentIndex(selected_set_);
  }
  widgets_.paint_colour->SetColor(ToColor(paint_colour_));
  widgets_.base_colour->SetColor(ToColor(base_colour_));
  for (size_t t = 0; t < kToolControls.size(); ++t) {
    hooks_.show_picture(kToolControls[t], static_cast<int>(t) == tool_ ? kToolBitmaps[t].selected
                                                                       : kToolBitmaps[t].normal);
  }
  ShowRgbFields();
}

void ColourSetEditor::ShowBaseColour() {
  widgets_.base_colour->SetColor(ToColor(base_colour_));
}

void ColourSetEditor::ShowRgbFields() {
  const std::array<std::string, 3> texts = RgbFieldTexts(
      RgbFieldsColour(host_.Lighting(), ToolColours{paint_colour_, base_colour_, tool_}));
  // The flag is up while the fields are rewritten; RgbFieldEdited returns at once while it is set.
  rgb_rewriting_ = true;
  for (size_t f = 0; f < widgets_.rgb_fields.size(); ++f) {
    widgets_.rgb_fields[f]->setText(QString::fromStdString(texts[f]));
  }
  rgb_rewriting_ = false;
}

void ColourSetEditor::RgbFieldEdited(size_t field) {
  if (rgb_rewriting_ || field >= widgets_.rgb_fields.size()) {
    return;
  }
  QLineEdit* edit = widgets_.rgb_fields[field];
  // RgbFieldText tidies what was typed; the field is rewritten only when tidying changed it.
  const QString text = QString::fromStdString(RgbFieldText(edit->text().toStdString()));
  if (text == edit->text()) {
    return;
  }
  rgb_rewriting_ = true;
  edit->setText(text);
  rgb_rewriting_ = false;
}

void ColourSetEditor::RgbFieldEntered(size_t field) {
  if (field >= widgets_.rgb_fields.size()) {
    return;
  }
  const ToolColours tools{paint_colour_, base_colour_, tool_};
  const model::Rgb shown = RgbFieldsColour(host_.Lighting(), tools);
  const model::Rgb typed =
      WithRgbField(shown, field, widgets_.rgb_fields[field]->text().toStdString());
  // A typed value equal to the shown colour writes nothing, e.g. when leaving a field without
  // editing it.
  if (typed == shown) {
    return;
  }
  // The same changes as the colour buttons make.
  switch (RgbFieldsTargetOf(host_.Lighting(), tools)) {
    case RgbFieldsTarget::kPaintColour:
      widgets_.paint_colour->SetColor(ToColor(typed));
      SetPaintColour(typed);
      break;
    case RgbFieldsTarget::kBaseColour:
      // SetBaseColour may refuse a colour (one unchanged, or one given while sending is not
      // allowed); the picker and fields are then reset from base_colour_, so a refused value does
      // not stay shown.
      SetBaseColour(typed);
      widgets_.base_colour->SetColor(ToColor(base_colour_));
      ShowRgbFields();
      break;
    case RgbFieldsTarget::kEffectColour:
      // The hook is optional; without it a typed effect colour is dropped.
      if (hooks_.set_effect_colour) {
        hooks_.set_effect_colour(typed);
      }
      break;
  }
}

void ColourSetEditor::ShowColourMap() {
  for (const model::ButtonColour& key : model::ButtonColours(colour_map_, ShownProfile())) {
    PaintButton(key.button_id, key.colour);
  }
}

void ColourSetEditor::ClearKeyColours() {
  for (const model::KeyButton& key : model::PaintableButtons()) {
    if (SkinButton* button = host_.KeyButton(key.button_id)) {
      button->SetFrame(QColor(0, 0, 0), false);
      button->SetActive(false);
    }
  }
}

void ColourSetEditor::PaintButton(uint16_t button_id, model::Rgb colour) {
  if (SkinButton* button = host_.KeyButton(button_id)) {
    button->SetFrame(ToColor(colour), true);
  }
}

// ---- The colour sets and their files ----

model::ColourSetTools ColourSetEditor::ToolsNow() const {
  return model::ColourSetTools{tool_, base_colour_, paint_colour_};
}

void ColourSetEditor::SaveTools() {
  // Tools are saved per profile and set, and LoadColourSet reads them back, so each set keeps its
  // own tool and colours.
  if (!files_.SaveSetTools(ShownProfile(), selected_set_, ToolsNow())) {
    hooks_.notice(kSaveFailed);
  }
}

void ColourSetEditor::LoadColourSet(int profile) {
  profile = ClampProfile(profile);
  const model::SelectedColourSet set = files_.ReadSelectedColourSet(profile, PaintableKeyNumbers());
  selected_set_ = set.set;
  // Any stored tool other than kBaseTool becomes 0, so tool_ is always 0 or kBaseTool.
  tool_ = set.tools.tool == kBaseTool ? kBaseTool : 0;
  base_colour_ = set.tools.base_colour;
  paint_colour_ = set.tools.paint_colour;
  // The loop is capped at kPaintableButtonCount. Entry i's base flag goes to position i, the
  // position PaintKey takes from PaintableButtons. Keys missing from the set keep their earlier
  // colours in colour_map_.
  const size_t count = std::min(set.keys.size(), model::kPaintableButtonCount);
  for (size_t i = 0; i < count; ++i) {
    const auto& [key, entry] = set.keys[i];
    colour_map_.StoreKeyColour(profile, static_cast<size_t>(key), entry.colour);
    base_flags_[static_cast<size_t>(profile)][i] = entry.base;
  }
}

void ColourSetEditor::FillSetSelector(int profile, int at_least) {
  QComboBox& selector = *widgets_.set_selector;
  selector.clear();
  const QString unnamed = TextOf(host_.Texts().light, kUnnamedSet);
  int set = 0;
  for (const std::string& name : files_.ListedSetNames(ClampProfile(profile), at_least)) {
    ++set;
    // Empty names show the UnnamedSet text with the set's 1-based number, e.g. the third set shows
    // it with 3.
    selector.addItem(name.empty() ? unnamed.arg(set) : QString::fromStdString(name));
  }
}

DeviceJob ColourSetEditor::SendSetJob(int profile) const {
  // The job captures its own copy of the map, so later edits on the window thread do not change
  // what is sent; the send's result is ignored.
  return [map = colour_map_, profile](device::CommandProtocol& protocol) {
    (void)model::SendColourMap(protocol, map, profile);
  };
}

void ColourSetEditor::RunColourJob(DeviceJob job) {
  if (!job) {
    return;
  }
  // The done callback lowers the count again; Sending() reports true while it is above zero.
  ++colour_jobs_;
  host_.RunDeviceJob(std::move(job), [this] { --colour_jobs_; });
}

void ColourSetEditor::ColourSend(int profile, uint8_t key_number, model::Rgb colour) {
  colour_map_.StoreKeyColour(profile, key_number, colour);
  // The result is shared so that the worker's answer reaches the done callback on the window
  // thread.
  auto sent = std::make_shared<bool>(false);
  ++colour_jobs_;
  host_.RunDeviceJob(
      [map = colour_map_, profile, key_number, colour, sent](device::CommandProtocol& protocol) {
        // The captured map is const in the lambda, so SetKeyColour works on a local copy; the
        // window's map was already updated above.
        model::ColourMap copy = map;
        *sent = model::SetKeyColour(protocol, copy, profile, key_number, colour) ==
                device::CommandResult::kSuccess;
      },
      [this, sent] {
        --colour_jobs_;
        hooks_.send_result(*sent);
      });
}

// ---- The user's actions ----

void ColourSetEditor::PaintKey(uint16_t button_id) {
  // Painting works only under the per-key effect and while sending is allowed; otherwise the click
  // does nothing.
  if (host_.Lighting().effect != model::kPerKeyColourEffect || !hooks_.can_send()) {
    return;
  }
  const std::optional<model::KeyButton> key = model::FindKeyButton(button_id);
  const std::optional<size_t> index = PaintableIndex(button_id);
  if (!key || !index) {
    return;
  }
  const int profile = ShownProfile();
  const bool base = tool_ == kBaseTool;
  const model::Rgb colour = base ? base_colour_ : paint_colour_;
  // The button shows the colour at once; after that the base flag, the keyboard and the file are
  // updated.
  PaintButton(button_id, colour);
  base_flags_[static_cast<size_t>(profile)][*index] = base;
  ColourSend(profile, key->key_number, colour);
  if (!files_.SaveKeyEntry(profile, selected_set_, key->key_number, colour, base)) {
    hooks_.notice(kSaveFailed);
  }
}

void ColourSetEditor::SetPaintColour(model::Rgb colour) {
  paint_colour_ = colour;
  ShowRgbFields();
  SaveTools();
}

void ColourSetEditor::SetBaseColour(model::Rgb colour) {
  if (colour == base_colour_ || !hooks_.can_send()) {
    return;
  }
  base_colour_ = colour;
  ShowRgbFields();
  SaveTools();
  const int profile = ShownProfile();
  const bool shown = PerKeyShown();
  bool saved = true;
  // RecolourBaseKeys gives the keys flagged as base in this profile; each one is repainted only
  // when shown and is saved with its base flag set.
  for (const model::ButtonColour& key :
       model::RecolourBaseKeys(colour_map_, base_flags_, profile, colour)) {
    if (shown) {
      PaintButton(key.button_id, key.colour);
    }
    // The save is evaluated before the &&, so every key is saved even after an earlier failure;
    // once a save fails, saved stays false.
    saved = static_cast<bool>(
                files_.SaveKeyEntry(profile, selected_set_, key.key_number, colour, true)) &&
            saved;
  }
  if (!saved) {
    hooks_.notice(kSaveFailed);
  }
  // The whole map is sent in a single job, not key by key.
  RunColourJob(SendSetJob(profile));
}

void ColourSetEditor::SelectTool(int tool) {
  tool_ = tool == kBaseTool ? kBaseTool : 0;
  ShowTools();
  SaveTools();
}

void ColourSetEditor::SelectColourSet(int set) {
  // Out-of-range sets, and any choice made while sending is not allowed, are ignored.
  if (set < 0 || set >= model::kColourSetCount || !hooks_.can_send()) {
    return;
  }
  const int profile = ShownProfile();
  selected_set_ = set;
  // LoadColourSet takes selected_set_ from the file's selected set, which has just been saved
  // here.
  if (!files_.SavePresentSet(profile, set)) {
    hooks_.notice(kSaveFailed);
  }
  LoadColourSet(profile);
  ShowTools();
  if (PerKeyShown()) {
    ShowColourMap();
  }
  RunColourJob(SendSetJob(profile));
}

void ColourSetEditor::RenameColourSet(const QString& name) {
  QComboBox& selector = *widgets_.set_selector;
  const int index = selector.currentIndex();
  if (index < 0) {
    return;
  }
  QLineEdit* edit = selector.lineEdit();
  // setItemText on the current item rewrites the line edit; putting back the typed name and the
  // cursor keeps typing in place.
  const int cursor = edit->cursorPosition();
  selector.setItemText(index, name);
  edit->setText(name);
  edit->setCursorPosition(cursor);
  // The name is saved at every keystroke.
  if (!files_.SaveSetName(ShownProfile(), index, name.toStdString())) {
    hooks_.notice(kSaveFailed);
  }
}

// ---- The window's flows ----

DeviceJob ColourSetEditor::ShowProfile(int profile) {
  // The selector is filled before LoadColourSet, and ShowTools needs both in order to point the
  // list at selected_set_.
  FillSetSelector(profile);
  LoadColourSet(profile);
  ShowTools();
  return SendSetJob(ClampProfile(profile));
}

void ColourSetEditor::AfterKeyboardState() {
  // Base flags are derived from the current map and base colour rather than read from the files.
  base_flags_ = model::RecomputeBaseFlags(colour_map_, base_colour_);
}

void ColourSetEditor::ResetAll() {
  bool reset = true;
  for (int profile = 0; profile < model::kProfileCount; ++profile) {
    // Each file reset is evaluated before the &&, so every profile is tried even after a failure;
    // a single notice covers them all.
    reset = static_cast<bool>(files_.ResetColourSetFile(profile)) && reset;
    LoadColourSet(profile);
  }
  if (!reset) {
    hooks_.notice(kSaveFailed);
  }
  const int shown = ShownProfile();
  // The keyboard's reset offers every set the files can hold.
  FillSetSelector(shown, model::kColourSetCount);
  LoadColourSet(shown);
  ShowTools();
}

LightingResetJob ColourSetEditor::ResetProfile(int profile, bool per_key, bool shown) {
  bool file_reset = true;
  // Without per_key, neither the file nor the map is touched and the job returns its default
  // status.
  if (per_key) {
    file_reset = static_cast<bool>(files_.ResetColourSetFile(profile));
    LoadColourSet(profile);
    if (shown) {
      FillSetSelector(profile);
    }
  }
  const std::string name = "profile " + std::to_string(profile + 1);
  return [map = colour_map_, profile, per_key, file_reset,
          name](device::CommandProtocol& protocol) -> model::StoreStatus {
    model::StoreStatus status;
    // A failed file reset is recorded first; a send failure sets the status only while it is still
    // OK, so the first failure's text is the one kept.
    if (!file_reset) {
      status = model::StoreStatus::Failure("copying the colour-set template for " + name);
    }
    if (per_key) {
      const device::CommandResult sent = model::SendColourMap(protocol, map, profile);
      if (sent != device::CommandResult::kSuccess && status) {
        status = model::StoreStatus::Failure("sending the key colours of " + name + " failed (" +
                                             std::to_string(static_cast<int>(sent)) + ")");
      }
    }
    return status;
  };
}

}  // namespace kelvoran::ui::lighting
