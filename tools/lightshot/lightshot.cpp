// SPDX-License-Identifier: GPL-3.0-or-later
// kelvoran-lightshot OUT.png
// kelvoran-lightshot --preview EFFECT FRAMES TICKS OUT_DIR
// kelvoran-lightshot --macro-recording OUT.png
// kelvoran-lightshot --focus-ring|--key-editor|--profiles|--colour-sets|--message-box OUT.png
// kelvoran-lightshot --changes OUT.png
// kelvoran-lightshot --hold-key-editor SECONDS
//
// Runs the tray application against a fresh simulated keyboard in a private
// home and saves pictures of it (outside a window's outline transparent):
//   OUT.png            the lighting panel on, per-key effect, a few keys painted
//   --preview          the panel on with effect EFFECT (multicolour), FRAMES
//                      successive frames of its preview TICKS frames apart,
//                      as OUT_DIR/frame-0.png, frame-1.png, ...
//   --macro-recording  the key editor's macro page with a macro of a few
//                      actions, Record pressed and keys recorded
//   --focus-ring       the main window reached with the keyboard: Tab to the
//                      first key, arrows down to Caps Lock, which shows the ring
//   --key-editor       the key editor opened on Esc, its heading naming it
//   --profiles         the profile manager
//   --colour-sets      the lighting panel with its colour-set list open
//   --message-box      a question box in front of the main window
//   --changes          the Changes view with two keys and a macro edited and
//                      not applied
//   --hold-key-editor  no picture: the key editor opened on Esc over the main
//                      window as a click opens it, "shown" printed on stdout,
//                      both kept on screen for SECONDS (1..120) so a
//                      compositor's own screenshot tool can take them
// For tools/screenshots.sh; the offscreen platform is enough, xcb works too
// (and Wayland for --hold-key-editor, tools/wayland-screenshot.sh).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QTableWidget>
#include <QWindow>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_rig.h"
#include "model/key_buttons.h"
#include "model/macro_page.h"
#include "ui/changes/changes_view.h"
#include "ui/editors/key_editor.h"
#include "ui/lighting/colour_set_editor.h"
#include "ui/lighting/lighting_panel_view.h"
#include "ui/profiles/profile_manager_dialog.h"
#include "ui/skin/colour_picker_button.h"
#include "ui/skin/skinned_message_box.h"

namespace {

using namespace kelvoran;
using ui::KeyEditorControl;

// Runs events until `done` or the bound passes; false on the bound.
bool RunUntil(const std::function<bool()>& done) {
  return rig::RunUntil(done, 10000);
}

bool Fail(const char* why) {
  std::fprintf(stderr, "kelvoran-lightshot: %s\n", why);
  return false;
}

// The window as it shows, outside its outline transparent.
bool SaveWindow(QWidget& window, const QString& file) {
  const QPixmap shot = window.grab();
  QImage out(shot.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  if (!window.mask().isEmpty()) {
    painter.setClipRegion(window.mask());
  }
  painter.drawPixmap(0, 0, shot);
  painter.end();
  if (!out.save(file)) {
    std::fprintf(stderr, "kelvoran-lightshot: cannot write %s\n", file.toLocal8Bit().constData());
    return false;
  }
  return true;
}

// `window` with `over` (a popup or a box, a window of its own) drawn where
// the screen shows it.
bool SaveWindowWith(QWidget& window, QWidget& over, const QString& file) {
  if (!SaveWindow(window, file)) {
    return false;
  }
  QImage out(file);
  const QPoint at = window.mapFromGlobal(over.mapToGlobal(QPoint(0, 0)));
  const QRect both = out.rect().united(QRect(at, over.size()));
  QImage canvas(both.size(), QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawImage(-both.topLeft(), out);
  painter.drawPixmap(at - both.topLeft(), over.grab());
  painter.end();
  return canvas.save(file) || Fail("cannot write the picture");
}

uint16_t ButtonOfKey(model::KeyCode code) {
  for (const model::KeyButton& button : model::OrdinaryKeyButtons()) {
    if (button.key_code == code) {
      return button.button_id;
    }
  }
  return 0;
}

// The program against a fresh simulated keyboard, read and shown.
class Scene {
 public:
  Scene()
      : rig_({.program = "kelvoran-lightshot",
              .answer_yes = false,
              .program_dir = {},
              .adjust = [this](app::TrayApplicationOptions& options) {
                options.presence.connected_check = std::chrono::milliseconds(10);
                options.presence.search_interval = std::chrono::milliseconds(20);
                options.key_editor_clock = [this] { return now_; };
              }}) {}

  bool Start() {
    if (!rig_.Start()) {
      return false;
    }
    Window().ShowNormally();
    return true;
  }

  bool Idle() { return !Window().DeviceBusy() && !Panel().Writing(); }
  ui::MainWindow& Window() { return rig_.Tray().Window(); }
  ui::lighting::LightingPanelView& Panel() { return rig_.Tray().Lighting(); }
  app::TrayApplication& Tray() { return rig_.Tray(); }
  void SetNow(uint64_t now) { now_ = now; }

  // Switches the panel on and chooses effect `number`; false when the
  // keyboard does not offer it.
  bool ChooseEffect(uint8_t number) {
    Panel().SwitchClicked();
    RunUntil([&] { return Idle(); });
    const model::LightingState& state = Window().LightingStateShown();
    int index = -1;
    int count = 0;
    for (uint8_t offered : state.effect_slots) {
      if (offered != 0) {
        if (offered == number) {
          index = count;
        }
        ++count;
      }
    }
    if (!Panel().IsOn() || index < 0) {
      return Fail("the panel did not come on or lacks the effect");
    }
    Panel().SelectEffectAt(index);
    RunUntil([&] { return Idle(); });
    return true;
  }

 private:
  uint64_t now_ = 0;
  rig::AppRig rig_;
};

bool ShootPanel(Scene& scene, const QString& out) {
  if (!scene.ChooseEffect(model::kPerKeyColourEffect)) {
    return false;
  }
  ui::lighting::LightingPanelView& panel = scene.Panel();
  // A base colour for every key, then a row in the paint colour.
  static_cast<ui::ColourPickerButton*>(panel.Control(ui::lighting::LightingControl::kBaseColour))
      ->ChooseColor(QColor(0x20, 0x60, 0xff));
  RunUntil([&] { return scene.Idle(); });
  static_cast<ui::ColourPickerButton*>(panel.Control(ui::lighting::LightingControl::kPaintColour))
      ->ChooseColor(QColor(0xff, 0x90, 0x10));
  panel.ColourSets()->SelectTool(0);
  const auto keys = model::OrdinaryKeyButtons();
  for (size_t i = 0; i < keys.size(); i += 7) {
    scene.Window().KeyButtonClicked(keys[i].button_id);
    RunUntil([&] { return scene.Idle(); });
  }
  QCoreApplication::processEvents();
  return SaveWindow(scene.Window(), out);
}

// Frames the painter itself advances, so their spacing does not depend on
// how busy the machine is.
bool ShootPreview(Scene& scene, int effect, int frames, int ticks, const QString& folder) {
  if (effect < 1 || effect > 255 || frames < 1 || frames > 32 || ticks < 1 || ticks > 100) {
    return Fail("EFFECT 1..255, FRAMES 1..32, TICKS 1..100");
  }
  if (!scene.ChooseEffect(static_cast<uint8_t>(effect))) {
    return false;
  }
  if (!scene.Window().LightingStateShown().multicolour) {
    scene.Panel().ToggleMulticolour();
    RunUntil([&] { return scene.Idle(); });
  }
  ui::PreviewPainter* preview = scene.Panel().Preview();
  if (preview == nullptr || !QDir().mkpath(folder)) {
    return Fail("no preview or no output folder");
  }
  QCoreApplication::processEvents();
  for (int frame = 0; frame < frames; ++frame) {
    for (int tick = 0; tick < ticks; ++tick) {
      preview->Tick();
    }
    if (!SaveWindow(scene.Window(),
                    QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(frame)))) {
      return false;
    }
  }
  return true;
}

model::Macro GreetingMacro() {
  // "Hi" typed with Shift, as the page's Type text inserts it.
  const model::TypedText typed = model::TypeTextActions(u"Hi", 30);
  model::Macro macro;
  macro.SetName(u"Greeting");
  macro.SetId(1);
  macro.SetActions(typed.actions);
  return macro;
}

bool ShootMacroRecording(Scene& scene, const QString& out) {
  ui::MainWindow& window = scene.Window();
  const int profile = window.Presenter().Store().KnownCurrentProfile();
  if (profile < 0) {
    return Fail("no current profile");
  }
  constexpr model::KeyCode kKeyA = 0x1E;
  scene.Tray().Store().Edit([&](model::StoreData& data) {
    data.macros = {GreetingMacro()};
    data.profiles[static_cast<size_t>(profile)][kKeyA] = {
        .type = model::AssignmentType::kPlayMacro, .parameter = 1, .value = 1};
  });
  RunUntil([&] { return scene.Idle(); });
  window.KeyButtonClicked(ButtonOfKey(kKeyA));
  ui::KeyEditorDialog* dialog = scene.Tray().KeyEditor().Dialog();
  if (dialog == nullptr || !dialog->isVisible()) {
    return Fail("the key editor did not open");
  }
  dialog->Button(KeyEditorControl::kMacroPage)->click();
  auto* rows = qobject_cast<QTableWidget*>(dialog->Control(KeyEditorControl::kActionList));
  rows->setCurrentCell(rows->rowCount() - 1, 0);
  scene.SetNow(1000);
  dialog->Button(KeyEditorControl::kRecord)->click();
  if (!dialog->RecorderInstalled()) {
    return Fail("the recorder did not start");
  }
  // Enter pressed and released while recording.
  uint64_t now = 1000;
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    now += 120;
    scene.SetNow(now);
    QKeyEvent key(type, Qt::Key_unknown, Qt::NoModifier, KEY_ENTER + 8u, 0, 0);
    QApplication::sendEvent(rows, &key);
  }
  QCoreApplication::processEvents();
  return SaveWindow(*dialog, out);
}

// Works the window as a keyboard user would, so the picture shows the focus
// where Tab and the arrows leave it.
bool ShootFocusRing(Scene& scene, const QString& out) {
  ui::MainWindow& window = scene.Window();
  RunUntil([&] { return scene.Idle(); });
  window.activateWindow();
  // The ring shows on the focused button of the active window only.
  RunUntil([&] { return QApplication::activeWindow() == &window; });
  QWidget* caps = window.KeyButtonOf(0x3A);
  QWidget* escape = window.KeyButtonOf(0x01);
  if (caps == nullptr || escape == nullptr) {
    return Fail("no Esc or Caps Lock button");
  }
  auto press = [&](Qt::Key key) {
    QWidget* focus = window.focusWidget();
    QWidget* target = focus != nullptr ? focus : &window;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier);
      QApplication::sendEvent(target, &event);
    }
  };
  constexpr int kMaxPresses = 400;
  for (int n = 0; n < kMaxPresses && window.focusWidget() != escape; ++n) {
    press(Qt::Key_Tab);
  }
  for (int n = 0; n < kMaxPresses && window.focusWidget() != caps; ++n) {
    const QWidget* focus = window.focusWidget();
    const bool above = focus != nullptr && focus->geometry().bottom() < caps->geometry().top();
    press(above ? Qt::Key_Down : Qt::Key_Left);
  }
  if (window.focusWidget() != caps) {
    return Fail("the keys did not reach Caps Lock");
  }
  QCoreApplication::processEvents();
  return SaveWindow(window, out);
}

bool ShootChanges(Scene& scene, const QString& out) {
  const int profile = scene.Window().Presenter().Store().KnownCurrentProfile();
  if (profile < 0) {
    return Fail("no current profile");
  }
  constexpr uint16_t kEscRecord = 1;
  constexpr uint16_t kCapsRecord = 58;
  constexpr model::KeyCode kKeyLeftCtrl = 0x1D;
  scene.Tray().Store().Edit([&](model::StoreData& data) {
    auto& records = data.profiles[static_cast<size_t>(profile)];
    records[kCapsRecord] = {.type = model::AssignmentType::kKey, .value = kKeyLeftCtrl};
    records[kEscRecord] = {.type = model::AssignmentType::kDisabled};
    data.macros = {GreetingMacro()};
  });
  RunUntil([&] { return scene.Idle(); });
  scene.Tray().Changes().Open();
  ui::ChangesDialog* dialog = scene.Tray().Changes().Dialog();
  if (dialog == nullptr || !dialog->isVisible()) {
    return Fail("the Changes view did not open");
  }
  QCoreApplication::processEvents();
  return SaveWindow(*dialog, out);
}

bool ShootKeyEditor(Scene& scene, const QString& out) {
  constexpr model::KeyCode kKeyEsc = 0x01;
  scene.Window().KeyButtonClicked(ButtonOfKey(kKeyEsc));
  ui::KeyEditorDialog* dialog = scene.Tray().KeyEditor().Dialog();
  if (dialog == nullptr || !dialog->isVisible()) {
    return Fail("the key editor did not open");
  }
  QCoreApplication::processEvents();
  return SaveWindow(*dialog, out);
}

bool ShootProfiles(Scene& scene, const QString& out) {
  ui::ProfileManager& manager = scene.Tray().ProfileManager();
  manager.Open();
  ui::ProfileManagerDialog* dialog = manager.Dialog();
  if (dialog == nullptr || !RunUntil([&] { return dialog->isVisible() && scene.Idle(); })) {
    return Fail("the profile manager did not open");
  }
  QCoreApplication::processEvents();
  return SaveWindow(*dialog, out);
}

bool ShootColourSets(Scene& scene, const QString& out) {
  if (!scene.ChooseEffect(model::kPerKeyColourEffect)) {
    return false;
  }
  auto* sets = qobject_cast<QComboBox*>(
      scene.Panel().Control(ui::lighting::LightingControl::kColourSetSelector));
  if (sets == nullptr) {
    return Fail("no colour-set list");
  }
  sets->showPopup();
  QWidget* popup = sets->view()->window();
  if (!RunUntil([&] { return popup->isVisible(); })) {
    return Fail("the colour-set list did not open");
  }
  QCoreApplication::processEvents();
  return SaveWindowWith(scene.Window(), *popup, out);
}

bool ShootMessageBox(Scene& scene, const QString& out) {
  ui::MainWindow& window = scene.Window();
  ui::SkinnedMessageBox box(
      {ui::SkinnedMessageBox::Kind::kQuestion, QStringLiteral("Kelvoran"),
       window.TextFor("EXIT_APPLY_PROMPT"),
       QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel,
       QDialogButtonBox::Yes, QDialogButtonBox::Cancel},
      ui::BoxColoursFor(&window), &window);
  box.show();
  box.move(window.mapToGlobal(window.rect().center()) - box.rect().center());
  if (!RunUntil([&] { return box.isVisible(); })) {
    return Fail("the box did not show");
  }
  QCoreApplication::processEvents();
  return SaveWindowWith(window, box, out);
}

// A Wayland client cannot read the screen, so the picture is the
// compositor's: the windows only need to stay up long enough.
bool HoldKeyEditor(Scene& scene, int seconds) {
  if (seconds < 1 || seconds > 120) {
    return Fail("SECONDS 1..120");
  }
  if (!RunUntil([&] { return scene.Idle(); })) {
    return Fail("the keyboard was not read");
  }
  constexpr model::KeyCode kKeyEsc = 0x01;
  scene.Window().KeyButtonClicked(ButtonOfKey(kKeyEsc));
  ui::KeyEditorDialog* dialog = scene.Tray().KeyEditor().Dialog();
  if (dialog == nullptr || !RunUntil([&] { return dialog->isVisible(); })) {
    return Fail("the key editor did not open");
  }
  if (dialog->windowHandle() == nullptr ||
      dialog->windowHandle()->transientParent() != scene.Window().windowHandle()) {
    return Fail("the key editor is not the main window's transient");
  }
  QCoreApplication::processEvents();
  std::printf("shown\n");
  std::fflush(stdout);
  QElapsedTimer held;
  held.start();
  // Bounded by SECONDS; a dialog closed by the compositor ends it early.
  rig::RunUntil([&] { return !dialog->isVisible() || held.elapsed() >= seconds * 1000; },
                seconds * 1000 + 1000);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kelvoran-lightshot OUT.png\n"
               "       kelvoran-lightshot --preview EFFECT FRAMES TICKS OUT_DIR\n"
               "       kelvoran-lightshot --macro-recording OUT.png\n"
               "       kelvoran-lightshot --focus-ring|--key-editor|--profiles|--colour-sets|"
               "--message-box|--changes OUT.png\n"
               "       kelvoran-lightshot --hold-key-editor SECONDS\n");
  return 2;
}

std::optional<int> Number(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication qt(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  const bool preview = !args.isEmpty() && args[0] == QStringLiteral("--preview");
  const bool hold = !args.isEmpty() && args[0] == QStringLiteral("--hold-key-editor");
  using Shot = bool (*)(Scene&, const QString&);
  const std::pair<QString, Shot> shots[] = {
      {QStringLiteral("--macro-recording"), ShootMacroRecording},
      {QStringLiteral("--focus-ring"), ShootFocusRing},
      {QStringLiteral("--key-editor"), ShootKeyEditor},
      {QStringLiteral("--profiles"), ShootProfiles},
      {QStringLiteral("--colour-sets"), ShootColourSets},
      {QStringLiteral("--message-box"), ShootMessageBox},
      {QStringLiteral("--changes"), ShootChanges},
  };
  Shot shot = nullptr;
  for (const auto& [word, function] : shots) {
    if (!args.isEmpty() && args[0] == word) {
      shot = function;
    }
  }
  if ((preview && args.size() != 5) || (hold && args.size() != 2) ||
      (shot != nullptr && args.size() != 2) ||
      (!preview && !hold && shot == nullptr && (args.size() != 1 || args[0].startsWith('-')))) {
    return Usage();
  }
  Scene scene;
  if (!scene.Start()) {
    return 1;
  }
  bool done = false;
  if (preview) {
    const std::optional<int> effect = Number(args[1]);
    const std::optional<int> frames = Number(args[2]);
    const std::optional<int> ticks = Number(args[3]);
    if (!effect || !frames || !ticks) {
      return Usage();
    }
    done = ShootPreview(scene, *effect, *frames, *ticks, args[4]);
  } else if (hold) {
    const std::optional<int> seconds = Number(args[1]);
    if (!seconds) {
      return Usage();
    }
    done = HoldKeyEditor(scene, *seconds);
  } else if (shot != nullptr) {
    done = shot(scene, args[1]);
  } else {
    done = ShootPanel(scene, args[0]);
  }
  return done ? 0 : 1;
}
