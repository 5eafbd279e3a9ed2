// The HTTP side of the patient call: the player's address from its stored
// location, the call URL, the request (CMeditecConnect::GetProxyResponse on
// the library's HTTP client) and the judgement of the player's JSON answer.
#pragma once
#include <chrono>
#include <string>

class CMeditecConnect {
 public:
  // The time-out of one request: the workstation setting "MeditecTimeoutMs"
  // (100 to 300000, default 10000).
  CMeditecConnect();

  // Fetches the URL and returns the whole response body (any HTTP status).
  // Empty when the player cannot be reached, does not answer within the
  // time-out or answers more than 4 MiB; the failure is traced with a
  // WinInet-style error number (never the URL, which carries the key).
  std::string GetProxyResponse(const std::string& url);

  void SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
  std::chrono::milliseconds Timeout() const { return m_timeout; }

 private:
  std::chrono::milliseconds m_timeout;
};

namespace patientcall {

inline constexpr const char* kPlayerPort = "3178";

// The player's base address: leading and trailing "/" removed, "http://" put
// in front unless the location names http:// or https:// itself, and ":3178"
// behind the host unless the location already gives a port of its own.
std::string PlayerAddress(const std::string& location);

// address + "/external/patientenruf?text=" + text + "&key=" + key, with text
// and key (CP1252) percent-encoded as UTF-8.
std::string PatientCallUrl(const std::string& location, const std::string& text, const std::string& key);

// True only for a JSON object whose member "success" is the boolean true.
bool IsSuccessAnswer(const std::string& body);

// Calls the patient on the player stored at `index` of the scope's list,
// behind the progress box "Patient rufen". True when the player confirmed.
// The call is journalled first as a hand-off of `patientNumber` (empty: a
// text not made for a patient of the practice); when it cannot be, nothing
// is sent. Nothing else stored changes either way.
bool RufePatient(CMeditecConnect& connect, const std::string& scope, int index, const std::string& text,
                 const std::string& patientNumber = {});

}  // namespace patientcall
