// `moxfremd doctor`: the checks that tell a practice's IT support what is
// wrong with a workstation's integrations. Each area registers small check
// functions next to the settings they look at (usually a file <Area>Doctor.cpp
// beside the area's set-up), reading them through the area's own readers; the
// table runs them in the order of their integration and name.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace compat {

enum class DoctorLevel { Ok, Warn, Fail };

// One line of the report (texts CP1252).
struct DoctorFinding {
  DoctorLevel level = DoctorLevel::Ok;
  std::string found;  // what the check found
  std::string fix;    // how to put it right (empty for OK)
};

DoctorFinding DoctorOk(std::string found);
// Native paths and error messages are UTF-8; findings are CP1252.
std::string DoctorText(const std::string& utf8);
DoctorFinding DoctorWarn(std::string found, std::string fix);
DoctorFinding DoctorFail(std::string found, std::string fix);

// A check gives one finding per thing it looked at (a program, a file), at
// least one. It runs against the root of the current services bundle.
using DoctorCheckFn = std::function<std::vector<DoctorFinding>()>;

struct DoctorCheck {
  std::string integration;  // "database", "vddsmedia", ...
  std::string name;         // the check within the integration: "integrity", "programs", ...
  DoctorCheckFn run;
};

// Registers a check; a second check of one integration and name is refused
// (false) and reported as a FAIL of the doctor itself, so the report never
// depends on which of the two was linked first.
bool RegisterDoctorCheck(DoctorCheck check);

struct DoctorResult {
  std::string integration;
  std::string check;
  DoctorFinding finding;
};

// Runs every registered check (sorted by integration, then name). A check
// that throws or gives no finding is a FAIL of that check.
std::vector<DoctorResult> RunDoctorChecks();
// The worst level of `results` (Ok for none).
DoctorLevel WorstLevel(const std::vector<DoctorResult>& results);
const char* DoctorLevelName(DoctorLevel level);  // "OK", "WARN", "FAIL"

// Helpers for the checks that areas share.
// A program a setting names (Windows path, mapped): FAIL when missing or not
// runnable; OK naming whether it is one of our simulators (a program script
// `moxfremd init --demo` wrote) or a real program. `what` names the setting.
DoctorFinding CheckNamedProgram(const std::string& what, const std::string& windowsPath);
// A library loaded by its Windows name (compat/Library.h): OK when it loads;
// FAIL when its file is there but does not load; `whenMissing` (with a fix)
// when no file is found, for a library the root may well go without.
DoctorFinding CheckLibrary(const std::string& what, const std::string& windowsName, DoctorLevel whenMissing);
// A file or folder that must exist: FAIL naming it and `fix` when missing.
DoctorFinding CheckPresent(const std::string& what, const std::filesystem::path& native, const std::string& fix);
// A file (or folder) holding keys or tokens: FAIL when it is missing, owned by another
// user, or readable or writable by group or others.
DoctorFinding CheckOwnerOnly(const std::string& what, const std::filesystem::path& native);

struct DoctorCheckRegistrar {
  DoctorCheckRegistrar(std::string integration, std::string name, DoctorCheckFn run) {
    RegisterDoctorCheck(DoctorCheck{std::move(integration), std::move(name), std::move(run)});
  }
};

}  // namespace compat
