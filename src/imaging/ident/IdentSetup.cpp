// `moxfremd init --demo` (step 570): the simulated VDDS iDENT service's
// configuration under C:\Mox\Sim\VDDSiDENT\ and the "Url" setting pointed at
// it through its port file. The service itself is started by whoever uses it
// (the demo tour, tests): mox-ident --config <that file> --port-file <port>.
#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "compat/posix/AtomicFile.h"
#include "imaging/ident/IdentSettings.h"

namespace {

constexpr const char* kSimFolder = "C:\\Mox\\Sim\\VDDSiDENT\\";

std::string DemoConfig() {
  return std::string("; Simulated VDDS iDENT service (mox-ident): user, digest input, answered methods\r\n"
                     "[Service]\r\nUser=") +
         imaging::ident::kShippedUser + "\r\nDigestInput=" + imaging::ident::kShippedDigestInput +
         "\r\nNamespace=" + imaging::ident::kShippedNamespace +
         "\r\n\r\n[GetVersion]\r\nCode=0\r\nText=VDDS iDENT Simulator 1.0\r\nKey=MoxSim\r\n"
         "\r\n[Abfrage]\r\nCode=0\r\nText=Patient {PatNr}: Identifikation bestaetigt\r\nKey=Demo-Schluessel\r\n"
         "\r\n[Sperre]\r\nCode=3\r\nMessage=Zugang gesperrt\r\n";
}

support::Status SetUpIdentSimulator(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  auto config = compat::MapPath(std::string(kSimFolder) + "ident.ini");
  std::error_code ec;
  std::filesystem::create_directories(config.parent_path(), ec);
  if (!std::filesystem::exists(config, ec))
    if (auto st = compat::posix::WriteFileAtomic(config, DemoConfig()); !st) return st;
  return imaging::ident::WriteIdentSetting(
      "Url", std::string("http://127.0.0.1:{portfile:") + kSimFolder + "port}/vdds_ident.asmx");
}

const compat::RootSetupRegistrar g_ident(570, "VDDS iDENT simulator", SetUpIdentSimulator);

}  // namespace
