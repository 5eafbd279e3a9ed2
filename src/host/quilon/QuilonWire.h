// The wire format between the data library's relay and the platform client:
// JSON (UTF-8) over HTTP on loopback, described in docs/platform-channel.md.
// Pure functions, no I/O: the relay and the fuzz target use them alike.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/quilon/QuilonParams.h"

namespace host::quilon {

// What a command asks for back.
enum class AnswerShape { Flat, Tree, None };

struct WireCommand {
  std::string address;
  std::string command;
  bool tree = false;           // parameters as a tree (treeParams) instead of flat pairs
  CCustomParamList params;
  CComplexCustomParamList treeParams;
  AnswerShape answer = AnswerShape::Flat;
  bool async = false;          // answer at once, complete later as an event
  std::string requestId;       // asynchronous commands: made by the relay
};

struct WireAnswer {
  long code = 0;               // result code of the client; 0 = accepted and answered
  CCustomParamList pairs;      // flat answer
  CComplexCustomParamList tree;  // tree answer
};

// One completion or callback event delivered by the client.
struct WireEvent {
  std::string kind;            // "completion" or "callback"
  std::string requestId;       // completion: the request it completes
  int callbackKind = 0;        // callback: the kind it reports (13: connect services ready)
  std::string text;
  long number = 0;
};

std::string EncodeCommand(const WireCommand& command);
std::optional<WireCommand> DecodeCommand(std::string_view json);
std::string EncodeAnswer(const WireAnswer& answer);
// Nothing (never a partial answer) when the body is not a well-formed answer.
std::optional<WireAnswer> DecodeAnswer(std::string_view json);
std::string EncodeEvents(const std::vector<WireEvent>& events);
std::optional<std::vector<WireEvent>> DecodeEvents(std::string_view json);

// The running client's channel file "port" in its folder: the port on the
// first line, "token=HEX" (32 to 128 hex digits) on the second.
struct Channel {
  int port = 0;
  std::string token;
};
std::optional<Channel> ParseChannel(std::string_view text);

// A parameter tree from its JSON text (the "tree" array of the wire format).
std::optional<CComplexCustomParamList> DecodeTree(std::string_view json);

}  // namespace host::quilon
