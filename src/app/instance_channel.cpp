// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kelvoran::app {

namespace {

// The single byte the server sends back after decoding a message. Exchange accepts only this byte
// as success.
constexpr uint8_t kAcknowledge = 0x06;
// How long a start waits for another start that is claiming the instance.
constexpr std::chrono::milliseconds kLockWait{5000};
// Polling interval for the claim lock. With the 5000 ms limit that allows about 500 attempts.
constexpr std::chrono::milliseconds kLockRetry{10};
constexpr int kListenBacklog = 8;

// Reads errno, so it must be called before any other call can change errno.
std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Fills `address` with `path`; false when the path does not fit sun_path.
bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address, std::string& error) {
  const std::string& native = path.native();
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  // A path of sizeof(sun_path) bytes or more is refused. This keeps at least one zero byte from
  // the memset as the terminator.
  if (native.size() >= sizeof(address.sun_path)) {
    error = "socket path is too long: " + native;
    return false;
  }
  std::memcpy(address.sun_path, native.data(), native.size());
  return true;
}

// Retries connect while it is interrupted by a signal, and returns the last result with errno set
// by it.
int ConnectTo(int fd, const sockaddr_un& address) {
  int result = 0;
  do {
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (result != 0 && errno == EINTR);
  return result;
}

// Splits milliseconds into seconds and microseconds, e.g. 2500 ms gives 2 s and 500000 µs. The
// same value bounds both sending and receiving. The setsockopt results are not checked.
void SetTimeouts(int fd, std::chrono::milliseconds timeout) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value));
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof(value));
}

enum class ConnectOutcome { kConnected, kNobody, kFailed };

// Connects to the instance socket. kNobody when no socket file exists or
// nobody listens on it (left behind by a crashed instance).
ConnectOutcome ConnectToInstance(const std::filesystem::path& socket_path,
                                 text::UniqueFd& connection, std::string& error) {
  sockaddr_un address{};
  if (!MakeAddress(socket_path, address, error)) {
    return ConnectOutcome::kFailed;
  }
  // SOCK_SEQPACKET keeps record boundaries, so one send arrives as one record for the server's
  // single recv.
  text::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) {
    error = SystemError("cannot create a socket");
    return ConnectOutcome::kFailed;
  }
  // Bounds connect() on a full backlog as well as the exchange itself.
  SetTimeouts(fd.Get(), kInstanceExchangeTimeout);
  if (ConnectTo(fd.Get(), address) != 0) {
    // A missing file and a refused connection both mean nobody is listening. Every other error is
    // a real failure and ends the claim.
    if (errno == ENOENT || errno == ECONNREFUSED) {
      return ConnectOutcome::kNobody;
    }
    error = SystemError("cannot connect to " + socket_path.native());
    return ConnectOutcome::kFailed;
  }
  // The folder is private, but check the listener is ours before telling it anything.
  const auto peer = ReadPeerCredential(fd.Get());
  // Missing credentials are treated the same as a foreign user: the connection is dropped without
  // sending anything.
  if (!peer || !IsPeerAllowed(*peer, ::geteuid())) {
    error = "the process listening on " + socket_path.native() + " belongs to another user";
    return ConnectOutcome::kFailed;
  }
  connection = std::move(fd);
  return ConnectOutcome::kConnected;
}

// Sends the message and waits for the acknowledgement; false with `error` set otherwise.
bool Exchange(int fd, const PrivateMessage& message, std::string& error) {
  // One send per record. A short send counts as a failure, since a partial record would be
  // refused.
  const auto wire = EncodeWireMessage(message);
  ssize_t sent = 0;
  do {
    sent = ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(wire.size())) {
    error = SystemError("cannot send to the running instance");
    return false;
  }
  uint8_t answer = 0;
  ssize_t got = 0;
  do {
    got = ::recv(fd, &answer, 1, 0);
  } while (got < 0 && errno == EINTR);
  // got == 0 (the peer closed) or a wrong byte gives "refused". Only a negative result reports
  // errno, which includes a receive timeout.
  if (got != 1 || answer != kAcknowledge) {
    error = got < 0 ? SystemError("no answer from the running instance")
                    : std::string("the running instance refused the message");
    return false;
  }
  return true;
}

// Holds an exclusive lock on the lock file while one start claims the instance.
class ClaimLock {
 public:
  // The lock file is opened with O_NOFOLLOW and mode 0600. A held lock (EWOULDBLOCK) or an
  // interrupt is retried until kLockWait runs out; any other error ends the attempt at once.
  bool Acquire(const std::filesystem::path& lock_path, std::string& error) {
    fd_.Reset(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_.Valid()) {
      error = SystemError("cannot open " + lock_path.native());
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        error = SystemError("cannot lock " + lock_path.native());
        return false;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        error = "another start of the program holds " + lock_path.native();
        return false;
      }
      std::this_thread::sleep_for(kLockRetry);
    }
    return true;
  }
  // Closing the descriptor releases the lock.

 private:
  // The lock lasts as long as this descriptor. In ClaimInstance that means until the function
  // returns.
  text::UniqueFd fd_;
};

// Removes whatever a crashed instance left at `socket_path`, but only a socket.
bool RemoveStaleSocket(const std::filesystem::path& socket_path, std::string& error) {
  struct stat info {};
  // lstat does not follow links, so a symlink at the path fails S_ISSOCK below and is left alone.
  if (::lstat(socket_path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return true;
    }
    error = SystemError("cannot examine " + socket_path.native());
    return false;
  }
  if (!S_ISSOCK(info.st_mode)) {
    error = socket_path.native() + " exists and is not a socket";
    return false;
  }
  // ENOENT is accepted because the file may vanish between the lstat and the unlink.
  if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT) {
    error = SystemError("cannot remove the stale socket " + socket_path.native());
    return false;
  }
  return true;
}

std::unique_ptr<InstanceServer> Listen(const std::filesystem::path& socket_path,
                                       std::string& error) {
  sockaddr_un address{};
  if (!MakeAddress(socket_path, address, error)) {
    return nullptr;
  }
  // Non-blocking, so AcceptOne returns at once when no connection is waiting.
  text::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.Valid()) {
    error = SystemError("cannot create a socket");
    return nullptr;
  }
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    error = SystemError("cannot bind " + socket_path.native());
    return nullptr;
  }
  // The folder is private already; the socket's own mode is a second fence.
  ::chmod(socket_path.c_str(), 0600);
  // The socket's device and inode are recorded after listen. Release uses them to recognise this
  // exact file.
  struct stat info {};
  if (::listen(fd.Get(), kListenBacklog) != 0 || ::lstat(socket_path.c_str(), &info) != 0) {
    error = SystemError("cannot listen on " + socket_path.native());
    ::unlink(socket_path.c_str());
    return nullptr;
  }
  return std::make_unique<InstanceServer>(std::move(fd), socket_path, info.st_dev, info.st_ino);
}

// Accepts only a directory owned by `uid` with no group or other permission bits; mode 0700 passes
// and 0750 fails.
bool IsPrivateDirectoryOf(const struct stat& info, uid_t uid) {
  return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

DirectoryResult FallbackDirectory(uid_t uid, const std::filesystem::path& fallback_root) {
  DirectoryResult result;
  // The name includes the uid, e.g. uid 1000 gives "kelvoran-1000" under fallback_root.
  result.path = fallback_root / ("kelvoran-" + std::to_string(uid));
  const char* path = result.path.c_str();
  // An existing entry is accepted here; the open and fstat below decide whether it can be used.
  if (::mkdir(path, 0700) != 0 && errno != EEXIST) {
    result.error = SystemError("cannot create " + result.path.native());
    return result;
  }
  // O_NOFOLLOW: a link planted under this name by someone else is refused.
  text::UniqueFd fd(::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  // The checks use fstat on the opened descriptor, so they apply to the directory actually opened
  // and not to whatever the name points to later.
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) {
    result.error = SystemError(result.path.native() + " is not a usable directory");
    return result;
  }
  if (info.st_uid != uid) {
    result.error = result.path.native() + " belongs to another user";
    return result;
  }
  // Ours but open to others (an old umask, a hand-made folder): close it up.
  if ((info.st_mode & 077) != 0 && ::fchmod(fd.Get(), 0700) != 0) {
    result.error = SystemError("cannot make " + result.path.native() + " private");
  }
  return result;
}

}  // namespace

// Only a peer running as the same effective user is allowed; group and pid are not looked at.
bool IsPeerAllowed(const PeerCredential& peer, uid_t own_uid) {
  return peer.uid == own_uid;
}

// SO_PEERCRED returns the peer's pid, uid and gid. A length other than sizeof(ucred) is treated as
// unavailable.
std::optional<PeerCredential> ReadPeerCredential(int socket_fd) {
  ucred credential{};
  socklen_t length = sizeof(credential);
  if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credential, &length) != 0 ||
      length != sizeof(credential)) {
    return std::nullopt;
  }
  return PeerCredential{credential.pid, credential.uid, credential.gid};
}

DirectoryResult InstanceDirectory(const char* xdg_runtime_dir, uid_t uid,
                                  const std::filesystem::path& fallback_root) {
  // XDG_RUNTIME_DIR is used only when it is an absolute path to a private directory of `uid`.
  // Otherwise, including when it is unset, the fallback is used.
  if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/') {
    struct stat info {};
    if (::stat(xdg_runtime_dir, &info) == 0 && IsPrivateDirectoryOf(info, uid)) {
      return DirectoryResult{xdg_runtime_dir, {}};
    }
  }
  return FallbackDirectory(uid, fallback_root);
}

DirectoryResult InstanceDirectoryFromEnvironment() {
  return InstanceDirectory(std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
}

// Little-endian layout: number 0x01020304 goes into bytes 0–3 as 04 03 02 01, and the tag fills
// bytes 4–7 the same way.
std::array<uint8_t, kWireMessageBytes> EncodeWireMessage(const PrivateMessage& message) {
  std::array<uint8_t, kWireMessageBytes> bytes{};
  for (size_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(message.number >> (8 * i));
    bytes[4 + i] = static_cast<uint8_t>(message.tag >> (8 * i));
  }
  return bytes;
}

// A record of any other size is refused, which is how AcceptOne detects an oversized record.
std::optional<PrivateMessage> DecodeWireMessage(std::span<const uint8_t> bytes) {
  if (bytes.size() != kWireMessageBytes) {
    return std::nullopt;
  }
  PrivateMessage message;
  for (size_t i = 0; i < 4; ++i) {
    message.number |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    message.tag |= static_cast<uint32_t>(bytes[4 + i]) << (8 * i);
  }
  return message;
}

// The uid is fixed when the server is built. Peers are checked against it through
// read_credential_, which is ReadPeerCredential.
InstanceServer::InstanceServer(text::UniqueFd listen_fd, std::filesystem::path socket_path,
                               dev_t device, ino_t inode)
    : listen_fd_(std::move(listen_fd)),
      socket_path_(std::move(socket_path)),
      device_(device),
      inode_(inode),
      own_uid_(::geteuid()),
      read_credential_(ReadPeerCredential) {}

InstanceServer::~InstanceServer() {
  Release();
}

// With no pending connection (EAGAIN) the default Accepted is returned. After accept the status
// stays kRejected until a message has been read and decoded.
InstanceServer::Accepted InstanceServer::AcceptOne() {
  Accepted accepted;
  if (!listen_fd_.Valid()) {
    return accepted;
  }
  text::UniqueFd connection;
  do {
    connection.Reset(::accept4(listen_fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  } while (!connection.Valid() && errno == EINTR);
  if (!connection.Valid()) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      accepted.status = AcceptStatus::kRejected;
      accepted.reason = SystemError("accept failed");
    }
    return accepted;
  }
  accepted.status = AcceptStatus::kRejected;
  const auto peer = read_credential_(connection.Get());
  if (!peer || !IsPeerAllowed(*peer, own_uid_)) {
    accepted.reason = peer ? "peer of user " + std::to_string(peer->uid) + " refused"
                           : std::string("peer credentials unavailable");
    return accepted;
  }
  pollfd wait{connection.Get(), POLLIN, 0};
  int ready = 0;
  do {
    // Waits up to kInstanceExchangeTimeout for the record. A timeout or a poll error both count as
    // "sent nothing".
    ready = ::poll(&wait, 1, static_cast<int>(kInstanceExchangeTimeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) {
    accepted.reason = "peer sent nothing";
    return accepted;
  }
  // One record; a longer one comes back cut to the buffer and is refused by size.
  std::array<uint8_t, 2 * kWireMessageBytes> buffer{};
  const ssize_t got = ::recv(connection.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
  const auto message = got > 0
                           ? DecodeWireMessage(std::span(buffer.data(), static_cast<size_t>(got)))
                           : std::nullopt;
  if (!message) {
    accepted.reason = "malformed message";
    return accepted;
  }
  ::send(connection.Get(), &kAcknowledge, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  accepted.status = AcceptStatus::kMessage;
  accepted.message = *message;
  return accepted;
}

// Safe to call twice: the descriptor becomes invalid after the first call, so the destructor does
// nothing more.
void InstanceServer::Release() {
  if (!listen_fd_.Valid()) {
    return;
  }
  listen_fd_.Reset();
  // Only our own socket file: another instance may have replaced it since.
  struct stat info {};
  // The file is removed only if its device and inode still match the socket this server bound.
  if (::lstat(socket_path_.c_str(), &info) == 0 && info.st_dev == device_ &&
      info.st_ino == inode_) {
    ::unlink(socket_path_.c_str());
  }
}

// The lock makes concurrent starts take turns, so two of them cannot both find nobody listening
// and both start listening. The order is: lock, try to connect, then on "nobody" clear the stale
// socket and listen. On a failure, result.status keeps its default and `error` says why.
ClaimResult ClaimInstance(const std::filesystem::path& dir,
                          const PrivateMessage& message_if_running) {
  ClaimResult result;
  ClaimLock lock;
  if (!lock.Acquire(dir / kInstanceLockName, result.error)) {
    return result;
  }
  const auto socket_path = dir / kInstanceSocketName;
  text::UniqueFd connection;
  switch (ConnectToInstance(socket_path, connection, result.error)) {
    case ConnectOutcome::kConnected: {
      // It listens, so it is the instance even if it fails to acknowledge.
      std::string ignored;
      // The exchange's result is deliberately ignored: a listening peer counts as the running
      // instance.
      Exchange(connection.Get(), message_if_running, ignored);
      result.status = ClaimStatus::kSignalled;
      return result;
    }
    case ConnectOutcome::kFailed:
      return result;
    case ConnectOutcome::kNobody:
      break;
  }
  if (!RemoveStaleSocket(socket_path, result.error)) {
    return result;
  }
  result.server = Listen(socket_path, result.error);
  if (result.server) {
    result.status = ClaimStatus::kFirst;
  }
  return result;
}

// Takes no lock and never starts listening; it only reports what happened. `error`, when given, is
// always overwritten, with an empty string on success.
SignalStatus SignalRunningInstance(const std::filesystem::path& dir, const PrivateMessage& message,
                                   std::string* error) {
  std::string reason;
  text::UniqueFd connection;
  SignalStatus status = SignalStatus::kFailed;
  switch (ConnectToInstance(dir / kInstanceSocketName, connection, reason)) {
    case ConnectOutcome::kNobody:
      status = SignalStatus::kNoInstance;
      break;
    case ConnectOutcome::kFailed:
      break;
    case ConnectOutcome::kConnected:
      if (Exchange(connection.Get(), message, reason)) {
        status = SignalStatus::kDelivered;
      }
      break;
  }
  if (error != nullptr) {
    *error = reason;
  }
  return status;
}

}  // namespace kelvoran::app
