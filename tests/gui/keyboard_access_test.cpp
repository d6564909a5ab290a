// SPDX-License-Identifier: GPL-3.0-or-later
// The program worked with the keyboard alone, and what screen readers learn
// of its skinned controls.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "key_editor_support.h"
#include "main_window_support.h"
#include "model/capture_exit.h"
#include "model/key_buttons.h"
#include "model/key_matrix.h"
#include "model/key_table.h"
#include "ui/editors/key_editor.h"
#include "ui/main/main_controls.h"
#include "ui/skin/focus_ring.h"
#include "ui/skin/picture_slider.h"
#include "whole_app_support.h"

using namespace kelvoran;
using kelvoran::ui::testing::BuiltText;
using kelvoran::ui::testing::BuiltTexts;
using kelvoran::ui::testing::WaitFor;
using ui::KeyEditorControl;
using ui::main_controls::MainControl;

namespace {

// Every wait in these tests is bounded by this guard, so a window that never activates or a write
// that never finishes fails its check instead of hanging the run.
constexpr int kGuardMs = ui::testing::kWholeAppGuardMs;

// Key codes in the model's numbering, used both to find a key's button in the window and to check
// what the editor captured and what the store holds.
constexpr model::KeyCode kCapsLock = 0x3A;
constexpr model::KeyCode kEscape = 0x01;
constexpr model::KeyCode kKeyA = 0x1E;
// More presses than any window has controls: a loop that needs them is stuck.
constexpr int kMaxPresses = 400;

// Falls back to the active window when no widget holds focus, so key clicks still have a receiver;
// it can still be null when no window is active.
QWidget* FocusOrWindow() {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus : QApplication::activeWindow();
}

// A key to whatever has the focus: the key editor captures by its code.
void TypeKey(uint16_t evdev_code, Qt::Key key) {
  // QVERIFY records the failure and returns from this helper only, so the calling test goes on and
  // fails at its own later checks.
  QWidget* target = FocusOrWindow();
  QVERIFY(target != nullptr);
  ui::testing::PressEvdevKey(target, evdev_code, key);
}

// Presses `key` on the focused widget until `reached` holds for it; false
// when it never does.
bool PressUntil(Qt::Key key, const std::function<bool(QWidget*)>& reached) {
  // The check comes before each press, so focus already on the target costs no press. The walk
  // gives up after kMaxPresses + 1 presses, and the result of the last press is never checked.
  for (int n = 0; n <= kMaxPresses; ++n) {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && reached(focus)) {
      return true;
    }
    // Presses go to the focused widget or, with none, to the active window, so a moment without
    // focus does not end the walk.
    QTest::keyClick(FocusOrWindow(), key);
  }
  return false;
}

// The whole application is started when the test object is built, before any slot runs;
// initTestCase checks that it did start.
struct App : ui::testing::KeyEditorApp {
  App() { Begin(); }

  // Compares against the window's button for each paintable key; a null widget never matches.
  bool IsKeyButton(const QWidget* widget) {
    for (const model::KeyButton& key : model::PaintableButtons()) {
      if (widget != nullptr && widget == Window().KeyButton(key.button_id)) {
        return true;
      }
    }
    return false;
  }
  // The text lookup that KeyName uses to turn key codes into the names the window shows.
  model::TextLookup Text() { return BuiltTexts().text; }
};

// The window system activates a window some time after it was asked to.
bool BecomesActive(QWidget& window) {
  // Polls until this window is the active one, or gives up when the guard runs out.
  return WaitFor([&] { return QApplication::activeWindow() == &window; }, kGuardMs);
}

// The interface a screen reader sees for the object; the checks below read its role, name, state
// and action and value interfaces.
QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

}  // namespace

class KeyboardAccessTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test. All tests share one application, and Qt runs the slots in the
  // order they are declared, so later tests see what earlier ones changed.
  void initTestCase() {
    QVERIFY(app_.started && app_.SettledOnProfile());
    app_.Window().ShowNormally();
    QVERIFY(BecomesActive(app_.Window()));
  }

  // Tab reaches the window's own buttons, not just a few fields.
  void TabReachesEveryKindOfControl() {
    ui::MainWindow& window = app_.Window();
    std::set<QWidget*> reached;
    // Always presses Tab the full count and records each focused widget. Since there are fewer
    // controls than presses, focus wraps round the Tab chain and every control in it is seen.
    for (int n = 0; n < kMaxPresses; ++n) {
      QTest::keyClick(FocusOrWindow(), Qt::Key_Tab);
      reached.insert(QApplication::focusWidget());
    }
    for (MainControl control :
         {MainControl::kProfile1, MainControl::kProfile2, MainControl::kProfile3, MainControl::kOk,
          MainControl::kCancel, MainControl::kMenu, MainControl::kProfiles,
          MainControl::kDefault}) {
      // For a set, a count of 1 means Tab reached the control; a failure names the control by its
      // object name.
      QVERIFY2(reached.count(window.Control(control)) == 1,
               qPrintable(window.Control(control)->objectName()));
    }
    // Key buttons are in the Tab chain as well as the window's own controls.
    QVERIFY(reached.count(app_.Window().KeyButtonOf(kCapsLock)) == 1);
    QVERIFY(reached.count(app_.Window().KeyButtonOf(kEscape)) == 1);
    // Pictures that do nothing are passed over.
    QVERIFY(reached.count(window.Control(MainControl::kCapsLockIndicator)) == 0);
  }

  // Reach Caps Lock with Tab and arrows, open the editor with Enter, take
  // Left Ctrl, leave the field with Tab twice, OK, then Apply: the
  // keyboard's matrix holds it.
  void KeysAloneAssignCapsLockToLeftCtrl() {
    ui::MainWindow& window = app_.Window();
    // From Esc, the first key in reading order.
    QWidget* escape = window.KeyButtonOf(kEscape);
    // Esc is the starting point for the arrow walk, so Tab is pressed until it has focus.
    QVERIFY(PressUntil(Qt::Key_Tab, [&](QWidget* w) { return w == escape; }));
    QWidget* caps = window.KeyButtonOf(kCapsLock);
    // Caps Lock's row is identified by the vertical centre of its button.
    const int caps_row = caps->geometry().center().y();
    // Down to Caps Lock's row, then left to its start.
    QVERIFY(PressUntil(Qt::Key_Down, [&](QWidget* w) {
      // A button is on the row when its centre is less than half a key height away. For example,
      // with a height of 40, a centre 19 px off counts and one 20 px off does not.
      return std::abs(w->geometry().center().y() - caps_row) < caps->height() / 2;
    }));
    // Left moves along the row until Caps Lock itself has focus.
    QVERIFY(PressUntil(Qt::Key_Left, [&](QWidget* w) { return w == caps; }));
    QCOMPARE(QApplication::focusWidget(), caps);

    // Return on a focused key button opens the key editor for that key.
    QTest::keyClick(caps, Qt::Key_Return);
    QVERIFY(app_.Editor().IsOpen());
    ui::KeyEditorDialog& editor = app_.Dialog();
    QVERIFY(BecomesActive(editor));
    QWidget* field = editor.Control(KeyEditorControl::kKeyField);
    // On opening, the editor focuses the key field and arms capture, so the next key is recorded
    // as an assignment and does not move focus.
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(editor.CaptureArmed());

    // The evdev code is what the editor captures, so the captured key must be the model's Left
    // Ctrl.
    TypeKey(KEY_LEFTCTRL, Qt::Key_Control);
    QCOMPARE(editor.State().CapturedKey(), model::kKeyLeftCtrl);
    // The first Tab is a key like any other; the second takes it back and leaves.
    TypeKey(KEY_TAB, Qt::Key_Tab);
    QCOMPARE(editor.State().CapturedKey(), model::kKeyTab);
    TypeKey(KEY_TAB, Qt::Key_Tab);
    QCOMPARE(editor.State().CapturedKey(), model::kKeyLeftCtrl);
    // Leaving also disarms capture and removes its hook, so the next keys move focus normally.
    QVERIFY(!editor.CaptureArmed());
    QVERIFY(!editor.CaptureInstalled());
    QVERIFY(QApplication::focusWidget() != field);

    QWidget* ok = editor.Button(KeyEditorControl::kOk);
    // With capture off, Tab moves focus again, so it can walk to OK.
    QVERIFY(PressUntil(Qt::Key_Tab, [&](QWidget* w) { return w == ok; }));
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(!app_.Editor().IsOpen());
    // OK only marks the change as pending; nothing reaches the keyboard until Apply.
    QVERIFY(window.ApplyPending());

    // The editor was the active window, so the main window must become active again before Tab
    // reaches its controls.
    window.activateWindow();
    QVERIFY(BecomesActive(window));
    QWidget* apply = window.Control(MainControl::kApply);
    QVERIFY(PressUntil(Qt::Key_Tab, [&](QWidget* w) { return w == apply; }));
    // Space presses the focused Apply button.
    QTest::keyClick(apply, Qt::Key_Space);
    // The write is complete once the device is no longer busy and no apply is pending.
    QVERIFY(WaitFor([&] { return !window.DeviceBusy() && !window.ApplyPending(); }, kGuardMs));

    const int profile = app_.Profile();
    // Reads the stored assignment for the current profile at Caps Lock's row; the row lookup is
    // dereferenced directly, so Caps Lock must have one.
    const model::KeyAssignment stored =
        app_.Store().Data().profiles[static_cast<size_t>(profile)][*model::KeyCodeToRow(kCapsLock)];
    QCOMPARE(stored.type, model::AssignmentType::kKey);
    QCOMPARE(stored.value, uint32_t{model::kKeyLeftCtrl});
    // The expected bytes are the whole profile encoded over the factory default matrix together
    // with the stored macros. Only that many leading bytes of the written area are compared.
    const model::KeyMatrix expected =
        model::EncodeKeyMatrix(app_.Store().Data().profiles[static_cast<size_t>(profile)],
                               app_.tray->Link().DefaultMatrix().value(), app_.Store().Macros());
    // The profile index chooses which of the three matrix areas of the simulated keyboard should
    // hold the write.
    static constexpr sim::Area kAreas[] = {sim::Area::kMatrix1, sim::Area::kMatrix2,
                                           sim::Area::kMatrix3};
    const std::vector<uint8_t> written = app_.Keyboard().AreaBytes(kAreas[profile]);
    QVERIFY(written.size() >= expected.size());
    QVERIFY(std::equal(expected.begin(), expected.end(), written.begin()));
    const model::KeyMatrix factory = app_.tray->Link().DefaultMatrix().value();
    // This also shows the write changed something and did not simply leave the factory bytes in
    // place.
    QVERIFY(!std::equal(factory.begin(), factory.end(), written.begin()));
  }

  // Esc twice leaves as Tab does and keeps the choice from before; coming
  // back with Tab arms the field again; Enter is a key while armed.
  void EscLeavesAndTabComesBack() {
    // Opens the editor for Esc through the window's click handler, which skips the keyboard walk.
    app_.Window().KeyButtonClicked(model::FindKeyButtonOfKey(kEscape)->button_id);
    ui::KeyEditorDialog& editor = app_.Dialog();
    QVERIFY(BecomesActive(editor));
    QWidget* field = editor.Control(KeyEditorControl::kKeyField);
    // Capture is armed as soon as the editor opens, so Return is recorded as a key, code 0x1C, and
    // does not press a dialog button.
    TypeKey(KEY_ENTER, Qt::Key_Return);
    QCOMPARE(editor.State().CapturedKey(), model::KeyCode{0x1C});
    // The first Esc is captured like any other key and replaces Enter.
    TypeKey(KEY_ESC, Qt::Key_Escape);
    QCOMPARE(editor.State().CapturedKey(), kEscape);
    // The second Esc undoes the first one's capture, restores Enter, and leaves the field, but the
    // dialog stays open.
    TypeKey(KEY_ESC, Qt::Key_Escape);
    QCOMPARE(editor.State().CapturedKey(), model::KeyCode{0x1C});
    QVERIFY(!editor.CaptureArmed());
    QVERIFY(app_.Editor().IsOpen());
    QVERIFY(QApplication::focusWidget() != field);
    // Coming back to the field with Backtab arms capture and installs its hook again.
    QVERIFY(PressUntil(Qt::Key_Backtab, [&](QWidget* w) { return w == field; }));
    QVERIFY(editor.CaptureArmed());
    QVERIFY(editor.CaptureInstalled());
    // qobject_cast returns null if the hint control is not a QLabel.
    const QString hint =
        qobject_cast<QLabel*>(editor.Control(KeyEditorControl::kSingleHint))->text();
    QVERIFY(hint.contains(BuiltText("SINGLE_STATIC_LEAVE")));
    // Cancel closes the editor without keeping the captured key.
    QTest::mouseClick(editor.Button(KeyEditorControl::kCancel), Qt::LeftButton);
    QVERIFY(!app_.Editor().IsOpen());
  }

  // A recording takes every key; Esc twice ends it without the first Esc.
  void EscTwiceEndsARecording() {
    const int profile = app_.Profile();
    // Seeds one macro with id 1 and sets key A to play a macro, so the editor opens on A with a
    // macro that can be recorded.
    app_.Store().Edit([&](model::StoreData& data) {
      model::Macro macro;
      macro.SetName(u"Keys");
      macro.SetId(1);
      data.macros = {macro};
      data.profiles[static_cast<size_t>(profile)][kKeyA] = {
          .type = model::AssignmentType::kPlayMacro, .parameter = 1, .value = 1};
    });
    app_.Window().KeyButtonClicked(model::FindKeyButtonOfKey(kKeyA)->button_id);
    ui::KeyEditorDialog& editor = app_.Dialog();
    QVERIFY(BecomesActive(editor));
    // Opening the macro page and pressing Record installs the recorder, which from then on takes
    // every key.
    editor.Button(KeyEditorControl::kMacroPage)->click();
    editor.Button(KeyEditorControl::kRecord)->click();
    QVERIFY(editor.RecorderInstalled());
    TypeKey(KEY_B, Qt::Key_B);
    // Typing B alone adds two rows, and this count is the baseline the Esc presses are measured
    // against.
    const size_t rows = editor.MacroPage().Rows().size();
    QCOMPARE(rows, size_t{2});
    TypeKey(KEY_ESC, Qt::Key_Escape);
    // The first Esc is recorded like any other key and adds two rows of its own.
    QCOMPARE(editor.MacroPage().Rows().size(), rows + 2);
    TypeKey(KEY_ESC, Qt::Key_Escape);
    // The second Esc removes the recorder, stops the recording and drops the first Esc's rows, so
    // the count is back to what it was after B.
    QVERIFY(!editor.RecorderInstalled());
    QVERIFY(!editor.MacroPage().Recording());
    QCOMPARE(editor.MacroPage().Rows().size(), rows);
    QVERIFY(app_.Editor().IsOpen());
    QTest::mouseClick(editor.Button(KeyEditorControl::kCancel), Qt::LeftButton);
    QVERIFY(!app_.Editor().IsOpen());
  }

  void FocusedButtonsShowTheRing() {
    app_.Window().activateWindow();
    QVERIFY(BecomesActive(app_.Window()));
    ui::SkinButton* caps = app_.Window().KeyButtonOf(kCapsLock);
    // Tab focus reason is given, so the ring is drawn as it is for keyboard focus.
    caps->setFocus(Qt::TabFocusReason);
    QVERIFY(caps->hasFocus());
    const QImage focused = caps->grab().toImage();
    // The corner pixel shows the outer ring colour, and a pixel two in from the left edge at
    // mid-height shows the inner colour.
    QCOMPARE(focused.pixelColor(0, 0), ui::kFocusRingColour);
    QCOMPARE(focused.pixelColor(2, caps->height() / 2), ui::kFocusRingInnerColour);
    app_.Window().Control(MainControl::kApply)->setFocus(Qt::TabFocusReason);
    // Once focus moves to Apply, the corner no longer shows the ring colour.
    QVERIFY(caps->grab().toImage().pixelColor(0, 0) != ui::kFocusRingColour);
  }

  // This depends on the earlier test having assigned Caps Lock to Left Ctrl; run alone, the
  // expected name would not match.
  void ScreenReadersHearNamesAndRoles() {
    ui::MainWindow& window = app_.Window();
    const model::TextLookup text = app_.Text();
    // Turns a key code into the name the window shows, as a QString for comparing with accessible
    // text.
    const auto name_of = [](model::KeyCode code, const model::TextLookup& t) {
      return QString::fromStdString(model::KeyName(code, t));
    };

    QAccessibleInterface* caps = Accessible(window.KeyButtonOf(kCapsLock));
    QVERIFY(caps != nullptr);
    QCOMPARE(caps->role(), QAccessible::Button);
    // An assigned key reads as its own name together with the name of the key it now sends.
    QCOMPARE(caps->text(QAccessible::Name),
             BuiltText("ACCESS_KEY_ASSIGNED")
                 .arg(name_of(kCapsLock, text), name_of(model::kKeyLeftCtrl, text)));
    QVERIFY(caps->actionInterface() != nullptr);
    QVERIFY(
        caps->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // A key doing what it always did is only its name.
    QCOMPARE(Accessible(window.KeyButtonOf(kEscape))->text(QAccessible::Name),
             name_of(kEscape, text));

    // The three profile buttons are read as radio buttons, and only the one for the profile now
    // shown reports checked.
    for (size_t n = 0; n < 3; ++n) {
      QAccessibleInterface* profile =
          Accessible(window.Control(ui::main_controls::kProfileButtons[n]));
      QCOMPARE(profile->role(), QAccessible::RadioButton);
      QCOMPARE(profile->text(QAccessible::Name),
               BuiltText(ui::main_controls::kProfileButtonTexts[n]));
      QVERIFY(profile->state().checkable);
      QCOMPARE(bool(profile->state().checked), static_cast<int>(n) == window.ShownProfile());
    }

    QAccessibleInterface* apply = Accessible(window.Control(MainControl::kApply));
    QCOMPARE(apply->role(), QAccessible::Button);
    QCOMPARE(apply->text(QAccessible::Name), BuiltText("PROFILE_APPLY"));
    // The accessible disabled state follows the widget's enabled state, whichever that is at the
    // moment.
    QCOMPARE(bool(apply->state().disabled), !window.Control(MainControl::kApply)->isEnabled());

    // A button with only a picture reads its tooltip.
    QCOMPARE(Accessible(window.Control(MainControl::kClose))->text(QAccessible::Name),
             BuiltText("MAIN_CLOSE_PROMPT"));

    // The brightness slider is found by its object name. Its value interface must report the
    // slider's own position and maximum.
    auto* slider = window.findChild<ui::PictureSlider*>(QStringLiteral("CONTROL_LightSlider"));
    QVERIFY(slider != nullptr);
    QAccessibleInterface* brightness = Accessible(slider);
    QCOMPARE(brightness->role(), QAccessible::Slider);
    QCOMPARE(brightness->text(QAccessible::Name),
             QString::fromStdString(BuiltTexts().light("Light")));
    QVERIFY(brightness->valueInterface() != nullptr);
    QCOMPARE(brightness->valueInterface()->currentValue().toInt(), slider->Position());
    QCOMPARE(brightness->valueInterface()->maximumValue().toInt(), slider->Maximum());
  }

 private:
  App app_;
};

// QTEST_MAIN creates a QApplication, which widgets need, and runs the private slots in the order
// they are declared.
QTEST_MAIN(KeyboardAccessTest)
#include "keyboard_access_test.moc"
