/*
 * Unix stream sockets for a local server and its clients: listening with recovery from a stale
 * socket file, connecting, accepting, and sending and receiving under deadlines. Every send and
 * receive uses MSG_DONTWAIT. SendAll and ReceiveExact move what fits, then wait in WaitFor until
 * the socket is ready again or the deadline passes. Paths too long for sun_path are reached
 * through a descriptor of their folder under /proc/self/fd.
 */
#include "compat/posix/UnixSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace compat::posix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

support::Error SocketError(support::Errc code, const std::string& what, const fs::path& p, int err) {
  return support::MakeError(code, what + " " + p.string() + ": " + std::strerror(err), err);
}

// The address of `path`; when it is too long for sun_path, the folder is
// opened and the address goes through /proc/self/fd (dirFd keeps it open).
bool MakeAddress(const fs::path& path, sockaddr_un& addr, int& dirFd) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::string native = path.string();
  dirFd = -1;
  // sun_path needs room for the terminating NUL, so a path as long as the array already goes the
  // long way.
  if (native.size() >= sizeof addr.sun_path) {
    // O_PATH opens the folder only to name it, and the short /proc/self/fd form resolves through
    // that descriptor.
    dirFd = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    // With dirFd 5 and file "srv.sock" the address is "/proc/self/fd/5/srv.sock".
    native = "/proc/self/fd/" + std::to_string(dirFd) + "/" + path.filename().string();
    if (native.size() >= sizeof addr.sun_path) {
      ::close(dirFd);
      dirFd = -1;
      errno = ENAMETOOLONG;
      return false;
    }
  }
  // The memset left the rest of sun_path zero, so the copied path ends in a NUL.
  std::memcpy(addr.sun_path, native.data(), native.size());
  return true;
}

// connect(2) on a fresh socket; the descriptor or -1 with errno set.
int TryConnect(const fs::path& path) {
  sockaddr_un addr;
  int dirFd = -1;
  if (!MakeAddress(path, addr, dirFd)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int rc = fd < 0 ? -1 : ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // errno is saved before the closes, which could change it.
  int err = errno;
  if (dirFd >= 0) ::close(dirFd);
  if (rc != 0 && fd >= 0) ::close(fd);
  errno = err;
  return rc == 0 ? fd : -1;
}

int BindAndListen(const fs::path& path) {
  sockaddr_un addr;
  int dirFd = -1;
  if (!MakeAddress(path, addr, dirFd)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int rc = fd < 0 ? -1 : ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // Up to 16 connections may wait to be accepted.
  if (rc == 0) rc = ::listen(fd, 16);
  int err = errno;
  if (dirFd >= 0) ::close(dirFd);
  if (rc != 0 && fd >= 0) ::close(fd);
  errno = err;
  return rc == 0 ? fd : -1;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The value is clamped to 0 through 2^30 ms so it fits poll's int. A past deadline gives 0,
  // which makes poll return at once.
  return left < 0 ? 0 : static_cast<int>(left > 1 << 30 ? 1 << 30 : left);
}

// Waits for `events` on fd until the deadline: true when ready.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, RemainingMs(deadline));
    if (rc > 0) return true;
    if (rc == 0) return false;
    // On an error other than EINTR this returns true, so the following read or write reports the
    // error.
    if (errno != EINTR) return true;  // let the read or write report the error
  }
}

// recv(2) without waiting: the bytes read, 0 when none have arrived.
support::Result<std::size_t> ReceiveInto(int fd, char* into, std::size_t max) {
  // A zero-length recv would return 0, which would read as the peer closing, so it is answered
  // here.
  if (max == 0) return std::size_t{0};
  for (;;) {
    ssize_t n = ::recv(fd, into, max, MSG_DONTWAIT);
    if (n > 0) return static_cast<std::size_t>(n);
    // recv returns 0 only when the peer has closed its end.
    if (n == 0) return support::MakeError(support::Errc::Io, "closed");
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
    return support::MakeError(support::Errc::Io, std::string("receive failed: ") + std::strerror(errno), errno);
  }
}

}  // namespace

support::Result<int> ListenUnix(const fs::path& path) {
  int fd = BindAndListen(path);
  if (fd >= 0) return fd;
  if (errno != EADDRINUSE) return SocketError(support::Errc::Io, "cannot listen at", path, errno);
  // The path is in use. A successful connect means a live server, which is left alone. Otherwise
  // the socket file is a leftover, so it is removed and bind is tried once more.
  int probe = TryConnect(path);
  if (probe >= 0) {
    ::close(probe);
    return SocketError(support::Errc::Busy, "another server listens at", path, EADDRINUSE);
  }
  ::unlink(path.c_str());  // left by a server that is gone
  fd = BindAndListen(path);
  if (fd < 0) return SocketError(support::Errc::Io, "cannot listen at", path, errno);
  return fd;
}

support::Result<int> ConnectUnix(const fs::path& path) {
  int fd = TryConnect(path);
  if (fd >= 0) return fd;
  int err = errno;
  // ENOENT (no socket file) and ECONNREFUSED (a file with no listener) both mean no server, so
  // they give NotFound.
  auto code = err == ENOENT || err == ECONNREFUSED ? support::Errc::NotFound : support::Errc::Io;
  return SocketError(code, "cannot connect to", path, err);
}

int AcceptPending(int listenFd) {
  pollfd p{listenFd, POLLIN, 0};
  // The poll uses a zero timeout, so with no waiting client this returns -1 at once instead of
  // blocking in accept.
  if (::poll(&p, 1, 0) <= 0) return -1;
  int fd;
  do {
    fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

support::Result<std::size_t> SendSome(int fd, std::string_view bytes) {
  for (;;) {
    // MSG_NOSIGNAL makes a closed peer give EPIPE as an error rather than raising SIGPIPE.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // A full send buffer gives 0 bytes sent, not an error.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
    return support::MakeError(support::Errc::Io, std::string("send failed: ") + std::strerror(errno), errno);
  }
}

support::Result<std::string> ReceiveSome(int fd, std::size_t max) {
  std::string out(max, '\0');
  auto got = ReceiveInto(fd, out.data(), max);
  if (!got) return got.error();
  // The string is sized to max and then trimmed to the bytes received; it is empty when none had
  // arrived.
  out.resize(*got);
  return out;
}

// A blocking send() would wait until the peer has read everything, however
// long that takes; taking only what fits and waiting for room keeps the
// deadline.
support::Status SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  for (std::size_t done = 0;;) {
    auto sent = SendSome(fd, bytes.substr(done));
    if (!sent) return sent.error();
    done += *sent;
    if (done == bytes.size()) return {};
    // The deadline is checked before waiting, so a past deadline ends the loop even when poll
    // would report the socket ready.
    if (Clock::now() >= deadline || !WaitFor(fd, POLLOUT, deadline))
      return support::MakeError(support::Errc::Timeout, "send timed out");
  }
}

support::Result<std::string> ReceiveExact(int fd, std::size_t count, Clock::time_point deadline) {
  std::string out(count, '\0');
  for (std::size_t done = 0; done < count;) {
    // A peer that closes before count bytes arrive ends the call with the "closed" error rather
    // than a short string.
    auto got = ReceiveInto(fd, out.data() + done, count - done);
    if (!got) return got.error();
    done += *got;
    if (done == count) break;
    if (Clock::now() >= deadline || !WaitFor(fd, POLLIN, deadline))
      return support::MakeError(support::Errc::Timeout, "no answer in time");
  }
  return out;
}

void WaitReady(std::vector<Readiness>& fds, std::chrono::milliseconds timeout) {
  std::vector<pollfd> polls;
  for (const auto& r : fds)
    polls.push_back({r.fd, static_cast<short>((r.read ? POLLIN : 0) | (r.write ? POLLOUT : 0)), 0});
  int rc;
  do {
    // A negative timeout waits without limit, and longer timeouts are capped at 2^30 ms.
    rc = ::poll(polls.data(), polls.size(), timeout.count() < 0 ? -1 : static_cast<int>(std::min<long long>(timeout.count(), 1 << 30)));
  } while (rc < 0 && errno == EINTR);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // On a timeout or error, every entry counts as having no events.
    short got = rc > 0 ? polls[i].revents : 0;
    // A hang-up or error marks the descriptor ready for whatever was asked, so the next read or
    // write finds out and reports it.
    bool gone = (got & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    fds[i].readable = fds[i].read && ((got & POLLIN) != 0 || gone);
    fds[i].writable = fds[i].write && ((got & POLLOUT) != 0 || gone);
  }
}

bool WaitSocket(int fd, bool read, bool write, Clock::time_point deadline) {
  return WaitFor(fd, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), deadline);
}

void CloseSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

std::pair<unsigned long long, unsigned long long> FileIdentity(const fs::path& path) {
  struct stat st {};
  // Device and inode name the file itself, so a socket file replaced at the same path gives a
  // different pair. A failed stat gives (0, 0).
  if (::stat(path.c_str(), &st) != 0) return {0, 0};
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace compat::posix
