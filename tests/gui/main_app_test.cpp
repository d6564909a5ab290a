// The whole tray application against the simulated keyboard: device link,
// profile store, skinned window and shell, each test in its own home folder.
// Timings of the device threads are shortened; every wait has a generous
// bound and none is a speed check.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>

#include "app/tray_application.h"
#include "app_fakes.h"
#include "main_window_support.h"
#include "sim/simulated_hid_backend.h"
#include "ui/main/main_controls.h"

using namespace kelvoran;
using kelvoran::app::testing::RecordingPrompter;
using kelvoran::ui::testing::BuiltText;
using kelvoran::ui::testing::ScriptedPrompter;
using kelvoran::ui::testing::WaitFor;
namespace mc = ui::main_controls;

namespace {

constexpr int kGuardMs = 10000;

// Counts the times the window was shown.
class ShowCounter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      ++shows;
    }
    return QObject::eventFilter(watched, event);
  }
  int shows = 0;
};

struct App {
  explicit App(bool plugged = true, bool start_in_tray = false, sim::KeyboardOptions keyboard = {})
      : backend(std::make_shared<sim::SimulatedKeyboard>(keyboard)) {
    if (!plugged) {
      backend.Unplug();
    }
    const std::filesystem::path home_dir = home.path().toStdString();
    app::TrayApplicationOptions options;
    options.locations =
        app::FindAppLocations(std::filesystem::path(KELVORAN_BIN_DIR), std::filesystem::path());
    options.env.home = home_dir.string();
    options.env.xdg_config_home = (home_dir / "config").string();
    options.env.xdg_data_home = (home_dir / "data").string();
    options.start_in_tray = start_in_tray;
    options.presence.connected_check = std::chrono::milliseconds(10);
    options.presence.search_interval = std::chrono::milliseconds(20);
    options.listener_retry = std::chrono::milliseconds(20);
    tray = std::make_unique<app::TrayApplication>(backend, std::move(options), shell_prompter,
                                                  prompter);
    tray->Window().installEventFilter(&shows);
    started = tray->Start(/*system_tray=*/false);
  }

  ~App() { tray.reset(); }

  ui::CKelvoranDlg& Window() { return tray->Window(); }
  sim::SimulatedKeyboard& Keyboard() { return backend.Keyboard(); }
  app::TrayIcon& Tray() { return tray->Shell().Tray(); }

  // Until the link has acted on `connected` and the window's work is done.
  bool Settled(bool connected) {
    return WaitFor([&] { return tray->Link().LastState() == connected && !Window().DeviceBusy(); },
                   kGuardMs);
  }
  // Until the window's device work is done (after a command or notification
  // that started some).
  bool Idle() {
    QTest::qWait(50);  // the notification's way to the window thread
    return WaitFor([&] { return !Window().DeviceBusy(); }, kGuardMs);
  }

  std::vector<uint8_t> Matrix(int profile) {
    static constexpr sim::Area kAreas[] = {sim::Area::kMatrix1, sim::Area::kMatrix2,
                                           sim::Area::kMatrix3};
    return Keyboard().AreaBytes(kAreas[profile]);
  }

  QTemporaryDir home;
  sim::SimulatedHidBackend backend;
  RecordingPrompter shell_prompter;
  ScriptedPrompter prompter;
  ShowCounter shows;
  std::unique_ptr<app::TrayApplication> tray;
  bool started = false;
};

[[maybe_unused]] model::KeyAssignment KeyA() {
  model::KeyAssignment assignment;
  assignment.type = model::AssignmentType::kKey;
  assignment.value = 0x1E;
  return assignment;
}

constexpr size_t kEscRecord = 1;

}  // namespace

class MainAppTest : public QObject {
  Q_OBJECT

 private slots:
  void KeyboardPresentAtStart_data() {
    QTest::addColumn<bool>("start_in_tray");
    QTest::addColumn<int>("shows");
    QTest::newRow("shown once") << false << 1;
    QTest::newRow("\"/Start\": stays in the tray") << true << 0;
  }

  void KeyboardPresentAtStart() {
    QFETCH(bool, start_in_tray);
    QFETCH(int, shows);
    App app(/*plugged=*/true, start_in_tray);
    QVERIFY(app.started);
    QVERIFY(app.Settled(true));
    QTest::qWait(200);  // room for a second showing that must not come
    QCOMPARE(app.shows.shows, shows);
    QCOMPARE(app.Window().isVisible(), shows == 1);
    QCOMPARE(app.Tray().ShownIcon(), app::StateIcon::kKeyboard);
    // The window shows the keyboard's state.
    QVERIFY(app.Window().Button(1135)->IsActive());
    QVERIFY(!app.Window().ApplyPending());
  }

  void PluggedInLaterStaysHidden() {
    App app(/*plugged=*/false);
    QVERIFY(WaitFor([&] { return app.tray->Link().AutoShowDone(); }, kGuardMs));
    app.backend.Plug();
    QVERIFY(app.Settled(true));
    QTest::qWait(200);
    QCOMPARE(app.shows.shows, 0);
    QCOMPARE(app.Tray().ShownIcon(), app::StateIcon::kKeyboard);
    QVERIFY(app.tray->Controller().IsKeyboardConnected());
  }

  void UnplugHidesAndClosesEditors() {
    App app;
    QVERIFY(app.Settled(true));
    QVERIFY(app.Window().isVisible());
    QVERIFY(app.tray->Shell().ShowAboutBox());
    app.backend.Unplug();
    QVERIFY(app.Settled(false));
    QVERIFY(WaitFor([&] { return !app.Window().isVisible(); }, kGuardMs));
    QVERIFY(app.tray->Shell().CurrentAboutBox() == nullptr);
    QCOMPARE(app.Tray().ShownIcon(), app::StateIcon::kNoKeyboard);
    QVERIFY(!app.tray->Controller().IsKeyboardConnected());
    // The open command now only says there is no keyboard.
    app.tray->Shell().RunCommand(app::kCommandOpen);
    QVERIFY(!app.Window().isVisible());
    QCOMPARE(app.shell_prompter.boxes.size(), size_t{1});
  }

  void TrayNotificationsSwitchTheIcon() {
    App app;
    QVERIFY(app.Settled(true));
    app.Keyboard().SendNotification(0x1811);
    QVERIFY(
        WaitFor([&] { return app.Tray().ShownIcon() == app::StateIcon::kNotification; }, kGuardMs));
    app.Keyboard().SendNotification(0x1810);
    QVERIFY(WaitFor([&] { return app.Tray().ShownIcon() == app::StateIcon::kKeyboard; }, kGuardMs));
  }
};

QTEST_MAIN(MainAppTest)
#include "main_app_test.moc"
