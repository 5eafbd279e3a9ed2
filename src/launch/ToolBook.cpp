// The visualisation programs built on the ToolBook runtime: Has_RAZ, RunRAZ,
// RunRAZ2 ("DDM.INI") and RunOVL ("OVL.INI"). The plan files are written
// into the program's data folder, the program started there, and the call
// returns once its main window (class "TBKMain") is up.
#include <utility>
#include <vector>

#include "compat/CommandLine.h"
#include "compat/Process.h"
#include "compat/Profile.h"
#include "host/ExportGuard.h"
#include "host/KtFiles.h"
#include "host/Paths.h"
#include "host/ResourceMutex.h"
#include "launch/LaunchHelpers.h"
#include "moxfremd/SidePrograms.h"
#include "support/CodePage.h"

namespace {

// Results of RunToolBook and the exported Run functions; the exception handlers return 2, the same
// as kFailed.
constexpr int kStarted = 0, kMissing = 1, kFailed = 2, kNoFiles = 5;
constexpr auto kWindowWait = std::chrono::seconds(60);

// Everything RunToolBook needs for one program. guardName names the mutex that stops another
// instance from using the same data folder, and guardText is handed to its Open.
struct ToolBookStart {
  std::string dataFolder;  // plan files and current directory
  std::string program;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  std::string arguments;
  const char* guardName;
  const char* guardText;
};

int RunToolBook(const ToolBookStart& s) {
  // A missing data folder setting counts as the program not being installed.
  if (s.dataFolder.empty()) return kMissing;
  // The guard lives until the function returns, so it covers writing the files, starting the
  // program and waiting for its window.
  CResourceMutex guard(s.guardName);
  // Failing to open the guard also gives kMissing.
  if (!guard.Open(nullptr, support::Ansi(s.guardText))) return kMissing;
  // Files are written before the start because the program gets their names as arguments and reads
  // them from its current directory; the first failed write returns kNoFiles without starting
  // anything.
  for (const auto& [name, content] : s.files)
    if (!SaveTextFile(launch::InFolder(s.dataFolder, name), content)) return kNoFiles;
  auto process = launch::Start(compat::QuoteProgram(s.program) + " " + s.arguments, s.dataFolder);
  if (!process) return kFailed;
  // The start counts as a success only once the main window class appears within 60 seconds.
  return launch::WaitForWindow(*process, "TBKMain", kWindowWait) ? kStarted : kFailed;
}

// An empty result is treated as "not set" throughout this file.
std::string Ddm(const char* key) { return compat::profile::ReadString("DDM.INI", "Pfad", key); }

// ddmintro.exe lies in the runtime folder: DDM.INI's own, else the ToolBook
// runtime's, else the data folder.
std::string RazRuntime(const std::string& dataFolder) {
  std::string runtime = Ddm("Runtime");
  // Fallback chain: with no Runtime in DDM.INI but MTB30 set in Asym.INI, the MTB30 folder is
  // used; with neither, the data folder is used.
  if (runtime.empty()) runtime = compat::profile::ReadString("Asym.INI", "ToolBook Load Information", "MTB30");
  return runtime.empty() ? dataFolder : runtime;
}

}  // namespace

// Availability is judged only by the data folder setting, the same value RunRAZ uses as
// dataFolder.
bool Has_RAZ() try { return !Ddm("ddm_hd_pfad").empty(); } MOX_EXPORT_CATCH("launch", false)

int RunRAZ(const std::string& befund, const std::string& plan, const std::string& razPlan) try {
  const std::string data = Ddm("ddm_hd_pfad");
  // The argument tail is "raz/b" when no plan is given and "raz/bp" otherwise; patplan.raz is
  // written in both cases, empty when there is no plan.
  return RunToolBook({data,
                      launch::InFolder(RazRuntime(data), "ddmintro.exe"),
                      {{"razplan.raz", razPlan}, {"patbef.raz", befund}, {"patplan.raz", plan}},
                      std::string("razplan.raz patbef.raz patplan.raz ") + (plan.empty() ? "raz/b" : "raz/bp"),
                      "RAZ",
                      "Der Orvisto wird bereits von einer anderen Mox-Instanz verwendet!"});
} MOX_EXPORT_CATCH("launch", 2)

int RunRAZ2(const std::string& befund, const std::string& plan, const std::string& razPlan) try {
  // Any result other than kMissing is passed through; on kMissing an information page is opened if
  // it exists, and kStarted is returned.
  const int result = RunRAZ(befund, plan, razPlan);
  if (result != kMissing) return result;
  const std::string page = GetMoxHTMLPath() + "Software\\Tessavi\\Tessavi.htm";
  if (FileExists(page)) launch::ShellOpen(page);
  return kStarted;
} MOX_EXPORT_CATCH("launch", 2)

int RunOVL(const std::string& befund, const std::string& plan) try {
  const std::string data = compat::profile::ReadString("OVL.INI", "OVL", "Pfad");
  std::string runtime = compat::profile::ReadString("OVL.INI", "OVL", "Runtime");
  // Without an OVL Runtime value, the program is looked for in the data folder itself.
  return RunToolBook({data,
                      launch::InFolder(runtime.empty() ? data : runtime, "ov-light.exe"),
                      {{"patbef.ovl", befund}, {"patplan.ovl", plan}},
                      "patbef.ovl patplan.ovl",
                      "OVL",
                      "Die Visualisierung wird bereits von einer anderen Mox-Instanz verwendet!"});
} MOX_EXPORT_CATCH("launch", 2)
