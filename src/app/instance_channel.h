// SPDX-License-Identifier: GPL-3.0-or-later
// Single instance per user: the first instance listens on a Unix-domain socket
// in a private per-user folder; a later start connects, hands over one private
// message (UM_OPEN or UM_KILL) and ends. Only peers of the same user are heard.
// POSIX only; instance_listener.h feeds the server into the Qt event loop.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/private_messages.h"
#include "text/unique_fd.h"

namespace kelvoran::app {

inline constexpr const char* kInstanceSocketName = "kelvoran.sock";
inline constexpr const char* kInstanceLockName = "kelvoran.lock";

// How long either side waits for the other before giving up on one exchange.
inline constexpr std::chrono::milliseconds kInstanceExchangeTimeout{2000};

struct PeerCredential {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Only a process of our own user may talk to the running instance.
bool IsPeerAllowed(const PeerCredential& peer, uid_t own_uid);
// The credentials the kernel recorded for the other end of a connected socket.
std::optional<PeerCredential> ReadPeerCredential(int socket_fd);

struct DirectoryResult {
  std::filesystem::path path;
  std::string error;  // empty on success
  bool Ok() const { return error.empty(); }
};

// The folder for the socket: `xdg_runtime_dir` when it is an absolute path to a
// directory of `uid` that nobody else may enter; otherwise
// `fallback_root`/kelvoran-<uid>, created with mode 0700 and accepted only when
// it is a real directory (not a symbolic link) owned by `uid`.
DirectoryResult InstanceDirectory(const char* xdg_runtime_dir, uid_t uid,
                                  const std::filesystem::path& fallback_root = "/tmp");
// The same for this process: $XDG_RUNTIME_DIR and the effective user.
DirectoryResult InstanceDirectoryFromEnvironment();

// Wire form of one message: number and tag, each 32 bits little-endian.
inline constexpr size_t kWireMessageBytes = 8;
std::array<uint8_t, kWireMessageBytes> EncodeWireMessage(const PrivateMessage& message);
// nullopt unless exactly kWireMessageBytes arrived.
std::optional<PrivateMessage> DecodeWireMessage(std::span<const uint8_t> bytes);

// The first instance's listening socket. Not thread-safe: one thread uses it.
class InstanceServer {
 public:
  using CredentialReader = std::function<std::optional<PeerCredential>(int socket_fd)>;

  enum class AcceptStatus {
    kNone,      // no connection was waiting
    kMessage,   // `message` came from an allowed peer and was acknowledged
    kRejected,  // a connection was refused or sent nothing usable; `reason` says why
  };
  struct Accepted {
    AcceptStatus status = AcceptStatus::kNone;
    PrivateMessage message;
    std::string reason;
  };

  InstanceServer(text::UniqueFd listen_fd, std::filesystem::path socket_path, dev_t device,
                 ino_t inode);
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;
  ~InstanceServer();

  // Non-blocking; readable when a connection waits. -1 after Release().
  int ListenFd() const { return listen_fd_.Get(); }
  const std::filesystem::path& SocketPath() const { return socket_path_; }

  // Takes one waiting connection, if any, and reads its message (waiting at
  // most kInstanceExchangeTimeout for it). Never blocks on an empty queue.
  Accepted AcceptOne();

  // Stops listening and removes the socket file if it is still the one this
  // server created. Safe to call twice.
  void Release();

  // Replaces the kernel's credentials (tests use it to play a foreign peer).
  void SetCredentialReader(CredentialReader reader) { read_credential_ = std::move(reader); }

 private:
  text::UniqueFd listen_fd_;
  std::filesystem::path socket_path_;
  dev_t device_;
  ino_t inode_;
  uid_t own_uid_;
  CredentialReader read_credential_;
};

enum class ClaimStatus {
  kFirst,      // no instance was running; `server` now listens
  kSignalled,  // an instance runs and was sent the message
  kFailed,     // `error` says why; the caller decides whether to run on
};

struct ClaimResult {
  ClaimStatus status = ClaimStatus::kFailed;
  std::unique_ptr<InstanceServer> server;
  std::string error;
};

// Under a lock file in `dir` (so two starts cannot both become first): when an
// instance listens, sends it `message_if_running`; otherwise replaces a socket
// left behind by a crashed instance and listens.
ClaimResult ClaimInstance(const std::filesystem::path& dir,
                          const PrivateMessage& message_if_running);

enum class SignalStatus { kDelivered, kNoInstance, kFailed };

// Sends one message to the instance listening in `dir`, if any, and waits for
// its acknowledgement. `error` (optional) receives the reason for kFailed.
SignalStatus SignalRunningInstance(const std::filesystem::path& dir, const PrivateMessage& message,
                                   std::string* error = nullptr);

}  // namespace kelvoran::app
