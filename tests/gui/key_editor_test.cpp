// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor: opened from the main window of the whole application
// against the simulated keyboard, driven with key events that carry native
// scan codes, its choices checked in the profile store and, after the main
// window's Apply, in the keyboard's matrix. A second part drives the dialog
// alone against a store stand-in for what the keyboard cannot produce.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTest>

#include <linux/input-event-codes.h>

#include <functional>
#include <memory>

#include "app/tray_application.h"
#include "app_fakes.h"
#include "key_editor_support.h"
#include "main_window_support.h"
#include "model/key_buttons.h"
#include "model/key_legends.h"
#include "sim/simulated_hid_backend.h"
#include "ui/editors/key_editor.h"
#include "ui/main/main_controls.h"
#include "whole_app_support.h"

using namespace kelvoran;
using kelvoran::ui::testing::BuiltText;
using kelvoran::ui::testing::ButtonOfKey;
using kelvoran::ui::testing::PressEvdevKey;
using kelvoran::ui::testing::ScriptedPrompter;
using kelvoran::ui::testing::SendEvdevKey;
using kelvoran::ui::testing::WaitFor;
using model::AssignmentType;
using ui::KeyEditorControl;

namespace kelvoran::model {
// Test output of a record.
inline char* toString(const KeyAssignment& r) {
  // QCOMPARE prints mismatched KeyAssignments as their type plus the parameter and value in hex.
  // The function sits in the model namespace so QTest finds it by argument-dependent lookup.
  return QTest::toString(QStringLiteral("{type %1, parameter 0x%2, value 0x%3}")
                             .arg(static_cast<int>(r.type))
                             .arg(r.parameter, 0, 16)
                             .arg(r.value, 0, 16));
}
}  // namespace kelvoran::model

namespace {

constexpr int kGuardMs = ui::testing::kWholeAppGuardMs;

// 0x1E is both A's record and A's key code, as ButtonOfKey(0x1E) shows below.
constexpr uint16_t kRecordA = 0x1E;
constexpr uint16_t kG3 = 1002;  // record 258
// Button kG3 opens the editor on this record.
constexpr uint16_t kG3Record = 258;
// Record of the button opened through model::kMacroOnlyControl.
constexpr uint16_t kG9Record = 264;

// The G-key records below keep their parameter through edits, so the tests pass it in before and
// expect it after.
model::KeyAssignment Record(AssignmentType type, uint32_t value, uint16_t parameter = 0) {
  model::KeyAssignment record;
  record.type = type;
  record.value = value;
  record.parameter = parameter;
  return record;
}

// Records the key events that reach it.
class KeySink final : public QWidget {
 public:
  // Counts presses only; releases reach the default QWidget handler.
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent* /*event*/) override { ++presses; }
};

struct App : ui::testing::KeyEditorApp {
  App()
      : KeyEditorApp([this](app::TrayApplicationOptions& options) {
          // This lambda runs only when help is asked for, by which time help_opened has been set
          // to 0. It counts the openings in place of the shell's own help.
          options.shell.open_help = [this] { ++help_opened; };
        }) {
    Begin();
  }

  int help_opened = 0;
};

// One case: the record before, the button that opens the editor, what the
// user does, and the record Apply leaves.
struct EditCase {
  const char* name;
  uint16_t record;
  model::KeyAssignment before;
  uint16_t button;
  // The act runs with the editor open. A failed QVERIFY inside it returns from the lambda only,
  // and the loop has to notice that.
  std::function<void(App&)> act;
  model::KeyAssignment after;
};

// A store stand-in for the dialog alone.
class FakeEditorStore final : public ui::KeyEditorStore {
 public:
  // Reports the profile that was set, answers every read empty and reports no macro capacity.
  int CurrentProfile() override { return profile; }
  model::KeyAssignment Assignment(int /*profile*/, uint16_t /*record*/) override { return {}; }
  model::MacroList Macros() override { return {}; }
  void Store(int /*profile*/, uint16_t /*record*/, const model::AssignmentParse& /*p*/) override {
    // Counted so that a test can show the dialog stored nothing.
    ++stores;
  }
  bool MacroInUse(uint16_t /*id*/) override { return false; }
  void EditMacros(const std::function<void(model::StoreData&)>& /*edit*/) override {}
  size_t MacroCapacity() override { return 0; }
  // Set to -1 to give the dialog a profile that is not known.
  int profile = 0;
  int stores = 0;
};

}  // namespace

class KeyEditorTest : public QObject {
  Q_OBJECT

 private slots:
  // All slots share app_ and its store, undo history and keyboard. Most tests therefore reset the
  // records they use with Put first.
  void initTestCase() { QVERIFY(app_.started && app_.SettledOnProfile()); }

  void ChoicesReachTheStore() {
    // The main window's buttons for A and C, found through their key codes.
    const uint16_t key_a = ButtonOfKey(0x1E);
    const uint16_t key_c = ButtonOfKey(0x2E);
    const std::vector<EditCase> cases = {
        {"capture B on A",
         kRecordA,
         {},
         key_a,
         [](App& a) { PressEvdevKey(&a.Dialog(), KEY_B); },
         Record(AssignmentType::kKey, 0x30)},
        {"capture A on A is the default",
         kRecordA,
         Record(AssignmentType::kKey, 0x30),
         key_a,
         [](App& a) { PressEvdevKey(&a.Dialog(), KEY_A); },
         {}},
        {"wheel down opens on the mouse row", kRecordA,
         Record(AssignmentType::kKey, model::kKeyWheelDown), key_a,
         [](App& a) {
           // The wheel-down record opens with the mouse radio checked at row 4, the mouse list
           // enabled and the key field disabled.
           QVERIFY(a.Control<QRadioButton>(KeyEditorControl::kMouseRadio)->isChecked());
           QVERIFY(!a.Control<QRadioButton>(KeyEditorControl::kKeyboardRadio)->isChecked());
           QCOMPARE(a.Control<QListWidget>(KeyEditorControl::kMouseList)->currentRow(), 4);
           QVERIFY(a.Control<QListWidget>(KeyEditorControl::kMouseList)->isEnabled());
           QVERIFY(!a.Control<QLineEdit>(KeyEditorControl::kKeyField)->isEnabled());
         },
         Record(AssignmentType::kKey, model::kKeyWheelDown)},
        {"macro button without macros stores the default", kG9Record,
         Record(AssignmentType::kKey, 0x30, 0x0309), model::kMacroOnlyControl,
         [](App& a) {
           // The macro-only button opens straight on the macro page, with the other pages and
           // Clear disabled. There are no macros, so OK stores kDefault and keeps the parameter
           // 0x0309.
           QCOMPARE(a.Dialog().State().Page(), model::EditorPage::kMacro);
           for (KeyEditorControl id :
                {KeyEditorControl::kSingleKeyPage, KeyEditorControl::kMediaPage,
                 KeyEditorControl::kFunctionPage, KeyEditorControl::kClear}) {
             QVERIFY(!a.Dialog().Button(id)->isEnabled());
           }
           QVERIFY(a.Dialog().Button(KeyEditorControl::kMacroPage)->IsActive());
           // The second macro set on the disabled buttons, the macro set on the picture.
           QCOMPARE(a.Dialog()
                        .Button(KeyEditorControl::kMediaPage)
                        ->SurfaceFor(ui::ButtonFace::kDisabled),
                    a.Dialog().LoadWindowStateSurface("macro2_disable.jpg"));
           QCOMPARE(a.Dialog()
                        .Button(KeyEditorControl::kPagePicture)
                        ->SurfaceFor(ui::ButtonFace::kNormal),
                    a.Dialog().LoadWindowStateSurface("macro_normal.jpg"));
           QVERIFY(qobject_cast<QLabel*>(a.Dialog().Control(KeyEditorControl::kHeading))
                       ->text()
                       .startsWith(BuiltText("MACRO_EDIT_TISHI")));
           // No key capture is installed on the macro page.
           QVERIFY(!a.Dialog().CaptureInstalled());
         },
         Record(AssignmentType::kDefault, 0, 0x0309)},
        {"held letter is captured once",
         kRecordA,
         {},
         key_c,
         [](App& a) {
           // B is pressed, then Clear, then a repeat of B and its release. The repeat captures
           // nothing, so OK stores the empty record.
           SendEvdevKey(&a.Dialog(), QEvent::KeyPress, KEY_B);
           a.Click(KeyEditorControl::kClear);
           SendEvdevKey(&a.Dialog(), QEvent::KeyPress, KEY_B, Qt::Key_unknown, /*repeat=*/true);
           SendEvdevKey(&a.Dialog(), QEvent::KeyRelease, KEY_B);
           QCOMPARE(a.Dialog().State().CapturedKey(), model::kNoKey);
         },
         {}},
        {"left Super with the mouse chosen stores the mouse row",
         kRecordA,
         {},
         key_a,
         [](App& a) {
           // The mouse radio is chosen with row 1. Left Super is still captured, but the mouse
           // radio stays checked, and OK stores the mouse row's kKeyMouseRight.
           QTest::mouseClick(a.Control<QRadioButton>(KeyEditorControl::kMouseRadio),
                             Qt::LeftButton);
           a.Control<QListWidget>(KeyEditorControl::kMouseList)->setCurrentRow(1);
           PressEvdevKey(&a.Dialog(), KEY_LEFTMETA);
           QCOMPARE(a.Dialog().State().CapturedKey(), model::kKeyLeftWin);
           QVERIFY(a.Control<QRadioButton>(KeyEditorControl::kMouseRadio)->isChecked());
         },
         Record(AssignmentType::kKey, model::kKeyMouseRight)},
        {"Clear stores 0/0",
         kRecordA,
         Record(AssignmentType::kMedia, 3),
         key_a,
         [](App& a) {
           // A kMedia record opens on the media page, and Clear followed by OK leaves the empty
           // record.
           QCOMPARE(a.Dialog().State().Page(), model::EditorPage::kMedia);
           a.Click(KeyEditorControl::kClear);
         },
         {}},
        {"media page",
         kRecordA,
         {},
         key_a,
         [](App& a) {
           // Turning to the media page removes the capture hook. The list's row becomes the
           // record's value: row 7 of 18 stores kMedia 7.
           a.Click(KeyEditorControl::kMediaPage);
           QVERIFY(!a.Dialog().CaptureInstalled());
           QVERIFY(a.Dialog().Button(KeyEditorControl::kMediaPage)->isEnabled());
           QCOMPARE(a.Dialog()
                        .Button(KeyEditorControl::kPagePicture)
                        ->SurfaceFor(ui::ButtonFace::kNormal),
                    a.Dialog().LoadWindowStateSurface("media_normal.jpg"));
           QCOMPARE(a.Control<QListWidget>(KeyEditorControl::kMediaList)->count(), 18);
           a.Control<QListWidget>(KeyEditorControl::kMediaList)->setCurrentRow(7);
         },
         Record(AssignmentType::kMedia, 7)},
        {"function page on G3 keeps its id", kG3Record, Record({}, 0, 0x0303), kG3,
         [](App& a) {
           // Row 10 of the 11 functions stores kFunction 10, and G3 keeps its parameter 0x0303.
           a.Click(KeyEditorControl::kFunctionPage);
           QCOMPARE(a.Control<QListWidget>(KeyEditorControl::kFunctionList)->count(), 11);
           a.Control<QListWidget>(KeyEditorControl::kFunctionList)->setCurrentRow(10);
         },
         Record(AssignmentType::kFunction, 10, 0x0303)},
        // The key page's disable choice stores what the command line's
        // "disabled" stores, whatever page the editor opened on.
        {"disable A", kRecordA, Record(AssignmentType::kKey, 0x30), key_a,
         [](App& a) {
           auto* disable = a.Control<QCheckBox>(KeyEditorControl::kDisableKey);
           QVERIFY(disable != nullptr && disable->isVisible() && !disable->isChecked());
           QVERIFY(!disable->text().isEmpty());
           // Clicked at x 8 on its vertical middle. Checking it clears and disables the key field
           // and turns Apply on.
           QTest::mouseClick(disable, Qt::LeftButton, {}, QPoint(8, disable->height() / 2));
           QVERIFY(disable->isChecked());
           QVERIFY(!a.Control<QLineEdit>(KeyEditorControl::kKeyField)->isEnabled());
           QVERIFY(a.Control<QLineEdit>(KeyEditorControl::kKeyField)->text().isEmpty());
           QVERIFY(a.Dialog().Button(KeyEditorControl::kApply)->isEnabled());
         },
         model::ParseAssignmentAction("disabled", kRecordA, {}, {}).record},
        {"disable G3 from the media page", kG3Record, Record(AssignmentType::kMedia, 2, 0x0303),
         kG3,
         [](App& a) {
           QCOMPARE(a.Dialog().State().Page(), model::EditorPage::kMedia);
           // The checkbox lives on the key page, so that page is shown first.
           a.Click(KeyEditorControl::kSingleKeyPage);
           a.Control<QCheckBox>(KeyEditorControl::kDisableKey)->click();
         },
         model::ParseAssignmentAction("disabled", kG3Record, {}, {}).record},
        {"unchecked again is the default",
         kRecordA,
         Record(AssignmentType::kDisabled, 0),
         key_a,
         [](App& a) {
           // A kDisabled record opens with the box checked. Unchecking it clears the disabled
           // state, and OK stores the empty record.
           auto* disable = a.Control<QCheckBox>(KeyEditorControl::kDisableKey);
           QVERIFY(disable->isChecked());
           disable->click();
           QVERIFY(!a.Dialog().State().Disabled());
         },
         {}},
    };
    for (const EditCase& c : cases) {
      // Each case starts from its own record, and the editor opens with Apply off because nothing
      // has changed yet.
      app_.Put(c.record, c.before);
      app_.Window().KeyButtonClicked(c.button);
      QVERIFY2(app_.Editor().IsOpen(), c.name);
      QVERIFY2(app_.Dialog().isVisible(), c.name);
      QVERIFY2(!app_.Dialog().Button(KeyEditorControl::kApply)->isEnabled(), c.name);
      c.act(app_);
      // Stops at the first failing act and names the case, since its QVERIFY only left the lambda.
      if (QTest::currentTestFailed()) {
        qWarning() << "case:" << c.name;
        return;
      }
      // OK closes the editor and stores, so the record is checked right after.
      app_.Click(KeyEditorControl::kOk);
      QVERIFY2(!app_.Editor().IsOpen(), c.name);
      QVERIFY2(app_.Stored(c.record) == c.after, c.name);
    }
  }

  // The only macro, id 7, sits at index 0 of the list with a cycle count of 3. Typing 5 over it
  // stores kPlayMacro with value 7 and parameter 5, and updates the macro's own count to 5 as
  // well.
  void MacroOnG3StoresItsCycleCount() {
    model::Macro macro;
    macro.SetId(7);
    macro.SetCycleCount(3);
    macro.SetName(u"Seven");
    app_.Store().Edit([&](model::StoreData& data) { data.macros = {macro}; });
    app_.Put(kG3Record, Record({}, 0, 0x0303));
    app_.Window().KeyButtonClicked(kG3);
    app_.Click(KeyEditorControl::kMacroPage);
    QCOMPARE(app_.Control<QComboBox>(KeyEditorControl::kMacroList)->currentIndex(), 0);
    auto* cycles = app_.Control<QLineEdit>(KeyEditorControl::kCycles);
    QCOMPARE(cycles->text(), QStringLiteral("3"));
    cycles->selectAll();
    QTest::keyClicks(cycles, QStringLiteral("5"));
    app_.Click(KeyEditorControl::kOk);
    QCOMPARE(app_.Stored(kG3Record), Record(AssignmentType::kPlayMacro, 7, 5));
    QCOMPARE(app_.Store().Macros().front().CycleCount(), 5);
    // Macros and G3 are put back so that later tests see neither.
    app_.Store().Edit([](model::StoreData& data) { data.macros.clear(); });
    app_.Put(kG3Record, Record({}, 0, 0x0303));
  }

  void TextBlockSurvivesAnUnchangedOpening() {
    const int profile = app_.Profile();
    // Text is keyed by a global index made from the profile and the record, not by the record
    // alone.
    const size_t global = model::GlobalRecordIndex(profile, kRecordA);
    app_.Store().Edit([&](model::StoreData& data) {
      data.profiles[static_cast<size_t>(profile)][kRecordA] =
          Record(AssignmentType::kTextBlock, 0x40);
      data.strings[global] = u"hello";
    });
    // A text record's value is its text's place in the file, set by the
    // save (which runs on its own thread): the kind and the text are what
    // must survive.
    QCOMPARE(app_.Stored(kRecordA).type, AssignmentType::kTextBlock);
    app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
    // A text-block record opens on the key page with an empty key field, and OK without changes
    // keeps both its kind and its text.
    QCOMPARE(app_.Dialog().State().Page(), model::EditorPage::kSingleKey);
    QVERIFY(app_.Control<QLineEdit>(KeyEditorControl::kKeyField)->text().isEmpty());
    app_.Click(KeyEditorControl::kOk);
    QCOMPARE(app_.Stored(kRecordA).type, AssignmentType::kTextBlock);
    QCOMPARE(app_.Store().Data().strings[global], std::u16string(u"hello"));
    // Replaced by a choice, the text goes with it.
    app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
    // Clear followed by OK stores the empty record, and the string at the global index is removed.
    app_.Click(KeyEditorControl::kClear);
    app_.Click(KeyEditorControl::kOk);
    QCOMPARE(app_.Stored(kRecordA), model::KeyAssignment{});
    QVERIFY(!app_.Store().Data().strings[global].has_value());
  }

  // The heading and title name the key and the profile; visiting pages
  // without choosing leaves Apply off.
  void HeadingNamesTheKeyAndProfileAndVisitsChangeNothing() {
    app_.Put(kRecordA, {});
    app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
    QVERIFY(app_.Editor().IsOpen());
    const QString heading =
        qobject_cast<QLabel*>(app_.Dialog().Control(KeyEditorControl::kHeading))->text();
    const QString key =
        QString::fromStdString(model::KeyName(0x1E, ui::testing::BuiltTexts().text));
    // The profile's text key counts from 1: profile 0 gives PROFILE_1.
    const std::string profile_key = "PROFILE_" + std::to_string(app_.Profile() + 1);
    QVERIFY2(heading.contains(key) && heading.contains(BuiltText(profile_key)),
             qPrintable(heading));
    QCOMPARE(app_.Dialog().windowTitle(), heading);
    QVERIFY(!app_.Dialog().Button(KeyEditorControl::kApply)->isEnabled());
    // Apply turns on while the media page is shown and off again back on the key page, which
    // matches the empty record. Visiting pages alone stores nothing.
    app_.Click(KeyEditorControl::kMediaPage);
    QVERIFY(app_.Dialog().Button(KeyEditorControl::kApply)->isEnabled());
    app_.Click(KeyEditorControl::kFunctionPage);
    app_.Click(KeyEditorControl::kSingleKeyPage);
    QVERIFY(!app_.Dialog().Button(KeyEditorControl::kApply)->isEnabled());
    app_.Click(KeyEditorControl::kCancel);
    QVERIFY(!app_.Editor().IsOpen());
  }

  // A closed editor keeps none of its pictures; the next opening shows them.
  void ClosingReleasesThePicturesAndOpeningBringsThemBack() {
    app_.Put(kRecordA, {});
    // Two openings in a row: the pictures are released by Cancel and loaded again by the next
    // opening.
    for (int opening = 0; opening < 2; ++opening) {
      app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
      ui::SkinButton* picture = app_.Dialog().Button(KeyEditorControl::kPagePicture);
      // Grabbing paints the button, which records the face it last drew.
      picture->grab();
      const ui::ButtonFaces& faces = picture->Faces();
      // The picture is a disabled button showing its page's picture.
      QCOMPARE(picture->LastFace(), ui::ButtonFace::kDisabled);
      QCOMPARE(faces.disabled, app_.Dialog().LoadWindowStateSurface("key_normal.jpg"));
      app_.Click(KeyEditorControl::kCancel);
      // faces refers into the button, which outlives Cancel, so its disabled surface can be seen
      // to have become null.
      QVERIFY(faces.disabled.isNull());
    }
  }

  void MediaKeysPassOnAndCaptureHooksFollowThePage() {
    app_.Put(kRecordA, {});
    app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
    // Opening on the key page installs the capture and frames A's button in the main window.
    QVERIFY(app_.Dialog().CaptureInstalled());
    QVERIFY(app_.Window().KeyButtonOf(0x1E)->IsFrameMode());  // highlighted
    KeySink sink;
    // The mute key passes through to the widget it was sent to and is not captured.
    SendEvdevKey(&sink, QEvent::KeyPress, KEY_MUTE);
    QCOMPARE(sink.presses, 1);
    QCOMPARE(app_.Dialog().State().CapturedKey(), model::kNoKey);
    // Other keys of any window are taken while the page is shown.
    SendEvdevKey(&sink, QEvent::KeyPress, KEY_D);
    QCOMPARE(sink.presses, 1);
    // The capture takes D from the sink and stores its code 0x20, whose name fills the key field.
    QCOMPARE(app_.Dialog().State().CapturedKey(), model::KeyCode{0x20});
    QCOMPARE(app_.Control<QLineEdit>(KeyEditorControl::kKeyField)->text(),
             BuiltText("IDS_KEYBOARD_D"));
    {
      // A message box in front of the editor keeps its keys.
      QDialog box;
      box.setWindowModality(Qt::ApplicationModal);
      // The box owns the sink through setParent and deletes it at the end of the scope.
      auto* in_box = new KeySink;
      in_box->setParent(&box);
      box.show();
      SendEvdevKey(in_box, QEvent::KeyPress, KEY_E);
      QCOMPARE(in_box->presses, 1);
      box.hide();
    }
    QVERIFY(app_.Dialog().Button(KeyEditorControl::kApply)->isEnabled());
    // The function page removes the hook, so the next D reaches the sink, making 2 presses.
    app_.Click(KeyEditorControl::kFunctionPage);
    QVERIFY(!app_.Dialog().CaptureInstalled());
    SendEvdevKey(&sink, QEvent::KeyPress, KEY_D);
    QCOMPARE(sink.presses, 2);
    // Enter and Esc do not close it; F1 opens the help.
    QTest::keyClick(&app_.Dialog(), Qt::Key_Escape);
    QTest::keyClick(&app_.Dialog(), Qt::Key_Return);
    QVERIFY(app_.Editor().IsOpen());
    QTest::keyClick(&app_.Dialog(), Qt::Key_F1);
    QCOMPARE(app_.help_opened, 1);
    app_.Click(KeyEditorControl::kCancel);
    QVERIFY(!app_.Editor().IsOpen());
    QVERIFY(!app_.Dialog().CaptureInstalled());
    QVERIFY(!app_.Window().KeyButtonOf(0x1E)->IsFrameMode());
    // After Cancel there is no hook and no frame, and the record is unchanged.
    QCOMPARE(app_.Stored(kRecordA), model::KeyAssignment{});
  }

  void OpenEditorRefusesProfileSwitchAndClosesAsCancel() {
    app_.Put(kRecordA, {});
    const int before = app_.Profile();
    app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
    // A's button stays enabled while the editor is open.
    QVERIFY(app_.Window().KeyButtonOf(0x1E)->isEnabled());
    PressEvdevKey(&app_.Dialog(), KEY_B);
    // Another of the three profiles. With an unapplied capture in the editor, the switch is
    // refused with PROFILE_SEELCT_PROMPT2 and the profile stays as it was.
    app_.Window().SelectProfile((before + 1) % 3);
    QVERIFY(WaitFor([&] { return !app_.prompter.Messages().empty(); }, kGuardMs));
    QCOMPARE(app_.prompter.Messages().back(), BuiltText("PROFILE_SEELCT_PROMPT2"));
    QVERIFY(WaitFor([&] { return !app_.Window().DeviceBusy(); }, kGuardMs));
    QCOMPARE(app_.Profile(), before);
    // CloseEditors closes the editor as Cancel does, so the captured B is not stored.
    app_.Window().CloseEditors();
    QVERIFY(!app_.Editor().IsOpen());
    QCOMPARE(app_.Stored(kRecordA), model::KeyAssignment{});
  }

  void MainWindowApplyWritesTheMatrix() {
    app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
    PressEvdevKey(&app_.Dialog(), KEY_B);
    // The editor's Apply stores the choice and turns itself off while the dialog stays open. After
    // OK, the main window has that change pending.
    app_.Click(KeyEditorControl::kApply);
    QVERIFY(app_.Editor().IsOpen());
    QVERIFY(!app_.Dialog().Button(KeyEditorControl::kApply)->isEnabled());
    app_.Click(KeyEditorControl::kOk);
    QVERIFY(app_.Window().ApplyPending());
    QVERIFY(app_.Window().KeyButtonOf(0x1E)->IsActive());
    QTest::mouseClick(app_.Window().Control(ui::main_controls::MainControl::kApply),
                      Qt::LeftButton);
    QVERIFY(WaitFor([&] { return !app_.Window().DeviceBusy(); }, kGuardMs));
    QVERIFY(!app_.Window().ApplyPending());
    const int profile = app_.Profile();
    // The expected bytes come from the store's profile, encoded with the link's default matrix and
    // the macros.
    const model::KeyMatrix expected =
        model::EncodeKeyMatrix(app_.Store().Data().profiles[static_cast<size_t>(profile)],
                               app_.tray->Link().DefaultMatrix().value(), app_.Store().Macros());
    // Only profiles 0 to 2 have an area.
    static constexpr sim::Area kAreas[] = {sim::Area::kMatrix1, sim::Area::kMatrix2,
                                           sim::Area::kMatrix3};
    const std::vector<uint8_t> written = app_.backend.Keyboard().AreaBytes(kAreas[profile]);
    QVERIFY(std::equal(expected.begin(), expected.end(), written.begin()));
  }

  // ---- Undo and Redo ----

  // Two assignments, the second taken back with Ctrl+Z in the main window:
  // Apply sends the first.
  void UndoBeforeApplySendsTheEarlierAssignment() {
    // B and then C are assigned to A, each confirmed with OK, which gives two undo steps.
    for (uint32_t key : {KEY_B, KEY_C}) {
      app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
      PressEvdevKey(&app_.Dialog(), static_cast<uint16_t>(key));
      app_.Click(KeyEditorControl::kOk);
    }
    QCOMPARE(app_.Stored(kRecordA), Record(AssignmentType::kKey, 0x2E));
    app_.Window().activateWindow();
    // Ctrl+Z is sent only once the main window is active, since window shortcuts act only in the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(&app_.Window()));
    QTest::keyClick(&app_.Window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_.Stored(kRecordA), Record(AssignmentType::kKey, 0x30));
    QVERIFY(app_.Window().ApplyPending());

    // The menu names the steps either way.
    QMenu* menu = app_.Window().ButtonMenu();
    // The menu is told it is about to show, so the undo and redo entries are named before they are
    // read.
    emit menu->aboutToShow();
    const auto entry = [menu](const char* name) { return menu->findChild<QAction*>(name); };
    QVERIFY(entry("undo_action")->isEnabled());
    QVERIFY(entry("undo_action")
                ->text()
                .startsWith(BuiltText("HISTORY_UNDO").replace("%1", QStringLiteral("A → B"))));
    QVERIFY(entry("redo_action")
                ->text()
                .startsWith(BuiltText("HISTORY_REDO").replace("%1", QStringLiteral("A → C"))));

    QTest::mouseClick(app_.Window().Control(ui::main_controls::MainControl::kApply),
                      Qt::LeftButton);
    QVERIFY(WaitFor([&] { return !app_.Window().DeviceBusy(); }, kGuardMs));
    QVERIFY(!app_.Window().ApplyPending());
    static constexpr sim::Area kAreas[] = {sim::Area::kMatrix1, sim::Area::kMatrix2,
                                           sim::Area::kMatrix3};
    const std::vector<uint8_t> written = app_.backend.Keyboard().AreaBytes(kAreas[app_.Profile()]);
    model::KeyMatrix matrix{};
    // matrix.size() bytes are copied, so the area must hold at least that many.
    std::copy_n(written.begin(), matrix.size(), matrix.begin());
    const model::ProfileAssignments on_keyboard =
        model::DecodeKeyMatrix(matrix, app_.tray->Link().DefaultMatrix().value());
    // The keyboard holds B's value, 0x30, the value left in place by the undo.
    QCOMPARE(on_keyboard[kRecordA], Record(AssignmentType::kKey, 0x30));

    // Redo after Apply is an edit to apply again.
    QTest::keyClick(&app_.Window(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(app_.Stored(kRecordA), Record(AssignmentType::kKey, 0x2E));
    QVERIFY(app_.Window().ApplyPending());
  }

  // Cancel takes back what the editor's own Apply stored while it was open;
  // Ctrl+Z inside it takes back one step and shows the record as it is then.
  void CancelAndUndoInTheEditor() {
    // Starts from the empty record, so Cancel has a known record to return to.
    app_.Put(kRecordA, {});
    app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
    for (uint32_t key : {KEY_B, KEY_C}) {
      PressEvdevKey(&app_.Dialog(), static_cast<uint16_t>(key));
      app_.Click(KeyEditorControl::kApply);
    }
    // Both Apply clicks stored, so C's 0x2E is in place while the editor is open. Cancel then puts
    // back the record from before the opening.
    QCOMPARE(app_.Stored(kRecordA), Record(AssignmentType::kKey, 0x2E));
    app_.Click(KeyEditorControl::kCancel);
    QVERIFY(!app_.Editor().IsOpen());
    QCOMPARE(app_.Stored(kRecordA), model::KeyAssignment{});

    app_.Window().KeyButtonClicked(ButtonOfKey(0x1E));
    PressEvdevKey(&app_.Dialog(), KEY_B);
    app_.Click(KeyEditorControl::kApply);
    // Apply stores B before the page turns. The undo below therefore has a stored step to take
    // back, and a page to change back from.
    app_.Click(KeyEditorControl::kMediaPage);
    // The editor's own Ctrl+Z, taken as its shortcut.
    bool undone = false;
    for (QShortcut* shortcut : app_.Dialog().findChildren<QShortcut*>()) {
      if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_Z)) {
        // Emitting activated runs the shortcut's action directly. The shortcut is found among the
        // dialog's children by its key sequence.
        emit shortcut->activated();
        undone = true;
      }
    }
    QVERIFY(undone);
    QCOMPARE(app_.Stored(kRecordA), model::KeyAssignment{});
    // The undo also shows the record as it is now, empty, on the key page. OK then leaves it
    // empty.
    QCOMPARE(app_.Dialog().State().Page(), model::EditorPage::kSingleKey);
    app_.Click(KeyEditorControl::kOk);
    QCOMPARE(app_.Stored(kRecordA), model::KeyAssignment{});
  }

  // ---- The dialog alone ----

  void UnknownProfileStoresNothing() {
    FakeEditorStore store;
    store.profile = -1;
    ScriptedPrompter prompter;
    ui::KeyEditorDialog dialog(Parts({}), store, prompter);
    // The second field of the argument is false in every test of the dialog alone.
    QVERIFY(dialog.OpenFor({kRecordA, false}, std::nullopt));
    PressEvdevKey(&dialog, KEY_B);
    // Profile -1: OK warns with APPLY_PROMPT once, calls Store no times, and leaves the dialog
    // open.
    QTest::mouseClick(dialog.Button(KeyEditorControl::kOk), Qt::LeftButton);
    QCOMPARE(store.stores, 0);
    QCOMPARE(prompter.Messages().size(), size_t{1});
    QCOMPARE(prompter.Messages().front(), BuiltText("APPLY_PROMPT"));
    // Every message was given as a warning.
    QCOMPARE(prompter.Warnings(), prompter.Messages());
    QVERIFY(dialog.IsOpen());
    dialog.reject();
  }

  // A captured key is named as the desktop's layout calls it: a German
  // owner's Z where the US name is Y.
  void CapturedKeyNamedByTheLayout() {
    FakeEditorStore store;
    ScriptedPrompter prompter;
    ui::KeyEditorParts parts = Parts({});
    // The layout names only KEY_Y, with symbols z, Z and Z; every other key gets nullopt.
    parts.legends = model::KeyLegends::FromLayout([](uint16_t linux_key_code) {
      return linux_key_code == KEY_Y ? std::optional(model::PositionSymbols{"z", "Z", "Z"})
                                     : std::nullopt;
    });
    ui::KeyEditorDialog dialog(parts, store, prompter);
    QVERIFY(dialog.OpenFor({kRecordA, false}, std::nullopt));
    QVERIFY(dialog.CaptureInstalled());
    PressEvdevKey(&dialog, KEY_Y);
    // The captured code is still KEY_Y's; only the name shown in the key field follows the layout.
    QCOMPARE(dialog.State().CapturedKey(), model::KeyCodeFromEvent(KEY_Y));
    QCOMPARE(qobject_cast<QLineEdit*>(dialog.Control(KeyEditorControl::kKeyField))->text(),
             QString("Z"));
    PressEvdevKey(&dialog, KEY_D);  // a key the layout leaves alone
    QCOMPARE(qobject_cast<QLineEdit*>(dialog.Control(KeyEditorControl::kKeyField))->text(),
             BuiltText("IDS_KEYBOARD_D"));
    dialog.reject();
  }

  void HintSaysWhenTheDesktopKeepsSuper() {
    FakeEditorStore store;
    ScriptedPrompter prompter;
    ui::KeyEditorParts parts = Parts({});
    // With the desktop keeping Super, the hint ends with the SINGLE_STATIC_SUPER sentence after
    // the SINGLE_STATIC text.
    parts.desktop_keeps_super = true;
    ui::KeyEditorDialog dialog(parts, store, prompter);
    QVERIFY(dialog.OpenFor({kRecordA, false}, std::nullopt));
    auto* label = qobject_cast<QLabel*>(dialog.Control(KeyEditorControl::kSingleHint));
    const QString hint = label->text();
    QVERIFY(hint.startsWith(BuiltText("SINGLE_STATIC")));
    QVERIFY(hint.endsWith(BuiltText("SINGLE_STATIC_SUPER")));
    // All three sentences are shown whole, above the key field.
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
    QVERIFY(label->geometry().bottom() < dialog.Control(KeyEditorControl::kKeyField)->y());
    dialog.reject();
  }

  // The lists keep the skin's colours on a dark desktop theme: an enabled
  // list reads as enabled, a disabled one as disabled.
  void ListsReadTheSameOnEveryTheme_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    // A row gives the desktop's window colour and text colour, so each theme is checked against
    // the same lightness thresholds.
    QTest::newRow("light theme") << QColor(239, 239, 239) << QColor(0, 0, 0);
    QTest::newRow("dark theme") << QColor(42, 42, 42) << QColor(230, 230, 230);
  }
  void ListsReadTheSameOnEveryTheme() {
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    // The application palette is replaced, and the scope guard puts it back on every exit,
    // including a QVERIFY failure.
    const QPalette desktop = QApplication::palette();
    QPalette theme(text, window);
    theme.setColor(QPalette::Base, window.darker(110));
    theme.setColor(QPalette::Text, text);
    QApplication::setPalette(theme);
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    FakeEditorStore store;
    ScriptedPrompter prompter;
    ui::KeyEditorDialog dialog(Parts({}), store, prompter);
    QVERIFY(dialog.OpenFor({kRecordA, false}, std::nullopt));
    // The mouse radio enables the mouse list, while the media and function lists stay on pages not
    // shown.
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.Control(KeyEditorControl::kMouseRadio)),
                      Qt::LeftButton);
    for (KeyEditorControl id : {KeyEditorControl::kMouseList, KeyEditorControl::kMediaList,
                                KeyEditorControl::kFunctionList}) {
      const QPalette colours = dialog.Control(id)->palette();
      const int enabled_text = colours.color(QPalette::Active, QPalette::Text).lightness();
      const int field = colours.color(QPalette::Active, QPalette::Base).lightness();
      const int disabled_text = colours.color(QPalette::Disabled, QPalette::Text).lightness();
      // The field must be over 150 lighter than the enabled text, and the disabled text over 80
      // lighter still. The dark theme's text at 230 on a field of about 38 (42 darker by 110)
      // would fail the first check.
      QVERIFY2(field - enabled_text > 150, qPrintable(dialog.Control(id)->objectName()));
      QVERIFY2(disabled_text - enabled_text > 80, qPrintable(dialog.Control(id)->objectName()));
    }
    QVERIFY(dialog.Control(KeyEditorControl::kMouseList)->isEnabled());
    dialog.reject();
  }

  void OnScreenKeyboardButton_data() {
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("starts");
    // Each row has an installed path (empty when there is none), whether it is already running,
    // and the number of starts a click should cause.
    QTest::newRow("none installed") << QString() << false << 0;
    QTest::newRow("installed") << QStringLiteral("/usr/bin/onboard") << false << 1;
    QTest::newRow("already running") << QStringLiteral("/usr/bin/onboard") << true << 0;
  }

  void OnScreenKeyboardButton() {
    QFETCH(QString, installed);
    QFETCH(bool, running);
    QFETCH(int, starts);
    int started = 0;
    // The three functions give the installed path, say whether that path runs, and start it,
    // reporting success.
    ui::OnScreenKeyboard osk{[=] { return installed; }, [=](const QString&) { return running; },
                             [&](const QString&) {
                               ++started;
                               return true;
                             }};
    FakeEditorStore store;
    ScriptedPrompter prompter;
    ui::KeyEditorDialog dialog(Parts(osk), store, prompter);
    QVERIFY(dialog.OpenFor({kRecordA, false}, std::nullopt));
    ui::SkinButton* button = dialog.Button(KeyEditorControl::kOnScreenKeys);
    // With no path the button is disabled and its tooltip reads COMPOSITE_OSK_MISSING, so the
    // click below starts nothing.
    QCOMPARE(button->isEnabled(), !installed.isEmpty());
    QCOMPARE(button->TooltipText(),
             BuiltText(installed.isEmpty() ? "COMPOSITE_OSK_MISSING" : "COMPOSITE_PROMPT_OSK"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(started, starts);
    dialog.reject();
  }

 private:
  // Skin layout from the build's Skins/Composite.ini and the built texts, plus the on-screen
  // keyboard functions given.
  static ui::KeyEditorParts Parts(ui::OnScreenKeyboard osk) {
    ui::KeyEditorParts parts;
    parts.layout_file = std::filesystem::path(KELVORAN_BIN_DIR) / "Skins" / "Composite.ini";
    parts.text = ui::testing::BuiltTexts().text;
    parts.on_screen_keyboard = std::move(osk);
    return parts;
  }

  // One application for every slot, built with the test object and so before initTestCase checks
  // that it settled.
  App app_;
};

QTEST_MAIN(KeyEditorTest)
#include "key_editor_test.moc"
