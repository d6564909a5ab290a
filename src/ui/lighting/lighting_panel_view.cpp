// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/lighting/lighting_panel_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <memory>

#include "ui/lighting/colour_set_editor.h"
#include "ui/lighting/rgb_colours.h"
#include "ui/skin/choice_list.h"
#include "ui/skin/colour_picker_button.h"
#include "ui/skin/colour_swatch.h"
#include "ui/skin/focus_ring.h"
#include "ui/skin/picture_slider.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_placement.h"

namespace kelvoran::ui::lighting {

// The report rates 0..3, one button each in the main window.
constexpr size_t kReportRateCount = static_cast<size_t>(model::kMaxReportRate) + 1;

// A bitmap the user can click; it draws its picture over its whole area.
class BitmapPicture final : public QAbstractButton {
 public:
  // The pointing cursor marks the picture as clickable. Clicks arrive through QAbstractButton's
  // clicked signal, which ConnectControls connects.
  explicit BitmapPicture(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
  }
  void SetPicture(const QImage& picture) {
    // update schedules a repaint so the new picture appears. A null image leaves only the focus
    // ring drawn.
    picture_ = picture;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    if (!picture_.isNull()) {
      // The picture is stretched to the button's whole rect rather than drawn at its own size.
      painter.drawImage(rect(), picture_);
    }
    if (hasFocus()) {
      DrawFocusRing(painter, rect());
    }
  }

 private:
  QImage picture_;
};

namespace {

// Names for screen readers of the controls no label of the panel names
// alone (section "TEXT"); the others take the label just before them.
struct SpokenName {
  LightingControl control;
  std::string_view text_key;
};
// ApplyLanguage applies these after its label pass, so they replace whatever name a control took
// from the row before it.
constexpr SpokenName kSpokenNames[] = {
    {LightingControl::kEffectSelector, "ACCESS_EFFECT"},
    {LightingControl::kDirectionFirst, "ACCESS_DIRECTION_LEFT"},
    {LightingControl::kDirectionSecond, "ACCESS_DIRECTION_RIGHT"},
    {LightingControl::kRedPreset, "ACCESS_PRESET_RED"},
    {LightingControl::kYellowPreset, "ACCESS_PRESET_YELLOW"},
    {LightingControl::kGreenPreset, "ACCESS_PRESET_GREEN"},
    {LightingControl::kBluePreset, "ACCESS_PRESET_BLUE"},
    {LightingControl::kPaintTool, "ACCESS_TOOL_PAINT"},
    {LightingControl::kBaseTool, "ACCESS_TOOL_BASE"},
    {LightingControl::kColourSetSelector, "ACCESS_COLOUR_SET"},
};

// Controls the panel has but never shows.
constexpr std::string_view kHiddenKeys[] = {
    "CONTROL_JTysStatic",  "CONTROL_JTysButton",   "CONTROL_FYCFStatic",   "CONTROL_FYdjcfStatic",
    "CONTROL_FYggcfStatc", "CONTROL_FYdjcfStaPic", "CONTROL_FYggcfStaPic", "CONTROL_TSysStatic",
    "CONTROL_TSysButton",  "CONTROL_TSsjsStatic",  "CONTROL_TSsjsStaPic",  "CONTROL_CDysStatic",
    "CONTROL_CDysButton",  "CONTROL_CDsjsStatic",  "CONTROL_CDsjsStaPic",  "CONTROL_Color1",
    "CONTROL_Color2",      "CONTROL_Color3",       "CONTROL_Color4",       "CONTROL_Color5",
    "CONTROL_Color6",      "CONTROL_Color7",       "CONTROL_Color8",       "CONTROL_RGBStatic"};

// The kinds in the order their controls are made: later ones lie above
// earlier ones and follow them in the focus chain.
constexpr ControlKind kBuildOrder[] = {ControlKind::kLabel,        ControlKind::kPicture,
                                       ControlKind::kSelector,     ControlKind::kSlider,
                                       ControlKind::kColourButton, ControlKind::kRgbField};

// The notice sits under the row of the never shown "RGB" label and the RGB
// fields, as wide as that column (the report-rate buttons above span it):
// in the row itself the fields would cover it or it them. It grows to the
// lines its text needs.
constexpr std::string_view kNoticeKey = "CONTROL_RGBStatic";
// The notice's right edge reaches at least this layout entry's right edge, whichever of the two
// lies farther right.
constexpr std::string_view kNoticeColumnEnd = "FUNC_REPORT4";
// Lower bound in pixels for the notice width when the row and the column end are narrower.
constexpr int kNoticeMinWidth = 220;
constexpr int kNoticeGap = 2;
constexpr std::string_view kWriteFailed = "WriteFailed";
constexpr std::string_view kSaveFailed = "SaveFailed";
// Starting height; FitNoticeHeight raises it when the wrapped text needs more.
constexpr int kNoticeMinHeight = 32;
// The page step shared by the brightness and speed sliders.
constexpr int kSliderPageSize = 10;

void FitNoticeHeight(QLabel& notice) {
  // Keeps the width and takes the larger of kNoticeMinHeight and the height the wrapped text needs
  // at that width. Text needing 48 px gets 48; a single short line stays at 32.
  notice.resize(notice.width(), std::max(kNoticeMinHeight, notice.heightForWidth(notice.width())));
}

int ClampProfile(int profile) {
  // Keeps the stored profile within 0..kProfileCount-1, so an out-of-range value shows the nearest
  // profile.
  return std::clamp(profile, 0, model::kProfileCount - 1);
}

void NameAfter(QWidget& widget, std::string_view key) {
  // The layout key becomes the object name. The string_view's explicit size is passed because a
  // view need not end in a null character.
  widget.setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

}  // namespace

LightingPanelView::LightingPanelView(model::LightingFiles files, QObject* parent)
    : QObject(parent), files_(std::move(files)) {}

LightingPanelView::~LightingPanelView() = default;

// ---- Set-up ----

void LightingPanelView::SetUp(LightingPanelHost& host) {
  // Every later step and hook reaches the host through host_. Until SetUp sets it, ApplyLanguage,
  // Refresh and SetInteractive return at once.
  host_ = &host;
  // Bitmaps must be loaded before the controls are built, because BuildControls already shows the
  // slider pictures.
  LoadBitmaps();
  BuildControls();
  // These hooks read the host's state each time they run, so the preview follows later changes
  // without being told about them.
  PreviewPainter::Hooks preview;
  preview.panel_on = [this] { return IsOn(); };
  preview.input = [this] {
    const model::LightingState& state = host_->Lighting();
    return ::kelvoran::lighting::PreviewInput{state.effect, state.direction, state.multicolour,
                                              state.colour};
  };
  preview.button = [this](uint16_t id) { return host_->KeyButton(id); };
  preview_ = std::make_unique<PreviewPainter>(host_->Window(), std::move(preview));
  // The switch button is optional. Without it, only the switch picture turns the panel on.
  if (SkinButton* button = host_->SwitchButton()) {
    // The key-mode switch: key buttons paint colours while it is on, as with
    // the light switch picture.
    connect(button, &QAbstractButton::clicked, this, [this] { SwitchClicked(); });
  }
  // ApplyLanguage sets the texts and fills the effect selector from the state's slots; Refresh
  // then shows the rest of the state.
  ApplyLanguage(0);
  Refresh();
}

void LightingPanelView::LoadBitmaps() {
  const SkinLayout& layout = host_->Window().Layout();
  auto load = [&](const std::string& name) {
    const std::optional<std::filesystem::path> path = layout.PicturePath(name);
    // A name the layout does not resolve is stored as a null image, so the controls using it draw
    // nothing.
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
  // An unknown name also yields a null image instead of failing.
  return found == bitmaps_.end() ? QImage() : found->second;
}

QWidget* LightingPanelView::MakeControl(const LightingControlRow& row) {
  QWidget* window = &host_->Window();
  switch (row.kind) {
    case ControlKind::kLabel:
      return new ColourSwatch(window);
    case ControlKind::kPicture:
      return new BitmapPicture(window);
    case ControlKind::kSelector:
      return new QComboBox(window);
    case ControlKind::kSlider:
      return new PictureSlider(window);
    case ControlKind::kColourButton:
      return new ColourPickerButton(window);
    case ControlKind::kRgbField:
      return new QLineEdit(window);
  }
  // Reached only for a value outside ControlKind, since the switch returns for every listed kind.
  return new QWidget(window);
}

void LightingPanelView::BuildControls() {
  const SkinLayout& layout = host_->Window().Layout();
  // Kinds form the outer loop and the table the inner one. All labels are created first, then all
  // pictures, and so on, with table order kept within each kind.
  for (ControlKind kind : kBuildOrder) {
    for (const LightingControlRow& row : kLightingControls) {
      if (row.kind != kind) {
        continue;
      }
      QWidget* control = MakeControl(row);
      NameAfter(*control, row.layout_key);
      PlaceControl(layout, row.layout_key, *control);
      // Control and ControlAs look widgets up here, so no control can be queried before this loop
      // has created it.
      controls_[row.control] = control;
      if (auto* slider = qobject_cast<PictureSlider*>(control)) {
        // Both sliders use 0..kSpeedSliderMax, the same range BrightnessBitmap and SpeedBitmap
        // clamp to.
        slider->SetRange(0, model::kSpeedSliderMax);
        slider->SetPageSize(kSliderPageSize);
      } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
        field->setAlignment(Qt::AlignCenter);
        // The validator accepts runs of digits only, including the empty text, which RgbFieldText
        // reads as "0".
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
      }
    }
  }
  // Must run after placement, because it splits each field's placed geometry.
  LabelRgbFields();
  ShowPicture(LightingControl::kBrightness, BrightnessBitmap(0));
  ShowPicture(LightingControl::kSpeed, SpeedBitmap(0));
  // ConnectControls and the editor look controls up by id, so they need the loop's widgets.
  // BuildHiddenControls comes last because the notice is sized from the RGB fields after
  // LabelRgbFields narrowed them.
  ConnectControls();
  BuildColourSetEditor();
  BuildHiddenControls();
}

// Each field gives the left part of its place to its letter: three bare
// numbers in a row do not say which is red.
void LightingPanelView::LabelRgbFields() {
  constexpr std::array<const char*, 3> kLetters = {"R", "G", "B"};
  constexpr int kLetterWidth = 14;
  for (size_t f = 0; f < kRgbFieldControls.size(); ++f) {
    QWidget* field = Control(kRgbFieldControls[f]);
    // A field placed at x 100 with width 40 yields a letter covering x 100..113 and a field
    // starting at 114 with width 26.
    const QRect place = field->geometry();
    auto* letter = new ColourSwatch(&host_->Window());
    letter->setObjectName(field->objectName() + QStringLiteral("_LABEL"));
    letter->setText(QString::fromLatin1(kLetters[f]));
    letter->setAlignment(Qt::AlignCenter);
    letter->setBuddy(field);
    letter->setGeometry(place.x(), place.y(), kLetterWidth, place.height());
    field->setGeometry(place.adjusted(kLetterWidth, 0, 0, 0));
    rgb_letters_[f] = letter;
  }
}

void LightingPanelView::ConnectControls() {
  using enum LightingControl;
  auto on_click = [this](LightingControl control, auto action) {
    connect(ControlAs<QAbstractButton>(control), &QAbstractButton::clicked, this, action);
  };
  on_click(kSwitch, [this] { SwitchClicked(); });
  on_click(kDirectionFirst, [this] { SetDirection(model::kDirectionLeft); });
  on_click(kDirectionSecond, [this] { SetDirection(model::kDirectionRight); });
  // Both multicolour pictures flip the one state flag; ShowMulticolour then updates both pictures.
  on_click(kEffectMulti, [this] { ToggleMulticolour(); });
  on_click(kReactiveMulti, [this] { ToggleMulticolour(); });
  for (size_t k = 0; k < kPresetControls.size(); ++k) {
    // k is captured by value, so each preset picture sends its own index 0..3 in kPresetControls
    // order.
    on_click(kPresetControls[k], [this, k] { SelectPreset(static_cast<int>(k)); });
  }
  // Only the user's choices: filling the list selects without writing.
  ChooseOnlyFromOpenList(*ControlAs<QComboBox>(kEffectSelector));
  // activated is emitted only for a user's choice, even of the current item. The setCurrentIndex
  // calls in SelectEffectNumber and SelectEffectAt therefore send no write.
  connect(ControlAs<QComboBox>(kEffectSelector), &QComboBox::activated, this,
          [this](int index) { SelectEffectAt(index); });
  // valueChanged fires on every step of a drag. Each step reaches Write, where WriteQueue merges
  // steps that have not gone out yet.
  connect(ControlAs<PictureSlider>(kBrightness), &PictureSlider::valueChanged, this,
          [this](int position) { SetBrightnessPosition(position); });
  connect(ControlAs<PictureSlider>(kSpeed), &PictureSlider::valueChanged, this,
          [this](int position) { SetSpeedPosition(position); });
  for (LightingControl control : {kEffectColour, kReactiveColour}) {
    // Both colour buttons set the single effect colour, and ShowEffectColour mirrors it back to
    // both.
    connect(ControlAs<ColourPickerButton>(control), &ColourPickerButton::ColorChanged, this,
            [this](const QColor& colour) { SetEffectColour(ToRgb(colour)); });
  }
  for (size_t k = 0; k < kReportRateCount; ++k) {
    // The host may return null for any report-rate button; those buttons stay unconnected.
    if (SkinButton* button = host_->ReportRateButton(k)) {
      connect(button, &QAbstractButton::clicked, this,
              [this, k] { SelectReportRate(static_cast<int>(k)); });
    }
  }
}

void LightingPanelView::BuildColourSetEditor() {
  using enum LightingControl;
  ColourSetEditor::Widgets widgets;
  widgets.set_selector = ControlAs<QComboBox>(kColourSetSelector);
  ChooseOnlyFromOpenList(*widgets.set_selector);
  widgets.paint_colour = ControlAs<ColourPickerButton>(kPaintColour);
  widgets.base_colour = ControlAs<ColourPickerButton>(kBaseColour);
  for (size_t t = 0; t < kToolControls.size(); ++t) {
    widgets.tools[t] = ControlAs<QAbstractButton>(kToolControls[t]);
  }
  for (size_t f = 0; f < kRgbFieldControls.size(); ++f) {
    widgets.rgb_fields[f] = ControlAs<QLineEdit>(kRgbFieldControls[f]);
  }
  ColourSetEditor::Hooks hooks;
  // The editor shares the panel's send gate, its single notice and its FailureNotice through these
  // hooks, so its writes and the panel's are judged alike.
  hooks.can_send = [this] { return CanSend(); };
  hooks.notice = [this](std::string_view text_key) { ShowNotice(text_key); };
  hooks.send_result = [this](bool sent) { SendResult(sent); };
  hooks.show_picture = [this](LightingControl control, std::string_view bitmap) {
    ShowPicture(control, bitmap);
  };
  hooks.panel_on = [this] { return IsOn(); };
  hooks.set_effect_colour = [this](model::Rgb colour) { SetEffectColour(colour); };
  colour_sets_ = std::make_unique<ColourSetEditor>(files_, *host_, widgets, std::move(hooks));
}

void LightingPanelView::BuildHiddenControls() {
  SkinnedDialog& window = host_->Window();
  const SkinLayout& layout = window.Layout();
  for (std::string_view key : kHiddenKeys) {
    // Each of these keys gets a placeholder named and placed from the layout, then disabled and
    // hidden, and kept in always_hidden_.
    auto* hidden = new QWidget(&window);
    NameAfter(*hidden, key);
    PlaceControl(layout, key, *hidden);
    hidden->setEnabled(false);
    hidden->hide();
    always_hidden_.push_back(hidden);
  }

  notice_ = new ColourSwatch(&window);
  notice_->setObjectName(QStringLiteral("lighting_notice"));
  // The row starts as the RGB label's rect and is united with each RGB field's current geometry.
  QRect row = layout.ButtonRect(kNoticeKey).ToQRect();
  for (LightingControl field : kRgbFieldControls) {
    if (const QWidget* control = Control(field)) {
      row |= control->geometry();
    }
  }
  const QRect column_end = layout.ButtonRect(kNoticeColumnEnd).ToQRect();
  const int right = std::max(row.right(), column_end.right());
  // QRect::bottom is the last pixel row inside, so the notice starts 1 + kNoticeGap = 3 px below
  // the row. The width runs inclusively from the row's left to the farther right edge, with a
  // floor of 220. For example, left 10 and right 150 give 141, raised to 220.
  notice_->setGeometry(row.left(), row.bottom() + 1 + kNoticeGap,
                       std::max(right - row.left() + 1, kNoticeMinWidth), kNoticeMinHeight);
  // Word wrap lets heightForWidth report multi-line heights to FitNoticeHeight.
  notice_->setWordWrap(true);
  notice_->hide();
}

// ---- Pictures ----

void LightingPanelView::ShowPicture(LightingControl control, std::string_view name) {
  // The name is recorded even when the widget is missing or is neither kind, so PictureOf reports
  // the last name asked for.
  shown_pictures_[control] = std::string(name);
  QWidget* widget = Control(control);
  // A null Control result fails both casts, so it only records the name.
  if (auto* picture = dynamic_cast<BitmapPicture*>(widget)) {
    picture->SetPicture(Bitmap(name));
  } else if (auto* slider = dynamic_cast<PictureSlider*>(widget)) {
    slider->SetFaceBitmap(Bitmap(name));
  }
}

std::string LightingPanelView::PictureOf(LightingControl control) const {
  const auto found = shown_pictures_.find(control);
  // A control that never showed a picture gives an empty name.
  return found == shown_pictures_.end() ? std::string() : found->second;
}

QWidget* LightingPanelView::Control(LightingControl control) const {
  const auto found = controls_.find(control);
  return found == controls_.end() ? nullptr : found->second;
}

void LightingPanelView::PlaceDirectionControls(int effect) {
  const SkinLayout& layout = host_->Window().Layout();
  const std::string_view suffix = DirectionLayoutSuffix(effect);
  // Some effects have a place of their own for these: the key with a suffix.
  for (LightingControl control :
       {LightingControl::kDirectionLabel, LightingControl::kDirectionFirst,
        LightingControl::kDirectionSecond}) {
    // Control is dereferenced unchecked, so the three direction controls must exist. Effect 18's
    // empty suffix moves them back to their plain keys.
    MoveControl(layout, std::string(RowOf(control).layout_key).append(suffix), *Control(control));
  }
}

void LightingPanelView::ShowDirection(int effect, int direction) {
  // For example, effect 12 with model::kDirectionLeft shows "updown.bmp" and "downup.bmp".
  const DirectionBitmaps bitmaps = DirectionBitmapsFor(effect, direction);
  ShowPicture(LightingControl::kDirectionFirst, bitmaps.first);
  ShowPicture(LightingControl::kDirectionSecond, bitmaps.second);
}

void LightingPanelView::ShowSwitch(bool on) {
  // The switch picture and the main window's switch button both follow the same flag.
  ShowPicture(LightingControl::kSwitch, on ? kSwitchBitmaps.selected : kSwitchBitmaps.normal);
  if (SkinButton* button = host_->SwitchButton()) {
    button->SetActive(on);
  }
  // The preview paints only while the panel is on.
  if (preview_) {
    // preview_ is created in SetUp after the controls, and the guard covers any earlier call.
    preview_->UpdateRunning();
  }
}

void LightingPanelView::ShowMulticolour(bool on) {
  const std::string_view name = on ? kMulticolourBitmaps.selected : kMulticolourBitmaps.normal;
  ShowPicture(LightingControl::kEffectMulti, name);
  ShowPicture(LightingControl::kReactiveMulti, name);
}

void LightingPanelView::ShowPreset(int preset) {
  // An out-of-range preset highlights the first picture; preset 7 shows kRedPreset selected.
  if (preset < 0 || preset > model::kMaxPresetColour) {
    preset = 0;
  }
  for (size_t k = 0; k < kPresetControls.size(); ++k) {
    const PictureNames& names = kFourColourBitmaps[k];
    ShowPicture(kPresetControls[k], static_cast<int>(k) == preset ? names.selected : names.normal);
  }
}

void LightingPanelView::ShowReportRate(int rate) {
  for (size_t k = 0; k < kReportRateCount; ++k) {
    if (SkinButton* button = host_->ReportRateButton(k)) {
      // A rate of 0..3 activates exactly one button. Any other value leaves all of them inactive.
      button->SetActive(static_cast<int>(k) == rate);
    }
  }
}

void LightingPanelView::ShowGroups() {
  const model::LightingState& state = host_->Lighting();
  // An off panel or an unknown effect hides every group except the always-shown set below. Control
  // is dereferenced unchecked throughout.
  const PanelGroups groups = GroupsFor(state.effect, state.panel_on);
  using enum LightingControl;
  auto show = [this](std::initializer_list<LightingControl> list, bool visible) {
    for (LightingControl control : list) {
      Control(control)->setVisible(visible);
    }
  };
  show({kEffectSelector}, groups.selector);
  show({kBrightnessLabel, kBrightness}, groups.brightness);
  show({kSpeedLabel, kSpeed}, groups.speed);
  show({kDirectionLabel, kDirectionFirst, kDirectionSecond}, groups.direction);
  show({kEffectColourLabel, kEffectColour, kEffectMultiLabel, kEffectMulti}, groups.effect_colour);
  show({kReactiveColourLabel, kReactiveColour, kReactiveMultiLabel, kReactiveMulti},
       groups.reactive_colour);
  show({kRedPreset, kYellowPreset, kGreenPreset, kBluePreset}, groups.four_colours);
  show({kPaintColourLabel, kPaintColour, kBaseColourLabel, kBaseColour, kToolLabel, kPaintTool,
        kBaseTool, kColourSetSelector},
       groups.user_colours);
  // Always there: the switch and its label, the report rate, the RGB fields.
  show({kSwitchLabel, kSwitch, kReportRateLabel, kRedField, kGreenField, kBlueField}, true);
  // Runs after visibility is set, so the fields show the colour of the current target.
  colour_sets_->ShowRgbFields();
}

void LightingPanelView::ShowEffectColour(model::Rgb colour) {
  for (LightingControl control :
       {LightingControl::kEffectColour, LightingControl::kReactiveColour}) {
    ControlAs<ColourPickerButton>(control)->SetColor(ToColor(colour));
  }
}

// ---- Texts ----

void LightingPanelView::ApplyLanguage(int /*slot*/) {
  // Also called for later language changes. Before SetUp there is nothing to label.
  if (host_ == nullptr) {
    return;
  }
  const MainTexts& texts = host_->Texts();
  QString label;
  // label carries a label's text to the single row right after it, as that control's accessible
  // name, and is then cleared. kBrightness takes kBrightnessLabel's text, while kDirectionSecond,
  // following kDirectionFirst, gets an empty name that kSpokenNames then fills.
  for (const LightingControlRow& row : kLightingControls) {
    if (row.kind == ControlKind::kLabel) {
      label = TextOf(texts.light, row.text_key);
      ControlAs<QLabel>(row.control)->setText(label);
      continue;
    }
    controls_.at(row.control)->setAccessibleName(label);
    label.clear();
  }
  for (const SpokenName& name : kSpokenNames) {
    controls_.at(name.control)->setAccessibleName(TextOf(texts.text, name.text_key));
  }
  if (SkinButton* button = host_->SwitchButton()) {
    button->setText(TextOf(texts.light, "Deng"));
  }
  // Refilling clears the combo box, so the current effect is selected again afterwards.
  FillEffectSelector();
  SelectEffectNumber(host_->Lighting().effect);
  // A notice on screen is translated again from its stored key. notice_key_ stays empty until the
  // first notice is shown.
  if (!notice_key_.empty()) {
    notice_->setText(TextOf(texts.light, notice_key_));
    FitNoticeHeight(*notice_);
  }
}

void LightingPanelView::FillEffectSelector() {
  QComboBox* selector = ControlAs<QComboBox>(LightingControl::kEffectSelector);
  selector->clear();
  effect_table_.clear();
  const model::LightingState& state = host_->Lighting();
  // Zero slots are skipped, so combo index and effect number differ. Slots {1, 0, 6} give the
  // pairs (0, 1) and (1, 6), and the item texts come from section "mode" keyed by the number.
  for (uint8_t number : state.effect_slots) {
    if (number == 0) {
      continue;
    }
    effect_table_.emplace_back(selector->count(), number);
    selector->addItem(TextOf(host_->Texts().mode, std::to_string(number)));
  }
}

void LightingPanelView::SelectEffectNumber(int effect) {
  const auto found = std::find_if(effect_table_.begin(), effect_table_.end(),
                                  [effect](const auto& pair) { return pair.second == effect; });
  // An effect missing from the list sets index -1, which leaves the selector blank.
  ControlAs<QComboBox>(LightingControl::kEffectSelector)
      ->setCurrentIndex(found == effect_table_.end() ? -1 : found->first);
}

// ---- Showing the state ----

void LightingPanelView::Refresh() {
  if (host_ == nullptr) {
    return;
  }
  // The queue is not idle whenever a write is out or one waits.
  if (!queue_.Idle()) {
    // Read while writes of ours were waiting: the keyboard ends up with
    // them, so read it again once they are out.
    reread_after_writes_ = true;
  }
  const model::LightingState& state = host_->Lighting();
  FillEffectSelector();
  ShowReportRate(state.report_rate);
  auto* brightness = ControlAs<PictureSlider>(LightingControl::kBrightness);
  brightness->SetPosition(state.brightness);
  // The picture follows the slider's position after setting it, not state.brightness directly.
  ShowPicture(LightingControl::kBrightness, BrightnessBitmap(brightness->Position()));
  auto* speed = ControlAs<PictureSlider>(LightingControl::kSpeed);
  // The device speed is turned into a slider position here; SetSpeedPosition converts back with
  // SpeedFromSlider.
  speed->SetPosition(model::SliderFromSpeed(state.speed));
  ShowPicture(LightingControl::kSpeed, SpeedBitmap(speed->Position()));
  ShowEffectColour(state.colour);
  ShowMulticolour(state.multicolour);
  ShowPreset(state.preset_colour);
  ShowDirection(state.effect, state.direction);
  SelectEffectNumber(state.effect);
  // The per-key colour map is shown only for the per-key effect with the panel on.
  if (state.effect == model::kPerKeyColourEffect && state.panel_on) {
    colour_sets_->ShowColourMap();
  }
  ShowSwitch(state.panel_on);
  ShowGroups();
  colour_sets_->ShowTools();
  // Runs last so the direction controls sit at the current effect's own layout keys after the
  // groups are shown.
  PlaceDirectionControls(state.effect);
}

void LightingPanelView::SetInteractive(bool interactive) {
  if (host_ == nullptr) {
    return;
  }
  // The panel's own writes keep it usable: a slider is dragged on while its
  // steps go out.
  interactive_ = interactive || !queue_.Idle() || colour_sets_->Sending();
  for (const auto& [id, control] : controls_) {
    const ControlKind kind = RowOf(id).kind;
    // Only labels that belong to a control that can be turned off follow it.
    const bool always = id == LightingControl::kSwitchLabel ||
                        id == LightingControl::kReportRateLabel || kind == ControlKind::kRgbField;
    if (!always) {
      control->setEnabled(interactive_);
    }
  }
  for (size_t rate = 0; rate < kReportRateCount; ++rate) {
    if (SkinButton* button = host_->ReportRateButton(rate)) {
      button->setEnabled(interactive_);
    }
  }
  if (SkinButton* button = host_->SwitchButton()) {
    button->setEnabled(interactive_);
  }
}

bool LightingPanelView::CanSend() const {
  // Sending is allowed when the device is idle, or when it is only busy with the panel's or the
  // editor's own writes. colour_sets_ is null until BuildColourSetEditor runs, and the check
  // covers that.
  return host_ != nullptr &&
         (host_->DeviceIdle() || !queue_.Idle() || (colour_sets_ && colour_sets_->Sending()));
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
  // The flag is set at once, and the callback clears it again if activation is refused.
  host_->Lighting().panel_on = true;
  host_->ActivateCurrentProfile([this](bool activated) {
    if (!activated) {
      // Refused (an editor is open, or the user said no): the panel stays off
      // rather than on and hidden, so key clicks still edit keys.
      host_->Lighting().panel_on = false;
      return;
    }
    // Saving happens only after activation succeeds. A failed save shows the SaveFailed notice but
    // leaves the panel on.
    if (!files_.SavePanelOn(true)) {
      ShowNotice(kSaveFailed);
    }
    ShowSwitch(true);
    // Key colours are cleared first; the per-key map is then painted only for the per-key effect.
    colour_sets_->ClearKeyColours();
    if (host_->Lighting().effect == model::kPerKeyColourEffect) {
      colour_sets_->ShowColourMap();
    }
    ShowGroups();
    colour_sets_->ShowBaseColour();
  });
}

void LightingPanelView::SwitchOff() {
  if (host_ == nullptr) {
    return;
  }
  // Turning off needs no CanSend check and queues no device write: only the flag and the saved
  // file change.
  host_->Lighting().panel_on = false;
  if (!files_.SavePanelOn(false)) {
    ShowNotice(kSaveFailed);
  }
  ShowSwitch(false);
  colour_sets_->ClearKeyColours();
  // Repaints the key buttons after their colours were cleared.
  host_->RefreshKeyButtons();
  ShowGroups();
}

void LightingPanelView::ShowNotice(std::string_view text_key) {
  // The key is kept so ApplyLanguage can translate the notice again.
  notice_key_ = std::string(text_key);
  notice_->setText(TextOf(host_->Texts().light, text_key));
  notice_->setToolTip(notice_->text());
  FitNoticeHeight(*notice_);
  notice_->show();
  // raise puts the notice above controls built earlier that overlap it.
  notice_->raise();
}

// ---- Effect and its fields ----

void LightingPanelView::SelectEffectAt(int index) {
  // The combo index maps back to an effect number through effect_table_. An index not in the
  // table, or a busy device, changes nothing.
  const auto found = std::find_if(effect_table_.begin(), effect_table_.end(),
                                  [index](const auto& pair) { return pair.first == index; });
  if (found == effect_table_.end() || !CanSend()) {
    return;
  }
  const int effect = found->second;
  model::LightingState& state = host_->Lighting();
  ControlAs<QComboBox>(LightingControl::kEffectSelector)->setCurrentIndex(index);
  colour_sets_->ClearKeyColours();
  PlaceDirectionControls(effect);
  ShowDirection(effect, state.direction);
  if (IsKnownEffect(effect)) {
    const model::LightingState before = state;
    state.effect = effect;
    Write({model::LightingField::kEffect, static_cast<uint32_t>(effect)}, before);
    if (effect == model::kPerKeyColourEffect) {
      colour_sets_->ShowColourMap();
    }
  }
  state.effect = effect;
  preview_->RestartAnimation();
  // effect_changed_ is optional and is called only when set.
  if (effect_changed_) {
    effect_changed_(effect);
  }
  ShowGroups();
}

void LightingPanelView::SetBrightnessPosition(int position) {
  ShowPicture(LightingControl::kBrightness, BrightnessBitmap(position));
  model::LightingState& state = host_->Lighting();
  // The picture updates on every step, even when the device is busy. An unchanged position sends
  // nothing.
  if (position == state.brightness || !CanSend()) {
    return;
  }
  const model::LightingState before = state;
  state.brightness = position;
  Write({model::LightingField::kBrightness, static_cast<uint32_t>(position)}, before);
}

void LightingPanelView::SetSpeedPosition(int position) {
  ShowPicture(LightingControl::kSpeed, SpeedBitmap(position));
  model::LightingState& state = host_->Lighting();
  // The comparison uses device speed units, but the change carries the slider position. Position p
  // stores SpeedFromSlider(p) in the state while the write holds p.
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
  // The pictures change only after CanSend has passed.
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

void LightingPanelView::SetEffectColour(model::Rgb colour) {
  if (!CanSend()) {
    // On a busy device, Refresh puts the colour buttons and fields back to the stored colour
    // instead of the one just chosen.
    Refresh();
    return;
  }
  model::LightingState& state = host_->Lighting();
  const model::LightingState before = state;
  // Choosing a colour turns multicolour off in both the state and the pictures. The kColour change
  // carries the colour itself, and its number is 0.
  state.multicolour = false;
  state.colour = colour;
  ShowMulticolour(false);
  ShowEffectColour(colour);
  colour_sets_->ShowRgbFields();
  Write({model::LightingField::kColour, 0, colour}, before);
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

// ---- Writes ----

void LightingPanelView::Write(const model::LightingChange& change,
                              const model::LightingState& before) {
  // Every change goes through the queue. SendNext sends at once only when no write is out.
  queue_.Push(change, before);
  SendNext();
}

void LightingPanelView::SendNext() {
  std::optional<WriteQueue::Entry> next = queue_.TakeNext();
  if (!next) {
    // A pending re-read runs only when nothing is out and nothing waits, so the reading sees all
    // of the panel's writes.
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
        // The write compares against a copy of entry.before, so the job never touches the host's
        // state.
        model::LightingState state = entry.before;
        *written = static_cast<bool>(model::WriteLightingChange(protocol, state, entry.change));
      },
      [this, written] {
        // Finished must come before SendNext, or TakeNext would still see a write out and the
        // queue would stall.
        queue_.Finished();
        WriteDone(*written);
        SendNext();
      });
}

void LightingPanelView::SendResult(bool succeeded) {
  if (failure_.OnResult(succeeded)) {
    ShowNotice(kWriteFailed);
  } else if (succeeded) {
    // Any success hides the notice, including one that reported a failed save.
    notice_->hide();
  }
}

void LightingPanelView::WriteDone(bool succeeded) {
  SendResult(succeeded);
  if (!succeeded) {
    // What waits was built on values the keyboard did not take; show what
    // it holds instead.
    queue_.DropWaiting();
    // Cleared because the reload happens now; a re-read that Refresh asked for is served by this
    // one.
    reread_after_writes_ = false;
    host_->ReloadLighting();
  }
}

// ---- Per-key colours ----

void LightingPanelView::PaintKey(uint16_t button_id) {
  if (host_ != nullptr) {
    // Does nothing before SetUp has set the host.
    colour_sets_->PaintKey(button_id);
  }
}

// ---- The window's flows ----

DeviceJob LightingPanelView::StartupColourSetJob() {
  // The startup profile is clamped into range before its colour sets are shown.
  return colour_sets_->ShowProfile(ClampProfile(host_->Lighting().profile));
}

DeviceJob LightingPanelView::ShowProfileColourSets(int profile) {
  return colour_sets_->ShowProfile(profile);
}

void LightingPanelView::AfterKeyboardState() {
  colour_sets_->AfterKeyboardState();
}

void LightingPanelView::ResetColourSets() {
  colour_sets_->ResetAll();
}

LightingResetJob LightingPanelView::ResetProfileLighting(int profile) {
  // No host, or a profile outside 0..kProfileCount-1, gives an empty job.
  if (host_ == nullptr || profile < 0 || profile >= model::kProfileCount) {
    return {};
  }
  model::LightingState& state = host_->Lighting();
  const bool shown = state.profile == profile;
  if (shown) {
    // What the reset writes; the reading after it confirms it.
    model::DecodeLightingState(model::DefaultProfileParams(), state);
  }
  // When the profile is shown, this reads the default slots decoded just above.
  const bool per_key = model::OffersEffect(state.effect_slots, model::kPerKeyColourEffect);
  LightingResetJob job = colour_sets_->ResetProfile(profile, per_key, shown);
  if (shown) {
    // Shows the defaults now; the reading after the reset confirms them.
    Refresh();
  }
  return job;
}

}  // namespace kelvoran::ui::lighting
