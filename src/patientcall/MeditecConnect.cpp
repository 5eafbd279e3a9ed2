/*
 * Calls a patient through a waiting-room player reached over HTTP. RufePatient reads the player's
 * settings, records the hand-off, builds the call URL with PlayerAddress and PatientCallUrl, and
 * sends it through GetProxyResponse while a progress box is shown. A failed request is traced with
 * a WinInet-style number and yields an empty body. IsSuccessAnswer accepts only a JSON object
 * whose success member is true, so an empty body counts as failure.
 */
#include "patientcall/MeditecConnect.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "host/audit/HandOff.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "net/HttpClient.h"
#include "patientcall/MeditecPlayerList.h"
#include "support/CodePage.h"

namespace {

constexpr const char* kTraceCategory = "patientcall";

// The WinInet numbers the host's internet session would report.
int WinInetError(const support::Error& error) {
  constexpr int kTimeout = 12002;
  constexpr int kCannotConnect = 12029;
  constexpr int kSecureFailure = 12175;
  constexpr int kInvalidUrl = 12005;
  // Each error category maps to one number; everything not named, including too-large answers and
  // connection failures, reports the cannot-connect number.
  switch (error.code) {
    case support::Errc::Timeout: return kTimeout;
    case support::Errc::AccessDenied: return kSecureFailure;
    case support::Errc::InvalidArgument: return kInvalidUrl;
    default: return kCannotConnect;
  }
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// True when the authority ("host", "host:80", "[::1]:80") ends with a port.
bool HasPort(const std::string& authority) {
  // For example, "host:80" and "[::1]:80" have a port. "[::1]" and "::1" do not: a bracket follows
  // the colon, or there are several colons without brackets. "host:" and "host:8a" do not either.
  size_t colon = authority.rfind(':');
  if (colon == std::string::npos || colon + 1 == authority.size()) return false;
  size_t bracket = authority.rfind(']');
  if (bracket != std::string::npos && bracket > colon) return false;
  if (bracket == std::string::npos && authority.find(':') != colon) return false;  // bare IPv6, no port
  return authority.find_first_not_of("0123456789", colon + 1) == std::string::npos;
}

std::string PercentEncode(const std::string& ansi) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  // The text is converted to UTF-8 first and each byte is escaped, so "ü" becomes "%C3%BC" and a
  // blank becomes "%20"; only unreserved characters stay as they are.
  for (unsigned char c : support::AnsiToUtf8(ansi)) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

CMeditecConnect::CMeditecConnect()
    : m_timeout(GetMoxMachineNumber("MeditecTimeoutMs", 10000, 100, 300000)) {}

std::string CMeditecConnect::GetProxyResponse(const std::string& url) {
  net::HttpRequest request;
  request.url = url;
  request.timeout = m_timeout;
  auto response = net::SendHttpRequest(request);
  if (!response) {
    // Only the mapped number is traced; for example, a time-out shows as 12002.
    MOX_TRACE(1, kTraceCategory, "Error in OpenURL in CMeditecConnect::GetProxyResponse() - GetLastError: %d",
              WinInetError(response.error()));
    // Failure gives an empty body, which IsSuccessAnswer reads as no success.
    return {};
  }
  return std::move(response->body);
}

namespace patientcall {

std::string PlayerAddress(const std::string& location) {
  size_t first = location.find_first_not_of('/');
  // An empty location, or one made only of slashes, gives a host-less address with just the port.
  if (first == std::string::npos) return std::string("http://:") + kPlayerPort;
  size_t last = location.find_last_not_of('/');
  std::string address = location.substr(first, last - first + 1);
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) address = "http://" + address;
  // The scheme was ensured just above, so "//" is always found here.
  const size_t hostStart = address.find("//") + 2;
  // The port goes before any path, so "host/app" becomes "host:" plus the port plus "/app".
  const size_t pathStart = std::min(address.find('/', hostStart), address.size());
  if (!HasPort(address.substr(hostStart, pathStart - hostStart)))
    address.insert(pathStart, std::string(":") + kPlayerPort);
  return address;
}

std::string PatientCallUrl(const std::string& location, const std::string& text, const std::string& key) {
  return PlayerAddress(location) + "/external/patientenruf?text=" + PercentEncode(text) + "&key=" + PercentEncode(key);
}

bool IsSuccessAnswer(const std::string& body) {
  if (body.empty()) return false;
  // Parsing without exceptions means malformed JSON yields a discarded value instead of throwing.
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return false;
  auto success = answer.find("success");
  // Only a real boolean true counts; the string "true" or the number 1 does not.
  return success != answer.end() && success->is_boolean() && success->get<bool>();
}

bool RufePatient(CMeditecConnect& connect, const std::string& scope, int index, const std::string& text,
                 const std::string& patientNumber) {
  const SMeditecPlayer player = ReadPlayer(scope, index);
  // The hand-off is recorded before anything is sent; when recording fails, no request goes out.
  if (!host::audit::RecordHandOff({"waiting-room player " + player.name, "patient call", patientNumber, host::audit::kIdentity}))
    return false;
  const std::string url = PatientCallUrl(player.location, text, player.key);
  // The box stays up for the whole request and is closed as soon as GetProxyResponse returns.
  MoxOpenProgressBox("Patient rufen", support::Ansi("Bitte warten Sie, während die Anfrage gesendet wird."));
  const std::string body = connect.GetProxyResponse(url);
  MoxCloseProgressBox();
  return IsSuccessAnswer(body);
}

}  // namespace patientcall
