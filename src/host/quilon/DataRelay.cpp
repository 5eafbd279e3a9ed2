/*
 * The relay's synchronous calls: each builds a WireCommand, hands it to Exchange and copies the
 * answer's pairs or tree into the caller's list only when the code is kMoxDPOk, so on any other
 * code the caller's list keeps its earlier content. Flat and Tree check the command name and fix
 * the parameter form. AskRelay sends the relay's own questions to the address "relay" and picks
 * one named value out of the flat answer. MoxDPError, MoxDPSex and MoxDPGetComplexCustomParam work
 * locally, without any exchange.
 */
#include "host/quilon/DataRelay.h"

#include <map>

#include "host/quilon/QuilonClient.h"
#include "host/quilon/RelayTransport.h"
#include "support/CodePage.h"
#include "support/Number.h"

using host::quilon::AnswerShape;
using host::quilon::WireAnswer;
using host::quilon::WireCommand;

namespace {

// The relay's own questions to the client go to this address.
constexpr const char* kRelayAddress = "relay";

// Sends flat pairs synchronously (async false, no request id) and asks for a flat answer. An empty
// command name gives kMoxDPBadArgument before any I/O. The default `timeout` is read from the
// settings at each call; FindHostIdWithin passes its own.
long Flat(const std::string& address, const std::string& command, const CCustomParamList& params,
          CCustomParamList& answer, std::chrono::milliseconds timeout = host::quilon::RelayTimeout()) {
  if (command.empty()) return kMoxDPBadArgument;
  WireCommand c{address, command, false, params, {}, AnswerShape::Flat, false, {}};
  WireAnswer a;
  long rc = host::quilon::Exchange(c, a, timeout);
  if (rc == kMoxDPOk) answer = std::move(a.pairs);
  return rc;
}

// Tree parameters with the answer shape chosen by the caller; unlike Flat it passes no time-out to
// Exchange.
long Tree(const std::string& address, const std::string& command, const CComplexCustomParamList& params,
          AnswerShape shape, WireAnswer& answer) {
  if (command.empty()) return kMoxDPBadArgument;
  WireCommand c{address, command, true, {}, params, shape, false, {}};
  return host::quilon::Exchange(c, answer);
}

// The first pair with that name wins; a missing name and an empty value both give "", so callers
// cannot tell them apart.
std::string AnswerValue(const CCustomParamList& answer, const std::string& name) {
  for (const auto& [n, v] : answer)
    if (n == name) return v;
  return {};
}

// Gives "" whenever the exchange fails; `code`, when given, receives the exchange's code so a
// caller can tell a failure from an empty value.
std::string AskRelay(const std::string& command, const CCustomParamList& params, const std::string& key,
                     long* code = nullptr, std::chrono::milliseconds timeout = host::quilon::RelayTimeout()) {
  CCustomParamList answer;
  long rc = Flat(kRelayAddress, command, params, answer, timeout);
  if (code) *code = rc;
  return rc == kMoxDPOk ? AnswerValue(answer, key) : std::string();
}

}  // namespace

long MoxDPCustomfunction(const std::string& address, const std::string& command, const CCustomParamList& params,
                         CCustomParamList& answer) {
  return Flat(address, command, params, answer);
}

long MoxDPCustomfunctionComplex(const std::string& address, const std::string& command,
                                const CComplexCustomParamList& params, CCustomParamList& answer, int /*reserved*/) {
  WireAnswer a;
  // The answer shape is Flat, so only the answer's pairs are copied; the reserved argument is
  // ignored.
  long rc = Tree(address, command, params, AnswerShape::Flat, a);
  if (rc == kMoxDPOk) answer = std::move(a.pairs);
  return rc;
}

long MoxDPCustomfunctionComplex2(const std::string& address, const std::string& command,
                                 const CComplexCustomParamList& params, CComplexCustomParamList& answer) {
  WireAnswer a;
  long rc = Tree(address, command, params, AnswerShape::Tree, a);
  if (rc == kMoxDPOk) answer = std::move(a.tree);
  return rc;
}

std::string MoxDPError(long code) {
  // Built once, on the first call. A code not in the map, say 12, gets the general text with
  // "(Code 12)" appended.
  static const std::map<long, const char*> texts = {
      {kMoxDPOk, "Kein Fehler"},
      {kMoxDPUnknownCommand, "Der Plattform-Client kennt den Befehl nicht."},
      {kMoxDPConnectionLost, "Die Verbindung zur Plattform ist unterbrochen."},
      {kMoxDPBusy, "Ein Vorgang dieser Art läuft bereits."},
      {kMoxDPNotRunning, "Der Plattform-Client läuft nicht."},
      {kMoxDPTimeout, "Der Plattform-Client hat nicht rechtzeitig geantwortet."},
      {kMoxDPBadAnswer, "Die Antwort des Plattform-Clients ist ungültig."},
      {kMoxDPRefused, "Der Plattform-Client hat die Anfrage abgewiesen."},
      {kMoxDPBadArgument, "Der Befehl kann so nicht gesendet werden."}};
  auto it = texts.find(code);
  if (it != texts.end()) return support::Ansi(it->second);
  return support::Ansi("Fehler der Plattform (Code ") + std::to_string(code) + ")";
}

std::string MoxDPGetHostId() { return AskRelay("getHostId", {}, "hostid"); }

long MoxDPFindHostId(const std::string& hostName) {
  return host::quilon::FindHostIdWithin(hostName, host::quilon::RelayTimeout());
}

long host::quilon::FindHostIdWithin(const std::string& hostName, std::chrono::milliseconds timeout) {
  long rc = 0;
  // Any failed exchange gives -1. Otherwise "hostid" must parse as an integer within
  // -1..INT32_MAX: "17" gives 17, while a missing or non-numeric value also gives -1.
  std::string id = AskRelay("findHostId", {{"host", hostName}}, "hostid", &rc, timeout);
  if (rc != kMoxDPOk) return -1;
  auto n = support::ParseInteger(id, -1, INT32_MAX);
  return n ? static_cast<long>(*n) : -1;
}

// Only the exact text "true" counts; "TRUE", "1" or a failed exchange all give false.
bool MoxDPIsReady() { return "true" == AskRelay("isReady", {}, "ready"); }

long MoxDPGetComplexCustomParam(const std::string& text, CComplexCustomParamList& tree) {
  // The text is turned into UTF-8 first, the encoding DecodeTree expects; on a decode failure
  // `tree` is left untouched.
  auto decoded = host::quilon::DecodeTree(support::AnsiToUtf8(text));
  if (!decoded) return kMoxDPBadArgument;
  tree = std::move(*decoded);
  return kMoxDPOk;
}

long MoxDPEsRemoteCommandResponse(const std::string& commandId, long status, const std::string& text,
                                  const std::string& detail) {
  CCustomParamList answer;
  // The answer pairs are thrown away; only the result code reaches the caller.
  return Flat(kRelayAddress, "esRemoteCommandResponse",
              {{"commandid", commandId}, {"status", std::to_string(status)}, {"text", text}, {"detail", detail}},
              answer);
}

std::string MoxDPSex(const std::string& sex) {
  // Only the first character decides, in either case: "m..." gives "MALE", "w..." or "f..."
  // "FEMALE", "d..." or "x..." "DIVERSE"; empty text or any other first character gives "UNKNOWN".
  if (sex.empty()) return "UNKNOWN";
  switch (sex[0]) {
    case 'm': case 'M': return "MALE";
    case 'w': case 'W': case 'f': case 'F': return "FEMALE";
    case 'd': case 'D': case 'x': case 'X': return "DIVERSE";
    default: return "UNKNOWN";
  }
}

std::string MoxDPPhysicianIdFromPId(const std::string& persNr) {
  // Empty when the exchange fails or the answer has no "physicianid".
  return AskRelay("physicianIdFromPId", {{"persnr", persNr}}, "physicianid");
}
