// mox-orvisto: a simulated patient advisor ("OVMEN.EXE").
//
//   mox-orvisto [CALLER] [-patin=FILE] [-patout=FILE] -wpfcolr=COLOUR
//
// FILEs are Windows paths of the root (MOXFREMD_ROOT); they are mapped here
// with the simulator's own rule (drive letter -> <root>/drive_x, backslashes
// -> slashes). Settings: the INI file named by ORVSIM_CONFIG, section [sim]:
// Plan=KEY,TEXT;... (the plan chosen with the patient), BefundOK=, BefundUK=,
// Metall=. Appends what it read to the log beside the settings (or ./) and,
// with -patout=, writes the answer: the person as read, with the chosen
// plan and findings in "head". It reads and writes XML with its own code,
// as an outside program would.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../common/SimIni.h"
#include "../common/SimXml.h"

namespace {

std::string Native(const std::string& windowsPath) {
  if (windowsPath.size() < 3 || windowsPath[1] != ':') return windowsPath;
  const char* root = std::getenv("MOXFREMD_ROOT");
  std::string out = std::string(root ? root : ".") + "/drive_" + sim::Lower(windowsPath.substr(0, 1));
  for (char c : windowsPath.substr(2)) out += c == '\\' ? '/' : c;
  return out;
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text of the first <name>...</name> (an empty <name/> gives "").
std::string Leaf(const std::string& xml, const std::string& name) {
  size_t open = xml.find("<" + name + ">");
  if (open == std::string::npos) return {};
  open += name.size() + 2;
  size_t close = xml.find("</" + name + ">", open);
  return close == std::string::npos ? std::string() : xml.substr(open, close - open);
}

std::string Setting(const sim::Ini& ini, const char* key, const std::string& fallback) {
  std::string value;
  return ini.Get("sim", key, value) ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in, out, caller, colour;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("-patin=", 0) == 0) in = a.substr(7);
    else if (a.rfind("-patout=", 0) == 0) out = a.substr(8);
    else if (a.rfind("-wpfcolr=", 0) == 0) colour = a.substr(9);
    else caller = a;
  }
  const char* config = std::getenv("ORVSIM_CONFIG");
  sim::Ini settings;
  if (config) settings.Load(config);
  std::string logFile = config ? std::string(config) + ".log" : "mox-orvisto.log";
  std::ofstream log(logFile, std::ios::app | std::ios::binary);
  const std::string xml = in.empty() ? std::string() : ReadAll(Native(in));
  log << "caller=" << caller << " wpfcolr=" << colour << " patient=" << Leaf(xml, "pvspatnr") << " "
      << Leaf(xml, "lastname") << ", " << Leaf(xml, "firstname") << " befundok=" << Leaf(xml, "befundok") << "\n";
  if (out.empty()) return 0;
  std::ofstream answer(Native(out), std::ios::binary | std::ios::trunc);
  answer << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KTOV_TRANSFER>\r\n<person>\r\n";
  for (const char* leaf : {"pvspatnr", "street", "zipcode", "city", "firstname", "lastname", "dateofbirth",
                           "salutation", "title", "sex", "nameaffix"})
    answer << "<" << leaf << ">" << Leaf(xml, leaf) << "</" << leaf << ">\r\n";
  answer << "<head>\r\n<befundok>" << sim::XmlEscape(Setting(settings, "BefundOK", Leaf(xml, "befundok")))
         << "</befundok>\r\n<befunduk>" << sim::XmlEscape(Setting(settings, "BefundUK", Leaf(xml, "befunduk")))
         << "</befunduk>\r\n<plan>" << sim::XmlEscape(Setting(settings, "Plan", "1,K;2,B")) << "</plan>\r\n<metall>"
         << sim::XmlEscape(Setting(settings, "Metall", "1")) << "</metall>\r\n<stiftok></stiftok>\r\n<stiftuk></stiftuk>\r\n"
         << "</head>\r\n</person>\r\n</KTOV_TRANSFER>\r\n";
  return answer ? 0 : 1;
}
