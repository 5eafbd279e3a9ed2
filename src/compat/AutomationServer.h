// The server side of automation (Automation.h): what a server program links
// to offer its objects. A program builds an AutomationServer with a factory
// for the object each new connection starts with, gives each object its
// members (number, name, handler), and calls Run with its command line. Run
// listens at the socket named by "--automation-socket PATH", serves every
// connection (one request at a time, connections in turn), and returns when
// the last connection has closed and none is waiting. Bytes are read and sent
// as they come, so a client that sends half a request or does not take its
// answer never holds up another; past the read time-out it is disconnected.
//
// A handler gets the call's flags and arguments (in parameter order; it may
// change by-reference ones, which go back to the caller) and sets the result.
// It returns S_OK or a failure code, optionally with a description in
// `error`; a handler that throws gives DISP_E_EXCEPTION with the exception's
// text. An object a handler returns through ReturnObject gets a number on the
// caller's connection and lives until the caller releases it or disconnects.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/Automation.h"

namespace compat::automation {

class ServerObject;

struct Invocation {
  std::uint16_t flags = 0;
  std::vector<Variant>& args;
  Variant result;
  std::string error;  // description of a failure (CP1252)

  bool IsPut() const { return (flags & DISPATCH_PROPERTYPUT) != 0; }
  // The returned object's reference as the result.
  void ReturnObject(std::shared_ptr<ServerObject> object);
  // Typed argument i, converted as VariantChangeType does: nothing when it is
  // missing or cannot be converted.
  std::optional<std::int16_t> I2(std::size_t i) const;
  std::optional<std::int32_t> I4(std::size_t i) const;
  std::optional<double> R8(std::size_t i) const;
  std::optional<bool> Bool(std::size_t i) const;
  std::optional<std::string> Bstr(std::size_t i) const;

  // Set by the server: registers objects for ReturnObject.
  std::function<std::int32_t(std::shared_ptr<ServerObject>)> registerObject;
};

using Handler = std::function<HRESULT(Invocation&)>;

class ServerObject : public std::enable_shared_from_this<ServerObject> {
 public:
  virtual ~ServerObject() = default;
  // Adds a member; a later one with the same number replaces it. The name
  // (may be empty) is found without regard to case.
  void AddMember(DISPID id, std::string name, Handler handler);
  // GetIDsOfNames; nothing for an unknown name.
  std::optional<DISPID> IdOfName(const std::string& name) const;
  // Runs the member: DISP_E_MEMBERNOTFOUND when there is none.
  HRESULT Invoke(DISPID id, Invocation& call) const;

 private:
  std::map<DISPID, std::pair<std::string, Handler>> m_members;
};

struct ServerOptions {
  std::string socketPath;  // from "--automation-socket PATH"
  // How long a client may take to send the rest of a request once its first
  // byte arrived, and to take an answer; then its connection is closed.
  std::chrono::milliseconds readTimeout{10000};
};

// The socket path of a server's command line, nothing when it has none
// (the program was not started for automation).
std::optional<std::string> AutomationSocketArgument(int argc, char** argv);

class AutomationServer {
 public:
  using Factory = std::function<std::shared_ptr<ServerObject>()>;
  explicit AutomationServer(Factory rootFactory) : m_factory(std::move(rootFactory)) {}

  // Listens and serves until the last connection is gone. 0 after a normal
  // end; 1 when the socket cannot be opened (message on stderr).
  int Run(const ServerOptions& options);

 private:
  Factory m_factory;
};

}  // namespace compat::automation
