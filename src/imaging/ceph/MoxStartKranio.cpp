// MoxStartKranioWithPat / MoxStartKranioWithPatDiag: the checks, the start of
// Mox-Kranio and the wait for it.
#include <thread>

#include "compat/CommandLine.h"
#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/Profile.h"
#include "compat/Registry.h"
#include "compat/Window.h"
#include "compat/WindowTable.h"
#include "host/audit/HandOff.h"
#include "host/ExportGuard.h"
#include "host/KtFiles.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "imaging/ceph/KranioParameter.h"
#include "moxfremd/Kranio.h"
#include "support/CodePage.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kKranioKey = "SOFTWARE\\Keltowerk\\Kranio\\Kranio32";
constexpr const char* kTitlePrefix = "Mox-Kranio";
constexpr const char* kUnavailable = "Funktion nicht verfügbar";

void NotInstalled(const char* caption) {
  HaltE(caption, support::Ansi("Mox-Kranio ist nicht oder nicht vollständig installiert"));
}

// The program folder ("Dir", at most 260 bytes), or empty after the message
// or the information page.
std::string ProgramFolder() {
  compat::HKEY key = nullptr;
  if (compat::RegOpenKeyEx(compat::HKEY_LOCAL_MACHINE, kKranioKey, 0, compat::KEY_QUERY_VALUE, &key) !=
      compat::ERROR_SUCCESS) {
    (void)compat::Shell().Execute("open", GetMoxHTMLPath() + "Software\\Kranio\\Kranio.htm", "", "");
    return {};
  }
  char dir[260] = {};
  compat::DWORD size = sizeof dir - 1;
  compat::LONG rc = compat::RegQueryValueEx(key, "Dir", nullptr, nullptr, reinterpret_cast<compat::BYTE*>(dir), &size);
  compat::RegCloseKey(key);
  if (rc != compat::ERROR_SUCCESS) {
    NotInstalled("(b) Pfad nicht gefunden");
    return {};
  }
  if (!dir[0]) {
    NotInstalled("(c) Pfad nicht gefunden");
    return {};
  }
  if (!FileExists(std::string(dir) + "\\Kranio.exe")) {
    NotInstalled("(d) Pfad nicht gefunden");
    return {};
  }
  return dir;
}

std::string Setting(const std::string& dir, const char* key, const char* fallback) {
  char value[10];
  compat::GetPrivateProfileString("kranio", key, fallback, value, sizeof value, (dir + "\\kranio.ini").c_str());
  return value;
}

// Versions compare as texts: the first character from "5" on and the whole
// from "5.1" on.
bool VersionChecks(const std::string& version, bool withDiagnoses) {
  if (version.substr(0, 1) < "5" || version < "5.1") {
    HaltE(support::Ansi(kUnavailable), support::Ansi("Die Funktion ist erst ab Mox-Kranio Version 5.1 verfügbar."));
    return false;
  }
  if (withDiagnoses && version < "5.4")
    HaltI(support::Ansi(kUnavailable),
          support::Ansi("Die Übernahme klinischer Kommentare ist erst ab Mox-Kranio Version 5.4 verfügbar."));
  return true;
}

// The program path and the parameter file each stay one argument: the path
// is quoted (a folder with blanks would otherwise start another program).
std::shared_ptr<compat::IProcess> Start(const std::string& dir, const std::string& program, const std::string& file) {
  std::string quoted = compat::QuoteProgram(program);
  std::string commandLine = quoted + " " + compat::QuoteArgument("/ParamFile:" + file);
  auto process = quoted.empty() ? support::Result<std::shared_ptr<compat::IProcess>>(support::MakeError(
                                      support::Errc::InvalidArgument, "a double quote in the program path"))
                                : compat::Processes().Start(compat::ProcessStart{commandLine, dir});
  if (!process) {
    HaltE("Fehler beim Programmstart", "Fehler beim Aufruf von Mox-Kranio:\n" + program);
    return nullptr;
  }
  return *process;
}

// The first top-level window whose title begins with "Mox-Kranio".
compat::HWND FindKranioWindow() {
  compat::HWND found = nullptr;
  compat::EnumWindows([&](compat::HWND hwnd) {
    if (compat::GetWindowText(hwnd).rfind(kTitlePrefix, 0) != 0) return true;
    found = hwnd;
    return false;
  });
  return found;
}

// The window table has no input queues to attach: bringing a window to the
// foreground is one step, whichever thread owns the current one.
void BringToForeground(compat::HWND hwnd) {
  if (hwnd) compat::SetForegroundWindow(hwnd);
}

// The running "Kranio.exe" to wait for: the one started here while it runs,
// else another one (the program may hand over to an instance already open).
std::shared_ptr<compat::IProcess> KranioProcess(const std::shared_ptr<compat::IProcess>& started) {
  std::shared_ptr<compat::IProcess> other;
  for (const auto& p : compat::ListProcesses()) {
    if (!compat::NamesEqualNoCase(p.name, "Kranio.exe")) continue;
    if (p.id == started->Id()) return started;
    if (!other) other = compat::OpenProcess(p.id);
  }
  return other;
}

void WaitWithDiagnoses(const std::shared_ptr<compat::IProcess>& process) {
  compat::WaitForInputIdle(*process, 3000ms);
  std::this_thread::sleep_for(500ms);
  for (int i = 0; i < 11; ++i) {
    if (compat::HWND hwnd = FindKranioWindow()) {
      BringToForeground(hwnd);
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  // The caller's windows keep their timers and messages while it waits.
  if (auto kranio = KranioProcess(process))
    compat::WaitWithPump(*kranio, compat::kWaitInfinite, [] { compat::PumpMessages(0ms); });
}

int Run(const std::string& patientNumber, std::vector<std::string>* diagnoses) {
  const std::string dir = ProgramFolder();
  if (dir.empty()) return 0;
  const std::string program = dir + "\\Kranio.exe";
  if (!VersionChecks(Setting(dir, "version", "5.0"), diagnoses != nullptr)) return 0;
  const bool minimize = Setting(dir, "minimize", "yes") == "yes";
  const std::string file = imaging::ceph::KranioParameterFile();
  if (!host::audit::RecordHandOff({"Mox-Kranio", diagnoses ? "MoxStartKranioWithPatDiag" : "MoxStartKranioWithPat",
                                   patientNumber, host::audit::kIdentity}))
    return 0;
  // A program started without its parameters would show nobody.
  if (!imaging::ceph::WriteKranioParameters(file, patientNumber, diagnoses != nullptr)) return 0;
  auto process = Start(dir, program, file);
  if (!process) return 0;
  if (diagnoses) {
    WaitWithDiagnoses(process);
    imaging::ceph::ReadDiagnoses(file, *diagnoses);
  } else if (!minimize) {
    process->Wait(compat::kWaitInfinite);
  } else {
    BringToForeground(FindKranioWindow());
  }
  return 1;
}

}  // namespace

int MoxStartKranioWithPat(const std::string& patientNumber) try { return Run(patientNumber, nullptr); } MOX_EXPORT_CATCH("imaging", 0)

int MoxStartKranioWithPatDiag(const std::string& patientNumber, std::vector<std::string>* diagnoses) try {
  std::vector<std::string> ignored;
  return Run(patientNumber, diagnoses ? diagnoses : &ignored);
} MOX_EXPORT_CATCH("imaging", 0)
