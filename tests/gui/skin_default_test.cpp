// SPDX-License-Identifier: GPL-3.0-or-later
// The default skin the build draws: every window's layout gives every key a
// place inside the window, every picture it names is there at the window's
// size, the faces line up with the background, and the slider pictures agree
// with where a press lands.
#include <QtTest>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ui/skin/picture_slider.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_layout.h"

namespace catalog = kelvoran::ui::skin_catalog;
using kelvoran::ui::SkinLayout;

namespace {

// Every test reads the skin that the build placed in the Skins folder beside the binaries; nothing
// here writes to it.
const std::filesystem::path kSkins = std::filesystem::path(KELVORAN_BIN_DIR) / "Skins";

// Names are taken relative to the Skins folder, so callers pass bare file names such as
// "main_bg.jpg".
QImage Load(const std::string& name) {
  return kelvoran::ui::LoadSkinPicture(kSkins / name);
}

// Copies any range that has begin and end into a vector of strings; each element must convert to
// std::string.
template <typename Range>
std::vector<std::string> Keys(const Range& keys) {
  return std::vector<std::string>(keys.begin(), keys.end());
}

// Mean difference of two equally sized pictures, per channel.
double MeanDifference(const QImage& a, const QImage& b) {
  // Alpha is ignored. The three channel differences of each pixel are summed, then divided by
  // three times the pixel count, giving a value from 0 to 255. For a 1 x 1 pair that differs by 12
  // in red only, the result is 12 / 3 = 4. The second picture is read at the first picture's
  // coordinates, so it must be at least as large.
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y);
      QRgb q = b.pixel(x, y);
      sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
    }
  }
  return sum / (3.0 * a.width() * a.height());
}

}  // namespace

class SkinDefaultTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row names a window's layout file, the pictures that must match its background size, and
  // the keys that must be placed inside it.
  void EveryWindowIsComplete_data() {
    QTest::addColumn<QString>("layout_file");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QStringList>("keys");
    // Goes through std::string so that catalog lists of string views and of strings both become
    // QStringList entries.
    auto list = [](const auto& names) {
      QStringList out;
      for (const auto& name : names)
        out << QString::fromStdString(std::string(name));
      return out;
    };
    // The main window's keys are gathered from four catalog lists: image buttons, moved controls,
    // arrow buttons and placed controls.
    std::vector<std::string> main_keys = catalog::MainImageButtonKeys();
    for (auto key : catalog::kMainMovedControls)
      main_keys.emplace_back(key);
    for (auto key : catalog::kArrowButtonKeys)
      main_keys.emplace_back(key);
    for (auto key : catalog::kMainPlacedControls) {
      // These three placed controls are left out of the check, so the layout may leave them at (1,
      // 1) or outside the window.
      if (key != "CONTROL_Network" && key != "CONTROL_Facebook" && key != "CONTROL_twitter") {
        main_keys.emplace_back(key);
      }
    }
    // The main window's pictures are its state pictures plus the arrow and the two colour
    // pictures.
    std::vector<std::string> main_pictures = Keys(catalog::kMainStatePictures);
    main_pictures.emplace_back(catalog::kArrowPicture);
    main_pictures.emplace_back(catalog::kColorOffPicture);
    main_pictures.emplace_back(catalog::kColorOnPicture);
    std::vector<std::string> composite_keys = Keys(catalog::kCompositeKeySetButtons);
    for (auto key : catalog::kCompositeMacroSetButtons)
      composite_keys.emplace_back(key);
    for (auto key : catalog::kCompositePlacedControls)
      composite_keys.emplace_back(key);
    std::vector<std::string> profile_keys = Keys(catalog::kProfileButtons);
    // Only the first of the profile window's placed controls is checked.
    profile_keys.emplace_back(catalog::kProfilePlacedControls[0]);
    std::vector<std::string> update_keys = Keys(catalog::kUpdateButtons);
    for (auto key : catalog::kUpdatePlacedControls)
      update_keys.emplace_back(key);
    std::vector<std::string> changes_keys = Keys(catalog::kChangesButtons);
    for (auto key : catalog::kChangesPlacedControls)
      changes_keys.emplace_back(key);

    // Row names appear in QtTest's output, so a failure shows which window broke.
    QTest::newRow("main") << "Main.ini" << list(main_pictures) << list(main_keys);
    QTest::newRow("key editor") << "Composite.ini" << list(catalog::kCompositeStatePictures)
                                << list(composite_keys);
    QTest::newRow("profiles") << "Profile.ini" << list(catalog::kProfileStatePictures)
                              << list(profile_keys);
    QTest::newRow("update") << "UpdateDlg.ini" << list(catalog::kUpdateStatePictures)
                            << list(update_keys);
    QTest::newRow("changes") << "Changes.ini" << list(catalog::kChangesStatePictures)
                             << list(changes_keys);
  }
  void EveryWindowIsComplete() {
    QFETCH(QString, layout_file);
    QFETCH(QStringList, pictures);
    QFETCH(QStringList, keys);
    SkinLayout layout = SkinLayout::Load(kSkins / layout_file.toStdString());
    // The message is printed when the layout is missing, pointing to where the build should have
    // put it.
    QVERIFY2(layout.Loaded(), "the build draws the default skin into bin/Skins");
    QImage background = Load(layout.MainPicture().value_or(""));
    QImage mask = Load(layout.MaskPicture().value_or(""));
    QVERIFY(!background.isNull());
    // The mask must match the background pixel for pixel; RegionFromMask reads it at the
    // background's size.
    QCOMPARE(mask.size(), background.size());
    // Every window's background is capped at 1366 by 740.
    QVERIFY(background.width() <= 1366 && background.height() <= 740);

    // The outline must cover the centre but exclude two opposite corners, so each window has a
    // shaped outline rather than a plain rectangle.
    QRegion outline = kelvoran::ui::RegionFromMask(mask);
    QVERIFY(outline.contains(QPoint(background.width() / 2, background.height() / 2)));
    QVERIFY(!outline.contains(QPoint(0, 0)));
    QVERIFY(!outline.contains(QPoint(background.width() - 1, background.height() - 1)));

    for (const QString& picture : pictures) {
      QCOMPARE(Load(picture.toStdString()).size(), background.size());
    }
    // A key passes only when its whole rectangle lies inside the window and it is not left at (1,
    // 1), the position the layout tests treat as the unplaced default.
    QRect window(QPoint(0, 0), background.size());
    for (const QString& key : keys) {
      QRect rect = layout.ButtonRect(key.toStdString()).ToQRect();
      QVERIFY2(window.contains(rect) && rect.topLeft() != QPoint(1, 1), qPrintable(key));
    }
  }

  void LinkIsSet() {
    SkinLayout layout = SkinLayout::Load(kSkins / "Main.ini");
    // The main layout must give a Link value that starts with https.
    QVERIFY(layout.Link().value_or("").starts_with("https://"));
  }

  void KeyButtonsDoNotOverlap() {
    SkinLayout layout = SkinLayout::Load(kSkins / "Main.ini");
    std::vector<std::string> keys = catalog::MainImageButtonKeys();
    // Only the leading entries of MainImageButtonKeys are compared, so image buttons later in the
    // list may overlap.
    keys.resize(catalog::kKeyLayoutCodes.size() + 10);  // 106 keys, nine G keys, Fn
    // Each unordered pair is tested once because j starts after i. The message names both keys.
    for (size_t i = 0; i < keys.size(); ++i) {
      for (size_t j = i + 1; j < keys.size(); ++j) {
        QRect a = layout.ButtonRect(keys[i]).ToQRect();
        QRect b = layout.ButtonRect(keys[j]).ToQRect();
        QVERIFY2(!a.intersects(b), qPrintable(QString::fromStdString(keys[i] + " " + keys[j])));
      }
    }
  }

  void NormalFacesLineUpWithTheBackground() {
    SkinLayout layout = SkinLayout::Load(kSkins / "Main.ini");
    QImage background = Load("main_bg.jpg");
    QImage normal = Load("main_normal.jpg");
    for (const char* key : {"KEY_01E", "KEY_039", "FUNC_G5", "CONTROL_OK", "FUNC_REPORT2"}) {
      QRect rect = layout.ButtonRect(key).ToQRect();
      // The normal picture is drawn one pixel up and to the left of the background, the same
      // offset that PlaceImageButton uses when it cuts a face.
      QImage face = normal.copy(rect.translated(-1, -1));
      QImage under = background.copy(rect);
      double aligned = MeanDifference(face, under);
      // The uncut copy must differ at least twice as much. For example, aligned 3 against shifted
      // 5 fails, because 6 is not below 5. This proves the offset matters and not only the
      // likeness.
      double shifted = MeanDifference(normal.copy(rect), under);
      QVERIFY2(aligned < 6.0 && aligned * 2 < shifted,
               qPrintable(QStringLiteral("%1: %2 vs %3").arg(key).arg(aligned).arg(shifted)));
    }
  }

  void StatesLookDifferent() {
    SkinLayout layout = SkinLayout::Load(kSkins / "Main.ini");
    // The same one-pixel offset is applied once here, so every state picture is compared over
    // KEY_01E's face.
    QRect key = layout.ButtonRect("KEY_01E").ToQRect().translated(-1, -1);
    QImage normal = Load("main_normal.jpg").copy(key);
    for (const char* picture : {"main_over.jpg", "main_down.jpg", "main_disable.jpg",
                                "main_color0.jpg", "main_color1.jpg"}) {
      // Each state picture must differ from the normal face by a mean of more than 4 per channel
      // over that key.
      QVERIFY2(MeanDifference(normal, Load(picture).copy(key)) > 4.0, picture);
    }
  }

  void LightingPicturesFitTheirControls() {
    SkinLayout layout = SkinLayout::Load(kSkins / "Main.ini");
    // Both sliders must share one size, because every slider bitmap is compared against the light
    // slider's size.
    QSize slider = layout.ButtonRect("CONTROL_LightSlider").ToQRect().size();
    QCOMPARE(layout.ButtonRect("CONTROL_SpeedSlider").ToQRect().size(), slider);
    for (int n = 0; n < catalog::kSliderBitmapCount; ++n) {
      QCOMPARE(Load(catalog::SliderBitmap(n)).size(), slider);
    }
    // Busy frames are numbered from 1 up to kBusyFrameCount inclusive, unlike the slider bitmaps,
    // which start at 0.
    for (int f = 1; f <= catalog::kBusyFrameCount; ++f) {
      QCOMPARE(Load(catalog::BusyFrameBitmap(f)).size(),
               layout.ButtonRect("CONTROL_JDTStatic").ToQRect().size());
    }
    // The lighting bitmaps and the icons only need to load; their sizes are not checked.
    for (auto name : catalog::kLightingBitmaps)
      QVERIFY2(!Load(std::string(name)).isNull(), name.data());
    QCOMPARE(Load("dengup.bmp").size(), layout.ButtonRect("CONTROL_DengStaPic").ToQRect().size());
    QCOMPARE(Load("kuosan.bmp").size(), layout.ButtonRect("CONTROL_BLFXLStaPic").ToQRect().size());
    for (auto icon : {catalog::kTrayNoKeyboardIcon, catalog::kTrayKeyboardIcon,
                      catalog::kTrayNotificationIcon, catalog::kApplicationIcon}) {
      QVERIFY2(!Load(std::string(icon)).isNull(), icon.data());
    }
  }

  void SliderThumbSitsWhereAPressLands() {
    SkinLayout layout = SkinLayout::Load(kSkins / "Main.ini");
    kelvoran::ui::PictureSlider slider;
    // The slider gets the control's real size and five positions, 0 to 4, matching the five faces
    // of each set.
    slider.resize(layout.ButtonRect("CONTROL_LightSlider").ToQRect().size());
    slider.SetRange(0, 4);
    // Two sets of five faces are checked, indices 0 to 4 and 5 to 9, so SliderBitmap must accept
    // at least ten indices.
    for (int first_face : {0, 5}) {
      for (int p = 0; p <= 4; ++p) {
        QImage face =
            Load(catalog::SliderBitmap(first_face + p)).convertToFormat(QImage::Format_RGB32);
        // The thumb is the white disc; above the track only it is white.
        int y = face.height() / 2 - 5;
        int first = -1;
        int last = -1;
        for (int x = 0; x < face.width(); ++x) {
          // The thumb's span is taken as the first and last pixel in the row with a grey value
          // above 200.
          if (qGray(face.pixel(x, y)) > 200) {
            if (first < 0)
              first = x;
            last = x;
          }
        }
        QVERIFY(first >= 0);
        // The press point is the middle of the white span. For example, first 40 and last 50 gives
        // 45.
        int thumb = (first + last) / 2;
        // A press at the drawn thumb must map back to the position that face shows.
        QCOMPARE(slider.PositionFromPixel(QPoint(thumb, y)), p);
      }
    }
  }
};

QTEST_MAIN(SkinDefaultTest)
#include "skin_default_test.moc"
