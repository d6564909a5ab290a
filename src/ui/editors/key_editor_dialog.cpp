#include "ui/editors/key_editor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>

#include <array>

#include "model/macro_editing.h"
#include "ui/editors/key_capture.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/colour_swatch.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_list.h"
#include "ui/skin/skin_placement.h"

namespace kelvoran::ui {

namespace catalog = skin_catalog;
namespace cc = composite_controls;
using model::EditorPage;

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct ImageButtonRow {
  uint16_t id;
  std::string_view layout_key;
  std::string_view caption_key;  // "" for none
  std::string_view tooltip_key;  // "" for none
};

// clang-format off
constexpr std::array<ImageButtonRow, 10> kImageButtons = {{
    {cc::kSingleKeyPage, "CONTROL_KEY",      "SINGLE_KEY",    ""},
    {cc::kMacroPage,     "CONTROL_MACRO",    "MACRO_SETTING", "MACRO_SETTING"},
    {cc::kMediaPage,     "CONTROL_MEDIA",    "MULTI_MEDIA",   ""},
    {cc::kFunctionPage,  "CONTROL_FUNCTION", "FUNCTION_KEY",  ""},
    {cc::kClear,         "CONTROL_CLEAR",    "",              ""},
    {cc::kPagePicture,   "CONTROL_MASK",     "",              ""},
    {cc::kTitlePicture,  "CONTROL_TITLE",    "",              ""},
    {cc::kOnScreenKeys,  "CONTROL_OSK",      "",              "COMPOSITE_PROMPT_OSK"},
    {cc::kOk,            "CONTROL_OK",       "MACRO_OK",      ""},
    {cc::kCancel,        "CONTROL_CANCEL",   "MACRO_CANCLE",  ""},
}};

// Labels and their texts; the hint labels belong to one page each.
struct LabelRow {
  uint16_t id;
  std::string_view layout_key;
  std::string_view text_key;
};
constexpr std::array<LabelRow, 8> kLabels = {{
    {cc::kHeading,        "KEY_SETTING",                "KEY_SETTING_TISHI"},
    {cc::kSingleHint,     "TISHI_SINGLE_STATIC",        "SINGLE_STATIC"},
    {cc::kKeyboardLabel,  "FUNC_KEY_RADIO_KB_STATIC",   "IDS_MACRO_KB_KEY"},
    {cc::kMouseLabel,     "FUNC_KEY_RADIO_MOU_STATIC",  "IDS_MACRO_MOU_KEY"},
    {cc::kMediaLabel,     "MEDIA_SETTING_TISHI",        "MEDIA_EDIT_TISHI"},
    {cc::kFunctionLabel,  "FUNCTION_KEY_SETTING_TISHI", "FUNCTION_TISHI"},
    {cc::kMacroLabel,     "MARCO_NAME_SETTING",         "MACRO_NAME_SETTING"},
    {cc::kCyclesLabel,    "FUNC_MACRO_CYCLES_PROMPT",   "MACRO_CYCLES"},
}};
// clang-format on

// The controls each page shows; all others of these are hidden.
constexpr std::array<uint16_t, 7> kSingleKeyControls = {
    cc::kSingleHint, cc::kKeyField,   cc::kKeyboardRadio, cc::kKeyboardLabel,
    cc::kMouseRadio, cc::kMouseLabel, cc::kMouseList};
constexpr std::array<uint16_t, 2> kMediaControls = {cc::kMediaLabel, cc::kMediaList};
constexpr std::array<uint16_t, 2> kFunctionControls = {cc::kFunctionLabel, cc::kFunctionList};
constexpr std::array<uint16_t, 18> kMacroControls = {
    cc::kTypeText,     cc::kMacroLabel,       cc::kMacroList,  cc::kCyclesLabel, cc::kCycles,
    cc::kAddMacro,     cc::kDeleteMacro,      cc::kActionList, cc::kRecord,      cc::kDeleteAction,
    cc::kClearActions, cc::kMoveTop,          cc::kMoveUp,     cc::kMoveDown,    cc::kMoveBottom,
    cc::kRecordDelay,  cc::kRecordDelayLabel, cc::kMacroMeter};

// The mouse list and Apply have no place in the layout file.
constexpr QRect kMouseListRect(352, 214, 310, 122);
constexpr QRect kApplyRect(362, 426, 100, 32);

constexpr std::array<uint16_t, 4> kPageButtons = {cc::kSingleKeyPage, cc::kMacroPage,
                                                  cc::kMediaPage, cc::kFunctionPage};
// Page buttons, Clear and the title turn to the second macro set in
// macro-only mode.
constexpr std::array<uint16_t, 5> kMacroOnlyButtons = {
    cc::kSingleKeyPage, cc::kMediaPage, cc::kFunctionPage, cc::kClear, cc::kTitlePicture};

int PictureSetOf(EditorPage page) {
  switch (page) {
    case EditorPage::kMacro:
      return catalog::kCompositeMacroSet;
    case EditorPage::kMedia:
      return catalog::kCompositeMediaSet;
    case EditorPage::kFunction:
      return catalog::kCompositeFunctionSet;
    case EditorPage::kSingleKey:
      break;
  }
  return catalog::kCompositeKeySet;
}

uint16_t PageButtonOf(EditorPage page) {
  return kPageButtons[static_cast<size_t>(page)];
}

void SelectRow(QListWidget& list, size_t row) {
  const QSignalBlocker block(list);
  list.setCurrentRow(static_cast<int>(row));
}

}  // namespace

KeyEditorDialog::KeyEditorDialog(KeyEditorParts parts, KeyEditorStore& store,
                                 MainPrompter& prompter, QWidget* parent)
    : SkinnedDialog(parts.layout_file, parent),
      parts_(std::move(parts)),
      store_(store),
      prompter_(prompter) {
  if (!parts_.text) {
    parts_.text = [](std::string_view) { return std::string(model::kMissingText); };
  }
  setObjectName(QStringLiteral("KeyEditorDialog"));
  setWindowModality(Qt::ApplicationModal);
  capture_ = new KeyCaptureFilter([this] { return state_.KeyboardChosen(); },
                                  [this](model::KeyCode code) { Captured(code); }, this);
}

KeyEditorDialog::~KeyEditorDialog() {
  capture_->SetInstalled(false);
  if (recorder_ != nullptr) {
    recorder_->SetInstalled(false);
  }
}

QString KeyEditorDialog::Text(std::string_view key) const {
  return QString::fromStdString(parts_.text(key));
}

SkinButton* KeyEditorDialog::Button(uint16_t id) const {
  const auto found = buttons_.find(id);
  return found == buttons_.end() ? nullptr : found->second;
}

QWidget* KeyEditorDialog::Control(uint16_t id) const {
  if (SkinButton* button = Button(id)) {
    return button;
  }
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

bool KeyEditorDialog::CaptureInstalled() const {
  return capture_->Installed();
}

// ---- Set-up ----

bool KeyEditorDialog::SetUpForOpening() {
  // The skin is applied at every opening; the controls are built once.
  if (!SkinnedDialog::SetUpForOpening()) {
    return false;
  }
  if (!set_up_) {
    pictures_ = DeferWindowStateSurfaces(catalog::kCompositeStatePictures);
    BuildControls();
    FillLists();
    ConnectActions();
    set_up_ = true;
  }
  return true;
}

DeferredFaces KeyEditorDialog::FacesOfSet(int picture_set, const catalog::FaceOrder& order) const {
  return DeferredFacesFrom(std::span<const std::shared_ptr<DeferredSurface>>(pictures_).subspan(
                               static_cast<size_t>(picture_set), 4),
                           order);
}

void KeyEditorDialog::SetFaces(uint16_t id, int picture_set) {
  SkinButton* button = buttons_.at(id);
  const catalog::FaceOrder& order =
      id == cc::kPagePicture ? catalog::kCompositeMaskFaces : catalog::kCompositeButtonFaces;
  button->SetFaces(sources_.at(id), ButtonFaces{});
  button->SetDeferredFaces(FacesOfSet(picture_set, order));
}

SkinButton* KeyEditorDialog::AddImageButton(uint16_t id, std::string_view key, int picture_set) {
  auto* button = new SkinButton(this);
  button->setObjectName(FromView(key));
  const ControlRect rect = PlaceImageButton(Layout(), key, *button, ButtonFaces{});
  button->SetDeferredFaces(FacesOfSet(picture_set, catalog::kCompositeButtonFaces));
  buttons_[id] = button;
  sources_[id] = rect.Position();
  return button;
}

void KeyEditorDialog::ReleasePictures() {
  for (const auto& [id, button] : buttons_)
    button->ReleaseDeferredFaces();
  for (const std::shared_ptr<DeferredSurface>& picture : pictures_)
    picture->Release();
}

template <typename Widget>
Widget* KeyEditorDialog::AddControl(uint16_t id, std::string_view key) {
  auto* widget = new Widget(this);
  widget->setObjectName(FromView(key.empty() ? std::string_view("control") : key));
  if (!key.empty()) {
    PlaceControl(Layout(), key, *widget);
  }
  controls_[id] = widget;
  return widget;
}

// The macro page's controls are built in key_editor_macro_page.cpp.
template QComboBox* KeyEditorDialog::AddControl<QComboBox>(uint16_t, std::string_view);
template QLineEdit* KeyEditorDialog::AddControl<QLineEdit>(uint16_t, std::string_view);
template QTableWidget* KeyEditorDialog::AddControl<QTableWidget>(uint16_t, std::string_view);
template QCheckBox* KeyEditorDialog::AddControl<QCheckBox>(uint16_t, std::string_view);
template QPushButton* KeyEditorDialog::AddControl<QPushButton>(uint16_t, std::string_view);
template ColourSwatch* KeyEditorDialog::AddControl<ColourSwatch>(uint16_t, std::string_view);

void KeyEditorDialog::BuildControls() {
  ButtonTextStyle caption;
  caption.draw_text = true;
  caption.points = 10;
  caption.face_name = QStringLiteral("Arial Unicode MS");
  caption.colors = {Qt::white, Qt::white, Qt::white, QColor(0x70, 0x74, 0x7c), Qt::white};
  for (const ImageButtonRow& row : kImageButtons) {
    SkinButton* button = AddImageButton(row.id, row.layout_key, catalog::kCompositeKeySet);
    if (!row.caption_key.empty()) {
      button->SetTextStyle(caption);
    }
  }
  buttons_.at(cc::kPagePicture)->setEnabled(false);
  buttons_.at(cc::kTitlePicture)->setEnabled(false);
  // Apply has no place of its own: a plain plate beside OK, cut from Cancel's.
  auto* apply = new SkinButton(this);
  apply->setObjectName(QStringLiteral("CONTROL_APPLY"));
  apply->setGeometry(kApplyRect);
  sources_[cc::kApply] = sources_.at(cc::kCancel);
  buttons_[cc::kApply] = apply;
  apply->SetTextStyle(caption);
  SetFaces(cc::kApply, catalog::kCompositeKeySet);

  for (const LabelRow& row : kLabels) {
    auto* label = AddControl<ColourSwatch>(row.id, row.layout_key);
    label->setWordWrap(row.id == cc::kSingleHint);
  }
  key_field_ = AddControl<QLineEdit>(cc::kKeyField, "FUNC_KEY_INPUT");
  key_field_->setReadOnly(true);
  key_field_->setFocusPolicy(Qt::NoFocus);
  keyboard_radio_ = AddControl<QRadioButton>(cc::kKeyboardRadio, "FUNC_KEY_RADIO_KB");
  mouse_radio_ = AddControl<QRadioButton>(cc::kMouseRadio, "FUNC_KEY_RADIO_MOU");
  mouse_list_ = AddControl<QListWidget>(cc::kMouseList, "");
  mouse_list_->setObjectName(QStringLiteral("MOUSE_LIST"));
  mouse_list_->setGeometry(kMouseListRect);
  media_list_ = AddControl<QListWidget>(cc::kMediaList, "FUNC_MEDIA_SELECT");
  function_list_ = AddControl<QListWidget>(cc::kFunctionList, "FUNC_FUNCTION_SELECT");
  for (QListWidget* list : {mouse_list_, media_list_, function_list_}) {
    UseSkinListColours(*list);
  }
  BuildMacroControls();
}

void KeyEditorDialog::FillLists() {
  // Refilling is no choice of the user's; Sync selects the rows again.
  const QSignalBlocker block_mouse(mouse_list_);
  const QSignalBlocker block_media(media_list_);
  const QSignalBlocker block_function(function_list_);
  mouse_list_->clear();
  for (const model::MouseRow& row : model::kMouseRows) {
    mouse_list_->addItem(Text(row.text_key));
  }
  media_list_->clear();
  for (const model::MediaKey& media : model::MediaKeyList()) {
    media_list_->addItem(QString::fromStdString(model::KeyName(media.key_code, parts_.text)));
  }
  function_list_->clear();
  for (int n = 1; n <= model::kFunctionCount; ++n) {
    function_list_->addItem(Text("FUNC_KEY_DESC" + std::to_string(n)));
  }
}

void KeyEditorDialog::ConnectActions() {
  const std::array<EditorPage, 4> pages = {EditorPage::kSingleKey, EditorPage::kMacro,
                                           EditorPage::kMedia, EditorPage::kFunction};
  for (EditorPage page : pages) {
    connect(buttons_.at(PageButtonOf(page)), &QAbstractButton::clicked, this, [this, page] {
      state_.SwitchPage(page);
      Sync();
    });
  }
  connect(buttons_.at(cc::kClear), &QAbstractButton::clicked, this, [this] {
    state_.Clear();
    Sync();
  });
  connect(keyboard_radio_, &QRadioButton::clicked, this, [this] {
    state_.ChooseKeyboard();
    Sync();
  });
  connect(mouse_radio_, &QRadioButton::clicked, this, [this] {
    state_.ChooseMouse();
    Sync();
  });
  connect(mouse_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) {
      state_.SelectMouseRow(static_cast<size_t>(row));
      Sync();
    }
  });
  connect(media_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) {
      state_.SelectMediaRow(static_cast<size_t>(row));
      Sync();
    }
  });
  connect(function_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) {
      state_.SelectFunctionRow(static_cast<size_t>(row));
      Sync();
    }
  });
  ConnectMacroActions();
  connect(buttons_.at(cc::kApply), &QAbstractButton::clicked, this, [this] { Apply(); });
  connect(buttons_.at(cc::kOk), &QAbstractButton::clicked, this, [this] {
    if (Apply()) {
      accept();
    }
  });
  connect(buttons_.at(cc::kCancel), &QAbstractButton::clicked, this, [this] { reject(); });
  connect(buttons_.at(cc::kOnScreenKeys), &QAbstractButton::clicked, this,
          [this] { StartOnScreenKeyboard(); });
}

// ---- Opening and closing ----

bool KeyEditorDialog::OpenFor(const model::EditorTarget& target, std::optional<QRect> anchor) {
  if (open_ || !PrepareToOpen()) {
    return false;
  }
  open_ = true;
  macros_ = store_.Macros();
  LoadMacroPage();
  const int profile = store_.CurrentProfile();
  const model::KeyAssignment stored = profile >= 0 ? store_.Assignment(profile, target.record)
                                                   : model::DefaultAssignment(target.record);
  state_.Open(target, stored, macros_);

  const int button_set =
      target.macro_only ? catalog::kCompositeMacro2Set : catalog::kCompositeKeySet;
  for (uint16_t id : kMacroOnlyButtons) {
    SetFaces(id, button_set);
    buttons_.at(id)->setEnabled(!target.macro_only && id != cc::kTitlePicture);
  }
  ApplyLanguage();
  Sync();
  Place(anchor);
  show();
  raise();
  activateWindow();
  return true;
}

void KeyEditorDialog::done(int result) {
  if (!open_) {
    SkinnedDialog::done(result);
    return;
  }
  open_ = false;
  capture_->SetInstalled(false);
  // Nothing of this opening reaches the store unless Apply ran.
  CloseMacroPage();
  macros_.clear();
  state_.SetApplyEnabled(false);
  SkinnedDialog::done(result);
  ReleasePictures();
  emit closed();
}

void KeyEditorDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      // Neither closes the editor.
      event->accept();
      return;
    case Qt::Key_F1:
      if (parts_.open_help) {
        parts_.open_help();
      }
      event->accept();
      return;
    default:
      SkinnedDialog::keyPressEvent(event);
  }
}

void KeyEditorDialog::Place(std::optional<QRect> anchor) {
  const QScreen* screen = anchor ? QGuiApplication::screenAt(anchor->center()) : nullptr;
  if (screen == nullptr) {
    screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  }
  if (screen == nullptr) {
    return;
  }
  const QRect area = screen->availableGeometry();
  const model::ScreenRect screen_rect{area.x(), area.y(), area.width(), area.height()};
  const model::ScreenRect place =
      anchor
          ? model::PlaceBesideButton({anchor->x(), anchor->y(), anchor->width(), anchor->height()},
                                     width(), height(), screen_rect)
          : model::CentreOnScreen(width(), height(), screen_rect);
  move(place.x, place.y);
}

// ---- Showing the state ----

void KeyEditorDialog::Sync() {
  const EditorPage page = state_.Page();
  const bool macro_only = state_.Target().macro_only;
  for (EditorPage each :
       {EditorPage::kSingleKey, EditorPage::kMacro, EditorPage::kMedia, EditorPage::kFunction}) {
    buttons_.at(PageButtonOf(each))->SetActive(each == page);
  }
  SetFaces(cc::kPagePicture, PictureSetOf(page));

  auto show_all = [this](std::span<const uint16_t> ids, bool visible) {
    for (uint16_t id : ids) {
      Control(id)->setVisible(visible);
    }
  };
  show_all(kSingleKeyControls, page == EditorPage::kSingleKey);
  show_all(kMediaControls, page == EditorPage::kMedia);
  show_all(kFunctionControls, page == EditorPage::kFunction);
  show_all(kMacroControls, page == EditorPage::kMacro);
  if (macro_only) {
    for (uint16_t id : {cc::kSingleHint, cc::kMediaLabel, cc::kFunctionLabel}) {
      controls_.at(id)->hide();
    }
  }

  const bool keyboard = state_.KeyboardChosen();
  {
    const QSignalBlocker block_kb(keyboard_radio_);
    const QSignalBlocker block_mouse(mouse_radio_);
    keyboard_radio_->setChecked(keyboard);
    mouse_radio_->setChecked(!keyboard);
  }
  key_field_->setEnabled(keyboard);
  mouse_list_->setEnabled(!keyboard);
  const model::KeyCode captured = state_.CapturedKey();
  const bool named = state_.Type() == model::AssignmentType::kKey && captured != model::kNoKey &&
                     !model::MouseRowOf(captured);
  key_field_->setText(named ? QString::fromStdString(model::KeyName(captured, parts_.text))
                            : QString());
  SelectRow(*mouse_list_, state_.MouseRow());
  SelectRow(*media_list_, state_.MediaRow());
  SelectRow(*function_list_, state_.FunctionRow());
  if (page != EditorPage::kMacro) {
    // Leaving the macro page ends a recording.
    SetRecording(false);
  }
  SyncMacroPage();
  buttons_.at(cc::kApply)->setEnabled(state_.ApplyEnabled());
  capture_->SetInstalled(open_ && page == EditorPage::kSingleKey);
}

void KeyEditorDialog::ApplyLanguage() {
  if (!set_up_) {
    return;
  }
  for (const ImageButtonRow& row : kImageButtons) {
    SkinButton* button = buttons_.at(row.id);
    if (!row.caption_key.empty()) {
      button->setText(Text(row.caption_key));
    }
    if (!row.tooltip_key.empty()) {
      button->SetTooltip(Text(row.tooltip_key), true);
    }
  }
  buttons_.at(cc::kApply)->setText(Text("PROFILE_APPLY"));
  for (const LabelRow& row : kLabels) {
    auto* label = static_cast<QLabel*>(controls_.at(row.id));
    label->setText(Text(row.text_key));
  }
  ApplyMacroLanguage();
  auto* heading = static_cast<QLabel*>(controls_.at(cc::kHeading));
  heading->setText(Text(state_.Target().macro_only ? "MACRO_EDIT_TISHI" : "KEY_SETTING_TISHI"));
  if (parts_.desktop_keeps_super) {
    auto* hint = static_cast<QLabel*>(controls_.at(cc::kSingleHint));
    hint->setText(hint->text() + QLatin1Char(' ') + Text("SINGLE_STATIC_SUPER"));
  }
  FillLists();
  // The on-screen keyboard button works or says why it cannot.
  SkinButton* osk = buttons_.at(cc::kOnScreenKeys);
  const bool installed =
      parts_.on_screen_keyboard.find && !parts_.on_screen_keyboard.find().isEmpty();
  osk->setEnabled(installed);
  osk->SetTooltip(Text(installed ? "COMPOSITE_PROMPT_OSK" : "COMPOSITE_OSK_MISSING"), true);
  if (open_) {
    Sync();
  }
}

// ---- Actions ----

void KeyEditorDialog::Captured(model::KeyCode code) {
  state_.Capture(code);
  Sync();
}

void KeyEditorDialog::StartOnScreenKeyboard() {
  const OnScreenKeyboard& osk = parts_.on_screen_keyboard;
  const QString program = osk.find ? osk.find() : QString();
  if (program.isEmpty() || (osk.running && osk.running(program))) {
    return;
  }
  if (!osk.start || !osk.start(program)) {
    prompter_.Warn(this, Text("COMPOSITE_OSK_FAILED"));
  }
}

bool KeyEditorDialog::Apply() {
  const int profile = store_.CurrentProfile();
  if (profile < 0) {
    prompter_.Warn(this, Text("APPLY_PROMPT"));
    return false;
  }
  if (!StoreMacros()) {
    return false;
  }
  macros_ = macro_page_.Macros();
  const std::optional<model::AssignmentChoice> choice = state_.Choice(macros_);
  if (choice) {
    const model::AssignmentParse parsed =
        model::ChooseAssignment(*choice, state_.Target().record, store_.Macros());
    if (!parsed.ok()) {
      prompter_.Warn(this, Text("KEY_EDITOR_CANNOT_STORE"));
      return false;
    }
    store_.Store(profile, state_.Target().record, parsed);
  }
  state_.SetApplyEnabled(false);
  Sync();
  return true;
}

}  // namespace kelvoran::ui
