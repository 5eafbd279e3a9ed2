// The simulators' own INI code (they stand for outside programs, so they do
// not use the library's): a file as its lines, read and changed by section and
// key without regard to case, written back with CR LF through a temporary
// file. Header-only; each simulator includes it.
#pragma once
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace sim {

inline std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

inline std::string Trim(const std::string& s) {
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

}  // namespace sim
