// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor, the profile manager and the firmware update launcher.
#include <QPainterPath>

#include "scene.h"

namespace kelvoran::skingen {
namespace {

// The icon takes a 24-pixel column at the left and the bold title starts 34 pixels in, leaving a
// 10-pixel gap.
void DrawTitle(QPainter& p, const QRectF& r, Icon icon, const QString& title) {
  DrawIcon(p, QRectF(r.left(), r.top() + 3, 24, r.height() - 6), icon, colour::kAccent, 1.8);
  // save/restore keep the title's font and pen from carrying into whatever the chrome lambda draws
  // next, such as a well.
  p.save();
  p.setFont(SkinFont(15, QFont::Bold));
  p.setPen(colour::kLegend);
  p.drawText(r.adjusted(34, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
  p.restore();
}

// A plate with its own caption (for windows whose buttons draw no text).
ImageButton CaptionButton(const std::string& key, QRect rect, const QString& caption,
                          PlateKind kind = PlateKind::kPlain) {
  // Captures key, rect, caption and kind by copy because the lambda runs after this function
  // returns. Disable is drawn as normal and the picture set is ignored, so every picture shows the
  // plate in its usual state.
  return {key, rect, [=](QPainter& p, const QRect& r, Look look, PictureSet) {
            DrawPlate(p, r, look == Look::kDisable ? Look::kNormal : look, kind, caption, 12);
          }};
}

// ---- Key editor --------------------------------------------------------------

constexpr int kCompositeWidth = 700;
// Shared by the scene size and the chrome, so the two stay equal.
constexpr int kCompositeHeight = 470;

// kMacro and kMacro2 share the macro icon; any set not named, kKey included, falls to the keyboard
// icon.
Icon PageIcon(PictureSet set) {
  switch (set) {
    case PictureSet::kMacro:
    case PictureSet::kMacro2:
      return Icon::kMacro;
    case PictureSet::kMedia:
      return Icon::kNote;
    case PictureSet::kFunction:
      return Icon::kFunction;
    default:
      return Icon::kKeyboard;
  }
}

// Uses the same grouping as PageIcon, so the side panel's icon and caption always agree.
QString PageName(PictureSet set) {
  switch (set) {
    case PictureSet::kMacro:
    case PictureSet::kMacro2:
      return QStringLiteral("Macro");
    case PictureSet::kMedia:
      return QStringLiteral("Media");
    case PictureSet::kFunction:
      return QStringLiteral("Function");
    default:
      return QStringLiteral("Single key");
  }
}

// Filling the rounded path clips both gradients to the card's corners. An accent glow centred 90
// pixels below the top sits behind a 72-pixel icon, then come the page name at +140, a rainbow
// rule at +172 and a two-line hint at +190.
void DrawPageArt(QPainter& p, const QRect& r, PictureSet set) {
  QPainterPath card;
  card.addRoundedRect(QRectF(r), 10, 10);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0x1b, 0x2c, 0x3a));
  g.setColorAt(1, colour::kCard);
  p.fillPath(card, g);
  QRadialGradient glow(QPointF(r.center().x(), r.top() + 90), 80);
  glow.setColorAt(0, QColor(0x33, 0xc3, 0xff, 70));
  glow.setColorAt(1, QColor(0x33, 0xc3, 0xff, 0));
  p.fillPath(card, glow);
  DrawIcon(p, QRectF(r.center().x() - 36, r.top() + 54, 72, 72), PageIcon(set), colour::kAccent, 3);
  DrawCentredText(p, QRectF(r.left(), r.top() + 140, r.width(), 24), PageName(set),
                  SkinFont(15, QFont::Bold), colour::kLegend);
  DrawRainbow(p, QRect(r.left() + 30, r.top() + 172, r.width() - 60, 3), 220);
  DrawCentredText(p, QRectF(r.left() + 10, r.top() + 190, r.width() - 20, 60),
                  set == PictureSet::kMacro || set == PictureSet::kMacro2
                      ? QStringLiteral("Record or edit\nkey sequences")
                      : QStringLiteral("Choose what\nthis key does"),
                  SkinFont(11), colour::kTextDim);
}

ImageButton TabButton(const std::string& key, QRect rect, Icon icon) {
  return {key, rect, [=](QPainter& p, const QRect& r, Look look, PictureSet set) {
            // Tabs are greyed only in the kMacro2 set's disable picture; in every other case the
            // disable look falls back to normal.
            bool disabled = set == PictureSet::kMacro2 && look == Look::kDisable;
            if (disabled) {
              DrawPlate(p, r, Look::kDisable, PlateKind::kApply, {});
            } else {
              DrawPlate(p, r, look == Look::kDisable ? Look::kNormal : look, PlateKind::kPlain, {});
            }
            // The pressed picture adds a 2-pixel accent underline, inset 12 pixels from each side.
            if (look == Look::kDown) {
              p.fillRect(QRectF(r.left() + 12, r.bottom() - 3, r.width() - 24, 2), colour::kAccent);
            }
            DrawIcon(p, QRectF(r.left() + 10, r.top() + 8, 20, r.height() - 16), icon,
                     disabled ? QColor(0x55, 0x5a, 0x64) : colour::kAccent, 1.6);
          }};
}

ImageButton MacroButton(const std::string& key, QRect rect, Icon icon, bool icon_only) {
  return {key, rect, [=](QPainter& p, const QRect& r, Look look, PictureSet set) {
            // The reverse of TabButton: these grey out only in the kMacro set's disable picture,
            // while the tabs grey out in kMacro2's.
            bool disabled = set == PictureSet::kMacro && look == Look::kDisable;
            DrawPlate(p, r,
                      disabled ? Look::kDisable : (look == Look::kDisable ? Look::kNormal : look),
                      disabled ? PlateKind::kApply : PlateKind::kPlain, {});
            QColor ink = disabled ? QColor(0x55, 0x5a, 0x64) : colour::kText;
            // Icon-only buttons centre an 18-pixel-wide icon box: on an 86-pixel button, 43 − 9 =
            // 34 pixels come off each side. The record button gets a small left icon; other
            // buttons get only an unlabelled plate.
            if (icon_only) {
              DrawIcon(p, QRectF(r).adjusted(r.width() / 2 - 9, 6, -(r.width() / 2 - 9), -6), icon,
                       ink, 2);
            } else if (icon == Icon::kRecord) {
              DrawIcon(p, QRectF(r.left() + 6, r.top() + 8, 12, r.height() - 16), icon, ink);
            }
          }};
}

// A 52-pixel title band, the card behind the page controls (x 180 to 684, y 102 to 410) and a
// 1-pixel rule at y 416, just above the footer buttons at 426.
void DrawCompositeChrome(QPainter& p) {
  DrawWindowChrome(p, QSize(kCompositeWidth, kCompositeHeight), 52);
  DrawCard(p, QRect(180, 102, 504, 308));
  p.fillRect(QRectF(16, 416, kCompositeWidth - 32, 1), colour::kLine);
}

}  // namespace

// The key editor is one layout drawn in five picture sets (key, macro, macro2, media, function);
// the chrome ignores the set, while the title, side panel and several buttons change with it.
Scene CompositeScene() {
  Scene scene;
  scene.size = QSize(kCompositeWidth, kCompositeHeight);
  scene.background_file = "composite_bg.jpg";
  scene.mask_file = "composite_mask.bmp";
  scene.chrome = [](QPainter& p, PictureSet) { DrawCompositeChrome(p); };
  scene.buttons.push_back(
      {"CONTROL_TITLE", QRect(20, 12, 250, 30),
       [](QPainter& p, const QRect& r, Look, PictureSet set) {
         // Only the macro2 set retitles the window as the macro editor.
         DrawTitle(p, QRectF(r), set == PictureSet::kMacro2 ? Icon::kMacro : Icon::kKeyboard,
                   set == PictureSet::kMacro2 ? QStringLiteral("Macro editor")
                                              : QStringLiteral("Key assignment"));
       }});
  scene.buttons.push_back({"CONTROL_OSK", QRect(640, 11, 40, 32),
                           [](QPainter& p, const QRect& r, Look look, PictureSet) {
                             DrawIconButton(p, r, look == Look::kDisable ? Look::kNormal : look,
                                            Icon::kKeyboard);
                           }});
  // Four tabs 160 pixels wide with 6-pixel gaps, at x 20, 186, 352 and 518.
  scene.buttons.push_back(TabButton("CONTROL_KEY", QRect(20, 60, 160, 34), Icon::kKeyboard));
  scene.buttons.push_back(TabButton("CONTROL_MACRO", QRect(186, 60, 160, 34), Icon::kMacro));
  scene.buttons.push_back(TabButton("CONTROL_MEDIA", QRect(352, 60, 160, 34), Icon::kNote));
  scene.buttons.push_back(TabButton("CONTROL_FUNCTION", QRect(518, 60, 160, 34), Icon::kFunction));
  // The side panel ignores the look, so its art is the same in each picture of a set and changes
  // only with the set.
  scene.buttons.push_back(
      {"CONTROL_MASK", QRect(20, 102, 150, 308),
       [](QPainter& p, const QRect& r, Look, PictureSet set) { DrawPageArt(p, r, set); }});
  scene.buttons.push_back(
      {"CONTROL_CLEAR", QRect(20, 426, 130, 32),
       [](QPainter& p, const QRect& r, Look look, PictureSet set) {
         // Follows the tabs' rule, greyed only in kMacro2's disable picture. The reset icon takes
         // a 16-pixel box and the caption is centred in the space left after 32 pixels.
         bool disabled = set == PictureSet::kMacro2 && look == Look::kDisable;
         DrawPlate(p, r,
                   disabled ? Look::kDisable : (look == Look::kDisable ? Look::kNormal : look),
                   disabled ? PlateKind::kApply : PlateKind::kPlain, {});
         QColor ink = disabled ? QColor(0x55, 0x5a, 0x64) : colour::kText;
         DrawIcon(p, QRectF(r.left() + 10, r.top() + 8, 16, 16), Icon::kReset, ink, 1.6);
         p.save();
         p.setFont(SkinFont(12, QFont::DemiBold));
         p.setPen(ink);
         p.drawText(QRectF(r).adjusted(32, 0, -8, 0), Qt::AlignCenter, QStringLiteral("Default"));
         p.restore();
       }});
  scene.buttons.push_back({"CONTROL_OK", QRect(470, 426, 100, 32),
                           [](QPainter& p, const QRect& r, Look look, PictureSet) {
                             DrawPlate(p, r, look == Look::kDisable ? Look::kNormal : look,
                                       PlateKind::kPrimary, {});
                           }});
  scene.buttons.push_back({"CONTROL_CANCEL", QRect(578, 426, 106, 32),
                           [](QPainter& p, const QRect& r, Look look, PictureSet) {
                             DrawPlate(p, r, look == Look::kDisable ? Look::kNormal : look,
                                       PlateKind::kPlain, {});
                           }});
  scene.buttons.push_back(
      MacroButton("FUNC_MACRO_ADD", QRect(190, 342, 86, 28), Icon::kPlus, true));
  scene.buttons.push_back(
      MacroButton("FUNC_MACRO_DELETE", QRect(284, 342, 86, 28), Icon::kMinus, true));
  scene.buttons.push_back(
      MacroButton("FUNC_MACRO_RECORD", QRect(588, 110, 92, 28), Icon::kRecord, false));
  const char* actions[] = {"FUNC_MACRO_DELETE2", "FUNC_MACRO_CLEAR", "FUNC_MACRO_UP_TOP",
                           "FUNC_MACRO_UP",      "FUNC_MACRO_DOWN",  "FUNC_MACRO_DOWN_BOTTOM"};
  // Rows step 34 pixels except from 178 to 222, a 44-pixel step that separates the first two
  // buttons from the last four.
  const int tops[] = {144, 178, 222, 256, 290, 324};
  for (int i = 0; i < 6; ++i) {
    scene.buttons.push_back(
        MacroButton(actions[i], QRect(588, tops[i], 92, 28), Icon::kMenu, false));
  }
  // Controls placed over the art. Several overlap inside the card: the three prompts at (190, 112)
  // and the two selects at (190, 142).
  auto& c = scene.controls;
  c["KEY_SETTING"] = QRect(284, 16, 340, 22);
  c["TISHI_SINGLE_STATIC"] = QRect(190, 112, 480, 40);
  c["FUNC_KEY_RADIO_KB"] = QRect(200, 172, 20, 20);
  c["FUNC_KEY_RADIO_KB_STATIC"] = QRect(226, 172, 120, 20);
  c["FUNC_KEY_INPUT"] = QRect(352, 168, 310, 28);
  c["FUNC_KEY_RADIO_MOU"] = QRect(200, 222, 20, 20);
  c["FUNC_KEY_RADIO_MOU_STATIC"] = QRect(226, 222, 120, 20);
  c["MEDIA_SETTING_TISHI"] = QRect(190, 112, 480, 24);
  c["FUNC_MEDIA_SELECT"] = QRect(190, 142, 480, 258);
  c["FUNCTION_KEY_SETTING_TISHI"] = QRect(190, 112, 480, 24);
  c["FUNC_FUNCTION_SELECT"] = QRect(190, 142, 480, 258);
  c["MARCO_NAME_SETTING"] = QRect(190, 110, 180, 22);
  c["FUNC_MACRO_LIST"] = QRect(190, 136, 180, 198);
  c["FUNC_MACRO_CYCLES_PROMPT"] = QRect(190, 378, 100, 24);
  c["FUNC_MACRO_CYCLES"] = QRect(294, 378, 76, 24);
  c["FUNC_MACRO_LIST2"] = QRect(380, 110, 200, 260);
  c["FUNC_MACRO_RECORD_DELAY"] = QRect(380, 380, 20, 20);
  c["FUNC_MACRO_RECORD_DELAY2"] = QRect(404, 380, 176, 20);
  // Only the macro and macro2 sets have a disable picture, which is where the greyed branches of
  // TabButton, MacroButton and the clear button take effect; the other sets stop at the down
  // picture.
  scene.pictures = {
      {"key_normal.jpg", Look::kNormal, PictureSet::kKey},
      {"key_over.jpg", Look::kOver, PictureSet::kKey},
      {"key_down.jpg", Look::kDown, PictureSet::kKey},
      {"macro_normal.jpg", Look::kNormal, PictureSet::kMacro},
      {"macro_over.jpg", Look::kOver, PictureSet::kMacro},
      {"macro_down.jpg", Look::kDown, PictureSet::kMacro},
      {"macro_disable.jpg", Look::kDisable, PictureSet::kMacro},
      {"macro2_normal.jpg", Look::kNormal, PictureSet::kMacro2},
      {"macro2_over.jpg", Look::kOver, PictureSet::kMacro2},
      {"macro2_down.jpg", Look::kDown, PictureSet::kMacro2},
      {"macro2_disable.jpg", Look::kDisable, PictureSet::kMacro2},
      {"media_normal.jpg", Look::kNormal, PictureSet::kMedia},
      {"media_over.jpg", Look::kOver, PictureSet::kMedia},
      {"media_down.jpg", Look::kDown, PictureSet::kMedia},
      {"function_normal.jpg", Look::kNormal, PictureSet::kFunction},
      {"function_over.jpg", Look::kOver, PictureSet::kFunction},
      {"function_down.jpg", Look::kDown, PictureSet::kFunction},
  };
  return scene;
}

// The profile manager: heading, a well that PROGRAM_LIST fills exactly, and six captioned buttons
// along the bottom with OK as the primary one.
Scene ProfileScene() {
  Scene scene;
  scene.size = QSize(520, 330);
  scene.background_file = "profile_bg.jpg";
  scene.mask_file = "profile_mask.bmp";
  scene.buttons_in_background = true;
  scene.background_set = PictureSet::kProfile;
  scene.chrome = [](QPainter& p, PictureSet) {
    DrawWindowChrome(p, QSize(520, 330), 52);
    DrawTitle(p, QRectF(20, 12, 300, 30), Icon::kProfile, QStringLiteral("Profiles"));
    DrawWell(p, QRect(20, 64, 480, 192));
  };
  scene.buttons.push_back(CaptionButton("FUNC_ADD", QRect(20, 274, 76, 34), QStringLiteral("Add")));
  scene.buttons.push_back(
      CaptionButton("FUNC_LOAD", QRect(102, 274, 76, 34), QStringLiteral("Load")));
  scene.buttons.push_back(
      CaptionButton("FUNC_DELETE", QRect(184, 274, 76, 34), QStringLiteral("Delete")));
  scene.buttons.push_back(
      CaptionButton("CONTROL2_APPLY", QRect(268, 274, 76, 34), QStringLiteral("Apply")));
  scene.buttons.push_back(CaptionButton("CONTROL_OK", QRect(348, 274, 72, 34), QStringLiteral("OK"),
                                        PlateKind::kPrimary));
  scene.buttons.push_back(
      CaptionButton("CONTROL_CANCEL", QRect(424, 274, 76, 34), QStringLiteral("Cancel")));
  scene.controls["PROGRAM_LIST"] = QRect(20, 64, 480, 192);
  scene.pictures = {{"Profile_normal.jpg", Look::kNormal, PictureSet::kProfile},
                    {"Profile_over.jpg", Look::kOver, PictureSet::kProfile},
                    {"Profile_down.jpg", Look::kDown, PictureSet::kProfile}};
  return scene;
}

// The update launcher: heading, a wrapped hint, a path well with a Browse button beside it, and
// three footer buttons; it lists only normal and over pictures.
Scene UpdateScene() {
  Scene scene;
  scene.size = QSize(480, 260);
  scene.background_file = "update_bg.jpg";
  scene.mask_file = "update_mask.bmp";
  scene.buttons_in_background = true;
  scene.background_set = PictureSet::kUpdate;
  scene.chrome = [](QPainter& p, PictureSet) {
    DrawWindowChrome(p, QSize(480, 260), 52);
    DrawTitle(p, QRectF(20, 12, 300, 30), Icon::kUpload, QStringLiteral("Firmware update"));
    p.save();
    p.setFont(SkinFont(11));
    p.setPen(colour::kTextDim);
    p.drawText(QRectF(20, 62, 440, 48), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Choose the updater program that came with the new firmware, "
                              "then start the update. Back up your profiles first."));
    p.restore();
    DrawWell(p, QRect(20, 120, 316, 28));
  };
  // The Browse button is 30 tall at y 119, one pixel beyond each side of the 28-pixel well at y
  // 120.
  scene.buttons.push_back(CaptionButton("CONTROL_OPENButton", QRect(344, 119, 116, 30),
                                        QString::fromUtf8("Browse\u2026")));
  scene.buttons.push_back(
      CaptionButton("CONTROL_BACKUPButton", QRect(20, 206, 130, 34), QStringLiteral("Back up")));
  scene.buttons.push_back(
      CaptionButton("CONTROL_CUPButton", QRect(196, 206, 126, 34), QStringLiteral("Cancel")));
  scene.buttons.push_back(CaptionButton("CONTROL_UPButton", QRect(330, 206, 130, 34),
                                        QStringLiteral("Update"), PlateKind::kPrimary));
  // The status text sits inside the well, inset 6 across and 2 down: (20, 120, 316, 28) becomes
  // (26, 122, 304, 24).
  scene.controls["CONTROL_UPStatic"] = QRect(26, 122, 304, 24);
  scene.controls["CONTROL_UPCombox"] = QRect(20, 160, 200, 24);
  scene.pictures = {{"update_normal.jpg", Look::kNormal, PictureSet::kUpdate},
                    {"update_over.jpg", Look::kOver, PictureSet::kUpdate}};
  return scene;
}

// The changes viewer: a well that CHANGES_LIST fills exactly, and CHANGES_AMOUNT running from x 20
// to 416, 8 pixels short of the Close button at 424.
Scene ChangesScene() {
  Scene scene;
  scene.size = QSize(520, 400);
  scene.background_file = "changes_bg.jpg";
  scene.mask_file = "changes_mask.bmp";
  scene.buttons_in_background = true;
  scene.background_set = PictureSet::kChanges;
  scene.chrome = [](QPainter& p, PictureSet) {
    DrawWindowChrome(p, QSize(520, 400), 52);
    DrawTitle(p, QRectF(20, 12, 300, 30), Icon::kProfile, QStringLiteral("Changes"));
    DrawWell(p, QRect(20, 64, 480, 258));
  };
  scene.buttons.push_back(CaptionButton("CONTROL_OK", QRect(424, 344, 76, 34),
                                        QStringLiteral("Close"), PlateKind::kPrimary));
  scene.controls["CHANGES_LIST"] = QRect(20, 64, 480, 258);
  scene.controls["CHANGES_AMOUNT"] = QRect(20, 344, 396, 34);
  scene.pictures = {{"changes_normal.jpg", Look::kNormal, PictureSet::kChanges},
                    {"changes_over.jpg", Look::kOver, PictureSet::kChanges},
                    {"changes_down.jpg", Look::kDown, PictureSet::kChanges}};
  return scene;
}

}  // namespace kelvoran::skingen
