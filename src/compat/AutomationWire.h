// The automation channel's messages and their bytes (docs/automation-wire.md):
// length-prefixed frames, little-endian integers, typed values. Shared by the
// client (Automation.h) and the server frame (AutomationServer.h); no I/O
// here, so tests and the fuzzer feed it bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/HResult.h"
#include "compat/Variant.h"

namespace compat::automation {

using DISPID = std::int32_t;

constexpr std::uint32_t kMaxFrame = 16u * 1024 * 1024;  // a frame's payload
constexpr std::uint32_t kMaxArgs = 64;
constexpr std::int32_t kRootObject = 1;  // the object a connection starts with

enum class Op : std::uint8_t { Invoke = 1, GetIdOfName = 2, Release = 3 };

struct Request {
  Op op = Op::Invoke;
  std::int32_t object = kRootObject;
  DISPID dispid = 0;        // Invoke
  std::uint16_t flags = 0;  // Invoke: DISPATCH_METHOD / PROPERTYGET / PROPERTYPUT
  std::string name;         // GetIdOfName
  std::vector<Variant> args;  // Invoke, in the method's parameter order
};

struct Answer {
  HRESULT hr = S_OK;
  Variant result;                  // Invoke; GetIdOfName: I4 dispid
  std::vector<std::pair<std::uint16_t, Variant>> outs;  // by-reference arguments, by index
  std::string error;               // the server's description when hr failed (CP1252)
};

std::string EncodeRequest(const Request& r);
std::string EncodeAnswer(const Answer& a);
// Nothing when the payload is malformed (unknown op or type, short, extra
// bytes, too many arguments).
std::optional<Request> DecodeRequest(std::string_view payload);
std::optional<Answer> DecodeAnswer(std::string_view payload);

// The 4-byte length prefix of a frame, and its value (nothing above kMaxFrame).
std::string FramePrefix(std::size_t payloadSize);
std::optional<std::uint32_t> FrameLength(std::string_view prefix);

// Cuts a stream into frame payloads as its bytes arrive, in pieces of any
// size, so that a reader never waits for the rest of a frame. A length above
// kMaxFrame breaks the stream for good: no later byte can be trusted to start
// a frame.
class FrameReader {
 public:
  void Feed(std::string_view bytes) { m_held.append(bytes); }
  // The next whole payload; nothing while it is incomplete or the stream is broken.
  std::optional<std::string> Next();
  bool HasFrame() const;
  // Bytes are held that do not yet make a whole frame.
  bool Partial() const { return !m_held.empty() && !HasFrame(); }
  bool Broken() const;

 private:
  std::string m_held;
};

}  // namespace compat::automation
