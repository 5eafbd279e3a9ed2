// One connection of the automation client (Automation.h): framed requests
// and answers with the per-call deadline. Internal to compat.
#pragma once
#include <chrono>
#include <string>

#include "compat/AutomationWire.h"
#include "support/Result.h"

namespace compat::automation {

class Channel {
 public:
  explicit Channel(int fd, std::string server) : m_fd(fd), m_server(std::move(server)) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Sends the request and reads its answer. A transport failure closes the
  // connection for good.
  support::Result<Answer> Exchange(const Request& request);
  // Sends a request that has no answer (Release); failures are ignored.
  void Post(const Request& request);

  void SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
  HRESULT LastHResult() const { return m_lastHr; }
  void SetLastHResult(HRESULT hr) { m_lastHr = hr; }

 private:
  support::Error Broken(HRESULT hr, const std::string& why);

  int m_fd;
  std::string m_server;  // for messages
  std::chrono::milliseconds m_timeout{30000};
  HRESULT m_lastHr = S_OK;
};

}  // namespace compat::automation
