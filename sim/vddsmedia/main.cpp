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

namespace {

std::string g_root;

std::string MapPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
    std::string out = g_root + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    for (size_t i = 2; i < path.size(); ++i) out += path[i] == '\\' ? '/' : path[i];
    return out;
  }
  return path;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// An INI file as its lines (line ends dropped; written back with CRLF).
struct Ini {
  std::vector<std::string> lines;

  bool Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return true;
  }
  static bool IsSection(const std::string& line, std::string* name = nullptr) {
    std::string t = Trim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    size_t end = t.find(']');
    if (end == std::string::npos) return false;
    if (name) *name = Trim(t.substr(1, end - 1));
    return true;
  }
  // Index of the section header, or -1.
  long Find(const std::string& section) const {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i)
      if (IsSection(lines[i], &name) && Lower(name) == Lower(section)) return static_cast<long>(i);
    return -1;
  }
  std::vector<std::string> Section(const std::string& section) const {
    std::vector<std::string> out;
    long s = Find(section);
    if (s < 0) return out;
    for (size_t i = s + 1; i < lines.size() && !IsSection(lines[i]); ++i) out.push_back(lines[i]);
    return out;
  }
  bool Get(const std::string& section, const std::string& key, std::string& value) const {
    for (const auto& line : Section(section)) {
      size_t eq = line.find('=');
      if (eq != std::string::npos && Lower(Trim(line.substr(0, eq))) == Lower(key)) {
        value = Trim(line.substr(eq + 1));
        return true;
      }
    }
    return false;
  }
  void Set(const std::string& section, const std::string& key, const std::string& value) {
    long s = Find(section);
    if (s < 0) {
      lines.push_back("[" + section + "]");
      lines.push_back(key + "=" + value);
      return;
    }
    size_t i = s + 1, last = s;
    for (; i < lines.size() && !IsSection(lines[i]); ++i) {
      size_t eq = lines[i].find('=');
      if (eq == std::string::npos) continue;
      last = i;
      if (Lower(Trim(lines[i].substr(0, eq))) == Lower(key)) {
        lines[i] = key + "=" + value;
        return;
      }
    }
    lines.insert(lines.begin() + static_cast<long>(last) + 1, key + "=" + value);
  }
  bool Save(const std::string& file) const {
    std::string tmp = file + ".sim-new";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      for (const auto& l : lines) out << l << "\r\n";
      if (!out) return false;
    }
    return std::rename(tmp.c_str(), file.c_str()) == 0;
  }
};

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
      answer.Set(section, "MMOID", "SIM-" + patId + "-" + std::to_string(n));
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
