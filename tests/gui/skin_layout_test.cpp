// SPDX-License-Identifier: GPL-3.0-or-later
// Layout values, picture loading, state surfaces, the mask outline and the
// placement of controls from a layout file.
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "ui/skin/skin_button.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_placement.h"

using kelvoran::ui::ButtonFaces;
using kelvoran::ui::ControlRect;
using kelvoran::ui::LoadStateSurface;
using kelvoran::ui::SkinButton;
using kelvoran::ui::SkinLayout;

// Registering ControlRect lets it be a QTest data column.
Q_DECLARE_METATYPE(ControlRect)

namespace {

// RGB32 has no alpha, so the saved and painted pictures are fully opaque.
QImage Solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The rectangles of a QRegion do not overlap, so their summed areas give the covered pixel count.
// The long long product avoids int overflow.
long long RegionArea(const QRegion& region) {
  long long area = 0;
  for (const QRect& r : region)
    area += static_cast<long long>(r.width()) * r.height();
  return area;
}

}  // namespace

class SkinLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void ParsesLayoutValues_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<ControlRect>("expected");
    // clang-format off
    QTest::newRow("four numbers")        << "120,40,60,20"            << ControlRect{120, 40, 60, 20};
    // The rows spell out the parser: leading comma-separated integers are read, anything after the
    // fourth is ignored, and fields that are not read stay at 1.
    QTest::newRow("trailing text")       << "120,40,60,20,rest of it" << ControlRect{120, 40, 60, 20};
    QTest::newRow("the default value")   << "1,1,1,1,x"               << ControlRect{1, 1, 1, 1};
    QTest::newRow("blanks before digits") << " 120, 40,\t60, 20"      << ControlRect{120, 40, 60, 20};
    QTest::newRow("hidden, with a size") << "1,1,30,30"               << ControlRect{1, 1, 30, 30};
    QTest::newRow("negative position")   << "-5,-6,7,8"               << ControlRect{-5, -6, 7, 8};
    QTest::newRow("only x and y")        << "5,6"                     << ControlRect{5, 6, 1, 1};
    // Parsing stops at the first field that is not a number; that field and the ones after it keep
    // the default 1.
    QTest::newRow("stops at text")       << "10,20,x,5"               << ControlRect{10, 20, 1, 1};
    // A blank between a number and its comma stops parsing after x, so y, width and height stay 1,
    // although blanks before digits are accepted.
    QTest::newRow("blank before comma")  << "10 ,20,30,40"            << ControlRect{10, 1, 1, 1};
    QTest::newRow("not a number")        << "abc"                     << ControlRect{1, 1, 1, 1};
    QTest::newRow("empty")               << ""                        << ControlRect{1, 1, 1, 1};
    // Out-of-range values are bounded: an oversized x or height becomes kMaxSkinDimension, and a
    // negative width becomes 0. Negative positions, as in the row above, are kept.
    QTest::newRow("huge numbers bounded") << "99999999999999999,2,-3,99999"
                                          << ControlRect{kelvoran::ui::kMaxSkinDimension, 2, 0,
                                                         kelvoran::ui::kMaxSkinDimension};
    // clang-format on
  }
  void ParsesLayoutValues() {
    QFETCH(QString, value);
    QFETCH(ControlRect, expected);
    ControlRect got = kelvoran::ui::ParseLayoutValue(value.toStdString());
    // The comparison goes through ToQRect, so ControlRect needs no equality operator of its own.
    QCOMPARE(got.ToQRect(), expected.ToQRect());
  }

  void ReadsSectionsWithDefaults() {
    // Section and key names match regardless of case: "buttoninfo" and "key_01e" are found as
    // BUTTONINFO and KEY_01E. The second argument is the skin folder that picture paths resolve
    // against.
    SkinLayout layout = SkinLayout::FromText(
        "[SCREEN]\nMain=back.jpg\nLink=https://example.com/x\n"
        "[buttoninfo]\nkey_01e=10,20,30,40\nEmpty=\n"
        "[BUTTONINFO2]\nUP_ARROW_LEFT1=5,6,0,0\n",
        "/skins");
    QCOMPARE(layout.ButtonRect("KEY_01E").ToQRect(), QRect(10, 20, 30, 40));
    // An absent key and an empty value both give the default 1,1,1,1.
    QCOMPARE(layout.ButtonRect("KEY_030").ToQRect(), QRect(1, 1, 1, 1));
    QCOMPARE(layout.ButtonRect("Empty").ToQRect(), QRect(1, 1, 1, 1));
    // SourceRect reads the BUTTONINFO2 section, separately from ButtonRect's BUTTONINFO.
    QCOMPARE(layout.SourceRect("UP_ARROW_LEFT1").Position(), QPoint(5, 6));
    QCOMPARE(layout.MainPicture().value(), std::string("back.jpg"));
    // With no Mask key, the mask picture falls back to the Main picture.
    QCOMPARE(layout.MaskPicture().value(), std::string("back.jpg"));
    QCOMPARE(layout.Link().value(), std::string("https://example.com/x"));

    // An empty Main value yields no main picture, while Mask is still read on its own.
    SkinLayout no_main = SkinLayout::FromText("[SCREEN]\nMain=\nMask=m.bmp\n", "/skins");
    QVERIFY(!no_main.MainPicture());
    QCOMPARE(no_main.MaskPicture().value(), std::string("m.bmp"));
    QVERIFY(!no_main.Link());
  }

  void PicturePathsStayInsideTheSkinFolder() {
    SkinLayout layout = SkinLayout::FromText("", "/skins");
    QCOMPARE(layout.PicturePath("a.jpg").value(), std::filesystem::path("/skins/a.jpg"));
    // Backslashes are treated as folder separators. Paths that climb out of the folder, absolute
    // paths and empty names give no path at all.
    QCOMPARE(layout.PicturePath("sub\\b.jpg").value(), std::filesystem::path("/skins/sub/b.jpg"));
    QVERIFY(!layout.PicturePath("../secret.jpg"));
    QVERIFY(!layout.PicturePath("sub/../../x.jpg"));
    QVERIFY(!layout.PicturePath("/etc/passwd"));
    QVERIFY(!layout.PicturePath(""));
  }

  void StateSurfaceHoldsThePictureUnscaledOnBlack() {
    QTemporaryDir dir;
    QString small = dir.filePath("small.png");
    QVERIFY(Solid(QSize(50, 40), Qt::red).save(small));
    // The surface is the window size plus 100 in each direction: 80 x 60 becomes 180 x 160. The
    // picture sits unscaled at the top left, and the rest is black.
    auto surface = LoadStateSurface(std::filesystem::path(small.toStdString()), QSize(80, 60));
    QVERIFY(surface);
    QCOMPARE(surface->size(), QSize(180, 160));
    QCOMPARE(surface->pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(surface->pixelColor(49, 39), QColor(Qt::red));
    QCOMPARE(surface->pixelColor(50, 10), QColor(Qt::black));
    QCOMPARE(surface->pixelColor(179, 159), QColor(Qt::black));

    // A picture larger than the window is copied at its own size, not shrunk.
    QImage big = Solid(QSize(300, 200), Qt::blue);
    big.setPixelColor(150, 100, Qt::green);
    QString big_path = dir.filePath("big.bmp");
    QVERIFY(big.save(big_path));
    // A 100 x 50 window gives a 200 x 150 surface, so the 300 x 200 picture is cut at the
    // surface's edge. Its pixel at (150, 100) is kept in place.
    auto big_surface =
        LoadStateSurface(std::filesystem::path(big_path.toStdString()), QSize(100, 50));
    QVERIFY(big_surface);
    QCOMPARE(big_surface->size(), QSize(200, 150));
    QCOMPARE(big_surface->pixelColor(150, 100), QColor(Qt::green));
  }

  // A file that is absent and one that cannot be decoded both still give a surface, all black,
  // rather than no surface.
  void MissingOrBrokenStatePictureGivesBlack_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("this is not a JPEG file");
  }
  void MissingOrBrokenStatePictureGivesBlack() {
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    QString path = dir.filePath("main_over.jpg");
    // The "missing" row writes nothing, so no file exists at the path.
    if (!contents.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(contents);
    }
    auto surface = LoadStateSurface(std::filesystem::path(path.toStdString()), QSize(30, 20));
    QVERIFY(surface);
    // A 30 x 20 window gives a 130 x 120 surface, black from corner to corner.
    QCOMPARE(surface->size(), QSize(130, 120));
    QCOMPARE(surface->pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(surface->pixelColor(129, 119), QColor(Qt::black));
  }

  void SurfaceThatCannotBeMadeIsReported() {
    // No surface is made when the size is negative or exceeds kMaxSkinDimension, even without a
    // picture.
    QVERIFY(!LoadStateSurface(std::nullopt, QSize(kelvoran::ui::kMaxSkinDimension + 1, 10)));
    QVERIFY(!LoadStateSurface(std::nullopt, QSize(-1, 10)));
  }

  void RoundedMaskGivesRoundedRegion() {
    // In a mask, pure white is outside and everything else is inside. Here a black rounded
    // rectangle with radius 20 is painted on white.
    QImage mask = Solid(QSize(200, 100), Qt::white);
    QPainter painter(&mask);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, 200, 100), 20, 20);
    painter.fillPath(outline, Qt::black);
    painter.end();
    QRegion region = kelvoran::ui::RegionFromMask(mask);
    QCOMPARE(region.boundingRect(), QRect(0, 0, 200, 100));
    QVERIFY(region.contains(QPoint(100, 50)));
    QVERIFY(region.contains(QPoint(100, 0)));
    QVERIFY(region.contains(QPoint(0, 50)));
    QVERIFY(!region.contains(QPoint(0, 0)));
    // (2, 2) lies within the corner's radius of 20 but outside its curve, so it falls outside the
    // region.
    QVERIFY(!region.contains(QPoint(2, 2)));
    QVERIFY(!region.contains(QPoint(199, 99)));
  }

  void OnlyPureWhiteIsOutside() {
    QImage mask = Solid(QSize(4, 1), Qt::white);
    // Pixels 1 and 2 are white but for one channel at 254; these two alone form the region, so its
    // symmetric difference with that 2 x 1 rectangle is empty.
    mask.setPixelColor(1, 0, QColor(254, 255, 255));
    mask.setPixelColor(2, 0, QColor(255, 255, 254));
    QRegion region = kelvoran::ui::RegionFromMask(mask);
    QVERIFY((region ^ QRegion(1, 0, 2, 1)).isEmpty());
    // An all-white mask and a null image both give an empty region.
    QVERIFY(kelvoran::ui::RegionFromMask(Solid(QSize(5, 5), Qt::white)).isEmpty());
    QVERIFY(kelvoran::ui::RegionFromMask(QImage()).isEmpty());
  }

  void ManyRunsAllReachTheRegion() {
    // Every row different, each with 60 runs: far more than one batch.
    QImage mask = Solid(QSize(120, 100), Qt::white);
    // Even rows are black at even x, and odd rows at odd x. That is 60 pixels per row over 100
    // rows, an area of 6000. Row 98 has (118, 98) but not (119, 98), and row 99 has (119, 99).
    for (int y = 0; y < mask.height(); ++y) {
      for (int x = y % 2; x < mask.width(); x += 2)
        mask.setPixelColor(x, y, Qt::black);
    }
    QRegion region = kelvoran::ui::RegionFromMask(mask);
    QCOMPARE(RegionArea(region), 60LL * 100);
    QVERIFY(region.contains(QPoint(118, 98)));
    QVERIFY(!region.contains(QPoint(119, 98)));
    QVERIFY(region.contains(QPoint(119, 99)));
  }

  void PlacesImageButtons_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");
    // A button is disabled only at the exact position (1, 1), including the default for a missing
    // key. A position of (1, 5) stays enabled.
    QTest::newRow("placed") << "120,40,60,20,more" << QRect(120, 40, 60, 20) << true;
    QTest::newRow("left at (1,1)") << "1,1,30,30" << QRect(1, 1, 30, 30) << false;
    QTest::newRow("missing key") << QString() << QRect(1, 1, 1, 1) << false;
    QTest::newRow("only x at 1") << "1,5,30,30" << QRect(1, 5, 30, 30) << true;
  }
  void PlacesImageButtons() {
    QFETCH(QString, value);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    std::string text = "[BUTTONINFO]\n";
    // A null value omits the key from the layout, rather than writing it empty.
    if (!value.isNull())
      text += "KEY_01E=" + value.toStdString() + "\n";
    SkinLayout layout = SkinLayout::FromText(text, "/skins");
    QWidget window;
    SkinButton button(&window);
    kelvoran::ui::PlaceImageButton(layout, "KEY_01E", button, ButtonFaces{});
    QCOMPARE(button.geometry(), geometry);
    QCOMPARE(button.isEnabled(), enabled);
    // The source position, where the face is cut from the state pictures, follows the layout
    // position.
    QCOMPARE(button.SourcePosition(), geometry.topLeft());
  }

  void FaceIsCutOnePixelUpAndLeft() {
    QImage surface = Solid(QSize(300, 200), Qt::blue);
    // The button is at (100, 50), so the surface's (99, 49) must show at the button's (0, 0) and
    // (100, 50) at its (1, 1).
    surface.setPixelColor(99, 49, Qt::red);
    surface.setPixelColor(100, 50, Qt::green);
    SkinLayout layout = SkinLayout::FromText("[BUTTONINFO]\nB=100,50,10,10\n", "/skins");
    QWidget window;
    window.resize(200, 100);
    SkinButton button(&window);
    kelvoran::ui::PlaceImageButton(layout, "B", button,
                                   ButtonFaces{surface, surface, surface, surface, surface});
    QImage shown = button.grab().toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(1, 1), QColor(Qt::green));
    QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::blue));
  }

  void PlacesAndMovesOtherControls() {
    SkinLayout layout = SkinLayout::FromText(
        "[BUTTONINFO]\nLIST=20,30,200,100,x\nPIC=40,50,9,9\nLEFT_ARROW=1,1,24,30\n"
        "[BUTTONINFO2]\nDOWN_ARROW_LEFT2=70,80,1,1\n",
        "/skins");
    QWidget window;
    QWidget list(&window);
    // PlaceControl applies the whole rectangle, while MoveControl keeps the widget's own size of
    // 33 x 22 and takes only the position.
    kelvoran::ui::PlaceControl(layout, "LIST", list);
    QCOMPARE(list.geometry(), QRect(20, 30, 200, 100));

    QWidget picture(&window);
    picture.setGeometry(0, 0, 33, 22);
    kelvoran::ui::MoveControl(layout, "PIC", picture);
    QCOMPARE(picture.geometry(), QRect(40, 50, 33, 22));

    QImage arrows = Solid(QSize(200, 200), Qt::darkGray);
    arrows.setPixelColor(69, 79, Qt::yellow);
    SkinButton arrow(&window);
    // The geometry comes from the BUTTONINFO key and the source position from the BUTTONINFO2 key.
    // The face is cut one pixel up and left of the source: (70, 80) shows the surface at (69, 79).
    kelvoran::ui::PlaceSourcedButton(layout, "LEFT_ARROW", "DOWN_ARROW_LEFT2", arrow, arrows);
    QCOMPARE(arrow.geometry(), QRect(1, 1, 24, 30));
    QVERIFY(arrow.isEnabled());  // never hidden by the (1, 1) rule
    QCOMPARE(arrow.SourcePosition(), QPoint(70, 80));
    QCOMPARE(arrow.grab().toImage().pixelColor(0, 0), QColor(Qt::yellow));
  }
};

QTEST_MAIN(SkinLayoutTest)
#include "skin_layout_test.moc"
