// SPDX-License-Identifier: GPL-3.0-or-later
// The preview painter: frames reach the key buttons only where a colour
// changed, some buttons are never painted, and the timer runs only while the
// window is shown, not minimised, with the lighting panel on.
#include <QWidget>
#include <QtTest>

#include <map>
#include <memory>

#include "lighting/preview_tables.h"
#include "model/key_buttons.h"
#include "ui/lighting/preview_painter.h"
#include "ui/skin/skin_button.h"

using kelvoran::lighting::PreviewInput;
using kelvoran::lighting::Wheel;
using kelvoran::model::Rgb;
using kelvoran::ui::PreviewPainter;
using kelvoran::ui::SkinButton;

namespace {

// A window with one button per paintable key and counters of frame changes.
struct Fixture {
  QWidget window;
  std::map<uint16_t, SkinButton*> buttons;
  bool panel_on = true;
  PreviewInput input{4, 255, true, 0};
  std::unique_ptr<PreviewPainter> painter;

  Fixture() {
    for (const auto& key : kelvoran::model::PaintableButtons())
      buttons[key.button_id] = new SkinButton(&window);  // owned by the window
    PreviewPainter::Hooks hooks;
    hooks.panel_on = [this] { return panel_on; };
    hooks.input = [this] { return input; };
    hooks.button = [this](uint16_t id) {
      auto it = buttons.find(id);
      return it == buttons.end() ? nullptr : it->second;
    };
    painter = std::make_unique<PreviewPainter>(window, hooks, [] { return 7u; });
    window.resize(200, 100);
  }

  QColor Shown(uint16_t id) const {
    const SkinButton* button = buttons.at(id);
    return button->IsFrameMode() ? button->FrameColor() : QColor();
  }
};

QColor Colour(Rgb rgb) {
  return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

class PreviewPainterTest : public QObject {
  Q_OBJECT

 private slots:
  void SuccessiveTicksPaintTheKeys() {
    Fixture f;
    f.window.show();
    f.painter->UpdateRunning();
    QVERIFY(f.painter->IsRunning());
    for (int frame = 1; frame <= 3; ++frame) {
      f.painter->Tick();
      QCOMPARE(f.Shown(1052), Colour(Wheel(2 * frame)));  // O
      QCOMPARE(f.Shown(1174), Colour(Wheel(2 * frame)));  // Fn
    }
    QVERIFY(!f.buttons.at(1087)->IsFrameMode());  // Right Win
    for (uint16_t g : kelvoran::model::kGKeyButtonIds)
      QVERIFY(!f.buttons.at(g)->IsFrameMode());
  }

  void NoAnimationClearsTheKeysAndPerKeyColoursAreLeftAlone() {
    Fixture f;
    f.window.show();
    f.painter->Tick();
    QVERIFY(f.buttons.at(1052)->IsFrameMode());
    f.input.effect = 20;
    f.buttons.at(1052)->SetFrame(Qt::red, true);  // the panel's own colour
    f.painter->Tick();
    QCOMPARE(f.Shown(1052), QColor(Qt::red));
    f.input.effect = 7;
    f.painter->Tick();
    QVERIFY(!f.buttons.at(1052)->IsFrameMode());
    f.input.effect = 4;
    f.painter->Tick();
    QVERIFY(f.buttons.at(1052)->IsFrameMode());
  }

  void TimerRunsOnlyWhileSomeoneLooks() {
    Fixture f;
    QVERIFY(!f.painter->IsRunning());
    f.window.show();
    QVERIFY(f.painter->IsRunning());

    f.window.hide();
    QVERIFY(!f.painter->IsRunning());
    f.window.show();
    QVERIFY(f.painter->IsRunning());

    f.window.setWindowState(Qt::WindowMinimized);
    QVERIFY(!f.painter->IsRunning());
    f.window.setWindowState(Qt::WindowNoState);
    QVERIFY(f.painter->IsRunning());

    f.panel_on = false;
    f.painter->UpdateRunning();
    QVERIFY(!f.painter->IsRunning());
    f.painter->Tick();  // a frame already due paints nothing
    QVERIFY(!f.buttons.at(1052)->IsFrameMode());
    f.panel_on = true;
    f.painter->UpdateRunning();
    QVERIFY(f.painter->IsRunning());
  }
};

QTEST_MAIN(PreviewPainterTest)
#include "preview_painter_test.moc"
