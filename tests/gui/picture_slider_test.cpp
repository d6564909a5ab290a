// SPDX-License-Identifier: GPL-3.0-or-later
// The picture slider: positions from presses and drags, keys, the wheel, and
// the value change its owner hears.
#include <QSignalSpy>
#include <QtTest>

#include "ui/skin/picture_slider.h"

using kelvoran::ui::PictureSlider;

namespace {

// Builds a left-button mouse event and delivers it at once, so a check on the next line already
// sees its effect. A release carries no held buttons and every other type carries the left one, as
// a real press or drag would.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

void SendKey(QWidget& widget, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

// Sends a vertical wheel turn at (5, 5), with the turn in the angle delta and an empty pixel
// delta.
void SendWheel(QWidget& widget, int delta) {
  QWheelEvent event(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&widget, &event);
}

// A slider as the lighting panel sets one up: range 0..4, page size 10.
struct Slider {
  // The spy exists before the body runs, so it would catch any signal from the setup calls. The
  // exact lists that later tests expect show that neither they nor a later SetPosition add a
  // notification.
  Slider() : spy(&slider, &PictureSlider::valueChanged) {
    slider.resize(100, 20);
    slider.SetRange(0, 4);
    slider.SetPageSize(10);
  }
  // Positions carried by the notifications so far.
  QList<int> Notified() const {
    QList<int> positions;
    // Each recorded emission is a list of signal arguments, and the position is the first one.
    for (const QList<QVariant>& call : spy) {
      positions.append(call.at(0).toInt());
    }
    return positions;
  }
  PictureSlider slider;
  QSignalSpy spy;
};

}  // namespace

class PictureSliderTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows imply that a horizontal pixel is moved 10 pixels along before it is scaled, and that
  // the result is rounded down. For example, x 89 becomes 99, and 99/100*4 = 3.96, which gives 3.
  // In the offset row, (40+10)/100*10 = 5, plus the minimum 10, gives 15.
  void PositionFromPixel_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("pixel");
    QTest::addColumn<int>("position");
    // clang-format off
    QTest::newRow("x 10 of 100")       << 0  << 4  << false << 10 << 0;   // 20/100*4 = 0.8
    QTest::newRow("x 40 of 100")       << 0  << 4  << false << 40 << 2;   // 50/100*4 = 2
    QTest::newRow("x 89 just short")   << 0  << 4  << false << 89 << 3;
    QTest::newRow("x 90 reaches end")  << 0  << 4  << false << 90 << 4;
    QTest::newRow("offset range")      << 10 << 20 << false << 40 << 15;
    QTest::newRow("vertical, no lead") << 0  << 4  << true  << 40 << 1;   // 40/100*4
    // A range with no span returns its minimum instead of dividing by a zero span.
    QTest::newRow("empty range")       << 3  << 3  << false << 70 << 3;
    // clang-format on
  }
  void PositionFromPixel() {
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(bool, vertical);
    QFETCH(int, pixel);
    QFETCH(int, position);
    PictureSlider slider;
    slider.resize(100, 100);
    slider.SetRange(minimum, maximum);
    slider.SetVertical(vertical);
    QCOMPARE(slider.PositionFromPixel(vertical ? QPoint(3, pixel) : QPoint(pixel, 3)), position);
  }

  // The result is position*100/4 across the 100-pixel width, so 3 maps to 75.
  void PixelFromPosition() {
    PictureSlider slider;
    slider.resize(100, 20);
    slider.SetRange(0, 4);
    QCOMPARE(slider.PixelFromPosition(0), 0);
    QCOMPARE(slider.PixelFromPosition(1), 25);
    QCOMPARE(slider.PixelFromPosition(3), 75);
    QCOMPARE(slider.PixelFromPosition(4), 100);
    // With min equal to max the pixel is 0, which keeps the division away from a zero span.
    slider.SetRange(2, 2);
    QCOMPARE(slider.PixelFromPosition(2), 0);
  }

  void SetPositionClampsToTheRange() {
    PictureSlider slider;
    slider.SetRange(0, 4);
    slider.SetPosition(9);
    QCOMPARE(slider.Position(), 4);
    slider.SetPosition(-3);
    QCOMPARE(slider.Position(), 0);
    // Changing the range clamps the position already held, so 0 rises to the new minimum 5.
    slider.SetRange(5, 8);
    QCOMPARE(slider.Position(), 5);
  }

  void PressDragAndRelease() {
    Slider s;
    s.slider.SetPosition(1);
    // The press alone moves the thumb, since (40+10)/100*4 = 2, and it also arms the wheel.
    SendMouse(s.slider, QEvent::MouseButtonPress, QPoint(40, 5));
    QVERIFY(s.slider.Dragging());
    QVERIFY(s.slider.WheelEnabled());
    QCOMPARE(s.slider.Position(), 2);
    // Pixel 95 maps past the end (105/100*4) and is clamped to 4. Pixel -20 likewise clamps to 0.
    SendMouse(s.slider, QEvent::MouseMove, QPoint(95, 5));
    QCOMPARE(s.slider.Position(), 4);
    SendMouse(s.slider, QEvent::MouseMove, QPoint(-20, 5));
    QCOMPARE(s.slider.Position(), 0);
    SendMouse(s.slider, QEvent::MouseButtonRelease, QPoint(-20, 5));
    QVERIFY(!s.slider.Dragging());
    // The release notifies the final position again, which is why 0 appears twice.
    QCOMPARE(s.Notified(), (QList<int>{2, 4, 0, 0}));
    // Without a press, moving changes nothing.
    SendMouse(s.slider, QEvent::MouseMove, QPoint(60, 5));
    QCOMPARE(s.slider.Position(), 0);
  }

  void PressOnTheCurrentPixelOnlyNotifiesOnRelease() {
    Slider s;
    s.slider.SetPosition(2);
    // Pixel 50 maps to 2.4, which rounds down to the current 2, so no change is announced during
    // the press.
    SendMouse(s.slider, QEvent::MouseButtonPress, QPoint(50, 5));
    QCOMPARE(s.spy.count(), 0);
    SendMouse(s.slider, QEvent::MouseButtonRelease, QPoint(50, 5));
    QCOMPARE(s.Notified(), QList<int>{2});
  }

  void Keys_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    // clang-format off
    QTest::newRow("page up")               << 2 << int(Qt::Key_PageUp)   << 0;
    QTest::newRow("page up at the minimum") << 0 << int(Qt::Key_PageUp)  << 0;
    QTest::newRow("page down")             << 2 << int(Qt::Key_PageDown) << 4;
    QTest::newRow("end")                   << 1 << int(Qt::Key_End)      << 4;
    QTest::newRow("home")                  << 3 << int(Qt::Key_Home)     << 0;
    QTest::newRow("right")                 << 2 << int(Qt::Key_Right)    << 3;
    QTest::newRow("down")                  << 2 << int(Qt::Key_Down)     << 3;
    QTest::newRow("left")                  << 2 << int(Qt::Key_Left)     << 1;
    QTest::newRow("up")                    << 2 << int(Qt::Key_Up)       << 1;
    // A key notifies once even when the position cannot move, as at either end.
    QTest::newRow("right at the maximum")  << 4 << int(Qt::Key_Right)    << 4;
    // clang-format on
  }
  void Keys() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, position);
    Slider s;
    s.slider.SetPosition(start);
    SendKey(s.slider, key);
    QCOMPARE(s.slider.Position(), position);
    QCOMPARE(s.Notified(), QList<int>{position});
  }

  // An unhandled key gives no notification at all.
  void OtherKeysAreLeftAlone() {
    Slider s;
    SendKey(s.slider, Qt::Key_A);
    QCOMPARE(s.spy.count(), 0);
  }

  void Wheel_data() {
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("position");
    // clang-format off
    QTest::newRow("one notch up")      << 120  << 1;
    QTest::newRow("more than a notch") << 240  << 3;
    QTest::newRow("down")              << -120 << 3;
    QTest::newRow("small step down")   << -15  << 3;
    QTest::newRow("small step up")     << 60   << 2;
    // clang-format on
  }
  void Wheel() {
    QFETCH(int, delta);
    QFETCH(int, position);
    Slider s;
    // The click sets position 2 and arms the wheel. Clearing the spy afterwards leaves only the
    // wheel's own notification to check.
    SendMouse(s.slider, QEvent::MouseButtonPress, QPoint(40, 5));
    SendMouse(s.slider, QEvent::MouseButtonRelease, QPoint(40, 5));
    s.spy.clear();
    SendWheel(s.slider, delta);
    QCOMPARE(s.slider.Position(), position);
    QCOMPARE(s.Notified(), QList<int>{position});
  }

  void WheelNeedsAClickAndStopsWhenTheMouseLeaves() {
    Slider s;
    // Before any click the wheel is not armed, so nothing is announced.
    SendWheel(s.slider, 120);
    QCOMPARE(s.spy.count(), 0);
    SendMouse(s.slider, QEvent::MouseButtonPress, QPoint(40, 5));
    SendMouse(s.slider, QEvent::MouseButtonRelease, QPoint(40, 5));
    // A Leave event disarms the wheel that the click armed. After it, the position stays at the
    // clicked 2.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&s.slider, &leave);
    QVERIFY(!s.slider.WheelEnabled());
    s.spy.clear();
    SendWheel(s.slider, -120);
    QCOMPARE(s.slider.Position(), 2);
    QCOMPARE(s.spy.count(), 0);
  }

  void DisabledSliderIgnoresInput() {
    Slider s;
    // Once disabled, the slider ignores a press at the far end and the End key. The position keeps
    // its initial 0 and nothing is announced.
    s.slider.SetSliderEnabled(false);
    SendMouse(s.slider, QEvent::MouseButtonPress, QPoint(90, 5));
    SendMouse(s.slider, QEvent::MouseButtonRelease, QPoint(90, 5));
    SendKey(s.slider, Qt::Key_End);
    QCOMPARE(s.slider.Position(), 0);
    QCOMPARE(s.spy.count(), 0);
  }

  void ShowsItsFaceOverTheWholeClientArea() {
    PictureSlider slider;
    slider.resize(40, 10);
    // The face is half the widget's size in each direction. The widget's bottom-right pixel coming
    // out magenta shows the face is drawn over the whole widget, not only at its own size.
    QImage face(20, 5, QImage::Format_RGB32);
    face.fill(Qt::magenta);
    slider.SetFaceBitmap(face);
    QImage shown = slider.grab().toImage();
    QCOMPARE(shown.pixelColor(39, 9), QColor(Qt::magenta));
  }
};

QTEST_MAIN(PictureSliderTest)
#include "picture_slider_test.moc"
