// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/editors/key_editor_dialog.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>

#include <algorithm>
#include <array>

#include "device/keyboard_facts.h"
#include "model/macro_editing.h"
#include "ui/editors/editor_control.h"
#include "ui/editors/key_capture.h"
#include "ui/editors/macro_page_view.h"
#include "ui/skin/colour_swatch.h"
#include "ui/skin/focus_order.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_list.h"
#include "ui/skin/skin_placement.h"

namespace kelvoran::ui {

namespace catalog = skin_catalog;
using enum KeyEditorControl;
using model::EditorPage;

namespace {

// Builds the QString from an explicit byte length, because a string_view need not end in a null,
// so its data() alone cannot be read as a C string.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One row for each image button that BuildControls creates. An empty caption key means the button
// gets no caption style and ApplyLanguage sets no text on it. An empty tooltip key means
// ApplyLanguage sets no tooltip.
struct ImageButtonRow {
  KeyEditorControl control;
  std::string_view caption_key;  // "" for none
  std::string_view tooltip_key;  // "" for none
};

// clang-format off
constexpr std::array<ImageButtonRow, 10> kImageButtons = {{
    {kSingleKeyPage, "SINGLE_KEY",    ""},
    {kMacroPage,     "MACRO_SETTING", "MACRO_SETTING"},
    {kMediaPage,     "MULTI_MEDIA",   ""},
    {kFunctionPage,  "FUNCTION_KEY",  ""},
    {kClear,         "",              ""},
    {kPagePicture,   "",              ""},
    {kTitlePicture,  "",              ""},
    {kOnScreenKeys,  "",              "COMPOSITE_PROMPT_OSK"},
    {kOk,            "MACRO_OK",      ""},
    {kCancel,        "MACRO_CANCLE",  ""},
}};

// Labels and their texts; the hint labels belong to one page each.
struct LabelRow {
  KeyEditorControl control;
  std::string_view text_key;
};
// BuildControls turns each row into a ColourSwatch, and ApplyLanguage reads it back as a QLabel to
// set its text. Only the single-key hint wraps its words, which FitSingleHint depends on.
constexpr std::array<LabelRow, 8> kLabels = {{
    {kHeading,       "KEY_SETTING_TISHI"},
    {kSingleHint,    "SINGLE_STATIC"},
    {kKeyboardLabel, "IDS_MACRO_KB_KEY"},
    {kMouseLabel,    "IDS_MACRO_MOU_KEY"},
    {kMediaLabel,    "MEDIA_EDIT_TISHI"},
    {kFunctionLabel, "FUNCTION_TISHI"},
    {kMacroLabel,    "MACRO_NAME_SETTING"},
    {kCyclesLabel,   "MACRO_CYCLES"},
}};
// clang-format on

// The controls each page shows; all others of these are hidden.
constexpr std::array<KeyEditorControl, 8> kSingleKeyControls = {
    kSingleHint, kKeyField,   kKeyboardRadio, kKeyboardLabel,
    kMouseRadio, kMouseLabel, kMouseList,     kDisableKey};
constexpr std::array<KeyEditorControl, 2> kMediaControls = {kMediaLabel, kMediaList};
constexpr std::array<KeyEditorControl, 2> kFunctionControls = {kFunctionLabel, kFunctionList};
// Sync shows each list only on its own page and hides it on the others. A control that is in none
// of these lists keeps whatever visibility it already has.
constexpr std::array<KeyEditorControl, 18> kMacroControls = {
    kTypeText,    kMacroLabel, kMacroList,  kCyclesLabel,  kCycles,           kAddMacro,
    kDeleteMacro, kActionList, kRecord,     kDeleteAction, kClearActions,     kMoveTop,
    kMoveUp,      kMoveDown,   kMoveBottom, kRecordDelay,  kRecordDelayLabel, kMacroMeter};

// The mouse list and Apply have no place in the layout file.
constexpr QRect kMouseListRect(352, 214, 310, 122);
// Under the mouse list, from the radio buttons' column to its right edge.
constexpr QRect kDisableKeyRect(200, 350, 462, 24);
// Apply has no layout key, so it gets this fixed rectangle. Its faces come from Cancel's source
// position (see BuildControls).
constexpr QRect kApplyRect(362, 426, 100, 32);

// PageButtonOf indexes this array by the page's underlying value, so its order has to follow the
// order of EditorPage.
constexpr std::array<KeyEditorControl, 4> kPageButtons = {kSingleKeyPage, kMacroPage, kMediaPage,
                                                          kFunctionPage};
// Page buttons, Clear and the title turn to the second macro set in
// macro-only mode.
constexpr std::array<KeyEditorControl, 5> kMacroOnlyButtons = {
    kSingleKeyPage, kMediaPage, kFunctionPage, kClear, kTitlePicture};

// Picks the picture set that the page picture shows for a page. The single-key page falls through
// to the key set after the switch, as would any value not listed.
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

KeyEditorControl PageButtonOf(EditorPage page) {
  return kPageButtons[static_cast<size_t>(page)];
}

// Blocks the list's signals so that a row chosen by the program does not emit currentRowChanged.
// That signal would feed back into state_ and start another Sync.
void SelectRow(QListWidget& list, size_t row) {
  const QSignalBlocker block(list);
  list.setCurrentRow(static_cast<int>(row));
}

}  // namespace

// The base class is built first, so it reads parts.layout_file before parts is moved into parts_.
KeyEditorDialog::KeyEditorDialog(KeyEditorParts parts, KeyEditorStore& store,
                                 model::Prompter& prompter, QWidget* parent)
    : SkinnedDialog(parts.layout_file, parent),
      parts_(std::move(parts)),
      store_(store),
      prompter_(prompter) {
  // Gives Text a fallback so it never calls an empty std::function. Every key then reads as
  // model::kMissingText.
  if (!parts_.text) {
    parts_.text = [](std::string_view) { return std::string(model::kMissingText); };
  }
  setObjectName(QStringLiteral("KeyEditorDialog"));
  // Blocks input to every other window of the application while the editor is shown.
  setWindowModality(Qt::ApplicationModal);
  // The filter asks whether the keyboard is chosen and passes the codes it takes to Captured. It
  // is parented to the dialog and stays out of the event path until Sync installs it.
  capture_ = new KeyCaptureFilter([this] { return state_.KeyboardChosen(); },
                                  [this](model::KeyCode code) { Captured(code); }, this);
}

// Uninstalls the capture filter explicitly, so no key capture outlives the dialog.
KeyEditorDialog::~KeyEditorDialog() {
  capture_->SetInstalled(false);
}

QString KeyEditorDialog::Text(std::string_view key) const {
  return QString::fromStdString(parts_.text(key));
}

// Returns null for controls that are not image buttons. Control then falls back to the plain
// widgets in controls_.
SkinButton* KeyEditorDialog::Button(KeyEditorControl control) const {
  const auto found = buttons_.find(control);
  return found == buttons_.end() ? nullptr : found->second;
}

QWidget* KeyEditorDialog::Control(KeyEditorControl control) const {
  if (SkinButton* button = Button(control)) {
    return button;
  }
  return controls_.Find(control);
}

bool KeyEditorDialog::CaptureInstalled() const {
  return capture_->Installed();
}

// False before the first set-up, since the macro page is built in BuildControls.
bool KeyEditorDialog::RecorderInstalled() const {
  return macro_page_ != nullptr && macro_page_->RecorderInstalled();
}

// Before set-up there is no macro page, so a static empty state stands in and callers always get a
// valid reference.
const model::MacroPageState& KeyEditorDialog::MacroPage() const {
  static const model::MacroPageState kNone;
  return macro_page_ != nullptr ? macro_page_->State() : kNone;
}

// ---- Set-up ----

bool KeyEditorDialog::SetUpForOpening() {
  // The skin is applied at every opening; the controls are built once.
  if (!SkinnedDialog::SetUpForOpening()) {
    // When the skin cannot be applied, nothing is built and the opening fails.
    return false;
  }
  // The order matters. pictures_ must exist before BuildControls, because AddImageButton reads
  // FacesOfSet. ConnectActions needs the buttons and lists, and the tab order needs every widget
  // in place.
  if (!set_up_) {
    pictures_ = DeferWindowStateSurfaces(catalog::kCompositeStatePictures);
    BuildControls();
    FillLists();
    ConnectActions();
    SetReadingTabOrder(*this);
    set_up_ = true;
  }
  return true;
}

// A picture set is four consecutive entries of pictures_, starting at the set's value. A set at
// index n covers pictures n to n+3.
DeferredFaces KeyEditorDialog::FacesOfSet(int picture_set, const catalog::FaceOrder& order) const {
  return DeferredFacesFrom(std::span<const std::shared_ptr<DeferredSurface>>(pictures_).subspan(
                               static_cast<size_t>(picture_set), 4),
                           order);
}

// Resets the button to its source position with empty faces, then attaches the set's deferred
// faces. The page picture uses the mask face order and all other buttons use the button order. The
// at() call throws for a control that is not an image button.
void KeyEditorDialog::SetFaces(KeyEditorControl control, int picture_set) {
  SkinButton* button = buttons_.at(control);
  const catalog::FaceOrder& order =
      control == kPagePicture ? catalog::kCompositeMaskFaces : catalog::kCompositeButtonFaces;
  button->SetFaces(sources_.at(control), ButtonFaces{});
  button->SetDeferredFaces(FacesOfSet(picture_set, order));
}

// Places the button from its layout key and keeps its source position, so that SetFaces can later
// swap its picture set.
SkinButton* KeyEditorDialog::AddImageButton(KeyEditorControl control, int picture_set) {
  const std::string_view key = LayoutKeyOf(control);
  auto* button = new SkinButton(this);
  button->setObjectName(FromView(key));
  const ControlRect rect = PlaceImageButton(Layout(), key, *button, ButtonFaces{});
  button->SetDeferredFaces(FacesOfSet(picture_set, catalog::kCompositeButtonFaces));
  buttons_[control] = button;
  sources_[control] = rect.Position();
  return button;
}

// Runs from done after each closing. It drops the buttons' deferred faces first and then the
// shared pictures behind them.
void KeyEditorDialog::ReleasePictures() {
  for (const auto& [id, button] : buttons_)
    button->ReleaseDeferredFaces();
  for (const std::shared_ptr<DeferredSurface>& picture : pictures_)
    picture->Release();
}

void KeyEditorDialog::BuildControls() {
  // One caption style shared by every captioned image button and by Apply.
  ButtonTextStyle caption;
  caption.draw_text = true;
  caption.points = 10;
  caption.face_name = QStringLiteral("Arial Unicode MS");
  caption.colors = {Qt::white, Qt::white, Qt::white, QColor(0x70, 0x74, 0x7c), Qt::white};
  for (const ImageButtonRow& row : kImageButtons) {
    SkinButton* button = AddImageButton(row.control, catalog::kCompositeKeySet);
    if (!row.caption_key.empty()) {
      button->SetTextStyle(caption);
    }
  }
  // The page and title pictures only show images. OpenFor re-enables the title's neighbours but
  // always leaves the title disabled.
  buttons_.at(kPagePicture)->setEnabled(false);
  buttons_.at(kTitlePicture)->setEnabled(false);
  // Apply has no place of its own: a plain plate beside OK, cut from Cancel's.
  auto* apply = new SkinButton(this);
  apply->setObjectName(QStringLiteral("CONTROL_APPLY"));
  apply->setGeometry(kApplyRect);
  // Apply's plate is cut from the same spot as Cancel's in whichever picture set is used.
  sources_[kApply] = sources_.at(kCancel);
  buttons_[kApply] = apply;
  apply->SetTextStyle(caption);
  SetFaces(kApply, catalog::kCompositeKeySet);

  for (const LabelRow& row : kLabels) {
    auto* label = controls_.Add<ColourSwatch>(row.control);
    // Only the hint wraps. FitSingleHint measures it with heightForWidth, which needs word wrap.
    label->setWordWrap(row.control == kSingleHint);
  }
  key_field_ = controls_.Add<QLineEdit>(kKeyField);
  key_field_->setReadOnly(true);
  // Reached with Tab like any control; coming in arms the capture.
  key_field_->setFocusPolicy(Qt::StrongFocus);
  // Lets eventFilter see the key field's focus changes, which arm and disarm the capture.
  key_field_->installEventFilter(this);
  keyboard_radio_ = controls_.Add<QRadioButton>(kKeyboardRadio);
  mouse_radio_ = controls_.Add<QRadioButton>(kMouseRadio);
  mouse_list_ = controls_.Add<QListWidget>(kMouseList);
  mouse_list_->setObjectName(QStringLiteral("MOUSE_LIST"));
  // The mouse list has no layout key, so its object name and geometry are set here.
  mouse_list_->setGeometry(kMouseListRect);
  media_list_ = controls_.Add<QListWidget>(kMediaList);
  function_list_ = controls_.Add<QListWidget>(kFunctionList);
  for (QListWidget* list : {mouse_list_, media_list_, function_list_}) {
    UseSkinListColours(*list);
  }
  disable_key_ = controls_.Add<QCheckBox>(kDisableKey);
  disable_key_->setObjectName(QStringLiteral("DISABLE_KEY"));
  disable_key_->setGeometry(kDisableKeyRect);
  // Its caption reads like the labels beside the radio buttons.
  QPalette caption_colours = disable_key_->palette();
  caption_colours.setColor(QPalette::WindowText, Qt::white);
  disable_key_->setPalette(caption_colours);
  const QWidget* hint = controls_.Get<QWidget>(kSingleHint);
  // Stores the hint's laid-out size and font as the baseline. FitSingleHint starts from these on
  // every call.
  hint_rect_ = hint->geometry();
  hint_font_ = hint->font();
  // Built last, because the macro page adds its own image buttons and controls to the ones created
  // above.
  BuildMacroPage();
}

// The hint may grow down to just above the key field or keyboard radio, whichever is higher, less
// the gap. Example: hint top 100, height 40, field top 170, radio top 180 gives room_bottom 166
// and room max(40, 66) = 66. The font then shrinks in 0.5-point steps, not below 7, until the text
// fits.
void KeyEditorDialog::FitSingleHint() {
  constexpr int kGap = 4;
  constexpr qreal kSmallestPoints = 7;
  auto* hint = controls_.Get<QLabel>(kSingleHint);
  const int room_bottom =
      std::min(key_field_->geometry().top(), keyboard_radio_->geometry().top()) - kGap;
  const int room = std::max(hint_rect_.height(), room_bottom - hint_rect_.top());
  QFont font = hint_font_;
  // Restores the full-size font first, so each language change measures from the original size
  // rather than from an earlier shrink.
  hint->setFont(font);
  while (hint->heightForWidth(hint_rect_.width()) > room && font.pointSizeF() > kSmallestPoints) {
    font.setPointSizeF(std::max(kSmallestPoints, font.pointSizeF() - 0.5));
    hint->setFont(font);
  }
  const int needed = hint->heightForWidth(hint_rect_.width());
  // room is never below the hint's own height, so the clamp bounds are in order. The hint grows by
  // between 0 and room minus its height.
  hint->setGeometry(hint_rect_.adjusted(
      0, 0, 0, std::clamp(needed, hint_rect_.height(), room) - hint_rect_.height()));
  // Whatever still does not fit stays readable.
  hint->setToolTip(needed > room ? hint->text() : QString());
}

void KeyEditorDialog::BuildMacroPage() {
  MacroPageView::Host host;
  // These callbacks let the macro page create image buttons in this dialog, request a Sync, ask
  // whether an opening is under way and enable Apply.
  host.add_image_button = [this](KeyEditorControl control, int picture_set) {
    return AddImageButton(control, picture_set);
  };
  host.sync = [this] { Sync(); };
  host.open = [this] { return open_; };
  host.enable_apply = [this] { buttons_.at(kApply)->setEnabled(true); };
  macro_page_ =
      new MacroPageView(*this, controls_, parts_, store_, prompter_, state_, std::move(host));
}

// Runs at set-up and again on each language change, because the row texts follow the language.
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
    // Rows are 1-based in their keys. Row 0 shows FUNC_KEY_DESC1, and so on up to kFunctionCount.
    function_list_->addItem(Text("FUNC_KEY_DESC" + std::to_string(n)));
  }
}

// Each handler changes state_ first and then calls Sync, so the widgets always follow the state
// rather than the other way round.
void KeyEditorDialog::ConnectActions() {
  const std::array<EditorPage, 4> pages = {EditorPage::kSingleKey, EditorPage::kMacro,
                                           EditorPage::kMedia, EditorPage::kFunction};
  for (EditorPage page : pages) {
    connect(buttons_.at(PageButtonOf(page)), &QAbstractButton::clicked, this, [this, page] {
      state_.SwitchPage(page);
      if (page == EditorPage::kSingleKey) {
        // Going to the single-key page arms the key field and gives it focus, so the next key
        // press is captured.
        ArmKeyField();
      }
      Sync();
    });
  }
  connect(buttons_.at(kClear), &QAbstractButton::clicked, this, [this] {
    state_.Clear();
    Sync();
  });
  connect(disable_key_, &QCheckBox::clicked, this, [this](bool checked) {
    // Unchecked, the key gets its own function back, as with Clear.
    if (checked) {
      state_.Disable();
    } else {
      state_.Clear();
    }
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
    // A row of -1 means the list has no current row, for example after it is cleared, and is
    // ignored.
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
  connect(buttons_.at(kApply), &QAbstractButton::clicked, this, [this] { Apply(); });
  connect(buttons_.at(kOk), &QAbstractButton::clicked, this, [this] {
    // OK closes only when Apply succeeds. On failure Apply has already warned and the editor stays
    // open.
    if (Apply()) {
      accept();
    }
  });
  // Cancel takes back what this opening stored, its Apply clicks included.
  connect(buttons_.at(kCancel), &QAbstractButton::clicked, this, [this] {
    // Rolls the store back to the mark taken in OpenFor. This also undoes any Apply clicks made
    // since the editor opened.
    store_.UndoTo(history_mark_);
    reject();
  });
  // Ctrl+Z steps back, and both Ctrl+Shift+Z and Ctrl+Y step forward.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this,
          [this] { StepHistory(false); });
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { StepHistory(true); });
  }
  connect(buttons_.at(kOnScreenKeys), &QAbstractButton::clicked, this,
          [this] { StartOnScreenKeyboard(); });
}

// ---- Opening and closing ----

bool KeyEditorDialog::OpenFor(const model::EditorTarget& target, std::optional<QRect> anchor) {
  // A second opening while the editor is open is refused, as is an opening the base set-up cannot
  // prepare.
  if (open_ || !PrepareToOpen()) {
    return false;
  }
  open_ = true;
  // The mark is taken before anything this opening does can reach the store, so Cancel can return
  // to it.
  history_mark_ = store_.HistoryMark();
  macros_ = store_.Macros();
  macro_page_->Load(macros_);
  const int profile = store_.CurrentProfile();
  profile_ = profile;
  // A negative profile means no profile is current, so the editor starts from the record's default
  // assignment.
  const model::KeyAssignment stored = profile >= 0 ? store_.Assignment(profile, target.record)
                                                   : model::DefaultAssignment(target.record);
  state_.Open(target, stored, macros_);

  // In macro-only mode the page buttons, Clear and the title get the second macro picture set and
  // are disabled. The title is disabled in either mode.
  const int button_set =
      target.macro_only ? catalog::kCompositeMacro2Set : catalog::kCompositeKeySet;
  for (KeyEditorControl id : kMacroOnlyButtons) {
    SetFaces(id, button_set);
    buttons_.at(id)->setEnabled(!target.macro_only && id != kTitlePicture);
  }
  // Language comes after state_.Open, because the heading reads the new target and profile_.
  ApplyLanguage();
  // Each opening starts armed, with no pending leave sequence and no saved state from before a
  // first capture.
  armed_ = true;
  capture_exit_.Reset();
  before_first_.reset();
  Sync();
  // Runs before show, so the dialog appears in place; it uses the dialog's current width and
  // height.
  Place(anchor);
  show();
  raise();
  activateWindow();
  if (state_.Page() == EditorPage::kSingleKey && key_field_->isEnabled()) {
    // OtherFocusReason is not one of the reasons eventFilter reacts to, so this focus leaves the
    // armed state as OpenFor set it.
    key_field_->setFocus(Qt::OtherFocusReason);
  }
  return true;
}

void KeyEditorDialog::StepHistory(bool forward) {
  // Does nothing when closed or when the store has no step to take. Otherwise it reloads the
  // macros and the assignment for the same target and the profile this opening started with.
  if (!open_ || !(forward ? store_.Redo() : store_.Undo())) {
    return;
  }
  macros_ = store_.Macros();
  macro_page_->Load(macros_);
  const model::EditorTarget target = state_.Target();
  const model::KeyAssignment stored = profile_ >= 0 ? store_.Assignment(profile_, target.record)
                                                    : model::DefaultAssignment(target.record);
  state_.Open(target, stored, macros_);
  Sync();
}

void KeyEditorDialog::done(int result) {
  // A closing outside an opening goes straight to the base, without releasing pictures or emitting
  // closed.
  if (!open_) {
    SkinnedDialog::done(result);
    return;
  }
  open_ = false;
  // The order matters. The capture is removed first, so no key reaches a closing editor. The
  // pictures are released only after the base has hidden the dialog.
  capture_->SetInstalled(false);
  // Nothing of this opening reaches the store unless Apply ran.
  macro_page_->Close();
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
    // Swallowing these keys keeps QDialog's default handling (Enter pressing the default button,
    // Escape rejecting) from closing the editor. Only OK and Cancel close it.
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
  // The screen under the anchor's centre is used, then the parent's screen, then the primary
  // screen. With none of these, the dialog stays where it is.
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
  // With an anchor the dialog is placed beside the key button, inside the screen's available area.
  // Without one it is centred on that area.
  const model::ScreenRect place =
      anchor
          ? model::PlaceBesideButton({anchor->x(), anchor->y(), anchor->width(), anchor->height()},
                                     width(), height(), screen_rect)
          : model::CentreOnScreen(width(), height(), screen_rect);
  move(place.x, place.y);
}

// ---- Showing the state ----

void KeyEditorDialog::Sync() {
  // Mirrors state_ onto every widget. It is called after each change and is the one place that
  // installs or removes the key capture.
  const EditorPage page = state_.Page();
  const bool macro_only = state_.Target().macro_only;
  for (EditorPage each :
       {EditorPage::kSingleKey, EditorPage::kMacro, EditorPage::kMedia, EditorPage::kFunction}) {
    buttons_.at(PageButtonOf(each))->SetActive(each == page);
  }
  SetFaces(kPagePicture, PictureSetOf(page));

  auto show_all = [this](std::span<const KeyEditorControl> ids, bool visible) {
    for (KeyEditorControl id : ids) {
      Control(id)->setVisible(visible);
    }
  };
  show_all(kSingleKeyControls, page == EditorPage::kSingleKey);
  show_all(kMediaControls, page == EditorPage::kMedia);
  show_all(kFunctionControls, page == EditorPage::kFunction);
  show_all(kMacroControls, page == EditorPage::kMacro);
  if (macro_only) {
    // In macro-only mode these hints stay hidden even on their own pages.
    for (KeyEditorControl id : {kSingleHint, kMediaLabel, kFunctionLabel}) {
      controls_.Get<QWidget>(id)->hide();
    }
  }

  const bool keyboard = state_.KeyboardChosen();
  {
    // The blockers keep setChecked from emitting toggled while the radios are set to match the
    // state.
    const QSignalBlocker block_kb(keyboard_radio_);
    const QSignalBlocker block_mouse(mouse_radio_);
    keyboard_radio_->setChecked(keyboard);
    mouse_radio_->setChecked(!keyboard);
  }
  const bool disabled = state_.Disabled();
  {
    const QSignalBlocker block(disable_key_);
    disable_key_->setChecked(disabled);
  }
  // Disabling the key turns off both ways of choosing a key.
  key_field_->setEnabled(keyboard && !disabled);
  mouse_list_->setEnabled(!keyboard && !disabled);
  const model::KeyCode captured = state_.CapturedKey();
  // The field shows a name only for a captured keyboard key. Mouse codes are shown by the mouse
  // list row instead.
  const bool named = state_.Type() == model::AssignmentType::kKey && captured != model::kNoKey &&
                     !model::MouseRowOf(captured);
  key_field_->setText(
      named ? QString::fromStdString(model::KeyDisplayName(captured, parts_.text, parts_.legends))
            : QString());
  SelectRow(*mouse_list_, state_.MouseRow());
  SelectRow(*media_list_, state_.MediaRow());
  SelectRow(*function_list_, state_.FunctionRow());
  if (page != EditorPage::kMacro) {
    // Leaving the macro page ends a recording.
    macro_page_->SetRecording(false);
  }
  macro_page_->Sync();
  buttons_.at(kApply)->setEnabled(state_.ApplyEnabled());
  // Capture runs only while open, armed and on the single-key page. Leaving the field or switching
  // pages therefore removes it here.
  capture_->SetInstalled(open_ && armed_ && page == EditorPage::kSingleKey);
}

void KeyEditorDialog::ApplyLanguage() {
  // Before set-up the widgets do not exist. OpenFor calls this again on every opening.
  if (!set_up_) {
    return;
  }
  for (const ImageButtonRow& row : kImageButtons) {
    SkinButton* button = buttons_.at(row.control);
    if (!row.caption_key.empty()) {
      button->setText(Text(row.caption_key));
    }
    if (!row.tooltip_key.empty()) {
      button->SetTooltip(Text(row.tooltip_key), true);
    }
  }
  buttons_.at(kApply)->setText(Text("PROFILE_APPLY"));
  disable_key_->setText(Text("KEY_DISABLE"));
  for (const LabelRow& row : kLabels) {
    auto* label = controls_.Get<QLabel>(row.control);
    label->setText(Text(row.text_key));
  }
  macro_page_->ApplyLanguage();
  auto* heading = controls_.Get<QLabel>(kHeading);
  heading->setText(HeadingText());
  setWindowTitle(heading->text());
  auto* hint = controls_.Get<QLabel>(kSingleHint);
  // Appends to the text just set from SINGLE_STATIC, so repeated calls rebuild the hint rather
  // than let it keep growing.
  hint->setText(hint->text() + QLatin1Char(' ') + Text("SINGLE_STATIC_LEAVE"));
  if (parts_.desktop_keeps_super) {
    hint->setText(hint->text() + QLatin1Char(' ') + Text("SINGLE_STATIC_SUPER"));
  }
  FitSingleHint();
  key_field_->setAccessibleName(Text("ACCESS_KEY_FIELD"));
  key_field_->setAccessibleDescription(Text("SINGLE_STATIC_LEAVE"));
  FillLists();
  // The on-screen keyboard button works or says why it cannot.
  SkinButton* osk = buttons_.at(kOnScreenKeys);
  // Counts as installed only when a finder is given and it returns a non-empty program path.
  const bool installed =
      parts_.on_screen_keyboard.find && !parts_.on_screen_keyboard.find().isEmpty();
  osk->setEnabled(installed);
  osk->SetTooltip(Text(installed ? "COMPOSITE_PROMPT_OSK" : "COMPOSITE_OSK_MISSING"), true);
  // FillLists has just cleared the lists' selection, so an open editor selects its rows again.
  if (open_) {
    Sync();
  }
}

// Names the key and the profile its edits go to: several keys and profiles
// look alike in this window.
QString KeyEditorDialog::HeadingText() const {
  const model::EditorTarget& target = state_.Target();
  const QString what =
      target.macro_only
          ? Text("MACRO_EDIT_TISHI")
          : Text("KEY_SETTING_FOR")
                .arg(QString::fromStdString(model::KeyDisplayName(
                    model::RowToKeyCode(target.record), parts_.text, parts_.legends)));
  // With no valid profile the heading names only the key or macro. Profile 0 reads PROFILE_1, and
  // so on.
  if (profile_ < 0 || profile_ >= device::kProfileCount) {
    return what;
  }
  const std::string profile_key = "PROFILE_" + std::to_string(profile_ + 1);
  return Text("EDITOR_HEADING").arg(what, Text(profile_key));
}

// ---- Actions ----

void KeyEditorDialog::Captured(model::KeyCode code) {
  // capture_exit_ sorts each press into leave, first capture or later capture. The state before a
  // first capture is saved, so if the next press means leave, that first capture is taken back.
  // Only Tab with Shift held moves backwards.
  switch (capture_exit_.OnPress(code)) {
    case model::ArmedPress::kLeave:
      if (before_first_) {
        state_ = *before_first_;
        before_first_.reset();
      }
      LeaveKeyField(code != model::kKeyTab ||
                    !QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
      return;
    case model::ArmedPress::kCaptureFirst:
      before_first_ = state_;
      break;
    case model::ArmedPress::kCapture:
      before_first_.reset();
      break;
  }
  state_.Capture(code);
  Sync();
}

// Resets the leave tracking and the saved state, then focuses the field if it can take focus.
void KeyEditorDialog::ArmKeyField() {
  armed_ = true;
  capture_exit_.Reset();
  before_first_.reset();
  if (key_field_->isEnabled() && !key_field_->hasFocus()) {
    key_field_->setFocus(Qt::OtherFocusReason);
  }
}

// Disarming and then Sync removes the capture before focus moves. Focusing the field first makes
// the next or previous child relative to it.
void KeyEditorDialog::LeaveKeyField(bool forward) {
  armed_ = false;
  capture_exit_.Reset();
  Sync();
  if (!key_field_->hasFocus()) {
    key_field_->setFocus(Qt::OtherFocusReason);
  }
  focusNextPrevChild(forward);
}

bool KeyEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  // The user's own moves in and out of the key field arm and disarm it; the
  // window losing the focus for a while does neither.
  if (watched == key_field_ &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // Focus changes for other reasons, such as the window being deactivated, neither arm nor
    // disarm the field.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool by_user = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
    if (by_user && open_) {
      armed_ = event->type() == QEvent::FocusIn;
      capture_exit_.Reset();
      before_first_.reset();
      Sync();
    }
  }
  return SkinnedDialog::eventFilter(watched, event);
}

void KeyEditorDialog::StartOnScreenKeyboard() {
  const OnScreenKeyboard& osk = parts_.on_screen_keyboard;
  // With no program found, nothing happens (ApplyLanguage has already disabled the button). An
  // instance already running is not started again. A missing starter or a failed start brings a
  // warning.
  const QString program = osk.find ? osk.find() : QString();
  if (program.isEmpty() || (osk.running && osk.running(program))) {
    return;
  }
  if (!osk.start || !osk.start(program)) {
    prompter_.Warn(Text("COMPOSITE_OSK_FAILED").toStdString());
  }
}

// Needs a current profile. Macros are stored first, so a choice that names a macro resolves
// against the store's updated list. When the state yields no choice, no assignment is stored, but
// Apply is still disabled.
bool KeyEditorDialog::Apply() {
  const int profile = store_.CurrentProfile();
  if (profile < 0) {
    prompter_.Warn(Text("APPLY_PROMPT").toStdString());
    return false;
  }
  if (!macro_page_->StoreMacros()) {
    return false;
  }
  macros_ = macro_page_->State().Macros();
  const std::optional<model::AssignmentChoice> choice = state_.Choice(macros_);
  if (choice) {
    const model::AssignmentParse parsed =
        model::ChooseAssignment(*choice, state_.Target().record, store_.Macros());
    if (!parsed.ok()) {
      prompter_.Warn(Text("KEY_EDITOR_CANNOT_STORE").toStdString());
      return false;
    }
    store_.Store(profile, state_.Target().record, parsed);
  }
  state_.SetApplyEnabled(false);
  Sync();
  return true;
}

}  // namespace kelvoran::ui
