// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every skinned window: frameless, sized and shaped by its skin's
// background and mask pictures, and moved by dragging its own surface.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRegion>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/skin/skin_button.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/window_shape.h"

namespace kelvoran::ui {

enum class SkinFailure {
  kBackground,  // "Main" missing, unreadable or not a picture
  kMask,        // the mask picture cannot be loaded
  kSurface,     // an off-screen surface cannot be created
};

// What a window does when its skin cannot be applied. The program's policy
// names the file, says so (on stderr, and in a message box when there is a
// display) and ends with exit code 1; tests observe the call instead. When a
// policy returns, the failing operation gives up and reports failure.
using SkinFailurePolicy = std::function<void(SkinFailure)>;
[[noreturn]] void EndProgramForSkinFailure(SkinFailure failure, const std::filesystem::path& file);

// One line about missing or broken program data: to stderr, and in a warning
// box when a display can show one.
void ReportDataProblem(const std::string& line);

class SkinnedDialog : public QDialog {
  Q_OBJECT

 public:
  // `layout_file` is the window's layout file; its folder is the skin folder.
  explicit SkinnedDialog(std::filesystem::path layout_file, QWidget* parent = nullptr);
  ~SkinnedDialog() override;

  void SetFailurePolicy(SkinFailurePolicy policy);
  // How the outline is made; by default as the running platform needs. Set
  // before the window is first shown: its surface's format follows it.
  void SetShaping(WindowShaping shaping);
  WindowShaping Shaping() const { return shaping_; }
  // The outline from the skin's mask, whichever way it is applied.
  const QRegion& Outline() const { return outline_; }
  // The file the last skin failure could not load.
  const std::filesystem::path& FailedFile() const { return failed_file_; }

  // Initialises the window for an opening: runs SetUpForOpening. exec() does it
  // itself; a window shown with show() calls it first. False when the skin
  // could not be applied (only reached when the failure policy returns).
  bool PrepareToOpen();
  int exec() override;
  // Moves the window to the middle of `over` while it is shown, else of its
  // screen; kept on that screen. Call after PrepareToOpen (the skin sets the
  // size).
  void CentreOver(const QWidget* over);
  // Ending the dialog releases the background picture.
  void done(int result) override;

  const std::filesystem::path& LayoutFile() const { return layout_file_; }
  const std::filesystem::path& SkinFolder() const { return skin_folder_; }
  // The layout as read by the last ApplyWindowSkin.
  const SkinLayout& Layout() const { return layout_; }
  const QImage& Background() const { return background_; }
  bool ApplyingSkin() const { return applying_skin_; }

  // A state picture of this window (a name relative to the skin folder), as a
  // surface of the client size plus the margin. A missing picture gives a
  // black surface; when no surface can be made the failure policy runs and
  // the result is null.
  QImage LoadWindowStateSurface(std::string_view relative_name);
  // The state pictures `names` in order, each as above; a name that repeats
  // shares the surface of its first appearance instead of a second decode.
  std::vector<QImage> LoadWindowStateSurfaces(std::span<const std::string_view> names);
  // The same as surfaces loaded when first drawn (see DeferredSurface), so a
  // window can release them while it is closed.
  // The name is kept, not copied: the skin catalog's names live for the program.
  std::shared_ptr<DeferredSurface> DeferWindowStateSurface(std::string_view relative_name);
  std::vector<std::shared_ptr<DeferredSurface>> DeferWindowStateSurfaces(
      std::span<const std::string_view> names);

 protected:
  // Set-up for each opening; derived windows call this first, then place their
  // controls.
  virtual bool SetUpForOpening();
  // Reads the layout file, loads the background and mask, sizes and shapes
  // the window.
  bool ApplyWindowSkin();

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Fail(SkinFailure failure, std::filesystem::path file);
  void ApplyOutline();
  // The program's policy, naming this window's failed file.
  SkinFailurePolicy ProgramFailurePolicy();

  std::filesystem::path layout_file_;
  std::filesystem::path skin_folder_;
  SkinLayout layout_;
  QImage background_;
  WindowShaping shaping_ = WindowShaping::kMask;
  QRegion outline_;
  bool applying_skin_ = false;
  SkinFailurePolicy failure_policy_;
  std::filesystem::path failed_file_;  // the file of the last failure
  // Set while the window follows the mouse itself (no system move available).
  std::optional<QPoint> drag_offset_;
};

}  // namespace kelvoran::ui
