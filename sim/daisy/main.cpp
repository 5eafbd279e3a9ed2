// mox-daisy: a simulated DAISY (billing reasoning).
//
//   mox-daisy _bg caller=moxpro                      -> ./begruendung.json
//   mox-daisy ?link=/analogie/rechner caller=moxpro  -> ./analogie.json
//   mox-daisy LINK ...                               (only logged)
//
// The answer goes into the current folder. Settings: the INI file named by
// DAISYSIM_CONFIG, section [sim]: Text= (UTF-8, the reasoning),
// Analogziffer=, Punkte=, Faktor=, Honorar=, HonorarEinfach=; Answer=broken
// writes a file that is not JSON. Arguments are appended to the log beside
// the settings. The JSON is written with the simulator's own code.
#include <cstdlib>
#include <fstream>
#include <string>

#include "../common/SimIni.h"

namespace {

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) out += ' ';
    else out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string Setting(const sim::Ini& ini, const char* key, const std::string& fallback) {
  std::string value;
  return ini.Get("sim", key, value) ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const char* config = std::getenv("DAISYSIM_CONFIG");
  sim::Ini s;
  if (config) s.Load(config);
  {
    std::ofstream log(config ? std::string(config) + ".log" : "mox-daisy.log", std::ios::app | std::ios::binary);
    for (int i = 1; i < argc; ++i) log << (i > 1 ? "\t" : "") << argv[i];
    log << "\n";
  }
  const std::string first = argc > 1 ? argv[1] : "";
  std::string file, body;
  if (first == "_bg") {
    file = "begruendung.json";
    body = "{\"text\": " + Json(Setting(s, "Text", "Erhöhter Aufwand wegen eingeschränkter Mundöffnung")) + "}";
  } else if (first == "?link=/analogie/rechner") {
    file = "analogie.json";
    body = "{\"gebuehrenordnung\": \"GOZ\", \"analogziffer\": " + Json(Setting(s, "Analogziffer", "2197a")) +
           ", \"punkte\": " + Setting(s, "Punkte", "120") + ", \"honorar_einfach\": " +
           Setting(s, "HonorarEinfach", "6.75") + ", \"faktor\": " + Json(Setting(s, "Faktor", "2,3")) +
           ", \"honorar\": " + Setting(s, "Honorar", "15.52") + ", \"text\": " +
           Json(Setting(s, "Text", "Analogberechnung")) + "}";
  } else {
    return 0;
  }
  if (Setting(s, "Answer", "") == "broken") body = "text=" + body;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << body << "\n";
  return out ? 0 : 1;
}
