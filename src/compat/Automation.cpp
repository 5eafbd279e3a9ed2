/*
 * Client side of cross-process automation. A ProgID is resolved to a class id and a server command
 * line through the registry, and each class gets one socket path. The client connects there, or
 * starts the server under a per-class named lock when nobody listens, and then proves the
 * connection with a probe exchange. A Dispatch holds a shared Channel, an object number and a
 * per-object name cache. Calls run Invoke, then Channel::Exchange. Objects returned by calls share
 * their parent's channel and carry a Ref that releases them on the server.
 */
#include "compat/Automation.h"

#include <thread>

#include "compat/AutomationChannel.h"
#include "compat/CommandLine.h"
#include "compat/NamedLock.h"
#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/Registry.h"
#include "compat/posix/UnixSocket.h"
#include "support/CodePage.h"

namespace compat {
namespace {

using automation::Answer;
using automation::Op;
using automation::Request;
using support::Errc;
using support::MakeError;

// A class id is recognised only by its shape: 38 characters inside braces. The content is not
// checked.
bool IsClassId(const std::string& text) { return text.size() == 38 && text.front() == '{' && text.back() == '}'; }

// Starts the server and waits until it listens at `path` (the caller holds
// the start lock). The connected descriptor.
support::Result<int> StartServer(const std::string& command, const std::filesystem::path& path,
                                 std::chrono::milliseconds startTimeout) {
  // The socket path is converted to ANSI and quoted as one argument, then appended to the
  // registered command line.
  std::string line = command + " -Embedding --automation-socket " + QuoteArgument(support::Utf8ToAnsi(path.string()));
  auto process = Processes().Start({line, {}});
  if (!process) return MakeError(Errc::NotFound, "cannot start the automation server " + command + ": " + process.error().message);
  auto deadline = std::chrono::steady_clock::now() + startTimeout;
  // Each round tries a connect, then waits up to 20 ms for the process to end. An early exit
  // reports the exit code, or -1 when none is known.
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto fd = posix::ConnectUnix(path)) return *fd;
    if ((*process)->Wait(std::chrono::milliseconds(20)))
      return MakeError(Errc::Io, "the automation server " + command + " ended (exit code " +
                                     std::to_string((*process)->ExitCode().value_or(-1)) + ") before it listened");
  }
  return MakeError(Errc::Timeout, "the automation server " + command + " did not listen within " +
                                      std::to_string(startTimeout.count()) + " ms");
}

support::Result<int> ConnectOrStart(const std::string& clsid, const std::string& command,
                                    std::chrono::milliseconds startTimeout) {
  std::filesystem::path path = AutomationSocketPath(clsid);
  // Fast path with no lock. Directory creation errors are dropped into ec; such a failure surfaces
  // later as a failed connect or start.
  if (auto fd = posix::ConnectUnix(path)) return *fd;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // The lock name contains the class id, so only clients of the same class wait on each other
  // while a server starts.
  NamedLock lock("automation " + clsid);
  if (!lock.Lock(startTimeout)) return MakeError(Errc::Timeout, "another client keeps starting the server of " + clsid);
  if (auto fd = posix::ConnectUnix(path)) return *fd;  // started meanwhile by another client
  return StartServer(command, path, startTimeout);
}

support::Result<Variant> Failed(const Answer& a, const std::string& what) {
  std::string text = what + " failed (HRESULT 0x";
  char hex[16];
  // The HRESULT is cast to unsigned so that failure codes print as eight uppercase hex digits;
  // DISP_E_UNKNOWNNAME shows as 0x80020006.
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(a.hr));
  text += hex;
  text += ")";
  if (!a.error.empty()) text += ": " + support::AnsiToUtf8(a.error);
  return MakeError(Errc::Internal, text);
}

}  // namespace

support::Result<std::string> CLSIDFromProgID(const std::string& progId) {
  // Any value not shaped like a class id, including an empty one, is reported as not registered.
  std::string clsid = RegReadText(HKEY_CLASSES_ROOT, progId + "\\CLSID", "");
  if (!IsClassId(clsid)) return MakeError(Errc::NotFound, "class " + support::AnsiToUtf8(progId) + " is not registered");
  return clsid;
}

support::Result<std::string> LocalServerOf(const std::string& clsid) {
  std::string command = RegReadText(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\LocalServer32", "");
  if (command.empty()) return MakeError(Errc::NotFound, "class " + clsid + " has no registered server");
  return command;
}

std::filesystem::path AutomationSocketPath(const std::string& clsid) { return RootDir() / "com" / (clsid + ".sock"); }

// Ties a server object number to its channel. When the last Dispatch copy holding it goes, the
// destructor posts a Release without waiting for an answer. Only ObjectOf creates a Ref, so the
// root object is never released this way.
struct Dispatch::Ref {
  std::shared_ptr<automation::Channel> channel;
  std::int32_t object;
  ~Ref() {
    Request r;
    r.op = Op::Release;
    r.object = object;
    channel->Post(r);
  }
};

support::Result<Dispatch> CreateDispatch(const std::string& progIdOrClsid, std::chrono::milliseconds startTimeout) {
  // An argument that already has class-id form skips the registry look-up.
  auto clsid = IsClassId(progIdOrClsid) ? support::Result<std::string>(progIdOrClsid) : CLSIDFromProgID(progIdOrClsid);
  if (!clsid) return clsid.error();
  auto command = LocalServerOf(*clsid);
  if (!command) return command.error();
  // A server that is ending may still take a connection and then drop it:
  // a first exchange proves the connection, else the next try starts a new one.
  auto deadline = std::chrono::steady_clock::now() + startTimeout;
  // ConnectOrStart errors return at once. A failed probe is retried on a fresh connection after 20
  // ms, until the deadline; then the last probe's error is returned.
  for (;;) {
    auto fd = ConnectOrStart(*clsid, *command, startTimeout);
    if (!fd) return fd.error();
    auto channel = std::make_shared<automation::Channel>(*fd, support::AnsiToUtf8(progIdOrClsid));
    // The probe runs under the start timeout. After it succeeds, the channel switches to
    // kDefaultCallTimeout.
    channel->SetTimeout(startTimeout);
    Request ping;
    // The probe is GetIdOfName with an empty name on the root object. Any answer proves the
    // connection, even one with a failed HRESULT, because only transport errors make the result
    // falsy.
    ping.op = Op::GetIdOfName;
    auto answer = channel->Exchange(ping);
    if (answer || std::chrono::steady_clock::now() >= deadline) {
      if (!answer) return answer.error();
      channel->SetTimeout(kDefaultCallTimeout);
      Dispatch d;
      d.m_channel = std::move(channel);
      // Each object starts with its own empty name cache.
      d.m_names = std::make_shared<std::vector<std::pair<std::string, DISPID>>>();
      return d;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

support::Result<Variant> Dispatch::Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args) {
  if (!m_channel) return MakeError(Errc::InvalidArgument, "no automation object");
  Request r;
  r.object = m_object;
  r.dispid = id;
  r.flags = flags;
  r.args = args;
  auto answer = m_channel->Exchange(r);
  if (!answer) return answer.error();
  // A failed server HRESULT becomes an error message. The channel has already stored that code for
  // LastHResult.
  if (FAILED(answer->hr)) return Failed(*answer, "member " + std::to_string(id));
  for (auto& [index, value] : answer->outs)
    if (index < args.size() && args[index].byRef) args[index] = std::move(value), args[index].byRef = true;
  return std::move(answer->result);
}

support::Result<DISPID> Dispatch::GetIdOfName(const std::string& name) {
  if (!m_channel) return MakeError(Errc::InvalidArgument, "no automation object");
  // Case-insensitive linear search. The server is asked only on a miss, and only successful
  // look-ups are cached, so an unknown name is asked again each time.
  for (const auto& [known, id] : *m_names)
    if (NamesEqualNoCase(known, name)) return id;
  Request r;
  r.op = Op::GetIdOfName;
  r.object = m_object;
  r.name = name;
  auto answer = m_channel->Exchange(r);
  if (!answer) return answer.error();
  // A successful answer must still carry a VT_I4 id; any other type is treated as a failure.
  if (FAILED(answer->hr) || answer->result.vt != VT_I4) return Failed(*answer, "name " + support::AnsiToUtf8(name)).error();
  m_names->emplace_back(name, answer->result.intVal);
  return answer->result.intVal;
}

support::Result<Variant> Dispatch::Invoke(const std::string& name, std::uint16_t flags, std::vector<Variant>& args) {
  auto id = GetIdOfName(name);
  if (!id) return id.error();
  return Invoke(*id, flags, args);
}

support::Result<Variant> Dispatch::Call(DISPID id, std::vector<Variant> args) { return Invoke(id, DISPATCH_METHOD, args); }
support::Result<Variant> Dispatch::Call(const std::string& name, std::vector<Variant> args) {
  return Invoke(name, DISPATCH_METHOD, args);
}
support::Result<Variant> Dispatch::Get(const std::string& name, std::vector<Variant> args) {
  return Invoke(name, DISPATCH_PROPERTYGET, args);
}

support::Status Dispatch::Put(DISPID id, Variant value) {
  // The new value travels as the only argument of a property put.
  std::vector<Variant> args{std::move(value)};
  auto r = Invoke(id, DISPATCH_PROPERTYPUT, args);
  if (!r) return r.error();
  return {};
}

support::Status Dispatch::Put(const std::string& name, Variant value) {
  auto id = GetIdOfName(name);
  if (!id) return id.error();
  return Put(*id, std::move(value));
}

support::Result<Dispatch> Dispatch::ObjectOf(const Variant& value) const {
  // Handle 0 and any non-dispatch type are rejected, as is a null parent.
  if (!m_channel || value.vt != VT_DISPATCH || value.intVal == 0)
    return MakeError(Errc::InvalidArgument, "the value is no object (" + VarTypeName(value.vt) + ")");
  Dispatch d;
  d.m_channel = m_channel;
  d.m_object = value.intVal;
  // The new object shares the parent's channel and name-cache type. Its Ref releases the server
  // object when the last copy is gone.
  d.m_ref.reset(new Ref{m_channel, value.intVal});
  d.m_names = std::make_shared<std::vector<std::pair<std::string, DISPID>>>();
  return d;
}

support::Result<Dispatch> Dispatch::GetObject(const std::string& name, std::vector<Variant> args) {
  auto id = GetIdOfName(name);
  if (!id) return id.error();
  // Both flags are passed so the member may be a method or a property.
  auto value = Invoke(*id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
  if (!value) return value.error();
  return ObjectOf(*value);
}

void Dispatch::SetCallTimeout(std::chrono::milliseconds timeout) {
  if (m_channel) m_channel->SetTimeout(timeout);
}

// A null object has no channel and reports E_FAIL.
HRESULT Dispatch::LastHResult() const { return m_channel ? m_channel->LastHResult() : E_FAIL; }

}  // namespace compat
