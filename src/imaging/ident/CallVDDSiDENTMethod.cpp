// CallVDDSiDENTMethod: busy notice, settings, request, HTTP, answer, one
// message on failure. The steps and their messages keep the service call's
// order: connection, request document, sending, server status, result data.
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "host/audit/HandOff.h"
#include "host/ExportGuard.h"
#include "host/MsgBox.h"
#include "host/ServiceUrl.h"
#include "host/Trace.h"
#include "imaging/ident/IdentAnswer.h"
#include "imaging/ident/IdentRequest.h"
#include "imaging/ident/IdentSettings.h"
#include "moxfremd/VddsIdent.h"
#include "support/CodePage.h"

namespace {

using namespace imaging::ident;

constexpr const char* kTrace = "ident";
// Answers are a few kilobytes; anything this large is not an answer.
constexpr std::size_t kMaxAnswerBytes = 1u << 20;

// Shows the busy notice for the lifetime of the object.
class BusyNotice {
 public:
  BusyNotice(compat::HWND window, const std::string& text) { KeinHalt(kMsgStdCaption, text, kMsgOwnerMarker, window); }
  ~BusyNotice() { EndeKeinHalt(); }
  BusyNotice(const BusyNotice&) = delete;
  BusyNotice& operator=(const BusyNotice&) = delete;
};

bool IsHttpUrl(const std::string& url) {
  auto lower = url.substr(0, 8);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::string SendError(const support::Error& error, const std::string& method) {
  MOX_TRACE(1, kTrace, "VDDS iDENT %s: %s", method.c_str(), error.message.c_str());
  if (net::IsTooLarge(error)) return MissingResultMessage(method);
  return "Fehler beim Senden der Anfrage an den VDDS-Server!";
}

// The patient a call names: the value of its first parameter whose name
// speaks of a patient ("PatID", "PATNR", ...); empty when none does.
std::string PatientOf(const IdentParams& params) {
  for (const auto& [name, value] : params) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("pat") != std::string::npos) return value;
  }
  return {};
}

// The call without its notice and message box: the error text, empty on success.
std::string RunCall(const std::string& method, const IdentParams& params, std::string& result) {
  IdentSettings settings = ReadIdentSettings();
  auto url = host::ExpandServiceUrl(settings.url);
  if (!url || !IsHttpUrl(*url)) {
    MOX_TRACE(1, kTrace, "VDDS iDENT: Url %s", url ? "is not http or https" : url.error().message.c_str());
    return support::Ansi("Fehler beim Öffnen der Internetverbindung!");
  }
  IdentRequestText body = BuildIdentRequest(settings.nameSpace, method, settings.user,
                                            IdentPassword(settings.digestInput), params);
  if (body.error != 0) return "Fehler " + std::to_string(body.error) + " beim Zusammenstellen der Anfrage!";
  if (auto logged = host::audit::JournalHandOff({"VDDS iDENT", method, PatientOf(params), host::audit::kIdentity}); !logged)
    return support::Ansi("Die Anfrage an den VDDS-Server wurde nicht gesendet: ") + support::Utf8ToAnsi(logged.error().message);
  net::HttpRequest request{"POST", *url, IdentHeaders(settings.nameSpace, method), std::move(body.body),
                           settings.timeout, kMaxAnswerBytes, {}};
  auto response = net::SendHttpRequest(request);
  if (!response) return SendError(response.error(), method);
  MOX_TRACE(2, kTrace, "VDDS iDENT %s at %s: HTTP %ld, %zu bytes", method.c_str(),
            net::UrlForDisplay(*url).c_str(), response->status, response->body.size());
  if (response->status != 200) {
    char text[64];
    std::snprintf(text, sizeof text, "Fehlermeldung vom VDDS-Server: %lu", static_cast<unsigned long>(response->status));
    return text;
  }
  return ReadIdentAnswer(method, response->body, result);
}

}  // namespace

bool CallVDDSiDENTMethodList(compat::HWND window, const std::string& busyText, const std::string& method,
                             std::string& result, const std::vector<std::pair<std::string, std::string>>& params) try {
  std::string error;
  {
    BusyNotice notice(window, busyText);
    try {
      error = RunCall(method, params, result);
    } catch (const std::exception& e) {  // nothing may leave an export
      MOX_TRACE(1, kTrace, "VDDS iDENT %s: %s", method.c_str(), e.what());
      error = "Fehler beim Senden der Anfrage an den VDDS-Server!";
    }
  }
  if (!error.empty()) Halt(kMsgStdCaption, error, kMsgOwnerMarker, window);
  return error.empty();
} MOX_EXPORT_CATCH("imaging", false)

bool CallVDDSiDENTMethod(compat::HWND window, const std::string& busyText, const std::string& method,
                         std::string& result, const char* name1, ...) {
  IdentParams params;
  va_list args;
  va_start(args, name1);
  for (const char* name = name1; name;) {
    const char* value = va_arg(args, const char*);
    if (!value) break;
    params.emplace_back(name, value);
    name = va_arg(args, const char*);
  }
  va_end(args);
  return CallVDDSiDENTMethodList(window, busyText, method, result, params);
}
