/*
 * Keeps a process-wide registry of named checks and runs them in integration and name order; it
 * also supplies helpers that turn file and library state into findings. Registrations arrive from
 * DoctorCheckRegistrar objects, so the registry lives in function-local statics that exist before
 * their first use. RunDoctorChecks reports refused duplicates first and then each check's
 * findings. WorstLevel sums up a report. DoctorText converts UTF-8 paths and messages into the
 * findings' CP1252 text.
 */
#include "compat/Doctor.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>

#include "compat/Library.h"
#include "compat/PathMap.h"
#include "compat/ProgramScript.h"
#include "compat/posix/FileOwner.h"
#include "support/CodePage.h"

namespace compat {
namespace {

namespace fs = std::filesystem;

// A function-local static is built on first call, so registrars in other files' static
// constructors can use it whatever the initialisation order.
std::vector<DoctorCheck>& Checks() {
  static std::vector<DoctorCheck> checks;
  return checks;
}

// "integration/name" of checks refused because another had taken it.
std::vector<std::string>& Refused() {
  static std::vector<std::string> refused;
  return refused;
}

// Any execute bit counts, whoever holds it; status follows symbolic links.
bool Runnable(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  const auto p = fs::status(file, ec).permissions();
  return (p & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}

}  // namespace

std::string DoctorText(const std::string& utf8) { return support::Utf8ToAnsi(utf8); }

DoctorFinding DoctorOk(std::string found) { return {DoctorLevel::Ok, std::move(found), {}}; }
DoctorFinding DoctorWarn(std::string found, std::string fix) { return {DoctorLevel::Warn, std::move(found), std::move(fix)}; }
DoctorFinding DoctorFail(std::string found, std::string fix) { return {DoctorLevel::Fail, std::move(found), std::move(fix)}; }

// A duplicate is an exact match on both integration and name; its "integration/name" is kept for
// the report.
bool RegisterDoctorCheck(DoctorCheck check) {
  const bool taken = std::any_of(Checks().begin(), Checks().end(), [&](const DoctorCheck& c) {
    return c.integration == check.integration && c.name == check.name;
  });
  if (taken) {
    Refused().push_back(check.integration + "/" + check.name);
    return false;
  }
  Checks().push_back(std::move(check));
  return true;
}

std::vector<DoctorResult> RunDoctorChecks() {
  // A copy is sorted, so the registry keeps its registration order.
  std::vector<DoctorCheck> checks = Checks();
  std::stable_sort(checks.begin(), checks.end(), [](const DoctorCheck& a, const DoctorCheck& b) {
    return a.integration != b.integration ? a.integration < b.integration : a.name < b.name;
  });
  std::vector<DoctorResult> results;
  // Refused registrations are listed first, under "doctor"/"registrations", ahead of all sorted
  // checks.
  for (const auto& name : Refused())
    results.push_back({"doctor", "registrations",
                       DoctorFail("two checks are registered as " + name + "; only the first one runs",
                                  "give each check an integration and name of its own")});
  for (const auto& c : checks) {
    std::vector<DoctorFinding> findings;
    try {
      // Only std::exception is turned into a finding.
      findings = c.run();
    } catch (const std::exception& e) {
      findings = {DoctorFail(std::string("the check stopped: ") + e.what(), "report this to the suite's support")};
    }
    // A check that returns nothing is reported as a FAIL rather than silently passing.
    if (findings.empty()) findings.push_back(DoctorFail("the check found nothing to report", "report this to the suite's support"));
    for (auto& f : findings) results.push_back({c.integration, c.name, std::move(f)});
  }
  return results;
}

DoctorLevel WorstLevel(const std::vector<DoctorResult>& results) {
  DoctorLevel worst = DoctorLevel::Ok;
  // Relies on the enum's order Ok < Warn < Fail: findings Ok, Warn, Ok give Warn.
  for (const auto& r : results) worst = std::max(worst, r.finding.level);
  return worst;
}

const char* DoctorLevelName(DoctorLevel level) {
  switch (level) {
    case DoctorLevel::Ok: return "OK";
    case DoctorLevel::Warn: return "WARN";
    case DoctorLevel::Fail: return "FAIL";
  }
  // Reached only for a value outside the enum, which is reported as FAIL.
  return "FAIL";
}

// Checks in order: empty setting, missing file, not runnable; then an empty script target means a
// real program, and otherwise the simulator the script names must itself be runnable.
DoctorFinding CheckNamedProgram(const std::string& what, const std::string& windowsPath) {
  if (windowsPath.empty()) return DoctorFail(what + " names no program", "enter the program's path in " + what);
  const fs::path file = MapPath(windowsPath);
  std::error_code ec;
  if (!fs::exists(file, ec))
    return DoctorFail(what + " names " + windowsPath + ", which does not exist (" + DoctorText(file.string()) + ")",
                      "install the program or correct " + what);
  if (!Runnable(file))
    return DoctorFail(what + " names " + windowsPath + ", which is not a runnable program",
                      "make " + DoctorText(file.string()) + " executable or correct " + what);
  const fs::path target = ProgramScriptTarget(file);
  if (target.empty()) return DoctorOk(what + ": " + windowsPath + " (a real program)");
  if (!Runnable(target))
    return DoctorFail(what + ": " + windowsPath + " runs the simulator " + DoctorText(target.string()) + ", which is missing or not runnable",
                      "build the simulators or run 'moxfremd init --demo' again");
  return DoctorOk(what + ": " + windowsPath + " (the simulator " + DoctorText(target.filename().string()) + ")");
}

DoctorFinding CheckLibrary(const std::string& what, const std::string& windowsName, DoctorLevel whenMissing) {
  // The library is loaded only to test it and freed at once.
  if (HMODULE module = LoadLibrary(windowsName)) {
    FreeLibrary(module);
    return DoctorOk(what + " (" + windowsName + ") loads");
  }
  // The load error is read right after the failed load, before the candidate search below.
  const std::string why = DoctorText(LastLoadError());
  for (const auto& candidate : LibraryCandidates(windowsName)) {
    std::error_code ec;
    // Only candidates with a folder part that exist count as present but broken; a bare name is
    // skipped.
    if (candidate.has_parent_path() && fs::exists(candidate, ec))
      return DoctorFail(what + " (" + DoctorText(candidate.string()) + ") does not load: " + why,
                        "install the library again (moxfremd init installs the stand-in)");
  }
  const std::string found = what + " (" + windowsName + ") is not installed";
  // With whenMissing Ok, the missing library is reported as OK, with no fix.
  if (whenMissing == DoctorLevel::Ok) return DoctorOk(found);
  return {whenMissing, found, "install it (moxfremd init installs the stand-in when it is built)"};
}

DoctorFinding CheckPresent(const std::string& what, const fs::path& native, const std::string& fix) {
  std::error_code ec;
  if (!fs::exists(native, ec)) return DoctorFail(what + " is missing (" + DoctorText(native.string()) + ")", fix);
  return DoctorOk(what + " present (" + DoctorText(native.string()) + ")");
}

DoctorFinding CheckOwnerOnly(const std::string& what, const fs::path& native) {
  const posix::FileOwnership o = posix::OwnershipOf(native);
  if (!o.exists) return DoctorFail(what + " is missing (" + DoctorText(native.string()) + ")", "run 'moxfremd init' to make it again");
  if (!o.ownedByThisUser)
    return DoctorFail(what + " belongs to another user (" + DoctorText(native.string()) + ")",
                      "give it to the user the suite runs as (chown)");
  // Mask 077 catches any group or other bit: mode 0640 gives a FAIL naming 0640 and "chmod 600".
  if ((o.mode & 077) != 0) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", o.mode);
    return DoctorFail(what + " can be read or changed by other users (mode " + mode + ", " + DoctorText(native.string()) + ")",
                      (fs::is_directory(native) ? "chmod 700 " : "chmod 600 ") + DoctorText(native.string()));
  }
  return DoctorOk(what + " is the user's own (" + DoctorText(native.string()) + ")");
}

}  // namespace compat
