// Local stream sockets (AF_UNIX) for the automation channel: a listening
// socket at a path under the workstation root, connections to it, and whole
// reads and writes with a deadline. Paths longer than sun_path allows are
// reached through the folder's descriptor (/proc/self/fd/N/name), so a deep
// root works as well as a short one.
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"

namespace compat::posix {

// Binds and listens at `path`. A socket file left by a program that is gone
// (nobody accepts on it) is replaced; a live one gives Errc::Busy.
support::Result<int> ListenUnix(const std::filesystem::path& path);

// Connects to the socket at `path`: NotFound when no socket file exists or
// nobody listens on it, Io on other failures.
support::Result<int> ConnectUnix(const std::filesystem::path& path);

// Accepts one waiting connection without blocking: the descriptor, or -1
// when none is waiting.
int AcceptPending(int listenFd);

// Sends every byte before the deadline (no SIGPIPE). Io when the peer has
// gone, Timeout when it does not take the bytes in time.
support::Status SendAll(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline);

// Reads exactly `count` bytes before the deadline. Io (message "closed")
// when the peer closes first, Timeout when the deadline passes.
support::Result<std::string> ReceiveExact(int fd, std::size_t count, std::chrono::steady_clock::time_point deadline);

// Waits until one of `fds` is readable (or its peer closed) or the timeout
// passes (negative: no limit). The indexes of the ready descriptors.
std::vector<std::size_t> WaitReadable(const std::vector<int>& fds, std::chrono::milliseconds timeout);

// Waits until `fd` (a socket of any kind, a library's too) can be read
// (`read`) or written (`write`), or its peer closed: false when the deadline
// passed first.
bool WaitSocket(int fd, bool read, bool write, std::chrono::steady_clock::time_point deadline);

void CloseSocket(int fd);

// The device and inode of a file, to recognise one's own socket later.
// {0,0} when it cannot be read.
std::pair<unsigned long long, unsigned long long> FileIdentity(const std::filesystem::path& path);

}  // namespace compat::posix
