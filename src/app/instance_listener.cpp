// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_listener.h"

#include <QtGlobal>

namespace kelvoran::app {

namespace {

// Connections taken per wake-up, so a flood cannot hold up the event loop;
// the notifier fires again for the rest.
constexpr int kAcceptsPerWakeUp = 16;

}  // namespace

InstanceListener::InstanceListener(std::unique_ptr<InstanceServer> server, Handler handler,
                                   QObject* parent)
    : QObject(parent), server_(std::move(server)), handler_(std::move(handler)) {
  if (server_ && server_->ListenFd() >= 0) {
    notifier_ = new QSocketNotifier(server_->ListenFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceListener::AcceptWaiting);
  }
}

InstanceListener::~InstanceListener() {
  Release();
}

void InstanceListener::Release() {
  // Release may run inside the notifier's own signal (a UM_KILL): retire it later.
  if (notifier_ != nullptr) {
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
  }
  if (server_) {
    server_->Release();
    server_.reset();
  }
}

void InstanceListener::AcceptWaiting() {
  for (int i = 0; i < kAcceptsPerWakeUp && server_; ++i) {
    const InstanceServer::Accepted accepted = server_->AcceptOne();
    switch (accepted.status) {
      case InstanceServer::AcceptStatus::kNone:
        return;
      case InstanceServer::AcceptStatus::kRejected:
        qWarning("instance socket: %s", accepted.reason.c_str());
        break;
      case InstanceServer::AcceptStatus::kMessage:
        if (handler_) {
          handler_(accepted.message);
        }
        break;
    }
  }
}

}  // namespace kelvoran::app
