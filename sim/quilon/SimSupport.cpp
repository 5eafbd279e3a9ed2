/*
 * Implements the helpers that the simulated platform's command handlers share: parameter lookup on
 * flat and tree commands, the per-command fault read from faults.json, the event queue that
 * /events drains, the command log and the id counters. Handlers read their input with Param, Any,
 * AllOf, Child or Nodes. FaultFor decides on each call whether a fault applies, and CompleteLater
 * later pushes a completion into the same Events queue that Take empties. Fault call counts live
 * in Context and restart whenever the text of the faults file changes, while id counters live in
 * the state's meta values.
 */
#include "SimSupport.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "LoopbackServer.h"
#include "support/CodePage.h"

namespace quilonsim {
namespace {

using nlohmann::json;

// One lock for the log writes of every Context, so lines from concurrent commands do not
// interleave in commands.log.
std::mutex g_logMutex;

// The cast to unsigned char keeps tolower defined for bytes above 127, such as ANSI umlauts.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Each node becomes [name, value], or [name, value, children] when it has children. Secret values
// are masked, and the rest is converted to UTF-8 because the JSON dump needs valid UTF-8.
json LogTree(const CComplexCustomParamList& nodes) {
  json out = json::array();
  for (const auto& n : nodes) {
    std::string value = IsSecretName(n.m_Name) ? "***" : support::AnsiToUtf8(n.m_Value);
    json node = {support::AnsiToUtf8(n.m_Name), value};
    if (!n.m_Children.empty()) node.push_back(LogTree(n.m_Children));
    out.push_back(node);
  }
  return out;
}

// A non-object entry yields a default Fault, which changes nothing. Missing fields keep their
// defaults, for example completeMs 300 and completionText "OK".
Fault ReadFault(const json& f) {
  Fault fault;
  if (!f.is_object()) return fault;
  fault.code = f.value("code", 0L);
  fault.delayMs = f.value("delayMs", 0L);
  fault.garbage = f.value("garbage", false);
  fault.completeMs = f.value("completeMs", 300L);
  fault.completeWhen = f.value("completeWhen", std::string());
  fault.proof = f.value("proof", std::string());
  fault.skip = f.value("skip", 0L);
  fault.completionText = support::Utf8ToAnsi(f.value("completionText", std::string("OK")));
  // The answer parts are read as the wire format reads them.
  if (f.contains("keys") || f.contains("pairs")) {
    // When both are given, "pairs" is used and "keys" is ignored. An answer that does not decode
    // leaves both unset.
    json wire = {{"code", 0}, {"pairs", f.contains("pairs") ? f["pairs"] : f["keys"]}};
    auto answer = host::quilon::DecodeAnswer(wire.dump());
    if (answer && f.contains("pairs")) fault.pairs = answer->pairs;
    else if (answer) fault.keys = answer->pairs;
  }
  // A tree that does not decode is ignored.
  if (f.contains("tree"))
    if (auto tree = host::quilon::DecodeTree(f["tree"].dump())) fault.tree = *tree;
  return fault;
}

}  // namespace

// Matches substrings ignoring case, so "userPassword" and "PIN" both count as secret.
bool IsSecretName(const std::string& name) {
  std::string n = Lower(name);
  return n.find("password") != std::string::npos || n.find("pin") != std::string::npos ||
         n.find("token") != std::string::npos;
}

std::string Param(const WireCommand& command, const std::string& name) {
  for (const auto& [n, v] : command.params)
    if (n == name) return v;
  return {};
}

// A first-level tree parameter wins over a flat one of the same name.
std::string Any(const WireCommand& command, const std::string& name) {
  for (const auto& n : command.treeParams)
    if (n.m_Name == name) return n.m_Value;
  return Param(command, name);
}

// Flat values come before tree values.
std::vector<std::string> AllOf(const WireCommand& command, const std::string& name) {
  std::vector<std::string> out;
  for (const auto& [n, v] : command.params)
    if (n == name) out.push_back(v);
  for (const auto& n : command.treeParams)
    if (n.m_Name == name) out.push_back(n.m_Value);
  return out;
}

std::string Child(const SComplexCustomParam& node, const std::string& name) {
  for (const auto& c : node.m_Children)
    if (Lower(c.m_Name) == Lower(name)) return c.m_Value;
  return {};
}

std::vector<const SComplexCustomParam*> Nodes(const WireCommand& command, const std::string& name) {
  std::vector<const SComplexCustomParam*> out;
  for (const auto& n : command.treeParams)
    if (n.m_Name == name) out.push_back(&n);
  return out;
}

void Events::Push(WireEvent event) {
  std::lock_guard lock(m_mutex);
  m_queue.push_back(std::move(event));
  m_ready.notify_all();
}

std::vector<WireEvent> Events::Take(long ms) {
  std::unique_lock lock(m_mutex);
  // The wait is clamped to 0..5000 ms, and 0 returns at once with whatever is queued.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::clamp(ms, 0L, 5000L));
  // Waking every 100 ms rechecks the stop flag, so a shutdown ends a long poll promptly. On
  // timeout the result is empty.
  while (m_queue.empty() && !moxsim::StopRequested() && std::chrono::steady_clock::now() < until)
    m_ready.wait_for(lock, std::chrono::milliseconds(100));
  std::vector<WireEvent> out(m_queue.begin(), m_queue.end());
  m_queue.clear();
  return out;
}

Fault Context::FaultFor(const std::string& command) const {
  // The file is read on every call, so edits apply to the next command. A missing file gives empty
  // text, which does not parse as an object and so yields no fault.
  std::ifstream in(folder / "faults.json", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  long calls = 0;
  {
    std::lock_guard lock(m_faultMutex);
    // Any change of the text restarts all counts, so "skip" counts from the edit.
    if (text != m_faultText) m_faultText = text, m_faultCalls.clear();
    // The count rises even when no fault is configured. It is kept per command name, also when the
    // "*" entry applies.
    calls = ++m_faultCalls[command];
  }
  json all = json::parse(text, nullptr, false);
  if (!all.is_object()) return {};
  // An exact command entry takes precedence over "*".
  Fault fault = all.contains(command) ? ReadFault(all[command]) : all.contains("*") ? ReadFault(all["*"]) : Fault{};
  // With skip 2, calls 1 and 2 get the default Fault, and call 3 onward gets the configured one.
  return calls > fault.skip ? fault : Fault{};
}

void Context::Log(const WireCommand& c) {
  // Tree commands log their whole tree instead of the flat parameter list.
  json line = {{"address", support::AnsiToUtf8(c.address)}, {"command", support::AnsiToUtf8(c.command)}};
  if (c.tree) {
    line["tree"] = LogTree(c.treeParams);
  } else {
    json params = json::array();
    for (const auto& [n, v] : c.params)
      params.push_back({support::AnsiToUtf8(n), IsSecretName(n) ? "***" : support::AnsiToUtf8(v)});
    line["params"] = params;
  }
  std::lock_guard lock(g_logMutex);
  std::ofstream out(folder / "commands.log", std::ios::app);
  out << line.dump() << "\n";
}

void Context::CompleteLater(const WireCommand& command, const Fault& fault) {
  WireEvent event{"completion", command.requestId, 0, fault.completionText, 0};
  std::filesystem::path when = fault.completeWhen.empty() ? std::filesystem::path() : folder / fault.completeWhen;
  // The detached thread uses this Context's event queue after the call returns, so the Context has
  // to outlive it.
  std::thread([this, event, ms = fault.completeMs, when] {
    if (when.empty()) {
      moxsim::SleepUnlessStopped(ms);
    } else {
      // Polls every 50 ms until the file exists or a stop is requested, and pushes no event after
      // a stop.
      std::error_code ec;
      while (!moxsim::StopRequested() && !std::filesystem::exists(when, ec)) moxsim::SleepUnlessStopped(50);
    }
    if (!moxsim::StopRequested()) events.Push(event);
  }).detach();
}

std::string Context::NewId(const std::string& prefix) {
  // The static mutex makes the read, increment and write a single step across all Contexts.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::string key = "next-" + prefix;
  // A missing counter reads as 0, so the first id for prefix "P" is "P1". With a stored "41", the
  // result is "P42" and "42" is stored.
  long next = std::atol(state.Meta(key).c_str()) + 1;
  state.SetMeta(key, std::to_string(next));
  return prefix + std::to_string(next);
}

}  // namespace quilonsim
