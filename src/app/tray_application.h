// SPDX-License-Identifier: GPL-3.0-or-later
// The tray application put together: the skinned main window and the shell
// around it, the device link with its threads, the profile store, and the
// bridges between them. main() adds the command line and the single instance; tests build the same
// thing on the simulated keyboard.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "app/app_locations.h"
#include "app/app_shell.h"
#include "app/device_events.h"
#include "app/language_menu.h"
#include "app/main_window_adapter.h"
#include "device/device_link.h"
#include "device/hid_backend.h"
#include "model/deferred_saver.h"
#include "model/key_legends.h"
#include "model/keyboard_access.h"
#include "model/profile_store.h"
#include "model/prompter.h"
#include "text/app_paths.h"
#include "text/environment.h"
#include "text/language.h"
#include "ui/changes/changes_view.h"
#include "ui/editors/key_editor.h"
#include "ui/exchange/json_exchange_menu.h"
#include "ui/lighting/lighting_panel_view.h"
#include "ui/main/editor_seams.h"
#include "ui/main/main_prompter.h"
#include "ui/main/main_window.h"
#include "ui/main/store_bridge.h"
#include "ui/profiles/profile_manager_dialog.h"
#include "ui/update/update_dialog.h"

namespace kelvoran::app {

struct TrayApplicationOptions {
  AppLocations locations;
  text::Environment env;
  bool start_in_tray = false;  // "/Start"
  // How often the device threads look; tests make them quicker.
  device::PresenceTimings presence;
  std::chrono::milliseconds listener_retry{1000};
  ShellSettings shell;
  // Milliseconds for the macro recorder; a monotonic clock when empty.
  std::function<uint64_t()> key_editor_clock;
  // Asks for text to type into a macro; an input dialog when empty.
  std::function<std::optional<ui::KeyEditorParts::TextToType>(QWidget*)> key_editor_type_text;
};

class TrayApplication {
 public:
  // `backend`, `shell_prompter` and `main_prompter` must outlive it.
  TrayApplication(device::HidBackend& backend, TrayApplicationOptions options,
                  model::Prompter& shell_prompter, ui::MainPrompter& main_prompter);
  // Stops the device threads, lets queued transfers finish, then frees all.
  ~TrayApplication();
  TrayApplication(const TrayApplication&) = delete;
  TrayApplication& operator=(const TrayApplication&) = delete;

  // Sets up the window (false: its skin cannot be applied), starts the shell
  // (tray icon when `system_tray` and the desktop has one, else looked for
  // again later; UM_INIT and UM_LANGUAGE posted) and then the device threads.
  // "/Start" keeps the window hidden only when the icon was added.
  bool Start(bool system_tray);
  // Stops the device threads and the window's worker (also on exit).
  void Stop();

  AppShell& Shell() { return *shell_; }
  ui::MainWindow& Window() { return *window_; }
  ui::lighting::LightingPanelView& Lighting() { return *lighting_; }
  MainWindowAdapter& Controller() { return *controller_; }
  device::DeviceLink& Link() { return *link_; }
  DeviceEventBridge& DeviceEvents() { return *events_; }
  model::ProfileStore& Store() { return *store_; }
  // Returns once the working-file saves the edits asked for so far are made.
  void WaitForSaves() { saver_->Wait(); }
  ui::KeyEditor& KeyEditor() { return key_editor_; }
  const text::AppPaths& Paths() const { return paths_; }
  ui::ProfileManager& ProfileManager() { return *profile_manager_; }
  ui::UpdateLauncherFlows& UpdateLauncher() { return *update_; }
  ui::JsonExchangeMenu& JsonMenu() { return *json_menu_; }
  ui::ChangesView& Changes() { return *changes_; }
  // The "Language" submenus of the tray menu and of the window's button menu
  // (made by Start, once the window has its menu).
  LanguageMenu& TrayLanguageMenu() { return *tray_language_menu_; }
  LanguageMenu& WindowLanguageMenu() { return *window_language_menu_; }
  // Stores `slot` as the user's language and shows every text in it at once;
  // a choice that cannot be stored is told and changes nothing.
  void SwitchLanguage(int slot);

 private:
  void AddLanguageMenus();

  TrayApplicationOptions options_;
  text::Texts texts_;
  text::AppPaths paths_;
  // The desktop's keyboard layout as it was at start.
  model::KeyLegends legends_;
  ui::KeyEditor key_editor_;
  std::unique_ptr<ui::ProfileManager> profile_manager_;
  std::unique_ptr<ui::UpdateLauncherFlows> update_;
  // Before the window: the window's worker ends while the panel still exists.
  std::unique_ptr<ui::lighting::LightingPanelView> lighting_;
  std::unique_ptr<ui::MainWindow> window_;
  std::unique_ptr<MainWindowAdapter> controller_;
  std::unique_ptr<AppShell> shell_;
  std::unique_ptr<DeviceEventBridge> events_;
  std::unique_ptr<device::DeviceLink> link_;
  std::unique_ptr<model::LinkKeyboardAccess<device::DeviceLink>> keyboard_;
  // The store goes after its bridge, which detaches from it on the way.
  std::unique_ptr<model::ProfileStore> store_;
  std::unique_ptr<ui::ProfileStoreBridge> store_bridge_;
  std::unique_ptr<ui::ProfileStoreEditing> key_editing_;
  // After the store and its bridge: ends before them.
  std::unique_ptr<model::DeferredSaver> saver_;
  // After the store and the window: its entries live in the window's menu.
  std::unique_ptr<ui::JsonExchangeMenu> json_menu_;
  std::unique_ptr<ui::ChangesView> changes_;
  ui::MainPrompter* main_prompter_ = nullptr;
  // Owned by the tray menu and the window.
  LanguageMenu* tray_language_menu_ = nullptr;
  LanguageMenu* window_language_menu_ = nullptr;
  bool stopped_ = false;
};

}  // namespace kelvoran::app
