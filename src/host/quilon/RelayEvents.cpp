// Asynchronous commands and callbacks: the relay makes the request id, sends
// the command (the client answers at once) and a thread of the relay fetches
// the client's events while completions are awaited or callbacks attached,
// calling the completion or callback outside the relay's lock.
//
// A completion is awaited only from the client that accepted its command:
// when that client has ended (its channel file gone or another client's in
// its place) or has not answered for the relay's time-out, the completion
// can no longer come and is dropped without a call, so the thread ends.
#include "host/quilon/RelayEvents.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "compat/Guid.h"
#include "host/quilon/DataRelay.h"
#include "host/quilon/QuilonClient.h"
#include "host/quilon/RelayTransport.h"

namespace {

using namespace host::quilon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class EventPump {
 public:
  ~EventPump() {
    std::unique_lock lock(m_mutex);
    m_stop = true;
    m_wake.notify_all();
    lock.unlock();
    if (m_thread.joinable()) m_thread.join();
  }

  // False when no event thread can be made.
  bool Await(const std::string& requestId, MoxDPCompletion completion) {
    std::lock_guard lock(m_mutex);
    m_pending[requestId] = {completion, {}};
    if (StartLocked()) return true;
    m_pending.erase(requestId);
    return false;
  }
  // The command was accepted by the client with that channel token.
  void Accepted(const std::string& requestId, const std::string& token) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_pending.find(requestId); it != m_pending.end()) it->second.token = token;
  }
  void Forget(const std::string& requestId) {
    std::lock_guard lock(m_mutex);
    m_pending.erase(requestId);
  }
  // Once this returns, no call of the kind's earlier callback runs any more,
  // so the caller may free its context; only a callback that detaches itself
  // returns at once (it runs on the event thread). The detach that leaves
  // nothing to wait for also waits for the thread's last poll, so a host that
  // ends right after it does not end under a running thread.
  void Attach(int kind, MoxDPCallback callback, void* context) {
    std::unique_lock lock(m_mutex);
    if (callback) m_attached[kind] = {callback, context}, StartLocked();
    else m_attached.erase(kind);
    if (std::this_thread::get_id() == m_thread.get_id()) return;
    m_callEnded.wait(lock, [&] { return m_calling != kind; });
    if (!callback)
      m_ended.wait_for(lock, RelayTimeout() + 2s, [&] { return !m_running || BusyLocked(); });
  }
  bool Runs() {
    std::lock_guard lock(m_mutex);
    return m_running;
  }

 private:
  struct Pending {
    MoxDPCompletion completion = nullptr;
    std::string token;  // of the client that accepted the command; empty while it is being sent
  };

  bool BusyLocked() const { return !m_stop && (!m_pending.empty() || !m_attached.empty()); }

  bool StartLocked() {
    if (m_running) return true;
    if (m_thread.joinable()) m_thread.join();  // ended: it holds no lock
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;  // a later Await or Attach tries again
    }
    m_running = true;
    m_failingSince.reset();
    return true;
  }

  void Run() {
    std::unique_lock lock(m_mutex);
    while (BusyLocked()) {
      lock.unlock();
      std::vector<WireEvent> events;
      std::string token;
      long rc = FetchEvents(1000ms, events, &token);
      for (const auto& e : events) Deliver(e);
      lock.lock();
      ExpireLocked(rc, token);
      if (rc != kMoxDPOk && BusyLocked()) m_wake.wait_for(lock, 200ms, [this] { return m_stop; });
    }
    m_running = false;
    m_ended.notify_all();
  }

  // `token`: of the channel just polled, empty when there was none.
  void ExpireLocked(long rc, const std::string& token) {
    auto now = Clock::now();
    if (rc == kMoxDPOk) m_failingSince.reset();
    else if (!m_failingSince) m_failingSince = now;
    const bool silent = m_failingSince && now - *m_failingSince >= RelayTimeout();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
      const std::string& accepted = it->second.token;
      if (!accepted.empty() && (accepted != token || silent)) it = m_pending.erase(it);
      else ++it;
    }
  }

  void Deliver(const WireEvent& e) {
    std::unique_lock lock(m_mutex);
    if (e.kind == "completion") {
      auto it = m_pending.find(e.requestId);
      if (it == m_pending.end()) return;
      MoxDPCompletion completion = it->second.completion;
      m_pending.erase(it);
      lock.unlock();
      if (completion) completion(e.text, e.requestId, e.number);
    } else if (e.kind == "callback") {
      auto it = m_attached.find(e.callbackKind);
      if (it == m_attached.end()) return;
      auto [callback, context] = it->second;
      m_calling = e.callbackKind;
      lock.unlock();
      callback(context, e.text, e.number);
      lock.lock();
      m_calling.reset();
      m_callEnded.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_callEnded;
  std::condition_variable m_ended;  // the thread's loop has ended
  std::map<std::string, Pending> m_pending;
  std::map<int, std::pair<MoxDPCallback, void*>> m_attached;
  std::optional<int> m_calling;  // the kind whose callback runs now
  std::optional<Clock::time_point> m_failingSince;  // of the polls failing in a row
  std::thread m_thread;
  bool m_running = false;
  bool m_stop = false;
};

EventPump& Pump() {
  static EventPump pump;
  return pump;
}

long SendAsync(WireCommand command, MoxDPCompletion completion, std::string* requestId) {
  if (command.command.empty()) return kMoxDPBadArgument;
  command.async = true;
  command.answer = AnswerShape::None;
  compat::GUID guid{};
  compat::CoCreateGuid(&guid);
  command.requestId = compat::GuidToString(guid);
  if (completion && !Pump().Await(command.requestId, completion)) return kMoxDPBadArgument;
  WireAnswer answer;
  std::string token;
  long rc = Exchange(command, answer, RelayTimeout(), &token);
  if (rc != kMoxDPOk) {
    Pump().Forget(command.requestId);
    return rc;
  }
  Pump().Accepted(command.requestId, token);
  if (requestId) *requestId = command.requestId;
  return kMoxDPOk;
}

}  // namespace

namespace host::quilon {

bool EventThreadRuns() { return Pump().Runs(); }

}  // namespace host::quilon

long MoxDPCustomfunctionASync(const std::string& address, const std::string& command, const CCustomParamList& params,
                              MoxDPCompletion completion, std::string* requestId) {
  return SendAsync({address, command, false, params, {}, AnswerShape::None, true, {}}, completion, requestId);
}

long MoxDPCustomfunctionComplexASync(const std::string& address, const std::string& command,
                                     const CComplexCustomParamList& params, MoxDPCompletion completion,
                                     std::string* requestId) {
  return SendAsync({address, command, true, {}, params, AnswerShape::None, true, {}}, completion, requestId);
}

void MoxDPAttachCallback(MoxDPCallback callback, int kind, void* context) { Pump().Attach(kind, callback, context); }

long MoxDPRegisterConnectServicesInitialized() {
  WireAnswer answer;
  return Exchange({"relay", "registerConnectServicesInitialized", false, {}, {}, AnswerShape::Flat, false, {}}, answer);
}
