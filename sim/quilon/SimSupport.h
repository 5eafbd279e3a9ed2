// What the simulated platform client's command handlers share: its folder,
// state, the injected faults, the event queue and the command log.
#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SimState.h"
#include "host/quilon/QuilonWire.h"

namespace quilonsim {

using host::quilon::WireAnswer;
using host::quilon::WireCommand;
using host::quilon::WireEvent;

// A fault for one command (faults.json in the folder, read for every command;
// the key is the command name, "*" for every command):
//   {"getInstitutionNetworkStatus": {"code": 57}}          result code, no answer
//   {"ping": {"keys": [["error-code", "17"]]}}             extra answer pairs
//   {"ping": {"delayMs": 3000}}                           answer late
//   {"ping": {"garbage": true}}                           answer that is not JSON
//   {"getAppUrl": {"pairs": [["link", "a"]]}}              this answer instead of the state's
//   {"getAllFeaturesOfInstitution": {"tree": [...]}}       this answer tree instead
//   {"showConsultationClient": {"completeMs": 50, "completionText": "x"}}
//   {"showConsultationClient": {"completeWhen": "close"}}  complete once DIR/close exists
//   {"ping": {"proof": "none"}}                           answer without the client's proof ("wrong": a wrong one)
//   {"updateRemotePatients": {"skip": 2, "code": 93}}     the first 2 calls since faults.json changed pass
struct Fault {
  long code = 0;
  CCustomParamList keys;
  long delayMs = 0;
  bool garbage = false;
  std::optional<CCustomParamList> pairs;
  std::optional<CComplexCustomParamList> tree;
  long completeMs = 300;
  std::string completeWhen;  // a file name in the folder
  std::string completionText = "OK";
  std::string proof;         // "none" or "wrong"
  long skip = 0;             // calls that pass before the fault applies
};

class Events {
 public:
  void Push(WireEvent event);
  // Waits up to `ms` for at least one event; takes all.
  std::vector<WireEvent> Take(long ms);

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<WireEvent> m_queue;
};

struct Context {
  std::filesystem::path folder;
  State state;
  Events events;
  Fault FaultFor(const std::string& command) const;
  // One JSON line per command in commands.log: address, command and the
  // parameters in order (secret values as "***").
  void Log(const WireCommand& command);
  // A completion event for the command after the fault's delay.
  void CompleteLater(const WireCommand& command, const Fault& fault);
  std::string NewId(const std::string& prefix);

 private:
  // Calls per command since faults.json last changed (for "skip").
  mutable std::mutex m_faultMutex;
  mutable std::string m_faultText;
  mutable std::map<std::string, long> m_faultCalls;
};

// The value of the first parameter of that name (exact case), or empty.
std::string Param(const WireCommand& command, const std::string& name);
// Param, for flat and tree commands alike (a tree's first level).
std::string Any(const WireCommand& command, const std::string& name);
// Every value of a repeated parameter, in order (flat or a tree's first level).
std::vector<std::string> AllOf(const WireCommand& command, const std::string& name);
// The value of a node's first child of that name (ignoring case), or empty.
std::string Child(const SComplexCustomParam& node, const std::string& name);
// The nodes of that name on a tree command's first level.
std::vector<const SComplexCustomParam*> Nodes(const WireCommand& command, const std::string& name);
bool IsSecretName(const std::string& name);

}  // namespace quilonsim
