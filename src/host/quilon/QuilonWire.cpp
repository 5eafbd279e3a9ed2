/*
 * Converts commands, answers, events and parameter trees to and from their JSON text and parses
 * the channel file. Encoding turns every text from CP1252 into UTF-8 and decoding turns it back.
 * Decoders check nesting depth before parsing and give nothing, never a partial record, on any
 * missing required member or wrong type. Members missing from the JSON take defaults: empty texts
 * and lists, 0 for numbers, "flat" for the answer shape. No function does I/O or keeps state, so
 * each call stands alone.
 */
#include "host/quilon/QuilonWire.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "support/CodePage.h"
#include "support/JsonDepth.h"

namespace host::quilon {
namespace {

using nlohmann::json;

// Deeper trees are refused before parsing: a tree node is two levels of JSON.
constexpr int kMaxDepth = 64;

json Parse(std::string_view text) {
  // The depth check runs before parsing. Parsing without exceptions turns bad syntax into a
  // discarded value, which then fails every is_object or is_array test that callers make.
  if (!support::JsonWithinDepth(text, kMaxDepth)) return json(json::value_t::discarded);
  return json::parse(text.begin(), text.end(), nullptr, false);
}

std::string U(const std::string& ansi) { return support::AnsiToUtf8(ansi); }
// get_ref works only on a JSON string, so every caller checks is_string first.
std::string A(const json& utf8) { return support::Utf8ToAnsi(utf8.get_ref<const std::string&>()); }

json PairsToJson(const CCustomParamList& pairs) {
  json out = json::array();
  for (const auto& [name, value] : pairs) out.push_back(json::array({U(name), U(value)}));
  return out;
}

std::optional<CCustomParamList> PairsFromJson(const json& in) {
  if (!in.is_array()) return std::nullopt;
  CCustomParamList out;
  for (const json& p : in) {
    // Each element must be an array of exactly two strings; one bad element rejects the whole
    // list.
    if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) return std::nullopt;
    out.emplace_back(A(p[0]), A(p[1]));
  }
  return out;
}

json TreeToJson(const CComplexCustomParamList& nodes) {
  json out = json::array();
  for (const auto& n : nodes)
    out.push_back({{"name", U(n.m_Name)}, {"value", U(n.m_Value)}, {"children", TreeToJson(n.m_Children)}});
  return out;
}

// "name" is required; "value" and "children" may be missing and then stay empty. Children are
// decoded recursively under the same rules.
std::optional<CComplexCustomParamList> TreeFromJson(const json& in) {
  if (!in.is_array()) return std::nullopt;
  CComplexCustomParamList out;
  for (const json& n : in) {
    if (!n.is_object()) return std::nullopt;
    auto name = n.find("name"), value = n.find("value"), children = n.find("children");
    if (name == n.end() || !name->is_string()) return std::nullopt;
    SComplexCustomParam node(A(*name), "");
    if (value != n.end()) {
      if (!value->is_string()) return std::nullopt;
      node.m_Value = A(*value);
    }
    if (children != n.end()) {
      auto kids = TreeFromJson(*children);
      if (!kids) return std::nullopt;
      node.m_Children = std::move(*kids);
    }
    out.push_back(std::move(node));
  }
  return out;
}

// A string member, or `fallback` when absent; nothing when present but not a string.
std::optional<std::string> Text(const json& object, const char* name, std::string fallback = {}) {
  auto it = object.find(name);
  if (it == object.end()) return fallback;
  if (!it->is_string()) return std::nullopt;
  return A(*it);
}

// A missing member gives 0. A float, a text or a value outside 32 bits, such as 3000000000, gives
// nothing.
std::optional<long> Number(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return 0L;
  if (!it->is_number_integer()) return std::nullopt;
  auto v = it->get<long long>();
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<long>(v);
}

const char* ShapeName(AnswerShape shape) {
  return shape == AnswerShape::Tree ? "tree" : shape == AnswerShape::None ? "none" : "flat";
}

}  // namespace

std::string EncodeCommand(const WireCommand& c) {
  json out = {{"address", U(c.address)}, {"command", U(c.command)}, {"answer", ShapeName(c.answer)},
              {"async", c.async}};
  // The request id is written only when set, and the tree flag picks exactly one of "tree" and
  // "params".
  if (!c.requestId.empty()) out["requestid"] = U(c.requestId);
  if (c.tree) out["tree"] = TreeToJson(c.treeParams);
  else out["params"] = PairsToJson(c.params);
  return out.dump();
}

std::optional<WireCommand> DecodeCommand(std::string_view text) {
  json in = Parse(text);
  if (!in.is_object()) return std::nullopt;
  WireCommand c;
  // "answer" defaults to "flat", and any text other than "tree" or "none" is also read as Flat. An
  // empty command name rejects the command.
  auto address = Text(in, "address"), command = Text(in, "command"), shape = Text(in, "answer", "flat");
  if (!address || !command || command->empty() || !shape) return std::nullopt;
  auto requestId = Text(in, "requestid");
  if (!requestId) return std::nullopt;
  c.address = *address, c.command = *command, c.requestId = *requestId;
  c.answer = *shape == "tree" ? AnswerShape::Tree : *shape == "none" ? AnswerShape::None : AnswerShape::Flat;
  if (auto a = in.find("async"); a != in.end()) {
    if (!a->is_boolean()) return std::nullopt;
    c.async = a->get<bool>();
  }
  // When both are present, "tree" wins and "params" is ignored; with neither, the command carries
  // an empty flat list.
  if (auto t = in.find("tree"); t != in.end()) {
    auto tree = TreeFromJson(*t);
    if (!tree) return std::nullopt;
    c.tree = true, c.treeParams = std::move(*tree);
  } else if (auto p = in.find("params"); p != in.end()) {
    auto pairs = PairsFromJson(*p);
    if (!pairs) return std::nullopt;
    c.params = std::move(*pairs);
  }
  return c;
}

std::string EncodeAnswer(const WireAnswer& a) {
  json out = {{"code", a.code}};
  // Empty lists are left out; the decoder reads a missing member as empty, so such answers come
  // back the same.
  if (!a.pairs.empty()) out["pairs"] = PairsToJson(a.pairs);
  if (!a.tree.empty()) out["tree"] = TreeToJson(a.tree);
  return out.dump();
}

std::optional<WireAnswer> DecodeAnswer(std::string_view text) {
  json in = Parse(text);
  // "code" must be present here, though Number alone would read a missing code as 0.
  if (!in.is_object() || !in.contains("code")) return std::nullopt;
  WireAnswer a;
  auto code = Number(in, "code");
  if (!code) return std::nullopt;
  a.code = *code;
  if (auto p = in.find("pairs"); p != in.end()) {
    auto pairs = PairsFromJson(*p);
    if (!pairs) return std::nullopt;
    a.pairs = std::move(*pairs);
  }
  if (auto t = in.find("tree"); t != in.end()) {
    auto tree = TreeFromJson(*t);
    if (!tree) return std::nullopt;
    a.tree = std::move(*tree);
  }
  return a;
}

std::string EncodeEvents(const std::vector<WireEvent>& events) {
  json list = json::array();
  for (const auto& e : events)
    list.push_back({{"kind", e.kind}, {"requestid", U(e.requestId)}, {"callbackkind", e.callbackKind},
                    {"text", U(e.text)}, {"number", e.number}});
  return json{{"events", list}}.dump();
}

std::optional<std::vector<WireEvent>> DecodeEvents(std::string_view text) {
  json in = Parse(text);
  if (!in.is_object() || !in.contains("events") || !in["events"].is_array()) return std::nullopt;
  std::vector<WireEvent> out;
  for (const json& e : in["events"]) {
    if (!e.is_object()) return std::nullopt;
    auto kind = Text(e, "kind"), id = Text(e, "requestid"), t = Text(e, "text");
    auto cbKind = Number(e, "callbackkind"), number = Number(e, "number");
    // Only "events" itself is required; a missing text in an event becomes "" and a missing number
    // becomes 0.
    if (!kind || !id || !t || !cbKind || !number) return std::nullopt;
    out.push_back({*kind, *id, static_cast<int>(*cbKind), *t, *number});
  }
  return out;
}

std::optional<Channel> ParseChannel(std::string_view text) {
  auto newline = text.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  std::string_view portText = text.substr(0, newline), rest = text.substr(newline + 1);
  int port = 0;
  // The whole first line must be decimal digits: "8080" gives port 8080, while "8080\r" or "80x"
  // is rejected because the parse stops short of the line's end.
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535) return std::nullopt;
  // Only the second line counts; anything after it is ignored. A carriage return left in the token
  // is not a hex digit, so it rejects the file.
  rest = rest.substr(0, rest.find('\n'));
  if (rest.substr(0, 6) != "token=") return std::nullopt;
  std::string token(rest.substr(6));
  if (token.size() < 32 || token.size() > 128 || token.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  return Channel{port, token};
}

// Input that is too deep or badly formed, or whose top level is not an array, gives nothing.
std::optional<CComplexCustomParamList> DecodeTree(std::string_view text) { return TreeFromJson(Parse(text)); }

}  // namespace host::quilon
