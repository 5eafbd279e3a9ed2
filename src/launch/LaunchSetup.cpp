// `moxfremd init --demo`: the side programs' stand-ins, registered where the
// launchers look for them: the patient advisor (mox-orvisto) with the plan
// module plugin (MoxZePlan), the ToolBook programs (mox-toolbook), DAISY
// (mox-daisy), and the recorder as virus scanner, telemedicine client,
// material management and demo viewer.
#include <filesystem>
#include <fstream>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "compat/Registry.h"
#include "compat/RootSetup.h"
#include "compat/ProgramScript.h"
#include "support/FirstError.h"

namespace {

namespace fs = std::filesystem;

// Every registry value here is a string below HKEY_LOCAL_MACHINE.
support::Status Put(const char* key, const char* name, const std::string& value) {
  return compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, key, name, value);
}

// Parent folders are created first, and errors there are ignored; only a failed stream is
// reported, and an existing file is truncated.
support::Status WriteFile(const std::string& windowsPath, const std::string& bytes) {
  const fs::path native = compat::MapPath(windowsPath);
  std::error_code ec;
  fs::create_directories(native.parent_path(), ec);
  std::ofstream out(native, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) return support::MakeError(support::Errc::Io, "cannot write " + native.string());
  return {};
}

// A simulator configured by one settings file named in `env`; MOXFREMD_<NAME>_SIM overrides it.
support::Status Script(const std::string& program, const char* override, const char* simulator, const char* env,
                       const std::string& value) {
  // The program at the Windows path is installed as a script that runs the simulator found through
  // the override variable or its name, with `env` set to the settings file.
  return compat::InstallProgramScript({program, compat::FindPlugin(override, simulator), {{env, value}}, {}, {}});
}

// The recorder logs to the native form of `log` and ends with `exitCode`, "0" unless another is
// given.
support::Status Recorder(const std::string& program, const std::string& log, const std::string& exitCode = "0") {
  return compat::InstallProgramScript({program, compat::FindPlugin("MOXFREMD_RECORDER", "mox-recorder"),
                                        {{"MOXREC_LOG", compat::MapPath(log).string()}, {"MOXREC_EXIT", exitCode}},
                                        {},
                                        {}});
}

support::Status Ini(const char* file, const char* section, const char* key, const std::string& value) {
  return compat::profile::WriteString(file, section, key, value);
}

support::Status InstallPlanModule() {
  // The plan module is optional: when it is not found, this step succeeds without copying
  // anything, and an earlier copy is overwritten.
  const fs::path built = compat::FindPlugin("MOXFREMD_ZEPLAN", "libMoxZePlan.so");
  if (built.empty()) return {};
  std::error_code ec;
  fs::create_directories(compat::RootDir() / "plugins", ec);
  fs::copy_file(built, compat::RootDir() / "plugins" / "libMoxZePlan.so", fs::copy_options::overwrite_existing, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot install " + built.string() + ": " + ec.message());
  return {};
}

support::Status InstallAdvisor(const compat::RootSetupOptions& options) {
  // Like every step of this file, this one does nothing without the demo option.
  if (!options.demo) return {};
  // The settings file is handed to the simulator as a native path, while WriteFile below takes the
  // Windows form of the same path.
  const std::string config = compat::MapPath("C:\\Programme\\Orvisto\\orvisto.ini").string();
  // Every status in the braced list is computed, left to right, before FirstError gets them, so
  // the later steps still run after an earlier one failed.
  return support::FirstError({
      WriteFile("C:\\Programme\\Orvisto\\orvisto.ini", "[sim]\r\nPlan=1,Krone 16;2,Bruecke 35-37\r\nMetall=2\r\n"),
      Script("C:\\Programme\\Orvisto\\EXE\\OVMEN.EXE", "MOXFREMD_ORVISTO_SIM", "mox-orvisto", "ORVSIM_CONFIG", config),
      Put("SOFTWARE\\Keltowerk\\3D-Orvisto Plus", "AppBasePath", "C:\\Programme\\Orvisto"),
      InstallPlanModule(),
  });
}

support::Status InstallToolBook(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  // One ToolBook simulator serves both programs; the last field of each script tells it which
  // program it is standing in for.
  const fs::path toolbook = compat::FindPlugin("MOXFREMD_TOOLBOOK_SIM", "mox-toolbook");
  std::error_code ec;
  // The data and program folders are created because the INI entries below point at them; errors
  // are ignored here.
  fs::create_directories(compat::MapPath("C:\\Programme\\DDM\\Daten"), ec);
  fs::create_directories(compat::MapPath("C:\\Programme\\OVL"), ec);
  return support::FirstError({
      compat::InstallProgramScript({"C:\\Programme\\DDM\\ddmintro.exe", toolbook, {}, {}, "ddmintro.exe"}),
      compat::InstallProgramScript({"C:\\Programme\\OVL\\ov-light.exe", toolbook, {}, {}, "ov-light.exe"}),
      Ini("DDM.INI", "Pfad", "ddm_hd_pfad", "C:\\Programme\\DDM\\Daten"),
      Ini("DDM.INI", "Pfad", "Runtime", "C:\\Programme\\DDM"),
      Ini("OVL.INI", "OVL", "Pfad", "C:\\Programme\\OVL"),
  });
}

support::Status InstallDaisy(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  const std::string config = compat::MapPath("C:\\Programme\\Daisy\\daisy.ini").string();
  // These entries match LookUpDaisy: key Daisy in section Daisy of Daisy.INI, with a version other
  // than "online", so the lookup reports variant 4, the local installation that the answer exports
  // accept.
  return support::FirstError({
      WriteFile("C:\\Programme\\Daisy\\daisy.ini", "[sim]\r\nAnalogziffer=2197a\r\nFaktor=2,3\r\n"),
      Script("C:\\Programme\\Daisy\\daisy.exe", "MOXFREMD_DAISY_SIM", "mox-daisy", "DAISYSIM_CONFIG", config),
      Ini("Daisy.INI", "Daisy", "Daisy", "C:\\Programme\\Daisy\\daisy.exe"),
      Ini("Daisy.INI", "Daisy", "Version", "5.2"),
  });
}

support::Status InstallSmallTools(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  std::error_code ec;
  // Only the folder is created for this program, which GetKSZahnarztverlagPath can then find.
  fs::create_directories(compat::MapPath("C:\\Programme\\KS-Zahnarztverlag"), ec);
  return support::FirstError({
      Recorder("C:\\Programme\\Scanner\\scan32.exe", "C:\\Programme\\Scanner\\scan.log"),
      Put("SOFTWARE\\McAfee\\DesktopProtection", "szInstallDir", "C:\\Programme\\Scanner\\"),
      Recorder("C:\\Programme\\telemed\\telemed.exe", "C:\\Programme\\telemed\\telemed.log"),
      Put("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\telemed.exe", "",
          "C:\\Programme\\telemed\\telemed.exe"),
      Recorder("C:\\Programme\\MV\\exe\\mvmen.exe", "C:\\Programme\\MV\\mv.log"),
      Put("Software\\Keltowerk\\MV\\MVCLI", "AppBasePath", "C:\\Programme\\MV"),
      Recorder("C:\\Mox\\PPTDemos\\ppview32.exe", "C:\\Mox\\PPTDemos\\ppview32.log"),
      WriteFile("C:\\Mox\\PPTDemos\\Implantate.pps", "demo"),
      WriteFile("C:\\Mox\\HTML\\infoseiten.htm", "<html><body>Infoseiten</body></html>\r\n"),
  });
}

// Each step is registered with its number and description, and every one of the four does nothing
// unless the demo option is set.
const compat::RootSetupRegistrar g_advisor(610, "patient advisor simulator", InstallAdvisor);
const compat::RootSetupRegistrar g_toolbook(611, "ToolBook program simulators", InstallToolBook);
const compat::RootSetupRegistrar g_daisy(612, "DAISY simulator", InstallDaisy);
const compat::RootSetupRegistrar g_tools(613, "virus scanner, telemedicine, MV and demo stand-ins", InstallSmallTools);

}  // namespace
