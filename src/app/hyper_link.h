// SPDX-License-Identifier: GPL-3.0-or-later
// A web link label: the address in link blue, red and underlined only while
// the mouse is over it, purple once followed; the address is also its tooltip.
// A click opens the address; when that fails a warning says why.
#pragma once

#include <QColor>
#include <QLabel>
#include <functional>

#include "model/prompter.h"

namespace kelvoran::app {

// Opens `address`; returns an empty string on success, the reason otherwise.
using LinkOpener = std::function<QString(const QString& address)>;

// The system's opener for web addresses. Only http and https are opened, so a
// layout file cannot make a click start a local program or open a local file.
QString OpenWebAddress(const QString& address);

// The help operation: opens the local help page with the system's viewer. The
// result is not checked, as nothing sensible follows from a failure.
void OpenHelpPage(const QString& index_file);

// The warning text for a link that could not be opened.
QString LinkFailureText(const QString& reason);

// Caption of the program's own message boxes.
inline constexpr const char* kApplicationTitle = "Kelvoran";

class HyperLink : public QLabel {
  Q_OBJECT

 public:
  static constexpr QColor kLinkColour{0, 0, 238};
  static constexpr QColor kHoverColour{255, 0, 0};
  static constexpr QColor kVisitedColour{85, 26, 139};

  HyperLink(LinkOpener opener, model::Prompter& prompter, QWidget* parent = nullptr);

  // Sets caption, target and tooltip.
  void SetAddress(const QString& address);
  QString Address() const { return address_; }

  bool IsHovered() const { return hovered_; }
  bool IsVisited() const { return visited_; }
  QColor CurrentColour() const;
  bool IsUnderlined() const { return font().underline(); }

  // Opens the address as a click does.
  void Follow();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void UpdateLook();

  LinkOpener opener_;
  model::Prompter& prompter_;
  QString address_;
  bool hovered_ = false;
  bool visited_ = false;
};

}  // namespace kelvoran::app
