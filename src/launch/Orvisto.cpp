// The patient advisor: Has_Mox_OV, Run_Mox_OV, Call_Mox_OV.
#include <filesystem>
#include <optional>

#include "compat/CommandLine.h"
#include "compat/Library.h"
#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/WindowTable.h"
#include "frame/FremdProg.h"
#include "host/ExportGuard.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/ProgramWait.h"
#include "host/TreatmentWindow.h"
#include "launch/LaunchHelpers.h"
#include "moxfremd/PatTransfer.h"
#include "moxfremd/SidePrograms.h"
#include "support/Atoi.h"
#include "support/CodePage.h"

namespace {

// Every setting read in this file comes from this key under HKEY_LOCAL_MACHINE, through Value.
constexpr const char* kKey = "SOFTWARE\\Keltowerk\\3D-Orvisto Plus";
// When the text starts with this marker, Call_Mox_OV strips it, passes the remaining text to the
// program as its caller argument and lets the treatment window own the wait.
constexpr const char* kFromLe = "<FROM_LE>";

bool Value(const char* name, std::string& value) {
  return frame::ReadRegistryText(compat::HKEY_LOCAL_MACHINE, kKey, name, value);
}

// A local copy of the program is used when the database is a local one (odd).
bool BasePath(std::string& base) {
  std::string database, local;
  // Database is parsed as a number, and only an odd value selects LocalPath. For example, "3"
  // takes LocalPath when that value exists, while "2", or a missing LocalPath, falls back to
  // AppBasePath.
  if (Value("Database", database) && support::Atoi(database) % 2 == 1 && Value("LocalPath", local)) {
    base = local;
    return true;
  }
  return Value("AppBasePath", base);
}

std::string CommandLine(const std::string& base, const std::string& caller, const std::string& in,
                        const std::string& out) {
  std::string program = base;
  // One trailing backslash is dropped, so "X:\A\" and "X:\A" both give X:\A\EXE\OVMEN.EXE without
  // a doubled separator.
  if (!program.empty() && program.back() == '\\') program.pop_back();
  std::string line = compat::QuoteProgram(program + "\\EXE\\OVMEN.EXE");
  // Empty parts are left out rather than passed as empty arguments; the wpfcolr argument is always
  // appended with whatever the workstation value holds.
  if (!caller.empty()) line += " " + compat::QuoteArgument(caller);
  if (!in.empty()) line += " " + compat::QuoteArgument("-patin=" + in);
  if (!out.empty()) line += " " + compat::QuoteArgument("-patout=" + out);
  return line + " " + compat::QuoteArgument("-wpfcolr=" + launch::WorkstationValue("wpfcolr"));
}

// An old answer must go, or the program's answer could not be told from it.
bool RemoveOldAnswer(const std::string& outFile) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path native = compat::MapPath(outFile);
  // A missing path counts as removed. symlink_status makes a dangling link count as present, so
  // the link itself is removed rather than followed.
  if (!fs::exists(fs::symlink_status(native, ec))) return true;
  // Owner-write is added first because a read-only answer file may refuse removal; the error of
  // this step is ignored since remove reports the outcome.
  fs::permissions(native, fs::perms::owner_write, fs::perm_options::add, ec);
  if (fs::remove(native, ec)) return true;
  // The false result makes Run_Mox_OV stop before starting the program.
  HaltE("Achtung", support::Ansi("Rückgabedatei ist nicht zu löschen..."));
  return false;
}

bool ExportPatient(const std::string& patNr, const std::string& befund, const std::string& inFile) {
  CPatTransfer transfer;
  transfer.FillPat(patNr);
  // Patient data is always filled; findings only when some were produced.
  if (!befund.empty()) transfer.FillBefund(befund);
  return transfer.Export(inFile);
}

// The plan module's findings for the text; empty when it has none.
std::string MakeOvBefund(const std::string& patNr, const std::string& text) {
  // When the module or its MakeOvBefund entry cannot be found, the findings are simply empty.
  compat::CLoadedLibrary module("MoxZePlan");
  auto entry = module.Proc<int(const char*, const char*, char*, int)>("MakeOvBefund");
  if (!entry) return {};
  // The buffer is zeroed so it reads as terminated even if the entry writes fewer bytes; a zero
  // return from the entry discards whatever it wrote.
  char befund[33] = {};
  return entry(patNr.c_str(), text.c_str(), befund, sizeof befund) ? std::string(befund) : std::string();
}

}  // namespace

bool Has_Mox_OV() try {
  std::string base;
  // Only the presence of AppBasePath counts here; the Database/LocalPath route of BasePath is not
  // consulted.
  return Value("AppBasePath", base);
} MOX_EXPORT_CATCH("launch", false)

bool Run_Mox_OV(const std::string& patNr, const std::string& caller, const std::string& inFile,
                const std::string& outFile, const std::string& befund, CPatTransfer* answer,
                compat::HWND owner) try {
  std::string base;
  if (!BasePath(base)) return false;
  // An already open advisor window is brought forward instead of starting another instance; no
  // files are written, and the result is whether it came to the foreground.
  if (compat::HWND open = compat::FindWindow("OV_Berater", nullptr)) return compat::SetForegroundWindow(open);
  // Order matters: the input is exported and the stale answer removed before the start, so any
  // answer file found afterwards was written by this run.
  if (!inFile.empty() && !ExportPatient(patNr, befund, inFile)) return false;
  if (!outFile.empty() && !RemoveOldAnswer(outFile)) return false;
  auto process = launch::Start(CommandLine(base, caller, inFile, outFile));
  if (!process) return false;
  // Without an answer file there is nothing to wait for, so the call succeeds as soon as the
  // process starts.
  if (outFile.empty()) return true;
  if (!host::WaitForProgram(*process, owner)) {
    HaltE(kMsgStdCaption, support::Ansi("Der Patientenberater hat innerhalb der Wartezeit nicht geantwortet!"));
    return false;
  }
  // answer may be null, in which case the answer file is left unread.
  if (answer) answer->Import(outFile);
  return true;
} MOX_EXPORT_CATCH("launch", false)

bool Call_Mox_OV(const char* patNr, const char* text, CPatTransfer* answer) try {
  if (!Has_Mox_OV()) return false;
  const std::string patient = patNr ? patNr : "";
  std::string caller = text ? text : "";
  // rfind at position 0 tests only for a prefix; for example, "<FROM_LE>Text" gives caller "Text"
  // and fromLe true.
  const bool fromLe = caller.rfind(kFromLe, 0) == 0;
  if (fromLe) caller.erase(0, std::char_traits<char>::length(kFromLe));
  // Findings are requested whenever text remains, marker or not; the text itself is passed on as
  // the caller argument only with the marker.
  const std::string befund = caller.empty() ? std::string() : MakeOvBefund(patient, caller);
  const std::string folder = GetMoxTempPath();
  const std::optional<TreatmentWindow> window = fromLe ? GetTreatmentWindow() : std::nullopt;
  // Both exchange files have fixed names in the temp folder, which is why RemoveOldAnswer must
  // clear a previous answer first.
  return Run_Mox_OV(patient, fromLe ? caller : std::string(), folder + "mox_ovin.dat", folder + "mox_ovout.dat",
                    befund, answer, window ? window->hwnd : nullptr);
} MOX_EXPORT_CATCH("launch", false)
