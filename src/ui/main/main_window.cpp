// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

#include "model/key_buttons.h"
#include "ui/main/key_legend_paint.h"
#include "ui/main/key_tooltip.h"
#include "ui/main/main_controls.h"
#include "ui/skin/focus_order.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_placement.h"

namespace kelvoran::ui {

namespace catalog = skin_catalog;
namespace mc = main_controls;
using main_controls::MainControl;

namespace {

// Decodes the view as UTF-8 with its explicit size, so a view that does not end in a null
// character is read correctly.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The skin names fonts that a Linux desktop rarely has; look alikes first.
void RegisterFontFallbacks() {
  // The function-local static runs its lambda only once per process, so the substitutions are
  // added once however many windows set up.
  static const bool registered = [] {
    const QStringList sans = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")};
    // The caption font tries the sans list in order. The version font tries Verdana first, then
    // the same list.
    QFont::insertSubstitutions(FromView(mc::kCaptionFont), sans);
    QFont::insertSubstitutions(FromView(mc::kVersionFont),
                               QStringList{QStringLiteral("Verdana")} + sans);
    return true;
  }();
  (void)registered;
}

// A picture that buttons' faces are cut out of, as decoded: a window-sized
// surface would cost a copy of it. A missing picture gives the black surface.
QImage FacesPicture(SkinnedDialog& window, std::string_view name) {
  // The picture is null when the skin names no path or when loading fails. Either case falls back
  // to the window's state surface for that name.
  const std::optional<std::filesystem::path> path = window.Layout().PicturePath(name);
  QImage picture = path ? LoadSkinPicture(*path) : QImage();
  if (picture.isNull()) {
    return window.LoadWindowStateSurface(name);
  }
  return std::move(picture).convertToFormat(QImage::Format_RGB32);
}

template <typename Id, size_t N>
bool IsIn(Id id, const std::array<Id, N>& ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// Example: with an available area of 0,0 and 1920x1080 and an 800x600 window, x = 560 and y = 240.
// With a window 2000 wide, (1920-2000)/2 is clamped to 0, so x equals available.left().
QPoint CentredPosition(const QRect& available, const QSize& window) {
  // A window larger than the screen keeps its top-left corner (and its
  // title area) on the screen.
  const int x = available.left() + std::max(0, (available.width() - window.width()) / 2);
  const int y = available.top() + std::max(0, (available.height() - window.height()) / 2);
  return {x, y};
}

// The presenter starts with the window's own lighting panel because the seams are not resolved
// yet. The SetLighting call below points it at the panel actually chosen.
MainWindow::MainWindow(MainWindowParts parts, MainPrompter& prompter, MainWindowSeams seams,
                       QWidget* parent)
    : SkinnedDialog(parts.layout_file, parent),
      parts_(std::move(parts)),
      prompter_(prompter),
      seams_(seams),
      presenter_(*this, prompter, own_lighting_, parts_.texts.text) {
  // A missing lookup reads like a missing language file.
  for (model::TextLookup* lookup : {&parts_.texts.text, &parts_.texts.light, &parts_.texts.mode}) {
    // Every empty lookup is replaced by one that answers kMissingText for each key. Later TextOf
    // calls therefore never meet an empty lookup.
    if (!*lookup) {
      *lookup = [](std::string_view) { return std::string(model::kMissingText); };
    }
  }
  // A null seam means the window's own component. A caller may pass its own instead, and every
  // later use goes through seams_.
  if (seams_.lighting == nullptr) {
    seams_.lighting = &own_lighting_;
  }
  presenter_.SetLighting(*seams_.lighting);
  if (seams_.key_editor == nullptr) {
    seams_.key_editor = &own_key_editor_;
  }
  if (seams_.profile_manager == nullptr) {
    seams_.profile_manager = &own_profile_manager_;
  }
  if (seams_.update == nullptr) {
    seams_.update = &own_update_;
  }
  // Hidden until asked for, and without a taskbar button while hidden.
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  // The presenter's idle signal is passed on as the window's deviceIdle.
  connect(&presenter_, &MainPresenter::idle, this, &MainWindow::deviceIdle);
}

MainWindow::~MainWindow() {
  // Ends the device worker while the window, which its jobs and queued results reach through the
  // presenter, still exists.
  presenter_.Finish();
}

// ---- Set-up ----

bool MainWindow::SetUpForOpening() {
  // The build runs once. If the base set-up fails, set_up_ stays false, so a later call tries
  // again.
  if (set_up_) {
    return true;
  }
  if (!SkinnedDialog::SetUpForOpening()) {
    return false;
  }
  RegisterFontFallbacks();
  // Order matters here. The buttons cut their faces from the loaded surfaces, and ApplyFlip
  // returns early until controls_ is filled. The flip is read before ApplyFlip uses it.
  LoadSurfaces();
  BuildKeyButtons();
  BuildCommandButtons();
  BuildIndicators();
  flip_ = text::ReadFlip(parts_.settings);
  ApplyFlip();
  BuildMenu();
  seams_.lighting->SetUp(*this);
  // The panel's controls are in by now: Tab reads the whole window.
  SetReadingTabOrder(*this);
  // Set before ApplyLanguage, because ApplyLanguage, RefreshProfileDisplay and RefreshKeyButtons
  // all return early while it is false.
  set_up_ = true;
  // Fills every text, the profile display and the key buttons.
  ApplyLanguage(language_slot_);
  // Profile 0 is marked until the presenter shows another.
  ShowActiveProfile(0);
  UpdateControlStates();
  return true;
}

void MainWindow::LoadSurfaces() {
  // Index i of surfaces_ and deferred_surfaces_ both stand for catalog picture i. Each index holds
  // either a loaded image or a deferred load, and an empty entry fills the other vector so the two
  // stay parallel.
  for (size_t i = 0; i < catalog::kMainStatePictures.size(); ++i) {
    const std::string_view name = catalog::kMainStatePictures[i];
    // Only the over and down pictures are deferred. Every other picture is loaded now.
    if (i == catalog::kMainOverSurface || i == catalog::kMainDownSurface) {
      surfaces_.emplace_back();
      deferred_surfaces_.push_back(DeferWindowStateSurface(name));
    } else {
      surfaces_.push_back(LoadWindowStateSurface(name));
      deferred_surfaces_.emplace_back();
    }
  }
  // The second set holds the same pictures; the images share their pixels.
  second_surfaces_ = surfaces_;
}

// Two window-sized surfaces that the first frame does not need.
const QImage& MainWindow::ColourOffSurface() {
  // Loaded on first request and kept afterwards. An image that comes back null is asked for again
  // on the next call.
  if (colour_off_.isNull()) {
    colour_off_ = LoadWindowStateSurface(catalog::kColorOffPicture);
  }
  return colour_off_;
}

const QImage& MainWindow::ColourOnSurface() {
  if (colour_on_.isNull()) {
    colour_on_ = LoadWindowStateSurface(catalog::kColorOnPicture);
  }
  return colour_on_;
}

SkinButton* MainWindow::AddImageButton(std::string_view key, const catalog::FaceOrder& order,
                                       bool* placed) {
  // Parented to the window, so Qt deletes the button with it.
  auto* button = new SkinButton(this);
  button->setObjectName(FromView(key));
  const ControlRect rect = PlaceImageButton(Layout(), key, *button, FacesFrom(surfaces_, order));
  button->SetDeferredFaces(DeferredFacesFrom(deferred_surfaces_, order));
  // A button the skin left at its default position counts as not placed, and UpdateControlStates
  // keeps it disabled.
  if (placed != nullptr) {
    *placed = !rect.AtDefaultPosition();
  }
  return button;
}

SkinButton* MainWindow::AddControl(MainControl control, std::string_view key,
                                   const catalog::FaceOrder& order) {
  // operator[] creates the entry, so adding the same control twice keeps only the later button.
  SkinButton* button = AddImageButton(key, order, &controls_[control].placed);
  controls_[control].button = button;
  return button;
}

SkinButton* MainWindow::AddKeyButton(uint16_t button_id, std::string_view key) {
  SkinButton* button = AddImageButton(key, catalog::kKeyFaces, &key_buttons_[button_id].placed);
  key_buttons_[button_id].button = button;
  connect(button, &QAbstractButton::clicked, this,
          [this, button_id] { KeyButtonClicked(button_id); });
  return button;
}

void MainWindow::BuildKeyButtons() {
  // A skin whose caps of the layout's keys are blank asks for their legends.
  const bool draw_legends = Layout().ScreenValue("LayoutLegends") == "1";
  for (const model::KeyButton& key : model::PaintableButtons()) {
    std::string layout_key;
    // Fn has a fixed layout key. G keys are numbered from 1, so the code kKeyFirstGKey gives G1.
    // Every other key goes by its layout code.
    if (key.button_id == model::kFnButtonId) {
      layout_key = std::string(catalog::kFnKey);
    } else if (model::IsGKey(key.key_code)) {
      layout_key = catalog::GKeyButtonKey(key.key_code - model::kKeyFirstGKey + 1);
    } else {
      layout_key = catalog::KeyButtonKey(model::LayoutCode(key.key_code));
    }
    SkinButton* button = AddKeyButton(key.button_id, layout_key);
    const std::optional<model::KeyLegend> legend = parts_.legends.LegendOf(key.key_code);
    if (draw_legends && legend) {
      // The lambda holds its own copy of the legend, so it does not depend on parts_.legends when
      // it paints.
      button->SetDrawCallback([legend = *legend](SkinButton& drawn, QPainter& painter, bool) {
        PaintKeyLegend(painter, drawn.rect(), drawn.LastFace(), legend);
      });
    }
  }
  // D1..D6 have no place in the picture; they answer only while flip is 1.
  for (uint16_t id : mc::kFlipOneKeys) {
    // Each is hidden and marked as placed, so UpdateControlStates can enable it under flip 1. The
    // first id of kFlipOneKeys gets the name D1, the next D2, and so on.
    auto* button = new SkinButton(this);
    button->setObjectName(QStringLiteral("D%1").arg(id - mc::kFlipOneKeys.front() + 1));
    button->hide();
    key_buttons_[id] = {button, true};
    connect(button, &QAbstractButton::clicked, this, [this, id] { KeyButtonClicked(id); });
  }
}

void MainWindow::BuildCommandButtons() {
  for (const mc::CommandButton& command : mc::kCommandButtons) {
    // A command button takes the faces of the first group whose keys list its layout key. Without
    // such a group it takes the key faces.
    const auto* group = std::find_if(
        catalog::kMainButtonGroups.begin(), catalog::kMainButtonGroups.end(),
        [&](const catalog::ButtonGroup& g) {
          return std::find(g.keys.begin(), g.keys.end(), command.layout_key) != g.keys.end();
        });
    const catalog::FaceOrder order =
        group != catalog::kMainButtonGroups.end() ? group->faces : catalog::kKeyFaces;
    SkinButton* button = AddControl(command.control, command.layout_key, order);
    if (!command.caption_key.empty()) {
      SetCaptionStyle(*button);
    }
  }
  // The profile button shows the profile file's name on its plate.
  SetCaptionStyle(*Control(MainControl::kProfiles));

  const catalog::FaceOrder& selectable = catalog::kMainButtonGroups[0].faces;
  for (size_t n = 0; n < mc::kProfileButtons.size(); ++n) {
    // Each click passes the zero-based index of the profile button, so the first button selects
    // profile 0.
    SkinButton* button = AddControl(mc::kProfileButtons[n], mc::kProfileButtonKeys[n], selectable);
    SetCaptionStyle(*button);
    button->SetChoice(true);
    const int profile = static_cast<int>(n);
    connect(button, &QAbstractButton::clicked, this, [this, profile] { SelectProfile(profile); });
  }
  for (size_t k = 0; k < mc::kReportRateButtons.size(); ++k) {
    AddControl(mc::kReportRateButtons[k], mc::kReportRateKeys[k], selectable)->SetChoice(true);
  }
  // switch_button_ is not entered in controls_, so UpdateControlStates never changes its enabled
  // state.
  switch_button_ = AddImageButton("FUNC_SWITCH", selectable);
  SetCaptionStyle(*switch_button_);
  AddControl(MainControl::kFlipLeft, "FLIP_1", selectable);
  AddControl(MainControl::kFlipRight, "FLIP_2", selectable);
  AddControl(MainControl::kFlipPlate, "FLIP_0", catalog::kMainButtonGroups[1].faces);
  AddControl(MainControl::kLink, "TALVIC_LINK", catalog::kMainButtonGroups[4].faces);
  SkinButton* version =
      AddControl(MainControl::kVersion, "TALVIC_VER", catalog::kMainButtonGroups[5].faces);
  ButtonTextStyle version_style;
  version_style.draw_text = true;
  version_style.points = mc::kVersionPoints;
  version_style.face_name = FromView(mc::kVersionFont);
  version_style.colors = {Qt::white, Qt::white, Qt::white, Qt::white, Qt::white};
  version->SetTextStyle(version_style);
  // The version plate starts with no text.
  version->setText(QString());
  const catalog::FaceOrder& lock_faces = catalog::kMainButtonGroups[6].faces;
  for (size_t i = 0; i < mc::kLockIndicators.size(); ++i) {
    AddControl(mc::kLockIndicators[i], catalog::kMainLockKeys[i], lock_faces);
  }
  const catalog::FaceOrder& page_faces = catalog::kMainButtonGroups[2].faces;
  for (size_t i = 0; i < mc::kPageButtons.size(); ++i) {
    SkinButton* page = AddControl(mc::kPageButtons[i], mc::kPageButtonKeys[i], page_faces);
    // Every page button opens the same web address, and nothing happens when no open_link callback
    // is given.
    connect(page, &QAbstractButton::clicked, this, [this] {
      if (parts_.open_link) {
        parts_.open_link(parts_.web_address);
      }
    });
  }
  // The arrows' faces are cut out of their picture, which is not kept: it is
  // as large as the window and mostly empty.
  const QImage arrows = FacesPicture(*this, catalog::kArrowPicture);
  // Index 0 is the left arrow and steps back one profile. Index 1 is the right arrow and steps
  // forward.
  for (size_t i = 0; i < arrow_buttons_.size(); ++i) {
    auto* arrow = new SkinButton(this);
    arrow->setObjectName(FromView(catalog::kArrowButtonKeys[i]));
    PlaceArrowButton(Layout(), catalog::kArrowButtonKeys[i], i == 0 ? "LEFT" : "RIGHT", *arrow,
                     arrows);
    // They flank the profile button: a step to the profile before or after.
    const int step = i == 0 ? -1 : 1;
    connect(arrow, &QAbstractButton::clicked, this, [this, step] { StepProfile(step); });
    arrow_buttons_[i] = arrow;
  }

  const auto on_click = [this](MainControl control, auto action) {
    // Connects the clicked signal of the control found by Control() to the given action.
    connect(Control(control), &QAbstractButton::clicked, this, action);
  };
  on_click(MainControl::kOk, [this] { SendCommand(WindowCommand::kOk); });
  on_click(MainControl::kCancel, [this] { SendCommand(WindowCommand::kCancel); });
  on_click(MainControl::kClose, [this] { SendCommand(WindowCommand::kClose); });
  on_click(MainControl::kMinimize, [this] { SendCommand(WindowCommand::kMinimize); });
  on_click(MainControl::kApply, [this] { ApplyChanges(); });
  on_click(MainControl::kDefault, [this] { RestoreDefaults(); });
  on_click(MainControl::kProfiles, [this] { seams_.profile_manager->Open(); });
  // The macro button opens the key editor as the last G key does.
  on_click(MainControl::kMacro, [this] { seams_.key_editor->Open(model::kGKeyButtonIds.back()); });
  on_click(MainControl::kHelp, [this] {
    if (parts_.open_help) {
      parts_.open_help();
    }
  });
  on_click(MainControl::kLink, [this] {
    if (parts_.open_link) {
      parts_.open_link(parts_.web_address);
    }
  });
  on_click(MainControl::kMenu, [this] {
    // Opened from the keyboard, the menu drops from its button.
    SkinButton* menu = Control(MainControl::kMenu);
    // Opened from the keyboard, the menu appears under the button's bottom-left corner. Opened
    // from the mouse, it appears at the pointer.
    button_menu_->popup(menu->hasFocus() ? menu->mapToGlobal(QPoint(0, menu->height()))
                                         : QCursor::pos());
  });
  on_click(MainControl::kFlipLeft, [this] { ToggleFlip(); });
  on_click(MainControl::kFlipRight, [this] { ToggleFlip(); });
}

void MainWindow::BuildIndicators() {
  busy_picture_ = new QLabel(this);
  busy_picture_->setObjectName(QStringLiteral("CONTROL_JDTStatic"));
  PlaceControl(Layout(), "CONTROL_JDTStatic", *busy_picture_);
  std::vector<QImage> frames;
  // Frames are numbered from 1 to kBusyFrameCount. A missing frame is kept as a null image so the
  // frames after it keep their places.
  for (int frame = 1; frame <= catalog::kBusyFrameCount; ++frame) {
    const std::optional<std::filesystem::path> path =
        Layout().PicturePath(catalog::BusyFrameBitmap(frame));
    frames.push_back(path ? LoadSkinPicture(*path) : QImage());
  }
  busy_ = std::make_unique<BusyIndicator>(*busy_picture_, std::move(frames));
}

void MainWindow::BuildMenu() {
  button_menu_ = new QMenu(this);
  button_menu_->setObjectName(QStringLiteral("button_menu"));
  // The entries start without text and carry their WindowCommand as data. The aboutToShow handler
  // below fills in their texts.
  restore_action_ = button_menu_->addAction(QString());
  restore_action_->setData(QVariant::fromValue(WindowCommand::kRestore));
  backup_action_ = button_menu_->addAction(QString());
  backup_action_->setData(QVariant::fromValue(WindowCommand::kBackup));
  QAction* update = button_menu_->addAction(QString());
  update->setData(QVariant::fromValue(WindowCommand::kUpdate));
  BuildUndoEntries();
  connect(restore_action_, &QAction::triggered, this, [this] { Restore(); });
  connect(backup_action_, &QAction::triggered, this, [this] { Backup(); });
  connect(update, &QAction::triggered, this, [this] { RunCommand(WindowCommand::kUpdate); });
  // The texts are read afresh each time the menu opens.
  connect(button_menu_, &QMenu::aboutToShow, this, [this, update] {
    restore_action_->setText(TextOf(parts_.texts.text, mc::kRestoreMenuText));
    backup_action_->setText(TextOf(parts_.texts.text, mc::kBackupMenuText));
    update->setText(TextOf(parts_.texts.text, "MENU_UPDATE"));
  });
}

void MainWindow::BuildUndoEntries() {
  // The keys are shortcuts of the window, so they work while the menu is
  // closed; the entries only show them.
  undo_action_ = button_menu_->addAction(QString());
  undo_action_->setObjectName(QStringLiteral("undo_action"));
  redo_action_ = button_menu_->addAction(QString());
  redo_action_->setObjectName(QStringLiteral("redo_action"));
  button_menu_->setToolTipsVisible(true);
  connect(undo_action_, &QAction::triggered, this, [this] { UndoEdit(); });
  connect(redo_action_, &QAction::triggered, this, [this] { RedoEdit(); });
  // Ctrl+Z undoes. Ctrl+Shift+Z and Ctrl+Y both redo, but the redo entry shows only Ctrl+Shift+Z.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this,
          [this] { UndoEdit(); });
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { RedoEdit(); });
  }
  // A second aboutToShow connection. Both handlers run each time the menu opens.
  connect(button_menu_, &QMenu::aboutToShow, this, [this] {
    const auto show = [this](QAction* action, const std::string& step, std::string_view named,
                             std::string_view unnamed, std::string_view none, const QString& keys) {
      // With no step name, the entry is disabled, shows the unnamed text and explains itself in
      // its tooltip. With a name, %1 in the named text becomes that name. The tab puts the
      // shortcut in its own column.
      const QString name = QString::fromStdString(step);
      action->setEnabled(!step.empty());
      action->setText((step.empty() ? TextFor(unnamed) : TextFor(named).replace("%1", name)) +
                      QLatin1Char('\t') + keys);
      action->setToolTip(step.empty() ? TextFor(none) : QString());
    };
    show(undo_action_, Store().UndoName(), "HISTORY_UNDO", "HISTORY_UNDO_EMPTY",
         "HISTORY_NOTHING_TO_UNDO", QKeySequence(Qt::CTRL | Qt::Key_Z).toString());
    show(redo_action_, Store().RedoName(), "HISTORY_REDO", "HISTORY_REDO_EMPTY",
         "HISTORY_NOTHING_TO_REDO", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toString());
  });
}

void MainWindow::UndoEdit() {
  // The buttons are repainted only when the store reports that a step was undone. A redo is
  // handled the same way.
  if (Store().Undo()) {
    RefreshKeyButtons();
    RefreshGKeyButtons();
  }
}

void MainWindow::RedoEdit() {
  if (Store().Redo()) {
    RefreshKeyButtons();
    RefreshGKeyButtons();
  }
}

void MainWindow::AddMenu(QMenu* submenu) {
  // A null submenu, or a call before BuildMenu, does nothing.
  if (button_menu_ == nullptr || submenu == nullptr) {
    return;
  }
  // The first submenu is set apart from the entries above it.
  const QList<QAction*> actions = button_menu_->actions();
  // A separator is added only while none exists. The first submenu gets one, and later submenus
  // join it below.
  if (std::none_of(actions.begin(), actions.end(),
                   [](const QAction* action) { return action->isSeparator(); })) {
    button_menu_->addSeparator();
  }
  button_menu_->addMenu(submenu);
}

void MainWindow::SetCaptionStyle(SkinButton& button) {
  ButtonTextStyle style;
  style.draw_text = true;
  style.points = mc::kCaptionPoints;
  style.face_name = FromView(mc::kCaptionFont);
  // A disabled plate dims its caption so it reads as unavailable.
  style.colors = {Qt::white, Qt::white, Qt::white, QColor(0x70, 0x74, 0x7c), Qt::white};
  button.SetTextStyle(style);
}

SkinButton* MainWindow::KeyButton(uint16_t button_id) {
  const auto found = key_buttons_.find(button_id);
  // An unknown id gives nullptr, as do Control and ReportRateButton.
  return found == key_buttons_.end() ? nullptr : found->second.button;
}

SkinButton* MainWindow::KeyButtonOf(model::KeyCode code) {
  const std::optional<model::KeyButton> key = model::FindKeyButtonOfKey(code);
  return key ? KeyButton(key->button_id) : nullptr;
}

SkinButton* MainWindow::Control(MainControl control) const {
  const auto found = controls_.find(control);
  return found == controls_.end() ? nullptr : found->second.button;
}

SkinButton* MainWindow::ReportRateButton(size_t rate) {
  // The rate is a zero-based index. An out-of-range rate gives nullptr.
  return rate < mc::kReportRateButtons.size() ? Control(mc::kReportRateButtons[rate]) : nullptr;
}

// ---- Texts ----

void MainWindow::ApplyLanguage(int slot) {
  // The slot is stored even before set-up, so SetUpForOpening applies it. The editors and the
  // title follow at once, while the rest waits for the buttons to exist.
  language_slot_ = slot;
  seams_.key_editor->ApplyLanguage(slot);
  seams_.profile_manager->ApplyLanguage(slot);
  const model::TextLookup& text = parts_.texts.text;
  setWindowTitle(TextOf(text, "MAIN_CAPTION"));
  if (!set_up_) {
    return;
  }
  for (const mc::CommandButton& command : mc::kCommandButtons) {
    SkinButton* button = Control(command.control);
    if (!command.caption_key.empty()) {
      button->setText(TextOf(text, command.caption_key));
    }
    if (!command.tooltip_key.empty()) {
      button->SetTooltip(TextOf(text, command.tooltip_key), true);
    }
  }
  for (size_t n = 0; n < mc::kProfileButtons.size(); ++n) {
    Control(mc::kProfileButtons[n])->setText(TextOf(text, mc::kProfileButtonTexts[n]));
  }
  Control(MainControl::kLink)->SetTooltip(parts_.web_address, true);
  for (size_t k = 0; k < mc::kReportRateButtons.size(); ++k) {
    // The accessible name numbers the rates from 1, so the first button gets arg(1).
    Control(mc::kReportRateButtons[k])
        ->setAccessibleName(TextOf(text, "ACCESS_REPORT_RATE").arg(k + 1));
  }
  arrow_buttons_[0]->SetTooltip(TextOf(text, "PROFILE_PREVIOUS_TIP"), true);
  arrow_buttons_[1]->SetTooltip(TextOf(text, "PROFILE_NEXT_TIP"), true);
  RefreshProfileDisplay();
  // Every key's name is in the language: all are made again.
  shown_keys_.reset();
  RefreshKeyButtons();
  ApplyFlip();
  seams_.lighting->ApplyLanguage(slot);
}

void MainWindow::RefreshProfileDisplay() {
  if (!set_up_) {
    return;
  }
  SkinButton* button = Control(MainControl::kProfiles);
  // The keyboard's profile as its own button names it; the working file's
  // name means nothing to a person.
  const int profile = presenter_.Store().KnownCurrentProfile();
  // A profile outside the profile buttons' range, such as a negative one, shows the default
  // profile name.
  const bool known = profile >= 0 && profile < static_cast<int>(mc::kProfileButtonTexts.size());
  const QString caption =
      known ? TextOf(parts_.texts.text, mc::kProfileButtonTexts[static_cast<size_t>(profile)])
            : TextOf(parts_.texts.text, "DEFAULT_PROFILE_NAME");
  button->setText(caption);
  // The tooltip is the PROFILE_TIP text followed directly by the caption.
  button->SetTooltip(TextOf(parts_.texts.text, "PROFILE_TIP") + caption, true);
}

// ---- Key buttons ----

void MainWindow::RefreshKeyButtons() {
  if (!set_up_) {
    return;
  }
  // A copy taken under the store lock, which no transfer holds: safe while
  // the worker writes.
  const int profile = DisplayedProfile();
  const model::ProfileAssignments records = presenter_.Store().Assignments(profile);
  const bool plays_macro =
      std::any_of(records.begin(), records.end(), [](const model::KeyAssignment& record) {
        return record.type == model::AssignmentType::kPlayMacro;
      });
  // Copied only when a key plays one: a hundred names cost more than the rest.
  std::vector<MacroLabel> macros =
      plays_macro ? presenter_.Store().MacroLabels() : std::vector<MacroLabel>();
  // A name is made again only when what it says may have changed: making
  // them all costs more than an edit's whole repaint.
  const bool rename_all = !shown_keys_ || shown_keys_->profile != profile ||
                          !SameMacroLabels(shown_keys_->macros, macros);
  for (const model::KeyButton& key : model::PaintableButtons()) {
    // A button without an assignment record is skipped and keeps whatever it showed.
    const std::optional<uint16_t> record = RecordOfButton(key.button_id);
    if (!record) {
      continue;
    }
    SkinButton* button = KeyButton(key.button_id);
    const model::KeyAssignment& assignment = records[*record];
    // The lighting panel clears the marks while it paints: the button's own
    // state is compared, not the last one shown.
    const bool active = assignment.type != model::AssignmentType::kDefault;
    // SetActive is called only on a change.
    if (button->IsActive() != active) {
      button->SetActive(active);
    }
    if (rename_all || shown_keys_->records[*record] != assignment) {
      NameKeyButton(*button, key.button_id, assignment, macros);
    }
  }
  // The snapshot is kept for the next comparison. The macros are moved into it, not copied.
  shown_keys_ = ShownKeys{profile, records, std::move(macros)};
  // Enabled states are worked out again, for example Apply following ApplyPending.
  UpdateControlStates();
}

bool MainWindow::SameMacroLabels(const std::vector<MacroLabel>& a,
                                 const std::vector<MacroLabel>& b) {
  // Passing both ranges makes lists of different lengths unequal. Order counts, and the fields
  // compared are the id, name and cycles.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const MacroLabel& x, const MacroLabel& y) {
                      return x.id == y.id && x.name == y.name && x.cycles == y.cycles;
                    });
}

void MainWindow::NameKeyButton(SkinButton& button, uint16_t button_id,
                               const model::KeyAssignment& assignment,
                               const std::vector<MacroLabel>& macros) {
  // Made when shown: a hundred texts at every repaint cost more than the
  // few a pointer ever rests on.
  button.SetTooltipSource([this, button_id] { return KeyTooltipText(button_id); });
  button.setAccessibleName(QString::fromStdString(
      AccessibleKeyName(button_id, assignment, macros, parts_.texts.text, parts_.legends)));
}

QString MainWindow::KeyTooltipText(uint16_t button_id) {
  const std::optional<uint16_t> record = RecordOfButton(button_id);
  if (!record) {
    return {};
  }
  StoreAccess& store = presenter_.Store();
  // Each call copies the current profile's assignments, and copies the macro labels only for a key
  // that plays a macro.
  const model::KeyAssignment assignment = store.Assignments(DisplayedProfile())[*record];
  const std::vector<MacroLabel> macros = assignment.type == model::AssignmentType::kPlayMacro
                                             ? store.MacroLabels()
                                             : std::vector<MacroLabel>();
  return QString::fromStdString(
      FormatKeyTooltip(button_id, assignment, macros, parts_.texts.text, parts_.legends).text);
}

void MainWindow::RefreshGKeyButtons() {
  if (!set_up_) {
    return;
  }
  const model::ProfileAssignments records = presenter_.Store().Assignments(DisplayedProfile());
  for (size_t g = 0; g < model::kGKeyButtonIds.size(); ++g) {
    // The G records are contiguous: the g-th id in kGKeyButtonIds uses record kFirstGKeyRecord +
    // g.
    const model::KeyAssignment& record = records[model::kFirstGKeyRecord + g];
    SkinButton* button = KeyButton(model::kGKeyButtonIds[g]);
    const bool active = record.type != model::AssignmentType::kDefault;
    if (button->IsActive() != active) {
      button->SetActive(active);  // each mark set again would repaint its key
    }
  }
}

void MainWindow::KeyButtonClicked(uint16_t id) {
  // While device work runs, a key click does nothing.
  if (presenter_.Busy()) {
    return;
  }
  const bool g_key = IsIn(id, model::kGKeyButtonIds);
  // With the lighting panel on, any key but a G key is painted instead of edited, Fn included.
  // With it off, Fn opens nothing.
  if (!g_key && seams_.lighting->IsOn()) {
    seams_.lighting->PaintKey(id);
    return;
  }
  if (id == model::kFnButtonId) {
    return;
  }
  seams_.key_editor->Open(id);
}

void MainWindow::StepProfile(int step) {
  if (presenter_.Busy()) {
    return;
  }
  const int count = static_cast<int>(mc::kProfileButtons.size());
  // The outer "+ count" corrects C++'s negative remainder. With 3 profiles, stepping -1 from
  // profile 0 gives (-1 % 3 + 3) % 3 = 2, and stepping +1 from 2 gives 0.
  SelectProfile(((ShownProfile() + step) % count + count) % count);
}

// ---- Flip ----

void MainWindow::ToggleFlip() {
  // Toggles between 0 and 1, so flip_ must already be one of the two.
  flip_ = 1 - flip_;
  // The setting is a convenience; the flip works without it.
  (void)text::WriteFlip(parts_.settings, flip_ == 1);
  ApplyFlip();
}

void MainWindow::ApplyFlip() {
  // Before the buttons are built there is nothing to show. SetUpForOpening calls it again once
  // they are.
  if (controls_.empty()) {
    return;
  }
  UpdateControlStates();
  const QString tip = TextOf(parts_.texts.text, flip_ == 0 ? "FLIP_TIP_0" : "FLIP_TIP_1");
  for (MainControl flip : {MainControl::kFlipLeft, MainControl::kFlipRight}) {
    Control(flip)->SetTooltip(tip, true);
  }
  // The plate shows the first picture set for flip 0, the second for flip 1.
  const std::vector<QImage>& set = flip_ == 0 ? surfaces_ : second_surfaces_;
  Control(MainControl::kFlipPlate)
      ->SetStateSurfaces(FacesFrom(set, catalog::kMainButtonGroups[1].faces));
}

// ---- Enabled states ----

void MainWindow::UpdateControlStates() {
  if (controls_.empty()) {
    return;
  }
  const bool idle = !presenter_.Busy();
  // A button the skin did not place stays off.
  auto enable = [](const auto& buttons, const auto& key, bool enabled) {
    // A key that is not in the map is ignored. A button the skin did not place stays disabled even
    // when asked to enable.
    if (const auto found = buttons.find(key); found != buttons.end()) {
      found->second.button->setEnabled(enabled && found->second.placed);
    }
  };
  auto set_key = [&](uint16_t id, bool enabled) { enable(key_buttons_, id, enabled); };
  auto set = [&](MainControl control, bool enabled) { enable(controls_, control, enabled); };
  // F1..F4 stay usable whatever the flip: the picture has no place for the
  // D keys that would take their place (the flip buttons say so).
  for (const model::KeyButton& key : model::PaintableButtons()) {
    set_key(key.button_id, idle);
  }
  for (uint16_t id : mc::kFlipOneKeys) {
    // The D keys answer only while idle and while flip is 1.
    set_key(id, idle && flip_ == 1);
  }
  for (MainControl profile : mc::kProfileButtons) {
    set(profile, idle);
  }
  for (SkinButton* arrow : arrow_buttons_) {
    if (arrow != nullptr) {
      arrow->setEnabled(idle);
    }
  }
  for (MainControl control :
       {MainControl::kDefault, MainControl::kProfiles, MainControl::kMacro, MainControl::kMenu}) {
    set(control, idle);
  }
  set(MainControl::kApply, idle && presenter_.ApplyPending());
  // These window commands and links stay usable even while device work runs.
  for (MainControl control :
       {MainControl::kOk, MainControl::kCancel, MainControl::kHelp, MainControl::kClose,
        MainControl::kMinimize, MainControl::kLink, MainControl::kFlipLeft, MainControl::kFlipRight,
        MainControl::kMakerPage, MainControl::kSocialPage, MainControl::kMessagePage}) {
    set(control, true);
  }
  // Pictures only.
  for (MainControl indicator : mc::kLockIndicators) {
    set(indicator, false);
  }
  set(MainControl::kVersion, false);
  set(MainControl::kFlipPlate, false);
}

void MainWindow::ShowApplyPending() {
  // Called off the window thread, it queues the update onto the window thread instead of touching
  // widgets directly.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this] { UpdateControlStates(); }, Qt::QueuedConnection);
    return;
  }
  UpdateControlStates();
}

void MainWindow::ShowDeviceBusy(bool busy) {
  // busy_ is null until BuildIndicators runs. The control states and the lighting panel are still
  // updated.
  if (busy_ != nullptr) {
    if (busy) {
      busy_->Start();
    } else {
      busy_->Stop();
    }
  }
  UpdateControlStates();
  seams_.lighting->SetInteractive(!busy);
}

void MainWindow::ShowActiveProfile(int profile) {
  // The button at index `profile` is marked and every other one is cleared. An out-of-range
  // profile clears all of them, and buttons not yet built are skipped.
  for (size_t n = 0; n < mc::kProfileButtons.size(); ++n) {
    if (SkinButton* button = Control(mc::kProfileButtons[n])) {
      button->SetActive(static_cast<int>(n) == profile);
    }
  }
}

// ---- Commands and windows ----

void MainWindow::RunCommand(WindowCommand command) {
  // Restore, backup and update are handled here. Every other command goes to SendCommand.
  switch (command) {
    case WindowCommand::kRestore:
      Restore();
      break;
    case WindowCommand::kBackup:
      Backup();
      break;
    case WindowCommand::kUpdate:
      seams_.update->OpenModal();
      break;
    default:
      SendCommand(command);
      break;
  }
}

void MainWindow::SendCommand(WindowCommand command) {
  // When a command sink is set, it gets every command. Without one, only OK, Cancel and Close hide
  // the window, and the rest are dropped.
  if (command_sink_) {
    command_sink_(command);
  } else if (command == WindowCommand::kOk || command == WindowCommand::kCancel ||
             command == WindowCommand::kClose) {
    HideToTray();
  }
}

void MainWindow::CloseEditors() {
  seams_.key_editor->CloseIfOpen();
  seams_.profile_manager->CloseIfOpen();
  // The window is activated only if shown, so closing the editors never brings a hidden window
  // forward.
  if (isVisible()) {
    activateWindow();
  }
}

void MainWindow::ShowNormally() {
  if (!set_up_) {
    PrepareToOpen();
  }
  // Read before setWindowFlags, which hides a shown widget in Qt, so the check sees the true
  // state.
  const bool opening = !isVisible();
  // The Window type gives the shown window its taskbar button.
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  if (opening) {
    // Opened from the tray: where the user is looking, not where it was last.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // When no screen is under the pointer, the primary screen is used. With neither, the window
    // keeps its position.
    if (screen == nullptr) {
      screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
      move(CentredPosition(screen->availableGeometry(), size()));
    }
  }
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::HideToTray() {
  // Only the key editor is closed here. The profile manager stays as it is.
  seams_.key_editor->CloseIfOpen();
  hide();
  // Switched back to Tool only after hiding, so the hidden window has no taskbar button.
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
}

void MainWindow::done(int /*result*/) {
  // Routes QDialog's accept and reject through Cancel, so the result code never ends the dialog.
  SendCommand(WindowCommand::kCancel);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing only hides: the program stays in the tray until told to exit.
  event->ignore();
  SendCommand(WindowCommand::kCancel);
}

namespace {

// Enter never presses OK; Esc hides as Cancel does, as in other tray programs.
bool IsSwallowedKey(int key) {
  // Swallowed on both press and release, so no default button is pressed by Enter.
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

std::optional<model::FocusDirection> ArrowDirection(int key) {
  switch (key) {
    case Qt::Key_Left:
      return model::FocusDirection::kLeft;
    case Qt::Key_Right:
      return model::FocusDirection::kRight;
    case Qt::Key_Up:
      return model::FocusDirection::kUp;
    case Qt::Key_Down:
      return model::FocusDirection::kDown;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Only a SkinButton with focus moves among the keys, and the candidates are the key buttons alone.
// True is returned even when no next key is found, so the arrow is used up.
bool MainWindow::MoveAmongKeys(model::FocusDirection direction) {
  const QWidget* from = focusWidget();
  if (qobject_cast<const SkinButton*>(from) == nullptr) {
    return false;
  }
  std::vector<QWidget*> keys;
  keys.reserve(key_buttons_.size());
  for (const auto& [id, placed] : key_buttons_) {
    keys.push_back(placed.button);
  }
  if (QWidget* next = NearestControl(*this, *from, keys, direction)) {
    next->setFocus(Qt::TabFocusReason);
  }
  return true;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // An arrow that MoveAmongKeys does not take falls through to the checks below and then to the
  // base class.
  if (const std::optional<model::FocusDirection> arrow = ArrowDirection(event->key());
      arrow && MoveAmongKeys(*arrow)) {
    event->accept();
    return;
  }
  if (IsSwallowedKey(event->key())) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    // Escape goes through Cancel, which hides the window when no sink is set.
    SendCommand(WindowCommand::kCancel);
    return;
  }
  if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_Help) {
    event->accept();
    if (parts_.open_help) {
      parts_.open_help();
    }
    return;
  }
  SkinnedDialog::keyPressEvent(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
  if (IsSwallowedKey(event->key())) {
    event->accept();
    return;
  }
  SkinnedDialog::keyReleaseEvent(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  // The frameless window has no system menu; its surface offers the about item.
  QMenu menu(this);
  QAction* about = menu.addAction(TextOf(parts_.texts.text, "MENU_22"));
  // exec returns the chosen action, or null when the menu is dismissed, so only a choice of the
  // item sends kAbout.
  if (menu.exec(event->globalPos()) == about) {
    SendCommand(WindowCommand::kAbout);
  }
}

}  // namespace kelvoran::ui
