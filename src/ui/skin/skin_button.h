// SPDX-License-Identifier: GPL-3.0-or-later
// The image button of every skinned window: its faces are cut out of
// full-window state pictures at the button's own position.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPainter;

namespace kelvoran::ui {

// The five state surfaces of an image button, in the order every layout
// table names them. A null image is "no surface": nothing is drawn for it.
struct ButtonFaces {
  QImage normal;
  QImage hover;
  QImage pressed;
  QImage disabled;
  QImage active;
};

// A state surface decoded the first time a button draws it, then kept: the
// buttons given it share that one picture. A surface only seen under the
// mouse costs nothing until then. Window thread only.
class DeferredSurface {
 public:
  using Loader = std::function<QImage()>;
  explicit DeferredSurface(Loader load) : load_(std::move(load)) {}

  // Loads on the first call; a load that gives a null image is not repeated.
  const QImage& Image();
  bool Loaded() const { return loaded_; }
  // Forgets the picture; the next Image() loads it again.
  void Release();

 private:
  Loader load_;
  QImage image_;
  bool loaded_ = false;
};

// Deferred sources of the five faces, in the order of ButtonFaces; null where
// the face is given directly.
using DeferredFaces = std::array<std::shared_ptr<DeferredSurface>, 5>;

enum class ButtonFace { kNormal, kHover, kPressed, kDisabled, kActive, kToggleOff, kToggleOn };

struct ButtonFaceInputs {
  bool enabled = true;
  bool toggle_mode = false;
  bool toggled_on = false;
  bool pressed = false;
  bool hovered = false;
  bool active = false;
};

// Disabled beats everything; a toggle button ignores press, hover and active.
ButtonFace ChooseButtonFace(const ButtonFaceInputs& inputs);

// Text drawing formats, as numbers so layout code can pass them through.
inline constexpr int kTextCentre = 0x01;
inline constexpr int kTextRight = 0x02;
inline constexpr int kTextVCentre = 0x04;
inline constexpr int kTextBottom = 0x08;
inline constexpr int kTextWordBreak = 0x10;
inline constexpr int kTextSingleLine = 0x20;
inline constexpr int kTextDefaultFormat = kTextCentre | kTextVCentre | kTextSingleLine;  // 37

struct ButtonTextStyle {
  bool draw_text = false;
  int points = 8;
  QString face_name = QStringLiteral("Tahoma Unicode MS");
  // Normal, hover, pressed, disabled, active.
  std::array<QColor, 5> colors = {Qt::black, Qt::black, Qt::black, Qt::black, Qt::black};
  int format = kTextDefaultFormat;
};

struct ButtonTextMargins {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

inline constexpr int kButtonTooltipDelayMs = 300;
inline constexpr int kButtonTextMaxChars = 259;

class SkinButton : public QAbstractButton {
  Q_OBJECT

 public:
  // Called after every drawing; the flag is true when the normal face was drawn.
  using DrawCallback = std::function<void(SkinButton& button, QPainter& painter, bool normal)>;

  explicit SkinButton(QWidget* parent = nullptr);

  // Each of these repaints the button.
  // Source position and surfaces; forgets hover and press. Both drop the
  // deferred faces given before.
  void SetFaces(QPoint source, const ButtonFaces& faces);
  void SetStateSurfaces(const ButtonFaces& faces);
  // Faces left null by SetFaces that come from a deferred surface: it is
  // loaded when the face is first drawn and kept in Faces() from then on.
  void SetDeferredFaces(const DeferredFaces& faces);
  // Forgets the faces loaded from deferred surfaces, so that releasing those
  // surfaces frees their pictures; they load again when next drawn.
  void ReleaseDeferredFaces();
  void SetSourcePosition(QPoint source);
  void SetToggleFaces(const QImage& off, const QImage& on, bool toggle_mode, bool toggled_on);
  void SetActive(bool active, bool repaint_now = true);
  void SetTextStyle(const ButtonTextStyle& style);
  void SetTextMargins(const ButtonTextMargins& margins);
  // Angle in tenths of a degree, counter-clockwise.
  void SetTextRotation(int tenths_of_degree, bool bold_and_centred);
  void SetFrame(const QColor& color, bool frame_mode);

  // These do not repaint. An empty text leaves the tooltip as it was.
  void SetTooltip(const QString& text, bool active);
  // The tooltip made by `source` only when it is shown or asked for, for
  // texts that cost lookups and are seldom seen (the key buttons').
  void SetTooltipSource(std::function<QString()> source);
  void SetDrawCallback(DrawCallback callback);
  // One of a set of choices (profiles, report rates): screen readers hear it
  // as a radio button, checked while it is active.
  void SetChoice(bool choice) { choice_ = choice; }
  bool IsChoice() const { return choice_; }

  QPoint SourcePosition() const { return source_; }
  const ButtonFaces& Faces() const { return faces_; }
  bool IsActive() const { return active_; }
  bool IsHovered() const { return hovered_; }
  bool IsToggleMode() const { return toggle_mode_; }
  bool IsToggledOn() const { return toggled_on_; }
  bool IsFrameMode() const { return frame_mode_; }
  QColor FrameColor() const { return frame_color_; }
  const ButtonTextStyle& TextStyle() const { return text_style_; }
  QString TooltipText() const { return tooltip_source_ ? tooltip_source_() : tooltip_text_; }
  bool IsTooltipActive() const { return tooltip_active_; }
  // What is drawn for `face`, a deferred surface loaded if need be.
  const QImage& SurfaceFor(ButtonFace face);
  // The face chosen at the last drawing (normal before the first one).
  ButtonFace LastFace() const { return last_face_; }
  // The face the next drawing will choose.
  ButtonFace CurrentFace() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QColor TextColorFor(ButtonFace face) const;
  void DrawText(QPainter& painter, ButtonFace face);
  void DrawFrame(QPainter& painter) const;
  void UpdateOpaquePaint();
  const QFont& TextFont();
  void ShowTooltip();

  ButtonFaces faces_;
  DeferredFaces deferred_;
  QImage toggle_off_;
  QImage toggle_on_;
  QImage last_surface_;
  ButtonFace last_face_ = ButtonFace::kNormal;
  bool hovered_ = false;
  bool active_ = false;
  bool toggle_mode_ = false;
  bool toggled_on_ = false;
  QPoint source_{1, 1};
  ButtonTextStyle text_style_;
  ButtonTextMargins text_margins_;
  int rotation_tenths_ = 0;
  bool bold_and_centred_ = false;
  DrawCallback draw_callback_;
  QString tooltip_text_;
  std::function<QString()> tooltip_source_;
  bool tooltip_active_ = false;
  QTimer tooltip_timer_;
  bool frame_mode_ = false;
  bool choice_ = false;
  bool ring_shown_ = false;
  QColor frame_color_ = Qt::black;
  std::optional<QFont> font_;
  int font_dpi_ = 0;
};

}  // namespace kelvoran::ui
