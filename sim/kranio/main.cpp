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
#include "../common/SimIni.h"

namespace {

using sim::Ini;
using sim::Lower;

// A value of the file, or `fallback` when it has none.
std::string Value(const Ini& ini, const std::string& section, const std::string& key, const std::string& fallback = "") {
  std::string value;
  return ini.Get(section, key, value) ? value : fallback;
}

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
  const std::string surname = Value(params, "patient", "surname");
  const std::string firstName = Value(params, "patient", "firstname");
  const bool returnDiag = Value(params, "diag", "ReturnDiag") == "1";
  log << "patient=" << Value(params, "patient", "patnumstr") << " " << surname << ", " << firstName
      << " birthday=" << Value(params, "patient", "birthday") << " doctor=" << Value(params, "patient", "doctor")
      << " praxis=" << Value(params, "praxis", "count") << " doctors=" << Value(params, "doctor", "count")
      << " ReturnDiag=" << (returnDiag ? 1 : 0) << "\n";
  log.flush();

  auto window = compat::CreateTopLevelWindow("MoxKranioMain", "Mox-Kranio - " + surname + ", " + firstName);
  int runMs = std::atoi(Value(settings, "sim", "RunMs", "1500").c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
  if (returnDiag) {
    int n = 0;
    for (const auto& d : Split(Value(settings, "sim", "Diagnoses", "Klasse II/1|Tiefer Biss"), '|'))
      params.Set("diag", "diag" + std::to_string(++n), d);
    if (!params.Save(native)) log << "cannot write " << paramFile << "\n";
  }
  if (window) compat::DestroyTopLevelWindow(*window);
  return 0;
}
