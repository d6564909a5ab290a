// SPDX-License-Identifier: GPL-3.0-or-later
// The notification-area icon: three state icons, the tooltip and the small
// menu (open, about, exit). Without a system tray the object still keeps its
// state and looks for a tray again now and then, so a panel that starts after
// the program still gets the icon.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_locations.h"
#include "app/main_window_controller.h"
#include "app/text_source.h"

namespace kelvoran::app {

// The longest tooltip the tray shows, in UTF-16 units.
inline constexpr qsizetype kTrayTooltipMax = 127;

// Keyboard notification values that switch the tray icon.
inline constexpr uint16_t kNotificationOverrideOn = 0x1811;
inline constexpr uint16_t kNotificationOverrideOff = 0x1810;

// Which state icon shows. The connection icon is remembered; the notification
// icon overrides it until kNotificationOverrideOff brings it back.
class TrayIconState {
 public:
  StateIcon Shown() const { return shown_; }
  StateIcon Remembered() const { return remembered_; }
  // Each returns true when the icon shown changes.
  bool SetConnection(bool connected);
  bool ApplyNotification(uint16_t value);

 private:
  bool Show(StateIcon icon);

  StateIcon shown_ = StateIcon::kNoKeyboard;
  StateIcon remembered_ = StateIcon::kNoKeyboard;
};

// What the tray says as the keyboard comes and goes: once when it goes,
// once when it is back; nothing at the first arrival or a repeated report.
enum class ConnectionNotice { kNone, kUnplugged, kBack };
class ConnectionNotices {
 public:
  ConnectionNotice OnConnection(bool connected);

 private:
  bool connected_ = false;
  bool lost_ = false;
};
// The text key of a notice; "" for kNone.
std::string_view NoticeTextKey(ConnectionNotice notice);

// `text` cut to kTrayTooltipMax units without splitting a surrogate pair.
QString CutTooltip(const QString& text);

// The icon file from the skin folder when it loads, a drawn one otherwise.
QIcon LoadStateIcon(const AppLocations& locations, StateIcon icon);
QIcon DrawStateIcon(StateIcon icon);

// Which clicks on the icon open the window. A StatusNotifierItem host
// reports a left click as Trigger and never a double click; an X11 tray
// reports a double click as Trigger then DoubleClick. Either opens, but a
// second one within the double-click interval of an opening click is the
// same gesture and opens nothing (no second show, no second warning).
class TrayClicks {
 public:
  using Clock = std::chrono::steady_clock;
  explicit TrayClicks(std::chrono::milliseconds interval) : interval_(interval) {}
  // True when this activation opens the window.
  bool Opens(QSystemTrayIcon::ActivationReason reason, Clock::time_point now);

 private:
  std::chrono::milliseconds interval_;
  std::optional<Clock::time_point> last_open_;
};

// The "Start with the desktop session" check item: whether the choice is on,
// and how to change it (an empty string on success, else the reason).
struct AutostartChoice {
  std::function<bool()> enabled;
  std::function<std::string(bool enabled)> set;
};

// Whether the desktop has a tray, and how often to ask again while it has
// none (the panel may start after the program, or never).
struct TrayHost {
  std::function<bool()> available;  // empty: Qt's answer
  std::chrono::milliseconds recheck{2000};
};

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  // Three actions in this order; the first is the default (bold) item.
  static constexpr std::array<ui::WindowCommand, 3> kMenuCommands = {
      ui::WindowCommand::kOpen, ui::WindowCommand::kTrayAbout, ui::WindowCommand::kExit};

  TrayIcon(TextSource text, std::map<StateIcon, QIcon> icons, QObject* parent = nullptr);
  ~TrayIcon() override;

  // Replaces how the tray is looked for; before Add().
  void SetHost(TrayHost host);
  // Registers the icon with the desktop's tray when there is one (or when
  // `force` is set). Returns whether a system icon now exists; when not, the
  // tray is looked for again every `recheck` until one comes or Remove().
  bool Add(bool force = false);
  // Unregisters it and stops looking for a tray; the state is kept.
  void Remove();
  bool IsAdded() const { return system_icon_ != nullptr; }

  StateIcon ShownIcon() const { return state_.Shown(); }
  QIcon StateIconImage(StateIcon icon) const { return icons_.at(icon); }
  QString ToolTip() const { return tooltip_; }
  QMenu* Menu() { return &menu_; }
  // Replaces the tooltip and the menu captions by their language texts (also
  // before each showing of the menu).
  void RefreshMenuTexts();
  // Adds the autostart check item before Exit; its check follows the entry on
  // disk at every showing of the menu.
  void AddAutostartChoice(AutostartChoice choice);
  QAction* AutostartAction() const { return autostart_action_; }
  // Adds an item after the first ones that emits commandRequested(command);
  // its caption is the language text of `text_key`.
  QAction* AddCommand(ui::WindowCommand command, std::string text_key);

  // May be called from any thread; the icon changes on this object's thread.
  void PostConnection(bool connected);
  void PostNotification(uint16_t value);

 public slots:
  void SetConnection(bool connected);
  void ApplyNotification(uint16_t value);
  void OnActivated(QSystemTrayIcon::ActivationReason reason);
  // OnActivated at a given moment (tests pass their own).
  void OnActivatedAt(QSystemTrayIcon::ActivationReason reason, TrayClicks::Clock::time_point now);

 signals:
  void commandRequested(kelvoran::ui::WindowCommand command);
  // A connection notice was said (in the tray's bubble when there is a tray).
  void noticeShown(const QString& text);
  // Changing the autostart choice failed; the check went back.
  void autostartFailed(const QString& reason);

 private:
  void ShowCurrentIcon();
  void OnAutostartToggled(bool enabled);
  bool HostAvailable() const;

  TextSource text_;
  std::map<StateIcon, QIcon> icons_;
  TrayIconState state_;
  ConnectionNotices notices_;
  TrayClicks clicks_;
  QString tooltip_;
  QMenu menu_;
  std::unique_ptr<QSystemTrayIcon> system_icon_;
  TrayHost host_;
  QTimer recheck_;
  AutostartChoice autostart_;
  QAction* autostart_action_ = nullptr;  // owned by menu_
  // Items added with AddCommand, owned by menu_, and their text keys.
  std::vector<std::pair<QAction*, std::string>> added_commands_;
};

}  // namespace kelvoran::app
