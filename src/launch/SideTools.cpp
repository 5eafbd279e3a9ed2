// GetKSZahnarztverlagPath, RunTelemed and RunMV.
#include "compat/CommandLine.h"
#include "compat/Process.h"
#include "compat/WindowTable.h"
#include "frame/FremdProg.h"
#include "host/ExportGuard.h"
#include "host/KtFiles.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/Workstation.h"
#include "launch/LaunchHelpers.h"
#include "moxfremd/FremdProg.h"
#include "moxfremd/SidePrograms.h"
#include "support/CodePage.h"

namespace {

// Each component registered for the machine is a subkey under this path, named by its id;
// PerMachineComponent appends row 8's id.
constexpr const char* kPerMachineComponents =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components\\";
constexpr const char* kKsDefault = "C:\\Programme\\KS-Zahnarztverlag\\";
constexpr const char* kMvKey = "Software\\Keltowerk\\MV\\MVCLI";

// Row 8's component as registered for the machine (the system account).
bool PerMachineComponent(std::string& path) {
  const frame::FremdProgRow& row = frame::FremdProgTable[8];
  const std::string subkey = row.subkey;
  // The id is the last backslash-separated part of the subkey. With no backslash, rfind gives
  // npos, npos + 1 wraps to 0, and the whole subkey is taken.
  const std::string id = subkey.substr(subkey.rfind('\\') + 1);
  // The row's own root and value name are kept; only the subkey is swapped.
  return frame::ReadRegistryText(row.root, (kPerMachineComponents + id).c_str(), row.valueName, path);
}

bool Accept(bool found, const std::string& candidate, std::string& path) {
  // A candidate counts only when its lookup succeeded and the directory exists; otherwise path is
  // left unchanged.
  if (!found || !launch::DirExistsWin(candidate)) return false;
  path = candidate;
  return true;
}

}  // namespace

bool GetKSZahnarztverlagPath(std::string& path) try {
  std::string candidate = GetMoxMachineParameter("KSPath");
  // Sources are tried in order: machine parameter, table row 8, machine-wide component
  // registration, then the fixed default. The first existing directory wins.
  if (Accept(!candidate.empty(), candidate, path)) return true;
  if (Accept(GetFremdProgPath(8, candidate), candidate, path)) return true;
  if (Accept(PerMachineComponent(candidate), candidate, path)) return true;
  if (Accept(true, kKsDefault, path)) return true;
  // Accept never touches path on failure, so it is cleared to avoid handing back the caller's
  // earlier value.
  path.clear();
  return false;
} MOX_EXPORT_CATCH("launch", false)

int RunTelemed(int flag) try {
  // A non-zero flag or disallowed online access returns 0, the same value as a successful start.
  if (flag != 0 || !IsOnlineAllowed()) return 0;
  std::string program;
  // Row 13 names a folder to which telemed.exe is appended; row 17, tried only when that file does
  // not exist, names the program itself.
  if (GetFremdProgPath(13, program)) program = launch::InFolder(program, "telemed.exe");
  if (!FileExists(program) && !(GetFremdProgPath(17, program) && FileExists(program))) {
    Halt(kMsgStdCaption, "telemed ist nicht installiert!");
    return 1;
  }
  // Results: 0 started or skipped, 1 not installed, 2 failed to start or an exception was caught.
  return frame::RunProcess(compat::QuoteProgram(program), false, nullptr) ? 0 : 2;
} MOX_EXPORT_CATCH("launch", 2)

bool RunMV() try {
  std::string base;
  if (frame::ReadRegistryText(compat::HKEY_LOCAL_MACHINE, kMvKey, "AppBasePath", base)) {
    const std::string folder = launch::InFolder(base, "exe");
    if (auto process = launch::Start(compat::QuoteProgram(folder + "\\mvmen.exe"), folder)) {
      // Waits up to one second for the program to accept input; the outcome of that wait does not
      // change the result.
      compat::WaitForInputIdle(*process, std::chrono::milliseconds(1000));
      return true;
    }
  }
  // When the program is not registered or does not start, an information page is opened if
  // present, and false is returned either way.
  const std::string page = GetMoxHTMLPath() + "Software\\Zuvorov\\MatV.htm";
  if (FileExists(page)) launch::ShellOpen(page);
  return false;
} MOX_EXPORT_CATCH("launch", false)
