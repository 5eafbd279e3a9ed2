// mox-qm [--port N] [--port-file F] [--log F]
// A simulated web-based quality-management program: the web server that the
// library opens in the browser and asks whether it answers. It answers
//   HEAD/GET /                                      the start page (with
//        ?resX=&resY=&x=&y= when opened sized)
//   GET /faces/pages/dashboard/dashboardExtern.xhtml the dashboard
//   GET /exchange/icd?code=CODE                     the ICD look-up
//   GET /index.php                                  the start page of the older program
// Besides the request line it logs "start resX=.. resY=.. x=.. y=.." for a
// sized start and "icd code=CODE" for a look-up (the code as received).
#include <httplib.h>

#include "LoopbackServer.h"
#include "../common/SimXml.h"

namespace {

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title +
         "</h1>" + body + "</body></html>\n";
}

void Start(const httplib::Request& req, httplib::Response& res) {
  if (req.has_param("resX"))
    moxsim::LogLine("start resX=" + req.get_param_value("resX") + " resY=" + req.get_param_value("resY") +
                    " x=" + req.get_param_value("x") + " y=" + req.get_param_value("y"));
  res.set_content(Page("Kelto PLANORA", "<p>Qualit&auml;tsmanagement (Simulator)</p>"), "text/html; charset=utf-8");
}

void Dashboard(const httplib::Request&, httplib::Response& res) {
  res.set_content(Page("Kelto PLANORA Dashboard", "<p>Offene Aufgaben: 0</p>"), "text/html; charset=utf-8");
}

void Icd(const httplib::Request& req, httplib::Response& res) {
  const std::string code = req.get_param_value("code");
  moxsim::LogLine("icd code=" + code);
  if (code.empty()) return res.status = 400, res.set_content(Page("ICD", "<p>kein Code</p>"), "text/html");
  res.set_content(Page("ICD " + sim::XmlEscape(code), "<p>Dokumente zum Code " + sim::XmlEscape(code) + "</p>"),
                  "text/html; charset=utf-8");
}

void QuaMaSoft(const httplib::Request&, httplib::Response& res) {
  res.set_content(Page("QuaMaSoft", "<p>QM-Handbuch (Simulator)</p>"), "text/html; charset=utf-8");
}

}  // namespace

int main(int argc, char** argv) {
  auto [options, rest, error, ok] = moxsim::ParseCommandLine(argc, argv);
  if (!ok || !rest.empty()) return moxsim::UsageError("mox-qm", error);
  httplib::Server server;
  server.Get("/", Start);
  server.Get("/faces/pages/dashboard/dashboardExtern.xhtml", Dashboard);
  server.Get("/exchange/icd", Icd);
  server.Get("/index.php", QuaMaSoft);
  return moxsim::ServeLoopback(server, options);
}
