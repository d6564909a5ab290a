// SPDX-License-Identifier: GPL-3.0-or-later
// The skinned window: its size, background and outline from the skin, what
// happens when the skin is broken, state pictures, and dragging.
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <fstream>
#include <string_view>
#include <vector>

#include "ui/skin/skin_button.h"
#include "ui/skin/skin_placement.h"
#include "ui/skin/skinned_dialog.h"

using kelvoran::ui::ShapingForPlatform;
using kelvoran::ui::SkinFailure;
using kelvoran::ui::SkinnedDialog;
using kelvoran::ui::WindowShaping;

// Registering SkinFailure lets it be a QTest data column.
Q_DECLARE_METATYPE(SkinFailure)

namespace {

// Set in the environment of a child run that must end by the default policy.
constexpr char kChildLayout[] = "KELVORAN_SKIN_TEST_CHILD_LAYOUT";
// An uncommon colour, so pixel checks can tell the background apart from black, white or the
// yellow state pictures.
const QColor kBackground(30, 60, 90);

// A skin folder with a 200 x 120 background, a rounded mask and a layout file.
class SkinFolder {
 public:
  // The mask is white outside a black rounded rectangle with radius 24, so the corners fall
  // outside the outline. The save results are not checked.
  SkinFolder() {
    QImage background(200, 120, QImage::Format_RGB32);
    background.fill(kBackground);
    background.save(Path("back.png"));
    QImage mask(200, 120, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, 200, 120), 24, 24);
    painter.fillPath(outline, Qt::black);
    painter.end();
    mask.save(Path("mask.bmp"));
  }
  // Files live in a temporary folder that is removed when the SkinFolder is destroyed.
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Each call overwrites Test.ini. The stream is a temporary, so it is flushed and closed before
  // the path is returned.
  std::filesystem::path Layout(const std::string& text) const {
    std::filesystem::path path = Path("Test.ini").toStdString();
    std::ofstream(path) << text;
    return path;
  }

 private:
  QTemporaryDir dir_;
};

struct Recorder {
  std::vector<SkinFailure> failures;
  kelvoran::ui::SkinFailurePolicy Policy() {
    // The lambda captures this, so the Recorder must stay alive while the dialog may still call
    // the policy.
    return [this](SkinFailure failure) { failures.push_back(failure); };
  }
};

// The child: a window with a broken skin and the program's own policy.
int RunChild(const QByteArray& layout) {
  // No failure policy is set here, so the default one runs. The parent expects it to end the
  // process with exit code 1.
  SkinnedDialog dialog(std::filesystem::path(layout.toStdString()));
  dialog.PrepareToOpen();
  return 3;  // only reached when the program was not ended
}

}  // namespace

class SkinnedDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void TakesSizeBackgroundAndOutlineFromTheSkin() {
    SkinFolder skin;
    SkinnedDialog dialog(skin.Layout("[SCREEN]\nMain=back.png\nMask=mask.bmp\n"));
    Recorder recorder;
    dialog.SetFailurePolicy(recorder.Policy());
    // The position is set before the skin is applied, and it must survive the resize to the
    // background's size.
    dialog.move(40, 30);
    QVERIFY(dialog.PrepareToOpen());
    QVERIFY(recorder.failures.empty());
    // ApplyingSkin must be false once PrepareToOpen has returned.
    QVERIFY(!dialog.ApplyingSkin());
    QCOMPARE(dialog.size(), QSize(200, 120));
    QCOMPARE(dialog.pos(), QPoint(40, 30));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    // Offscreen, as on X11, the mask is the outline.
    QCOMPARE(dialog.Shaping(), WindowShaping::kMask);
    QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
    QRegion outline = dialog.mask();
    QVERIFY(outline.contains(QPoint(100, 60)));
    QVERIFY(outline.contains(QPoint(100, 0)));
    QVERIFY(!outline.contains(QPoint(0, 0)));
    QVERIFY(!outline.contains(QPoint(199, 119)));
    // Grabbing paints the background picture at the window's centre.
    QCOMPARE(dialog.grab().toImage().pixelColor(100, 60), kBackground);
  }

  void ShapingFollowsThePlatform_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("translucent");
    // clang-format off
    QTest::newRow("X11")           << "xcb"          << false;
    QTest::newRow("Wayland")       << "wayland"      << true;
    QTest::newRow("Wayland EGL")   << "wayland-egl"  << true;
    QTest::newRow("offscreen")     << "offscreen"    << false;
    QTest::newRow("no name")       << ""             << false;
    // clang-format on
  }

  void ShapingFollowsThePlatform() {
    QFETCH(QString, platform);
    QFETCH(bool, translucent);
    // Only the two Wayland names select translucent shaping; every other name, including an empty
    // one, uses a mask.
    QCOMPARE(ShapingForPlatform(platform) == WindowShaping::kTranslucent, translucent);
  }

  // Where a mask does not shape the window: no mask, and a translucent
  // surface that stays clear outside the rounded outline.
  void TranslucentWindowPaintsOnlyInsideItsOutline() {
    SkinFolder skin;
    SkinnedDialog dialog(skin.Layout("[SCREEN]\nMain=back.png\nMask=mask.bmp\n"));
    // The shaping is forced before PrepareToOpen, because the offscreen platform would otherwise
    // choose a mask.
    dialog.SetShaping(ShapingForPlatform(u"wayland"));
    QVERIFY(dialog.PrepareToOpen());
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!dialog.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(dialog.mask().isEmpty());
    // Outline still holds the mask's region, even though no widget mask is set.
    QVERIFY(dialog.Outline().contains(QPoint(100, 0)));
    QVERIFY(!dialog.Outline().contains(QPoint(0, 0)));
    const QImage shot = dialog.grab().toImage();
    QCOMPARE(shot.pixelColor(100, 60), kBackground);
    QCOMPARE(shot.pixelColor(100, 0), kBackground);
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 119), QPoint(199, 119)}) {
      // Outside the rounded outline the surface must stay fully transparent.
      QCOMPARE(qAlpha(shot.pixel(corner)), 0);
    }
  }

  void MaskDefaultsToTheBackground() {
    SkinFolder skin;
    QImage half(200, 120, QImage::Format_RGB32);
    half.fill(Qt::white);
    // With no Mask key, the background is used as the mask. Its white left half is outside and its
    // dark green right half inside, so the mask equals the right half.
    QPainter(&half).fillRect(100, 0, 100, 120, Qt::darkGreen);
    half.save(skin.Path("half.png"));
    SkinnedDialog dialog(skin.Layout("[SCREEN]\nMain=half.png\n"));
    QVERIFY(dialog.PrepareToOpen());
    QVERIFY((dialog.mask() ^ QRegion(100, 0, 100, 120)).isEmpty());
  }

  void BrokenSkinRunsTheFailurePolicy_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<SkinFailure>("failure");
    QTest::newRow("no layout file") << QString() << SkinFailure::kBackground;
    QTest::newRow("no Main key") << "[SCREEN]\nMask=mask.bmp\n" << SkinFailure::kBackground;
    QTest::newRow("empty Main") << "[SCREEN]\nMain=\n" << SkinFailure::kBackground;
    QTest::newRow("missing background") << "[SCREEN]\nMain=none.jpg\n" << SkinFailure::kBackground;
    // The layout file itself serves as a background that exists but is not a picture.
    QTest::newRow("background not a picture") << "[SCREEN]\nMain=Test.ini\n"
                                              << SkinFailure::kBackground;
    QTest::newRow("background outside the folder") << "[SCREEN]\nMain=../back.png\n"
                                                   << SkinFailure::kBackground;
    // A missing mask reports kMask, distinct from the background failures above.
    QTest::newRow("missing mask") << "[SCREEN]\nMain=back.png\nMask=none.bmp\n"
                                  << SkinFailure::kMask;
  }
  void BrokenSkinRunsTheFailurePolicy() {
    QFETCH(QString, layout);
    QFETCH(SkinFailure, failure);
    SkinFolder skin;
    // A null layout points at No.ini, which is never written, covering the case of a missing
    // layout file.
    std::filesystem::path file = layout.isNull()
                                     ? std::filesystem::path(skin.Path("No.ini").toStdString())
                                     : skin.Layout(layout.toStdString());
    SkinnedDialog dialog(file);
    Recorder recorder;
    dialog.SetFailurePolicy(recorder.Policy());
    // On failure the window keeps its size, and the policy is called exactly once with the
    // expected failure.
    QSize before = dialog.size();
    QVERIFY(!dialog.PrepareToOpen());
    QCOMPARE(recorder.failures, std::vector<SkinFailure>{failure});
    QVERIFY(!dialog.ApplyingSkin());
    QCOMPARE(dialog.size(), before);
    // A modal opening gives up at once instead of showing an unskinned window.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
  }

  // The program cannot show its window: it names the file and ends with a
  // failure (a message box only appears where there is a display).
  void MissingBackgroundEndsTheProgramNamingTheFile() {
    SkinFolder skin;
    std::filesystem::path layout = skin.Layout("[SCREEN]\nMain=none.jpg\n");
    // The child reruns this same test binary with the layout in its environment, so main sends it
    // to RunChild. The offscreen platform avoids needing a display.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildLayout, QString::fromStdString(layout.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));  // safety net against a hang
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // The child must exit with code 1, write nothing to standard output, and name the missing file
    // on standard error.
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(child.readAllStandardOutput(), QByteArray());
    const QByteArray error = child.readAllStandardError();
    QVERIFY2(error.contains("none.jpg"), error.constData());
  }

  void MissingStatePictureDrawsBlack() {
    SkinFolder skin;
    QImage over(200, 120, QImage::Format_RGB32);
    over.fill(Qt::yellow);
    over.save(skin.Path("over.png"));
    SkinnedDialog dialog(
        skin.Layout("[SCREEN]\nMain=back.png\nMask=mask.bmp\n[BUTTONINFO]\nOK=50,40,30,20\n"));
    Recorder recorder;
    dialog.SetFailurePolicy(recorder.Policy());
    QVERIFY(dialog.PrepareToOpen());
    // State surfaces take the window size plus 100: 200 x 120 gives 300 x 220. A missing picture
    // gives black without calling the failure policy.
    QImage normal = dialog.LoadWindowStateSurface("missing.jpg");
    QImage hover = dialog.LoadWindowStateSurface("over.png");
    QVERIFY(recorder.failures.empty());
    QCOMPARE(normal.size(), QSize(300, 220));
    kelvoran::ui::SkinButton button(&dialog);
    kelvoran::ui::PlaceImageButton(
        dialog.Layout(), "OK", button,
        kelvoran::ui::ButtonFaces{normal, hover, normal, normal, normal});
    QCOMPARE(button.grab().toImage().pixelColor(10, 10), QColor(Qt::black));
    // The enter event switches the button to its hover face, the yellow picture.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    QCOMPARE(button.grab().toImage().pixelColor(10, 10), QColor(Qt::yellow));
  }

  // A picture named twice in a window's list is decoded once and shared.
  void RepeatedStatePictureSharesOneSurface() {
    SkinFolder skin;
    QImage over(200, 120, QImage::Format_RGB32);
    over.fill(Qt::yellow);
    over.save(skin.Path("over.png"));
    SkinnedDialog dialog(skin.Layout("[SCREEN]\nMain=back.png\nMask=mask.bmp\n"));
    QVERIFY(dialog.PrepareToOpen());
    constexpr std::array<std::string_view, 4> kNames = {"back.png", "over.png", "back.png",
                                                        "missing.jpg"};
    // There is one surface per name, in order. Repeated names share one pixel buffer, which equal
    // constBits proves, and distinct names do not.
    const std::vector<QImage> surfaces = dialog.LoadWindowStateSurfaces(kNames);
    QCOMPARE(surfaces.size(), kNames.size());
    QCOMPARE(surfaces[0].constBits(), surfaces[2].constBits());
    QVERIFY(surfaces[0].constBits() != surfaces[1].constBits());
    QCOMPARE(surfaces[0].pixelColor(10, 10), kBackground);
    QCOMPARE(surfaces[1].pixelColor(10, 10), QColor(Qt::yellow));
    QCOMPARE(surfaces[3].pixelColor(10, 10), QColor(Qt::black));
  }

  void EndingTheDialogReleasesItsPictures() {
    SkinFolder skin;
    SkinnedDialog dialog(skin.Layout("[SCREEN]\nMain=back.png\nMask=mask.bmp\n"));
    QVERIFY(dialog.PrepareToOpen());
    QVERIFY(!dialog.Background().isNull());
    // Ending the dialog drops its background, and PrepareToOpen loads it again.
    dialog.done(QDialog::Accepted);
    QVERIFY(dialog.Background().isNull());
    QVERIFY(dialog.PrepareToOpen());  // the next opening applies the skin again
    QVERIFY(!dialog.Background().isNull());
  }

  void DraggingTheSurfaceMovesTheWindow() {
    SkinFolder skin;
    SkinnedDialog dialog(skin.Layout("[SCREEN]\nMain=back.png\nMask=mask.bmp\n"));
    QVERIFY(dialog.PrepareToOpen());
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPoint start = dialog.pos();
    QPoint grab_at(60, 50);
    // Every event carries the same local point; only the global point changes, which is what the
    // drag follows.
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(grab_at), QPointF(global), Qt::LeftButton, buttons,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(&dialog, &event);
    };
    QPoint global = dialog.mapToGlobal(grab_at);
    send(QEvent::MouseButtonPress, global, Qt::LeftButton);
    // Moving 30 right and 20 down with the button held must move the window by the same amount.
    send(QEvent::MouseMove, global + QPoint(30, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, global + QPoint(30, 20), Qt::NoButton);
    // Where the platform moves windows itself the window manager does it;
    // the offscreen platform leaves it to the window.
    QCOMPARE(dialog.pos(), start + QPoint(30, 20));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QByteArray child_layout = qgetenv(kChildLayout);
  // A non-empty layout in the environment marks a child run, which skips the tests and only opens
  // the broken skin.
  if (!child_layout.isEmpty())
    return RunChild(child_layout);
  SkinnedDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "skinned_dialog_test.moc"
