// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the instance server into the Qt event loop: each message a later start
// sends arrives on the GUI thread through the handler.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "app/instance_channel.h"

namespace kelvoran::app {

class InstanceListener : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(const PrivateMessage& message)>;

  InstanceListener(std::unique_ptr<InstanceServer> server, Handler handler,
                   QObject* parent = nullptr);
  ~InstanceListener() override;

  // Stops listening and removes the socket; later starts become first.
  void Release();
  bool IsListening() const { return server_ != nullptr; }
  InstanceServer* Server() { return server_.get(); }

 private:
  void AcceptWaiting();

  std::unique_ptr<InstanceServer> server_;
  Handler handler_;
  QSocketNotifier* notifier_ = nullptr;  // child of this object
};

}  // namespace kelvoran::app
