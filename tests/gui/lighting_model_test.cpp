// SPDX-License-Identifier: GPL-3.0-or-later
// The lighting panel's decisions without widgets: which groups an effect
// shows, the direction pictures, the RGB fields' rewriting, the write queue
// that merges slider steps, and telling a failure once.
#include <QTest>

#include <array>
#include <string>

#include "model/rgb.h"
#include "ui/lighting/lighting_panel_model.h"

using namespace kelvoran;
using namespace kelvoran::ui::lighting;

// Lets PanelGroups be a QTest data column and be fetched with QFETCH; QCOMPARE on it also relies
// on its equality operator.
Q_DECLARE_METATYPE(kelvoran::ui::lighting::PanelGroups)

namespace {

// Selector, brightness, speed, direction, effect colour, reactive colour,
// four colours, user colours.
PanelGroups Groups(std::string_view marks) {
  // Reads exactly the first eight characters of the marks string, where 'x' is on and anything
  // else is off. For example, "xxx....." turns on the selector, brightness and speed.
  auto on = [&](size_t i) { return marks[i] == 'x'; };
  return PanelGroups{on(0), on(1), on(2), on(3), on(4), on(5), on(6), on(7)};
}

// The RGB fields' colours: the effect colour (1, 2, 3), the paint tool's
// (4, 5, 6) and the base tool's (7, 8, 9).
model::LightingState ColourState(int effect, bool panel_on) {
  // The effect colour is set to 1, 2, 3 so that the shown text reveals which colour reached the
  // fields.
  model::LightingState state;
  state.effect = effect;
  state.panel_on = panel_on;
  state.colour = model::Rgb{1, 2, 3};
  return state;
}

ToolColours Tools(int tool) {
  // The paint colour is 4, 5, 6 and the base colour is 7, 8, 9, followed by the chosen tool index.
  return ToolColours{model::Rgb{4, 5, 6}, model::Rgb{7, 8, 9}, tool};
}

QString Joined(const std::array<std::string, 3>& texts) {
  // Joins the three fields with spaces, for example "4 5 6".
  return QString::fromStdString(texts[0] + " " + texts[1] + " " + texts[2]);
}

struct DirectionCase {
  const char* name;
  int effect;
  int direction;
  const char* first;
  const char* second;
  const char* suffix;
};

// Each case lists the two direction pictures and the layout suffix for one effect and direction
// byte. A byte of 255 gives the first pair, and the suffix depends on the effect alone.
constexpr DirectionCase kDirectionCases[] = {
    {"1 left", 1, 255, "leftdown.bmp", "rightup.bmp", "2"},
    {"1 right", 1, 0, "leftup.bmp", "rightdown.bmp", "2"},
    {"12 up", 12, 255, "updown.bmp", "downup.bmp", "3"},
    {"12 down", 12, 0, "upup.bmp", "downdown.bmp", "3"},
    {"18 outward", 18, 255, "kuosandown.bmp", "julong.bmp", ""},
    {"18 inward", 18, 0, "kuosan.bmp", "julongdown.bmp", ""},
    // Any byte but 255 is the second picture.
    {"2 odd byte", 2, 7, "leftup.bmp", "rightdown.bmp", "2"},
};

struct SliderCase {
  const char* name;
  bool speed;  // else brightness
  int position;
  const char* picture;
};

// Brightness uses pictures 0 to 4, while speed starts at 5. For example, speed 4 gives 9.bmp, and
// positions out of range are clamped to each set's ends.
constexpr SliderCase kSliderCases[] = {
    {"brightness 0", false, 0, "0.bmp"},
    {"brightness 4", false, 4, "4.bmp"},
    {"speed 0", true, 0, "5.bmp"},
    {"speed 4", true, 4, "9.bmp"},
    // Out of range positions stay within the slider's pictures.
    {"speed 40", true, 40, "9.bmp"},
    {"brightness -1", false, -1, "0.bmp"},
};

struct RewriteCase {
  const char* name;
  const char* typed;
  const char* shown;
};

// The rewrite clamps to 0 to 255 and drops leading zeros. Text with no digits becomes 0, and a
// number too long for any integer still shows 255.
constexpr RewriteCase kRewriteCases[] = {
    {"in range", "12", "12"},
    {"999", "999", "255"},
    {"300", "300", "255"},
    {"255", "255", "255"},
    {"leading zeros", "007", "7"},
    {"zero", "0", "0"},
    // A field never stands empty.
    {"empty", "", "0"},
    {"no digits", "ab", "0"},
    {"very long", "99999999999999999999999", "255"},
};

// Only brightness differs from the defaults; the queue tests use it to tell apart the state each
// push saw.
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
    // An effect outside the table hides every group. With the panel off, everything is hidden
    // whatever the effect.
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
    for (const DirectionCase& c : kDirectionCases) {
      QTest::newRow(c.name) << c.effect << c.direction << QString(c.first) << QString(c.second)
                            << QString(c.suffix);
    }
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
    // The layout suffix is looked up from the effect alone; the direction byte plays no part in
    // it.
    const std::string_view got = DirectionLayoutSuffix(effect);
    QCOMPARE(QString::fromUtf8(got.data(), got.size()), suffix);
  }

  void SliderPictures_data() {
    QTest::addColumn<bool>("speed");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("picture");
    for (const SliderCase& c : kSliderCases)
      QTest::newRow(c.name) << c.speed << c.position << QString(c.picture);
  }
  void SliderPictures() {
    QFETCH(bool, speed);
    QFETCH(int, position);
    QFETCH(QString, picture);
    // Each case chooses which of the two picture functions it checks.
    const std::string got = speed ? SpeedBitmap(position) : BrightnessBitmap(position);
    QCOMPARE(QString::fromStdString(got), picture);
  }

  void RgbFieldRewrite_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    for (const RewriteCase& c : kRewriteCases)
      QTest::newRow(c.name) << QString(c.typed) << QString(c.shown);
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
    // The fields show the effect colour unless the effect is 20 and the panel is on. In that case
    // tool 0 shows the paint colour and tool 1 the base colour.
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
    const model::LightingState state = ColourState(effect, panel_on);
    QCOMPARE(Joined(RgbFieldTexts(RgbFieldsColour(state, Tools(tool)))), shown);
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
    // The targets are carried as ints because the data columns are typed as int.
    const int effect_colour = static_cast<int>(RgbFieldsTarget::kEffectColour);
    const int paint = static_cast<int>(RgbFieldsTarget::kPaintColour);
    const int base = static_cast<int>(RgbFieldsTarget::kBaseColour);
    QTest::newRow("red of the effect colour")
        << 1 << true << 0 << 0 << "200" << effect_colour << "200 2 3";
    QTest::newRow("panel off: effect colour")
        << 20 << false << 1 << 1 << "17" << effect_colour << "1 17 3";
    QTest::newRow("blue of the paint colour") << 20 << true << 0 << 2 << "99" << paint << "4 5 99";
    QTest::newRow("green of the base colour") << 20 << true << 1 << 1 << "0" << base << "7 0 9";
    QTest::newRow("over 255 is 255") << 1 << true << 0 << 1 << "999" << effect_colour << "1 255 3";
    QTest::newRow("emptied is 0") << 1 << true << 0 << 0 << "" << effect_colour << "0 2 3";
    // A field index of 3 is past the three fields, so the colour comes back unchanged.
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
    const model::LightingState state = ColourState(effect, panel_on);
    // The target is chosen by the same rules that choose the colour the fields show.
    QCOMPARE(static_cast<int>(RgbFieldsTargetOf(state, Tools(tool))), target);
    // The typed text is clamped as in the rewrite cases before it replaces one component, so "999"
    // becomes 255 and empty text becomes 0.
    QCOMPARE(Joined(RgbFieldTexts(WithRgbField(RgbFieldsColour(state, Tools(tool)),
                                               static_cast<size_t>(field), typed.toStdString()))),
             colour);
  }

  void DraggedSliderSendsOnlyTheNewestStep() {
    // The queue sends one write at a time. Pushes made while a write is out wait, and steps to the
    // same field merge into one waiting entry.
    WriteQueue queue;
    queue.Push({model::LightingField::kBrightness, 1}, StateWithBrightness(0));
    // Taking an entry marks it as out, so the pushes below all have to wait.
    QVERIFY(queue.TakeNext().has_value());
    // While the first step is out, the drag goes on.
    for (uint32_t p : {2U, 3U, 4U, 3U}) {
      queue.Push({model::LightingField::kBrightness, p},
                 StateWithBrightness(static_cast<int>(p) - 1));
    }
    // The four steps merged into a single waiting entry.
    QVERIFY(!queue.TakeNext().has_value());  // one out at a time
    QCOMPARE(queue.Waiting(), size_t{1});
    // Finished ends the write that is out, which lets the waiting entry be taken next.
    queue.Finished();
    const std::optional<WriteQueue::Entry> next = queue.TakeNext();
    QVERIFY(next.has_value());
    // Pushes of 2, 3, 4 and 3 merge into one: the value is the last one, 3, and the state kept is
    // the one pushed with 2, whose brightness is 1.
    QCOMPARE(next->change.value, 3U);
    // The state the merged write compares with is the one its first step saw.
    QCOMPARE(next->before.brightness, 1);
    queue.Finished();
    // Idle means nothing is out and nothing is waiting.
    QVERIFY(queue.Idle());
  }

  void DifferentFieldsKeepTheirOrder() {
    WriteQueue queue;
    queue.Push({model::LightingField::kEffect, 1}, {});
    (void)queue.TakeNext();
    queue.Push({model::LightingField::kColour, 0, {255, 0, 0}}, {});
    queue.Push({model::LightingField::kMulticolour, 1}, {});
    queue.Push({model::LightingField::kColour, 0, {0, 255, 0}}, {});
    // The two colour writes stay separate because a multicolour write lies between them, so three
    // entries wait.
    QCOMPARE(queue.Waiting(), size_t{3});
    std::vector<model::LightingField> order;
    queue.Finished();
    // Each entry is taken and then finished before the next can be taken, which gives the order
    // they are sent in.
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
    // DropWaiting discards the waiting speed write. The write already out still needs Finished
    // before the queue is idle.
    queue.DropWaiting();
    queue.Finished();
    QVERIFY(queue.Idle());
  }

  void FailureToldOnce() {
    FailureNotice notice;
    // OnResult returns true only when a notice should now be shown.
    QVERIFY(notice.OnResult(false));
    QVERIFY(!notice.OnResult(false));  // the same trouble: already told
    QVERIFY(notice.Showing());
    // A success hides the notice and shows nothing new, so it returns false.
    QVERIFY(!notice.OnResult(true));
    QVERIFY(!notice.Showing());
    QVERIFY(notice.OnResult(false));  // a new failure after a success
  }
};

// No widgets are built here, so a QCoreApplication is enough to run the tests.
QTEST_GUILESS_MAIN(LightingModelTest)
#include "lighting_model_test.moc"
