// moxfremd platform start|stop|status|ping|join|features|call: the
// communication platform through the platform client of the root; the
// institution's further operations are in PlatformInstitutionCommands.cpp.
#include <chrono>
#include <iostream>
#include <thread>

#include "Command.h"
#include "PlatformCommand.h"
#include "PlatformPatients.h"
#include "host/Trace.h"
#include "host/quilon/DataRelay.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/MoxQuilon.h"
#include "support/CodePage.h"

namespace cli {

namespace {

using platform::Connector;
using platform::Report;

// Combines this file's verbs with the institution and patient usages, for usage errors and the
// registered forms.
const std::string kUsage = std::string(
    "platform: usage: moxfremd platform start|stop|status|ping|features | join [--feature NAME]... [--code CODE] | "
    "call COMMAND [NAME=VALUE ...] | ") + platform::kInstitutionUsage + " | " + kPlatformPatientsUsage;

std::string Out(const std::string& ansi) { return support::AnsiToUtf8(ansi); }

// Starts the client only when it is not running; an already running client also yields
// running=true.
int Start() {
  CMoxQuilon quilon;
  if (!quilon.IsRunning() && !quilon.Start()) return Failure("platform: the platform client did not start");
  std::cout << "running=true\n";
  return kExitOk;
}

int Stop() {
  CMoxQuilon quilon;
  if (!quilon.Stop()) return Failure("platform: the platform client could not be asked to end");
  // Polls up to 100 times at 100 ms, about 10 s. A client still running after that prints
  // running=true, but the exit code stays OK.
  for (int i = 0; i < 100 && quilon.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::cout << "running=" << (quilon.IsRunning() ? "true" : "false") << "\n";
  return kExitOk;
}

int Status() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "status")) return kExitFailed;
  QuilonNetworkStatus status = eQlStatusUnknown;
  std::string info;
  SQuilonError error = quilon.GetInstitutionNetworkStatus(status, info);
  // The status line is printed even when the query failed; Report then decides the exit code.
  std::cout << "status=" << QuilonStatusWord(status) << " " << LineField(info) << "\n";
  return Report(error);
}

int Features() {
  CMoxQuilon quilon;
  if (!Connector(quilon, "features")) return kExitFailed;
  CFeatureStatusList features;
  SQuilonError error = quilon.GetAllFeaturesOfInstitution(features);
  for (const auto& f : features)
    std::cout << f.m_Feature << "\t" << CMoxQuilon::FeatureName(f.m_Feature) << "\t" << QuilonStatusWord(f.m_Status)
              << "\n";
  return Report(error);
}

int Join(const std::vector<std::string>& args) {
  std::vector<QuilonFeatureId> features;
  std::string code;
  // Options come in pairs from args[1]: --feature NAME may repeat and --code CODE keeps its last
  // value. An option without its value is a usage error.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return UsageError(kUsage);
    if (args[i] == "--code") code = support::Utf8ToAnsi(args[i + 1]);
    else if (args[i] != "--feature") return UsageError(kUsage);
    else if (QuilonFeatureId f = CMoxQuilon::DecodeFeatureId(args[i + 1]); f != eQlFeatureUnknown) features.push_back(f);
    else return UsageError("platform join: unknown feature '" + args[i + 1] + "'");
  }
  // With no --feature given, the join is made once with eQlFeatureNone.
  if (features.empty()) features.push_back(eQlFeatureNone);
  CMoxQuilon quilon;
  if (!Connector(quilon, "join")) return kExitFailed;
  for (QuilonFeatureId feature : features)
    if (SQuilonError error = quilon.JoinNetworkInstitution(feature, code); !error.IsOK()) return Report(error);
  // The values are stored only after every join succeeded.
  if (int rc = quilon.Store(); rc != kKtOk) return Failure("platform join: cannot store the platform values");
  std::cout << "practiceid=" << LineField(quilon.m_PraxisId) << "\nqlinstitutionuid=" << LineField(quilon.m_InstitutionUID)
            << "\nqlinstitutionnumber=" << LineField(quilon.m_InstitutionNumber)
            << "\nsuperpin=" << (quilon.m_SuperPIN.empty() ? "" : "******") << "\n";
  return kExitOk;
}

// args[1] is COMMAND. Each further argument is split at its first '=', so a value may contain '=',
// as in "a=b=c" giving name a and value "b=c".
int RawCall(const std::vector<std::string>& args) {
  if (args.size() < 2) return UsageError(kUsage);
  CCustomParamList params;
  for (std::size_t i = 2; i < args.size(); ++i) {
    auto eq = args[i].find('=');
    if (eq == std::string::npos || eq == 0) return UsageError("platform call: expected NAME=VALUE, got '" + args[i] + "'");
    params.emplace_back(support::Utf8ToAnsi(args[i].substr(0, eq)), support::Utf8ToAnsi(args[i].substr(eq + 1)));
  }
  CCustomParamList answer;
  // The code line is printed first, then every answer pair, whatever the code.
  long code = MoxDPCustomfunction("host:quilon", support::Utf8ToAnsi(args[1]), params, answer);
  std::cout << "code=" << code << "\n";
  // The client's pairs are outside text: escaped so that no value can start a
  // line of its own, and the values of secret-looking names never shown.
  for (const auto& [name, value] : answer)
    std::cout << LineField(name) << "=" << (LooksSecret(name) ? "******" : LineField(value)) << "\n";
  if (code != 0) std::cerr << "moxfremd: platform call: " << Out(MoxDPError(code)) << "\n";
  return code == 0 ? kExitOk : kExitFailed;
}

// Dispatch order: the patient commands first, reporting through rc whether they handled args, then
// join and call, then the institution commands. Only the remaining verbs need exactly one
// argument, so empty args end as a usage error.
int RunPlatform(const std::vector<std::string>& args) {
  const std::string verb = args.empty() ? "" : args[0];
  if (int rc = 0; RunPlatformPatients(args, rc)) return rc;
  if (verb == "join") return Join(args);
  if (verb == "call") return RawCall(args);
  if (auto rc = platform::RunInstitutionCommand(args)) return *rc;
  if (args.size() != 1) return UsageError(kUsage);
  if (verb == "start") return Start();
  if (verb == "stop") return Stop();
  if (verb == "status") return Status();
  if (verb == "features") return Features();
  // ping runs without Connector, so no practice database is opened.
  if (verb == "ping") {
    SQuilonError error = CMoxQuilon().Ping();
    std::cout << "code=" << error.m_Code << "\n";
    return Report(error);
  }
  return UsageError(kUsage);
}

}  // namespace

MOX_CLI_COMMAND("platform", "platform start|stop|status|ping|join|features|call|enroll|identify|sync   the communication platform",
                RunPlatform, [] { return UsageFormsOf("platform", kUsage); });

}  // namespace cli
