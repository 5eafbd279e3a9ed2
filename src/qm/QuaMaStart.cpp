// Opening the quality-management programs: the web-based program whole, sized,
// as its dashboard or at an ICD code, else QuaMaSoft.
#include <cctype>
#include <chrono>

#include "compat/Process.h"
#include "compat/Registry.h"
#include "compat/ShellLink.h"
#include "frame/FremdProg.h"
#include "host/MsgBox.h"
#include "host/ProgramWait.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "net/HttpClient.h"
#include "qm/diaQuaMaWahl.h"
#include "support/CodePage.h"

namespace {

using compat::HKEY_LOCAL_MACHINE;

// Each HEAD request in HostAnswers waits at most 5 s, so a silent host costs this much before the
// message or the open.
constexpr std::chrono::milliseconds kReachTimeout{5000};

bool HasValue(const char* key, const char* name, std::string& value) {
  return frame::ReadRegistryText(HKEY_LOCAL_MACHINE, key, name, value);
}

// A query value: letters, digits and "-._~" stay, every other byte is %XX,
// so a code can add no parameter ("&"), fragment ("#") or blank ("+").
std::string QueryValue(const std::string& text) {
  // The byte is passed to isalnum as unsigned char, so bytes above 127 are encoded and never
  // misread; c >> 4 and c & 15 pick the two hex digits, e.g. "&" (0x26) becomes "%26" and a blank
  // becomes "%20".
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      out += static_cast<char>(c);
    else
      out += {'%', hex[c >> 4], hex[c & 15]};
  }
  return out;
}

// "Start" of the server: a command line, quoted as one program when it is
// not quoted yet.
std::string ServerCommand(std::string start) {
  if (!start.empty() && start.front() == '"') return start;
  if (!start.empty() && start.back() == '\\') start.pop_back();
  return "\"" + start + "\"";
}

// The server is launched only when it does not answer already; it is asked again afterwards, and
// only an answer leads to index.php on the terminal server.
void StartServer(const std::string& start) {
  const std::string server = GetTerminalServer();
  if (!qm::HostAnswers(server)) {
    KeinHalt("QM", "Starte QM-Server...");
    // Whether it started and how it ended tells nothing: only an answering
    // server counts, asked below.
    if (auto process = compat::Processes().Start(compat::ProcessStart{ServerCommand(start), {}}); !process)
      MOX_TRACE(1, "QM", "server start %s: %s", start.c_str(), process.error().message.c_str());
    else if (!host::WaitForProgram(**process))
      MOX_TRACE(1, "QM", "server start %s still running at the wait limit", start.c_str());
    // The busy notice is closed on every path, including a failed start.
    EndeKeinHalt();
  }
  if (!qm::HostAnswers(server)) {
    Halt(kMsgStdCaption,
         support::Ansi("Der Aufruf von QM kann nicht erfolgen.\nBitte starten Sie zuvor den QM-Server über den Desktop."));
    return;
  }
  qm::Open("http://" + server + "/index.php");
}

void StartClient(const std::string& start) {
  constexpr std::string_view kHttp = "http://";
  const bool web = start.size() >= kHttp.size() &&
                   std::equal(kHttp.begin(), kHttp.end(), start.begin(),
                              [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  if (web) {
    const std::string rest = start.substr(kHttp.size());
    const std::string server = rest.substr(0, rest.find('/'));
    if (!qm::HostAnswers(server)) {
      Halt(kMsgStdCaption,
           "Der Aufruf von QM kann nicht erfolgen.\nBitte starten Sie zuvor den QM-Server am Rechner '" + server + "'.");
      return;
    }
  }
  qm::Open(start);
}

bool StartQuaMaSoft() {
  std::string value;
  // Services are woken only when the version code is above zero and QuaMaSoft's "Installation"
  // value exists.
  if (frame::GetWindowsVersionCode() > 0 && HasValue("SOFTWARE\\QuaMaSoft", "Installation", value))
    qm::WakeServices({"QuaMaSoftApacheServer", "QuaMaSoft MySQL Server"}, "QM", "Starte QM-Server...");
  if (const std::string shortcut = qm::FindDesktopShortcut({"QuaMaSoft.lnk"}); !shortcut.empty()) {
    auto link = compat::ReadShellLink(shortcut);
    qm::Open(link->target, link->arguments, link->workingDirectory);
    return true;
  }
  // The server's Start value wins over the client's; both return true whatever the opening did.
  if (HasValue("SOFTWARE\\QuaMaMed\\QuaMaSoft-Server", "Start", value)) return StartServer(value), true;
  if (HasValue("SOFTWARE\\QuaMaMed\\QuaMaSoft-Client", "Start", value)) return StartClient(value), true;
  return false;
}

}  // namespace

namespace qm {

// An empty host is refused without a request, so a missing terminal server name counts as not
// answering.
bool HostAnswers(const std::string& host) {
  if (host.empty()) return false;
  net::HttpRequest request;
  request.method = "HEAD";
  request.url = "http://" + host + "/";
  request.timeout = kReachTimeout;
  auto response = net::SendHttpRequest(request);
  if (!response) MOX_TRACE(2, "QM", "%s does not answer: %s", host.c_str(), response.error().message.c_str());
  return response.ok();
}

// The result is only traced here; the callers in this file do not look at it.
bool Open(const std::string& target, const std::string& parameters, const std::string& directory) {
  auto opened = compat::Shell().Execute("open", target, parameters, directory);
  if (!opened) MOX_TRACE(1, "QM", "cannot open %s: %s", target.c_str(), opened.error().message.c_str());
  return opened.ok();
}

}  // namespace qm

bool CdiaQuaMaWahl::StartQuaMa(compat::HWND owner, const compat::RECT& rect) {
  const std::string url = GetQMVardaURL();
  if (url.empty()) return StartQuaMaSoft();
  // An all-zero rectangle means no size: only then are the services woken. Otherwise
  // {10,20,810,620} opens url + "/?resX=800&resY=600&x=10&y=20".
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) {
    StartQMVardaServices();
    qm::Open(url);
  } else {
    qm::Open(url + "/?resX=" + std::to_string(rect.right - rect.left) + "&resY=" +
             std::to_string(rect.bottom - rect.top) + "&x=" + std::to_string(rect.left) +
             "&y=" + std::to_string(rect.top));
  }
  return true;
}

bool CdiaQuaMaWahl::QuaMaDashboard(compat::HWND owner) {
  const std::string url = GetQMVardaURL();
  if (url.empty()) return false;
  StartQMVardaServices();
  qm::Open(url + "/faces/pages/dashboard/dashboardExtern.xhtml");
  return true;
}

void CdiaQuaMaWahl::ShowICD(const std::string& code) {
  // Encoding keeps the code one query value, e.g. "E11&x=1" becomes "E11%26x%3D1".
  if (const std::string url = GetQMVardaURL(); !url.empty()) qm::Open(url + "/exchange/icd?code=" + QueryValue(code));
}
