// SPDX-License-Identifier: GPL-3.0-or-later
// Generates the program's default skin: every window's layout file together
// with its background, mask and state pictures, the lighting panel's pictures
// and the program's icons. Usage: kelvoran-skingen OUTPUT_FOLDER VERSION LINK
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "scene.h"
#include "ui/skin/skin_catalog.h"

namespace kelvoran::skingen {
namespace {

namespace catalog = ui::skin_catalog;

// Quality handed to the JPEG writer for every ".jpg" path; the BMP and PNG writers never see it.
constexpr int kJpegQuality = 95;

// Writes through QSaveFile, so a failed encode leaves any earlier file at path untouched:
// cancelWriting drops the temporary copy, and only commit replaces the target. The format follows
// the extension. For example, "Arrow.jpg" is written as JPEG, "x.bmp" as BMP and anything else as
// PNG.
bool SaveImage(const QImage& image, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  QByteArray format = path.endsWith(".jpg") ? "JPEG" : path.endsWith(".bmp") ? "BMP" : "PNG";
  QImageWriter writer(&file, format);
  if (format == "JPEG")
    writer.setQuality(kJpegQuality);
  if (!writer.write(image)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// Formats as "x,y,width,height". For example, QRect(10, 20, 30, 40) gives "10,20,30,40", the form
// the layout's BUTTONINFO comment describes.
std::string Rect(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) +
         "," + std::to_string(r.height());
}

// Builds the whole layout text in memory, then writes it with one QSaveFile commit. Image buttons
// come first, in scene order. Controls and sources follow in std::map key order, so the output is
// the same from run to run. The Link line is written only for a non-empty link, and the
// BUTTONINFO2 section only when the scene has source rectangles.
bool WriteLayout(const Scene& scene, const QString& path) {
  std::string text =
      "; Default skin, generated at build time together with its pictures.\n"
      "; BUTTONINFO: x,y,width,height of each control in the window.\n"
      "[SCREEN]\n";
  text += "Main=" + scene.background_file + "\n";
  text += "Mask=" + scene.mask_file + "\n";
  if (!scene.link.empty())
    text += "Link=" + scene.link + "\n";
  for (const auto& [key, value] : scene.screen)
    text += key + "=" + value + "\n";
  text += "\n[BUTTONINFO]\n";
  for (const ImageButton& button : scene.buttons)
    text += button.key + "=" + Rect(button.rect) + "\n";
  for (const auto& [key, rect] : scene.controls)
    text += key + "=" + Rect(rect) + "\n";
  if (!scene.sources.empty()) {
    text += "\n[BUTTONINFO2]\n";
    for (const auto& [key, rect] : scene.sources)
      text += key + "=" + Rect(rect) + "\n";
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  file.write(text.data(), static_cast<qint64>(text.size()));
  return file.commit();
}

// Every key the windows read must be in the layout, inside the window, and
// never at the place that hides a button.
bool CheckKeys(const Scene& scene, std::string_view window, const std::vector<std::string>& keys) {
  // present collects every key the scene places, buttons and controls alike; source rectangles are
  // not checked here.
  std::set<std::string> present;
  QRect window_rect(QPoint(0, 0), scene.size);
  bool ok = true;
  // A rectangle fails when any part of it leaves the window or when its corner is exactly (1,1).
  // In a 100x100 window, (90,0,20,10) fails and so does (1,1,5,5). Each failure is printed and
  // clears ok, but checking goes on, so one run reports every problem.
  auto check = [&](const std::string& key, const QRect& rect) {
    present.insert(key);
    if (!window_rect.contains(rect) || (rect.x() == 1 && rect.y() == 1)) {
      std::fprintf(stderr, "skingen: %s: %s lies outside the window\n", window.data(), key.c_str());
      ok = false;
    }
  };
  for (const ImageButton& button : scene.buttons)
    check(button.key, button.rect);
  for (const auto& [key, rect] : scene.controls)
    check(key, rect);
  // Each key the window reads must then have been placed; a key listed twice in keys and never
  // placed is reported twice.
  for (const std::string& key : keys) {
    if (!present.contains(key)) {
      std::fprintf(stderr, "skingen: %s: no place for %s\n", window.data(), key.c_str());
      ok = false;
    }
  }
  return ok;
}

// Copies any range of string-like values, such as the catalog's string_view arrays, onto the end
// of out.
template <typename Range>
void Append(std::vector<std::string>& out, const Range& keys) {
  for (const auto& key : keys)
    out.emplace_back(key);
}

std::vector<std::string> MainKeys() {
  std::vector<std::string> keys = catalog::MainImageButtonKeys();
  Append(keys, catalog::kMainMovedControls);
  Append(keys, catalog::kArrowButtonKeys);
  // CheckKeys tests only membership, so the order of these groups does not affect the check.
  for (std::string_view key : catalog::kMainPlacedControls) {
    // The maker's web pages: this skin has none, so they keep the default place.
    if (key == "CONTROL_Network" || key == "CONTROL_Facebook" || key == "CONTROL_twitter")
      continue;
    keys.emplace_back(key);
  }
  return keys;
}

// The key check runs first, and a failure writes nothing for the window. After that every file is
// attempted even when an earlier one fails. Each save sits on the left of "&& ok", so it always
// runs, and ok stays false once cleared.
bool WriteWindow(const Scene& scene, const QDir& out, std::string_view layout_name,
                 const std::vector<std::string>& keys) {
  if (!CheckKeys(scene, layout_name, keys))
    return false;
  bool ok = WriteLayout(scene, out.filePath(QString::fromUtf8(
                                   layout_name.data(), static_cast<int>(layout_name.size()))));
  ok = SaveImage(RenderBackground(scene),
                 out.filePath(QString::fromStdString(scene.background_file))) &&
       ok;
  ok = SaveImage(RenderMask(scene), out.filePath(QString::fromStdString(scene.mask_file))) && ok;
  for (const StatePicture& picture : scene.pictures) {
    ok = SaveImage(RenderStatePicture(scene, picture.look, picture.set),
                   out.filePath(QString::fromStdString(picture.file))) &&
         ok;
  }
  return ok;
}

// A short write counts as a failure, just like a failed open or commit; unlike SaveImage, this
// prints the path.
bool SaveText(const std::string& text, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Saves each image under its map key as the file name inside out, with the extension choosing the
// format; one failure does not stop the rest.
bool SaveAll(const std::map<std::string, QImage>& images, const QDir& out) {
  bool ok = true;
  for (const auto& [name, image] : images) {
    ok = SaveImage(image, out.filePath(QString::fromStdString(name))) && ok;
  }
  return ok;
}

// mkpath(".") creates the folder and any missing parents; if that fails nothing is written and the
// exit code is 1.
int Run(const QString& folder, const std::string& version, const std::string& link) {
  QDir out(folder);
  if (!out.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "skingen: cannot create %s\n", qPrintable(folder));
    return 1;
  }
  // The main scene is built once and reused for its own window, for the arrow picture cut at its
  // BUTTONINFO2 positions and for the lighting pictures sized to its controls.
  Scene main = MainScene(version, link);
  // Each other window's expected keys are its buttons followed by its placed controls, taken from
  // the catalog.
  std::vector<std::string> composite_keys;
  Append(composite_keys, catalog::kCompositeKeySetButtons);
  Append(composite_keys, catalog::kCompositeMacroSetButtons);
  Append(composite_keys, catalog::kCompositePlacedControls);
  std::vector<std::string> profile_keys;
  Append(profile_keys, catalog::kProfileButtons);
  Append(profile_keys, catalog::kProfilePlacedControls);
  std::vector<std::string> update_keys;
  Append(update_keys, catalog::kUpdateButtons);
  Append(update_keys, catalog::kUpdatePlacedControls);
  std::vector<std::string> changes_keys;
  Append(changes_keys, catalog::kChangesButtons);
  Append(changes_keys, catalog::kChangesPlacedControls);

  // Every step runs even after an earlier failure, so one run shows all problems; the exit code is
  // 0 only when all of them succeeded.
  bool ok = WriteWindow(main, out, catalog::kMainLayout, MainKeys());
  ok = SaveImage(ArrowPicture(main), out.filePath(QStringLiteral("Arrow.jpg"))) && ok;
  ok = WriteWindow(CompositeScene(), out, catalog::kCompositeLayout, composite_keys) && ok;
  ok = WriteWindow(ProfileScene(), out, catalog::kProfileLayout, profile_keys) && ok;
  ok = WriteWindow(UpdateScene(), out, catalog::kUpdateLayout, update_keys) && ok;
  ok = WriteWindow(ChangesScene(), out, catalog::kChangesLayout, changes_keys) && ok;
  ok = SaveAll(LightingBitmaps(main), out) && ok;
  ok = SaveAll(ProgramIcons(), out) && ok;
  ok = SaveText(ProgramIconSvg(), out.filePath(QStringLiteral("kelvoran.svg"))) && ok;
  if (!ok)
    std::fprintf(stderr, "skingen: the skin in %s is incomplete\n", qPrintable(folder));
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace kelvoran::skingen

// Unless QT_QPA_PLATFORM is already set and non-empty, the offscreen platform is selected so the
// generator runs without a display. This must happen before QGuiApplication is constructed.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The count is checked after the application object exists, because QGuiApplication takes the Qt
  // options it recognises out of argc and argv; a wrong count exits with 2.
  if (argc != 4) {
    std::fprintf(stderr, "usage: kelvoran-skingen OUTPUT_FOLDER VERSION LINK\n");
    return 2;
  }
  // The folder is decoded with the local 8-bit encoding; version and link go into the scene as raw
  // bytes.
  return kelvoran::skingen::Run(QString::fromLocal8Bit(argv[1]), argv[2], argv[3]);
}
