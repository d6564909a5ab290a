// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray_application.h"

#include <cstdio>
#include <utility>

#include "app/hyper_link.h"
#include "app/text_source.h"
#include "model/lighting_files.h"
#include "text/settings_store.h"
#include "text/user_folder.h"
#include "ui/editors/key_capture.h"
#include "ui/main/main_controls.h"
#include "ui/skin/freed_memory.h"
#include "ui/skin/skin_catalog.h"
#include "xkb/layout_keymap.h"

namespace kelvoran::app {

namespace {

// The main window's texts: the language file in use, afresh on every lookup.
ui::MainTexts MainTextsOf(const text::Texts& texts) {
  return ui::MainTexts{
      [texts](std::string_view key) { return texts.Text(key); },
      [texts](std::string_view key) { return texts.LightText(key, texts.CurrentLanguageSlot()); },
      [texts](std::string_view key) { return texts.ModeText(key, texts.CurrentLanguageSlot()); }};
}

// Once: the per-user folder of earlier versions takes its new name. What
// happened, or why not, is said on stderr; a folder not moved stays in use.
void MoveOldUserFolder(const text::Environment& env) {
  const std::filesystem::path data_home = text::DataHome(env);
  if (data_home.empty()) {
    return;
  }
  const text::UserFolderMoveResult moved = text::MoveOldUserFolder(data_home);
  if (!moved.message.empty()) {
    std::fprintf(stderr, "kelvoran: %s\n", moved.message.c_str());
  }
}

// The key legends of the desktop's layout; the US ones, said on stderr, when
// no layout can be read.
model::KeyLegends ReadKeyLegends() {
  xkb::DesktopLegends read = xkb::ReadDesktopLegends();
  if (!read.problem.empty()) {
    std::fprintf(stderr, "kelvoran: %s\n", read.problem.c_str());
  }
  return std::move(read.legends);
}

ui::KeyEditorParts KeyEditorPartsOf(const TrayApplicationOptions& options, const text::Texts& texts,
                                    const model::KeyLegends& legends) {
  ui::KeyEditorParts parts;
  parts.legends = legends;
  parts.layout_file = options.locations.SkinFolder() / ui::skin_catalog::kCompositeLayout;
  parts.text = [texts](std::string_view key) { return texts.Text(key); };
  parts.open_help = options.shell.open_help;
  parts.on_screen_keyboard = ui::OnScreenKeyboard::System();
  parts.desktop_keeps_super = ui::DesktopKeepsSuperKeys();
  parts.clock = options.key_editor_clock;
  parts.ask_text_to_type = options.key_editor_type_text;
  // The record-delay option lives in section "PROFILES" of the settings.
  const text::SettingsStore settings(text::ResolveSettingsFiles(options.env).application);
  parts.read_profiles_setting = [settings](std::string_view name) {
    return settings.ReadString("PROFILES", name);
  };
  parts.write_profiles_setting = [settings](std::string_view name, std::string_view value) {
    return settings.WriteString("PROFILES", name, value);
  };
  return parts;
}

}  // namespace

TrayApplication::TrayApplication(device::HidBackend& backend, TrayApplicationOptions options,
                                 model::Prompter& shell_prompter, ui::MainPrompter& main_prompter)
    : options_(std::move(options)),
      texts_(text::Texts::ForUser(options_.locations.data_dir, options_.env)),
      paths_(text::BuildProgramPaths(options_.locations.data_dir, "kelvoran")),
      legends_(ReadKeyLegends()),
      key_editor_(KeyEditorPartsOf(options_, texts_, legends_)) {
  MoveOldUserFolder(options_.env);
  // The per-user folder and its colour-set files are made on the first run.
  if (text::BuildUserPaths(paths_, options_.env)) {
    (void)model::EnsureUserFolder(paths_);
  }
  lighting_ = std::make_unique<ui::lighting::LightingPanelView>(model::LightingFiles(paths_));

  ui::MainWindowParts parts;
  parts.layout_file = options_.locations.SkinMainLayout();
  parts.texts = MainTextsOf(texts_);
  parts.legends = legends_;
  parts.settings = text::SettingsStore(text::ResolveSettingsFiles(options_.env).application);
  parts.web_address = options_.shell.web_address;
  parts.open_link = [open = options_.shell.open_link](const QString& address) {
    if (open) {
      open(address);
    }
  };
  parts.open_help = options_.shell.open_help;
  profile_manager_ = std::make_unique<ui::ProfileManager>(
      ui::ProfileManagerParts{options_.locations.SkinFolder() / ui::skin_catalog::kProfileLayout,
                              parts.settings,
                              paths_.user_folder,
                              parts.open_help,
                              {},
                              {}});
  update_ = std::make_unique<ui::UpdateLauncherFlows>(
      ui::UpdateLauncherParts{options_.locations.SkinFolder() / ui::skin_catalog::kUpdateLayout,
                              paths_.package_folder,
                              paths_.user_folder,
                              {},
                              {},
                              {}});
  window_ = std::make_unique<ui::MainWindow>(
      std::move(parts), main_prompter,
      ui::MainWindowSeams{lighting_.get(), &key_editor_, profile_manager_.get(), update_.get()});
  profile_manager_->Attach(*window_);
  update_->Attach(*window_);
  controller_ = std::make_unique<MainWindowAdapter>(*window_);

  shell_ =
      std::make_unique<AppShell>([texts = texts_](std::string_view key) { return texts.Text(key); },
                                 *controller_, shell_prompter, options_.shell);

  // The update launcher opens on a window command that only this item sends.
  shell_->Tray().AddCommand(ui::WindowCommand::kUpdate, "MENU_UPDATE");
  QObject::connect(&shell_->Tray(), &TrayIcon::commandRequested, window_.get(),
                   [this](ui::WindowCommand command) {
                     if (command == ui::WindowCommand::kUpdate) {
                       window_->RunCommand(command);
                     }
                   });

  events_ = std::make_unique<DeviceEventBridge>(
      *shell_, *controller_, *window_,
      [&main_prompter](const QString& text) { main_prompter.Warn(text.toStdString()); },
      // Whether "/Start" keeps the window hidden is known only once the tray
      // icon was tried (Start).
      false);
  device::DeviceLinkOptions link_options;
  link_options.presence = options_.presence;
  link_options.listener_retry = options_.listener_retry;
  link_ = std::make_unique<device::DeviceLink>(backend, *events_, link_options);

  keyboard_ = std::make_unique<model::LinkKeyboardAccess<device::DeviceLink>>(*link_);
  store_bridge_ = std::make_unique<ui::ProfileStoreBridge>(*keyboard_, *window_, main_prompter,
                                                           key_editor_, *profile_manager_);
  store_ =
      std::make_unique<model::ProfileStore>(*keyboard_, paths_, texts_, store_bridge_->Prompt());
  store_bridge_->Attach(*store_);
  // The window's edits are saved here, off the window thread; what a save
  // says is told there.
  saver_ = std::make_unique<model::DeferredSaver>(
      store_->Working(), [window = window_.get(), bridge = store_bridge_.get(),
                          failed = false](const model::StoreStatus& saved) mutable {
        // A failure is told; a save that works after one lets the next be.
        if (!std::exchange(failed, !saved.ok()) && saved.ok()) {
          return;
        }
        QMetaObject::invokeMethod(
            window, [bridge] { bridge->EditsSaved(); }, Qt::QueuedConnection);
      });
  key_editing_ = std::make_unique<ui::ProfileStoreEditing>(*store_, *window_);
  key_editor_.Attach(*window_, *key_editing_);
  window_->SetDevice(keyboard_.get(), store_bridge_.get());
  json_menu_ = std::make_unique<ui::JsonExchangeMenu>(*window_, paths_.user_folder);
  changes_ = std::make_unique<ui::ChangesView>(
      *window_, options_.locations.SkinFolder() / ui::skin_catalog::kChangesLayout);
  main_prompter_ = &main_prompter;
}

void TrayApplication::AddLanguageMenus() {
  if (tray_language_menu_ != nullptr) {
    return;
  }
  const LanguageMenuParts parts{[texts = texts_](std::string_view key) { return texts.Text(key); },
                                [texts = texts_] { return texts.CurrentLanguageSlot(); },
                                [this](int slot) { SwitchLanguage(slot); }};
  // In the tray menu just above About, so Exit stays last.
  QMenu& tray_menu = *shell_->Tray().Menu();
  QAction* about = nullptr;
  for (QAction* action : tray_menu.actions()) {
    if (action->data() == QVariant::fromValue(ui::WindowCommand::kTrayAbout)) {
      about = action;
    }
  }
  tray_language_menu_ = new LanguageMenu(parts, &tray_menu);  // owned by the menu
  tray_menu.insertMenu(about, tray_language_menu_);
  tray_language_menu_->FollowOpening(tray_menu);

  window_language_menu_ = new LanguageMenu(parts, window_.get());  // owned by the window
  window_->AddMenu(window_language_menu_);
  if (QMenu* button_menu = window_->ButtonMenu()) {
    window_language_menu_->FollowOpening(*button_menu);
  }
}

void TrayApplication::SwitchLanguage(int slot) {
  const text::FileStatus stored = texts_.ChooseLanguage(slot);
  if (!stored.ok()) {
    main_prompter_->Warn(
        texts_.FormatText("LANGUAGE_SAVE_FAILED", stored.message(), texts_.CurrentLanguageSlot()));
    return;
  }
  shell_->HandleMessage(MakeMessage(kUmLanguage, static_cast<uint32_t>(slot)));
  for (LanguageMenu* menu : {tray_language_menu_, window_language_menu_}) {
    if (menu != nullptr) {
      menu->Refresh();
    }
  }
}

TrayApplication::~TrayApplication() {
  Stop();
}

bool TrayApplication::Start(bool system_tray) {
  if (!window_->PrepareToOpen()) {
    return false;
  }
  json_menu_->AddToMenu();
  changes_->AddToMenu();
  changes_->WatchApply(window_->Control(ui::main_controls::MainControl::kApply));
  AddLanguageMenus();
  shell_->AddShellItems(*window_->ButtonMenu());
  shell_->Start(system_tray);
  // "/Start" hides the program in the tray; with no tray to find it in, the
  // window shows when the keyboard is found, as on a plain start.
  if (options_.start_in_tray && shell_->Tray().IsAdded()) {
    events_->SetAutoShowDone();
  }
  link_->Start();
  return true;
}

void TrayApplication::Stop() {
  if (stopped_) {
    return;
  }
  stopped_ = true;
  // The threads first: a wait of theirs on the window thread gives up.
  link_->Stop();
  window_->FinishDeviceWork();
  // The last edits' save is made before the program ends.
  saver_->Finish();
}

}  // namespace kelvoran::app
