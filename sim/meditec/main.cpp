// mox-meditec [--port N] [--port-file F] [--log F] --config FILE
// A waiting-room player. GET /external/patientenruf?text=T&key=K shows T (one
// line "shown: T" in the request log) and answers {"success": true} when K is
// the configured key, {"success": false} otherwise. The settings file is read
// at every request, so a running player can be retuned:
//
//   [Player]
//   Key=<access key>
//   Answer=normal | slow | garbage | silent | string | missing
//   DelayMs=<milliseconds, for slow>
//
// slow answers after DelayMs; garbage answers a body that is not JSON; silent
// never answers (the connection stays open until the player stops); string
// answers {"success": "true"}; missing answers {"shown": true}. A text or key
// that is not UTF-8 is answered false. Keys are never logged.
#include <httplib.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "LoopbackServer.h"

namespace {

std::string g_configFile;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The keys of section [Player] (names in lower case).
std::map<std::string, std::string> ReadSettings() {
  std::map<std::string, std::string> settings;
  std::ifstream in(g_configFile, std::ios::binary);
  std::string line;
  bool inPlayer = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inPlayer = Lower(line) == "[player]";
      continue;
    }
    size_t eq = line.find('=');
    if (inPlayer && eq != std::string::npos) settings.emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
  }
  return settings;
}

long Number(const std::string& text) {
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stol(text);
}

bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

void PatientCall(const httplib::Request& req, httplib::Response& res) {
  auto settings = ReadSettings();
  const std::string answer = Lower(settings["answer"]);
  const std::string text = req.get_param_value("text");
  const std::string key = req.get_param_value("key");
  moxsim::LogLine("shown: " + text);
  if (answer == "silent") {
    moxsim::SleepUnlessStopped(24L * 3600 * 1000);
    return;
  }
  if (answer == "slow") moxsim::SleepUnlessStopped(Number(settings["delayms"]));
  if (answer == "garbage") return res.set_content("<html>Player bereit</html>", "text/html");
  if (answer == "string") return res.set_content(R"({"success": "true"})", "application/json");
  if (answer == "missing") return res.set_content(R"({"shown": true})", "application/json");
  const bool ok = !settings["key"].empty() && key == settings["key"] && IsUtf8(text) && IsUtf8(key);
  res.set_content(ok ? R"({"success": true})" : R"({"success": false})", "application/json");
}

}  // namespace

int main(int argc, char** argv) {
  auto [options, rest, error, ok] = moxsim::ParseCommandLine(argc, argv);
  if (!ok || rest.size() != 2 || rest[0] != "--config") return moxsim::UsageError("mox-meditec --config FILE", error);
  g_configFile = rest[1];
  httplib::Server server;
  server.Get("/external/patientenruf", PatientCall);
  return moxsim::ServeLoopback(server, options);
}
