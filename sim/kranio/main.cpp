// mox-kranio: a simulated Mox-Kranio. It stands for the outside program, so
// it reads and writes its parameter file with its own small INI code; only
// its window goes through the library (compat's window table stands for the
// window manager every program shares).
//
//   mox-kranio /ParamFile:FILE      (FILE a Windows path of the root)
//
// Settings: kranio.ini in the current folder (the program folder), section
// [sim]: RunMs=1500 (how long the window stays open), Diagnoses=a|b|... (the
// lines written back when the parameter file asks for them with
// [diag] ReturnDiag=1). Opens a window titled "Mox-Kranio - <surname>,
// <first name>", appends what it read to kranio.log beside the settings and
// ends after RunMs. The root comes from MOXFREMD_ROOT.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/PathMap.h"
#include "compat/WindowTable.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

struct Ini {
  std::vector<std::string> lines;

  bool Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return true;
  }
  bool Save(const std::string& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << "\r\n";
    return static_cast<bool>(out);
  }
  static bool IsSection(const std::string& line, const std::string& name) {
    std::string t = Trim(line);
    return t.size() > 2 && t.front() == '[' && t.back() == ']' && Lower(t.substr(1, t.size() - 2)) == Lower(name);
  }
  std::string Get(const std::string& section, const std::string& key, const std::string& fallback = "") const {
    bool in = false;
    for (const auto& l : lines) {
      std::string t = Trim(l);
      if (!t.empty() && t.front() == '[') {
        in = IsSection(t, section);
        continue;
      }
      size_t eq = t.find('=');
      if (in && eq != std::string::npos && Lower(Trim(t.substr(0, eq))) == Lower(key)) return Trim(t.substr(eq + 1));
    }
    return fallback;
  }
  // Adds the lines at the end of the section (made at the end when missing).
  void AddToSection(const std::string& section, const std::vector<std::string>& add) {
    size_t at = lines.size();
    bool found = false;
    for (size_t i = 0; i < lines.size() && !found; ++i) {
      if (!IsSection(lines[i], section)) continue;
      found = true;
      at = i + 1;
      while (at < lines.size() && Trim(lines[at]).rfind('[', 0) != 0) ++at;
    }
    std::vector<std::string> block = add;
    if (!found) block.insert(block.begin(), "[" + section + "]");
    lines.insert(lines.begin() + static_cast<long>(at), block.begin(), block.end());
  }
};

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t bar; (bar = text.find(sep, from)) != std::string::npos; from = bar + 1) out.push_back(text.substr(from, bar - from));
  if (from < text.size()) out.push_back(text.substr(from));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string paramFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (Lower(a).rfind("/paramfile:", 0) == 0) paramFile = a.substr(11);
  }
  Ini settings;
  settings.Load("kranio.ini");
  std::ofstream log("kranio.log", std::ios::app | std::ios::binary);
  if (paramFile.empty()) {
    log << "no /ParamFile: given\n";
    return 2;
  }
  const std::string native = compat::MapPath(paramFile).string();
  Ini params;
  if (!params.Load(native)) {
    log << "cannot read " << paramFile << "\n";
    return 1;
  }
  const std::string surname = params.Get("patient", "surname");
  const std::string firstName = params.Get("patient", "firstname");
  const bool returnDiag = params.Get("diag", "ReturnDiag") == "1";
  log << "patient=" << params.Get("patient", "patnumstr") << " " << surname << ", " << firstName
      << " birthday=" << params.Get("patient", "birthday") << " doctor=" << params.Get("patient", "doctor")
      << " praxis=" << params.Get("praxis", "count") << " doctors=" << params.Get("doctor", "count")
      << " ReturnDiag=" << (returnDiag ? 1 : 0) << "\n";
  log.flush();

  auto window = compat::CreateTopLevelWindow("MoxKranioMain", "Mox-Kranio - " + surname + ", " + firstName);
  int runMs = std::atoi(settings.Get("sim", "RunMs", "1500").c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
  if (returnDiag) {
    std::vector<std::string> lines;
    int n = 0;
    for (const auto& d : Split(settings.Get("sim", "Diagnoses", "Klasse II/1|Tiefer Biss"), '|'))
      lines.push_back("diag" + std::to_string(++n) + "=" + d);
    params.AddToSection("diag", lines);
    if (!params.Save(native)) log << "cannot write " << paramFile << "\n";
  }
  if (window) compat::DestroyTopLevelWindow(*window);
  return 0;
}
