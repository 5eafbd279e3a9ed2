// How every command of the cloud connector is sent and read (internal): the
// trace lines before and after, secrets masked; the answer keys looked up
// ignoring case; the error text rule.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/quilon/QuilonParams.h"

namespace cloud {

inline constexpr const char* kTrace = "KeltoConnect";

struct KeltoAnswer {
  long rc = 0;  // transport result code; the pairs mean something only when 0
  CCustomParamList pairs;

  bool Sent() const { return rc == 0; }
  // The first value of `key` (ignoring case), or empty.
  std::string Value(std::string_view key) const;
  // Whether `key` is "true" (ignoring case).
  bool True(std::string_view key) const;
  std::string ErrorCode() const;     // "errorCode"
  std::string ErrorMessage() const;  // "errorMessage", else "error"
  // The answer names an error: "isError" true, or an error code other than
  // "0", or an error message.
  bool NamesError() const;
  // The caller's error text: MoxDPError(rc) after a transport failure, else
  // the message, or "Fehler: " + code when the message is empty.
  std::string ErrorText() const;
};

// Sends a flat command and reads its flat answer. `op` names the operation in
// the trace ("Login"); `secretAnswers` are answer keys traced as "***" beside
// those whose names look secret.
KeltoAnswer Call(const char* op, const std::string& address, const std::string& command,
                 const CCustomParamList& params, std::initializer_list<std::string_view> secretAnswers = {});
// Sends an asynchronous command without completion; the transport code.
long CallAsync(const char* op, const std::string& address, const std::string& command, const CCustomParamList& params);
// Sends a tree command and reads its flat answer.
KeltoAnswer CallTree(const char* op, const std::string& address, const std::string& command,
                     const CComplexCustomParamList& params);

// The pairs as one trace text "name=value, ..." with secret values as "***".
std::string TraceText(const CCustomParamList& pairs, std::initializer_list<std::string_view> secretKeys = {});

inline const char* Bool(bool value) { return value ? "true" : "false"; }

}  // namespace cloud
