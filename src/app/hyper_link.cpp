// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hyper_link.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QUrl>

namespace kelvoran::app {

// A strict parse comes first. An address with no scheme is reread the way a browser reads a bare
// address. An empty return means success, as LinkOpener expects.
QString OpenWebAddress(const QString& address) {
  QUrl url(address.trimmed(), QUrl::StrictMode);
  if (url.scheme().isEmpty()) {
    // "www.example.com" and the like: the browser's reading of a bare address.
    url = QUrl::fromUserInput(address.trimmed());
  }
  if (!url.isValid() || url.host().isEmpty()) {
    return QStringLiteral("The address is not valid.");
  }
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    return QStringLiteral("Only web addresses (http and https) are opened.");
  }
  if (!QDesktopServices::openUrl(url)) {
    return QStringLiteral("No program to open web addresses was found.");
  }
  return QString();
}

void OpenHelpPage(const QString& index_file) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(index_file));
}

QString LinkFailureText(const QString& reason) {
  return QStringLiteral("Unable to open hyperlink:\n\n") + reason;
}

// Plain text format, so an address containing markup is shown as typed and never rendered.
HyperLink::HyperLink(LinkOpener opener, model::Prompter& prompter, QWidget* parent)
    : QLabel(parent), opener_(std::move(opener)), prompter_(prompter) {
  setCursor(Qt::PointingHandCursor);
  setTextFormat(Qt::PlainText);
  UpdateLook();
}

void HyperLink::SetAddress(const QString& address) {
  address_ = address;
  setText(address);
  setToolTip(address);
}

// Hover takes precedence over visited: a followed link shows red while the mouse is over it, and
// purple otherwise.
QColor HyperLink::CurrentColour() const {
  if (hovered_) {
    return kHoverColour;
  }
  return visited_ ? kVisitedColour : kLinkColour;
}

// With no opener the reason is "No opener.", so a warning is shown. The link becomes visited only
// after a successful open.
void HyperLink::Follow() {
  const QString reason = opener_ ? opener_(address_) : QStringLiteral("No opener.");
  if (!reason.isEmpty()) {
    prompter_.Warn(LinkFailureText(reason).toStdString());
    return;
  }
  visited_ = true;
  UpdateLook();
}

// The look is updated before the base class handles the event.
void HyperLink::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  UpdateLook();
  QLabel::enterEvent(event);
}

void HyperLink::leaveEvent(QEvent* event) {
  hovered_ = false;
  UpdateLook();
  QLabel::leaveEvent(event);
}

void HyperLink::mousePressEvent(QMouseEvent* event) {
  // A plain label lets presses through to its parent, which would then get
  // the release too; the link keeps both.
  if (event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  QLabel::mousePressEvent(event);
}

// The link opens only when the left button is released inside the label. Pressing and then
// dragging off cancels the click.
void HyperLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Follow();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

// Works on copies of the palette and font. Only the text colour and the underline change, and the
// underline appears only while hovered.
void HyperLink::UpdateLook() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, CurrentColour());
  setPalette(colours);
  QFont look = font();
  look.setUnderline(hovered_);
  setFont(look);
}

}  // namespace kelvoran::app
