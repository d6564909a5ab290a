// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray_icon.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyleHints>

#include <utility>

#include "app/hyper_link.h"

namespace kelvoran::app {

namespace {

// The pixmap's side in pixels; the coordinates in DrawStateIcon are laid out for this 64 by 64
// square.
constexpr int kDrawnIconSize = 64;

// kNoKeyboard, and any value the switch does not name, falls through to grey.
QColor BodyColour(StateIcon icon) {
  switch (icon) {
    case StateIcon::kKeyboard:
      return QColor(0x2e, 0x8b, 0x57);
    case StateIcon::kNotification:
      return QColor(0xe6, 0x7e, 0x22);
    case StateIcon::kNoKeyboard:
      break;
  }
  return QColor(0x80, 0x80, 0x80);
}

// A setting of zero or less is treated like no setting, so TrayClicks always gets a positive
// window.
std::chrono::milliseconds DoubleClickInterval() {
  // The desktop's setting when there is an application object to ask.
  constexpr std::chrono::milliseconds kFallback{400};
  if (qGuiApp == nullptr) {
    return kFallback;
  }
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  return interval > 0 ? std::chrono::milliseconds(interval) : kFallback;
}

}  // namespace

// Worked example with a 400 ms interval: an X11 double click gives Trigger at 0 ms, which opens,
// then DoubleClick at 150 ms, which does not; a Trigger at 500 ms opens again.
bool TrayClicks::Opens(QSystemTrayIcon::ActivationReason reason, Clock::time_point now) {
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) {
    // The context menu is Qt's to show; a middle click means nothing here.
    return false;
  }
  // A `now` earlier than the last opening is never counted as inside the window, so it opens and
  // becomes the new reference.
  if (last_open_ && now >= *last_open_ && now - *last_open_ < interval_) {
    return false;
  }
  last_open_ = now;
  return true;
}

// False when the icon is already shown, so callers skip setting the same image again.
bool TrayIconState::Show(StateIcon icon) {
  if (shown_ == icon) {
    return false;
  }
  shown_ = icon;
  return true;
}

// The connection icon is remembered and also shown at once, so a connection report replaces a
// notification icon that is up.
bool TrayIconState::SetConnection(bool connected) {
  remembered_ = connected ? StateIcon::kKeyboard : StateIcon::kNoKeyboard;
  return Show(remembered_);
}

// Any value other than the two override codes leaves the icon as it is.
bool TrayIconState::ApplyNotification(uint16_t value) {
  if (value == kNotificationOverrideOn) {
    return Show(StateIcon::kNotification);
  }
  if (value == kNotificationOverrideOff) {
    return Show(remembered_);
  }
  return false;
}

// From the start (disconnected, nothing lost): true gives kNone, then false gives kUnplugged, then
// true gives kBack; a second false in a row gives kNone.
ConnectionNotice ConnectionNotices::OnConnection(bool connected) {
  const bool was_connected = std::exchange(connected_, connected);
  if (was_connected == connected) {
    return ConnectionNotice::kNone;
  }
  if (!connected) {
    lost_ = true;
    return ConnectionNotice::kUnplugged;
  }
  return std::exchange(lost_, false) ? ConnectionNotice::kBack : ConnectionNotice::kNone;
}

std::string_view NoticeTextKey(ConnectionNotice notice) {
  switch (notice) {
    case ConnectionNotice::kUnplugged:
      return "TRAY_KEYBOARD_UNPLUGGED";
    case ConnectionNotice::kBack:
      return "TRAY_KEYBOARD_BACK";
    case ConnectionNotice::kNone:
      break;
  }
  return {};
}

// Example: for a 200-unit text whose unit at index 126 is a high surrogate, the cut is 126 units,
// so the pair is dropped whole rather than halved.
QString CutTooltip(const QString& text) {
  if (text.size() <= kTrayTooltipMax) {
    return text;
  }
  qsizetype length = kTrayTooltipMax;
  if (text.at(length - 1).isHighSurrogate()) {
    --length;
  }
  return text.left(length);
}

// A body at (4,16) of 56 by 34, six columns of keys 8 pixels apart in three rows 7 pixels apart,
// and a space bar below them, all inside the body.
QIcon DrawStateIcon(StateIcon icon) {
  QPixmap pixmap(kDrawnIconSize, kDrawnIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor body = BodyColour(icon);
  painter.setPen(QPen(body.darker(160), 3));
  painter.setBrush(body);
  painter.drawRoundedRect(QRectF(4, 16, 56, 34), 6, 6);
  // Three rows of keys and a space bar.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xf4, 0xf4, 0xf4));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 6; ++column) {
      painter.drawRect(QRectF(9 + column * 8, 20 + row * 7, 6, 5));
    }
  }
  painter.drawRect(QRectF(19, 41, 26, 5));
  if (icon == StateIcon::kNotification) {
    painter.setBrush(QColor(0xc0, 0x1c, 0x28));
    painter.drawEllipse(QRectF(44, 2, 18, 18));
  } else if (icon == StateIcon::kNoKeyboard) {
    painter.setPen(QPen(QColor(0xc0, 0x1c, 0x28), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 58), QPointF(56, 8));
  }
  // The painter has to finish with the pixmap before the pixmap is wrapped in the icon.
  painter.end();
  return QIcon(pixmap);
}

// The skin file for that state is used when it loads; a missing or unreadable file gives the drawn
// icon.
QIcon LoadStateIcon(const AppLocations& locations, StateIcon icon) {
  const QString file = QString::fromStdString(locations.StateIconFile(icon).string());
  QPixmap pixmap;
  if (pixmap.load(file)) {
    return QIcon(pixmap);
  }
  return DrawStateIcon(icon);
}

// Every one of the three states gets an icon here, so icons_.at() below cannot miss.
TrayIcon::TrayIcon(TextSource text, std::map<StateIcon, QIcon> icons, QObject* parent)
    : QObject(parent),
      text_(std::move(text)),
      icons_(std::move(icons)),
      clicks_(DoubleClickInterval()) {
  for (StateIcon icon : {StateIcon::kNoKeyboard, StateIcon::kKeyboard, StateIcon::kNotification}) {
    if (!icons_.contains(icon)) {
      icons_[icon] = DrawStateIcon(icon);
    }
  }
  tooltip_ = CutTooltip(Text(text_, "KEYBOARD_TRAY_DESC"));
  for (ui::WindowCommand command : kMenuCommands) {
    QAction* action = menu_.addAction(QString());
    action->setData(QVariant::fromValue(command));
    connect(action, &QAction::triggered, this, [this, command] { emit commandRequested(command); });
  }
  // The first action is kOpen, the same command a click on the icon sends.
  QAction* first = menu_.actions().constFirst();
  QFont bold = first->font();
  bold.setBold(true);
  first->setFont(bold);
  menu_.setDefaultAction(first);
  // Refreshing on each showing picks up a language switch and an autostart entry changed outside
  // the program.
  connect(&menu_, &QMenu::aboutToShow, this, &TrayIcon::RefreshMenuTexts);
  RefreshMenuTexts();
  // Once the host reports a tray, Add() registers the icon and stops this timer.
  connect(&recheck_, &QTimer::timeout, this, [this] {
    if (HostAvailable()) {
      Add();
    }
  });
}

TrayIcon::~TrayIcon() {
  Remove();
}

void TrayIcon::SetHost(TrayHost host) {
  host_ = std::move(host);
}

bool TrayIcon::HostAvailable() const {
  return host_.available ? host_.available() : QSystemTrayIcon::isSystemTrayAvailable();
}

// An icon that already exists is kept; `force` skips the availability check.
bool TrayIcon::Add(bool force) {
  if (system_icon_) {
    return true;
  }
  if (!force && !HostAvailable()) {
    // Qt tells of no tray that appears later: ask again until one does.
    if (!recheck_.isActive()) {
      // Started only while not already running, so repeated calls do not restart the wait.
      recheck_.start(host_.recheck);
    }
    return false;
  }
  recheck_.stop();
  // QSystemTrayIcon registers itself again when the desktop's tray restarts.
  system_icon_ = std::make_unique<QSystemTrayIcon>(icons_.at(state_.Shown()));
  system_icon_->setToolTip(tooltip_);
  // menu_ is a member of this object; the system icon only shows it.
  system_icon_->setContextMenu(&menu_);
  connect(system_icon_.get(), &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
  system_icon_->show();
  return true;
}

// The state, tooltip and menu stay, so a later Add() shows the same icon.
void TrayIcon::Remove() {
  recheck_.stop();
  if (system_icon_) {
    system_icon_->hide();
    system_icon_.reset();
  }
}

// The tooltip is cut again each time, since a new language can make it longer.
void TrayIcon::RefreshMenuTexts() {
  tooltip_ = CutTooltip(Text(text_, "KEYBOARD_TRAY_DESC"));
  if (system_icon_) {
    system_icon_->setToolTip(tooltip_);
  }
  // Indexed in the same order as kMenuCommands.
  static constexpr const char* kKeys[3] = {"MENU_11", "MENU_22", "MENU_33"};
  for (QAction* action : menu_.actions()) {
    for (size_t i = 0; i < 3; ++i) {
      if (action->data() == QVariant::fromValue(kMenuCommands[i])) {
        action->setText(Text(text_, kKeys[i]));
      }
    }
  }
  // Items from AddCommand take their own keys after the loop above.
  for (const auto& [action, key] : added_commands_) {
    action->setText(Text(text_, key));
  }
  if (autostart_action_) {
    autostart_action_->setText(Text(text_, "MENU_AUTOSTART"));
    // Blocked so the check follows the entry without emitting toggled and writing the same choice
    // back.
    const QSignalBlocker quiet(autostart_action_);
    autostart_action_->setChecked(autostart_.enabled());
  }
}

void TrayIcon::AddAutostartChoice(AutostartChoice choice) {
  // The item is added once, and only when both functions are present.
  if (autostart_action_ || !choice.enabled || !choice.set) {
    return;
  }
  autostart_ = std::move(choice);
  // At this point the last action is Exit, since AddCommand always inserts before index 1.
  QAction* exit = menu_.actions().constLast();
  autostart_action_ = new QAction(&menu_);  // owned by the menu
  autostart_action_->setCheckable(true);
  menu_.insertAction(exit, autostart_action_);
  menu_.insertSeparator(exit);
  connect(autostart_action_, &QAction::toggled, this, &TrayIcon::OnAutostartToggled);
  RefreshMenuTexts();
}

// Each new item goes to index 1, so items added later appear above earlier ones, and Exit stays
// last.
QAction* TrayIcon::AddCommand(ui::WindowCommand command, std::string text_key) {
  // Before About and Exit, so the last item stays Exit.
  QAction* before = menu_.actions().at(1);
  auto* action = new QAction(&menu_);  // owned by the menu
  action->setData(QVariant::fromValue(command));
  menu_.insertAction(before, action);
  connect(action, &QAction::triggered, this, [this, command] { emit commandRequested(command); });
  added_commands_.emplace_back(action, std::move(text_key));
  RefreshMenuTexts();
  return action;
}

void TrayIcon::OnAutostartToggled(bool enabled) {
  // An empty string from set() means the change was made.
  const std::string error = autostart_.set(enabled);
  if (error.empty()) {
    return;
  }
  {
    // The check goes back to what enabled() reports, without emitting toggled again.
    const QSignalBlocker quiet(autostart_action_);
    autostart_action_->setChecked(autostart_.enabled());
  }
  emit autostartFailed(QString::fromStdString(error));
}

// The queued call runs on this object's thread, so the icon and notices change only there.
void TrayIcon::PostConnection(bool connected) {
  QMetaObject::invokeMethod(
      this, [this, connected] { SetConnection(connected); }, Qt::QueuedConnection);
}

void TrayIcon::PostNotification(uint16_t value) {
  // Queued calls run one after another in order, so two notifications never
  // change the icon at the same time.
  QMetaObject::invokeMethod(
      this, [this, value] { ApplyNotification(value); }, Qt::QueuedConnection);
}

// The icon and the notice are decided separately; a repeated report changes neither.
void TrayIcon::SetConnection(bool connected) {
  if (state_.SetConnection(connected)) {
    ShowCurrentIcon();
  }
  // The window hides when the keyboard goes; without a word the program
  // would seem to have closed, edits and all.
  const std::string_view key = NoticeTextKey(notices_.OnConnection(connected));
  if (key.empty()) {
    return;
  }
  const QString text = Text(text_, key);
  if (system_icon_) {
    system_icon_->showMessage(QString::fromLatin1(kApplicationTitle), text,
                              QSystemTrayIcon::Information);
  }
  // Emitted even without a system icon, so the notice can be shown another way.
  emit noticeShown(text);
}

void TrayIcon::ApplyNotification(uint16_t value) {
  if (state_.ApplyNotification(value)) {
    ShowCurrentIcon();
  }
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  OnActivatedAt(reason, TrayClicks::Clock::now());
}

void TrayIcon::OnActivatedAt(QSystemTrayIcon::ActivationReason reason,
                             TrayClicks::Clock::time_point now) {
  // An opening click does what the first menu item does.
  if (clicks_.Opens(reason, now)) {
    emit commandRequested(kMenuCommands[0]);
  }
}

// Without a system icon only the state changes; Add() uses it later.
void TrayIcon::ShowCurrentIcon() {
  if (system_icon_) {
    system_icon_->setIcon(icons_.at(state_.Shown()));
  }
}

}  // namespace kelvoran::app
