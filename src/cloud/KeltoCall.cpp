/*
 * Sends every connector command through the data relay and wraps the reply in a KeltoAnswer. Each
 * call traces its parameters before sending and its answer after, with the values of
 * secret-looking or listed keys replaced by ***. A transport failure empties the answer's pairs,
 * so every lookup then returns empty. Answer keys are compared ignoring ASCII case, and the error
 * accessors build on Value.
 */
#include "cloud/KeltoCall.h"

#include <cctype>

#include "host/Trace.h"
#include "host/quilon/DataRelay.h"

namespace cloud {
namespace {

// Sizes are compared first; characters then match through tolower on unsigned bytes, so
// "ErrorCode" equals "errorcode".
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool Secret(std::string_view name, std::initializer_list<std::string_view> extra) {
  if (LooksSecret(name)) return true;
  for (auto key : extra)
    if (SameKey(name, key)) return true;
  return false;
}

void TraceBefore(const char* op, const CCustomParamList& params) {
  MOX_TRACE(3, kTrace, "-> CKeltoConnect::%s: %s", op, TraceText(params).c_str());
}

void TraceAfter(const char* op, const KeltoAnswer& a, std::initializer_list<std::string_view> secret) {
  // A zero code traces at level 3, any other code at level 1.
  MOX_TRACE(a.rc == 0 ? 3 : 1, kTrace, "<- CKeltoConnect::%s: %s %ld", op, TraceText(a.pairs, secret).c_str(), a.rc);
}

}  // namespace

std::string KeltoAnswer::Value(std::string_view key) const {
  for (const auto& [name, value] : pairs)
    if (SameKey(name, key)) return value;
  return {};
}

// Only the text true, in any case, counts; "1" or "yes" does not.
bool KeltoAnswer::True(std::string_view key) const { return SameKey(Value(key), "true"); }

std::string KeltoAnswer::ErrorCode() const { return Value("errorCode"); }

std::string KeltoAnswer::ErrorMessage() const {
  for (const auto& [name, value] : pairs)
    if (SameKey(name, "errorMessage") || SameKey(name, "error")) return value;
  return {};
}

bool KeltoAnswer::NamesError() const {
  std::string code = ErrorCode();
  // Example: with isError absent, errorCode "0" and no message, the result is false; errorCode
  // "-5" alone gives true.
  return True("isError") || (!code.empty() && code != "0") || !ErrorMessage().empty();
}

std::string KeltoAnswer::ErrorText() const {
  if (rc != 0) return MoxDPError(rc);
  std::string message = ErrorMessage();
  // A transport failure outranks the pairs; with neither a message nor a code, the text is just
  // "Fehler: ".
  return message.empty() ? "Fehler: " + ErrorCode() : message;
}

std::string TraceText(const CCustomParamList& pairs, std::initializer_list<std::string_view> secretKeys) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += ", ";
    out += name + "=" + (Secret(name, secretKeys) ? std::string("***") : value);
  }
  return out;
}

KeltoAnswer Call(const char* op, const std::string& address, const std::string& command,
                 const CCustomParamList& params, std::initializer_list<std::string_view> secretAnswers) {
  TraceBefore(op, params);
  KeltoAnswer answer;
  answer.rc = MoxDPCustomfunction(address, command, params, answer.pairs);
  if (answer.rc != 0) answer.pairs.clear();
  TraceAfter(op, answer, secretAnswers);
  return answer;
}

long CallAsync(const char* op, const std::string& address, const std::string& command, const CCustomParamList& params) {
  long rc = MoxDPCustomfunctionASync(address, command, params, nullptr, nullptr);
  MOX_TRACE(rc == 0 ? 3 : 1, kTrace, "<- CKeltoConnect::%s: %ld", op, rc);
  return rc;
}

KeltoAnswer CallTree(const char* op, const std::string& address, const std::string& command,
                     const CComplexCustomParamList& params) {
  // Only top-level leaf nodes go into the trace; nodes with children, and everything below them,
  // are left out.
  CCustomParamList head;
  for (const auto& node : params)
    if (node.m_Children.empty()) head.emplace_back(node.m_Name, node.m_Value);
  TraceBefore(op, head);
  KeltoAnswer answer;
  answer.rc = MoxDPCustomfunctionComplex(address, command, params, answer.pairs, 0);
  if (answer.rc != 0) answer.pairs.clear();
  TraceAfter(op, answer, {});
  return answer;
}

}  // namespace cloud
