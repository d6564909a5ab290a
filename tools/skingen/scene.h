// SPDX-License-Identifier: GPL-3.0-or-later
// A skinned window of the default skin as the generator sees it: its size,
// its background art and every control with its rectangle. The layout file
// and every picture are drawn from the same scene, so they always agree.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "art.h"

namespace kelvoran::skingen {

// Picture sets of windows that have more than one (the key editor's pages).
enum class PictureSet {
  kMain,
  kKey,
  kMacro,
  kMacro2,
  kMedia,
  kFunction,
  kProfile,
  kUpdate,
  kChanges
};

struct ImageButton {
  std::string key;
  QRect rect;
  std::function<void(QPainter&, const QRect&, Look, PictureSet)> draw;
};

struct StatePicture {
  std::string file;
  Look look;
  PictureSet set;
};

struct Scene {
  QSize size;
  std::string background_file;
  std::string mask_file;
  std::string link;  // empty: no "Link" key
  // Further "SCREEN" values.
  std::map<std::string, std::string> screen;
  int corner_radius = 16;
  PictureSet background_set = PictureSet::kMain;
  // Whether image buttons are part of the background picture.
  bool buttons_in_background = false;
  std::function<void(QPainter&, PictureSet)> chrome;
  std::vector<ImageButton> buttons;
  // Other "BUTTONINFO" keys: labels, lists, sliders, pictures.
  std::map<std::string, QRect> controls;
  // "BUTTONINFO2" keys: source positions of faces.
  std::map<std::string, QRect> sources;
  std::vector<StatePicture> pictures;
};

Scene MainScene(const std::string& version, const std::string& link);
Scene CompositeScene();
Scene ProfileScene();
Scene UpdateScene();
Scene ChangesScene();

// The arrow faces, cut from their own picture at the "BUTTONINFO2" positions.
QImage ArrowPicture(const Scene& main_scene);

QImage RenderBackground(const Scene& scene);
// State pictures hold each face one pixel up and left of its button, where the
// buttons cut them out.
QImage RenderStatePicture(const Scene& scene, Look look, PictureSet set);
QImage RenderMask(const Scene& scene);

// Pictures of the lighting panel and the busy indicator, by file name, sized
// to the controls of the main scene that show them.
std::map<std::string, QImage> LightingBitmaps(const Scene& main_scene);
// The tray's three icons and the application icon, by file name.
// The program's icon in the usual hicolor sizes ("kelvoran-<size>.png"), plus
// the tray's state icons.
inline constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
std::map<std::string, QImage> ProgramIcons();
// The program's icon as a scalable picture.
std::string ProgramIconSvg();

}  // namespace kelvoran::skingen
