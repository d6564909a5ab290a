// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the keyboard picture with one image button per key, the
// profile, defaults, Apply, OK and Cancel buttons, the button menu (backup and
// restore), flip, the busy indicator and the lighting panel's place.
//
// The window builds its controls from the skin tables, sets their texts,
// paints them and enables or disables them; every flow that talks to the
// keyboard or the store belongs to its presenter (main_presenter.h, which
// also holds the map of threads and locks). Window thread only, except
// ShowApplyPending.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/focus_geometry.h"
#include "text/settings_store.h"
#include "ui/main/busy_indicator.h"
#include "ui/main/editor_seams.h"
#include "ui/main/lighting_panel.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_presenter.h"
#include "ui/main/main_prompter.h"
#include "ui/main/main_texts.h"
#include "ui/main/store_access.h"
#include "ui/main/window_command.h"
#include "ui/main/window_services.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skinned_dialog.h"

class QLabel;
class QMenu;
class QPushButton;

namespace kelvoran::ui {

struct MainWindowParts {
  std::filesystem::path layout_file;  // Skins/Main.ini
  MainTexts texts;
  // The key caps and names of the desktop's keyboard layout.
  model::KeyLegends legends = model::KeyLegends::UsEnglish();
  // The application's settings ("Flip" of section "PROFILES").
  text::SettingsStore settings;
  // The link button's address (its tooltip too).
  QString web_address;
  // Opens a web address; the result is not looked at.
  std::function<void(const QString& address)> open_link;
  // Opens the help page.
  std::function<void()> open_help;
};

// What the window's windows do: the seams later windows fill.
struct MainWindowSeams {
  LightingPanel* lighting = nullptr;
  KeyEditorLauncher* key_editor = nullptr;
  ProfileManagerLauncher* profile_manager = nullptr;
  UpdateLauncher* update = nullptr;
};

// Where a window of `window` size sits centred in `available` (a screen's
// free area); its top-left corner stays inside even when it does not fit.
QPoint CentredPosition(const QRect& available, const QSize& window);

class MainWindow : public SkinnedDialog,
                   public WindowServices,
                   private LightingPanelHost,
                   private MainView {
  Q_OBJECT

 public:
  // Window commands handed on to the application (OK, Cancel, minimise,
  // close, about).
  using CommandSink = std::function<void(WindowCommand command)>;

  // Seams left null get stand-ins that open nothing.
  MainWindow(MainWindowParts parts, MainPrompter& prompter, MainWindowSeams seams,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // The keyboard and the store; either may stay null (then nothing is sent
  // and every key shows its default). Set before the first device operation.
  void SetDevice(model::KeyboardAccess* keyboard, StoreAccess* store) {
    presenter_.SetDevice(keyboard, store);
  }
  void SetCommandSink(CommandSink sink) { command_sink_ = std::move(sink); }

  // The device flows (main_presenter.h has their contracts).
  MainPresenter& Presenter() { return presenter_; }

  // ---- Operations ----
  // A key, G-key, Fn or D button: paint while the lighting panel is on,
  // otherwise open the key editor (Fn opens nothing).
  void KeyButtonClicked(uint16_t id);
  void SelectProfile(int profile) { presenter_.SelectProfile(profile); }
  // The profile arrows: the shown profile's neighbour, round the three.
  void StepProfile(int step);
  void RestoreDefaults() { presenter_.RestoreDefaults(); }
  bool ApplyChanges() { return presenter_.ApplyChanges(); }
  void Backup() { presenter_.Backup(); }
  void Restore() { presenter_.Restore(); }
  void ToggleFlip();
  // Ctrl+Z, Ctrl+Shift+Z / Ctrl+Y and the button menu: a step of the store's
  // history back or forward; the key buttons and Apply follow.
  void UndoEdit();
  void RedoEdit();
  // Menu and window commands: restore, backup and the update launcher are
  // the window's own; the others go to the command sink.
  void RunCommand(WindowCommand command);

  // ---- Refreshes ----
  void RefreshProfileDisplay() override;
  void RefreshKeyButtons() override;
  // Marks the G keys that carry an assignment in the current profile.
  void RefreshGKeyButtons() override;

  // ---- The keyboard's side ----
  // It arrived: reload the store, then show its state (in that order).
  void ReloadFromDevice() { presenter_.ReloadFromDevice(); }
  void ShowKeyboardState() override { presenter_.ShowKeyboardState(); }
  // It changed its lighting or active profile by itself.
  void ReloadLighting() override { presenter_.ReloadLighting(); }
  // It returned to its factory settings: reset every profile's assignments,
  // follow its active profile, re-read the lighting.
  void OnKeyboardReset() { presenter_.OnKeyboardReset(); }

  // Closes the key editor and the profile manager without applying and
  // gives the focus back to this window.
  void CloseEditors();
  // Records pending changes in the store; Apply follows its report.
  void SetApplyEnabled(bool enabled) { presenter_.SetApplyPending(enabled); }
  // The store's report that its pending flag changed (any thread): Apply
  // shows the flag again.
  void ShowApplyPending();
  bool ApplyPending() const { return presenter_.ApplyPending(); }
  // Saves pending edits to the working file, marked as not on the keyboard,
  // so the next start takes them back. True when nothing is pending or they
  // were saved; `error` gets the reason otherwise.
  bool KeepUnappliedEdits(std::string& error) { return presenter_.Store().KeepEdits(error); }
  void ApplyLanguage(int slot);

  // Shows the window normally, with a taskbar button, in front; a hidden
  // window opens centred on the screen under the mouse.
  void ShowNormally();
  // Hides it without a taskbar button.
  void HideToTray();

  // Runs `callback` on the window thread once no device work is pending
  // (at once when none is).
  void WhenDeviceIdle(std::function<void()> callback) { presenter_.WhenIdle(std::move(callback)); }
  bool DeviceBusy() const override { return presenter_.Busy(); }
  // Set once the device worker is being finished: waits on the worker for
  // this window give up then.
  std::stop_token DeviceStopToken() const { return presenter_.StopToken(); }
  // Ends the device worker after the work already queued; for the exit.
  void FinishDeviceWork() { presenter_.Finish(); }

  // The language text of `key` ("#Error" when missing).
  QString TextFor(std::string_view key) const override { return TextOf(parts_.texts.text, key); }

  // The rest of what the windows it opens use (window_services.h).
  QWidget* DialogParent() override { return this; }
  model::Prompter& Prompter() override { return prompter_; }
  StoreAccess& Store() override { return presenter_.Store(); }
  void RunStoreJob(std::function<void(StoreAccess& store)> work,
                   std::function<void()> done) override {
    presenter_.RunStoreJob(std::move(work), std::move(done));
  }
  void RunDeviceJob(DeviceJob job, std::function<void()> done) override {
    presenter_.RunDeviceJob(std::move(job), std::move(done));
  }

  // Appends a submenu to the button menu (after backup and restore).
  void AddMenu(QMenu* submenu);

  // ---- State, for the application and tests ----
  int Flip() const { return flip_; }
  int ShownProfile() const { return presenter_.Lighting().profile; }
  const model::LightingState& LightingStateShown() const { return presenter_.Lighting(); }
  // The profile whose assignments the key buttons show.
  int DisplayedProfile() const { return presenter_.DisplayedProfile(); }
  SkinButton* Control(main_controls::MainControl control) const;
  // A key button by its id in the key table (model/key_buttons.h), D1..D6
  // included; null for any other id.
  SkinButton* KeyButton(uint16_t button_id) override;
  // The key button that stands for `code`; null when none does.
  SkinButton* KeyButtonOf(model::KeyCode code);
  // The profile arrows, left then right.
  SkinButton* ArrowButton(size_t index) const { return arrow_buttons_.at(index); }
  QLabel* BusyPicture() const { return busy_picture_; }
  const BusyIndicator* Busy() const { return busy_.get(); }
  QMenu* ButtonMenu() const override { return button_menu_; }

 signals:
  // No device work is pending any more.
  void deviceIdle();

 protected:
  bool SetUpForOpening() override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Enter, Esc and the close box never end this window: it only hides.
  void done(int result) override;

 private:
  // LightingPanelHost.
  SkinnedDialog& Window() override { return *this; }
  const QImage& ColourOffSurface() override;
  const QImage& ColourOnSurface() override;
  SkinButton* SwitchButton() override { return switch_button_; }
  SkinButton* ReportRateButton(size_t rate) override;
  model::LightingState& Lighting() override { return presenter_.Lighting(); }
  const MainTexts& Texts() const override { return parts_.texts; }
  void ActivateCurrentProfile(std::function<void(bool activated)> done) override {
    presenter_.ActivateCurrentProfile(std::move(done));
  }
  bool DeviceIdle() const override { return !presenter_.Busy(); }

  // MainView.
  void ShowActiveProfile(int profile) override;
  void ShowDeviceBusy(bool busy) override;

  // A key button's tooltip as the store holds its key now.
  QString KeyTooltipText(uint16_t button_id);
  // Its screen reader's name and tooltip for `assignment`.
  void NameKeyButton(SkinButton& button, uint16_t button_id, const model::KeyAssignment& assignment,
                     const std::vector<MacroLabel>& macros);
  static bool SameMacroLabels(const std::vector<MacroLabel>& a, const std::vector<MacroLabel>& b);

  // Set-up.
  void LoadSurfaces();
  void BuildKeyButtons();
  void BuildCommandButtons();
  void BuildIndicators();
  void BuildMenu();
  void BuildUndoEntries();
  // A button placed by layout key `key`, its faces picked from the state
  // surfaces by `order`; `placed` tells whether the layout gave it a place.
  SkinButton* AddImageButton(std::string_view key, const skin_catalog::FaceOrder& order,
                             bool* placed = nullptr);
  SkinButton* AddControl(main_controls::MainControl control, std::string_view key,
                         const skin_catalog::FaceOrder& order);
  SkinButton* AddKeyButton(uint16_t button_id, std::string_view key);
  void SetCaptionStyle(SkinButton& button);
  void ApplyFlip();

  void UpdateControlStates();
  void SendCommand(WindowCommand command);
  // An arrow key on a focused button: the focus goes to the nearest key
  // button that way. False when no button has the focus.
  bool MoveAmongKeys(model::FocusDirection direction);

  MainWindowParts parts_;
  MainPrompter& prompter_;
  // Stand-ins for the seams left open.
  PlaceholderLightingPanel own_lighting_;
  NoKeyEditor own_key_editor_;
  NoProfileManager own_profile_manager_;
  NoUpdateLauncher own_update_;
  MainWindowSeams seams_;
  CommandSink command_sink_;

  // Surfaces N, O, D, X, the second set and the colour faces. O and D are
  // null: only a button under the mouse shows them, so they are loaded then
  // (deferred_surfaces_, same indices).
  std::vector<QImage> surfaces_;
  std::vector<std::shared_ptr<DeferredSurface>> deferred_surfaces_;
  std::vector<QImage> second_surfaces_;
  QImage colour_off_;
  QImage colour_on_;

  // Buttons the layout leaves at its default place stay disabled.
  struct PlacedButton {
    SkinButton* button = nullptr;
    bool placed = false;
  };
  std::map<main_controls::MainControl, PlacedButton> controls_;
  std::map<uint16_t, PlacedButton> key_buttons_;
  SkinButton* switch_button_ = nullptr;
  std::array<SkinButton*, 2> arrow_buttons_{};
  QLabel* busy_picture_ = nullptr;
  std::unique_ptr<BusyIndicator> busy_;
  QMenu* button_menu_ = nullptr;
  QAction* restore_action_ = nullptr;
  QAction* undo_action_ = nullptr;
  QAction* redo_action_ = nullptr;
  QAction* backup_action_ = nullptr;

  // What the key buttons' names were made from; none before the first
  // refresh and after a change of language.
  struct ShownKeys {
    int profile = -1;
    model::ProfileAssignments records{};
    std::vector<MacroLabel> macros;
  };
  std::optional<ShownKeys> shown_keys_;

  int flip_ = 0;
  int language_slot_ = 0;
  bool set_up_ = false;
  MainPresenter presenter_;  // last: its worker ends before the controls go
};

}  // namespace kelvoran::ui
