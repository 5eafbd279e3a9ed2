#include "compat/AutomationServer.h"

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

struct Connection {
  int fd = -1;
  std::map<std::int32_t, std::shared_ptr<ServerObject>> objects;
  std::int32_t next = kRootObject + 1;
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

// Reads, runs and answers one request; false when the connection is to close.
bool ServeOne(Connection& c, std::chrono::milliseconds readTimeout) {
  auto deadline = Clock::now() + readTimeout;
  auto prefix = posix::ReceiveExact(c.fd, 4, deadline);
  if (!prefix) return false;
  auto length = FrameLength(*prefix);
  if (!length) return false;
  auto body = posix::ReceiveExact(c.fd, *length, deadline);
  if (!body) return false;
  auto request = DecodeRequest(*body);
  if (!request) return false;
  auto answer = Handle(c, *request);
  if (!answer) return true;
  std::string payload = EncodeAnswer(*answer);
  return posix::SendAll(c.fd, FramePrefix(payload.size()) + payload, Clock::now() + readTimeout).ok();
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
    for (int fd; (fd = posix::AcceptPending(listenFd)) >= 0;) {
      Connection c{fd, {}, kRootObject + 1};
      c.objects.emplace(kRootObject, m_factory());
      connections.push_back(std::move(c));
    }
    if (connections.empty()) {
      auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      if (!everConnected && waited < kFirstConnectionWait) {
        posix::WaitReadable({listenFd}, kFirstConnectionWait - waited);
        continue;
      }
      if (unlinked) break;
      // No new client may reach us from here on; one already waiting in the
      // backlog is still served (the next round accepts it).
      if (posix::FileIdentity(path) == identity) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
      }
      unlinked = true;
      continue;
    }
    everConnected = true;
    std::vector<int> fds{listenFd};
    for (const auto& c : connections) fds.push_back(c.fd);
    for (std::size_t index : posix::WaitReadable(fds, std::chrono::milliseconds(-1))) {
      if (index == 0) continue;
      Connection& c = connections[index - 1];
      if (!ServeOne(c, options.readTimeout)) {
        posix::CloseSocket(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
  }
  posix::CloseSocket(listenFd);
  return 0;
}

}  // namespace compat::automation
