// SQuilonError, the answer's error keys, and the status and feature words.
#include <cstring>

#include "host/quilon/DataRelay.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace {

// Index i of this table is the QuilonNetworkStatus value i, both when decoding and when
// QuilonStatusWord spells a status. Slot 0 is never matched when decoding.
const char* const kStatusWords[] = {"",        "REGISTERED",     "SUBMITTED", "JOINED",   "NOTJOINED",
                                    "DEACTIVATED", "ENDED",      "CONNECTIONLOST", "INVALID", "NOTEXISTS",
                                    "ACCEPTED", "NOTACCEPTED",   "RECEIPTED", "CANCELLED"};
// The same index rule holds for QuilonFeatureId. DecodeFeatureId skips slot 0, and FeatureName
// reads from this table.
const char* const kFeatureNames[] = {"", "EsInvoice", "Appointment", "WebAccess", "TAVRO_PRO_CLOUD"};

void ApplyErrorKey(const std::string& key, const std::string& value, SQuilonError& error) {
  using platform::quilon::Is;
  // Each field accepts two key spellings, and keys outside these pairs are ignored. A code that
  // does not parse as a 32-bit integer is stored as -1.
  if (Is(key, "moduleerrorcode") || Is(key, "error-code")) {
    auto code = support::ParseInteger(value, INT32_MIN, INT32_MAX);
    error.m_Code = code ? static_cast<std::int32_t>(*code) : -1;
  } else if (Is(key, "errormessage") || Is(key, "error-string")) {
    error.m_Text = value;
  } else if (Is(key, "errorcontext")) {
    error.m_Context = value;
  }
}

}  // namespace

SQuilonError::SQuilonError(std::int32_t code, std::string text, std::string context)
    : m_Code(code), m_Text(std::move(text)), m_Context(std::move(context)) {
  // Codes 4 and 6 replace whatever text was passed. This also holds for errors built by
  // DocPortalError, because it goes through this constructor.
  if (code == 4) m_Text = "Fehlende Institutions-ID!";
  if (code == 6) m_Text = "Fehlende Patienten-ID!";
}

bool SQuilonError::IsOK() const {
  using platform::quilon::Is;
  // OK needs both a zero code and a text that is empty or one of the three success phrases. A zero
  // code with any other text, as ActivateInstitution and StartEsAdmin set it, counts as a failure.
  return m_Code == 0 &&
         (m_Text.empty() || Is(m_Text, "OK") || Is(m_Text, "Kein Fehler") || Is(m_Text, "no error"));
}

std::string SQuilonError::ToString() const {
  // Example: code -5 with text x gives the prefix, then Fehler Nr. -5:, two line breaks and x.
  // Code 36 ignores its text, and codes 3, 14 and 15 show the text without the number line.
  std::string out = m_Code < 0 ? "Kelto Pellar-" : "";
  if (m_Code == 36) return out + "Patient ist bereits identifiziert.";
  if (m_Code != 3 && m_Code != 14 && m_Code != 15) out += "Fehler Nr. " + std::to_string(m_Code) + ":\n\n";
  return out + m_Text;
}

SQuilonError SQuilonError::DocPortalError(long code) {
  return SQuilonError(static_cast<std::int32_t>(code), MoxDPError(code), "");
}

void CMoxQuilon::GetError(const SCustomParam& pair, SQuilonError& error) { ApplyErrorKey(pair.first, pair.second, error); }

void CMoxQuilon::GetError(const SComplexCustomParam& node, SQuilonError& error) {
  ApplyErrorKey(node.m_Name, node.m_Value, error);
}

QuilonNetworkStatus CMoxQuilon::DecodeStatusType(const std::string& text) {
  // The loop starts at 1, so the empty slot never matches. An unmatched word yields
  // eQlStatusUnknown.
  for (int i = 1; i < static_cast<int>(std::size(kStatusWords)); ++i)
    if (platform::quilon::Is(text, kStatusWords[i])) return static_cast<QuilonNetworkStatus>(i);
  return eQlStatusUnknown;
}

QuilonFeatureId CMoxQuilon::DecodeFeatureId(const std::string& text) {
  for (int i = 1; i < static_cast<int>(std::size(kFeatureNames)); ++i)
    if (platform::quilon::Is(text, kFeatureNames[i])) return static_cast<QuilonFeatureId>(i);
  return eQlFeatureUnknown;
}

const char* CMoxQuilon::FeatureName(QuilonFeatureId feature) {
  // Values outside the table range give an empty name instead of an index into the table.
  return feature >= eQlFeatureNone && feature < eQlFeatureUnknown ? kFeatureNames[feature] : "";
}

const char* QuilonStatusWord(QuilonNetworkStatus status) {
  // JOINED+REQUESTS has no table slot, so it is spelled here. Every value outside the checked
  // range reads UNKNOWN.
  if (status == eQlJoinedWithRequests) return "JOINED+REQUESTS";
  if (status > eQlStatusUnknown && status < eQlJoinedWithRequests) return kStatusWords[status];
  return "UNKNOWN";
}
