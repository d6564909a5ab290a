// SPDX-License-Identifier: GPL-3.0-or-later
// The lighting panel's decisions without widgets: which groups an effect
// shows, the direction pictures, the RGB fields' rewriting, the write queue
// that merges slider steps, and telling a failure once.
#include <QTest>

#include "model/rgb.h"
#include "ui/lighting/lighting_panel_model.h"

using namespace kelvoran;
using namespace kelvoran::ui::lighting;

Q_DECLARE_METATYPE(kelvoran::ui::lighting::PanelGroups)

namespace {

// Selector, brightness, speed, direction, effect colour, reactive colour,
// four colours, user colours.
PanelGroups Groups(std::string_view marks) {
  auto on = [&](size_t i) { return marks[i] == 'x'; };
  return PanelGroups{on(0), on(1), on(2), on(3), on(4), on(5), on(6), on(7)};
}

model::LightingState StateWithBrightness(int brightness) {
  model::LightingState state;
  state.brightness = brightness;
  return state;
}

}  // namespace

class LightingModelTest : public QObject {
  Q_OBJECT

 private slots:
  void GroupsFollowTheEffectTable_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<bool>("panel_on");
    QTest::addColumn<PanelGroups>("groups");
    //                                                 "SBsdErfu"
    QTest::newRow("1 wave") << 1 << true << Groups("xxxxx...");
    QTest::newRow("3 snake") << 3 << true << Groups("xxxxx...");
    QTest::newRow("4 speed only") << 4 << true << Groups("xxx.....");
    QTest::newRow("11 speed only") << 11 << true << Groups("xxx.....");
    QTest::newRow("5 colour") << 5 << true << Groups("xxx.x...");
    QTest::newRow("15 colour") << 15 << true << Groups("xxx.x...");
    QTest::newRow("6 reactive") << 6 << true << Groups("xx...x..");
    QTest::newRow("16 reactive") << 16 << true << Groups("xx...x..");
    QTest::newRow("10 colour") << 10 << true << Groups("xxx.x...");
    QTest::newRow("12 up/down") << 12 << true << Groups("xxxx....");
    QTest::newRow("17 four colours") << 17 << true << Groups("xx....x.");
    QTest::newRow("18 whirl") << 18 << true << Groups("xx.x....");
    QTest::newRow("20 per key") << 20 << true << Groups("xx.....x");
    QTest::newRow("19 unknown hides all") << 19 << true << Groups("........");
    QTest::newRow("21 unknown hides all") << 21 << true << Groups("........");
    QTest::newRow("0 none") << 0 << true << Groups("........");
    QTest::newRow("panel off") << 1 << false << Groups("........");
    QTest::newRow("panel off, per key") << 20 << false << Groups("........");
  }
  void GroupsFollowTheEffectTable() {
    QFETCH(int, effect);
    QFETCH(bool, panel_on);
    QFETCH(PanelGroups, groups);
    QCOMPARE(GroupsFor(effect, panel_on), groups);
  }

  void DirectionPictures_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("1 left") << 1 << 255 << "leftdown.bmp"
                            << "rightup.bmp"
                            << "2";
    QTest::newRow("1 right") << 1 << 0 << "leftup.bmp"
                             << "rightdown.bmp"
                             << "2";
    QTest::newRow("12 up") << 12 << 255 << "updown.bmp"
                           << "downup.bmp"
                           << "3";
    QTest::newRow("12 down") << 12 << 0 << "upup.bmp"
                             << "downdown.bmp"
                             << "3";
    QTest::newRow("18 outward") << 18 << 255 << "kuosandown.bmp"
                                << "julong.bmp"
                                << "";
    QTest::newRow("18 inward") << 18 << 0 << "kuosan.bmp"
                               << "julongdown.bmp"
                               << "";
    // Any byte but 255 is the second picture.
    QTest::newRow("2 odd byte") << 2 << 7 << "leftup.bmp"
                                << "rightdown.bmp"
                                << "2";
  }
  void DirectionPictures() {
    QFETCH(int, effect);
    QFETCH(int, direction);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, suffix);
    const DirectionBitmaps bitmaps = DirectionBitmapsFor(effect, direction);
    QCOMPARE(QString::fromUtf8(bitmaps.first.data(), bitmaps.first.size()), first);
    QCOMPARE(QString::fromUtf8(bitmaps.second.data(), bitmaps.second.size()), second);
    const std::string_view got = DirectionLayoutSuffix(effect);
    QCOMPARE(QString::fromUtf8(got.data(), got.size()), suffix);
  }

  void SliderPictures() {
    QCOMPARE(BrightnessBitmap(0), std::string("0.bmp"));
    QCOMPARE(BrightnessBitmap(4), std::string("4.bmp"));
    QCOMPARE(SpeedBitmap(0), std::string("5.bmp"));
    QCOMPARE(SpeedBitmap(4), std::string("9.bmp"));
    // Out of range positions stay within the slider's pictures.
    QCOMPARE(SpeedBitmap(40), std::string("9.bmp"));
    QCOMPARE(BrightnessBitmap(-1), std::string("0.bmp"));
  }

  void RgbFieldRewrite_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in range") << "12"
                              << "12";
    QTest::newRow("999") << "999"
                         << "255";
    QTest::newRow("300") << "300"
                         << "255";
    QTest::newRow("255") << "255"
                         << "255";
    QTest::newRow("leading zeros") << "007"
                                   << "7";
    QTest::newRow("zero") << "0"
                          << "0";
    // A field never stands empty.
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("no digits") << "ab"
                               << "0";
    QTest::newRow("very long") << "99999999999999999999999"
                               << "255";
  }
  void RgbFieldRewrite() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(RgbFieldText(typed.toStdString())), shown);
    // Rewriting what it shows changes nothing, so it never triggers itself again.
    QCOMPARE(QString::fromStdString(RgbFieldText(shown.toStdString())), shown);
  }

  void RgbFieldsShowTheChosenColour_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<bool>("panel_on");
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("shown");
    // Effect colour (1, 2, 3), paint colour (4, 5, 6), base colour (7, 8, 9).
    QTest::newRow("effect colour") << 1 << true << 0 << "1 2 3";
    QTest::newRow("user colours, paint tool") << 20 << true << 0 << "4 5 6";
    QTest::newRow("user colours, base tool") << 20 << true << 1 << "7 8 9";
    QTest::newRow("user colours, panel off") << 20 << false << 1 << "1 2 3";
  }
  void RgbFieldsShowTheChosenColour() {
    QFETCH(int, effect);
    QFETCH(bool, panel_on);
    QFETCH(int, tool);
    QFETCH(QString, shown);
    model::LightingState state;
    state.effect = effect;
    state.panel_on = panel_on;
    state.colour = model::Rgb{1, 2, 3};
    const ToolColours tools{model::Rgb{4, 5, 6}, model::Rgb{7, 8, 9}, tool};
    const std::array<std::string, 3> texts = RgbFieldTexts(RgbFieldsColour(state, tools));
    QCOMPARE(QString::fromStdString(texts[0] + " " + texts[1] + " " + texts[2]), shown);
  }

  // A typed field changes one part of the colour the fields stand for.
  void TypedFieldChangesTheChosenColour_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<bool>("panel_on");
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("colour");
    const int effect_colour = static_cast<int>(RgbFieldsTarget::kEffectColour);
    const int paint = static_cast<int>(RgbFieldsTarget::kPaintColour);
    const int base = static_cast<int>(RgbFieldsTarget::kBaseColour);
    // Effect colour (1, 2, 3), paint colour (4, 5, 6), base colour (7, 8, 9).
    QTest::newRow("red of the effect colour")
        << 1 << true << 0 << 0 << "200" << effect_colour << "200 2 3";
    QTest::newRow("panel off: effect colour")
        << 20 << false << 1 << 1 << "17" << effect_colour << "1 17 3";
    QTest::newRow("blue of the paint colour") << 20 << true << 0 << 2 << "99" << paint << "4 5 99";
    QTest::newRow("green of the base colour") << 20 << true << 1 << 1 << "0" << base << "7 0 9";
    QTest::newRow("over 255 is 255") << 1 << true << 0 << 1 << "999" << effect_colour << "1 255 3";
    QTest::newRow("emptied is 0") << 1 << true << 0 << 0 << "" << effect_colour << "0 2 3";
    QTest::newRow("no fourth field") << 1 << true << 0 << 3 << "9" << effect_colour << "1 2 3";
  }
  void TypedFieldChangesTheChosenColour() {
    QFETCH(int, effect);
    QFETCH(bool, panel_on);
    QFETCH(int, tool);
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(int, target);
    QFETCH(QString, colour);
    model::LightingState state;
    state.effect = effect;
    state.panel_on = panel_on;
    state.colour = model::Rgb{1, 2, 3};
    const ToolColours tools{model::Rgb{4, 5, 6}, model::Rgb{7, 8, 9}, tool};
    QCOMPARE(static_cast<int>(RgbFieldsTargetOf(state, tools)), target);
    const std::array<std::string, 3> texts = RgbFieldTexts(WithRgbField(
        RgbFieldsColour(state, tools), static_cast<size_t>(field), typed.toStdString()));
    QCOMPARE(QString::fromStdString(texts[0] + " " + texts[1] + " " + texts[2]), colour);
  }

  void DraggedSliderSendsOnlyTheNewestStep() {
    WriteQueue queue;
    queue.Push({model::LightingField::kBrightness, 1}, StateWithBrightness(0));
    QVERIFY(queue.TakeNext().has_value());
    // While the first step is out, the drag goes on.
    for (uint32_t p : {2U, 3U, 4U, 3U}) {
      queue.Push({model::LightingField::kBrightness, p},
                 StateWithBrightness(static_cast<int>(p) - 1));
    }
    QVERIFY(!queue.TakeNext().has_value());  // one out at a time
    QCOMPARE(queue.Waiting(), size_t{1});
    queue.Finished();
    const std::optional<WriteQueue::Entry> next = queue.TakeNext();
    QVERIFY(next.has_value());
    QCOMPARE(next->change.value, 3U);
    // The state the merged write compares with is the one its first step saw.
    QCOMPARE(next->before.brightness, 1);
    queue.Finished();
    QVERIFY(queue.Idle());
  }

  void DifferentFieldsKeepTheirOrder() {
    WriteQueue queue;
    queue.Push({model::LightingField::kEffect, 1}, {});
    (void)queue.TakeNext();
    queue.Push({model::LightingField::kColour, 0, {255, 0, 0}}, {});
    queue.Push({model::LightingField::kMulticolour, 1}, {});
    queue.Push({model::LightingField::kColour, 0, {0, 255, 0}}, {});
    QCOMPARE(queue.Waiting(), size_t{3});
    std::vector<model::LightingField> order;
    queue.Finished();
    while (std::optional<WriteQueue::Entry> next = queue.TakeNext()) {
      order.push_back(next->change.field);
      queue.Finished();
    }
    QVERIFY((order == std::vector{model::LightingField::kColour, model::LightingField::kMulticolour,
                                  model::LightingField::kColour}));
  }

  void DroppedAfterFailure() {
    WriteQueue queue;
    queue.Push({model::LightingField::kSpeed, 1}, {});
    (void)queue.TakeNext();
    queue.Push({model::LightingField::kSpeed, 2}, {});
    queue.DropWaiting();
    queue.Finished();
    QVERIFY(queue.Idle());
  }

  void FailureToldOnce() {
    FailureNotice notice;
    QVERIFY(notice.OnResult(false));
    QVERIFY(!notice.OnResult(false));  // the same trouble: already told
    QVERIFY(notice.Showing());
    QVERIFY(!notice.OnResult(true));
    QVERIFY(!notice.Showing());
    QVERIFY(notice.OnResult(false));  // a new failure after a success
  }
};

QTEST_GUILESS_MAIN(LightingModelTest)
#include "lighting_model_test.moc"
