/*
 * Carries framed requests and answers over one socket. Exchange sends a length-prefixed request,
 * then reads a 4-byte prefix and the body. Every failure goes through Broken, which closes the
 * socket and records an HRESULT, so every later Exchange fails at once with RPC_E_DISCONNECTED.
 */
#include "compat/AutomationChannel.h"

#include "compat/Automation.h"
#include "compat/posix/UnixSocket.h"

namespace compat::automation {

Channel::~Channel() { posix::CloseSocket(m_fd); }

// The mapping keeps one rule: only RPC_E_TIMEOUT becomes a Timeout error, and every other code
// becomes Io.
support::Error Channel::Broken(HRESULT hr, const std::string& why) {
  posix::CloseSocket(m_fd);
  m_fd = -1;
  m_lastHr = hr;
  return support::MakeError(hr == RPC_E_TIMEOUT ? support::Errc::Timeout : support::Errc::Io,
                            "automation server " + m_server + ": " + why);
}

support::Result<Answer> Channel::Exchange(const Request& request) {
  if (m_fd < 0) {
    m_lastHr = RPC_E_DISCONNECTED;
    return support::MakeError(support::Errc::Io, "automation server " + m_server + ": the connection is closed");
  }
  // One deadline covers the send and both reads, so m_timeout bounds the whole call, not each
  // step.
  auto deadline = std::chrono::steady_clock::now() + m_timeout;
  std::string payload = EncodeRequest(request);
  if (auto st = posix::SendAll(m_fd, FramePrefix(payload.size()) + payload, deadline); !st)
    return Broken(st.error().code == support::Errc::Timeout ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED,
                  "the request could not be sent (" + st.error().message + ")");
  auto prefix = posix::ReceiveExact(m_fd, 4, deadline);
  if (!prefix) {
    if (prefix.error().code == support::Errc::Timeout)
      return Broken(RPC_E_TIMEOUT, "no answer within " + std::to_string(m_timeout.count()) + " ms");
    return Broken(RPC_E_DISCONNECTED, "the server ended during the call");
  }
  // A length that FrameLength rejects fails before any body bytes are read.
  auto length = FrameLength(*prefix);
  if (!length) return Broken(E_FAIL, "answer frame too large");
  auto body = posix::ReceiveExact(m_fd, *length, deadline);
  if (!body)
    return Broken(body.error().code == support::Errc::Timeout ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED,
                  "the answer was cut off");
  auto answer = DecodeAnswer(*body);
  if (!answer) return Broken(E_FAIL, "malformed answer");
  // m_lastHr takes the server's code even when that code is a failure.
  m_lastHr = answer->hr;
  return std::move(*answer);
}

// On a send failure the socket is closed, but m_lastHr is left unchanged.
void Channel::Post(const Request& request) {
  if (m_fd < 0) return;
  std::string payload = EncodeRequest(request);
  auto deadline = std::chrono::steady_clock::now() + m_timeout;
  if (!posix::SendAll(m_fd, FramePrefix(payload.size()) + payload, deadline)) {
    posix::CloseSocket(m_fd);
    m_fd = -1;
  }
}

}  // namespace compat::automation
