// SPDX-License-Identifier: GPL-3.0-or-later
// The lighting panel in the whole application against the simulated
// keyboard: what its controls show and the bytes they leave in the keyboard's
// parameter and colour areas. Every wait has a generous bound; none is a speed
// check.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/tray_application.h"
#include "app_fakes.h"
#include "key_names.h"
#include "lighting/preview_tables.h"
#include "main_window_support.h"
#include "model/colour_map.h"
#include "model/key_buttons.h"
#include "model/lighting_files.h"
#include "sim/simulated_hid_backend.h"
#include "ui/lighting/colour_set_editor.h"
#include "ui/lighting/lighting_panel_view.h"
#include "ui/main/main_controls.h"
#include "ui/skin/colour_picker_button.h"
#include "ui/skin/picture_slider.h"
#include "whole_app_support.h"

using namespace kelvoran;
using kelvoran::ui::testing::WaitFor;
using ui::lighting::kRgbFieldControls;
using ui::lighting::kToolControls;
using ui::lighting::LightingControl;
namespace mc = ui::main_controls;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so
// callers check the template text is non-empty before comparing other files against it.
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The one bound for every WaitFor in this file. It only caps how long a wait may last and is never
// used to judge speed.
constexpr int kGuardMs = ui::testing::kWholeAppGuardMs;

// Indices into the simulated keyboard's per-command request counts in Stats().requests. The tests
// count parameter writes and the begins of framed writes through them.
constexpr uint8_t kWriteParams = 6;
constexpr uint8_t kBeginWrite = 1;

// Each test builds its own App. The constructor starts the whole application against the simulated
// keyboard, and each test checks `started` and Settled() before anything else. The members wrap
// the waits, byte reads and pokes the tests share.
struct App : ui::testing::WholeApp {
  App() { Begin(); }

  ui::lighting::LightingPanelView& Panel() { return tray->Lighting(); }

  // Also hides the window the keyboard's arrival showed: a shown window with
  // the panel on animates the preview on every key button, which every wait
  // would pay for. The tests of the preview show it again. The arrival opens
  // the window after the link reports the keyboard, so that is waited for
  // too; else a late opening would show it again behind the test's back.
  bool Settled() {
    // The window must be visible before it is hidden below. Otherwise a window opening after this
    // wait would show it again and restart the preview during the test.
    const bool settled = WaitFor(
        [&] { return tray->Link().LastState() && Window().isVisible() && !Window().DeviceBusy(); },
        kGuardMs);
    // Hidden even when the wait timed out, so a failing test does not also keep animating the
    // preview. The caller still sees the failed result.
    Window().hide();
    return settled;
  }
  bool Idle() {
    // The short fixed wait gives the event just sent time to start any write before the busy flags
    // are polled. The wait then ends only once both the window and the panel report no work in
    // flight.
    QTest::qWait(20);
    return WaitFor([&] { return !Window().DeviceBusy() && !Panel().Writing(); }, kGuardMs);
  }
  // Byte `field` of the shown profile's parameter block on the keyboard.
  uint8_t Param(uint8_t field) {
    // Each profile owns kProfileParamsSize bytes in the parameter area, so field f of profile p is
    // at p * kProfileParamsSize + f. at() throws rather than reading past the area.
    const int profile = Window().ShownProfile();
    return Keyboard()
        .AreaBytes(sim::Area::kParams)
        .at(static_cast<size_t>(profile) * model::kProfileParamsSize + field);
  }
  // Changes the keyboard's byte directly, without going through the application, which does not
  // learn of it until Reread(). A failed poke marks the test failed but returns only from this
  // helper.
  void PokeParam(uint8_t field, uint8_t value) {
    const int profile = Window().ShownProfile();
    const uint8_t bytes[] = {value};
    QVERIFY(Keyboard().PokeArea(sim::Area::kParams,
                                static_cast<size_t>(profile) * model::kProfileParamsSize + field,
                                bytes));
  }
  // The keyboard's block read again, as after its own lighting change.
  bool Reread() {
    // Makes the window read the keyboard's lighting block again, so pokes made before it become
    // what the panel shows.
    Window().ReloadLighting();
    return Idle();
  }
  bool SwitchOn() {
    // The switch toggles, so it is clicked only when the panel is off. Calling this on an
    // already-on panel leaves it on and just waits.
    if (!Panel().IsOn()) {
      QTest::mouseClick(Panel().Control(LightingControl::kSwitch), Qt::LeftButton);
    }
    return Idle() && Panel().IsOn();
  }
  QComboBox* Effects() {
    return static_cast<QComboBox*>(Panel().Control(LightingControl::kEffectSelector));
  }
  // Picks `effect` in the selector as the user does.
  bool ChooseEffect(int effect) {
    // The entry is found by the effect's display text from the texts table. An effect with no
    // entry returns false without touching the list.
    const int index = Effects()->findText(ui::TextOf(texts.mode, std::to_string(effect)));
    if (index < 0) {
      return false;
    }
    Effects()->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated. Emitting it by hand stands for a user's pick
    // in the open list, which is what the panel turns into a keyboard write.
    emit Effects()->activated(index);
    return Idle();
  }
  // Shown as far as the panel decides; the window itself may still be opening.
  bool Visible(LightingControl id) { return Panel().Control(id)->isVisibleTo(&Window()); }
  // The same for the panel's notice: the tests keep the window hidden.
  bool NoticeShown() { return Panel().Notice()->isVisibleTo(&Window()); }

  // Display texts built once per App; ChooseEffect and the notice check look names up in them.
  ui::MainTexts texts = ui::testing::BuiltTexts();
};

// The notice is readable where it is drawn: inside the window, over no
// other shown control, and its whole text fits.
void NoticeIsReadable(App& app) {
  // Compares the notice's geometry with the window and its direct children. It only makes sense
  // once the notice is visible and laid out.
  QLabel* notice = app.Panel().Notice();
  const QRect place = notice->geometry();
  QVERIFY(app.Window().rect().contains(place));
  // Only direct children are compared, since those share the window's coordinates with the
  // notice's geometry(). Hidden controls may overlap it freely.
  for (QWidget* other : app.Window().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (other != notice && other->isVisibleTo(&app.Window())) {
      QVERIFY2(!other->geometry().intersects(place), qPrintable(other->objectName()));
    }
  }
  // heightForWidth gives the height the label's wrapped text needs at its current width. Needing
  // no more than the label has means no line is cut off.
  QVERIFY(notice->heightForWidth(place.width()) <= place.height());
}

// The colour-set selector's entries in order, as text. Tests compare them with the template's set
// names.
QStringList SetNames(App& app) {
  auto* sets = static_cast<QComboBox*>(app.Panel().Control(LightingControl::kColourSetSelector));
  QStringList names;
  for (int i = 0; i < sets->count(); ++i) {
    names.append(sets->itemText(i));
  }
  return names;
}

}  // namespace

class LightingPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // Starts from the panel off, as the simulated keyboard and settings leave it after start-up.
  void PanelOffShowsOnlyTheSwitchRateAndRgb() {
    App app;
    QVERIFY(app.started && app.Settled());
    QVERIFY(!app.Panel().IsOn());
    for (LightingControl id : {LightingControl::kSwitch, LightingControl::kSwitchLabel,
                               LightingControl::kReportRateLabel, LightingControl::kRedField,
                               LightingControl::kGreenField, LightingControl::kBlueField}) {
      QVERIFY2(app.Visible(id), qPrintable(app.Panel().Control(id)->objectName()));
    }
    for (LightingControl id : {LightingControl::kEffectSelector, LightingControl::kBrightness,
                               LightingControl::kSpeed, LightingControl::kDirectionFirst,
                               LightingControl::kEffectColour, LightingControl::kReactiveColour,
                               LightingControl::kRedPreset, LightingControl::kColourSetSelector}) {
      QVERIFY2(!app.Visible(id), qPrintable(app.Panel().Control(id)->objectName()));
    }
    // The picture file name shows the switch's drawn state; it becomes "dengdown.bmp" once the
    // panel is on.
    QCOMPARE(app.Panel().PictureOf(LightingControl::kSwitch), std::string("dengup.bmp"));
    // The report rate works with the panel off; the byte goes out even when
    // it is already set.
    app.Keyboard().ResetStats();
    QTest::mouseClick(app.Window().Control(mc::kReportRateButtons[2]), Qt::LeftButton);
    QVERIFY(app.Idle());
    QCOMPARE(app.Param(model::kParamReportRate), uint8_t{2});
    // The same button again, already active. The count of 2 shows the write is not skipped as a
    // duplicate.
    QTest::mouseClick(app.Window().Control(mc::kReportRateButtons[2]), Qt::LeftButton);
    QVERIFY(app.Idle());
    QCOMPARE(app.Keyboard().Stats().requests[kWriteParams], 2U);
    QVERIFY(app.Window().Control(mc::kReportRateButtons[2])->IsActive());
  }

  void EffectOneWritesEffectAndMulticolourInOnePair() {
    App app;
    QVERIFY(app.started && app.Settled());
    // Effect 4 with multicolour 0, read back into the panel. Choosing effect 1 then has to change
    // the effect byte, and the multicolour byte must still be written.
    app.PokeParam(model::kParamEffect, 4);
    app.PokeParam(model::kParamMulticolour, 0);
    QVERIFY(app.Reread());
    QVERIFY(app.SwitchOn());
    QCOMPARE(app.Panel().PictureOf(LightingControl::kSwitch), std::string("dengdown.bmp"));
    // The panel's on state is kept in the lighting settings file, not only in the widget.
    QVERIFY(model::LightingFiles(app.tray->Paths()).ReadPanelOn());
    app.Keyboard().ResetStats();
    QVERIFY(app.ChooseEffect(1));
    QCOMPARE(app.Param(model::kParamEffect), uint8_t{1});
    QCOMPARE(app.Param(model::kParamMulticolour), uint8_t{0});
    const sim::CommandStats stats = app.Keyboard().Stats();
    // One begin framing two parameter writes puts the effect and multicolour bytes in the same
    // transfer. No write goes out unframed.
    QCOMPARE(stats.requests[kBeginWrite], 1U);
    QCOMPARE(stats.requests[kWriteParams], 2U);
    QCOMPARE(stats.unframed_writes, 0U);
    QVERIFY(app.Visible(LightingControl::kSpeed) && app.Visible(LightingControl::kDirectionFirst) &&
            app.Visible(LightingControl::kEffectColour));

    // A colour: multicolour off and the three bytes, in one pair; both colour
    // buttons show it.
    app.PokeParam(model::kParamMulticolour, 1);
    app.Keyboard().ResetStats();
    static_cast<ui::ColourPickerButton*>(app.Panel().Control(LightingControl::kEffectColour))
        ->ChooseColor(QColor(10, 20, 30));
    QVERIFY(app.Idle());
    QCOMPARE(app.Keyboard().Stats().requests[kBeginWrite], 1U);
    QCOMPARE(app.Param(model::kParamMulticolour), uint8_t{0});
    QCOMPARE(app.Param(model::kParamColour), uint8_t{10});
    QCOMPARE(app.Param(model::kParamColour + 1), uint8_t{20});
    QCOMPARE(app.Param(model::kParamColour + 2), uint8_t{30});
    // The reactive colour button follows the effect colour: both show the one colour the keyboard
    // now holds.
    QCOMPARE(
        static_cast<ui::ColourPickerButton*>(app.Panel().Control(LightingControl::kReactiveColour))
            ->Color(),
        QColor(10, 20, 30));
    // The multicolour button shows its up picture, matching the byte just cleared.
    QCOMPARE(app.Panel().PictureOf(LightingControl::kEffectMulti), std::string("sjsup.bmp"));

    // Off again: the setting follows and only the switch, rate and RGB stay.
    QTest::mouseClick(app.Panel().Control(LightingControl::kSwitch), Qt::LeftButton);
    QVERIFY(app.Idle());
    QVERIFY(!app.Panel().IsOn());
    // Turning the panel off is written to the settings file as well.
    QVERIFY(!model::LightingFiles(app.tray->Paths()).ReadPanelOn());
    QVERIFY(!app.Visible(LightingControl::kEffectSelector) &&
            !app.Visible(LightingControl::kBrightness));
    QVERIFY(app.Visible(LightingControl::kSwitch) && app.Visible(LightingControl::kRedField));
  }

  // Switching the panel on activates the active profile again; key edits
  // not yet applied stay as they are, without a question.
  void SwitchingOnKeepsUnappliedKeyEdits() {
    App app;
    QVERIFY(app.started && app.Settled());
    // An edit to key 30 of profile 0 made in the store but not applied. With Apply enabled, it
    // stands for pending key changes.
    const model::KeyAssignment disabled{model::AssignmentType::kDisabled, 0, 0};
    app.Store().Edit([&](model::StoreData& data) { data.profiles[0][30] = disabled; });
    app.Window().SetApplyEnabled(true);
    QVERIFY(app.SwitchOn());
    // Neither a question nor a message was raised by switching on. The edit is still pending and
    // unchanged in the store.
    QVERIFY(app.prompter.Questions().empty());
    QVERIFY(app.prompter.Messages().empty());
    QVERIFY(app.Window().ApplyPending());
    QVERIFY(app.Store().Assignment(0, 30) == disabled);
  }

  // A closed list steps through its entries on arrows and the wheel; only a
  // choice in the open list may reach the keyboard.
  void ArrowsAndWheelOnTheClosedListsWriteNothing() {
    App app;
    QVERIFY(app.started && app.Settled());
    // Counts are reset only after the switch-on writes, so any count below comes from the list
    // handling.
    QVERIFY(app.SwitchOn());
    app.Keyboard().ResetStats();
    const uint8_t effect = app.Param(model::kParamEffect);
    for (LightingControl id :
         {LightingControl::kEffectSelector, LightingControl::kColourSetSelector}) {
      auto* list = static_cast<QComboBox*>(app.Panel().Control(id));
      const int index = list->currentIndex();
      // Down and End would step a closed list. The popup is closed after each in case the key
      // opened it.
      QTest::keyClick(list, Qt::Key_Down);
      list->hidePopup();
      QTest::keyClick(list, Qt::Key_End);
      list->hidePopup();
      // One wheel notch (-120) over the list, sent straight to it rather than through the window.
      QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(list, &wheel);
      QVERIFY(app.Idle());
      // The selection is back where it was (or never moved), so nothing the keyboard sees can have
      // changed.
      QCOMPARE(list->currentIndex(), index);
    }
    // No framed begin, no unframed write and an unchanged effect byte together show nothing
    // reached the keyboard.
    QCOMPARE(app.Keyboard().Stats().requests[kBeginWrite], 0U);
    QCOMPARE(app.Keyboard().Stats().unframed_writes, 0U);
    QCOMPARE(app.Param(model::kParamEffect), effect);
  }

  void PreviewAnimatesOnlyWhileThePanelIsSeen() {
    App app;
    QVERIFY(app.started && app.Settled());
    // Shown again because Settled() hid it, and the preview only runs while the window is seen.
    app.Window().show();
    ui::PreviewPainter* preview = app.Panel().Preview();
    // The panel starts off, so the preview is not running even with the window shown.
    QVERIFY(!preview->IsRunning());  // panel off
    QVERIFY(app.SwitchOn());
    QVERIFY(app.ChooseEffect(4));
    QVERIFY(app.Idle());
    QVERIFY(preview->IsRunning());

    // Effect 4 moves the whole keyboard two wheel entries per frame, the way
    // the direction says.
    ui::SkinButton* o_key = KeyButtonNamed(app.Window(), "O");
    // One frame driven by hand, so the colours checked do not depend on the preview's timer.
    preview->Tick();
    QVERIFY(o_key->IsFrameMode());
    const QColor first = o_key->FrameColor();
    int index = 0;
    // Maps a wheel position to the colour the preview would draw for it.
    auto wheel = [](int i) {
      const model::Rgb rgb = kelvoran::lighting::Wheel(i);
      return QColor::fromRgb(rgb.red, rgb.green, rgb.blue);
    };
    // Finds which of the first 192 wheel positions the first frame drew. The next frame is then
    // predicted from that position.
    while (index < 192 && wheel(index) != first) {
      ++index;
    }
    QVERIFY(index < 192);
    preview->Tick();
    // A non-zero direction byte steps forward by 2, zero steps back by 2. For example, a first
    // frame at position 10 with direction 1 must be followed by wheel(12).
    const int step = app.Param(model::kParamDirection) != 0 ? 2 : -2;
    QCOMPARE(o_key->FrameColor(), wheel(index + step));
    // Another key got the same colour, since this effect colours the whole keyboard alike.
    QCOMPARE(KeyButtonNamed(app.Window(), "P")->FrameColor(), o_key->FrameColor());

    // Hiding stops the animation and showing restarts it. Switching the panel off stops it for
    // good and takes the keys out of frame mode.
    app.Window().hide();
    QVERIFY(!preview->IsRunning());
    app.Window().show();
    QVERIFY(preview->IsRunning());
    QTest::mouseClick(app.Panel().Control(LightingControl::kSwitch), Qt::LeftButton);
    QVERIFY(app.Idle());
    QVERIFY(!app.Panel().IsOn());
    QVERIFY(!preview->IsRunning());
    QVERIFY(!o_key->IsFrameMode());
  }

  void ReactiveEffectWritesNoMulticolour() {
    App app;
    QVERIFY(app.started && app.Settled());
    QVERIFY(app.SwitchOn());
    // Multicolour is set to 1, so a second parameter write would show up if the reactive effect
    // wrote it.
    app.PokeParam(model::kParamMulticolour, 1);
    // The preview's seam: told of the change, the animation restarts.
    // Checked inside the hook: the preview's own timer may run a frame (and
    // so restart) before the test looks again.
    std::vector<int> told;
    bool restart_asked = false;
    // Records each effect the panel reports. It samples RestartPending at that moment, because the
    // preview's timer could consume the restart before the test looks.
    app.Panel().SetEffectChangedHook([&](int effect) {
      told.push_back(effect);
      restart_asked = app.Panel().Preview()->RestartPending();
    });
    // The preview only runs a frame while the window is seen.
    app.Window().show();
    // A manual frame consumes any restart already pending, so the flag is clear before the choice
    // and the hook's sample can only come from it.
    app.Panel().Preview()->Tick();
    QVERIFY(!app.Panel().Preview()->RestartPending());
    app.Keyboard().ResetStats();
    QVERIFY(app.ChooseEffect(6));
    QCOMPARE(told, std::vector<int>{6});
    QVERIFY(restart_asked);
    QCOMPARE(app.Param(model::kParamEffect), uint8_t{6});
    // Exactly one parameter write: the effect alone, with no multicolour write despite the byte
    // being 1.
    QCOMPARE(app.Keyboard().Stats().requests[kWriteParams], 1U);
    QVERIFY(app.Visible(LightingControl::kReactiveColour) &&
            app.Visible(LightingControl::kReactiveMulti));
    QVERIFY(!app.Visible(LightingControl::kSpeed) &&
            !app.Visible(LightingControl::kDirectionFirst) &&
            !app.Visible(LightingControl::kEffectColour));
    // Reactive effects show their colour and multicolour controls, plus brightness and the
    // selector. Speed, direction and the effect colour are hidden.
    QVERIFY(app.Visible(LightingControl::kBrightness) &&
            app.Visible(LightingControl::kEffectSelector));
  }

  void SpeedSliderRunsTheOtherWay() {
    App app;
    QVERIFY(app.started && app.Settled());
    // Keyboard speed 3 shows as slider position 1 (picture 6.bmp). Position 3 then writes speed 1
    // (picture 8.bmp), consistent with byte = 4 - position at both points.
    app.PokeParam(model::kParamSpeed, 3);
    QVERIFY(app.Reread());
    QVERIFY(app.SwitchOn());
    auto* speed = static_cast<ui::PictureSlider*>(app.Panel().Control(LightingControl::kSpeed));
    QCOMPARE(speed->Position(), 1);
    QCOMPARE(app.Panel().PictureOf(LightingControl::kSpeed), std::string("6.bmp"));
    speed->SetPosition(3);
    // valueChanged is emitted by hand, as a user's drag would emit it, so the panel writes the new
    // position.
    emit speed->valueChanged(3);
    QVERIFY(app.Idle());
    QCOMPARE(app.Param(model::kParamSpeed), uint8_t{1});
    QCOMPARE(app.Panel().PictureOf(LightingControl::kSpeed), std::string("8.bmp"));
  }

  void WhirlpoolDirectionPictures() {
    App app;
    QVERIFY(app.started && app.Settled());
    // Direction set to kDirectionLeft on the keyboard. After reading it back, the whirlpool effect
    // shows the first direction button pressed.
    app.PokeParam(model::kParamDirection, model::kDirectionLeft);
    QVERIFY(app.Reread());
    QVERIFY(app.SwitchOn());
    QVERIFY(app.ChooseEffect(18));
    QCOMPARE(app.Panel().PictureOf(LightingControl::kDirectionFirst),
             std::string("kuosandown.bmp"));
    // This effect shows a second direction button and hides the speed slider.
    QVERIFY(app.Visible(LightingControl::kDirectionSecond) &&
            !app.Visible(LightingControl::kSpeed));
    QTest::mouseClick(app.Panel().Control(LightingControl::kDirectionSecond), Qt::LeftButton);
    QVERIFY(app.Idle());
    QCOMPARE(app.Panel().PictureOf(LightingControl::kDirectionSecond),
             std::string("julongdown.bmp"));
    QCOMPARE(app.Panel().PictureOf(LightingControl::kDirectionFirst), std::string("kuosan.bmp"));
    // Clicking the second button presses it, releases the first and writes direction byte 0.
    QCOMPARE(app.Param(model::kParamDirection), uint8_t{0});
  }

  void BaseColourRecoloursOnlyBaseKeys_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("recoloured");
    // Tool 1 paints keys with the base colour, so they follow later base colour changes. Tool 0
    // paints its own colour, which a base change leaves alone.
    QTest::newRow("tool 1 paints base") << 1 << true;
    QTest::newRow("tool 0 paints its own") << 0 << false;
  }
  void BaseColourRecoloursOnlyBaseKeys() {
    QFETCH(int, tool);
    QFETCH(bool, recoloured);
    App app;
    QVERIFY(app.started && app.Settled());
    QVERIFY(app.SwitchOn());
    // Effect 20 shows the colour-set selector and the tools, where single keys can be painted.
    QVERIFY(app.ChooseEffect(20));
    QVERIFY(app.Visible(LightingControl::kColourSetSelector) && app.Visible(kToolControls[1]));
    // The template's sets, by name.
    const QStringList template_sets = {QStringLiteral("Ice"), QStringLiteral("Gaming"),
                                       QStringLiteral("Rainbow")};
    QCOMPARE(SetNames(app), template_sets);
    auto colour_button = [&](LightingControl id) {
      return static_cast<ui::ColourPickerButton*>(app.Panel().Control(id));
    };
    // Different paint (12,34,56) and base (1,2,3) colours, so the key's bytes tell which tool
    // painted it.
    colour_button(LightingControl::kPaintColour)->ChooseColor(QColor(12, 34, 56));
    colour_button(LightingControl::kBaseColour)->ChooseColor(QColor(1, 2, 3));
    QVERIFY(app.Idle());
    QTest::mouseClick(app.Panel().Control(kToolControls[static_cast<size_t>(tool)]),
                      Qt::LeftButton);
    QCOMPARE(app.Panel().ColourSets()->Tool(), tool);
    // Painted by clicking the first ordinary key with the chosen tool selected.
    const model::KeyButton key = model::OrdinaryKeyButtons()[0];
    QTest::mouseClick(app.Window().KeyButton(key.button_id), Qt::LeftButton);
    QVERIFY(app.Idle());
    // Offset of the key's three colour bytes (red, green, blue) for the shown profile in the
    // keyboard's colour area.
    const size_t at = model::ColourAreaOffset(app.Window().ShownProfile(), key.key_number);
    auto key_colour = [&] {
      const std::vector<uint8_t> area = app.Keyboard().AreaBytes(sim::Area::kColours);
      return QColor(area.at(at), area.at(at + 1), area.at(at + 2));
    };
    // Tool 1 wrote the base colour and tool 0 the paint colour. In both cases the key button
    // enters frame mode, drawing the colour.
    QCOMPARE(key_colour(), tool == 1 ? QColor(1, 2, 3) : QColor(12, 34, 56));
    QVERIFY(app.Window().KeyButton(key.button_id)->IsFrameMode());

    // Changing the base colour repaints only the keys painted with base. A key painted with its
    // own colour keeps 12,34,56.
    colour_button(LightingControl::kBaseColour)->ChooseColor(QColor(200, 100, 50));
    QVERIFY(app.Idle());
    QCOMPARE(key_colour(), recoloured ? QColor(200, 100, 50) : QColor(12, 34, 56));
    // The key button's frame matches the bytes on the keyboard after the change.
    QCOMPARE(app.Window().KeyButton(key.button_id)->FrameColor(), key_colour());
  }

  void RgbFieldsShowTheChosenColour() {
    App app;
    QVERIFY(app.started && app.Settled());
    const auto fields = [&] {
      QStringList shown;
      for (LightingControl id : kRgbFieldControls) {
        shown << static_cast<QLineEdit*>(app.Panel().Control(id))->text();
      }
      return shown.join(QLatin1Char(' '));
    };
    // Off: the keyboard's effect colour.
    const QString keyboard_colour = QStringLiteral("%1 %2 %3")
                                        .arg(app.Param(model::kParamColour))
                                        .arg(app.Param(model::kParamColour + 1))
                                        .arg(app.Param(model::kParamColour + 2));
    // With the panel off, the fields show the keyboard's effect colour bytes, separated by spaces.
    QCOMPARE(fields(), keyboard_colour);
    QVERIFY(app.SwitchOn());
    QVERIFY(app.ChooseEffect(1));
    auto colour_button = [&](LightingControl id) {
      return static_cast<ui::ColourPickerButton*>(app.Panel().Control(id));
    };
    colour_button(LightingControl::kEffectColour)->ChooseColor(QColor(10, 20, 30));
    QVERIFY(app.Idle());
    QCOMPARE(fields(), QStringLiteral("10 20 30"));
    // User colours: the colour of the chosen tool.
    QVERIFY(app.ChooseEffect(20));
    colour_button(LightingControl::kPaintColour)->ChooseColor(QColor(12, 34, 56));
    colour_button(LightingControl::kBaseColour)->ChooseColor(QColor(1, 2, 3));
    QVERIFY(app.Idle());
    QTest::mouseClick(app.Panel().Control(kToolControls[0]), Qt::LeftButton);
    // With per-key colours, the fields follow whichever tool is selected: paint colour for tool 0,
    // base colour for tool 1.
    QCOMPARE(fields(), QStringLiteral("12 34 56"));
    QTest::mouseClick(app.Panel().Control(kToolControls[1]), Qt::LeftButton);
    QCOMPARE(fields(), QStringLiteral("1 2 3"));
    QTest::mouseClick(app.Panel().Control(LightingControl::kSwitch), Qt::LeftButton);
    QVERIFY(app.Idle() && !app.Panel().IsOn());
    // Off again, the fields go back to the effect colour written earlier, not the tool colours.
    QCOMPARE(fields(), QStringLiteral("10 20 30"));
  }

  void RgbFieldIsLimitedAndSendsNothing() {
    App app;
    QVERIFY(app.started && app.Settled());
    app.Keyboard().ResetStats();
    auto* green = static_cast<QLineEdit*>(app.Panel().Control(LightingControl::kGreenField));
    // The field clamps to 255, rejects letters and shows 0 rather than an empty box when cleared.
    QTest::keyClicks(green, QStringLiteral("999"));
    QCOMPARE(green->text(), QStringLiteral("255"));
    QTest::keyClicks(green, QStringLiteral("x"));
    QCOMPARE(green->text(), QStringLiteral("255"));
    // Deleted, it shows 0 rather than an empty box.
    green->selectAll();
    QTest::keyClick(green, Qt::Key_Backspace);
    QCOMPARE(green->text(), QStringLiteral("0"));
    QVERIFY(app.Idle());
    // Typing alone, without Enter, sent neither a parameter write nor a begin.
    QCOMPARE(app.Keyboard().Stats().requests[kWriteParams], 0U);
    QCOMPARE(app.Keyboard().Stats().requests[kBeginWrite], 0U);
  }

  // Each field is labelled, and Enter writes its value as the colour button
  // writes the colour the fields stand for.
  void TypedRgbFieldWritesTheColour() {
    App app;
    QVERIFY(app.started && app.Settled());
    const QStringList letters = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
    for (size_t f = 0; f < kRgbFieldControls.size(); ++f) {
      // Each field has its letter label, whose buddy is the field, and the label does not overlap
      // it.
      QLabel* letter = app.Panel().RgbLetter(f);
      QVERIFY(letter != nullptr);
      QCOMPARE(letter->text(), letters[static_cast<qsizetype>(f)]);
      QCOMPARE(letter->buddy(), app.Panel().Control(kRgbFieldControls[f]));
      QVERIFY(!letter->geometry().intersects(letter->buddy()->geometry()));
    }
    QVERIFY(app.SwitchOn());
    QVERIFY(app.ChooseEffect(1));
    app.Keyboard().ResetStats();
    auto field = [&](LightingControl id) {
      return static_cast<QLineEdit*>(app.Panel().Control(id));
    };
    // selectAll makes the typed text replace the field's value; Return commits it, which is what
    // writes.
    auto type = [&](LightingControl id, const QString& text) {
      field(id)->setFocus();
      field(id)->selectAll();
      QTest::keyClicks(field(id), text);
      QTest::keyClick(field(id), Qt::Key_Return);
      return app.Idle();
    };
    QVERIFY(type(LightingControl::kRedField, QStringLiteral("40")));
    QCOMPARE(app.Param(model::kParamColour), uint8_t{40});
    // Red 40 went out in one framed write and shows on the effect colour button.
    QCOMPARE(app.Keyboard().Stats().requests[kBeginWrite], 1U);
    QCOMPARE(
        static_cast<ui::ColourPickerButton*>(app.Panel().Control(LightingControl::kEffectColour))
            ->Color()
            .red(),
        40);
    // Enter on an unchanged value writes nothing.
    QTest::keyClick(field(LightingControl::kRedField), Qt::Key_Return);
    QVERIFY(app.Idle());
    QCOMPARE(app.Keyboard().Stats().requests[kBeginWrite], 1U);

    // Per-key colours: the paint tool's colour, which its button then shows.
    QVERIFY(app.ChooseEffect(20));
    QTest::mouseClick(app.Panel().Control(kToolControls[0]), Qt::LeftButton);
    // With the paint tool selected, blue 77 changes the paint colour. A key painted afterwards
    // gets 77 as its third colour byte.
    QVERIFY(type(LightingControl::kBlueField, QStringLiteral("77")));
    QCOMPARE(
        static_cast<ui::ColourPickerButton*>(app.Panel().Control(LightingControl::kPaintColour))
            ->Color()
            .blue(),
        77);
    const model::KeyButton key = model::OrdinaryKeyButtons()[0];
    QTest::mouseClick(app.Window().KeyButton(key.button_id), Qt::LeftButton);
    QVERIFY(app.Idle());
    const size_t at = model::ColourAreaOffset(app.Window().ShownProfile(), key.key_number);
    QCOMPARE(app.Keyboard().AreaBytes(sim::Area::kColours).at(at + 2), uint8_t{77});
  }

  void FailedWriteShowsTheKeyboardsValueOnce() {
    App app;
    QVERIFY(app.started && app.Settled());
    QVERIFY(app.SwitchOn());
    auto* brightness =
        static_cast<ui::PictureSlider*>(app.Panel().Control(LightingControl::kBrightness));
    const int held = app.Param(model::kParamBrightness);
    // Asks for a brightness the keyboard does not hold: 0 if it holds anything else, otherwise 1.
    const int wanted = held == 0 ? 1 : 0;
    QVERIFY(!app.NoticeShown());
    // Begin, write and end are refused and not carried out.
    app.backend.AnswerWithStatus(3, device::kStatusOutOfRange);
    brightness->SetPosition(wanted);
    emit brightness->valueChanged(wanted);
    QVERIFY(app.Idle());
    // The refused write leaves the keyboard's value. The slider, the window's lighting state and
    // the byte all show it again.
    QVERIFY(WaitFor([&] { return brightness->Position() == held; }, kGuardMs));
    QCOMPARE(app.Param(model::kParamBrightness), static_cast<uint8_t>(held));
    QCOMPARE(app.Window().LightingStateShown().brightness, held);
    // The failure shows as the panel's notice with the WriteFailed text, drawn readably in the
    // window, and not as a message box.
    QVERIFY(app.NoticeShown());
    QCOMPARE(app.Panel().Notice()->text(), ui::TextOf(app.texts.light, "WriteFailed"));
    NoticeIsReadable(app);
    // Unobtrusive: no message box.
    QVERIFY(app.prompter.Messages().empty());
    // A write that goes through ends the notice.
    brightness->SetPosition(wanted);
    emit brightness->valueChanged(wanted);
    QVERIFY(app.Idle());
    QCOMPARE(app.Param(model::kParamBrightness), static_cast<uint8_t>(wanted));
    QVERIFY(!app.NoticeShown());
  }

  void RestoreDefaultsResetsTheLighting() {
    App app;
    QVERIFY(app.started && app.Settled());
    QVERIFY(app.SwitchOn());
    QVERIFY(app.ChooseEffect(20));
    static_cast<ui::ColourPickerButton*>(app.Panel().Control(LightingControl::kPaintColour))
        ->ChooseColor(QColor(12, 34, 56));
    const model::KeyButton key = model::OrdinaryKeyButtons()[0];
    QTest::mouseClick(app.Window().KeyButton(key.button_id), Qt::LeftButton);
    // Report rate 3 and a painted key make the rate and profile 0's colour-set file differ from
    // the defaults before the reset.
    QTest::mouseClick(app.Window().Control(mc::kReportRateButtons[3]), Qt::LeftButton);
    QVERIFY(app.Idle());
    const model::LightingFiles files(app.tray->Paths());
    const std::string template_text = FileText(app.tray->Paths().ColourSetTemplate());
    QVERIFY(!template_text.empty());
    // The painted key changed profile 0's colour-set file, so matching the template afterwards
    // shows the reset rewrote it.
    QVERIFY(FileText(files.ColourSetFile(0)) != template_text);

    // A yes is queued for the confirmation the default button asks.
    app.prompter.QueueAnswer(true);
    QTest::mouseClick(app.Window().Control(mc::MainControl::kDefault), Qt::LeftButton);
    QVERIFY(app.Idle());
    // Waited twice, so work started only after the first idle point has finished too.
    QVERIFY(app.Idle());
    // Every profile's colour-set file now equals the template byte for byte.
    for (int profile = 0; profile < model::kProfileCount; ++profile) {
      QCOMPARE(FileText(files.ColourSetFile(profile)), template_text);
    }
    // The shown profile's effect, brightness, speed and report rate are back at 1, 3, 2 and 0. The
    // brightness slider and the first rate button agree.
    QCOMPARE(app.Param(model::kParamEffect), uint8_t{1});
    QCOMPARE(app.Param(model::kParamBrightness), uint8_t{3});
    QCOMPARE(app.Param(model::kParamSpeed), uint8_t{2});
    QCOMPARE(app.Param(model::kParamReportRate), uint8_t{0});
    QCOMPARE(static_cast<ui::PictureSlider*>(app.Panel().Control(LightingControl::kBrightness))
                 ->Position(),
             3);
    QVERIFY(app.Window().Control(mc::kReportRateButtons[0])->IsActive());
    // The profile switch that follows turns the panel off.
    QVERIFY(!app.Panel().IsOn());
    // The selector again lists just the template's three sets.
    QCOMPARE(SetNames(app).size(), 3);
    // Nothing failed, so nothing was said.
    QVERIFY(app.prompter.Messages().empty());
  }

  void KeyboardResetResetsTheColourSets() {
    App app;
    QVERIFY(app.started && app.Settled());
    QVERIFY(app.SwitchOn());
    QVERIFY(app.ChooseEffect(20));
    auto* sets = static_cast<QComboBox*>(app.Panel().Control(LightingControl::kColourSetSelector));
    // The set selector is editable: typing renames the current set in the list and in the set-name
    // file at once.
    sets->lineEdit()->selectAll();
    QTest::keyClicks(sets->lineEdit(), QStringLiteral("Evening"));
    QCOMPARE(sets->itemText(sets->currentIndex()), QStringLiteral("Evening"));
    const model::LightingFiles files(app.tray->Paths());
    QCOMPARE(files.ReadSetName(0, sets->currentIndex()), std::string("Evening"));

    // A reset from the keyboard itself turns the panel off. The colour-set files return to the
    // template.
    app.Keyboard().PressFactoryReset();
    QVERIFY(WaitFor([&] { return !app.Panel().IsOn(); }, kGuardMs));
    QVERIFY(app.Idle());
    QVERIFY(app.Idle());
    const std::string template_text = FileText(app.tray->Paths().ColourSetTemplate());
    for (int profile = 0; profile < model::kProfileCount; ++profile) {
      QCOMPARE(FileText(files.ColourSetFile(profile)), template_text);
    }
    // The selector still has kColourSetCount entries, and the renamed set is gone.
    QCOMPARE(sets->count(), model::kColourSetCount);
    QVERIFY(sets->findText(QStringLiteral("Evening")) < 0);
    // Sets the template does not name are not shown as "0".
    QCOMPARE(sets->itemText(2), QStringLiteral("Rainbow"));
    // A set the template does not name gets a numbered name, here "Colour set 4", instead of "0".
    QCOMPARE(sets->itemText(3), QStringLiteral("Colour set 4"));
    QVERIFY(sets->findText(QStringLiteral("0")) < 0);
  }

  void RestoreDefaultsReportsAFailedColourSend() {
    App app;
    QVERIFY(app.started && app.Settled());
    app.prompter.QueueAnswer(true);
    // The first transfer of the reset is profile 1's key colours; its begin
    // is refused.
    app.backend.AnswerWithStatus(1, device::kStatusOutOfRange);
    QTest::mouseClick(app.Window().Control(mc::MainControl::kDefault), Qt::LeftButton);
    QVERIFY(app.Idle());
    QVERIFY(app.Idle());
    const std::vector<QString> messages = app.prompter.Messages();
    // Exactly one message, naming profile 1's key colours as the failed transfer.
    QCOMPARE(messages.size(), size_t{1});
    QVERIFY2(messages[0].contains(QStringLiteral("key colours of profile 1")),
             qPrintable(messages[0]));
    // The other profiles were still reset.
    QCOMPARE(app.Keyboard().AreaBytes(sim::Area::kParams).at(model::kProfileParamsSize * 2),
             uint8_t{1});
  }
};

// Creates the application object the whole-app tests need and runs each private slot as a test.
QTEST_MAIN(LightingPanelTest)
#include "lighting_panel_test.moc"
