// moxfremd doctor [--json]: runs every registered check of the root's
// integrations (compat/Doctor.h) and reports one line per finding:
//   LEVEL INTEGRATION CHECK: what was found | fix: how to put it right
// Exit status 0 when everything is OK, 1 with any WARN, 2 with any FAIL.
#include <iostream>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "compat/Doctor.h"
#include "support/CodePage.h"

namespace {

// Exit statuses for the worst finding; OK uses cli::kExitOk.
constexpr int kExitWarn = 1;
constexpr int kExitFail = 2;

// One line per finding; the "| fix:" part appears only when a fix text exists.
void PrintLines(const std::vector<compat::DoctorResult>& results) {
  for (const auto& r : results) {
    std::cout << compat::DoctorLevelName(r.finding.level) << " " << cli::LineField(r.integration) << " "
              << cli::LineField(r.check) << ": " << cli::LineField(r.finding.found);
    if (!r.finding.fix.empty()) std::cout << " | fix: " << cli::LineField(r.finding.fix);
    std::cout << "\n";
  }
}

// counts is indexed by the level's integer value, and the summary reads index 0 as ok, 1 as warn
// and 2 as fail. Texts are converted from ANSI to UTF-8 for JSON, and ordered_json keeps the keys
// in insertion order.
void PrintJson(const std::vector<compat::DoctorResult>& results) {
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  int counts[3] = {0, 0, 0};
  for (const auto& r : results) {
    ++counts[static_cast<int>(r.finding.level)];
    checks.push_back({{"level", compat::DoctorLevelName(r.finding.level)},
                      {"integration", support::AnsiToUtf8(r.integration)},
                      {"check", support::AnsiToUtf8(r.check)},
                      {"found", support::AnsiToUtf8(r.finding.found)},
                      {"fix", support::AnsiToUtf8(r.finding.fix)}});
  }
  nlohmann::ordered_json out = {{"status", compat::DoctorLevelName(compat::WorstLevel(results))},
                                {"ok", counts[0]},
                                {"warn", counts[1]},
                                {"fail", counts[2]},
                                {"checks", std::move(checks)}};
  std::cout << out.dump(2) << "\n";
}

// --json is the only accepted word, and repeating it changes nothing; any other word is a usage
// error.
int Run(const std::vector<std::string>& args) {
  bool json = false;
  for (const auto& a : args) {
    if (a == "--json") json = true;
    else return cli::UsageError("doctor: usage: doctor [--json]");
  }
  const auto results = compat::RunDoctorChecks();
  json ? PrintJson(results) : PrintLines(results);
  switch (compat::WorstLevel(results)) {
    case compat::DoctorLevel::Ok: return cli::kExitOk;
    case compat::DoctorLevel::Warn: return kExitWarn;
    case compat::DoctorLevel::Fail: return kExitFail;
  }
  // Reached only for a level outside the three handled cases.
  return kExitFail;
}

}  // namespace

MOX_CLI_COMMAND("doctor", "doctor [--json]                     checks every integration of the root (exit 0 OK, 1 WARN, 2 FAIL)", Run);
