// SPDX-License-Identifier: GPL-3.0-or-later
#include <QPainterPath>

#include "scene.h"

namespace kelvoran::skingen {
namespace {

QImage Render(const Scene& scene, Look look, PictureSet set, bool background) {
  QImage image(scene.size, QImage::Format_RGB32);
  image.fill(colour::kWindowBottom);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A button shows its picture from one pixel up and left of its own place.
  if (!background)
    p.translate(-1, -1);
  scene.chrome(p, set);
  if (background && !scene.buttons_in_background)
    return image;
  for (const ImageButton& button : scene.buttons)
    button.draw(p, button.rect, look, set);
  return image;
}

}  // namespace

QImage RenderBackground(const Scene& scene) {
  return Render(scene, Look::kNormal, scene.background_set, true);
}

QImage RenderStatePicture(const Scene& scene, Look look, PictureSet set) {
  return Render(scene, look, set, false);
}

QImage RenderMask(const Scene& scene) {
  QImage mask(scene.size, QImage::Format_RGB32);
  mask.fill(Qt::white);
  QPainter p(&mask);
  // Hard edges: every pixel is either pure white (outside) or black.
  p.setRenderHint(QPainter::Antialiasing, false);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, scene.size.width(), scene.size.height()), scene.corner_radius,
                         scene.corner_radius);
  p.fillPath(outline, Qt::black);
  p.end();
  // One bit a pixel keeps the file small; black and white stay exact.
  return mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

}  // namespace kelvoran::skingen
