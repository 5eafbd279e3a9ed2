// UseAsgard, HasDaisyHOZ, RunDaisy and the fee commentary.
#include "launch/Daisy.h"

#include <optional>

#include "compat/CommandLine.h"
#include "compat/Process.h"
#include "compat/Profile.h"
#include "frame/FremdProg.h"
#include "host/ExportGuard.h"
#include "host/MsgBox.h"
#include "host/Workstation.h"
#include "launch/LaunchHelpers.h"
#include "moxfremd/SidePrograms.h"
#include "support/CodePage.h"

namespace launch {
namespace {

// Two keys are tried, this one and the same with "_dn" appended; the install location of the local
// commentary player is read from them.
constexpr const char* kCommentaryKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Asgard-Verlag_DER Kommentar zu BEMA und GOZ";
constexpr const char* kDefaultCommentaryServer = "https://kommentar.asgard-verlag.de";

// The cached UseAsgard setting: unset until the first call, then the first character of the
// workstation value, with '0' standing for an empty value; ForgetUseAsgard unsets it.
std::optional<char> g_asgard;

// The first place that has the key gives the program and the version.
bool ReadDaisyFile(const std::string& file, const std::string& name, DaisySettings& s) {
  // The key has the same name as its section; a missing or empty value makes the caller try the
  // next file.
  auto program = compat::profile::ReadValue(file, name, name);
  if (!program || program->empty()) return false;
  s.program = *program;
  // The version comes from the same file as the program and may be empty.
  s.version = compat::profile::ReadString(file, name, "Version");
  return true;
}

std::string CommentaryLocation() {
  std::string location;
  // The first key with a non-empty InstallLocation wins; empty when neither key gives one.
  for (std::string key : {std::string(kCommentaryKey), std::string(kCommentaryKey) + "_dn"})
    if (frame::ReadRegistryText(compat::HKEY_LOCAL_MACHINE, key.c_str(), "InstallLocation", location) &&
        !location.empty())
      return location;
  return {};
}

// The prefix goes before the fee number, e.g. Goz with fee "2197" gives "goz_2197"; a value
// outside the four cases falls through to "bema_".
const char* FeePrefix(GebOrdnung schedule) {
  switch (schedule) {
    case GebOrdnung::Bema: return "bema_";
    case GebOrdnung::Goz: return "goz_";
    case GebOrdnung::Goz12: return "goz12_";
    case GebOrdnung::Goae: return "goae_";
  }
  return "bema_";
}

}  // namespace

DaisySettings LookUpDaisy(const std::string& name) {
  DaisySettings s;
  // The files are tried in order, and the first that names a program stops the search; when none
  // does, variant stays 1 and program stays empty.
  if (!ReadDaisyFile(".\\" + name + ".INI", name, s) && !ReadDaisyFile(name + ".INI", name, s) &&
      !ReadDaisyFile("WIN.INI", name, s))
    return s;
  // Variant 5 needs both the name "Daisy" and a version of exactly "online"; "HOZ", once found, is
  // always 4.
  s.variant = name == "Daisy" && s.version == "online" ? 5 : 4;
  return s;
}

void ForgetUseAsgard() { g_asgard.reset(); }

// The local player when installed, else the publisher's online commentary.
void ShowFeeCommentary(const std::string& feeId) {
  const std::string location = CommentaryLocation();
  if (!location.empty()) {
    ShellOpen(InFolder(location, "bin\\xaverplayer.exe"), "-mid " + compat::QuoteArgument(feeId));
    return;
  }
  // For the online commentary, the server comes from the machine parameter AsgardServer, or the
  // built-in default when it is not set.
  const std::string server = GetMoxMachineParameter("AsgardServer", kDefaultCommentaryServer);
  std::string query;
  // The query keeps only letters, digits and underscores, e.g. "bema_01/2" becomes "bema_012".
  for (char c : feeId) query += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? std::string(1, c) : "";
  ShellOpen(server + "/asgard/asgard-bema-xopp/start.xav?start=" + query);
}

}  // namespace launch

bool UseAsgard() try {
  if (!launch::g_asgard) {
    const std::string value = launch::WorkstationValue("wstasgd");
    // The value is read only once per process; an empty value, including the one returned while
    // the database is closed, counts as off and stays cached until ForgetUseAsgard.
    launch::g_asgard = value.empty() ? '0' : value[0];
  }
  return *launch::g_asgard != '0';
} MOX_EXPORT_CATCH("launch", false)

bool HasDaisyHOZ() try { return UseAsgard() || launch::LookUpDaisy("HOZ").variant != 1; } MOX_EXPORT_CATCH("launch", false)

bool RunDaisy(const std::string& link, GebOrdnung schedule, const std::string& feeNumber, bool hoz) try {
  // With HOZ and the commentary switched on, the commentary is shown and true is returned without
  // checking whether the shell could open it.
  if (hoz && UseAsgard()) {
    launch::ShowFeeCommentary(launch::FeePrefix(schedule) + feeNumber);
    return true;
  }
  const launch::DaisySettings daisy = launch::LookUpDaisy(hoz ? "HOZ" : "Daisy");
  // Variant 1 means no INI file named a program.
  if (daisy.variant == 1) {
    Halt(kMsgStdCaption, support::Ansi("DAISY ist auf diesem Arbeitsplatz nicht eingerichtet!"));
    return false;
  }
  std::string line = compat::QuoteProgram(daisy.program);
  // A link starting with ':' asks for the reasoning variant: the text after the colon is quoted
  // between "_bg" and "/G"; any other non-empty link is passed as one quoted argument, and an
  // empty link adds nothing.
  if (!link.empty() && link[0] == ':')
    line += " _bg " + compat::QuoteArgument(link.substr(1)) + " /G";  // the reasoning variant "_BG"
  else if (!link.empty())
    line += " " + compat::QuoteArgument(link);  // also an online link "?link=..."
  // Show mode 5; following the Windows WinExec convention, results up to 31 are errors, so only a
  // larger result counts as started.
  return compat::WinExec(line.c_str(), 5) > 31;
} MOX_EXPORT_CATCH("launch", false)
