/*
 * Reads an INI file into a map of sections, each a map of keys to values, and looks values up with
 * a fallback. ReadConfig keeps the last of any repeated key.
 */
#include "IdentConfig.h"

#include <fstream>

namespace identsim {
namespace {

std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

Config ReadConfig(const std::string& path) {
  Config config;
  std::ifstream in(path, std::ios::binary);
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      // Creates the section even when it has no keys, so a count of sections finds it. Keys before
      // any header go into section "".
      config[section];
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      config[section][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
  }
  return config;
}

std::string Get(const Config& config, const std::string& section, const std::string& key,
                const std::string& fallback) {
  auto s = config.find(section);
  if (s == config.end()) return fallback;
  auto v = s->second.find(key);
  // A key present with an empty value returns "", not the fallback.
  return v == s->second.end() ? fallback : v->second;
}

}  // namespace identsim
