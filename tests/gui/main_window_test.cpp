// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on its own: controls from the default skin, texts, flip,
// key clicks, and every command against a recording store and the
// simulated keyboard's transport. The device work runs on the window's
// worker, so the tests wait for it with a generous bound.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "key_names.h"
#include "main_window_support.h"
#include "model/key_buttons.h"
#include "model/key_legends.h"
#include "sim/simulated_keyboard.h"
#include "text/settings_store.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_prompter.h"
#include "ui/main/main_window.h"
#include "ui/main/window_command.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_style.h"
#include "ui/skin/skinned_message_box.h"

using namespace kelvoran;
using namespace kelvoran::ui::testing;
namespace mc = ui::main_controls;

// These declarations let QFETCH, QTest::addColumn and QVariant::value carry the control and
// command enums, as the menu check reads from its action data.
Q_DECLARE_METATYPE(kelvoran::ui::main_controls::MainControl)
Q_DECLARE_METATYPE(kelvoran::ui::WindowCommand)

namespace {

// A lighting panel that records refreshes, paints and per-profile resets and never drives any
// lights. `on` decides whether a key click paints (see KeyClicksEditOrPaint).
class RecordingPanel final : public ui::LightingPanel {
 public:
  void SetUp(ui::LightingPanelHost& host) override { host_ = &host; }
  // Tests compare refreshes against a snapshot taken after the fixture is built, since the window
  // may refresh while setting up.
  void Refresh() override { ++refreshes; }
  bool IsOn() const override { return on; }
  void SwitchOff() override { on = false; }
  void PaintKey(uint16_t button_id) override { painted.push_back(button_id); }
  bool PanelSettingOn() const override { return false; }
  // The device jobs are default-constructed, so the window is handed nothing to run for colour
  // sets.
  ui::DeviceJob StartupColourSetJob() override { return {}; }
  ui::DeviceJob ShowProfileColourSets(int /*profile*/) override { return {}; }
  ui::LightingResetJob ResetProfileLighting(int profile) override {
    // Profiles are recorded in call order; RestoreDefaultsResetsEveryProfile expects 0, 1, 2.
    reset_profiles.push_back(profile);
    return {};
  }
  void ResetColourSets() override {}
  void AfterKeyboardState() override {}
  // ApplyRunsOffTheWindowThread reads this: false while the keyboard is busy and true again
  // afterwards.
  void SetInteractive(bool interactive) override { interactive_ = interactive; }
  void ApplyLanguage(int /*slot*/) override {}

  bool on = false;
  int refreshes = 0;
  std::vector<uint16_t> painted;
  std::vector<int> reset_profiles;
  bool interactive_ = true;

 private:
  ui::LightingPanelHost* host_ = nullptr;
};

// An editor that records the ids it is asked to open. It never reports itself open.
class RecordingEditor final : public ui::KeyEditorLauncher {
 public:
  void Open(uint16_t control_id) override { opened.push_back(control_id); }
  bool IsOpen() const override { return false; }
  void CloseIfOpen() override { ++closed; }
  void ApplyLanguage(int /*slot*/) override {}
  std::vector<uint16_t> opened;
  int closed = 0;
};

// One window with its recording collaborators and its own settings file.
struct Fixture {
  // A null flip_setting leaves the "Flip" entry unwritten. Any non-null string, such as "7", is
  // stored as given before the window reads it.
  explicit Fixture(const QString& flip_setting = QString(), bool keyboard = true,
                   model::KeyLegends legends = model::KeyLegends::UsEnglish()) {
    // The settings file lives inside this fixture's QTemporaryDir, which is declared first, so
    // each test has its own file and it is removed with the directory.
    settings = text::SettingsStore(std::filesystem::path(dir.path().toStdString()) / "app.ini");
    if (!flip_setting.isNull()) {
      (void)settings.WriteString("PROFILES", "Flip", flip_setting.toStdString());
    }
    ui::MainWindowParts parts;
    parts.layout_file = BuiltSkinLayout();
    parts.texts = BuiltTexts();
    parts.legends = std::move(legends);
    parts.settings = settings;
    parts.web_address = QStringLiteral("https://example.com/");
    // Links and help requests are only counted; nothing is opened.
    parts.open_link = [this](const QString& address) { links.push_back(address); };
    parts.open_help = [this] { ++help; };
    window = std::make_unique<ui::MainWindow>(
        std::move(parts), prompter, ui::MainWindowSeams{&panel, &editor, nullptr, nullptr});
    // The sink collects commands instead of acting on them. Tests compare the whole list, so any
    // extra command fails them.
    window->SetCommandSink([this](ui::WindowCommand command) { commands.push_back(command); });
    // The store is made after the window because it stamps each call against the window's thread.
    store = std::make_unique<FakeStore>(window->thread());
    // Pending changes are forwarded to the window. This can happen from the worker, as it does
    // when SaveAndWrite clears pending.
    store->on_apply_changed = [this](bool) { window->ShowApplyPending(); };
    if (keyboard) {
      sim = std::make_unique<SimKeyboard>();
    }
    // Without a keyboard the access pointer is null but the store is still attached.
    window->SetDevice(sim ? &sim->Access() : nullptr, store.get());
    // A skin that cannot be applied becomes a test failure instead of going through the window's
    // own failure handling.
    window->SetFailurePolicy([](ui::SkinFailure) { QFAIL("the built skin cannot be applied"); });
    // The result is kept rather than asserted, so each test decides whether to check init_ok.
    init_ok = window->PrepareToOpen();
  }

  ui::SkinButton* KeyButton(uint16_t button_id) { return window->KeyButton(button_id); }
  ui::SkinButton* Key(std::string_view name) { return KeyButtonNamed(*window, name); }
  ui::SkinButton* Control(mc::MainControl control) { return window->Control(control); }

  QTemporaryDir dir;
  text::SettingsStore settings;
  ScriptedPrompter prompter;
  RecordingPanel panel;
  RecordingEditor editor;
  std::unique_ptr<SimKeyboard> sim;
  std::unique_ptr<FakeStore> store;
  // The window is declared after the store and the keyboard, so it is destroyed before both of the
  // objects it points to.
  std::unique_ptr<ui::MainWindow> window;
  std::vector<QString> links;
  std::vector<ui::WindowCommand> commands;
  int help = 0;
  bool init_ok = false;
};

// Builds an assignment from a type and a raw value, leaving every other field at its default.
model::KeyAssignment KeyAssignmentOf(model::AssignmentType type, uint32_t value) {
  model::KeyAssignment assignment;
  assignment.type = type;
  assignment.value = value;
  return assignment;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsComeFromTheLayout() {
    Fixture f;
    QVERIFY(f.init_ok);
    const ui::SkinLayout& layout = f.window->Layout();
    // Every key, G-key and Fn button sits where the layout puts it.
    for (const model::KeyButton& key : model::PaintableButtons()) {
      ui::SkinButton* button = f.KeyButton(key.button_id);
      QVERIFY2(button != nullptr, qPrintable(QString::number(key.button_id)));
      const QString name = button->objectName();
      QCOMPARE(button->geometry(), layout.ButtonRect(name.toStdString()).ToQRect());
      QVERIFY2(button->isEnabled(), qPrintable(name));
    }
    // These pin the layout names the lookups by key name resolve to.
    QCOMPARE(f.Key("SPACE")->objectName(), QString("KEY_039"));
    QCOMPARE(f.Key("G1")->objectName(), QString("FUNC_G1"));
    QCOMPARE(f.Key("G9")->objectName(), QString("FUNC_G9"));
    QCOMPARE(f.KeyButton(model::kFnButtonId)->objectName(), QString("KEY_FN"));

    QCOMPARE(f.window->windowTitle(), BuiltText("MAIN_CAPTION"));
    QCOMPARE(f.Control(mc::MainControl::kProfile1)->text(), BuiltText("PROFILE_1"));
    QCOMPARE(f.Control(mc::MainControl::kProfile3)->text(), BuiltText("PROFILE_3"));
    QCOMPARE(f.Control(mc::MainControl::kDefault)->text(), BuiltText("PROFILE_DEFAULT"));
    QCOMPARE(f.Control(mc::MainControl::kApply)->text(), BuiltText("PROFILE_APPLY"));
    QCOMPARE(f.Control(mc::MainControl::kCancel)->text(), BuiltText("PROFILE_CANCLE"));
    QCOMPARE(f.Control(mc::MainControl::kMacro)->text(), BuiltText("PROFILE_MACRO"));
    QVERIFY(f.Control(mc::MainControl::kApply)->TextStyle().draw_text);
    QCOMPARE(f.Control(mc::MainControl::kApply)->TextStyle().points, 10);
    QCOMPARE(f.Control(mc::MainControl::kHelp)->text(), QString());
    QCOMPARE(f.Control(mc::MainControl::kHelp)->TooltipText(), BuiltText("MAIN_HELP_PROMPT"));
    QCOMPARE(f.Control(mc::MainControl::kMenu)->TooltipText(), BuiltText("MAIN_MENU_PROMPT"));
    // The close button ends the program, and its tooltip says so.
    QCOMPARE(f.Control(mc::MainControl::kClose)->TooltipText(), BuiltText("MAIN_CLOSE_PROMPT"));
    // This pins the built language file's own text, so a change to that file fails here as well as
    // in the window.
    QCOMPARE(BuiltText("MAIN_CLOSE_PROMPT"), QString("Exit the program"));
    QCOMPARE(f.Control(mc::MainControl::kLink)->TooltipText(), QString("https://example.com/"));
    QCOMPARE(f.Control(mc::MainControl::kVersion)->text(), QString());
    // Without a known profile the profile button names the default.
    QCOMPARE(f.Control(mc::MainControl::kProfiles)->text(), BuiltText("DEFAULT_PROFILE_NAME"));
    // The tooltip is PROFILE_TIP followed directly by the name, with no separator added.
    QCOMPARE(f.Control(mc::MainControl::kProfiles)->TooltipText(),
             BuiltText("PROFILE_TIP") + BuiltText("DEFAULT_PROFILE_NAME"));

    // Apply waits for changes; indicators and the plate are pictures only.
    QVERIFY(!f.Control(mc::MainControl::kApply)->isEnabled());
    for (mc::MainControl control :
         {mc::MainControl::kVersion, mc::MainControl::kFlipPlate,
          mc::MainControl::kCapsLockIndicator, mc::MainControl::kAbLockIndicator}) {
      QVERIFY(!f.Control(control)->isEnabled());
    }
    // isVisibleTo is used because the window has not been shown, so plain isVisible would be false
    // for everything.
    QVERIFY(!f.window->BusyPicture()->isVisibleTo(f.window.get()));
    // The window is a tray window until it is opened.
    QVERIFY(f.window->windowFlags().testFlag(Qt::Tool));
  }

  void ButtonMenuTextsAreReadWhenItOpens() {
    Fixture f;
    QMenu* menu = f.window->ButtonMenu();
    QVERIFY(menu != nullptr);
    // aboutToShow is emitted by hand, so the texts are read without popping the menu up.
    emit menu->aboutToShow();
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[0]->text(), BuiltText("MENU_1"));
    // Each entry carries its command in the action's data.
    QCOMPARE(actions[0]->data().value<ui::WindowCommand>(), ui::WindowCommand::kRestore);
    QCOMPARE(actions[1]->text(), BuiltText("MENU_2"));
    QCOMPARE(actions[1]->data().value<ui::WindowCommand>(), ui::WindowCommand::kBackup);
    QCOMPARE(actions[2]->text(), BuiltText("MENU_UPDATE"));
    QCOMPARE(actions[2]->data().value<ui::WindowCommand>(), ui::WindowCommand::kUpdate);
    // Nothing to undo or redo: the entries are there, disabled, and say why.
    QVERIFY(actions[3]->text().startsWith(BuiltText("HISTORY_UNDO_EMPTY")));
    QVERIFY(!actions[3]->isEnabled());
    QCOMPARE(actions[3]->toolTip(), BuiltText("HISTORY_NOTHING_TO_UNDO"));
    QVERIFY(actions[4]->text().startsWith(BuiltText("HISTORY_REDO_EMPTY")));
    QVERIFY(!actions[4]->isEnabled());
    QCOMPARE(actions[4]->toolTip(), BuiltText("HISTORY_NOTHING_TO_REDO"));
  }

  void FlipSwapsTheKeyBlocks_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("flip");
    QTest::addColumn<QString>("stored_after_start");
    // Columns: the stored text, the flip the window takes, and what the file holds after start; a
    // null string means no entry.
    QTest::newRow("nothing stored") << QString() << 0 << QString();
    QTest::newRow("0") << "0" << 0 << "0";
    QTest::newRow("1") << "1" << 1 << "1";
    // For example, "7" is taken as 0 and written back as "0".
    QTest::newRow("anything else reads as 0, written back") << "7" << 0 << "0";
  }

  // The picture has no place for D1..D6, so F1..F4 stay usable in both
  // states and the flip buttons' tooltip tells which block is on.
  void FlipSwapsTheKeyBlocks() {
    QFETCH(QString, stored);
    QFETCH(int, flip);
    QFETCH(QString, stored_after_start);
    // For the "nothing stored" row, the null QString leaves no entry, and the start writes none
    // either.
    Fixture f(stored);
    QCOMPARE(f.window->Flip(), flip);
    const std::optional<std::string> after = f.settings.ReadString("PROFILES", "Flip");
    // A missing entry is compared as a null QString.
    QCOMPARE(after ? QString::fromStdString(*after) : QString(), stored_after_start);

    auto check = [&](int expected_flip) {
      for (std::string_view name : {"F1", "F2", "F3", "F4"}) {
        QVERIFY(f.Key(name)->isEnabled());
      }
      for (uint16_t id : mc::kFlipOneKeys) {
        // The keys in kFlipOneKeys are usable only when flip is 1.
        QCOMPARE(f.KeyButton(id)->isEnabled(), expected_flip == 1);
      }
      const QString tip = BuiltText(expected_flip == 0 ? "FLIP_TIP_0" : "FLIP_TIP_1");
      QCOMPARE(f.Control(mc::MainControl::kFlipLeft)->TooltipText(), tip);
      QCOMPARE(f.Control(mc::MainControl::kFlipRight)->TooltipText(), tip);
    };
    check(flip);
    // Both arrows toggle the flip, so left and then right returns to the starting state. The
    // setting is written on each click.
    QTest::mouseClick(f.Control(mc::MainControl::kFlipLeft), Qt::LeftButton);
    QCOMPARE(f.window->Flip(), 1 - flip);
    check(1 - flip);
    QCOMPARE(text::ReadFlip(f.settings), 1 - flip);
    QTest::mouseClick(f.Control(mc::MainControl::kFlipRight), Qt::LeftButton);
    check(flip);
    QCOMPARE(text::ReadFlip(f.settings), flip);
  }

  // Enter applies nothing; Esc hides the window as Cancel does, and applies
  // nothing either.
  void EnterIsSwallowedEscapeHides() {
    Fixture f;
    // The window is shown so key events reach it. Apply is enabled, so Enter would have a change
    // to apply if it were not swallowed.
    f.window->ShowNormally();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->SetApplyEnabled(true);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(f.window.get(), key);
    }
    QVERIFY(f.window->isVisible());
    QVERIFY(f.commands.empty());
    QTest::keyClick(f.window.get(), Qt::Key_Escape);
    QCOMPARE(f.commands, std::vector{ui::WindowCommand::kCancel});
    f.commands.clear();
    // The wait lets any job Esc might start finish before the write count is read.
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.store->Count("write"), 0);
    // The change stays pending after Esc: it hid the window without writing.
    QVERIFY(f.window->ApplyPending());

    // F1 asks for help through the window's open_help callback.
    QTest::keyClick(f.window.get(), Qt::Key_F1);
    QCOMPARE(f.help, 1);
    // Closing the window only asks the application to hide it.
    f.window->close();
    // The list was cleared after Esc, so this single kCancel comes from close().
    QCOMPARE(f.commands, std::vector{ui::WindowCommand::kCancel});
  }

  void CommandButtonsReachTheApplication_data() {
    QTest::addColumn<mc::MainControl>("button");
    QTest::addColumn<ui::WindowCommand>("command");
    QTest::newRow("OK") << mc::MainControl::kOk << ui::WindowCommand::kOk;
    QTest::newRow("Cancel") << mc::MainControl::kCancel << ui::WindowCommand::kCancel;
    QTest::newRow("minimise") << mc::MainControl::kMinimize << ui::WindowCommand::kMinimize;
    QTest::newRow("close") << mc::MainControl::kClose << ui::WindowCommand::kClose;
  }

  void CommandButtonsReachTheApplication() {
    QFETCH(mc::MainControl, button);
    QFETCH(ui::WindowCommand, command);
    Fixture f;
    // One click must yield exactly one command.
    QTest::mouseClick(f.Control(button), Qt::LeftButton);
    QCOMPARE(f.commands, std::vector{command});
  }

  void LinkAndHelpButtons() {
    Fixture f;
    QTest::mouseClick(f.Control(mc::MainControl::kLink), Qt::LeftButton);
    QCOMPARE(f.links, std::vector<QString>{QString("https://example.com/")});
    QTest::mouseClick(f.Control(mc::MainControl::kHelp), Qt::LeftButton);
    QCOMPARE(f.help, 1);
  }

  void KeyClicksEditOrPaint_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("panel_on");
    QTest::addColumn<int>("edited");   // -1: the editor is not asked
    QTest::addColumn<int>("painted");  // -1: nothing painted
    const int fn = model::kFnButtonId;
    // clang-format off
    QTest::newRow("a key, panel off")     << 1022 << false << 1022 << -1;
    QTest::newRow("Fn, panel off")        << fn   << false << -1   << -1;
    QTest::newRow("D3, panel off")        << 1018 << false << 1018 << -1;
    QTest::newRow("a G key, panel off")   << 1000 << false << 1000 << -1;
    QTest::newRow("a key, panel on")      << 1022 << true  << -1   << 1022;
    QTest::newRow("Fn, panel on")         << fn   << true  << -1   << fn;
    QTest::newRow("D3, panel on")         << 1018 << true  << -1   << 1018;
    QTest::newRow("a G key, panel on")    << 1141 << true  << 1141 << -1;
    // clang-format on
  }

  void KeyClicksEditOrPaint() {
    QFETCH(int, button);
    QFETCH(bool, panel_on);
    QFETCH(int, edited);
    QFETCH(int, painted);
    Fixture f;
    f.panel.on = panel_on;
    // The handler is called directly, so only the routing is tested, not where the mouse lands.
    f.window->KeyButtonClicked(static_cast<uint16_t>(button));
    QCOMPARE(f.editor.opened,
             edited < 0 ? std::vector<uint16_t>{} : std::vector<uint16_t>{uint16_t(edited)});
    QCOMPARE(f.panel.painted,
             painted < 0 ? std::vector<uint16_t>{} : std::vector<uint16_t>{uint16_t(painted)});
  }

  void MacroButtonOpensTheMacroEditor() {
    Fixture f;
    f.panel.on = true;
    QTest::mouseClick(f.Control(mc::MainControl::kMacro), Qt::LeftButton);
    // The macro button opens the editor with this id even while the panel is on.
    QCOMPARE(f.editor.opened, std::vector<uint16_t>{1143});
  }

  // The skin leaves the caps of the layout's keys blank; the window draws what
  // the layout types there and names the keys after it.
  void KeyCapsFollowTheLayout() {
    // Only one position gets symbols; every other code answers nullopt and keeps its default cap.
    const model::KeyLegends german = model::KeyLegends::FromLayout([](uint16_t linux_key_code) {
      return linux_key_code == 21 ? std::optional(model::PositionSymbols{"z", "Z", "Z"})
                                  : std::nullopt;  // 21: the US Y
    });
    Fixture de(QString(), true, german);
    Fixture us;
    // Empty legends leave the caps of keys the layout types blank.
    Fixture blank(QString(), true, model::KeyLegends{});
    QVERIFY(de.init_ok && us.init_ok && blank.init_ok);
    QCOMPARE(de.Key("Y")->accessibleName(), QString("Z"));
    QCOMPARE(de.Key("Y")->TooltipText(), QString("Z"));
    QCOMPARE(us.Key("Y")->TooltipText(), QString("Y"));
    // Grabbing renders each button, so differing images prove that a different cap was drawn.
    const QImage de_y = de.Key("Y")->grab().toImage();
    const QImage us_y = us.Key("Y")->grab().toImage();
    const QImage blank_y = blank.Key("Y")->grab().toImage();
    QVERIFY(de_y != us_y);
    QVERIFY(us_y != blank_y);
    // Keys the layout leaves alone keep their caps.
    QCOMPARE(de.Key("A")->grab().toImage(), us.Key("A")->grab().toImage());
    QCOMPARE(blank.Key("ESC")->grab().toImage(), us.Key("ESC")->grab().toImage());
  }

  void KeyButtonsShowTheCurrentProfile() {
    Fixture f;
    f.store->SetAssignment(1, 1, KeyAssignmentOf(model::AssignmentType::kKey, 0x1E));  // Esc
    f.store->SetAssignment(1, 258, KeyAssignmentOf(model::AssignmentType::kPlayMacro, 4));
    f.store->SetMacros({{4, "Deploy"}});
    f.store->SetAssignment(0, 2, KeyAssignmentOf(model::AssignmentType::kKey, 0x1E));
    // Profile 1 is made current, so only its two assignments show and profile 0's change stays
    // hidden.
    f.store->SetCurrent(1);
    f.window->RefreshKeyButtons();
    QVERIFY(f.Key("ESC")->IsActive());
    QCOMPARE(f.Key("ESC")->TooltipText(), QString("Esc - key (A)"));
    QVERIFY(f.Key("G3")->IsActive());
    // The macro is named through the name given to id 4 in SetMacros, not through its number.
    QCOMPARE(f.Key("G3")->TooltipText(), QString("G3 - macro (Deploy)"));
    // Profile 0's change does not show; an untouched key has its name alone.
    QVERIFY(!f.Key("1")->IsActive());
    QCOMPARE(f.Key("1")->TooltipText(), QString("1"));
  }

  // A refresh makes again only the names whose key changed; each kind of
  // change after the first refresh still reaches the buttons.
  void KeyButtonsFollowLaterChanges() {
    Fixture f;
    f.store->SetAssignment(0, 258, KeyAssignmentOf(model::AssignmentType::kPlayMacro, 4));
    f.store->SetMacros({{4, "Deploy"}});
    f.window->RefreshKeyButtons();
    QCOMPARE(f.Key("ESC")->accessibleName(), QString("Esc"));
    // Accessible names take the form "<key>, assigned <detail>".
    QCOMPARE(f.Key("G3")->accessibleName(), QString("G3, assigned Deploy"));

    f.store->SetAssignment(0, 1, KeyAssignmentOf(model::AssignmentType::kDisabled, 0));
    f.window->RefreshKeyButtons();
    // A disabled key still counts as a change, so it is marked active.
    QCOMPARE(f.Key("ESC")->accessibleName(), QString("Esc, assigned disabled"));
    QVERIFY(f.Key("ESC")->IsActive());

    // A renamed macro renames the keys that play it.
    f.store->SetMacros({{4, "Release"}});
    f.window->RefreshKeyButtons();
    QCOMPARE(f.Key("G3")->accessibleName(), QString("G3, assigned Release"));

    // The lighting panel clears the marks while it paints; a refresh with
    // no change of the store brings them back.
    f.Key("ESC")->SetActive(false);
    f.Key("G3")->SetActive(false);
    f.window->RefreshKeyButtons();
    QVERIFY(f.Key("ESC")->IsActive());
    QVERIFY(f.Key("G3")->IsActive());

    // Another profile shows its own keys.
    f.store->SetCurrent(1);
    f.window->RefreshKeyButtons();
    QCOMPARE(f.Key("ESC")->accessibleName(), QString("Esc"));
    QCOMPARE(f.Key("G3")->accessibleName(), QString("G3"));
    QVERIFY(!f.Key("ESC")->IsActive());
  }

  // The profile button names the keyboard's active profile as its own
  // button does, never the working file.
  void ProfileButtonNamesTheActiveProfile_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("caption");
    // Both -1 and 3 fall back to the default name; 0 and 2 show the one-based names "Profile 1"
    // and "Profile 3".
    QTest::newRow("unknown") << -1 << BuiltText("DEFAULT_PROFILE_NAME");
    QTest::newRow("first") << 0 << QString("Profile 1");
    QTest::newRow("third") << 2 << QString("Profile 3");
    QTest::newRow("out of range") << 3 << BuiltText("DEFAULT_PROFILE_NAME");
  }

  void ProfileButtonNamesTheActiveProfile() {
    QFETCH(int, current);
    QFETCH(QString, caption);
    Fixture f;
    f.store->SetCurrent(current);
    f.window->RefreshProfileDisplay();
    QCOMPARE(f.Control(mc::MainControl::kProfiles)->text(), caption);
    QCOMPARE(f.Control(mc::MainControl::kProfiles)->TooltipText(),
             BuiltText("PROFILE_TIP") + caption);
  }

  // The arrows beside the profile button step round the three profiles and
  // light up under the mouse.
  void ProfileArrowsStepAndHover_data() {
    QTest::addColumn<int>("arrow");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Arrow 0 steps left and arrow 1 steps right. Each wraps round the three profiles: left from 0
    // gives 2, right from 2 gives 0.
    QTest::newRow("left from the first wraps") << 0 << 0 << 2;
    QTest::newRow("left") << 0 << 2 << 1;
    QTest::newRow("right") << 1 << 0 << 1;
    QTest::newRow("right from the third wraps") << 1 << 2 << 0;
  }

  void ProfileArrowsStepAndHover() {
    QFETCH(int, arrow);
    QFETCH(int, from);
    QFETCH(int, to);
    Fixture f;
    f.store->SetCurrent(from);
    // The profile is selected and the test waits, so the shown profile starts at `from` before the
    // arrow is clicked.
    f.window->SelectProfile(from);
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.window->ShownProfile(), from);
    ui::SkinButton* button = f.window->ArrowButton(static_cast<size_t>(arrow));
    QCOMPARE(button->TooltipText(),
             BuiltText(arrow == 0 ? "PROFILE_PREVIOUS_TIP" : "PROFILE_NEXT_TIP"));
    const ui::ButtonFaces& faces = button->Faces();
    QVERIFY(!faces.normal.isNull());
    // The hover and pressed faces must differ from the faces beside them, or the light-up would
    // not show.
    QVERIFY(faces.hover != faces.normal);
    QVERIFY(faces.pressed != faces.hover);
    QTest::mouseClick(button, Qt::LeftButton);
    // The step runs through the worker, so the test waits before reading the shown profile.
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.window->ShownProfile(), to);
  }

  // The faces only seen under the mouse are read from the skin at the first
  // hover or press, and every key button then shows the same picture.
  void KeyFacesUnderTheMouseLoadOnFirstUse() {
    Fixture f;
    QVERIFY(f.init_ok);
    const auto keys = model::OrdinaryKeyButtons();
    ui::SkinButton* first = f.KeyButton(keys.front().button_id);
    ui::SkinButton* last = f.KeyButton(keys.back().button_id);
    QVERIFY(!first->Faces().normal.isNull());
    // Before any hover or press, only the normal face has been loaded.
    QVERIFY(first->Faces().hover.isNull());
    QVERIFY(first->Faces().pressed.isNull());
    for (ui::SkinButton* button : {first, last}) {
      // The enter event is sent directly so no real cursor is involved. grab() forces a paint,
      // which sets LastFace.
      QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
      QCoreApplication::sendEvent(button, &enter);
      button->grab();
      QCOMPARE(button->LastFace(), ui::ButtonFace::kHover);
    }
    const ui::ButtonFaces& faces = first->Faces();
    QVERIFY(!faces.hover.isNull());
    QVERIFY(faces.hover != faces.normal);
    // Equal bits show that the hover image is shared by the buttons, not copied for each one.
    QCOMPARE(last->Faces().hover.constBits(), faces.hover.constBits());
    QVERIFY(faces.pressed.isNull());
    // setDown stands in for a mouse press, and the next grab loads the pressed face.
    first->setDown(true);
    first->grab();
    QCOMPARE(first->LastFace(), ui::ButtonFace::kPressed);
    // faces is a reference, so it sees the pressed face loaded after it was taken.
    QVERIFY(!faces.pressed.isNull());
    QVERIFY(faces.pressed != faces.hover);
  }

  void CentredOnTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("expected");
    // Worked example: x = (1920 − 1100) / 2 = 410 and y = (1080 − 620) / 2 = 230.
    QTest::newRow("first screen") << QRect(0, 0, 1920, 1080) << QSize(1100, 620)
                                  << QPoint(410, 230);
    // Worked example: x = 1920 + (1280 − 1100) / 2 = 2010 and y = 32 + (992 − 620) / 2 = 218.
    QTest::newRow("second screen, a panel on top")
        << QRect(1920, 32, 1280, 992) << QSize(1100, 620) << QPoint(2010, 218);
    // Centring would give x = 100 + (800 − 1100) / 2 = −50, so the expected result keeps the
    // corner at the area's origin.
    QTest::newRow("too large: the corner stays on it")
        << QRect(100, 50, 800, 600) << QSize(1100, 620) << QPoint(100, 50);
  }

  void ChoosersStartInTheUserFolder() {
    QTemporaryDir dir;
    const std::filesystem::path home = "/home/someone";
    const std::filesystem::path user = dir.path().toStdString();
    // An existing user folder is used as it is; a missing or empty path falls back to home.
    QCOMPARE(ui::ChooserStartFolder(user, home), user);
    QCOMPARE(ui::ChooserStartFolder(user / "missing", home), home);
    QCOMPARE(ui::ChooserStartFolder({}, home), home);
  }

  // The boxes every window shares: a failure has the warning icon, anything
  // else the information icon, both with the program's title drawn in the
  // box (it has no window-manager bar), in front of the modal dialog that
  // asked, in the skin's colours.
  void PrompterBoxesCarryTheirIcon() {
    ui::DialogPrompter prompter(QStringLiteral("Kelvoran"));
    using Kind = ui::SkinnedMessageBox::Kind;
    struct Seen {
      Kind icon = Kind::kQuestion;
      QString title;
      QWidget* parent = nullptr;
      bool frameless = false;
      QColor face;
    };
    // A zero timer fires once the box's own event loop runs. It records the active box and clicks
    // Ok so that open() returns; without it, open() would block.
    const auto shown = [](const std::function<void()>& open) {
      Seen seen;
      QTimer::singleShot(0, [&seen] {
        if (auto* box = qobject_cast<ui::SkinnedMessageBox*>(QApplication::activeModalWidget())) {
          seen = {box->IconKind(), box->Title(), box->parentWidget(),
                  box->windowFlags().testFlag(Qt::FramelessWindowHint),
                  box->palette().color(QPalette::Window)};
          box->ButtonOf(QDialogButtonBox::Ok)->click();
        }
      });
      open();
      return seen;
    };
    // The first two boxes have no modal dialog open, so the window-level colours and frameless
    // style are checked here.
    const Seen warned = shown([&] { prompter.Warn("failed"); });
    QCOMPARE(warned.icon, Kind::kWarning);
    QCOMPARE(warned.title, QStringLiteral("Kelvoran"));
    QVERIFY(warned.frameless);
    QCOMPARE(warned.face, ui::DefaultSkinColours().window);
    const Seen told = shown([&] { prompter.Inform("done"); });
    QCOMPARE(told.icon, Kind::kInformation);
    QCOMPARE(told.title, QStringLiteral("Kelvoran"));

    // An application-modal dialog is shown first, so the next box must come up parented to it.
    QDialog editor;
    editor.setWindowModality(Qt::ApplicationModal);
    editor.show();
    const Seen over_editor = shown([&] { prompter.Warn("cannot store"); });
    QCOMPARE(over_editor.icon, Kind::kWarning);
    QCOMPARE(over_editor.parent, static_cast<QWidget*>(&editor));
  }

  // Questions answer from the keyboard: Enter takes the default button (No
  // for yes/no, Yes for yes/no/cancel), Esc the safe one.
  void PrompterQuestionsByKeyboard_data() {
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("key");
    // Answers are coded 1 for yes, 0 for no and 2 for cancel.
    QTest::addColumn<int>("answer");  // 1 yes, 0 no, 2 cancel
    QTest::newRow("yes/no, Enter") << false << int(Qt::Key_Return) << 0;
    QTest::newRow("yes/no, Esc") << false << int(Qt::Key_Escape) << 0;
    QTest::newRow("yes/no/cancel, Enter") << true << int(Qt::Key_Return) << 1;
    QTest::newRow("yes/no/cancel, Esc") << true << int(Qt::Key_Escape) << 2;
  }
  void PrompterQuestionsByKeyboard() {
    QFETCH(bool, three);
    QFETCH(int, key);
    QFETCH(int, answer);
    ui::DialogPrompter prompter(QStringLiteral("Kelvoran"));
    // The key goes to whichever modal widget is active once the question's loop is running.
    QTimer::singleShot(0, [key] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        QTest::keyClick(box, static_cast<Qt::Key>(key));
      }
    });
    int got = -1;
    if (three) {
      const model::Prompter::Choice choice = prompter.AskYesNoCancel("apply first?");
      // The choice is mapped to the same codes as the answer column.
      got = choice == model::Prompter::Choice::kYes  ? 1
            : choice == model::Prompter::Choice::kNo ? 0
                                                     : 2;
    } else {
      got = prompter.AskYesNo("delete?") ? 1 : 0;
    }
    QCOMPARE(got, answer);
  }

  // Menus and the popups of lists on a skinned window take its colours.
  void NativeWidgetsTakeTheSkinColours() {
    // A null image gives the dark colours with light text; a light fill is kept as the window
    // colour and gets dark text.
    const ui::SkinColours dark = ui::SkinColoursOf(QImage());
    QImage light(8, 8, QImage::Format_RGB32);
    light.fill(QColor(0xf0, 0xf0, 0xf0));
    const ui::SkinColours on_light = ui::SkinColoursOf(light);
    QCOMPARE(on_light.window, QColor(0xf0, 0xf0, 0xf0));
    QVERIFY(on_light.text.lightness() < 100);
    QVERIFY(dark.text.lightness() > 150);
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    // On pure black the raised colour must still stand apart from the window colour.
    QVERIFY(ui::SkinColoursOf(black).raised != QColor(Qt::black));

    QWidget window;
    // The colours are set on the parent. The menu and combo box are its children, and they are
    // polished so their palettes are in place before being read.
    ui::UseSkinColours(window, dark);
    QMenu menu(&window);
    menu.addAction(QStringLiteral("item"));
    QComboBox list(&window);
    list.addItem(QStringLiteral("one"));
    window.ensurePolished();
    menu.ensurePolished();
    list.view()->ensurePolished();
    QCOMPARE(menu.palette().color(QPalette::Window), dark.window);
    // The list's popup view takes the window colour as its base.
    QCOMPARE(list.view()->palette().color(QPalette::Base), dark.window);
    QCOMPARE(list.view()->palette().color(QPalette::Text), dark.text);
  }

  void CentredOnTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QSize, window);
    QFETCH(QPoint, expected);
    // The pure position function is tested directly, without any real screen.
    QCOMPARE(ui::CentredPosition(available, window), expected);
  }

  void ApplyRunsOffTheWindowThread_data() {
    QTest::addColumn<bool>("write_ok");
    QTest::newRow("written") << true;
    QTest::newRow("the keyboard went away") << false;
  }

  void ApplyRunsOffTheWindowThread() {
    QFETCH(bool, write_ok);
    Fixture f;
    f.store->SetResults(write_ok, true, true);
    // Writes are held, so the worker blocks inside SaveAndWrite. Waiting for the "write" record
    // puts the test in the middle of the write.
    f.store->HoldWrites();
    f.window->SetApplyEnabled(true);
    QVERIFY(f.Control(mc::MainControl::kApply)->isEnabled());
    QTest::mouseClick(f.Control(mc::MainControl::kApply), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return f.store->Count("write") == 1; }));

    // While the keyboard is busy the window paints: the indicator turns and
    // the commands that would clash are off.
    QVERIFY(f.window->BusyPicture()->isVisibleTo(f.window.get()));
    // Three frames shown while the worker is blocked prove the window thread keeps handling
    // events.
    QVERIFY(WaitFor([&] { return f.window->Busy()->FramesShown() >= 3; }));
    for (mc::MainControl control : {mc::MainControl::kApply, mc::MainControl::kDefault,
                                    mc::MainControl::kMenu, mc::MainControl::kProfile1}) {
      QVERIFY2(!f.Control(control)->isEnabled(), qPrintable(QString::number(int(control))));
    }
    QVERIFY(!f.Key("ESC")->isEnabled());
    // Cancel stays enabled while the other listed controls are off.
    QVERIFY(f.Control(mc::MainControl::kCancel)->isEnabled());
    QVERIFY(!f.panel.interactive_);
    f.window->SelectProfile(2);  // ignored while busy
    f.store->Release();
    QVERIFY(WaitForIdle(*f.window));

    for (const FakeStore::Call& call : f.store->Calls()) {
      if (call.name == "write") {
        QVERIFY(!call.on_window_thread);
      }
    }
    // No activation shows that the SelectProfile(2) call was dropped, not queued until later.
    QCOMPARE(f.store->Count("activate"), 0);
    // Pending clears only when the write succeeds, as FakeStore::SaveAndWrite clears it only then.
    QCOMPARE(f.window->ApplyPending(), !write_ok);
    QCOMPARE(f.Control(mc::MainControl::kApply)->isEnabled(), !write_ok);
    QVERIFY(f.Key("ESC")->isEnabled());
    QVERIFY(f.panel.interactive_);
    // The picture may hide a little after the window goes idle, so this is polled.
    QVERIFY(WaitFor([&] { return !f.window->BusyPicture()->isVisibleTo(f.window.get()); }));
  }

  void ApplyWithoutChangesWritesNothing() {
    Fixture f;
    // ApplyChanges reports success even though, with nothing pending, no write is made.
    QVERIFY(f.window->ApplyChanges());
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.store->Count("write"), 0);
  }

  void RestoreOutcomes_data() {
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("apply_after");
    // When nothing is chosen the restore result does not matter, and the pending flag set
    // beforehand stays.
    QTest::newRow("nothing chosen") << false << true << true;
    QTest::newRow("not restored") << true << false << true;
    QTest::newRow("restored") << true << true << false;
  }

  // The store shows its own messages; the window follows its outcome.
  void RestoreOutcomes() {
    QFETCH(bool, chosen);
    QFETCH(bool, restored);
    QFETCH(bool, apply_after);
    Fixture f;
    f.store->SetResults(true, true, restored);
    // Pending is made true first, so a restore that clears it is visible.
    f.window->SetApplyEnabled(true);
    if (chosen) {
      // A file is queued only when one is chosen; an empty queue makes the chooser return as
      // cancelled.
      f.prompter.QueueFile(std::filesystem::path("/tmp/backup.fwc"));
    }
    f.window->RunCommand(ui::WindowCommand::kRestore);
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.store->Count("restore"), chosen ? 1 : 0);
    QVERIFY(f.prompter.Messages().empty());
    // The expected value matches FakeStore::Restore, which sets pending to the opposite of its
    // outcome.
    QCOMPARE(f.window->ApplyPending(), apply_after);
  }

  // The outcome is said, and only once the window no longer looks busy.
  void BackupWritesTheChosenFile() {
    Fixture f;
    std::vector<bool> busy_at_box;
    // The callback records whether the window looked busy at the moment a box would open.
    f.prompter.on_message = [&] { busy_at_box.push_back(f.window->DeviceBusy()); };
    // With no file queued this run is cancelled, so it leaves no "backup" record and no message.
    f.window->RunCommand(ui::WindowCommand::kBackup);  // cancelled
    f.prompter.QueueFile(std::filesystem::path("/tmp/backup.fwc"));
    f.window->RunCommand(ui::WindowCommand::kBackup);
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.store->Count("backup"), 1);
    QCOMPARE(f.prompter.Messages(), std::vector<QString>{BuiltText("UPDATE_BACKUP_DONE")});
    QCOMPARE(busy_at_box, std::vector<bool>{false});
    // The callback is cleared because busy_at_box, declared after f, is destroyed before f; a
    // message during f's teardown would otherwise write to it.
    f.prompter.on_message = {};
  }

  // A window's store job tells its outcome after the busy look ended.
  void StoreJobOutcomeComesWhenIdle() {
    Fixture f;
    std::vector<bool> busy_at_box;
    f.prompter.on_message = [&] { busy_at_box.push_back(f.window->DeviceBusy()); };
    // The job itself does nothing; only the timing of its completion callback is checked.
    f.window->RunStoreJob([](ui::StoreAccess&) {}, [&] { f.prompter.Inform("done"); });
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(busy_at_box, std::vector<bool>{false});
    f.prompter.on_message = {};
  }

  void RestoreDefaultsAnsweredNoChangesNothing() {
    Fixture f;
    // No answer is queued, so the question is refused. It is still recorded, and nothing is reset.
    f.window->RestoreDefaults();
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.prompter.Questions(), std::vector<QString>{BuiltText("MAIN_PROMPT_DEFAULT")});
    QCOMPARE(f.store->Count("reset"), 0);
    QCOMPARE(f.store->Count("write"), 0);
    QVERIFY(f.panel.reset_profiles.empty());
  }

  // The keyboard's side of the reset is the store's (main_app_test checks
  // the keyboard's memory); the window runs it on the worker and follows.
  void RestoreDefaultsResetsEveryProfile() {
    Fixture f;
    // With a protocol set, the store runs the window's lighting callback for each profile.
    f.store->SetProtocol(&f.sim->Access().Protocol());
    f.store->SetCurrent(0);
    // Profile 3 is selected first, which gives the leading "activate2" in the expected order.
    QTest::mouseClick(f.Control(mc::MainControl::kProfile3), Qt::LeftButton);
    QVERIFY(WaitForIdle(*f.window));
    QVERIFY(f.Control(mc::MainControl::kProfile3)->IsActive());
    f.store->SetAssignment(2, 1, KeyAssignmentOf(model::AssignmentType::kKey, 0x1E));
    f.prompter.QueueAnswer(true);
    f.window->RestoreDefaults();
    QVERIFY(WaitForIdle(*f.window));

    std::vector<std::string> order;
    for (const FakeStore::Call& call : f.store->Calls()) {
      // "current" calls and the pending-* records are left out, since how many there are depends
      // on the window. rfind(…, 0) == 0 is a prefix test.
      if (call.name != "current" && call.name.rfind("pending", 0) != 0) {
        order.push_back(call.name + std::to_string(call.argument));
      }
    }
    // The reset itself makes profile 1 active; the buttons follow it.
    const std::vector<std::string> expected = {"activate2", "reset0", "reset1",
                                               "reset2",    "write0", "activate0"};
    QCOMPARE(order, expected);
    // The panel's reset was reached once per profile, in order, through the lighting callback.
    QCOMPARE(f.panel.reset_profiles, (std::vector<int>{0, 1, 2}));
    for (const FakeStore::Call& call : f.store->Calls()) {
      // Every recorded call except "current" ran off the window thread.
      QVERIFY(!call.on_window_thread || call.name == "current");
    }
    // The successful write in RestoreDefaults cleared pending.
    QVERIFY(!f.window->ApplyPending());
    QVERIFY(!f.Key("ESC")->IsActive());
    QVERIFY(f.Control(mc::MainControl::kProfile1)->IsActive());
    QVERIFY(!f.Control(mc::MainControl::kProfile3)->IsActive());
    QCOMPARE(f.window->ShownProfile(), 0);
  }

  void SelectProfile_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("activations");
    QTest::addColumn<int>("active_button");
    // clang-format off
    QTest::newRow("already active: no activation") << 0 << 0 << true  << 0 << 0;
    QTest::newRow("another profile")               << 0 << 2 << true  << 1 << 2;
    // A refused activation is attempted once, and the active button stays on profile 1.
    QTest::newRow("refused")                       << 0 << 1 << false << 1 << 0;
    // clang-format on
  }

  void SelectProfile() {
    QFETCH(int, current);
    QFETCH(int, target);
    QFETCH(bool, accepted);
    QFETCH(int, activations);
    QFETCH(int, active_button);
    Fixture f;
    f.store->SetCurrent(current);
    f.store->SetResults(true, accepted, true);
    // Refreshes are counted from after construction, so any setup refreshes do not count.
    const int refreshes = f.panel.refreshes;
    QTest::mouseClick(f.Control(mc::kProfileButtons[static_cast<size_t>(target)]), Qt::LeftButton);
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.store->Count("activate"), activations);
    // The lighting is read for the chosen profile in every case.
    QCOMPARE(f.window->ShownProfile(), target);
    QVERIFY(f.panel.refreshes > refreshes);
    for (size_t n = 0; n < mc::kProfileButtons.size(); ++n) {
      QCOMPARE(f.Control(mc::kProfileButtons[n])->IsActive(), int(n) == active_button);
    }
  }

  void KeyboardResetFollowsItsActiveProfile() {
    Fixture f;
    // After the reset the store answers profile 2, which the window then activates.
    f.store->SetProfileAfterReset(2);
    f.store->SetCurrent(0);
    // The keyboard is on the profile the store activates (the stand-in does
    // not write it); the lighting re-read afterwards reads it from there.
    QVERIFY(f.sim->Keyboard().PressProfileSwitch(2));
    f.store->SetAssignment(0, 1, KeyAssignmentOf(model::AssignmentType::kKey, 0x1E));
    f.window->RefreshKeyButtons();
    QVERIFY(f.Key("ESC")->IsActive());
    // The panel is turned on so the test can see the reset switch it off.
    f.panel.on = true;
    f.window->OnKeyboardReset();
    QVERIFY(WaitForIdle(*f.window));
    std::vector<std::string> resets;
    for (const FakeStore::Call& call : f.store->Calls()) {
      if (call.name == "reset" || call.name == "activate") {
        QVERIFY(!call.on_window_thread);
        resets.push_back(call.name + std::to_string(call.argument));
      }
    }
    // The three resets come first, then the activation of the reported profile through
    // ActivateAfterKeyboardReset.
    QCOMPARE(resets, (std::vector<std::string>{"reset0", "reset1", "reset2", "activate2"}));
    QVERIFY(!f.panel.on);
    QVERIFY2(!f.window->ApplyPending(), "the store follows the keyboard: nothing to apply");
    QVERIFY(!f.Key("ESC")->IsActive());
    QVERIFY(f.Control(mc::MainControl::kProfile3)->IsActive());
    QCOMPARE(f.window->ShownProfile(), 2);
  }

  void LightingNotificationsAreReadOnce() {
    Fixture f;
    const int refreshes = f.panel.refreshes;
    // Three reloads in a row must lead to a single refresh once the work has run.
    f.window->ReloadLighting();
    f.window->ReloadLighting();
    f.window->ReloadLighting();
    QVERIFY(WaitForIdle(*f.window));
    QCOMPARE(f.panel.refreshes, refreshes + 1);
  }

  // Detached from its store, the window runs on a stand-in: keys show their
  // defaults, nothing can be pending, and no flow reaches the old store.
  void WithoutAStoreNothingIsPending() {
    Fixture f(QString(), /*keyboard=*/false);
    f.window->SetDevice(nullptr, nullptr);
    f.window->SetApplyEnabled(true);
    QVERIFY(!f.window->ApplyPending());
    QVERIFY(!f.Control(mc::MainControl::kApply)->isEnabled());
    f.prompter.QueueAnswer(true);
    f.window->RestoreDefaults();
    QVERIFY(WaitForIdle(*f.window));
    f.window->OnKeyboardReset();
    QVERIFY(WaitForIdle(*f.window));
    f.window->SelectProfile(1);
    QVERIFY(WaitForIdle(*f.window));
    // Nothing at all was recorded by the detached fake store across restore, reset and select.
    QVERIFY(f.store->Calls().empty());
    QVERIFY(!f.window->ApplyPending());
    QVERIFY(!f.Key("ESC")->IsActive());
    QCOMPARE(f.Control(mc::MainControl::kProfiles)->text(), BuiltText("DEFAULT_PROFILE_NAME"));
    QVERIFY(f.Key("ESC")->isEnabled());
  }

  void WithoutAKeyboardNothingIsSent() {
    // This case has a store but no keyboard; every flow must still finish and leave the keys
    // usable.
    Fixture f(QString(), /*keyboard=*/false);
    f.prompter.QueueAnswer(true);
    f.window->RestoreDefaults();
    f.window->ReloadLighting();
    f.window->SelectProfile(1);
    QVERIFY(WaitForIdle(*f.window));
    QVERIFY(f.Key("ESC")->isEnabled());
  }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, with each _data
// slot feeding the test of the same name.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
