// mox-ident --config FILE [--port N] [--port-file F] [--log F]
// A simulated VDDS iDENT service: POST /vdds_ident.asmx with a SOAP 1.1 call;
// checks user and password (MD5 of the configured digest input) and answers
// the configured methods (see IdentConfig.h). Besides the request line it
// logs, per call, "call METHOD user=ok|bad pwd=ok|bad params=NAME=VALUE,..."
// (never the user's or password's text).
#include <httplib.h>

#include <cstdio>

#include "IdentConfig.h"
#include "IdentSoap.h"
#include "LoopbackServer.h"

namespace {

using namespace identsim;

// Set once in main before serving. Each request reads the file afresh.
std::string g_configFile;

// Each {NAME} becomes that parameter's value in Latin-1, so "{name}" with name=Müller gives a
// single 0xFC byte for ü. The user and pwd parameters are never substituted.
std::string Fill(std::string text, const SoapCall& call) {
  for (const auto& [name, value] : call.params) {
    if (name == "user" || name == "pwd") continue;
    std::string mark = "{" + name + "}";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), Utf8ToLatin1(value));
  }
  return text;
}

// The first parameter with that name wins. A missing one gives "", which fails the user or
// password check.
std::string Param(const SoapCall& call, const std::string& name) {
  for (const auto& [n, v] : call.params)
    if (n == name) return v;
  return "";
}

void LogCall(const SoapCall& call, bool userOk, bool pwdOk) {
  std::string line = "call " + call.method + " user=" + (userOk ? "ok" : "bad") + " pwd=" + (pwdOk ? "ok" : "bad") +
                     " params=";
  std::string sep;
  for (const auto& [name, value] : call.params)
    if (name != "user" && name != "pwd") line += sep + name + "=" + value, sep = ",";
  moxsim::LogLine(line);
}

// The result block of a configured method, by its "Answer" mode.
std::string Result(const Config& config, const SoapCall& call, const std::string& mode) {
  const std::string& m = call.method;
  std::string code = Get(config, m, "Code", "0");
  // A non-zero code gives the message and no data.
  if (code != "0") return ResultXml(code, Get(config, m, "Message"), "");
  std::string text = Fill(Get(config, m, "Text"), call), key = Get(config, m, "Key", "MoxSim");
  // "wrongkey" puts "falsch" in the data while still encrypting with the configured key. "keylen0"
  // writes a length byte of 0.
  std::string data = ResultData(text, mode == "wrongkey" ? "falsch" : key, key, mode == "keylen0");
  // A Base64 string's length is a multiple of 4, so removing 3 characters always leaves a broken
  // last group.
  if (mode == "badbase64") data.resize(data.size() - 3);
  // 5u << 20 is 5 242 880 extra 'A' characters.
  if (mode == "huge") data.append(5u << 20, 'A');
  return ResultXml(code, "", data);
}

void Answer(const httplib::Request& req, httplib::Response& res) {
  Config config = ReadConfig(g_configFile);
  SoapCall call;
  // A body with no readable call gets HTTP 400 and a fault.
  if (!ReadSoapCall(req.body, call)) return res.status = 400, res.set_content(SoapFault("no SOAP call"), "text/xml");
  bool userOk = Param(call, "user") == Get(config, "Service", "User", "abfrage_mox");
  bool pwdOk = Param(call, "pwd") == Md5Hex(Get(config, "Service", "DigestInput"));
  LogCall(call, userOk, pwdOk);
  std::string ns = Get(config, "Service", "Namespace", "http://ident.vdds.de/iDENT");
  if (!userOk || !pwdOk)
    return res.set_content(SoapAnswer(call.method, ns, ResultXml("1", "Anmeldung abgelehnt", "")), "text/xml");
  if (!config.count(call.method))
    return res.status = 500, res.set_content(SoapFault("unknown method " + call.method), "text/xml");
  std::string mode = Get(config, call.method, "Answer", "normal");
  if (mode == "http500") return res.status = 500, res.set_content(SoapFault("Server error"), "text/xml");
  // The leading "0" makes an empty DelayMs parse as 0 instead of throwing.
  if (mode == "slow") moxsim::SleepUnlessStopped(std::stol("0" + Get(config, call.method, "DelayMs", "2000")));
  if (mode == "silent") moxsim::SleepUnlessStopped(24L * 3600 * 1000);
  // When shutdown was requested during a wait, the handler returns without setting any content.
  if (moxsim::StopRequested()) return;
  res.set_content(SoapAnswer(call.method, ns, Result(config, call, mode), mode != "noresult"),
                  "text/xml; charset=utf-8");
}

}  // namespace

int main(int argc, char** argv) {
  auto [options, rest, error, ok] = moxsim::ParseCommandLine(argc, argv);
  // The only argument left after the common options must be "--config FILE".
  if (!ok || rest.size() != 2 || rest[0] != "--config") return moxsim::UsageError("mox-ident --config FILE", error);
  g_configFile = rest[1];
  httplib::Server server;
  server.Post("/vdds_ident.asmx", Answer);
  return moxsim::ServeLoopback(server, options);
}
