// mox-vddsmedia: a simulated VDDS-media imaging program. It stands for the
// outside program, so it reads and writes INI files with its own small code.
//
//   mox-vddsmedia [/p | /archiv] TRANSFERFILE     take a patient
//   mox-vddsmedia /view PICTURE                   show one picture
//
// The workstation root comes from MOXFREMD_ROOT; Windows paths "X:\a\b" map to
// <root>/drive_x/a/b. Configuration: C:\Programme\VddsSim\vddsmedia.ini,
// section [Answer], overridden key by key by a section named after the
// program key (BVS) of the transfer file:
//   DelayMs=500      wait before answering
//   Ready=1          0: end without setting READY
//   ErrorLevel=0     written to ERRORLEVEL (any text)
//   Pictures=2       picture sections MMOS/MMO1.. when MAKEMMOS=1
//   MmoIds=a,b       the pictures' MMOIDs in order (default SIM-<PATID>-<n>),
//                    e.g. an archive's "00001/1001/1"
// Every call is appended to C:\Programme\VddsSim\vddsmedia.log.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/SimIni.h"

namespace {

using sim::Ini;
using sim::Lower;
using sim::Trim;

std::string g_root;

std::string MapPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
    std::string out = g_root + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    for (size_t i = 2; i < path.size(); ++i) out += path[i] == '\\' ? '/' : path[i];
    return out;
  }
  return path;
}

void Log(const std::string& text) {
  std::ofstream log(MapPath("C:\\Programme\\VddsSim\\vddsmedia.log"), std::ios::binary | std::ios::app);
  log << text << "\n";
}

std::string Setting(const Ini& config, const std::string& program, const std::string& key, const std::string& def) {
  std::string value;
  if (!program.empty() && config.Get(program, key, value)) return value;
  if (config.Get("Answer", key, value)) return value;
  return def;
}

}  // namespace

int main(int argc, char** argv) {
  const char* root = std::getenv("MOXFREMD_ROOT");
  if (!root || !*root) {
    std::fprintf(stderr, "mox-vddsmedia: MOXFREMD_ROOT is not set\n");
    return 2;
  }
  g_root = root;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string line = "call:";
  for (const auto& a : args) line += " " + a;
  Log(line);
  if (args.empty()) {
    Log("error: no transfer file");
    return 2;
  }
  if (args[0] == "/view") {
    Log("view " + (args.size() > 1 ? args[1] : std::string()));
    return 0;
  }
  std::string file = MapPath(args.back());
  Ini transfer;
  if (!transfer.Load(file)) {
    Log("error: cannot read " + args.back());
    return 3;
  }
  for (const auto& l : transfer.Section("PATIENT")) Log("  " + l);

  Ini config;
  config.Load(MapPath("C:\\Programme\\VddsSim\\vddsmedia.ini"));
  std::string program;
  transfer.Get("PATIENT", "BVS", program);
  long delay = std::atol(Setting(config, program, "DelayMs", "500").c_str());
  bool ready = Setting(config, program, "Ready", "1") == "1";
  std::string level = Setting(config, program, "ErrorLevel", "0");
  long pictures = std::atol(Setting(config, program, "Pictures", "0").c_str());
  std::vector<std::string> ids;
  std::stringstream idList(Setting(config, program, "MmoIds", ""));
  for (std::string id; std::getline(idList, id, ',');) ids.push_back(Trim(id));
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));

  // Re-read: the practice system may have touched the file meanwhile.
  Ini answer;
  if (!answer.Load(file)) {
    Log("error: transfer file gone");
    return 3;
  }
  std::string makeMmos;
  answer.Get("PATIENT", "MAKEMMOS", makeMmos);
  long written = 0;
  if (makeMmos == "1" && pictures > 0) {
    std::string patId;
    answer.Get("PATIENT", "PATID", patId);
    answer.Set("MMOS", "COUNT", std::to_string(pictures));
    for (long n = 1; n <= pictures; ++n) {
      std::string section = "MMO" + std::to_string(n);
      answer.Set(section, "BVS", program);
      size_t i = static_cast<size_t>(n - 1);
      answer.Set(section, "MMOID", i < ids.size() ? ids[i] : "SIM-" + patId + "-" + std::to_string(n));
      answer.Set(section, "DATE", "20240102");
      answer.Set(section, "TYPE", "1");
      answer.Set(section, "TEETH", std::to_string(10 + n));
      answer.Set(section, "COMMENT", "Simulierte Aufnahme " + std::to_string(n));
    }
    written = pictures;
  }
  answer.Set("PATIENT", "ERRORLEVEL", level);
  if (ready) answer.Set("PATIENT", "READY", "1");
  if (!answer.Save(file)) {
    Log("error: cannot write " + args.back());
    return 3;
  }
  Log("answer: ERRORLEVEL=" + level + " READY=" + (ready ? "1" : "0") + " pictures=" + std::to_string(written));
  return 0;
}
