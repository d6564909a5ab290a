// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/skinned_dialog.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ui/skin/freed_memory.h"
#include "ui/skin/skin_style.h"

namespace kelvoran::ui {

namespace {

// Offscreen and minimal platforms have no one to read a message box, and its
// modal loop would never end.
bool DisplayAvailable() {
  // Implements the base of skinned windows. Construction makes the window frameless, installs the
  // program's failure policy and picks the shaping for the platform. Each opening runs
  // SetUpForOpening, which calls ApplyWindowSkin to read the layout, load the background and mask,
  // derive colours, fix the size to the background and apply the outline. A failed load goes
  // through Fail, which records the file and runs the policy; if the policy returns, the step
  // gives false or a null image. State surfaces are built on first use, and repeated names share
  // one. Painting copies only the asked-for parts of the background, and a left-button press drags
  // the window.
  const QString platform = QGuiApplication::platformName();
  // An empty platform name also counts as no display.
  return !platform.isEmpty() && platform != QLatin1String("offscreen") &&
         platform != QLatin1String("minimal");
}

const char* FailureWords(SkinFailure failure) {
  switch (failure) {
    case SkinFailure::kBackground:
      return "cannot load the window's picture";
    case SkinFailure::kMask:
      return "cannot load the window's mask";
    case SkinFailure::kSurface:
      return "cannot load a skin picture";
  }
  // Reached only for a value outside the three enumerators.
  return "cannot load the skin";
}

}  // namespace

void ReportDataProblem(const std::string& line) {
  std::fprintf(stderr, "kelvoran: %s\n", line.c_str());
  // A message box needs an application object; without one, or on a headless platform, only the
  // stderr line is written.
  if (QGuiApplication::instance() != nullptr && DisplayAvailable()) {
    QMessageBox::warning(
        nullptr, QStringLiteral("Kelvoran"),
        QStringLiteral("The program cannot start:\n%1\n\nReinstalling it may help.")
            .arg(QString::fromStdString(line)));
  }
}

void EndProgramForSkinFailure(SkinFailure failure, const std::filesystem::path& file) {
  ReportDataProblem(std::string(FailureWords(failure)) + " " + file.string());
  std::exit(1);
}

// Members initialise in declaration order, so skin_folder_ reads layout_file_ after the move; the
// order of the fields must stay as it is.
SkinnedDialog::SkinnedDialog(std::filesystem::path layout_file, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      layout_file_(std::move(layout_file)),
      skin_folder_(layout_file_.parent_path()),
      failure_policy_(ProgramFailurePolicy()) {
  SetShaping(ShapingForPlatform(QGuiApplication::platformName()));
}

SkinnedDialog::~SkinnedDialog() {
  // The pictures and controls go with the window.
  ReturnFreedMemorySoon();
}

void SkinnedDialog::SetFailurePolicy(SkinFailurePolicy policy) {
  // An empty policy falls back to the program's, so Fail never calls an empty function.
  failure_policy_ = policy ? std::move(policy) : ProgramFailurePolicy();
}

void SkinnedDialog::SetShaping(WindowShaping shaping) {
  shaping_ = shaping;
  const bool translucent = shaping == WindowShaping::kTranslucent;
  // Masked, the background picture covers the whole window; translucent, the
  // outside of the outline is left clear.
  setAttribute(Qt::WA_TranslucentBackground, translucent);
  setAttribute(Qt::WA_NoSystemBackground, translucent);
  setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
  ApplyOutline();
}

void SkinnedDialog::ApplyOutline() {
  // Only masked shaping with a non-empty outline sets a mask; translucent shaping clips to the
  // outline in paintEvent instead.
  if (shaping_ == WindowShaping::kMask && !outline_.isEmpty()) {
    setMask(outline_);
  } else {
    clearMask();
  }
  update();
}

SkinFailurePolicy SkinnedDialog::ProgramFailurePolicy() {
  // The lambda captures this, so it reads failed_file_ at call time, just after Fail has set it.
  return [this](SkinFailure failure) { EndProgramForSkinFailure(failure, failed_file_); };
}

bool SkinnedDialog::PrepareToOpen() {
  return SetUpForOpening();
}

int SkinnedDialog::exec() {
  // A skin that fails returns Rejected without showing the window.
  if (!PrepareToOpen())
    return QDialog::Rejected;
  return QDialog::exec();
}

void SkinnedDialog::done(int result) {
  // The background is dropped on every close; the next PrepareToOpen loads it again through
  // ApplyWindowSkin.
  background_ = QImage();
  QDialog::done(result);
  // After whatever the window frees as it closes.
  ReturnFreedMemorySoon();
}

bool SkinnedDialog::SetUpForOpening() {
  return ApplyWindowSkin();
}

void SkinnedDialog::Fail(SkinFailure failure, std::filesystem::path file) {
  // Cleared before the policy runs, so ApplyingSkin() reads false if the policy returns.
  applying_skin_ = false;
  failed_file_ = std::move(file);
  failure_policy_(failure);
}

void SkinnedDialog::CentreOver(const QWidget* over) {
  const QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  const QRect available = screen->availableGeometry();
  // A hidden `over` has no frame to centre on, so the screen's available area is used.
  const QRect target = over != nullptr && over->isVisible() ? over->frameGeometry() : available;
  QRect placed(QPoint(), frameSize());
  placed.moveCenter(target.center());
  // max keeps the upper bound at or above the lower. With an available area of 0..1919 and a width
  // of 2000, the bound is max(0, -80) = 0, so the window sticks to the left edge.
  placed.moveLeft(std::clamp(placed.left(), available.left(),
                             std::max(available.left(), available.right() - placed.width() + 1)));
  placed.moveTop(std::clamp(placed.top(), available.top(),
                            std::max(available.top(), available.bottom() - placed.height() + 1)));
  move(placed.topLeft());
}

bool SkinnedDialog::ApplyWindowSkin() {
  applying_skin_ = true;
  // The layout file is read again on every opening.
  layout_ = SkinLayout::Load(layout_file_);
  std::optional<std::string> main_name = layout_.MainPicture();
  std::optional<std::filesystem::path> main_path =
      main_name ? layout_.PicturePath(*main_name) : std::nullopt;
  QImage background = main_path ? LoadSkinPicture(*main_path) : QImage();
  if (background.isNull()) {
    // With no Main entry, or a name PicturePath rejects, the layout file is reported as the failed
    // file.
    Fail(SkinFailure::kBackground, main_path ? *main_path : layout_file_);
    return false;
  }
  std::optional<std::string> mask_name = layout_.MaskPicture();
  std::optional<std::filesystem::path> mask_path =
      mask_name ? layout_.PicturePath(*mask_name) : std::nullopt;
  QImage mask = mask_path ? LoadSkinPicture(*mask_path) : QImage();
  if (mask.isNull()) {
    Fail(SkinFailure::kMask, mask_path ? *mask_path : layout_file_);
    return false;
  }
  // RGB32 has no alpha, so the painted background is opaque.
  background_ = background.convertToFormat(QImage::Format_RGB32);
  // The native widgets on the window (menus, list popups, headers) and the
  // boxes it opens look like it.
  UseSkinColours(*this, SkinColoursOf(background_));
  // The position is saved before the resize and restored after it.
  QPoint position = pos();
  setFixedSize(background_.size());
  move(position);
  // The outline is all the window needs of the mask picture.
  outline_ = RegionFromMask(mask);
  ApplyOutline();
  applying_skin_ = false;
  return true;
}

QImage SkinnedDialog::LoadWindowStateSurface(std::string_view relative_name) {
  // Before any skin has been applied there is no background, so the widget's current size is used.
  QSize client = background_.isNull() ? size() : background_.size();
  const std::optional<std::filesystem::path> path = layout_.PicturePath(relative_name);
  std::optional<QImage> surface = LoadStateSurface(path, client);
  if (!surface) {
    // A name PicturePath rejects is reported joined onto the skin folder.
    Fail(SkinFailure::kSurface, path ? *path : skin_folder_ / relative_name);
    return {};
  }
  return *surface;
}

std::vector<QImage> SkinnedDialog::LoadWindowStateSurfaces(
    std::span<const std::string_view> names) {
  // A repeated name shares its first surface, so it is decoded once.
  std::vector<QImage> surfaces;
  surfaces.reserve(names.size());
  // Deferring first makes a repeated name share one DeferredSurface, and Image() on it gives that
  // surface's image.
  for (const std::shared_ptr<DeferredSurface>& surface : DeferWindowStateSurfaces(names))
    surfaces.push_back(surface->Image());
  return surfaces;
}

std::shared_ptr<DeferredSurface> SkinnedDialog::DeferWindowStateSurface(
    std::string_view relative_name) {
  return std::make_shared<DeferredSurface>(
      [this, relative_name] { return LoadWindowStateSurface(relative_name); });
}

std::vector<std::shared_ptr<DeferredSurface>> SkinnedDialog::DeferWindowStateSurfaces(
    std::span<const std::string_view> names) {
  std::vector<std::shared_ptr<DeferredSurface>> surfaces;
  surfaces.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // Only names before i are searched. For {a, b, a}, at i = 2 the search finds index 0, so slot
    // 2 reuses slot 0's surface.
    const auto first =
        std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]);
    const auto earlier = static_cast<size_t>(first - names.begin());
    surfaces.push_back(earlier < i ? surfaces[earlier] : DeferWindowStateSurface(names[i]));
  }
  return surfaces;
}

void SkinnedDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // A translucent window paints only inside the outline, so the outside stays clear.
  const QRegion asked = shaping_ == WindowShaping::kTranslucent && !outline_.isEmpty()
                            ? event->region() & outline_
                            : event->region();
  // Without a background (after done, or before a skin) the asked region is painted black.
  if (background_.isNull()) {
    painter.setClipRegion(asked);
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // Only the parts asked for: under an animated key that is a thin strip,
  // and copying those is far cheaper than the whole picture clipped.
  for (const QRect& part : asked) {
    // The background sits at the window's origin, so each part is drawn at the same point it is
    // copied from.
    painter.drawImage(part.topLeft(), background_, part);
  }
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  event->accept();
  // The system move works everywhere, Wayland included; following the mouse
  // ourselves is the fallback for platforms without it.
  if (QWindow* window = windowHandle(); window && window->startSystemMove())
    return;
  // The cursor's offset from the window's top-left corner, held for the drag until the left button
  // is released.
  drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* event) {
  // drag_offset_ is set only when the system move was not available.
  if (drag_offset_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - *drag_offset_);
    event->accept();
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    drag_offset_.reset();
  QDialog::mouseReleaseEvent(event);
}

}  // namespace kelvoran::ui
