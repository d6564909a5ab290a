// SPDX-License-Identifier: GPL-3.0-or-later
// The image button: which face it shows, how it cuts and frames it, its text,
// its clicks and its draw callback.
#include <QEnterEvent>
#include <QPainter>
#include <QPen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "ui/skin/skin_button.h"

using kelvoran::ui::ButtonFace;
using kelvoran::ui::ButtonFaceInputs;
using kelvoran::ui::ButtonFaces;
using kelvoran::ui::DeferredFaces;
using kelvoran::ui::DeferredSurface;
using kelvoran::ui::SkinButton;

// Registers ButtonFace with the meta-type system so that it can be a QTest data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(ButtonFace)

namespace {

// A 200 by 200 image of one colour, larger than every test button, so a cut taken from (1,1)
// covers the whole button.
QImage Solid(QColor colour) {
  QImage image(QSize(200, 200), QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Each face a colour of its own, so a grab tells which one was drawn.
const QColor kNormal(200, 0, 0);
// Hover, pressed, disabled and active faces, each with a colour distinct from the rest.
const QColor kHover(0, 200, 0);
const QColor kPressed(0, 0, 200);
const QColor kDisabled(200, 0, 200);
const QColor kActive(0, 200, 200);
// Toggle faces, given separately through SetToggleFaces.
const QColor kToggleOff(90, 90, 90);
const QColor kToggleOn(250, 250, 0);

// Faces in the order normal, hover, pressed, disabled, active, the same order that DeferredFaces
// uses.
ButtonFaces ColouredFaces() {
  return ButtonFaces{Solid(kNormal), Solid(kHover), Solid(kPressed), Solid(kDisabled),
                     Solid(kActive)};
}

// Sends an enter event straight to the button, so it counts as hovered without a real cursor.
void Hover(SkinButton& button) {
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&button, &enter);
}

// A left-button event at (5,5). Press and double-click report the left button held, while release
// reports no button held, as a real release does.
void SendMouse(QWidget& widget, QEvent::Type type) {
  QMouseEvent event(type, QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

// Renders the button and samples (10,10), inside every 20 by 20 test button and clear of a
// two-pixel frame.
QColor Shown(SkinButton& button) {
  return button.grab().toImage().pixelColor(10, 10);
}

// Centre of the light pixels of a picture on black, and how many there are.
QPointF InkCentre(const QImage& image, int* count) {
  double sx = 0;
  double sy = 0;
  *count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) > 100) {
        sx += x;
        sy += y;
        ++*count;
      }
    }
  }
  return *count ? QPointF(sx / *count, sy / *count) : QPointF();
}

}  // namespace

class SkinButtonTest : public QObject {
  Q_OBJECT

 private slots:
  // Columns for the inputs of ChooseButtonFace and the face expected from them.
  void ChoosesTheFace_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("toggle_mode");
    QTest::addColumn<bool>("toggled_on");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("active");
    QTest::addColumn<ButtonFace>("face");
    // clang-format off
    QTest::newRow("normal")                    << true  << false << false << false << false << false << ButtonFace::kNormal;
    // Each row sets one more state than a lower-ranked one to show the order: disabled, then
    // toggle mode, then pressed, hover, active and normal.
    QTest::newRow("active")                    << true  << false << false << false << false << true  << ButtonFace::kActive;
    QTest::newRow("hover beats active")        << true  << false << false << false << true  << true  << ButtonFace::kHover;
    QTest::newRow("press beats hover")         << true  << false << false << true  << true  << true  << ButtonFace::kPressed;
    QTest::newRow("disabled beats press")      << false << false << false << true  << true  << true  << ButtonFace::kDisabled;
    QTest::newRow("disabled beats toggle")     << false << true  << true  << false << false << false << ButtonFace::kDisabled;
    // In toggle mode only the on/off state counts: press, hover and active are all ignored.
    QTest::newRow("toggle on ignores press")   << true  << true  << true  << true  << true  << true  << ButtonFace::kToggleOn;
    QTest::newRow("toggle off ignores hover")  << true  << true  << false << false << true  << false << ButtonFace::kToggleOff;
    // clang-format on
  }
  // ChooseButtonFace depends on the given inputs alone, with no widget involved.
  void ChoosesTheFace() {
    QFETCH(bool, enabled);
    QFETCH(bool, toggle_mode);
    QFETCH(bool, toggled_on);
    QFETCH(bool, pressed);
    QFETCH(bool, hovered);
    QFETCH(bool, active);
    QFETCH(ButtonFace, face);
    QCOMPARE(kelvoran::ui::ChooseButtonFace(
                 ButtonFaceInputs{enabled, toggle_mode, toggled_on, pressed, hovered, active}),
             face);
  }

  // Each step adds a higher-ranked state, and the grab shows the face that ranks highest; the
  // button also records the last face it drew.
  void DrawsTheChosenFace() {
    SkinButton button;
    button.resize(20, 20);
    button.SetFaces(QPoint(1, 1), ColouredFaces());
    QCOMPARE(Shown(button), kNormal);
    button.SetActive(true);
    QCOMPARE(Shown(button), kActive);
    Hover(button);
    QVERIFY(button.IsHovered());
    QCOMPARE(Shown(button), kHover);
    // setDown marks the button pressed without any mouse event.
    button.setDown(true);
    QCOMPARE(Shown(button), kPressed);
    button.setEnabled(false);
    QCOMPARE(Shown(button), kDisabled);
    QCOMPARE(button.LastFace(), ButtonFace::kDisabled);

    button.setEnabled(true);
    // The last argument picks which toggle face is shown: true draws on, false draws off.
    button.SetToggleFaces(Solid(kToggleOff), Solid(kToggleOn), true, true);
    QCOMPARE(Shown(button), kToggleOn);
    button.SetToggleFaces(Solid(kToggleOff), Solid(kToggleOn), true, false);
    QCOMPARE(Shown(button), kToggleOff);

    // A leave event clears the hover state.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QVERIFY(!button.IsHovered());
  }

  // Setting faces again clears hover and down, so the new normal face is drawn even though the old
  // state was pressed.
  void NewFacesForgetHoverAndPress() {
    SkinButton button;
    button.resize(20, 20);
    button.SetFaces(QPoint(1, 1), ColouredFaces());
    Hover(button);
    button.setDown(true);
    button.SetFaces(QPoint(1, 1), ColouredFaces());
    QVERIFY(!button.IsHovered());
    QVERIFY(!button.isDown());
    QCOMPARE(Shown(button), kNormal);
  }

  // Hover and press faces given as deferred surfaces are decoded at their
  // first drawing, once for every button sharing them, and then kept.
  void DeferredFacesLoadOnFirstUseAndAreShared() {
    // Count how often each loader runs.
    int hover_loads = 0;
    int pressed_loads = 0;
    auto hover = std::make_shared<DeferredSurface>([&] {
      ++hover_loads;
      return Solid(kHover);
    });
    auto pressed = std::make_shared<DeferredSurface>([&] {
      ++pressed_loads;
      return Solid(kPressed);
    });
    ButtonFaces faces = ColouredFaces();
    faces.hover = QImage();
    faces.pressed = QImage();
    // Only the hover and pressed slots are deferred; the plain hover and pressed images are null,
    // so only the loaders can supply them.
    const DeferredFaces deferred = {nullptr, hover, pressed, nullptr, nullptr};
    SkinButton first;
    SkinButton second;
    for (SkinButton* button : {&first, &second}) {
      button->resize(20, 20);
      button->SetFaces(QPoint(1, 1), faces);
      button->SetDeferredFaces(deferred);
    }
    // Drawing the normal face loads nothing, and the button's own hover face is still null.
    QCOMPARE(Shown(first), kNormal);
    QCOMPARE(Shown(second), kNormal);
    QCOMPARE(hover_loads, 0);
    QVERIFY(first.Faces().hover.isNull());

    Hover(first);
    QCOMPARE(Shown(first), kHover);
    QCOMPARE(hover_loads, 1);
    // After its first load, the decoded image is stored in the button's own faces.
    QVERIFY(!first.Faces().hover.isNull());
    // The second button shares the same surface, so its hover draws without a second load.
    Hover(second);
    QCOMPARE(Shown(second), kHover);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&first, &leave);
    QCOMPARE(Shown(first), kNormal);
    Hover(first);
    QCOMPARE(Shown(first), kHover);
    QCOMPARE(hover_loads, 1);
    QCOMPARE(pressed_loads, 0);

    first.setDown(true);
    QCOMPARE(Shown(first), kPressed);
    QCOMPARE(pressed_loads, 1);

    // New faces replace the deferred ones.
    second.SetFaces(QPoint(1, 1), faces);
    second.setDown(true);
    // grab forces a paint, which is when a deferred face would load.
    second.grab();
    QCOMPARE(pressed_loads, 1);
    QVERIFY(second.Faces().pressed.isNull());
  }

  // The hover image is null and no deferred face stands behind it, so the hovered button draws
  // nothing there.
  void MissingSurfaceDrawsNothingOfItsOwn() {
    SkinButton button;
    button.resize(20, 20);
    ButtonFaces faces = ColouredFaces();
    faces.hover = QImage();
    button.SetFaces(QPoint(1, 1), faces);
    Hover(button);
    QImage shown(20, 20, QImage::Format_RGB32);
    shown.fill(Qt::white);
    // render into a white image rather than grab, so pixels the button does not paint stay white.
    button.render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
    QCOMPARE(shown.pixelColor(10, 10), QColor(Qt::white));
  }

  // On a 30 by 20 button, (1,1) and (28,18) lie in the outline band while the centre still shows
  // the face; turning the frame off brings back the plain face.
  void FrameModeOutlinesTheFaceDrawnBefore() {
    SkinButton button;
    button.resize(30, 20);
    button.SetFaces(QPoint(1, 1), ColouredFaces());
    QCOMPARE(Shown(button), kNormal);
    button.SetFrame(QColor(10, 250, 10), true);
    QImage shown = button.grab().toImage();
    QCOMPARE(shown.pixelColor(1, 1), QColor(10, 250, 10));
    QCOMPARE(shown.pixelColor(28, 18), QColor(10, 250, 10));
    QCOMPARE(shown.pixelColor(15, 10), kNormal);
    button.SetFrame(QColor(0, 0, 0), false);
    QCOMPARE(button.grab().toImage().pixelColor(1, 1), kNormal);
  }

  // The outline must look exactly as a two-pixel pen round the face would,
  // whatever the button's size.
  void FrameIsATwoPixelPenOutline() {
    // Includes a tiny 5 by 5 button, where the outline leaves hardly any face, and odd sizes.
    for (const QSize size : {QSize(30, 20), QSize(5, 5), QSize(47, 33)}) {
      SkinButton button;
      button.resize(size);
      button.SetFaces(QPoint(1, 1), ColouredFaces());
      // A face must be drawn before the frame goes on, since the frame outlines the face drawn
      // before.
      button.grab();
      button.SetFrame(QColor(10, 250, 10), true);
      QImage expected(size, QImage::Format_RGB32);
      expected.fill(kNormal);
      {
        QPainter painter(&expected);
        painter.setPen(QPen(QColor(10, 250, 10), 2));
        // A 2-pixel pen centred on a rectangle that starts at 1 covers pixels 0 and 1; on a width
        // of 30 the right edge at 29 covers 28 and 29.
        painter.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
      }
      // The grab's format may differ from the reference image's, so both are compared as RGB32.
      QCOMPARE(button.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    }
  }

  // Only a covered button may skip the window's painting beneath it.
  void FrameIsOpaqueOnlyOverAWholeFace() {
    // A frame over a face that fills the button turns on WA_OpaquePaintEvent, and turning the
    // frame off clears it again.
    SkinButton button;
    button.resize(30, 20);
    button.SetFaces(QPoint(1, 1), ColouredFaces());
    button.grab();
    button.SetFrame(Qt::red, true);
    QVERIFY(button.testAttribute(Qt::WA_OpaquePaintEvent));
    button.SetFrame(Qt::red, false);
    QVERIFY(!button.testAttribute(Qt::WA_OpaquePaintEvent));
    // From (190,190) only 10 by 10 pixels of the 200 by 200 image are left, smaller than the 30 by
    // 20 button, so the face no longer fills it.
    button.SetSourcePosition(QPoint(190, 190));  // the face ends inside the button
    // The face is redrawn from the new position before the frame goes on.
    button.grab();
    button.SetFrame(Qt::red, true);
    QVERIFY(!button.testAttribute(Qt::WA_OpaquePaintEvent));
  }

  // Press, release, double-click and release give two clicked signals, so a quick second click is
  // not lost.
  void DoubleClickCountsAsTwoClicks() {
    SkinButton button;
    button.resize(20, 20);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    SendMouse(button, QEvent::MouseButtonPress);
    SendMouse(button, QEvent::MouseButtonRelease);
    SendMouse(button, QEvent::MouseButtonDblClick);
    SendMouse(button, QEvent::MouseButtonRelease);
    QCOMPARE(clicks.count(), 2);
  }

  // The callback's flag is true only when the normal face itself is drawn: the hovered face gives
  // false, and so does frame mode over the normal face.
  void CallbackLearnsWhetherTheNormalFaceWasDrawn() {
    SkinButton button;
    button.resize(20, 20);
    button.SetFaces(QPoint(1, 1), ColouredFaces());
    QList<bool> calls;
    // A failed QCOMPARE here returns only from the lambda, but still marks the test as failed.
    button.SetDrawCallback([&](SkinButton& b, QPainter&, bool normal) {
      QCOMPARE(&b, &button);
      calls.append(normal);
    });
    button.grab();
    Hover(button);
    button.grab();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    button.SetFrame(Qt::red, true);
    button.grab();
    QCOMPARE(calls, (QList<bool>{true, false, false}));
  }

  // An empty text keeps the old text and the active state; a non-empty text replaces them, here
  // turning the tooltip inactive.
  void TooltipKeepsItsTextUntilANonEmptyOne() {
    SkinButton button;
    button.SetTooltip(QStringLiteral("Esc"), true);
    QCOMPARE(button.TooltipText(), QStringLiteral("Esc"));
    QVERIFY(button.IsTooltipActive());
    button.SetTooltip(QString(), false);
    QCOMPARE(button.TooltipText(), QStringLiteral("Esc"));
    QVERIFY(button.IsTooltipActive());
    button.SetTooltip(QStringLiteral("Esc (macro)"), false);
    QVERIFY(!button.IsTooltipActive());
  }

  // A tooltip made on demand is made only when asked for, each time afresh
  // (focus gives it to screen readers), until a fixed text replaces it.
  void TooltipSourceIsAskedOnlyWhenNeeded() {
    // The source counts its calls and returns the current value of text.
    SkinButton button;
    int asked = 0;
    QString text = QStringLiteral("Esc");
    button.SetTooltipSource([&] {
      ++asked;
      return text;
    });
    // Setting a source asks it nothing, yet already marks the tooltip active.
    QCOMPARE(asked, 0);
    QVERIFY(button.IsTooltipActive());
    // The text is changed after the source was set, so a matching result proves that nothing was
    // cached.
    text = QStringLiteral("Esc - key (A)");
    QCOMPARE(button.TooltipText(), text);
    QCOMPARE(asked, 1);
    // Focus sets the accessible description from the source.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(&button, &focus);
    QCOMPARE(button.accessibleDescription(), text);
    // A fixed text replaces the source: neither the text nor focus asks it again.
    button.SetTooltip(QStringLiteral("Help"), true);
    asked = 0;
    QCOMPARE(button.TooltipText(), QStringLiteral("Help"));
    QCoreApplication::sendEvent(&button, &focus);
    QCOMPARE(asked, 0);
  }

  // Every face is black and every text colour white, so every light pixel belongs to the text;
  // over 20 of them proves it was drawn.
  void DrawsItsTextInTheFaceColour() {
    SkinButton button;
    button.resize(120, 40);
    button.setText(QStringLiteral("Profile 1"));
    button.SetFaces(QPoint(1, 1), ButtonFaces{Solid(Qt::black), Solid(Qt::black), Solid(Qt::black),
                                              Solid(Qt::black), Solid(Qt::black)});
    kelvoran::ui::ButtonTextStyle style;
    style.draw_text = true;
    style.points = 10;
    // One colour for each of the five faces.
    style.colors = {Qt::white, Qt::white, Qt::white, Qt::white, Qt::white};
    button.SetTextStyle(style);
    int ink = 0;
    QPointF centre = InkCentre(button.grab().toImage(), &ink);
    QVERIFY(ink > 20);
    // Centred horizontally and vertically on one line by default.
    QVERIFY2(qAbs(centre.x() - 60) < 4 && qAbs(centre.y() - 20) < 4,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
  }

  void RotatedBoldTextIsRecentred() {
    // Draws white single-line text set at the bottom, turned by 268, with the rotation's
    // bold-and-centre flag on or off.
    auto render = [](bool bold_and_centred) {
      SkinButton button;
      button.resize(120, 40);
      button.setText(QStringLiteral("MACRO"));
      QImage black = Solid(Qt::black);
      button.SetFaces(QPoint(1, 1), ButtonFaces{black, black, black, black, black});
      kelvoran::ui::ButtonTextStyle style;
      style.draw_text = true;
      style.points = 10;
      style.colors = {Qt::white, Qt::white, Qt::white, Qt::white, Qt::white};
      style.format = kelvoran::ui::kTextSingleLine | kelvoran::ui::kTextBottom;
      button.SetTextStyle(style);
      button.SetTextRotation(268, bold_and_centred);
      return button.grab().toImage();
    };
    int bold_ink = 0;
    QPointF centre = InkCentre(render(true), &bold_ink);
    QVERIFY2(qAbs(centre.x() - 60) < 5 && qAbs(centre.y() - 20) < 5,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    int plain_ink = 0;
    QPointF plain_centre = InkCentre(render(false), &plain_ink);
    // Without the flag the turned text stays near the left edge, and the bold version leaves more
    // ink.
    QVERIFY(plain_centre.x() < 40);  // not re-centred: stays at the left edge
    QVERIFY2(bold_ink > plain_ink,
             qPrintable(QStringLiteral("%1 %2").arg(bold_ink).arg(plain_ink)));
  }
};

// Builds main() with an application object, which the widgets need, and runs every private slot.
QTEST_MAIN(SkinButtonTest)
#include "skin_button_test.moc"
