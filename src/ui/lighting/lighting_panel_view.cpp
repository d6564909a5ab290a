#include "ui/lighting/lighting_panel_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <memory>

#include "model/key_buttons.h"
#include "ui/skin/colour_picker_button.h"
#include "ui/skin/colour_swatch.h"
#include "ui/skin/picture_slider.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_placement.h"

namespace kelvoran::ui::lighting {

// A bitmap the user can click; it draws its picture over its whole area.
class BitmapPicture final : public QAbstractButton {
 public:
  explicit BitmapPicture(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
  }
  void SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    if (!picture_.isNull()) {
      painter.drawImage(rect(), picture_);
    }
  }

 private:
  QImage picture_;
};

namespace {

struct LabelControl {
  uint16_t id;
  std::string_view layout_key;
  std::string_view text_key;
};

// clang-format off
constexpr LabelControl kLabels[] = {
    {ids::kSwitchLabel,          "CONTROL_DengStatic",   "Deng"},
    {ids::kBrightnessLabel,      "CONTROL_LightStatic",  "Light"},
    {ids::kSpeedLabel,           "CONTROL_SpeedStatic",  "Speed"},
    {ids::kDirectionLabel,       "CONTROL_BLFXStatic",   "FX"},
    {ids::kEffectColourLabel,    "CONTROL_HXysStatic",   "Color"},
    {ids::kEffectMultiLabel,     "CONTROL_HXsjsStatic",  "DC"},
    {ids::kReactiveColourLabel,  "CONTROL_FYYSStatic",   "Color"},
    {ids::kReactiveMultiLabel,   "CONTROL_FYSJSStatic",  "DC"},
    {ids::kPaintColourLabel,     "CONTROL_USERysStatic", "Color"},
    {ids::kBaseColourLabel,      "CONTROL_USERjsStatic", "JColor"},
    {ids::kToolLabel,            "CONTROL_USERgjStatic", "Tool"},
    {ids::kReportRateLabel,      "CONTROL_UsbStatic",    "Usb"},
};
// clang-format on

struct PictureControl {
  uint16_t id;
  std::string_view layout_key;
};

constexpr PictureControl kPictures[] = {
    {ids::kSwitch, "CONTROL_DengStaPic"},           {ids::kDirectionFirst, "CONTROL_BLFXLStaPic"},
    {ids::kDirectionSecond, "CONTROL_BLFXRStaPic"}, {ids::kEffectMulti, "CONTROL_HXsjsStaPic"},
    {ids::kReactiveMulti, "CONTROL_FYSJSStaPic"},   {ids::kFourColours[0], "CONTROL_HONGPIC"},
    {ids::kFourColours[1], "CONTROL_HUANGPIC"},     {ids::kFourColours[2], "CONTROL_LVPIC"},
    {ids::kFourColours[3], "CONTROL_LANPIC"},       {ids::kTools[0], "CONTROL_USERgjStaPic1"},
    {ids::kTools[1], "CONTROL_USERgjStaPic2"},
};

// Controls the panel has but never shows.
constexpr std::string_view kHiddenKeys[] = {
    "CONTROL_JTysStatic",  "CONTROL_JTysButton",   "CONTROL_FYCFStatic",   "CONTROL_FYdjcfStatic",
    "CONTROL_FYggcfStatc", "CONTROL_FYdjcfStaPic", "CONTROL_FYggcfStaPic", "CONTROL_TSysStatic",
    "CONTROL_TSysButton",  "CONTROL_TSsjsStatic",  "CONTROL_TSsjsStaPic",  "CONTROL_CDysStatic",
    "CONTROL_CDysButton",  "CONTROL_CDsjsStatic",  "CONTROL_CDsjsStaPic",  "CONTROL_Color1",
    "CONTROL_Color2",      "CONTROL_Color3",       "CONTROL_Color4",       "CONTROL_Color5",
    "CONTROL_Color6",      "CONTROL_Color7",       "CONTROL_Color8",       "CONTROL_RGBStatic"};

constexpr std::string_view kRgbKeys[] = {"COLOR_R", "COLOR_G", "COLOR_B"};

// The notice line takes the place of the never shown "RGB" label.
constexpr std::string_view kNoticeKey = "CONTROL_RGBStatic";
constexpr int kNoticeMinWidth = 220;
constexpr std::string_view kWriteFailed = "WriteFailed";
constexpr std::string_view kSaveFailed = "SaveFailed";
constexpr int kNoticeMinHeight = 32;

QColor ToColor(model::RgbWord word) {
  return QColor(model::RedOf(word), model::GreenOf(word), model::BlueOf(word));
}

model::RgbWord ToWord(const QColor& colour) {
  return model::MakeRgb(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                        static_cast<uint8_t>(colour.blue()));
}

model::RgbWord ToWord(model::Rgb colour) {
  return model::MakeRgb(colour.red, colour.green, colour.blue);
}

model::Rgb ToRgb(model::RgbWord word) {
  return model::Rgb{model::RedOf(word), model::GreenOf(word), model::BlueOf(word)};
}

std::vector<int> PaintableKeyNumbers() {
  std::vector<int> keys;
  for (const model::KeyButton& button : model::PaintableButtons()) {
    keys.push_back(button.key_number);
  }
  return keys;
}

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

LightingPanelView::LightingPanelView(model::LightingFiles files, QObject* parent)
    : QObject(parent), files_(std::move(files)) {}

LightingPanelView::~LightingPanelView() = default;

// ---- Set-up ----

void LightingPanelView::SetUp(LightingPanelHost& host) {
  host_ = &host;
  LoadBitmaps();
  BuildControls();
  PreviewPainter::Hooks preview;
  preview.panel_on = [this] { return IsOn(); };
  preview.input = [this] {
    const model::LightingState& state = host_->Lighting();
    return ::kelvoran::lighting::PreviewInput{state.effect, state.direction, state.multicolour,
                                              state.colour};
  };
  preview.button = [this](uint16_t id) { return host_->KeyButton(id); };
  preview_ = std::make_unique<PreviewPainter>(host_->Window(), std::move(preview));
  if (SkinButton* button = host_->SwitchButton()) {
    // The key-mode switch: key buttons paint colours while it is on, as with
    // the light switch picture.
    connect(button, &QAbstractButton::clicked, this, [this] { SwitchClicked(); });
  }
  ApplyLanguage(0);
  Refresh();
}

void LightingPanelView::LoadBitmaps() {
  const SkinLayout& layout = host_->Window().Layout();
  auto load = [&](const std::string& name) {
    const std::optional<std::filesystem::path> path = layout.PicturePath(name);
    bitmaps_[name] = path ? LoadSkinPicture(*path) : QImage();
  };
  for (std::string_view name : skin_catalog::kLightingBitmaps) {
    load(std::string(name));
  }
  for (int n = 0; n < skin_catalog::kSliderBitmapCount; ++n) {
    load(skin_catalog::SliderBitmap(n));
  }
}

QImage LightingPanelView::Bitmap(std::string_view name) const {
  const auto found = bitmaps_.find(name);
  return found == bitmaps_.end() ? QImage() : found->second;
}

void LightingPanelView::BuildControls() {
  SkinnedDialog& window = host_->Window();
  const SkinLayout& layout = window.Layout();
  auto named = [](QWidget& widget, std::string_view key) {
    widget.setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
  };
  for (const LabelControl& label : kLabels) {
    auto* control = new ColourSwatch(&window);
    named(*control, label.layout_key);
    PlaceControl(layout, label.layout_key, *control);
    controls_[label.id] = control;
  }
  for (const PictureControl& picture : kPictures) {
    auto* control = new BitmapPicture(&window);
    named(*control, picture.layout_key);
    PlaceControl(layout, picture.layout_key, *control);
    controls_[picture.id] = control;
  }
  connect(static_cast<BitmapPicture*>(controls_.at(ids::kSwitch)), &QAbstractButton::clicked, this,
          [this] { SwitchClicked(); });
  connect(static_cast<BitmapPicture*>(controls_.at(ids::kDirectionFirst)),
          &QAbstractButton::clicked, this, [this] { SetDirection(model::kDirectionLeft); });
  connect(static_cast<BitmapPicture*>(controls_.at(ids::kDirectionSecond)),
          &QAbstractButton::clicked, this, [this] { SetDirection(model::kDirectionRight); });
  for (uint16_t id : {ids::kEffectMulti, ids::kReactiveMulti}) {
    connect(static_cast<BitmapPicture*>(controls_.at(id)), &QAbstractButton::clicked, this,
            [this] { ToggleMulticolour(); });
  }
  for (size_t k = 0; k < ids::kFourColours.size(); ++k) {
    connect(static_cast<BitmapPicture*>(controls_.at(ids::kFourColours[k])),
            &QAbstractButton::clicked, this, [this, k] { SelectPreset(static_cast<int>(k)); });
  }
  for (size_t t = 0; t < ids::kTools.size(); ++t) {
    connect(static_cast<BitmapPicture*>(controls_.at(ids::kTools[t])), &QAbstractButton::clicked,
            this, [this, t] { SelectTool(static_cast<int>(t)); });
  }

  effect_selector_ = new QComboBox(&window);
  named(*effect_selector_, "CONTROL_XGcombox");
  PlaceControl(layout, "CONTROL_XGcombox", *effect_selector_);
  controls_[ids::kEffectSelector] = effect_selector_;
  // Only the user's choices: filling the list selects without writing.
  connect(effect_selector_, &QComboBox::activated, this,
          [this](int index) { SelectEffectAt(index); });

  set_selector_ = new QComboBox(&window);
  named(*set_selector_, "CONTROL_umCombo");
  set_selector_->setEditable(true);
  set_selector_->setInsertPolicy(QComboBox::NoInsert);
  PlaceControl(layout, "CONTROL_umCombo", *set_selector_);
  controls_[ids::kColourSetSelector] = set_selector_;
  connect(set_selector_, &QComboBox::activated, this,
          [this](int index) { SelectColourSet(index); });
  connect(set_selector_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { RenameColourSet(text); });

  struct SliderControl {
    uint16_t id;
    std::string_view key;
    PictureSlider** slot;
  };
  for (const SliderControl& s :
       {SliderControl{ids::kBrightness, "CONTROL_LightSlider", &brightness_},
        SliderControl{ids::kSpeed, "CONTROL_SpeedSlider", &speed_}}) {
    auto* slider = new PictureSlider(&window);
    named(*slider, s.key);
    PlaceControl(layout, s.key, *slider);
    slider->SetRange(0, model::kSpeedSliderMax);
    slider->SetPageSize(10);
    controls_[s.id] = slider;
    *s.slot = slider;
    connect(slider, &PictureSlider::valueChanged, this, [this, id = s.id](int position) {
      if (id == ids::kBrightness) {
        SetBrightnessPosition(position);
      } else {
        SetSpeedPosition(position);
      }
    });
  }
  ShowPicture(ids::kBrightness, BrightnessBitmap(0));
  ShowPicture(ids::kSpeed, SpeedBitmap(0));

  struct ColourControl {
    uint16_t id;
    std::string_view key;
  };
  constexpr ColourControl kColourButtons[] = {{ids::kEffectColour, "CONTROL_HXysButton"},
                                              {ids::kReactiveColour, "CONTROL_FYYSButton"},
                                              {ids::kPaintColour, "CONTROL_USERysButton"},
                                              {ids::kBaseColour, "CONTROL_USERjsButton"}};
  for (size_t i = 0; i < colour_buttons_.size(); ++i) {
    auto* button = new ColourPickerButton(&window);
    named(*button, kColourButtons[i].key);
    PlaceControl(layout, kColourButtons[i].key, *button);
    controls_[kColourButtons[i].id] = button;
    colour_buttons_[i] = button;
  }
  for (ColourPickerButton* button : {colour_buttons_[0], colour_buttons_[1]}) {
    connect(button, &ColourPickerButton::ColorChanged, this,
            [this](const QColor& colour) { SetEffectColour(ToWord(colour)); });
  }
  connect(colour_buttons_[2], &ColourPickerButton::ColorChanged, this,
          [this](const QColor& colour) { SetPaintColour(ToWord(colour)); });
  connect(colour_buttons_[3], &ColourPickerButton::ColorChanged, this,
          [this](const QColor& colour) { SetBaseColour(ToWord(colour)); });

  for (size_t f = 0; f < rgb_fields_.size(); ++f) {
    auto* field = new QLineEdit(&window);
    named(*field, kRgbKeys[f]);
    PlaceControl(layout, kRgbKeys[f], *field);
    field->setAlignment(Qt::AlignCenter);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    connect(field, &QLineEdit::textEdited, this, [this, f] { RgbFieldEdited(f); });
    controls_[ids::kRgbFields[f]] = field;
    rgb_fields_[f] = field;
  }

  for (size_t k = 0; k < static_cast<size_t>(model::kMaxReportRate + 1); ++k) {
    if (SkinButton* button = host_->ReportRateButton(k)) {
      connect(button, &QAbstractButton::clicked, this,
              [this, k] { SelectReportRate(static_cast<int>(k)); });
    }
  }

  for (std::string_view key : kHiddenKeys) {
    auto* hidden = new QWidget(&window);
    named(*hidden, key);
    PlaceControl(layout, key, *hidden);
    hidden->setEnabled(false);
    hidden->hide();
    always_hidden_.push_back(hidden);
  }

  notice_ = new ColourSwatch(&window);
  notice_->setObjectName(QStringLiteral("lighting_notice"));
  const ControlRect place = layout.ButtonRect(kNoticeKey);
  notice_->setGeometry(place.x, place.y, std::max(place.width, kNoticeMinWidth),
                       std::max(place.height, kNoticeMinHeight));
  notice_->setWordWrap(true);
  notice_->hide();
}

// ---- Pictures ----

void LightingPanelView::ShowPicture(uint16_t id, std::string_view name) {
  shown_pictures_[id] = std::string(name);
  QWidget* control = Control(id);
  if (auto* picture = dynamic_cast<BitmapPicture*>(control)) {
    picture->SetPicture(Bitmap(name));
  } else if (auto* slider = dynamic_cast<PictureSlider*>(control)) {
    slider->SetFaceBitmap(Bitmap(name));
  }
}

std::string LightingPanelView::PictureOf(uint16_t id) const {
  const auto found = shown_pictures_.find(id);
  return found == shown_pictures_.end() ? std::string() : found->second;
}

QWidget* LightingPanelView::Control(uint16_t id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void LightingPanelView::PlaceDirectionControls(int effect) {
  const SkinLayout& layout = host_->Window().Layout();
  const std::string suffix(DirectionLayoutSuffix(effect));
  MoveControl(layout, "CONTROL_BLFXStatic" + suffix, *Control(ids::kDirectionLabel));
  MoveControl(layout, "CONTROL_BLFXLStaPic" + suffix, *Control(ids::kDirectionFirst));
  MoveControl(layout, "CONTROL_BLFXRStaPic" + suffix, *Control(ids::kDirectionSecond));
}

void LightingPanelView::ShowDirection(int effect, int direction) {
  const DirectionBitmaps bitmaps = DirectionBitmapsFor(effect, direction);
  ShowPicture(ids::kDirectionFirst, bitmaps.first);
  ShowPicture(ids::kDirectionSecond, bitmaps.second);
}

void LightingPanelView::ShowSwitch(bool on) {
  ShowPicture(ids::kSwitch, on ? kSwitchBitmaps.selected : kSwitchBitmaps.normal);
  if (SkinButton* button = host_->SwitchButton()) {
    button->SetActive(on);
  }
  // The preview paints only while the panel is on.
  if (preview_) {
    preview_->UpdateRunning();
  }
}

void LightingPanelView::ShowMulticolour(bool on) {
  const std::string_view name = on ? kMulticolourBitmaps.selected : kMulticolourBitmaps.normal;
  ShowPicture(ids::kEffectMulti, name);
  ShowPicture(ids::kReactiveMulti, name);
}

void LightingPanelView::ShowPreset(int preset) {
  if (preset < 0 || preset > model::kMaxPresetColour) {
    preset = 0;
  }
  for (size_t k = 0; k < ids::kFourColours.size(); ++k) {
    const PictureNames& names = kFourColourBitmaps[k];
    ShowPicture(ids::kFourColours[k],
                static_cast<int>(k) == preset ? names.selected : names.normal);
  }
}

void LightingPanelView::ShowReportRate(int rate) {
  for (size_t k = 0; k < static_cast<size_t>(model::kMaxReportRate + 1); ++k) {
    if (SkinButton* button = host_->ReportRateButton(k)) {
      button->SetActive(static_cast<int>(k) == rate);
    }
  }
}

void LightingPanelView::ShowTools() {
  if (selected_set_ >= 0 && selected_set_ < set_selector_->count()) {
    set_selector_->setCurrentIndex(selected_set_);
  }
  colour_buttons_[2]->SetColor(ToColor(paint_colour_));
  colour_buttons_[3]->SetColor(ToColor(base_colour_));
  for (size_t t = 0; t < ids::kTools.size(); ++t) {
    ShowPicture(ids::kTools[t],
                static_cast<int>(t) == tool_ ? kToolBitmaps[t].selected : kToolBitmaps[t].normal);
  }
  ShowRgbFields();
}

void LightingPanelView::ShowGroups() {
  const model::LightingState& state = host_->Lighting();
  const PanelGroups groups = GroupsFor(state.effect, state.panel_on);
  auto show = [this](std::initializer_list<uint16_t> list, bool visible) {
    for (uint16_t id : list) {
      if (QWidget* control = Control(id)) {
        control->setVisible(visible);
      }
    }
  };
  show({ids::kEffectSelector}, groups.selector);
  show({ids::kBrightnessLabel, ids::kBrightness}, groups.brightness);
  show({ids::kSpeedLabel, ids::kSpeed}, groups.speed);
  show({ids::kDirectionLabel, ids::kDirectionFirst, ids::kDirectionSecond}, groups.direction);
  show({ids::kEffectColourLabel, ids::kEffectColour, ids::kEffectMultiLabel, ids::kEffectMulti},
       groups.effect_colour);
  show({ids::kReactiveColourLabel, ids::kReactiveColour, ids::kReactiveMultiLabel,
        ids::kReactiveMulti},
       groups.reactive_colour);
  show({ids::kFourColours[0], ids::kFourColours[1], ids::kFourColours[2], ids::kFourColours[3]},
       groups.four_colours);
  show({ids::kPaintColourLabel, ids::kPaintColour, ids::kBaseColourLabel, ids::kBaseColour,
        ids::kToolLabel, ids::kTools[0], ids::kTools[1], ids::kColourSetSelector},
       groups.user_colours);
  // Always there: the switch and its label, the report rate, the RGB fields.
  show({ids::kSwitchLabel, ids::kSwitch, ids::kReportRateLabel, ids::kRgbFields[0],
        ids::kRgbFields[1], ids::kRgbFields[2]},
       true);
  ShowRgbFields();
}

void LightingPanelView::ShowRgbFields() {
  if (host_ == nullptr || rgb_fields_[0] == nullptr) {
    return;
  }
  const std::array<std::string, 3> texts = RgbFieldTexts(
      RgbFieldsColour(host_->Lighting(), ToolColours{paint_colour_, base_colour_, tool_}));
  rgb_rewriting_ = true;
  for (size_t f = 0; f < rgb_fields_.size(); ++f) {
    rgb_fields_[f]->setText(QString::fromStdString(texts[f]));
  }
  rgb_rewriting_ = false;
}

// ---- Texts ----

void LightingPanelView::ApplyLanguage(int /*slot*/) {
  if (host_ == nullptr) {
    return;
  }
  const MainTexts& texts = host_->Texts();
  for (const LabelControl& label : kLabels) {
    static_cast<QLabel*>(controls_.at(label.id))->setText(TextOf(texts.light, label.text_key));
  }
  if (SkinButton* button = host_->SwitchButton()) {
    button->setText(TextOf(texts.light, "Deng"));
  }
  FillEffectSelector();
  SelectEffectNumber(host_->Lighting().effect);
  if (!notice_key_.empty()) {
    notice_->setText(TextOf(texts.light, notice_key_));
  }
}

void LightingPanelView::FillEffectSelector() {
  effect_selector_->clear();
  effect_table_.clear();
  const model::LightingState& state = host_->Lighting();
  for (uint8_t number : state.effect_slots) {
    if (number == 0) {
      continue;
    }
    effect_table_.emplace_back(effect_selector_->count(), number);
    effect_selector_->addItem(TextOf(host_->Texts().mode, std::to_string(number)));
  }
}

void LightingPanelView::SelectEffectNumber(int effect) {
  const auto found = std::find_if(effect_table_.begin(), effect_table_.end(),
                                  [effect](const auto& pair) { return pair.second == effect; });
  effect_selector_->setCurrentIndex(found == effect_table_.end() ? -1 : found->first);
}

// ---- Showing the state ----

void LightingPanelView::Refresh() {
  if (host_ == nullptr) {
    return;
  }
  if (!queue_.Idle()) {
    // Read while writes of ours were waiting: the keyboard ends up with
    // them, so read it again once they are out.
    reread_after_writes_ = true;
  }
  const model::LightingState& state = host_->Lighting();
  FillEffectSelector();
  ShowReportRate(state.report_rate);
  brightness_->SetPosition(state.brightness);
  ShowPicture(ids::kBrightness, BrightnessBitmap(brightness_->Position()));
  speed_->SetPosition(model::SliderFromSpeed(state.speed));
  ShowPicture(ids::kSpeed, SpeedBitmap(speed_->Position()));
  colour_buttons_[0]->SetColor(ToColor(state.colour));
  colour_buttons_[1]->SetColor(ToColor(state.colour));
  ShowMulticolour(state.multicolour);
  ShowPreset(state.preset_colour);
  ShowDirection(state.effect, state.direction);
  SelectEffectNumber(state.effect);
  if (state.effect == model::kPerKeyColourEffect && state.panel_on) {
    ShowColourMap();
  }
  ShowSwitch(state.panel_on);
  ShowGroups();
  ShowTools();
  PlaceDirectionControls(state.effect);
}

void LightingPanelView::SetInteractive(bool interactive) {
  if (host_ == nullptr) {
    return;
  }
  // The panel's own writes keep it usable: a slider is dragged on while its
  // steps go out.
  interactive_ = interactive || !queue_.Idle() || colour_jobs_ > 0;
  for (const auto& [id, control] : controls_) {
    if (id != ids::kSwitchLabel && id != ids::kReportRateLabel &&
        std::find(ids::kRgbFields.begin(), ids::kRgbFields.end(), id) == ids::kRgbFields.end()) {
      control->setEnabled(interactive_);
    }
  }
  for (size_t rate = 0; rate < static_cast<size_t>(model::kMaxReportRate + 1); ++rate) {
    if (SkinButton* button = host_->ReportRateButton(rate)) {
      button->setEnabled(interactive_);
    }
  }
  if (SkinButton* button = host_->SwitchButton()) {
    button->setEnabled(interactive_);
  }
}

bool LightingPanelView::CanSend() const {
  return host_ != nullptr && (host_->DeviceIdle() || !queue_.Idle() || colour_jobs_ > 0);
}

// ---- Switch ----

bool LightingPanelView::IsOn() const {
  return host_ != nullptr && host_->Lighting().panel_on;
}

void LightingPanelView::SwitchClicked() {
  if (IsOn()) {
    SwitchOff();
    return;
  }
  if (!CanSend()) {
    return;
  }
  host_->Lighting().panel_on = true;
  host_->ActivateCurrentProfile([this](bool activated) {
    if (!activated) {
      // Refused (an editor is open, or the user said no): the panel stays off
      // rather than on and hidden, so key clicks still edit keys.
      host_->Lighting().panel_on = false;
      return;
    }
    if (!files_.SavePanelOn(true)) {
      ShowNotice(kSaveFailed);
    }
    ShowSwitch(true);
    ClearKeyColours();
    if (host_->Lighting().effect == model::kPerKeyColourEffect) {
      ShowColourMap();
    }
    ShowGroups();
    colour_buttons_[3]->SetColor(ToColor(base_colour_));
  });
}

void LightingPanelView::SwitchOff() {
  if (host_ == nullptr) {
    return;
  }
  host_->Lighting().panel_on = false;
  if (!files_.SavePanelOn(false)) {
    ShowNotice(kSaveFailed);
  }
  ShowSwitch(false);
  ClearKeyColours();
  host_->RefreshKeyButtons();
  ShowGroups();
}

void LightingPanelView::ShowNotice(std::string_view text_key) {
  notice_key_ = std::string(text_key);
  notice_->setText(TextOf(host_->Texts().light, text_key));
  notice_->setToolTip(notice_->text());
  notice_->show();
}

// ---- Effect and its fields ----

void LightingPanelView::SelectEffectAt(int index) {
  const auto found = std::find_if(effect_table_.begin(), effect_table_.end(),
                                  [index](const auto& pair) { return pair.first == index; });
  if (found == effect_table_.end() || !CanSend()) {
    return;
  }
  const int effect = found->second;
  model::LightingState& state = host_->Lighting();
  effect_selector_->setCurrentIndex(index);
  ClearKeyColours();
  PlaceDirectionControls(effect);
  ShowDirection(effect, state.direction);
  if (IsKnownEffect(effect)) {
    const model::LightingState before = state;
    state.effect = effect;
    Write({model::LightingField::kEffect, static_cast<uint32_t>(effect)}, before);
    if (effect == model::kPerKeyColourEffect) {
      ShowColourMap();
    }
  }
  state.effect = effect;
  preview_->RestartAnimation();
  if (effect_changed_) {
    effect_changed_(effect);
  }
  ShowGroups();
}

void LightingPanelView::SetBrightnessPosition(int position) {
  ShowPicture(ids::kBrightness, BrightnessBitmap(position));
  model::LightingState& state = host_->Lighting();
  if (position == state.brightness || !CanSend()) {
    return;
  }
  const model::LightingState before = state;
  state.brightness = position;
  Write({model::LightingField::kBrightness, static_cast<uint32_t>(position)}, before);
}

void LightingPanelView::SetSpeedPosition(int position) {
  ShowPicture(ids::kSpeed, SpeedBitmap(position));
  model::LightingState& state = host_->Lighting();
  const int speed = model::SpeedFromSlider(position);
  if (speed == state.speed || !CanSend()) {
    return;
  }
  const model::LightingState before = state;
  state.speed = speed;
  Write({model::LightingField::kSpeed, static_cast<uint32_t>(position)}, before);
}

void LightingPanelView::SetDirection(int direction) {
  if (!CanSend()) {
    return;
  }
  model::LightingState& state = host_->Lighting();
  ShowDirection(state.effect, direction);
  const model::LightingState before = state;
  state.direction = direction;
  Write({model::LightingField::kDirection, static_cast<uint32_t>(direction)}, before);
}

void LightingPanelView::ToggleMulticolour() {
  if (!CanSend()) {
    return;
  }
  model::LightingState& state = host_->Lighting();
  const model::LightingState before = state;
  state.multicolour = !state.multicolour;
  ShowMulticolour(state.multicolour);
  Write({model::LightingField::kMulticolour, state.multicolour ? 1U : 0U}, before);
}

void LightingPanelView::SetEffectColour(model::RgbWord colour) {
  if (!CanSend()) {
    Refresh();
    return;
  }
  model::LightingState& state = host_->Lighting();
  const model::LightingState before = state;
  state.multicolour = false;
  state.colour = colour;
  ShowMulticolour(false);
  colour_buttons_[0]->SetColor(ToColor(colour));
  colour_buttons_[1]->SetColor(ToColor(colour));
  ShowRgbFields();
  Write({model::LightingField::kColour, colour}, before);
}

void LightingPanelView::SelectPreset(int preset) {
  if (!CanSend()) {
    return;
  }
  model::LightingState& state = host_->Lighting();
  ShowPreset(preset);
  const model::LightingState before = state;
  state.preset_colour = preset;
  Write({model::LightingField::kPreset, static_cast<uint32_t>(preset)}, before);
}

void LightingPanelView::SelectReportRate(int rate) {
  if (!CanSend()) {
    return;
  }
  model::LightingState& state = host_->Lighting();
  ShowReportRate(rate);
  const model::LightingState before = state;
  state.report_rate = rate;
  Write({model::LightingField::kRate, static_cast<uint32_t>(rate)}, before);
}

void LightingPanelView::RgbFieldEdited(size_t field) {
  if (rgb_rewriting_ || field >= rgb_fields_.size()) {
    return;
  }
  QLineEdit* edit = rgb_fields_[field];
  const QString text = QString::fromStdString(RgbFieldText(edit->text().toStdString()));
  if (text == edit->text()) {
    return;
  }
  rgb_rewriting_ = true;
  edit->setText(text);
  rgb_rewriting_ = false;
}

// ---- Writes ----

void LightingPanelView::Write(const model::LightingChange& change,
                              const model::LightingState& before) {
  queue_.Push(change, before);
  SendNext();
}

void LightingPanelView::SendNext() {
  std::optional<WriteQueue::Entry> next = queue_.TakeNext();
  if (!next) {
    if (queue_.Idle() && reread_after_writes_) {
      reread_after_writes_ = false;
      host_->ReloadLighting();
    }
    return;
  }
  // Failure unless the write ran and the keyboard took it.
  auto written = std::make_shared<bool>(false);
  host_->RunDeviceJob(
      [entry = *next, written](device::CommandProtocol& protocol) {
        model::LightingState state = entry.before;
        *written = static_cast<bool>(model::WriteLightingChange(protocol, state, entry.change));
      },
      [this, written] {
        queue_.Finished();
        WriteDone(*written);
        SendNext();
      });
}

void LightingPanelView::WriteDone(bool succeeded) {
  if (failure_.OnResult(succeeded)) {
    ShowNotice(kWriteFailed);
  } else if (succeeded) {
    notice_->hide();
  }
  if (!succeeded) {
    // What waits was built on values the keyboard did not take; show what
    // it holds instead.
    queue_.DropWaiting();
    reread_after_writes_ = false;
    host_->ReloadLighting();
  }
}

void LightingPanelView::RunColourJob(DeviceJob job) {
  if (!job) {
    return;
  }
  ++colour_jobs_;
  host_->RunDeviceJob(std::move(job), [this] { --colour_jobs_; });
}

// ---- Per-key colours ----

model::ColourSetTools LightingPanelView::ToolsNow() const {
  return model::ColourSetTools{tool_, ToRgb(base_colour_), ToRgb(paint_colour_)};
}

void LightingPanelView::SaveTools() {
  const int profile = ClampProfile(host_->Lighting().profile);
  if (!files_.SaveSetTools(profile, selected_set_, ToolsNow())) {
    ShowNotice(kSaveFailed);
  }
}

void LightingPanelView::LoadColourSet(int profile) {
  profile = ClampProfile(profile);
  const model::SelectedColourSet set = files_.ReadSelectedColourSet(profile, PaintableKeyNumbers());
  selected_set_ = set.set;
  tool_ = set.tools.tool == 1 ? 1 : 0;
  base_colour_ = ToWord(set.tools.base_colour);
  paint_colour_ = ToWord(set.tools.paint_colour);
  const size_t count = std::min(set.keys.size(), model::kPaintableButtonCount);
  for (size_t i = 0; i < count; ++i) {
    const auto& [key, entry] = set.keys[i];
    colour_map_.StoreKeyColour(profile, static_cast<size_t>(key), ToWord(entry.colour));
    base_flags_[static_cast<size_t>(profile)][i] = entry.base;
  }
}

DeviceJob LightingPanelView::SendSetJob(int profile) const {
  return [map = colour_map_, profile](device::CommandProtocol& protocol) {
    (void)model::SendColourMap(protocol, map, profile);
  };
}

void LightingPanelView::FillColourSetSelector(int profile, int count) {
  set_selector_->clear();
  for (const std::string& name : files_.ReadSetNames(ClampProfile(profile), count)) {
    set_selector_->addItem(QString::fromStdString(name));
  }
}

void LightingPanelView::ShowColourMap() {
  const int profile = ClampProfile(host_->Lighting().profile);
  for (const model::ButtonColour& key : model::ButtonColours(colour_map_, profile)) {
    PaintButton(key.button_id, key.colour);
  }
}

void LightingPanelView::ClearKeyColours() {
  for (const model::KeyButton& key : model::PaintableButtons()) {
    if (SkinButton* button = host_->KeyButton(key.button_id)) {
      button->SetFrame(QColor(0, 0, 0), false);
      button->SetActive(false);
    }
  }
}

void LightingPanelView::PaintButton(uint16_t button_id, model::RgbWord colour) {
  if (SkinButton* button = host_->KeyButton(button_id)) {
    button->SetFrame(ToColor(colour), true);
  }
}

void LightingPanelView::PaintKey(uint16_t button_id) {
  if (host_ == nullptr || host_->Lighting().effect != model::kPerKeyColourEffect || !CanSend()) {
    return;
  }
  const std::optional<model::KeyButton> key = model::FindKeyButton(button_id);
  const std::optional<size_t> index = PaintableIndex(button_id);
  if (!key || !index) {
    return;
  }
  const int profile = ClampProfile(host_->Lighting().profile);
  const bool base = tool_ == 1;
  const model::RgbWord colour = base ? base_colour_ : paint_colour_;
  PaintButton(button_id, colour);
  base_flags_[static_cast<size_t>(profile)][*index] = base;
  ColourSend(profile, key->key_number, colour);
  if (!files_.SaveKeyEntry(profile, selected_set_, key->key_number, ToRgb(colour), base)) {
    ShowNotice(kSaveFailed);
  }
}

void LightingPanelView::ColourSend(int profile, uint8_t key_number, model::RgbWord colour) {
  colour_map_.StoreKeyColour(profile, key_number, colour);
  auto sent = std::make_shared<bool>(false);
  ++colour_jobs_;
  host_->RunDeviceJob(
      [map = colour_map_, profile, key_number, colour, sent](device::CommandProtocol& protocol) {
        model::ColourMap copy = map;
        *sent = model::SetKeyColour(protocol, copy, profile, key_number, colour) ==
                device::CommandResult::kSuccess;
      },
      [this, sent] {
        --colour_jobs_;
        if (failure_.OnResult(*sent)) {
          ShowNotice(kWriteFailed);
        } else if (*sent) {
          notice_->hide();
        }
      });
}

void LightingPanelView::SetPaintColour(model::RgbWord colour) {
  paint_colour_ = colour;
  ShowRgbFields();
  SaveTools();
}

void LightingPanelView::SetBaseColour(model::RgbWord colour) {
  if (colour == base_colour_ || !CanSend()) {
    return;
  }
  base_colour_ = colour;
  ShowRgbFields();
  SaveTools();
  const int profile = ClampProfile(host_->Lighting().profile);
  const bool shown = IsOn() && host_->Lighting().effect == model::kPerKeyColourEffect;
  bool saved = true;
  for (const model::ButtonColour& key :
       model::RecolourBaseKeys(colour_map_, base_flags_, profile, colour)) {
    if (shown) {
      PaintButton(key.button_id, key.colour);
    }
    saved = static_cast<bool>(
                files_.SaveKeyEntry(profile, selected_set_, key.key_number, ToRgb(colour), true)) &&
            saved;
  }
  if (!saved) {
    ShowNotice(kSaveFailed);
  }
  RunColourJob(SendSetJob(profile));
}

void LightingPanelView::SelectTool(int tool) {
  tool_ = tool == 1 ? 1 : 0;
  ShowTools();
  SaveTools();
}

void LightingPanelView::SelectColourSet(int set) {
  if (set < 0 || set >= model::kColourSetCount || !CanSend()) {
    return;
  }
  const int profile = ClampProfile(host_->Lighting().profile);
  selected_set_ = set;
  if (!files_.SavePresentSet(profile, set)) {
    ShowNotice(kSaveFailed);
  }
  LoadColourSet(profile);
  ShowTools();
  if (IsOn() && host_->Lighting().effect == model::kPerKeyColourEffect) {
    ShowColourMap();
  }
  RunColourJob(SendSetJob(profile));
}

void LightingPanelView::RenameColourSet(const QString& name) {
  const int index = set_selector_->currentIndex();
  if (index < 0) {
    return;
  }
  QLineEdit* edit = set_selector_->lineEdit();
  const int cursor = edit->cursorPosition();
  set_selector_->setItemText(index, name);
  edit->setText(name);
  edit->setCursorPosition(cursor);
  if (!files_.SaveSetName(ClampProfile(host_->Lighting().profile), index, name.toStdString())) {
    ShowNotice(kSaveFailed);
  }
}

// ---- The window's flows ----

DeviceJob LightingPanelView::StartupColourSetJob() {
  const int profile = ClampProfile(host_->Lighting().profile);
  FillColourSetSelector(profile, model::kColourSetCount);
  LoadColourSet(profile);
  ShowTools();
  return SendSetJob(profile);
}

DeviceJob LightingPanelView::ShowProfileColourSets(int profile) {
  FillColourSetSelector(profile, model::kColourSetCount);
  LoadColourSet(profile);
  ShowTools();
  return SendSetJob(ClampProfile(profile));
}

void LightingPanelView::AfterKeyboardState() {
  base_flags_ = model::RecomputeBaseFlags(colour_map_, base_colour_);
}

void LightingPanelView::ResetColourSets() {
  bool reset = true;
  for (int profile = 0; profile < model::kProfileCount; ++profile) {
    reset = static_cast<bool>(files_.ResetColourSetFile(profile)) && reset;
    LoadColourSet(profile);
  }
  if (!reset) {
    ShowNotice(kSaveFailed);
  }
  const int shown = ClampProfile(host_->Lighting().profile);
  FillColourSetSelector(shown, model::kColourSetCount);
  LoadColourSet(shown);
  ShowTools();
}

LightingResetJob LightingPanelView::ResetProfileLighting(int profile) {
  if (host_ == nullptr || profile < 0 || profile >= model::kProfileCount) {
    return {};
  }
  model::LightingState& state = host_->Lighting();
  const bool shown = state.profile == profile;
  if (shown) {
    // What the default block holds; the reading after the reset confirms it.
    state.effect = 1;
    state.brightness = 3;
    state.speed = model::SpeedFromSlider(2);
    state.direction = model::kDirectionRight;
    state.colour = model::MakeRgb(255, 255, 255);
    state.report_rate = 0;
  }
  const bool per_key = model::OffersEffect(state.effect_slots, model::kPerKeyColourEffect);
  bool file_reset = true;
  if (per_key) {
    file_reset = static_cast<bool>(files_.ResetColourSetFile(profile));
    LoadColourSet(profile);
    if (shown) {
      FillColourSetSelector(profile, model::kColourSetCount);
    }
  }
  if (shown) {
    Refresh();
  }
  const std::string name = "profile " + std::to_string(profile + 1);
  return [map = colour_map_, profile, per_key, file_reset,
          name](device::CommandProtocol& protocol) -> model::StoreStatus {
    model::StoreStatus status;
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
