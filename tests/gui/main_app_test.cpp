// SPDX-License-Identifier: GPL-3.0-or-later
// The whole tray application against the simulated keyboard: device link,
// profile store, skinned window and shell, each test in its own home folder.
// Timings of the device threads are shortened; every wait has a generous
// bound and none is a speed check.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "app/auto_show.h"
#include "app/tray_application.h"
#include "app_fakes.h"
#include "device/command_protocol.h"
#include "device/hid_device.h"
#include "key_names.h"
#include "main_window_support.h"
#include "model/assignment_text.h"
#include "model/profile_file.h"
#include "permission_checks.h"
#include "sim/simulated_hid_backend.h"
#include "text/autostart.h"
#include "ui/main/main_controls.h"
#include "whole_app_support.h"

using namespace kelvoran;
using kelvoran::ui::testing::BuiltText;
using kelvoran::ui::testing::ScriptedPrompter;
using kelvoran::ui::testing::WaitFor;
namespace mc = ui::main_controls;

namespace {

constexpr int kGuardMs = ui::testing::kWholeAppGuardMs;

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

// Whether the desktop has a tray, as the program asks; flipped by a test.
using TrayPresence = std::shared_ptr<bool>;

struct App : ui::testing::WholeApp {
  // `home_path`: a home folder that outlives this run (a restart); its own
  // when empty. `tray_presence`: when given, the tray icon is tried and the desktop
  // has a tray while it holds true; else no icon is tried.
  explicit App(bool plugged = true, bool start_in_tray = false, sim::KeyboardOptions keyboard = {},
               const QString& home_path = QString(), TrayPresence tray_presence = nullptr)
      : WholeApp(
            {.plugged = plugged,
             .keyboard = keyboard,
             .home_path = home_path,
             .adjust =
                 [start_in_tray, tray_presence](app::TrayApplicationOptions& options) {
                   options.start_in_tray = start_in_tray;
                   if (tray_presence) {
                     options.shell.tray_host = {[tray_presence] { return *tray_presence; },
                                                std::chrono::milliseconds(20)};
                     const text::Environment env = options.env;
                     options.shell.autostart = {
                         [env] { return text::AutostartEnabled(env); },
                         [env](bool enabled) {
                           return text::SetAutostart(env, enabled, "/usr/bin/kelvoran").message();
                         }};
                   }
                 },
             .system_tray = tray_presence != nullptr}) {
    tray->Window().installEventFilter(&shows);
    Begin();
  }

  app::TrayIcon& Tray() { return tray->Shell().Tray(); }

  std::vector<uint8_t> Matrix(int profile) {
    static constexpr sim::Area kAreas[] = {sim::Area::kMatrix1, sim::Area::kMatrix2,
                                           sim::Area::kMatrix3};
    return Keyboard().AreaBytes(kAreas[profile]);
  }

  ShowCounter shows;
};

model::KeyAssignment KeyA() {
  model::KeyAssignment assignment;
  assignment.type = model::AssignmentType::kKey;
  assignment.value = 0x1E;
  return assignment;
}

constexpr size_t kEscRecord = 1;

// Profile 1's key matrix as the keyboard holds it.
model::KeyMatrix HeldMatrix(App& app) {
  model::KeyMatrix matrix{};
  const std::vector<uint8_t> bytes = app.Matrix(0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), matrix.size()), matrix.begin());
  return matrix;
}

// kelvoranctl against its own simulated keyboard (a fresh factory one, as the
// application's), with a private home.
class Ctl {
 public:
  explicit Ctl(const QTemporaryDir& home)
      : home_(home.filePath("ctl")), state_(home.filePath("ctl/kb.state")) {
    QDir().mkpath(home_);
  }

  // The tool's standard output; a failed run fails the test.
  QByteArray Run(QStringList args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_);
    env.insert("XDG_CONFIG_HOME", home_ + "/config");
    env.insert("XDG_DATA_HOME", home_ + "/data");
    process.setProcessEnvironment(env);
    args.prepend("--simulate=" + state_);
    process.start(QStringLiteral(KELVORANCTL_PATH), args);
    if (!process.waitForFinished(kGuardMs) || process.exitCode() != 0) {
      qWarning() << "kelvoranctl" << args << "failed:" << process.readAllStandardError();
      return {};
    }
    return process.readAllStandardOutput();
  }

  // An area of the tool's keyboard, from "sim dump".
  std::vector<uint8_t> Dump(const QString& area) {
    std::vector<uint8_t> bytes;
    for (const QByteArray& word : Run({"sim", "dump", area}).simplified().split(' ')) {
      bool ok = false;
      const uint value = word.toUInt(&ok, 16);
      if (ok) {
        bytes.push_back(static_cast<uint8_t>(value));
      }
    }
    return bytes;
  }

 private:
  QString home_;
  QString state_;
};

}  // namespace

class MainAppTest : public QObject {
  Q_OBJECT

 private slots:
  // "/Start" stays in the tray only when there is one to find it in.
  void KeyboardPresentAtStart_data() {
    QTest::addColumn<bool>("start_in_tray");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<int>("shows");
    QTest::newRow("shown once") << false << true << 1;
    QTest::newRow("no tray: shown once") << false << false << 1;
    QTest::newRow("\"/Start\": stays in the tray") << true << true << 0;
    QTest::newRow("\"/Start\", no tray: shown once") << true << false << 1;
  }

  void KeyboardPresentAtStart() {
    QFETCH(bool, start_in_tray);
    QFETCH(bool, tray);
    QFETCH(int, shows);
    App app(/*plugged=*/true, start_in_tray, {}, QString(), std::make_shared<bool>(tray));
    QVERIFY(app.started);
    QCOMPARE(app.Tray().IsAdded(), tray);
    QVERIFY(app.Settled(true));
    QTest::qWait(200);  // room for a second showing that must not come
    QCOMPARE(app.shows.shows, shows);
    QCOMPARE(app.Window().isVisible(), shows == 1);
    QCOMPARE(app.Tray().ShownIcon(), app::StateIcon::kKeyboard);
    // The store was read from the keyboard and the window shows its state.
    QVERIFY(std::filesystem::exists(app.Store().WorkingFile()));
    QVERIFY(app.Window().Control(mc::MainControl::kProfile1)->IsActive());
    QVERIFY(!app.Window().ApplyPending());
  }

  // The panel starts after the program (both from the session's autostart):
  // the window stands in until the tray comes, then the icon shows; About,
  // the autostart choice and Exit are in the window's menu meanwhile.
  void TrayThatComesLater() {
    const TrayPresence tray = std::make_shared<bool>(false);
    App app(/*plugged=*/true, /*start_in_tray=*/true, {}, QString(), tray);
    QVERIFY(app.Settled(true));
    QVERIFY(WaitFor([&] { return app.Window().isVisible(); }, kGuardMs));
    QVERIFY(!app.Tray().IsAdded());
    QMenu* menu = app.Window().ButtonMenu();
    emit menu->aboutToShow();
    QStringList items;
    for (const QAction* action : menu->actions()) {
      items << action->text();
    }
    const QStringList shell_items = {BuiltText("MENU_22"), BuiltText("MENU_AUTOSTART"),
                                     BuiltText("MENU_33")};
    QVERIFY2(items.mid(items.size() - 3) == shell_items, qPrintable(items.join('|')));
    // The autostart item writes the entry like the tray's.
    menu->actions().at(items.size() - 2)->trigger();
    QVERIFY(text::AutostartEnabled(app.Env()));

    *tray = true;
    QVERIFY(WaitFor([&] { return app.Tray().IsAdded(); }, kGuardMs));
    QCOMPARE(app.shows.shows, 1);
  }

  void PluggedInLaterStaysHidden() {
    App app(/*plugged=*/false);
    QVERIFY(WaitFor([&] { return app.tray->DeviceEvents().AutoShowDone(); }, kGuardMs));
    app.backend.Plug();
    QVERIFY(app.Settled(true));
    QTest::qWait(200);
    QCOMPARE(app.shows.shows, 0);
    QCOMPARE(app.Tray().ShownIcon(), app::StateIcon::kKeyboard);
    QVERIFY(app.tray->Controller().IsKeyboardConnected());
  }

  void ReplugDoesNotShowAgain() {
    App app;
    QVERIFY(app.Settled(true));
    QVERIFY(WaitFor([&] { return app.shows.shows == 1; }, kGuardMs));
    app.backend.Unplug();
    QVERIFY(app.Settled(false));
    app.backend.Plug();
    QVERIFY(app.Settled(true));
    QTest::qWait(200);
    QCOMPARE(app.shows.shows, 1);
  }

  // The rule alone, over what the device link reports in order: "connected",
  // "disconnected", and the first search's "found" or "none".
  void AutoShowRule_data() {
    QTest::addColumn<bool>("start_in_tray");
    QTest::addColumn<QString>("reports");
    QTest::addColumn<int>("shows");
    QTest::newRow("present at start") << false << "connected found" << 1;
    QTest::newRow("\"/Start\"") << true << "connected found" << 0;
    QTest::newRow("plugged in later") << false << "none connected" << 0;
    QTest::newRow("replugged") << false << "connected found disconnected connected" << 1;
    QTest::newRow("arrival cut short by a stop, then restarted")
        << false << "found connected found" << 1;
  }

  void AutoShowRule() {
    QFETCH(bool, start_in_tray);
    QFETCH(QString, reports);
    QFETCH(int, shows);
    app::AutoShow rule(start_in_tray);
    int shown = 0;
    for (const QString& report : reports.split(' ')) {
      if (report == "found" || report == "none") {
        rule.OnFirstSearchDone(report == "found");
      } else if (rule.OnConnection(report == "connected")) {
        ++shown;
      }
    }
    QCOMPARE(shown, shows);
    QVERIFY(rule.Done());
  }

  void UnplugHidesAndClosesEditors() {
    App app;
    QVERIFY(app.Settled(true));
    QVERIFY(WaitFor([&] { return app.Window().isVisible(); }, kGuardMs));
    QVERIFY(app.tray->Shell().ShowAboutBox());
    app.backend.Unplug();
    QVERIFY(app.Settled(false));
    QVERIFY(WaitFor([&] { return !app.Window().isVisible(); }, kGuardMs));
    QVERIFY(app.tray->Shell().CurrentAboutBox() == nullptr);
    QCOMPARE(app.Tray().ShownIcon(), app::StateIcon::kNoKeyboard);
    QVERIFY(!app.tray->Controller().IsKeyboardConnected());
    // The open command now only says there is no keyboard.
    app.tray->Shell().RunCommand(ui::WindowCommand::kOpen);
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
  // The keyboard's own reset combination. Applied settings simply follow the
  // keyboard back to its factory functions, with no question; unapplied edits
  // stay, and the question says the keyboard was reset.
  void FactoryResetNotificationFollowsTheKeyboard_data() {
    QTest::addColumn<bool>("edit_pending");
    QTest::newRow("everything applied: no question") << false;
    QTest::newRow("an edit not applied yet: kept, asked") << true;
  }

  void FactoryResetNotificationFollowsTheKeyboard() {
    QFETCH(bool, edit_pending);
    App app;
    QVERIFY(app.Settled(true));
    app.Store().Edit([](model::StoreData& data) { data.profiles[0][kEscRecord] = KeyA(); });
    app.Window().RefreshKeyButtons();
    if (!edit_pending) {
      QTest::mouseClick(app.Window().Control(mc::MainControl::kApply), Qt::LeftButton);
      QVERIFY(app.Idle());
      QVERIFY(!app.Window().ApplyPending());
    }
    QVERIFY(KeyButtonNamed(app.Window(), "ESC")->IsActive());
    const uint32_t reads_before = app.Keyboard().Stats().requests[5];
    app.prompter.QueueAnswer(true);  // apply the kept edit
    app.Keyboard().PressFactoryReset();
    QVERIFY(WaitFor([&] { return app.Keyboard().Stats().requests[5] > reads_before; }, kGuardMs));
    QVERIFY(app.Idle());
    if (edit_pending) {
      QCOMPARE(app.prompter.Questions(),
               std::vector<QString>{BuiltText("KEYBOARD_RESET_APPLY_PROMPT")});
      QCOMPARE(app.Store().Assignment(0, kEscRecord), KeyA());
      QVERIFY(KeyButtonNamed(app.Window(), "ESC")->IsActive());
    } else {
      QVERIFY(app.prompter.Questions().empty());
      QCOMPARE(app.Store().Assignment(0, kEscRecord), model::KeyAssignment{});
      QVERIFY(!KeyButtonNamed(app.Window(), "ESC")->IsActive());
    }
    QVERIFY(!app.Window().ApplyPending());
    // The lighting was read again and shows the keyboard's factory block.
    const std::vector<uint8_t> params = app.Keyboard().AreaBytes(sim::Area::kParams);
    QCOMPARE(app.Window().LightingStateShown().effect, int{params[0]});
  }

  // The keyboard's profile combination: the window shows the profile the
  // keyboard switched to, and an unapplied edit stays in the store.
  void ProfileCombinationMovesTheShownProfile() {
    App app;
    QVERIFY(app.Settled(true));
    QTest::mouseClick(app.Window().Control(mc::kProfileButtons[1]), Qt::LeftButton);
    QVERIFY(app.Idle());
    QCOMPARE(app.Window().ShownProfile(), 1);
    app.Store().Edit([](model::StoreData& data) { data.profiles[1][kEscRecord] = KeyA(); });
    app.Keyboard().PressNextProfile();
    QVERIFY(WaitFor([&] { return app.Window().ShownProfile() == 2; }, kGuardMs));
    QVERIFY(app.Idle());
    QVERIFY(app.Window().Control(mc::kProfileButtons[2])->IsActive());
    QVERIFY(!app.Window().Control(mc::kProfileButtons[1])->IsActive());
    QVERIFY(!KeyButtonNamed(app.Window(), "ESC")->IsActive());  // profile 3 has no edit
    QCOMPARE(app.Store().Assignment(1, kEscRecord), KeyA());
    QVERIFY(app.Window().ApplyPending());
    QVERIFY(app.prompter.Questions().empty());
  }

  // A notification of the keyboard's own change costs one read of its
  // information block: the profile it is on and the effects it offers come
  // from that one read, then the three parameter blocks.
  void ANotificationReadsTheInformationBlockOnce_data() {
    QTest::addColumn<bool>("profile_combination");
    QTest::newRow("lighting change") << false;
    QTest::newRow("profile combination") << true;
  }

  void ANotificationReadsTheInformationBlockOnce() {
    QFETCH(bool, profile_combination);
    constexpr auto kReadInfo = static_cast<size_t>(device::Command::kReadDeviceInfo);
    constexpr auto kReadParams = static_cast<size_t>(device::Command::kReadParams);
    App app;
    QVERIFY(app.Settled(true));
    app.Keyboard().ResetStats();
    if (profile_combination) {
      app.Keyboard().PressNextProfile();
    } else {
      app.Keyboard().PressLightingChange();
    }
    QVERIFY(WaitFor([&] { return app.Keyboard().Stats().requests[kReadParams] >= 3; }, kGuardMs));
    QVERIFY(app.Idle());
    const sim::CommandStats stats = app.Keyboard().Stats();
    QCOMPARE(stats.requests[kReadInfo], 1U);
    QCOMPARE(stats.requests[kReadParams], 3U);
    QCOMPARE(app.Window().ShownProfile(), app.Keyboard().ActiveProfile());
    QCOMPARE(app.Window().ShownProfile(), profile_combination ? 1 : 0);
  }

  // The same operation through the window and through kelvoranctl leaves the
  // same bytes on the keyboard and names the assignment with the same words.
  void FrontEndsAgree_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("factory reset") << "reset";
    QTest::newRow("an assignment applied") << "assign";
  }

  void FrontEndsAgree() {
    QFETCH(QString, operation);
    App app;
    QVERIFY(app.Settled(true));
    Ctl ctl(app.home);
    const QString esc = QString::fromStdString(model::KeyToken(model::RowToKeyCode(kEscRecord)));
    if (operation == "reset") {
      app.prompter.QueueAnswer(true);
      QTest::mouseClick(app.Window().Control(mc::MainControl::kDefault), Qt::LeftButton);
      QVERIFY(app.Idle());
      QVERIFY(!ctl.Run({"reset", "--yes"}).isNull());
    } else {
      app.Store().Edit([](model::StoreData& data) { data.profiles[0][kEscRecord] = KeyA(); });
      QTest::mouseClick(app.Window().Control(mc::MainControl::kApply), Qt::LeftButton);
      QVERIFY(app.Idle());
      QVERIFY(!ctl.Run({"assign", esc, "key:A"}).isNull());
      // The tool's description is the tail of the window's tooltip.
      const QByteArray keys = ctl.Run({"--json", "keys"});
      const QString description =
          QJsonDocument::fromJson(keys)["keys"][0]["description"].toString();
      QVERIFY(!description.isEmpty());
      app.Window().RefreshKeyButtons();
      QVERIFY2(
          KeyButtonNamed(app.Window(), "ESC")->TooltipText().endsWith("(" + description + ")"),
          qPrintable(KeyButtonNamed(app.Window(), "ESC")->TooltipText() + " / " + description));
    }
    QVERIFY(!app.Window().ApplyPending());
    const char* const areas[] = {"matrix1", "matrix2", "matrix3", "macros", "params"};
    const sim::Area sim_areas[] = {sim::Area::kMatrix1, sim::Area::kMatrix2, sim::Area::kMatrix3,
                                   sim::Area::kMacros, sim::Area::kParams};
    for (size_t i = 0; i < std::size(areas); ++i) {
      QVERIFY2(ctl.Dump(areas[i]) == app.Keyboard().AreaBytes(sim_areas[i]), areas[i]);
    }
    QCOMPARE(app.Keyboard().ActiveProfile(), 0);
    QVERIFY(!app.Keyboard().FrameOpen());
  }

  // Another program writes the keyboard behind the window's back. Idle, the
  // window follows and shows the key; holding an edit of the same key, Apply
  // asks whose to keep, with the other program's function in the question.
  void AnotherProgramsWriteIsFollowed_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("theirs_kept");
    using Choice = model::Prompter::Choice;
    QTest::newRow("idle: the window follows") << false << 0 << true;
    QTest::newRow("same key edited, keep mine") << true << int(Choice::kYes) << false;
    QTest::newRow("same key edited, take theirs") << true << int(Choice::kNo) << true;
  }

  void AnotherProgramsWriteIsFollowed() {
    QFETCH(bool, edited);
    QFETCH(int, choice);
    QFETCH(bool, theirs_kept);
    App app;
    QVERIFY(app.Settled(true));
    const model::KeyMatrix defaults = app.tray->Link().DefaultMatrix().value();
    if (edited) {
      app.Store().Edit([](model::StoreData& data) {
        data.profiles[0][kEscRecord].type = model::AssignmentType::kDisabled;
      });
      app.Window().RefreshKeyButtons();
    }
    model::ProfileAssignments theirs = model::DecodeKeyMatrix(HeldMatrix(app), defaults);
    theirs[kEscRecord] = KeyA();
    {
      // The other program: its own handle on the keyboard, the same lock.
      device::HidDevice node(app.backend);
      QVERIFY(node.OpenHidInterface(app.backend.PathOf(sim::SimInterface::kVendor),
                                    {.read = true, .write = true}));
      device::CommandProtocol other(node);
      other.SetConnected(true);
      const device::TransferFrame frame = other.BeginFrame();
      QCOMPARE(other.BeginWrite(), device::CommandResult::kSuccess);
      QCOMPARE(other.WriteKeyMatrix(0, model::EncodeKeyMatrix(theirs, defaults, {})),
               device::CommandResult::kSuccess);
      QCOMPARE(other.EndWrite(), device::CommandResult::kSuccess);
    }
    if (!edited) {
      QVERIFY(WaitFor([&] { return app.Store().Assignment(0, kEscRecord) == KeyA(); }, kGuardMs));
      QVERIFY(WaitFor([&] { return KeyButtonNamed(app.Window(), "ESC")->IsActive(); }, kGuardMs));
      QVERIFY(!app.Window().ApplyPending());
      return;
    }
    // Said once while the edit waits; Apply merges.
    QVERIFY(WaitFor([&] { return !app.prompter.Messages().empty(); }, kGuardMs));
    QVERIFY(app.Idle());  // the look is over: Apply takes clicks again
    QVERIFY(app.Window().Control(mc::MainControl::kApply)->isEnabled());
    app.prompter.QueueChoice(static_cast<model::Prompter::Choice>(choice));
    QTest::mouseClick(app.Window().Control(mc::MainControl::kApply), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return !app.prompter.Questions().empty(); }, kGuardMs));
    QVERIFY(app.Idle());
    const std::vector<QString> questions = app.prompter.Questions();
    QCOMPARE(questions.size(), size_t{1});
    QVERIFY2(questions[0].startsWith(BuiltText("STORE_MERGE_CONFLICT_ASK")),
             qPrintable(questions[0]));
    const model::AssignmentType expected =
        theirs_kept ? KeyA().type : model::AssignmentType::kDisabled;
    QCOMPARE(app.Store().Assignment(0, kEscRecord).type, expected);
    QCOMPARE(model::DecodeKeyMatrix(HeldMatrix(app), defaults)[kEscRecord].type, expected);
    QVERIFY(!app.Window().ApplyPending());
  }

  void ApplyWritesTheCurrentProfile() {
    App app;
    QVERIFY(app.Settled(true));
    QTest::mouseClick(app.Window().Control(mc::kProfileButtons[1]), Qt::LeftButton);
    QVERIFY(app.Idle());
    QCOMPARE(app.Keyboard().ActiveProfile(), 1);
    const std::vector<uint8_t> other = app.Matrix(0);
    // As the key editor does it: the record, then the key buttons.
    app.Store().Edit([](model::StoreData& data) { data.profiles[1][kEscRecord] = KeyA(); });
    app.Window().RefreshKeyButtons();
    QVERIFY(app.Window().ApplyPending());
    QTest::mouseClick(app.Window().Control(mc::MainControl::kApply), Qt::LeftButton);
    QVERIFY(app.Idle());
    const model::KeyMatrix expected =
        model::EncodeKeyMatrix(app.Store().Data().profiles[1],
                               app.tray->Link().DefaultMatrix().value(), app.Store().Macros());
    const std::vector<uint8_t> written = app.Matrix(1);
    QVERIFY(std::equal(expected.begin(), expected.end(), written.begin()));
    QVERIFY(app.Matrix(1) != other);
    QCOMPARE(app.Matrix(0), other);
    QVERIFY(!app.Window().ApplyPending());
    QVERIFY(!app.Window().Control(mc::MainControl::kApply)->isEnabled());
    QVERIFY(KeyButtonNamed(app.Window(), "ESC")->IsActive());
  }

  void RestoreOfAnInvalidFileChangesNothing() {
    App app;
    QVERIFY(app.Settled(true));
    const std::filesystem::path file = app.home.filePath("broken.fwc").toStdString();
    std::ofstream(file, std::ios::binary) << std::string(40000, '\x17');
    const model::StoreData before = app.Store().Data();
    const std::vector<uint8_t> matrix = app.Matrix(0);
    app.Keyboard().ResetStats();
    app.prompter.QueueFile(file);
    app.Window().RunCommand(ui::WindowCommand::kRestore);
    QVERIFY(app.Idle());
    const std::vector<QString> messages = app.prompter.Messages();
    QVERIFY(!messages.empty());
    QCOMPARE(messages.back(), BuiltText("MAIN_PROMPT_INPORT"));
    QVERIFY(app.Store().Data() == before);
    QCOMPARE(app.Matrix(0), matrix);
    QCOMPARE(app.Keyboard().Stats().requests[8], 0u);
  }

  void SwitchWithPendingChanges_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes: applied first") << true;
    QTest::newRow("No: dropped") << false;
  }

  void SwitchWithPendingChanges() {
    QFETCH(bool, answer);
    App app;
    QVERIFY(app.Settled(true));
    const std::vector<uint8_t> before = app.Matrix(0);
    app.Store().Edit([](model::StoreData& data) { data.profiles[0][kEscRecord] = KeyA(); });
    app.prompter.QueueAnswer(answer);
    QTest::mouseClick(app.Window().Control(mc::kProfileButtons[2]), Qt::LeftButton);
    QVERIFY(app.Idle());
    QCOMPARE(app.prompter.Questions(), std::vector<QString>{BuiltText("PROFILE_SELECT_PROMPT")});
    QCOMPARE(app.Keyboard().ActiveProfile(), 2);
    QVERIFY(app.Window().Control(mc::MainControl::kProfile3)->IsActive());
    QVERIFY(!app.Window().ApplyPending());
    QCOMPARE(app.Matrix(0) != before, answer);
    QCOMPARE(app.Store().Assignment(0, kEscRecord) == KeyA(), answer);
  }

  void KeyReaderRunsDuringApply_data() {
    QTest::addColumn<bool>("names_fit");
    QTest::newRow("the macros fit with their names") << true;
    // The store tells the user after the transfer, on the window thread.
    QTest::newRow("names left out: a message after the transfer") << false;
  }

  // A key editor reads the store on the window thread while Apply's long
  // transfer runs on the worker: the reads never wait for the transfer, and
  // a message the store shows after it still gets through.
  void KeyReaderRunsDuringApply() {
    QFETCH(bool, names_fit);
    model::Macro macro;
    macro.SetName(std::u16string(200, u'm'));
    macro.SetId(1);
    QVERIFY(macro.SetActions(std::vector<model::MacroAction>(
        3000, model::MacroAction{10, 0x1E, model::MacroAction::kPress})));
    const model::MacroAreaSizeChoice sizes = model::MacroAreaSizes({macro});
    const size_t units = names_fit ? 255 : sizes.without_names / 128 + 1;
    QVERIFY(units <= 255);
    QCOMPARE(sizes.with_names <= units * 128, names_fit);

    App app(true, false, sim::KeyboardOptions{static_cast<uint8_t>(units)});
    QVERIFY(app.Settled(true));
    app.backend.SetLatency(std::chrono::milliseconds(1));
    app.Store().Edit([&](model::StoreData& data) {
      data.macros = {macro};
      data.profiles[0][kEscRecord] = KeyA();
    });

    ui::StoreAccess& store = app.Window().Presenter().Store();
    int reads_inside_frame = 0;
    bool saw_key = true;
    QTimer reader;
    reader.setInterval(2);
    QObject::connect(&reader, &QTimer::timeout, [&] {
      const bool open_before = app.Keyboard().FrameOpen();
      saw_key = saw_key && store.Assignments(0)[kEscRecord] == KeyA();
      if (open_before && app.Keyboard().FrameOpen()) {
        ++reads_inside_frame;
      }
    });
    reader.start();
    QVERIFY(app.Window().ApplyChanges());
    QTRY_VERIFY_WITH_TIMEOUT(!app.Window().DeviceBusy(), 60000);
    reader.stop();

    QVERIFY(reads_inside_frame > 0);
    QVERIFY(saw_key);
    QVERIFY(!app.Window().ApplyPending());
    QVERIFY(!app.Keyboard().FrameOpen());
    const std::vector<QString> messages = app.prompter.Messages();
    const auto tight =
        std::count(messages.begin(), messages.end(), BuiltText("EXTRA_PROFILE_SPACE_TIGHT"));
    QCOMPARE(static_cast<int>(tight), names_fit ? 0 : 1);
  }

  // Leaving with an edit the keyboard has not got. Exit from the tray asks
  // and each answer does what it says; UM_KILL (what "/Kill" sends) asks
  // nothing. An edit not applied is back after the restart, with Apply on.
  void LeavingWithAnEdit_data() {
    QTest::addColumn<QString>("how");  // "exit" or "kill"
    QTest::addColumn<int>("answer");   // model::Prompter::Choice; -1: not asked
    QTest::addColumn<bool>("exited");
    QTest::addColumn<bool>("on_keyboard");
    using C = model::Prompter::Choice;
    QTest::newRow("Yes: applied, then exit") << "exit" << int(C::kYes) << true << true;
    QTest::newRow("No: exit, kept for the restart") << "exit" << int(C::kNo) << true << false;
    QTest::newRow("Cancel: stays") << "exit" << int(C::kCancel) << false << false;
    QTest::newRow("/Kill: no question, kept") << "kill" << -1 << true << false;
  }

  void LeavingWithAnEdit() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, exited);
    QFETCH(bool, on_keyboard);
    QTemporaryDir home;
    {
      App app(true, false, {}, home.path());
      QVERIFY(app.Settled(true));
      const std::vector<uint8_t> factory = app.Matrix(0);
      app.Store().Edit([](model::StoreData& data) { data.profiles[0][kEscRecord] = KeyA(); });
      QSignalSpy exits(&app.tray->Shell(), &app::AppShell::exitFinished);
      if (answer >= 0) {
        app.shell_prompter.answers.push_back(static_cast<model::Prompter::Choice>(answer));
      }
      if (how == "kill") {
        app.tray->Shell().HandleExternalMessage(app::MakeMessage(app::kUmKill));
      } else {
        app.tray->Shell().RunCommand(ui::WindowCommand::kExit);
      }
      if (exited) {
        QVERIFY(WaitFor([&] { return exits.size() == 1; }, kGuardMs));
      } else {
        QVERIFY(app.Idle());
      }
      QCOMPARE(exits.size(), exited ? 1 : 0);
      QCOMPARE(app.shell_prompter.boxes.size(), size_t{answer >= 0 ? 1u : 0u});
      QCOMPARE(app.Matrix(0) != factory, on_keyboard);
      if (!exited) {
        QVERIFY(app.Window().ApplyPending());
        return;
      }
    }
    // The next start, on a keyboard as it left the factory.
    App again(true, false, {}, home.path());
    QVERIFY(again.Settled(true));
    if (on_keyboard) {
      QVERIFY(!again.Window().ApplyPending());
    } else {
      QCOMPARE(again.Store().Assignment(0, kEscRecord), KeyA());
      QVERIFY(again.Window().ApplyPending());
      QVERIFY(KeyButtonNamed(again.Window(), "ESC")->IsActive());
    }
  }

  // A data folder the disk does not let the working file be saved in: the
  // first edit's save fails and one warning (not one per edit or Apply) names
  // the file and the disk's reason; Apply still writes the keyboard; the exit question's No, which
  // promises the edits for the next start, does not leave while they cannot be kept.
  void UnwritableDataFolder_data() {
    QTest::addColumn<QString>("disk");
    QTest::newRow("read-only folder") << "read-only";
    // Root writes into read-only folders; a folder where the file should be
    // refuses it too.
    QTest::newRow("folder in the file's place") << "folder";
  }

  void UnwritableDataFolder() {
    QFETCH(QString, disk);
    // Before the program's threads start: they keep this thread's rights.
    const kelvoran::test_support::PermissionChecks permissions;
    if (disk == "read-only" && !permissions.Enforced()) {
      QSKIP("root's permission override cannot be dropped here");
    }
    App app;
    QVERIFY(app.Settled(true));
    const std::filesystem::path file = app.Store().WorkingFile();
    const std::filesystem::path folder = file.parent_path();
    if (disk == "read-only") {
      std::filesystem::permissions(
          folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    } else {
      std::filesystem::remove(file);
      std::filesystem::create_directories(file / "inside");
    }
    const std::vector<uint8_t> factory = app.Matrix(0);
    // Two edits, each applied: both reach the keyboard, the disk is told of once.
    for (const uint16_t key_code : {uint16_t{0x1E}, uint16_t{0x1F}}) {
      const std::vector<uint8_t> before = app.Matrix(0);
      app.Store().Edit([key_code](model::StoreData& data) {
        data.profiles[0][kEscRecord] = KeyA();
        data.profiles[0][kEscRecord].value = key_code;
      });
      QVERIFY(app.Idle());
      QCOMPARE(app.prompter.Warnings().size(), size_t{1});
      QVERIFY(app.Window().ApplyChanges());
      QVERIFY(app.Idle());
      QVERIFY(app.Matrix(0) != before);
      QVERIFY(!app.Window().ApplyPending());
    }
    const std::string reason = app.Store().WorkingFileNotSaved();
    QVERIFY(reason.find(folder.string()) != std::string::npos);
    QString told = BuiltText("EDITS_NOT_SAVED");
    told.replace(told.indexOf("%s"), 2, QString::fromStdString(file.string()));
    // The system's reason names the first save's temporary file, which the
    // second save's does not.
    const std::vector<QString> warnings = app.prompter.Warnings();
    QCOMPARE(warnings.size(), size_t{1});
    QVERIFY2(warnings[0].startsWith(told.left(told.indexOf("%s"))), qPrintable(warnings[0]));
    QVERIFY2(warnings[0].contains(QString::fromStdString(folder.string())),
             qPrintable(warnings[0]));

    // An edit left unapplied, then Exit answered No: the program stays.
    app.Store().Edit([](model::StoreData& data) { data.profiles[0][kEscRecord] = KeyA(); });
    QSignalSpy exits(&app.tray->Shell(), &app::AppShell::exitFinished);
    app.shell_prompter.answers = {model::Prompter::Choice::kNo};
    app.tray->Shell().RunCommand(ui::WindowCommand::kExit);
    QVERIFY(app.Idle());
    QCOMPARE(exits.size(), 0);
    QCOMPARE(app.shell_prompter.boxes.size(), size_t{2});
    QCOMPARE(app.shell_prompter.boxes.back().kind, std::string("warn"));
    QVERIFY(app.shell_prompter.boxes.back().text.startsWith(
        BuiltText("EXIT_EDITS_NOT_KEPT_STAYING").section("%s", 0, 0)));
    QVERIFY(app.shell_prompter.boxes.back().text.contains(QString::fromStdString(folder.string())));
    QVERIFY(app.Window().ApplyPending());
    QCOMPARE(app.Store().Assignment(0, kEscRecord), KeyA());
    // Applied now, it reaches the keyboard; a second No would leave.
    QVERIFY(app.Window().ApplyChanges());
    QVERIFY(app.Idle());
    QVERIFY(app.Matrix(0) != factory);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  }

  void LosingTheKeyboardDuringApplyKeepsApply() {
    App app(true, false, sim::KeyboardOptions{255});
    QVERIFY(app.Settled(true));
    app.backend.SetLatency(std::chrono::milliseconds(1));
    app.Store().Edit([](model::StoreData& data) {
      model::Macro macro;
      macro.SetName(u"Long");
      macro.SetId(1);
      macro.SetActions(std::vector<model::MacroAction>(
          2000, model::MacroAction{10, 0x1E, model::MacroAction::kPress}));
      data.macros = {macro};
      data.profiles[0][kEscRecord] = KeyA();
    });
    app.Window().ApplyChanges();
    QVERIFY(WaitFor([&] { return app.Keyboard().Stats().requests[10] > 5; }, kGuardMs));
    app.backend.Unplug();
    QVERIFY(app.Settled(false));
    QVERIFY(app.Window().ApplyPending());
    QVERIFY(app.Store().ApplyPending());
    // The working file is whole: a valid profile file.
    QCOMPARE(app.Store().ValidateProfileFile(app.Store().WorkingFile()),
             model::ProfileFileCheck::kValid);
  }

  // The backup menu's JSON entries: the file chosen on the window thread,
  // the work on the device worker, the outcome in a message box.
  void JsonExportAndImportFromTheMenu() {
    App app;
    QVERIFY(app.Settled(true));
    const std::filesystem::path file = app.home.filePath("keyboard.json").toStdString();
    ui::JsonExchangeMenu& menu = app.tray->JsonMenu();
    std::vector<std::filesystem::path> folders;
    menu.SetFileChooser([&](QWidget*, bool, const std::filesystem::path& folder) {
      folders.push_back(folder);
      return std::optional<std::filesystem::path>(file);
    });
    QVERIFY(menu.ExportAction() != nullptr);
    QVERIFY(app.Window().ButtonMenu()->actions().contains(menu.ImportAction()));

    app.Store().Edit([](model::StoreData& data) { data.profiles[0][kEscRecord] = KeyA(); });
    app.Window().ApplyChanges();
    QVERIFY(app.Idle());
    const std::vector<uint8_t> applied = app.Matrix(0);
    menu.ExportAction()->trigger();
    QVERIFY(app.Idle());
    QVERIFY(app.prompter.Messages().back().startsWith(BuiltText("JSON_EXPORT_DONE")));
    QCOMPARE(folders.back(), app.tray->Paths().user_folder);

    app.Store().Edit([](model::StoreData& data) { data.profiles[0][kEscRecord] = {}; });
    app.Window().ApplyChanges();
    QVERIFY(app.Idle());
    QVERIFY(app.Matrix(0) != applied);
    menu.ImportAction()->trigger();
    QVERIFY(app.Idle());
    QCOMPARE(app.prompter.Messages().back(), BuiltText("JSON_IMPORT_DONE"));
    QCOMPARE(app.Matrix(0), applied);
    QVERIFY(app.Store().Assignment(0, kEscRecord) == KeyA());
    QVERIFY(!app.Window().ApplyPending());
  }

  void JsonImportRefusalNamesThePlaceAndChangesNothing() {
    App app;
    QVERIFY(app.Settled(true));
    const std::filesystem::path file = app.home.filePath("bad.json").toStdString();
    std::ofstream(file) << R"({"format": "kelvoran-keyboard", "version": 1, "macros": [],
        "profiles": [{"profile": 1, "keys": {"FOO": "disabled"}}]})";
    app.tray->JsonMenu().SetFileChooser(
        [&](QWidget*, bool, const std::filesystem::path&) { return std::optional(file); });
    const model::StoreData before = app.Store().Data();
    const std::vector<uint8_t> matrix = app.Matrix(0);
    app.tray->JsonMenu().ImportAction()->trigger();
    QVERIFY(app.Idle());
    QCOMPARE(app.prompter.Warnings().back(),
             BuiltText("JSON_IMPORT_REFUSED") +
                 QStringLiteral("\n/profiles/0/keys/FOO: unknown key word \"FOO\""));
    QVERIFY(app.Store().Data() == before);
    QCOMPARE(app.Matrix(0), matrix);
  }
};

QTEST_MAIN(MainAppTest)
#include "main_app_test.moc"
