/*
 * Each send function hands its command to the relay at kAddress and traces only the name and the
 * result code. A non-zero transport code becomes DocPortalError, and the answer is not read.
 * Otherwise the answer is walked in order: each entry goes first to the command's reader, and
 * anything it declines, or every entry when there is no reader, goes to CMoxQuilon::GetError,
 * which fills one error record. State hands out the one process-wide connector state.
 */
#include "platform/QuilonChannel.h"

#include "host/Trace.h"
#include "host/quilon/DataRelay.h"

namespace platform::quilon {
namespace {

// One line per command: its name and result code (never parameters or answers,
// which carry passwords and the super PIN).
void TraceResult(const std::string& command, long rc) {
  // Successful commands are traced at level 3, failures at level 1.
  MOX_TRACE(rc == 0 ? 3 : 1, kTrace, "CMoxQuilon %s: %ld", command.c_str(), rc);
}

SQuilonError Walk(long rc, const CCustomParamList& answer, const KeyReader& own) {
  if (rc != 0) return SQuilonError::DocPortalError(rc);
  SQuilonError error;
  for (const auto& pair : answer)
    if (!own || !own(pair.first, pair.second)) CMoxQuilon::GetError(pair, error);
  return error;
}

}  // namespace

bool Is(std::string_view a, std::string_view b) {
  // Unequal lengths fail at once; "PING" and "ping" are equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

SQuilonError SendFlat(const std::string& command, const CCustomParamList& params, const KeyReader& own) {
  CCustomParamList answer;
  long rc = MoxDPCustomfunction(kAddress, command, params, answer);
  TraceResult(command, rc);
  return Walk(rc, answer, own);
}

SQuilonError SendTreeFlat(const std::string& command, const CComplexCustomParamList& params, const KeyReader& own) {
  CCustomParamList answer;
  long rc = MoxDPCustomfunctionComplex(kAddress, command, params, answer, 0);
  TraceResult(command, rc);
  return Walk(rc, answer, own);
}

SQuilonError SendTree(const std::string& command, const CComplexCustomParamList& params, const NodeReader& own) {
  CComplexCustomParamList answer;
  long rc = MoxDPCustomfunctionComplex2(kAddress, command, params, answer);
  TraceResult(command, rc);
  // Same rule as Walk, applied to whole answer nodes instead of pairs.
  if (rc != 0) return SQuilonError::DocPortalError(rc);
  SQuilonError error;
  for (const auto& node : answer)
    if (!own || !own(node)) CMoxQuilon::GetError(node, error);
  return error;
}

CComplexCustomParamList ToTree(const CCustomParamList& pairs) {
  CComplexCustomParamList out;
  for (const auto& [name, value] : pairs) out.emplace_back(name, value);
  return out;
}

ProcessState& State() {
  // A function-local static is created once, on first use, and its initialization is thread-safe
  // under C++11 and later.
  static ProcessState state;
  return state;
}

}  // namespace platform::quilon
