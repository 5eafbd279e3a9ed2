// Asynchronous commands and callbacks: the relay makes the request id, sends
// the command (the client answers at once) and a thread of the relay fetches
// the client's events while completions are awaited or callbacks attached,
// calling the completion or callback outside the relay's lock.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "compat/Guid.h"
#include "host/quilon/DataRelay.h"
#include "host/quilon/RelayTransport.h"

namespace {

using namespace host::quilon;
using namespace std::chrono_literals;

class EventPump {
 public:
  ~EventPump() {
    std::unique_lock lock(m_mutex);
    m_stop = true;
    m_wake.notify_all();
    lock.unlock();
    if (m_thread.joinable()) m_thread.join();
  }

  void Await(const std::string& requestId, MoxDPCompletion completion) {
    std::lock_guard lock(m_mutex);
    m_pending[requestId] = completion;
    StartLocked();
  }
  void Forget(const std::string& requestId) {
    std::lock_guard lock(m_mutex);
    m_pending.erase(requestId);
  }
  void Attach(int kind, MoxDPCallback callback, void* context) {
    std::lock_guard lock(m_mutex);
    if (callback) m_attached[kind] = {callback, context}, StartLocked();
    else m_attached.erase(kind);
  }

 private:
  bool BusyLocked() const { return !m_stop && (!m_pending.empty() || !m_attached.empty()); }

  void StartLocked() {
    if (m_running) return;
    if (m_thread.joinable()) m_thread.join();  // ended: it holds no lock
    m_running = true;
    m_thread = std::thread([this] { Run(); });
  }

  void Run() {
    std::unique_lock lock(m_mutex);
    while (BusyLocked()) {
      lock.unlock();
      std::vector<WireEvent> events;
      long rc = FetchEvents(1000ms, events);
      for (const auto& e : events) Deliver(e);
      lock.lock();
      if (rc != kMoxDPOk) m_wake.wait_for(lock, 200ms, [this] { return m_stop; });
    }
    m_running = false;
  }

  void Deliver(const WireEvent& e) {
    std::unique_lock lock(m_mutex);
    if (e.kind == "completion") {
      auto it = m_pending.find(e.requestId);
      if (it == m_pending.end()) return;
      MoxDPCompletion completion = it->second;
      m_pending.erase(it);
      lock.unlock();
      if (completion) completion(e.text, e.requestId, e.number);
    } else if (e.kind == "callback") {
      auto it = m_attached.find(e.callbackKind);
      if (it == m_attached.end()) return;
      auto [callback, context] = it->second;
      lock.unlock();
      callback(context, e.text, e.number);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::map<std::string, MoxDPCompletion> m_pending;
  std::map<int, std::pair<MoxDPCallback, void*>> m_attached;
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
  if (completion) Pump().Await(command.requestId, completion);
  WireAnswer answer;
  long rc = Exchange(command, answer);
  if (rc != kMoxDPOk) {
    Pump().Forget(command.requestId);
    return rc;
  }
  if (requestId) *requestId = command.requestId;
  return kMoxDPOk;
}

}  // namespace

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
