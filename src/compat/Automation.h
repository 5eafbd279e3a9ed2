// Automation: the stand-in for COM's IDispatch across processes, as the
// archive and spreadsheet programs are driven.
//
// Look-up goes through the root's registry as COM's does:
//   HKCR\<ProgID>\CLSID                 (default value) -> "{class id}"
//   HKCR\CLSID\{class id}\LocalServer32 (default value) -> the server's command line
// The server is a separate program, started on first use with the extra
// arguments "-Embedding --automation-socket <path>" and reached over a local
// socket at <root>/com/<class id>.sock (wire format: docs/automation-wire.md).
// Every object made by CreateDispatch has its own connection; objects that a
// call returns share the connection of the object that returned them. A
// server serves all connections to its socket and ends with the last one.
//
// Every call has a deadline (SetCallTimeout, default kDefaultCallTimeout): a
// server that dies during a call, or does not answer in time, gives a failed
// call, and the object's connection is closed (every later call fails at
// once; make a new object to try again). Failures are results with a message;
// the server's HRESULT of a failed call is LastHResult(). Objects are not
// thread-safe; copies refer to the same object.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/AutomationWire.h"
#include "compat/HResult.h"
#include "compat/Variant.h"
#include "support/Result.h"

namespace compat {

using automation::DISPID;

constexpr std::uint16_t DISPATCH_METHOD = 1;
constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;

constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
constexpr HRESULT RPC_E_TIMEOUT = static_cast<HRESULT>(0x8001011Fu);

constexpr std::chrono::milliseconds kDefaultCallTimeout{30000};
constexpr std::chrono::milliseconds kDefaultStartTimeout{10000};

// "{class id}" of a ProgID (CLSIDFromProgID); NotFound when not registered.
support::Result<std::string> CLSIDFromProgID(const std::string& progId);
// The LocalServer32 command line of a class id; NotFound when not registered.
support::Result<std::string> LocalServerOf(const std::string& clsid);
// Native path of the socket a class's server listens on.
std::filesystem::path AutomationSocketPath(const std::string& clsid);

namespace automation {
class Channel;
}

class Dispatch {
 public:
  Dispatch() = default;  // a null object: every call fails

  bool IsNull() const { return m_channel == nullptr; }
  explicit operator bool() const { return !IsNull(); }

  // Invokes member `id` with the arguments in the member's parameter order
  // (not reversed as in DISPPARAMS). By-reference arguments receive the
  // server's values. The result value (VT_EMPTY for none).
  support::Result<Variant> Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args);
  // Invoke by name: the name is looked up once per object and kept.
  support::Result<Variant> Invoke(const std::string& name, std::uint16_t flags, std::vector<Variant>& args);
  // GetIDsOfNames for one name.
  support::Result<DISPID> GetIdOfName(const std::string& name);

  // Shorthands: a method call, a property read and a property write.
  support::Result<Variant> Call(DISPID id, std::vector<Variant> args = {});
  support::Result<Variant> Call(const std::string& name, std::vector<Variant> args = {});
  support::Result<Variant> Get(const std::string& name, std::vector<Variant> args = {});
  support::Status Put(DISPID id, Variant value);
  support::Status Put(const std::string& name, Variant value);

  // The object a call returned (a VT_DISPATCH result), on this object's
  // connection. InvalidArgument for any other value.
  support::Result<Dispatch> ObjectOf(const Variant& value) const;
  // Calls `name` and takes the returned object (Workbooks, Add, Range, ...).
  support::Result<Dispatch> GetObject(const std::string& name, std::vector<Variant> args = {});

  // The deadline of every later call on this connection.
  void SetCallTimeout(std::chrono::milliseconds timeout);
  // The HRESULT of the last call on this connection (S_OK after success; the
  // server's code, or RPC_E_DISCONNECTED / RPC_E_TIMEOUT / E_FAIL for a
  // transport failure).
  HRESULT LastHResult() const;

  // Releases the reference; the connection closes with its last object.
  void Release() { m_ref.reset(), m_channel.reset(); }

 private:
  friend support::Result<Dispatch> CreateDispatch(const std::string&, std::chrono::milliseconds);
  struct Ref;
  std::shared_ptr<automation::Channel> m_channel;
  std::shared_ptr<Ref> m_ref;  // releases a returned object on the server with its last copy
  std::int32_t m_object = automation::kRootObject;
  std::shared_ptr<std::vector<std::pair<std::string, DISPID>>> m_names;
};

// COleDispatchDriver::CreateDispatch: the object of a ProgID ("DORVAK.INTERFACE")
// or class id ("{...}"), starting its server when none listens yet (waiting up
// to startTimeout for it). Fails when the class is not registered, the server
// cannot be started, ends before it listens, or does not listen in time.
support::Result<Dispatch> CreateDispatch(const std::string& progIdOrClsid,
                                         std::chrono::milliseconds startTimeout = kDefaultStartTimeout);

}  // namespace compat
