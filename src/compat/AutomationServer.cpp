#include "compat/AutomationServer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "compat/PathMap.h"
#include "compat/posix/UnixSocket.h"

namespace compat::automation {
namespace {

using Clock = std::chrono::steady_clock;
// How long a freshly started server waits for its first client.
constexpr std::chrono::milliseconds kFirstConnectionWait{15000};

// Every connection keeps its own state between rounds, so that a client that
// sends half a request or does not take its answer holds up nobody else.
struct Connection {
  int fd = -1;
  std::map<std::int32_t, std::shared_ptr<ServerObject>> objects;
  std::int32_t next = kRootObject + 1;
  FrameReader in;
  std::string out;      // answer bytes the client has not taken yet
  bool ended = false;   // the client closed its side
  enum class Under { Nothing, Request, Answer } under = Under::Nothing;  // what is half done
  Clock::time_point deadline = Clock::time_point::max();  // for finishing it
};

Answer Fail(HRESULT hr, std::string error) {
  Answer a;
  a.hr = hr;
  a.error = std::move(error);
  return a;
}

Answer RunInvoke(Connection& c, Request& r) {
  auto it = c.objects.find(r.object);
  if (it == c.objects.end()) return Fail(E_INVALIDARG, "unknown object " + std::to_string(r.object));
  Invocation call{r.flags, r.args, {}, {}, {}};
  call.registerObject = [&c](std::shared_ptr<ServerObject> o) {
    c.objects.emplace(c.next, std::move(o));
    return c.next++;
  };
  std::vector<bool> byRef;
  for (const auto& arg : r.args) byRef.push_back(arg.byRef);
  Answer a;
  try {
    a.hr = it->second->Invoke(r.dispid, call);
  } catch (const std::exception& e) {
    return Fail(DISP_E_EXCEPTION, e.what());
  }
  a.error = std::move(call.error);
  if (FAILED(a.hr)) return a;
  a.result = std::move(call.result);
  for (std::size_t i = 0; i < r.args.size(); ++i)
    if (byRef[i]) a.outs.emplace_back(static_cast<std::uint16_t>(i), r.args[i]);
  return a;
}

std::optional<Answer> Handle(Connection& c, Request& r) {
  if (r.op == Op::Release) {
    if (r.object != kRootObject) c.objects.erase(r.object);
    return std::nullopt;
  }
  if (r.op == Op::GetIdOfName) {
    auto it = c.objects.find(r.object);
    auto id = it == c.objects.end() ? std::nullopt : it->second->IdOfName(r.name);
    if (!id) return Fail(DISP_E_UNKNOWNNAME, "unknown name " + r.name);
    Answer a;
    a.result = Variant::I4(*id);
    return a;
  }
  return RunInvoke(c, r);
}

void Close(Connection& c) {
  posix::CloseSocket(c.fd);
  c.fd = -1;
}

// Runs the next whole request and queues its answer; a malformed one closes
// the connection.
void ServeNext(Connection& c) {
  auto request = DecodeRequest(*c.in.Next());
  if (!request) return Close(c);
  if (auto answer = Handle(c, *request)) {
    std::string payload = EncodeAnswer(*answer);
    c.out = FramePrefix(payload.size()) + payload;
  }
}

void Flush(Connection& c) {
  auto sent = posix::SendSome(c.fd, c.out);
  if (!sent) return Close(c);
  c.out.erase(0, *sent);
}

void Receive(Connection& c) {
  constexpr std::size_t kChunk = 64 * 1024;
  auto got = posix::ReceiveSome(c.fd, kChunk);
  if (!got) {
    c.ended = true;  // closed or reset: what is already whole is still served
    return;
  }
  c.in.Feed(*got);
  if (c.in.Broken()) Close(c);
}

// A request or answer under way gets the read time-out from its start.
void KeepDeadline(Connection& c, std::chrono::milliseconds readTimeout) {
  using Under = Connection::Under;
  Under now = !c.out.empty() ? Under::Answer : c.in.Partial() ? Under::Request : Under::Nothing;
  if (now == c.under) return;
  c.under = now;
  c.deadline = now == Under::Nothing ? Clock::time_point::max() : Clock::now() + readTimeout;
}

bool CanServe(const Connection& c) { return c.out.empty() && c.in.HasFrame(); }

// The next request is read only once the answer to the last one is taken, so
// a client that sends without reading fills its own socket, not our memory.
bool WantsBytes(const Connection& c) { return c.out.empty() && !c.in.HasFrame() && !c.ended; }

std::chrono::milliseconds UntilFirstDeadline(const std::vector<Connection>& connections) {
  auto first = Clock::time_point::max();
  for (const auto& c : connections) {
    if (CanServe(c)) return std::chrono::milliseconds(0);
    first = std::min(first, c.deadline);
  }
  if (first == Clock::time_point::max()) return std::chrono::milliseconds(-1);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

void Invocation::ReturnObject(std::shared_ptr<ServerObject> object) {
  result = Variant::Object(registerObject ? registerObject(std::move(object)) : 0);
}

std::optional<std::int16_t> Invocation::I2(std::size_t i) const {
  return i < args.size() ? args[i].AsShort() : std::nullopt;
}
std::optional<std::int32_t> Invocation::I4(std::size_t i) const {
  return i < args.size() ? args[i].AsInt() : std::nullopt;
}
std::optional<double> Invocation::R8(std::size_t i) const { return i < args.size() ? args[i].AsDouble() : std::nullopt; }
std::optional<bool> Invocation::Bool(std::size_t i) const { return i < args.size() ? args[i].AsBool() : std::nullopt; }
std::optional<std::string> Invocation::Bstr(std::size_t i) const {
  if (i >= args.size() || args[i].vt == VT_DISPATCH) return std::nullopt;
  return args[i].AsString();
}

void ServerObject::AddMember(DISPID id, std::string name, Handler handler) {
  m_members[id] = {std::move(name), std::move(handler)};
}

std::optional<DISPID> ServerObject::IdOfName(const std::string& name) const {
  for (const auto& [id, member] : m_members)
    if (!member.first.empty() && NamesEqualNoCase(member.first, name)) return id;
  return std::nullopt;
}

HRESULT ServerObject::Invoke(DISPID id, Invocation& call) const {
  auto it = m_members.find(id);
  if (it == m_members.end()) {
    call.error = "unknown member " + std::to_string(id);
    return DISP_E_MEMBERNOTFOUND;
  }
  return it->second.second(call);
}

std::optional<std::string> AutomationSocketArgument(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--automation-socket") == 0) return std::string(argv[i + 1]);
  return std::nullopt;
}

namespace {

void AcceptWaiting(int listenFd, std::vector<Connection>& connections, const AutomationServer::Factory& factory) {
  for (int fd; (fd = posix::AcceptPending(listenFd)) >= 0;) {
    Connection c;
    c.fd = fd;
    c.objects.emplace(kRootObject, factory());
    connections.push_back(std::move(c));
  }
}

// One round: waits until a connection can go on, takes what arrived and
// sends what fits, drops the connections that closed, broke or passed their
// deadline, then serves at most one request of each, so that requests are
// served in turn. Deadlines are judged after taking what came and before
// this round's handlers run, so time spent in a handler is not held against
// a client whose bytes came meanwhile.
void ServeRound(int listenFd, std::vector<Connection>& connections, std::chrono::milliseconds readTimeout) {
  std::vector<posix::Readiness> ready{{listenFd, true, false}};
  for (const auto& c : connections) ready.push_back({c.fd, WantsBytes(c), !c.out.empty()});
  posix::WaitReady(ready, UntilFirstDeadline(connections));
  for (std::size_t i = 0; i < connections.size(); ++i) {
    Connection& c = connections[i];
    if (ready[i + 1].readable) Receive(c);
    if (c.fd >= 0 && ready[i + 1].writable) Flush(c);
    if (c.fd < 0) continue;
    KeepDeadline(c, readTimeout);
    if (Clock::now() >= c.deadline) Close(c);
  }
  for (auto& c : connections) {
    if (c.fd >= 0 && CanServe(c)) ServeNext(c);
    if (c.fd >= 0 && !c.out.empty()) Flush(c);
    if (c.fd < 0) continue;
    if (c.ended && !c.in.HasFrame() && c.out.empty()) Close(c);  // nothing more will come
    else KeepDeadline(c, readTimeout);
  }
  std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
}

}  // namespace

int AutomationServer::Run(const ServerOptions& options) {
  std::filesystem::path path = options.socketPath;
  auto listening = posix::ListenUnix(path);
  if (!listening) {
    std::fprintf(stderr, "%s\n", listening.error().message.c_str());
    return 1;
  }
  const int listenFd = *listening;
  const auto identity = posix::FileIdentity(path);
  const auto started = Clock::now();
  std::vector<Connection> connections;
  bool everConnected = false, unlinked = false;
  for (;;) {
    AcceptWaiting(listenFd, connections, m_factory);
    if (!connections.empty()) {
      everConnected = true;
      ServeRound(listenFd, connections, options.readTimeout);
      continue;
    }
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    if (!everConnected && waited < kFirstConnectionWait) {
      std::vector<posix::Readiness> listener{{listenFd, true, false}};
      posix::WaitReady(listener, kFirstConnectionWait - waited);
      continue;
    }
    if (unlinked) break;
    // No new client may reach us from here on; one already waiting in the
    // backlog is still served (the next round accepts it).
    std::error_code ec;
    if (posix::FileIdentity(path) == identity) std::filesystem::remove(path, ec);
    unlinked = true;
  }
  posix::CloseSocket(listenFd);
  return 0;
}

}  // namespace compat::automation
