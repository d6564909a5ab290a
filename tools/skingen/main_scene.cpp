// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of the default skin: a full-size keyboard with nine G keys,
// the profile bar, the lighting panel and the command bar.
#include <QPainterPath>

#include <cmath>

#include "key_geometry.h"
#include "scene.h"

namespace kelvoran::skingen {
namespace {

// The window measures 1100 × 620 pixels; the scene size, the mask, the command-bar rule and the
// arrow picture all take their extent from these two values.
constexpr int kWidth = 1100;
constexpr int kHeight = 620;
constexpr int kTitleHeight = 58;
// A cap's pixel edge is kKeysLeft + x·kUnit (and kKeysTop + y·kUnit): F5 at x 6.5 starts at 90 +
// 260 = 350, and the G row at y −1.1 starts at 128 − 44 = 84, inside the body's top edge at 70.
constexpr int kUnit = 40;      // one key, in pixels
constexpr int kKeysLeft = 90;  // left edge of the Esc column
constexpr int kKeysTop = 128;  // top edge of the function-key row
constexpr int kCapGap = 2;     // free pixels around each cap
const QRect kBody(66, 70, 968, 334);
const QRect kLightingCard(66, 414, 660, 148);
const QRect kRateCard(738, 414, 296, 148);
constexpr int kCommandBarTop = 566;

QRect CapRect(const KeyCap& cap) {
  int left = kKeysLeft + static_cast<int>(std::lround(cap.x * kUnit));
  int top = kKeysTop + static_cast<int>(std::lround(cap.y * kUnit));
  int right = kKeysLeft + static_cast<int>(std::lround((cap.x + cap.w) * kUnit));
  int bottom = kKeysTop + static_cast<int>(std::lround((cap.y + cap.h) * kUnit));
  return QRect(QPoint(left + kCapGap, top + kCapGap),
               QPoint(right - kCapGap - 1, bottom - kCapGap - 1));
}

// rfind at position 0 is a prefix test, so every FUNC_G* key gets the G-key face; only the exact
// key KEY_FN gets the Fn face, and everything else is an ordinary cap.
CapKind KindOf(const std::string& key) {
  if (key.rfind("FUNC_G", 0) == 0)
    return CapKind::kGKey;
  if (key == "KEY_FN")
    return CapKind::kFnKey;
  return CapKind::kKey;
}

// Looks that only key caps know fall back to the plain look elsewhere.
Look PlainLook(Look look) {
  // kColorOff and kColorOn become kNormal, so plates and icon buttons look the same in the two
  // colour pictures as in the normal one.
  return look == Look::kColorOff || look == Look::kColorOn ? Look::kNormal : look;
}

// Paints everything that is not a button. The same function serves as the scene chrome for every
// picture, so each picture carries an identical frame.
void DrawChrome(QPainter& p) {
  DrawWindowChrome(p, QSize(kWidth, kHeight), kTitleHeight);
  // Word mark.
  DrawIcon(p, QRectF(26, 15, 30, 28), Icon::kKeyboard, colour::kAccent, 1.8);
  p.save();
  p.setFont(SkinFont(17, QFont::Bold));
  p.setPen(colour::kLegend);
  p.drawText(QRectF(64, 12, 200, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KELVORAN"));
  p.setFont(SkinFont(10, QFont::Normal));
  p.setPen(colour::kTextDim);
  p.drawText(QRectF(64, 33, 220, 14), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("keyboard configuration"));
  p.restore();

  // Keyboard body with its underglow.
  QRect glow(kBody.left() + 40, kBody.bottom() - 4, kBody.width() - 80, 10);
  // The glow strip straddles the body's bottom edge and is painted before the body, so the body
  // fill covers its upper half and only the part below the edge shows. The thin strip painted
  // after the outline lies on top of the body.
  DrawRainbow(p, glow, 22);
  QPainterPath body;
  body.addRoundedRect(QRectF(kBody), 14, 14);
  QLinearGradient shade(kBody.topLeft(), kBody.bottomLeft());
  shade.setColorAt(0, colour::kBody.lighter(112));
  shade.setColorAt(1, colour::kBody.darker(115));
  p.fillPath(body, shade);
  p.save();
  p.setPen(QPen(colour::kLine.lighter(120), 1));
  p.drawRoundedRect(QRectF(kBody).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.restore();
  DrawRainbow(p, QRect(kBody.left() + 40, kBody.bottom() - 5, kBody.width() - 80, 3), 230);
  // Plate under the caps, a shade darker than the body.
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x15, 0x17, 0x1c));
  // The plate is 23 units wide, from Esc to the keypad's right edge at x 22 + 1, and 6.5 units
  // tall, from the function row to the bottom row's end at 5.5 + 1. It has a 6-pixel margin on
  // every side.
  p.drawRoundedRect(QRectF(kKeysLeft - 6, kKeysTop - 6, 23 * kUnit + 12, 6.5 * kUnit + 12), 8, 8);
  // The G-row plate starts at the G caps' y of −1.1 units and is 0.8 units tall. Its 12.95-unit
  // width reaches past the FLIP controls, whose right end lies 9.6 units + 128 px right of
  // kKeysLeft.
  p.drawRoundedRect(
      QRectF(kKeysLeft - 6, kKeysTop - 1.1 * kUnit - 4, 12.95 * kUnit + 12, 0.8 * kUnit + 8), 8, 8);
  p.restore();

  DrawCard(p, kLightingCard);
  DrawCard(p, kRateCard);
  p.save();
  p.setFont(SkinFont(10, QFont::DemiBold));
  p.setPen(colour::kTextDim);
  p.drawText(QRectF(kLightingCard.right() - 160, kLightingCard.top() + 12, 144, 26),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("RGB LIGHTING"));
  p.restore();
  DrawRainbow(p, QRect(kLightingCard.right() - 120, kLightingCard.top() + 40, 104, 2), 200);
  // This one-pixel rule separates the command bar from the cards and keeps 16 pixels clear at each
  // window edge.
  p.fillRect(QRectF(16, kCommandBarTop, kWidth - 32, 1), colour::kLine);
}

void AddKeys(Scene& scene) {
  // Adds one button per kKeyCaps row, in table order.
  for (const KeyCap& cap : kKeyCaps) {
    std::string key = cap.key;
    CapKind kind = KindOf(key);
    // Caps that FollowsLayout accepts get empty legends here, so the picture leaves them blank.
    const bool blank = FollowsLayout(key);
    QString top = blank ? QString() : QString::fromUtf8(cap.top);
    QString bottom = blank ? QString() : QString::fromUtf8(cap.bottom);
    // The lambda copies kind and both legends, so they outlive this loop iteration. It passes look
    // through unchanged, which lets key caps, unlike plates, show the two colour looks.
    scene.buttons.push_back(
        {key, CapRect(cap),
         [kind, top, bottom](QPainter& p, const QRect& r, Look look, PictureSet) {
           DrawKeycap(p, r, look, kind, top, bottom);
         }});
  }
}

void AddPlate(Scene& scene, const std::string& key, QRect rect, PlateKind kind,
              const QString& label = {}, Icon icon = Icon::kMenu, bool with_icon = false) {
  // [=] copies the label, icon and flag into the lambda, so the default-argument temporaries do
  // not dangle. The PictureSet argument is ignored.
  scene.buttons.push_back({key, rect, [=](QPainter& p, const QRect& r, Look look, PictureSet) {
                             DrawPlate(p, r, PlainLook(look), kind, label, 11);
                             if (with_icon) {
                               // The icon sits in a 16-pixel column 8 pixels in from the left and
                               // is inset 7 pixels from top and bottom, so it scales with the
                               // button's height.
                               DrawIcon(p, QRectF(r.left() + 8, r.top() + 7, 16, r.height() - 14),
                                        icon, colour::kTextDim, 1.5);
                             }
                           }});
}

void AddIconButton(Scene& scene, const std::string& key, QRect rect, Icon icon,
                   bool danger = false) {
  scene.buttons.push_back({key, rect, [=](QPainter& p, const QRect& r, Look look, PictureSet) {
                             Look plain = PlainLook(look);
                             // A disabled icon button is drawn with its normal face.
                             DrawIconButton(p, r, plain == Look::kDisable ? Look::kNormal : plain,
                                            icon, danger);
                           }});
}

void AddTopBar(Scene& scene) {
  const char* profiles[] = {"FUNC_PROFILE1", "FUNC_PROFILE2", "FUNC_PROFILE3", "FUNC_DEFAULT",
                            "FUNC_SWITCH"};
  // Five 96-pixel plates on a 102-pixel pitch, leaving 6-pixel gaps, span x 330..834.
  for (int i = 0; i < 5; ++i) {
    AddPlate(scene, profiles[i], QRect(330 + i * 102, 14, 96, 30), PlateKind::kSelect);
  }
  // Window buttons sit on a 36-pixel pitch; only Close is drawn with danger set.
  AddIconButton(scene, "CONTROL_MENU", QRect(944, 13, 32, 32), Icon::kMenu);
  AddIconButton(scene, "CONTROL_HELP", QRect(980, 13, 32, 32), Icon::kHelp);
  AddIconButton(scene, "CONTROL_MINIMIZE", QRect(1016, 13, 32, 32), Icon::kMinimise);
  AddIconButton(scene, "CONTROL_CLOSE", QRect(1052, 13, 32, 32), Icon::kClose, true);
}

void AddKeyboardExtras(Scene& scene) {
  // top works out to 128 − 44 + 2, the same top edge that CapRect gives the G caps, so the FLIP
  // controls line up with them. left sits 9.6 units in, just past G9, which ends at 9 units.
  int top = kKeysTop - static_cast<int>(1.1 * kUnit) + kCapGap;
  int left = kKeysLeft + static_cast<int>(9.6 * kUnit);
  // A factory that returns a draw function fixed to one arrow icon. A disabled arrow is inked
  // white and every other look uses kText.
  auto arrow = [](Icon icon) {
    return [icon](QPainter& p, const QRect& r, Look look, PictureSet) {
      DrawPlate(p, r, PlainLook(look), PlateKind::kSelect, {});
      DrawIcon(p, QRectF(r).adjusted(6, 7, -6, -7), icon,
               look == Look::kDisable ? Qt::white : colour::kText, 1.8);
    };
  };
  scene.buttons.push_back({"FLIP_1", QRect(left, top, 28, 28), arrow(Icon::kLeft)});
  // The FLIP label only distinguishes disabled from the rest; over, down and the colour looks all
  // show its normal face.
  scene.buttons.push_back({"FLIP_0", QRect(left + 32, top, 64, 28),
                           [](QPainter& p, const QRect& r, Look look, PictureSet) {
                             DrawPlate(p, r,
                                       look == Look::kDisable ? Look::kDisable : Look::kNormal,
                                       PlateKind::kSelect, QStringLiteral("FLIP"), 10);
                           }});
  scene.buttons.push_back({"FLIP_2", QRect(left + 100, top, 28, 28), arrow(Icon::kRight)});

  const char* locks[] = {"LOCK_CAPS", "LOCK_NUM", "LOCK_SCROLL", "LOCK_AB"};
  const char* names[] = {"CAPS", "NUM", "SCRL", "A/B"};
  for (int i = 0; i < 4; ++i) {
    QString name = QString::fromLatin1(names[i]);
    // Lamp i lies above keypad column 19 + i in the function row. It is inset 2 pixels and 36
    // pixels square, the same cell that CapRect gives a 1-unit cap.
    scene.buttons.push_back({locks[i],
                             QRect(kKeysLeft + 19 * kUnit + i * kUnit + 2, kKeysTop + 2, 36, 36),
                             [name](QPainter& p, const QRect& r, Look look, PictureSet) {
                               // The lamp is lit only in the over picture; every other look draws
                               // it unlit.
                               DrawLockLamp(p, r, look == Look::kOver, name);
                             }});
  }
}

void AddLightingPanel(Scene& scene) {
  // These entries are rectangles only; nothing is painted for them. Several entries deliberately
  // share one rectangle: SpeedStatic and umCombo both start at x 366, and the three BLFX suffix
  // sets are identical.
  auto& c = scene.controls;
  c["CONTROL_DengStaPic"] = QRect(82, 426, 52, 26);
  c["CONTROL_DengStatic"] = QRect(142, 426, 110, 26);
  c["CONTROL_XGcombox"] = QRect(262, 426, 220, 26);
  c["CONTROL_LightStatic"] = QRect(82, 466, 90, 24);
  c["CONTROL_LightSlider"] = QRect(176, 467, 170, 22);
  c["CONTROL_SpeedStatic"] = QRect(366, 466, 80, 24);
  c["CONTROL_SpeedSlider"] = QRect(450, 467, 170, 22);
  c["CONTROL_umCombo"] = QRect(366, 466, 254, 24);
  for (const char* suffix : {"", "2", "3"}) {
    std::string s = suffix;
    c["CONTROL_BLFXStatic" + s] = QRect(82, 504, 90, 26);
    c["CONTROL_BLFXLStaPic" + s] = QRect(176, 504, 40, 26);
    c["CONTROL_BLFXRStaPic" + s] = QRect(222, 504, 40, 26);
  }
  // Effect colour, reactive colour and the hidden groups share one place:
  // the lighting effect decides which of them shows.
  for (const char* group : {"HX", "TS", "CD"}) {
    std::string g = group;
    c["CONTROL_" + g + "ysStatic"] = QRect(280, 504, 70, 26);
    c["CONTROL_" + g + "ysButton"] = QRect(354, 505, 56, 24);
    c["CONTROL_" + g + "sjsStatic"] = QRect(424, 504, 80, 26);
    c["CONTROL_" + g + "sjsStaPic"] = QRect(508, 504, 40, 26);
  }
  // FYYS, FYSJS and JTys take the same rectangles as the HX/TS/CD groups above, joining that
  // shared place.
  c["CONTROL_FYYSStatic"] = QRect(280, 504, 70, 26);
  c["CONTROL_FYYSButton"] = QRect(354, 505, 56, 24);
  c["CONTROL_FYSJSStatic"] = QRect(424, 504, 80, 26);
  c["CONTROL_FYSJSStaPic"] = QRect(508, 504, 40, 26);
  c["CONTROL_JTysStatic"] = QRect(280, 504, 70, 26);
  c["CONTROL_JTysButton"] = QRect(354, 505, 56, 24);
  c["CONTROL_FYCFStatic"] = QRect(82, 536, 90, 20);
  c["CONTROL_FYdjcfStatic"] = QRect(176, 536, 60, 20);
  c["CONTROL_FYdjcfStaPic"] = QRect(240, 536, 40, 20);
  c["CONTROL_FYggcfStatc"] = QRect(290, 536, 60, 20);
  c["CONTROL_FYggcfStaPic"] = QRect(354, 536, 40, 20);
  // Four 30-pixel swatches on a 36-pixel pitch, starting at x 280.
  const char* four[] = {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC", "CONTROL_LANPIC"};
  for (int i = 0; i < 4; ++i)
    c[four[i]] = QRect(280 + i * 36, 504, 30, 26);
  c["CONTROL_USERysStatic"] = QRect(82, 504, 70, 26);
  c["CONTROL_USERysButton"] = QRect(156, 505, 56, 24);
  c["CONTROL_USERjsStatic"] = QRect(226, 504, 90, 26);
  c["CONTROL_USERjsButton"] = QRect(320, 505, 56, 24);
  c["CONTROL_USERgjStatic"] = QRect(392, 504, 50, 26);
  c["CONTROL_USERgjStaPic1"] = QRect(446, 504, 34, 26);
  c["CONTROL_USERgjStaPic2"] = QRect(484, 504, 34, 26);
  // Color1 to Color8 are 18-pixel squares on a 24-pixel pitch: Color1 at x 430 and Color8 at 430 +
  // 7·24 = 598, ending at 616.
  for (int i = 1; i <= 8; ++i) {
    c["CONTROL_Color" + std::to_string(i)] = QRect(430 + (i - 1) * 24, 536, 18, 18);
  }
  // The maker's web and social pages: this skin has none, so the three
  // buttons stay at the default place.
  c["CONTROL_UsbStatic"] = QRect(754, 426, 200, 22);
  c["CONTROL_RGBStatic"] = QRect(754, 506, 40, 24);
  c["COLOR_R"] = QRect(798, 506, 60, 24);
  c["COLOR_G"] = QRect(866, 506, 60, 24);
  c["COLOR_B"] = QRect(934, 506, 60, 24);
  c["CONTROL_JDTStatic"] = QRect(772, 577, 24, 24);

  const char* rates[] = {"FUNC_REPORT1", "FUNC_REPORT2", "FUNC_REPORT3", "FUNC_REPORT4"};
  const char* labels[] = {"1000 Hz", "500 Hz", "250 Hz", "125 Hz"};
  // Four 64-pixel plates on a 68-pixel pitch span 754..1022, inside the rate card's 738..1033.
  for (int i = 0; i < 4; ++i) {
    AddPlate(scene, rates[i], QRect(754 + i * 68, 456, 64, 30), PlateKind::kSelect,
             QString::fromLatin1(labels[i]));
  }
}

void AddCommandBar(Scene& scene, const std::string& version) {
  scene.buttons.push_back(
      {"TALVIC_LINK", QRect(28, 574, 120, 30),
       [](QPainter& p, const QRect& r, Look look, PictureSet) {
         // In the normal look the link has no plate and is inked in the dim text colour. Over,
         // down and disable get a plain plate with accent ink.
         Look plain = PlainLook(look);
         // The disable picture is this button's pressed face.
         if (plain == Look::kDisable)
           plain = Look::kDown;
         QColor ink = plain == Look::kNormal ? colour::kTextDim : colour::kAccent;
         if (plain != Look::kNormal)
           DrawPlate(p, r, plain, PlateKind::kPlain, {});
         DrawIcon(p, QRectF(r.left() + 8, r.top() + 7, 16, 16), Icon::kGlobe, ink, 1.4);
         p.save();
         p.setFont(SkinFont(11, QFont::DemiBold));
         p.setPen(ink);
         p.drawText(QRectF(r.left() + 30, r.top(), r.width() - 34, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Project site"));
         p.restore();
       }});
  // The version label ignores look, so it is identical in every state picture.
  QString version_text = QStringLiteral("v") + QString::fromStdString(version);
  scene.buttons.push_back({"TALVIC_VER", QRect(154, 574, 110, 30),
                           [version_text](QPainter& p, const QRect& r, Look, PictureSet) {
                             DrawCentredText(p, QRectF(r), version_text, SkinFont(10),
                                             colour::kTextDim);
                           }});
  AddPlate(scene, "FUNC_PROFILES", QRect(394, 574, 220, 30), PlateKind::kPlain, {}, Icon::kProfile,
           true);
  AddPlate(scene, "FUNC_MACRO", QRect(652, 574, 110, 30), PlateKind::kPlain, {}, Icon::kMacro,
           true);
  AddPlate(scene, "CONTROL2_APPLY", QRect(804, 574, 84, 30), PlateKind::kApply);
  AddPlate(scene, "CONTROL_OK", QRect(894, 574, 84, 30), PlateKind::kPrimary);
  AddPlate(scene, "CONTROL_CANCEL", QRect(984, 574, 88, 30), PlateKind::kPlain);
  // The arrow controls flank FUNC_PROFILES: the left one ends at 390, just before the plate at
  // 394, and the right one starts at 618, four pixels after the plate's end at 614.
  scene.controls["LEFT_ARROW"] = QRect(366, 574, 24, 30);
  scene.controls["RIGHT_ARROW"] = QRect(618, 574, 24, 30);
  // Faces of the arrow buttons in Arrow.jpg: released (UP) and pressed (DOWN),
  // in a bright (1) and a quiet (2) variant.
  int column = 0;
  // column runs from 0 to 7. column % 4 · 40 gives x values 11, 51, 91 and 131 within each
  // variant, and each variant moves down 50 pixels. For example, DOWN_ARROW_RIGHT2 has column 7,
  // so it sits at (131, 61).
  for (int variant = 1; variant <= 2; ++variant) {
    for (const char* prefix :
         {"UP_ARROW_LEFT", "DOWN_ARROW_LEFT", "UP_ARROW_RIGHT", "DOWN_ARROW_RIGHT"}) {
      scene.sources[std::string(prefix) + std::to_string(variant)] =
          QRect(11 + column % 4 * 40, 11 + (variant - 1) * 50, 24, 30);
      ++column;
    }
  }
}

}  // namespace

// The buttons vector keeps the order of these Add calls, and the renderer draws in that order, so
// later buttons paint over earlier ones where they overlap.
Scene MainScene(const std::string& version, const std::string& link) {
  Scene scene;
  scene.size = QSize(kWidth, kHeight);
  scene.background_file = "main_bg.jpg";
  scene.mask_file = "main_mask.bmp";
  scene.link = link;
  // The caps of FollowsLayout are blank: the program draws their legends.
  scene.screen["LayoutLegends"] = "1";
  // With this flag set, the background image includes every button in its normal look, not just
  // the chrome.
  scene.buttons_in_background = true;
  scene.chrome = [](QPainter& p, PictureSet) { DrawChrome(p); };
  AddTopBar(scene);
  AddKeys(scene);
  AddKeyboardExtras(scene);
  AddLightingPanel(scene);
  AddCommandBar(scene, version);
  // There is one picture for each of the six looks, all from the main set; a state picture's
  // button faces are cut from its file.
  scene.pictures = {{"main_normal.jpg", Look::kNormal, PictureSet::kMain},
                    {"main_over.jpg", Look::kOver, PictureSet::kMain},
                    {"main_down.jpg", Look::kDown, PictureSet::kMain},
                    {"main_disable.jpg", Look::kDisable, PictureSet::kMain},
                    {"main_color0.jpg", Look::kColorOff, PictureSet::kMain},
                    {"main_color1.jpg", Look::kColorOn, PictureSet::kMain}};
  return scene;
}

// Draws every arrow face that AddCommandBar registered in sources onto a canvas the size of the
// main window. The face style is decoded from each key: a DOWN prefix means pressed, LEFT selects
// the icon, and a trailing 2 selects the quiet ink.
QImage ArrowPicture(const Scene& main_scene) {
  QImage image(main_scene.size, QImage::Format_RGB32);
  image.fill(colour::kWindowBottom);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (const auto& [key, source] : main_scene.sources) {
    bool pressed = key.rfind("DOWN", 0) == 0;
    bool left = key.find("LEFT") != std::string::npos;
    bool quiet = key.back() == '2';
    // Faces are cut one pixel up and left of the source position.
    QRect r = source.translated(-1, -1);
    DrawPlate(p, r, pressed ? Look::kDown : Look::kNormal, PlateKind::kPlain, {});
    DrawIcon(p, QRectF(r).adjusted(5, 8, -5, -8), left ? Icon::kLeft : Icon::kRight,
             quiet ? colour::kTextDim : colour::kAccent, 2);
  }
  return image;
}

}  // namespace kelvoran::skingen
