// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/main_presenter.h"

#include <array>
#include <chrono>

#include "model/keyboard_access.h"
#include "model/keyboard_operations.h"

namespace kelvoran::ui {
namespace {

// How often the idle window looks whether another program wrote the keyboard.
constexpr std::chrono::milliseconds kOtherWritesLook{2000};

}  // namespace

MainPresenter::MainPresenter(MainView& view, MainPrompter& prompter, LightingPanel& lighting,
                             model::TextLookup texts)
    : view_(view), prompter_(prompter), lighting_(&lighting), texts_(std::move(texts)) {
  connect(&tasks_, &DeviceTasks::busyChanged, this, &MainPresenter::OnBusyChanged);
  // A look at a small file; the worker is used only when there is news.
  other_writes_timer_.setInterval(kOtherWritesLook);
  connect(&other_writes_timer_, &QTimer::timeout, this, &MainPresenter::LookForOtherWrites);
  other_writes_timer_.start();
}

MainPresenter::~MainPresenter() {
  tasks_.Finish();
}

void MainPresenter::SetDevice(model::KeyboardAccess* keyboard, StoreAccess* store) {
  keyboard_ = keyboard;
  store_ = store != nullptr ? store : &no_store_;
}

int MainPresenter::DisplayedProfile() const {
  const int known = store_->KnownCurrentProfile();
  return known >= 0 ? known : params_.lighting.profile;
}

void MainPresenter::RefreshAll() {
  view_.RefreshKeyButtons();
  view_.RefreshProfileDisplay();
}

void MainPresenter::LookForOtherWrites() {
  if (tasks_.Busy() || tasks_.Finished() || !store_->OtherWritesToFollow()) {
    return;
  }
  StoreAccess& store = *store_;
  tasks_.Run([&store](std::stop_token) { return store.FollowOtherWrites(); },
             [this](bool followed) {
               if (followed) {
                 RefreshAll();
               }
             });
}

// ---- Device work state ----

void MainPresenter::OnBusyChanged(bool busy) {
  view_.ShowDeviceBusy(busy);
  if (busy) {
    return;
  }
  std::vector<std::function<void()>> callbacks;
  callbacks.swap(idle_callbacks_);
  for (const auto& callback : callbacks) {
    callback();
  }
  // A callback may have started new work.
  if (!tasks_.Busy()) {
    emit idle();
  }
}

void MainPresenter::WhenIdle(std::function<void()> callback) {
  if (!callback) {
    return;
  }
  if (!tasks_.Busy() || tasks_.Finished()) {
    callback();
    return;
  }
  idle_callbacks_.push_back(std::move(callback));
}

void MainPresenter::Finish() {
  tasks_.Finish();
  std::vector<std::function<void()>> callbacks;
  callbacks.swap(idle_callbacks_);
  for (const auto& callback : callbacks) {
    callback();
  }
}

// ---- Lighting ----

void MainPresenter::RunDeviceJob(DeviceJob job, std::function<void()> done) {
  tasks_.Run(
      [this, job = std::move(job)](std::stop_token) {
        if (job && keyboard_ != nullptr) {
          job(keyboard_->Protocol());
        }
      },
      [done = std::move(done)] {
        if (done) {
          done();
        }
      });
}

void MainPresenter::RunStoreJob(std::function<void(StoreAccess& store)> work,
                                std::function<void()> done) {
  StoreAccess& store = *store_;
  tasks_.Run(
      [&store, work = std::move(work)](std::stop_token) {
        if (work) {
          work(store);
        }
      },
      // A window's outcome is mostly a box: it comes once the window no
      // longer looks busy.
      [this, done = std::move(done)] { WhenIdle(done); });
}

void MainPresenter::ActivateCurrentProfile(std::function<void(bool activated)> done) {
  StoreAccess& store = *store_;
  tasks_.Run([&store](std::stop_token) { return store.ActivateProfile(store.CurrentProfile()); },
             [this, done = std::move(done)](bool activated) {
               RefreshAll();
               if (done) {
                 done(activated);
               }
             });
}

// Reads the information and parameter blocks for the shown profile, then runs
// `then` with the new state in place.
void MainPresenter::ReadParams(bool startup, std::function<void()> then) {
  model::ReadAllOptions options;
  options.startup = startup;
  options.panel_setting_on = lighting_->PanelSettingOn();
  DeviceJob colour_set = startup ? lighting_->StartupColourSetJob() : DeviceJob();
  tasks_.Run(
      [this, cache = params_, options, colour_set](std::stop_token) mutable {
        if (keyboard_ != nullptr) {
          device::CommandProtocol& protocol = keyboard_->Protocol();
          if (colour_set) {
            options.load_colour_set = [&protocol, colour_set] { colour_set(protocol); };
          }
          model::ReadAllProfileParams(protocol, cache, options);
        }
        return cache;
      },
      [this, then = std::move(then)](model::ParamsCache cache) {
        params_ = std::move(cache);
        if (then) {
          then();
        }
      });
}

void MainPresenter::ReloadLighting() {
  if (lighting_reload_queued_) {
    return;
  }
  lighting_reload_queued_ = true;
  // Queued behind the work already posted, so its read sees their outcome.
  // The keyboard's own profile combination comes this way too: the window
  // follows the profile it switched to, read from the same information block
  // as the effects.
  model::ReadAllOptions options;
  options.panel_setting_on = lighting_->PanelSettingOn();
  struct Reread {
    model::ParamsCache cache;
    int active = -1;
  };
  tasks_.Run(
      [this, cache = params_, options](std::stop_token) mutable {
        Reread reread{std::move(cache)};
        if (keyboard_ != nullptr) {
          reread.active = model::RereadLighting(*keyboard_, reread.cache, options);
        }
        return reread;
      },
      [this, options](Reread reread) {
        lighting_reload_queued_ = false;
        const model::LightingState& shown = params_.lighting;
        const bool moved = reread.active >= 0 && reread.active != shown.profile;
        // The window's own choices may have changed while the read was queued.
        if (reread.active < 0) {
          reread.cache.lighting.profile = shown.profile;
        }
        reread.cache.lighting.panel_on = shown.panel_on || options.panel_setting_on;
        params_ = std::move(reread.cache);
        if (moved) {
          FollowActiveProfile(reread.active);
        }
        lighting_->Refresh();
      });
}

void MainPresenter::FollowActiveProfile(int profile) {
  // As a switch from the window: the panel goes off, the profile's colour
  // set is shown; unapplied edits stay in the store.
  if (lighting_->IsOn()) {
    lighting_->SwitchOff();
  }
  if (model::OffersEffect(params_.lighting.effect_slots, model::kPerKeyColourEffect)) {
    RunDeviceJob(lighting_->ShowProfileColourSets(profile), {});
  }
  view_.ShowActiveProfile(profile);
  RefreshAll();
}

// ---- The keyboard's arrival ----

void MainPresenter::ReloadFromDevice() {
  StoreAccess& store = *store_;
  tasks_.Run([&store](std::stop_token) { store.ReloadFromDevice(false); },
             [this] { RefreshAll(); });
}

void MainPresenter::ShowKeyboardState() {
  StoreAccess& store = *store_;
  // The profile comes from the keyboard, so the read waits for it on the worker.
  tasks_.Run(
      [&store](std::stop_token) {
        const int current = store.CurrentProfile();
        return current >= 0 ? current : 0;
      },
      [this](int profile) {
        view_.ShowActiveProfile(profile);
        params_.lighting.profile = profile;
        ReadParams(/*startup=*/true, [this] {
          lighting_->Refresh();
          if (model::OffersEffect(params_.lighting.effect_slots, model::kPerKeyColourEffect)) {
            lighting_->AfterKeyboardState();
          }
          RefreshAll();
        });
      });
}

// ---- Profiles ----

void MainPresenter::SelectProfile(int profile) {
  if (profile < 0 || profile >= model::kProfileCount || tasks_.Busy()) {
    return;
  }
  params_.lighting.profile = profile;
  ReadParams(/*startup=*/false, [this, profile] {
    if (model::OffersEffect(params_.lighting.effect_slots, model::kPerKeyColourEffect)) {
      RunDeviceJob(lighting_->ShowProfileColourSets(profile), {});
    }
    lighting_->Refresh();
    if (lighting_->IsOn()) {
      lighting_->SwitchOff();
    }
    ActivateAndShow(profile);
  });
}

// The last step of a profile switch: activate it on the keyboard unless it is
// active already. The buttons show the keyboard's profile either way: one
// already active may not be lit yet (a reset activates profile 1 itself).
void MainPresenter::ActivateAndShow(int profile) {
  StoreAccess& store = *store_;
  tasks_.Run(
      [&store, profile](std::stop_token) {
        const int current = store.CurrentProfile();
        if (current == profile || current < 0) {
          return current;
        }
        return store.ActivateProfile(profile) ? profile : store.KnownCurrentProfile();
      },
      [this](int active) {
        if (active >= 0) {
          view_.ShowActiveProfile(active);
          view_.RefreshKeyButtons();
        }
        view_.RefreshProfileDisplay();
      });
}

// ---- Defaults, Apply, files ----

void MainPresenter::RestoreDefaults() {
  if (tasks_.Busy() || !prompter_.AskYesNo(TextOf(texts_, "MAIN_PROMPT_DEFAULT").toStdString())) {
    return;
  }
  std::array<LightingResetJob, model::kProfileCount> lighting_jobs;
  for (int n = 0; n < model::kProfileCount; ++n) {
    lighting_jobs[static_cast<size_t>(n)] = lighting_->ResetProfileLighting(n);
  }
  model::ProfileLightingReset reset_lighting = [lighting_jobs](device::CommandProtocol& protocol,
                                                               int profile) {
    const LightingResetJob& job = lighting_jobs[static_cast<size_t>(profile)];
    return job ? job(protocol) : model::StoreStatus();
  };
  StoreAccess& store = *store_;
  tasks_.Run(
      [&store, reset_lighting](std::stop_token) { (void)store.RestoreDefaults(reset_lighting); },
      [this] {
        view_.RefreshKeyButtons();
        // The buttons were disabled for the reset; the switch waits its turn.
        WhenIdle([this] { SelectProfile(0); });
      });
}

bool MainPresenter::ApplyChanges() {
  if (tasks_.Finished()) {
    return false;
  }
  StoreAccess& store = *store_;
  tasks_.Run(
      // Checked on the worker, so an Apply queued behind other work sees
      // their outcome.
      // The store turns Apply off once the keyboard has the changes.
      [&store](std::stop_token) { (void)(store.ApplyPending() && store.SaveAndWrite()); }, [] {});
  return true;
}

void MainPresenter::Backup() {
  if (tasks_.Busy()) {
    return;
  }
  const std::optional<std::filesystem::path> file =
      prompter_.ChooseBackupFile(view_.DialogParent());
  if (!file) {
    return;
  }
  StoreAccess& store = *store_;
  tasks_.Run([&store, path = *file](std::stop_token) { return store.Backup(path); },
             [this](bool written) {
               WhenIdle([this, written] {
                 if (written) {
                   prompter_.Inform(TextOf(texts_, "UPDATE_BACKUP_DONE").toStdString());
                 } else {
                   prompter_.Warn(TextOf(texts_, "UPDATE_BACKUP_FAILED").toStdString());
                 }
               });
             });
}

void MainPresenter::Restore() {
  if (tasks_.Busy()) {
    return;
  }
  const std::optional<std::filesystem::path> file =
      prompter_.ChooseRestoreFile(view_.DialogParent());
  if (!file) {
    return;
  }
  StoreAccess& store = *store_;
  tasks_.Run([&store, path = *file](std::stop_token) { (void)store.Restore(path); },
             [this] { view_.RefreshKeyButtons(); });
}

// ---- The keyboard's own reset ----

void MainPresenter::OnKeyboardReset() {
  StoreAccess& store = *store_;
  tasks_.Run([&store](std::stop_token) { return store.FollowKeyboardReset(); },
             [this](int profile) {
               view_.RefreshKeyButtons();
               if (profile >= 0) {
                 params_.lighting.profile = profile;
               }
               if (lighting_->IsOn()) {
                 lighting_->SwitchOff();
               }
               const int target = params_.lighting.profile;
               StoreAccess& current = *store_;
               tasks_.Run(
                   [&current, target](std::stop_token) {
                     return current.ActivateAfterKeyboardReset(target);
                   },
                   [this, target](bool activated) {
                     FinishKeyboardReset(target, activated);
                     ReloadLighting();
                   });
             });
}

void MainPresenter::FinishKeyboardReset(int profile, bool activated) {
  RefreshAll();
  if (!activated) {
    return;
  }
  view_.ShowActiveProfile(profile);
  if (model::OffersEffect(params_.lighting.effect_slots, model::kPerKeyColourEffect)) {
    lighting_->ResetColourSets();
  }
  params_.lighting.profile = profile;
}

}  // namespace kelvoran::ui
