// The main window: the keyboard picture with one image button per key, the
// profile, defaults, Apply, OK and Cancel buttons, the button menu (backup and
// restore), flip, the busy indicator and the lighting panel's place.
//
// Everything here runs on the window thread. Transfers that can take long
// (reload, Apply, restore, defaults, profile switch, lighting reads) run on a
// device worker, one after another; while one is under way the controls that
// would start another are disabled and the busy indicator turns. Results come
// back to the window thread, which alone touches widgets.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "model/keyboard_access.h"
#include "model/profile_params.h"
#include "text/settings_store.h"
#include "ui/main/busy_indicator.h"
#include "ui/main/device_tasks.h"
#include "ui/main/editor_seams.h"
#include "ui/main/lighting_panel.h"
#include "ui/main/main_prompter.h"
#include "ui/main/main_texts.h"
#include "ui/main/store_access.h"
#include "ui/skin/base_dialog.h"
#include "ui/skin/png_button.h"

class QLabel;
class QMenu;
class QPushButton;

namespace kelvoran::ui {

struct MainWindowParts {
  std::filesystem::path layout_file;  // Skins/Main.ini
  MainTexts texts;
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

class CKelvoranDlg : public CBaseDialog, private LightingPanelHost {
  Q_OBJECT

 public:
  // Window commands handed on to the application (OK, Cancel, minimise,
  // close, about).
  using CommandSink = std::function<void(int command)>;

  // Seams left null get stand-ins that open nothing.
  CKelvoranDlg(MainWindowParts parts, MainPrompter& prompter, MainWindowSeams seams,
               QWidget* parent = nullptr);
  ~CKelvoranDlg() override;

  // The keyboard and the store; either may stay null (then nothing is sent
  // and every key shows its default). Set before the first device operation.
  void SetDevice(model::KeyboardAccess* keyboard, StoreAccess* store);
  void SetCommandSink(CommandSink sink) { command_sink_ = std::move(sink); }

  // ---- Operations ----
  // A key, G-key, Fn or D button: paint while the lighting panel is on,
  // otherwise open the key editor (Fn opens nothing).
  void KeyButtonClicked(uint16_t id);
  void SelectProfile(int profile);
  // Asks first; then factory assignments, matrices, lighting and parameter
  // blocks for all three profiles, Apply, and profile 1 shown.
  void RestoreDefaults();
  // Saves and writes pending key and macro changes. Returns false when the
  // window is shutting down and nothing could be started.
  bool ApplyChanges();
  void Backup();
  void Restore();
  void ToggleFlip();
  // Menu and window commands: restore, backup, the update launcher.
  void RunCommand(int command);

  // ---- Refreshes ----
  void RefreshProfileDisplay();
  void RefreshKeyButtons();
  // Marks the G keys that carry an assignment in the current profile.
  void RefreshGKeyButtons();

  // ---- The keyboard's side ----
  // It arrived: reload the store, then show its state (in that order).
  void ReloadFromDevice();
  void ShowKeyboardState();
  // It changed its lighting or active profile by itself.
  void ReloadLighting();
  // It returned to its factory settings: reset every profile's assignments,
  // follow its active profile, re-read the lighting.
  void OnKeyboardReset();

  // Closes the key editor and the profile manager without applying and
  // gives the focus back to this window.
  void CloseEditors();
  // Records pending changes in the store and shows them on Apply.
  void SetApplyEnabled(bool enabled);
  // Only shows them: for the store's own reports (any thread).
  void ShowApplyEnabled(bool enabled);
  bool ApplyPending() const { return apply_pending_.load(); }
  void ApplyLanguage(int slot);

  // Shows the window normally, with a taskbar button, in front.
  void ShowNormally();
  // Hides it without a taskbar button.
  void HideToTray();

  // Runs `callback` on the window thread once no device work is pending
  // (at once when none is).
  void WhenDeviceIdle(std::function<void()> callback);
  bool DeviceBusy() const { return tasks_.Busy(); }
  // Set once the device worker is being finished: waits on the worker for
  // this window give up then.
  std::stop_token DeviceStopToken() const { return tasks_.StopToken(); }
  // Ends the device worker after the work already queued; for the exit.
  void FinishDeviceWork();

  // The language text of `key` ("#Error" when missing).
  QString TextFor(std::string_view key) const { return TextOf(parts_.texts.text, key); }

  // Appends a submenu to the button menu (after backup and restore).
  void AddMenu(QMenu* submenu);

  // ---- State, for the application and tests ----
  int Flip() const { return flip_; }
  int ShownProfile() const { return params_.lighting.profile; }
  const model::LightingState& LightingStateShown() const { return params_.lighting; }
  // The profile whose assignments the key buttons show.
  int DisplayedProfile() const;
  CPngButton* Button(uint16_t id) override;
  QLabel* BusyPicture() const { return busy_picture_; }
  const BusyIndicator* Busy() const { return busy_.get(); }
  QMenu* ButtonMenu() const { return button_menu_; }

 signals:
  // No device work is pending any more.
  void deviceIdle();

 protected:
  bool OnInitDialog() override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Enter, Esc and the close box never end this window: it only hides.
  void done(int result) override;

 private:
  // LightingPanelHost.
  CBaseDialog& Window() override { return *this; }
  std::span<const QImage> StateSurfaces() const override { return surfaces_; }
  const QImage& ColourOffSurface() const override { return colour_off_; }
  const QImage& ColourOnSurface() const override { return colour_on_; }
  CPngButton* SwitchButton() override { return switch_button_; }
  model::LightingState& Lighting() override { return params_.lighting; }
  const MainTexts& Texts() const override { return parts_.texts; }
  void ActivateCurrentProfile(std::function<void(bool activated)> done) override;
  void RunDeviceJob(DeviceJob job, std::function<void()> done) override;
  bool DeviceIdle() const override { return !tasks_.Busy(); }

  // Set-up.
  void LoadSurfaces();
  void BuildKeyButtons();
  void BuildCommandButtons();
  void BuildIndicators();
  void BuildMenu();
  CPngButton* AddImageButton(uint16_t id, std::string_view key, const ButtonFaces& faces);
  void SetCaptionStyle(CPngButton& button);
  void ApplyFlip();

  // Device work.
  void PostTask(DeviceTasks::Work work, DeviceTasks::Done done);
  void OnBusyChanged(bool busy);
  void UpdateControlStates();
  void ReadParams(bool startup, std::function<void()> then);
  void MarkActiveProfile(int profile);
  void ActivateAndShow(int profile);
  void FinishKeyboardReset(int profile, bool activated);
  void SendCommand(int command);

  MainWindowParts parts_;
  MainPrompter& prompter_;
  // Stand-ins for the seams left open.
  PlaceholderLightingPanel own_lighting_;
  NoKeyEditor own_key_editor_;
  NoProfileManager own_profile_manager_;
  NoUpdateLauncher own_update_;
  MainWindowSeams seams_;
  model::KeyboardAccess* keyboard_ = nullptr;
  StoreAccess* store_ = nullptr;
  CommandSink command_sink_;

  // Surfaces N, O, D, X, the second set, the arrows and the colour faces.
  std::vector<QImage> surfaces_;
  std::vector<QImage> second_surfaces_;
  QImage arrows_;
  QImage colour_off_;
  QImage colour_on_;

  std::map<uint16_t, CPngButton*> buttons_;
  // Buttons the layout leaves at its default place stay disabled.
  std::map<uint16_t, bool> placed_;
  CPngButton* switch_button_ = nullptr;
  std::array<CPngButton*, 2> arrow_buttons_{};
  QLabel* busy_picture_ = nullptr;
  std::unique_ptr<BusyIndicator> busy_;
  QMenu* button_menu_ = nullptr;
  QAction* restore_action_ = nullptr;
  QAction* backup_action_ = nullptr;
  std::vector<QPushButton*> never_shown_;

  model::ParamsCache params_;
  int flip_ = 0;
  int language_slot_ = 0;
  std::atomic<bool> apply_pending_{false};
  bool lighting_reload_queued_ = false;
  bool key_refresh_deferred_ = false;
  bool set_up_ = false;
  std::vector<std::function<void()>> idle_callbacks_;
  DeviceTasks tasks_;
};

}  // namespace kelvoran::ui
