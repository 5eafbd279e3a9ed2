// FindVDDSmedia, GetVDDSmediaName and the import command look-up.
#include "imaging/vddsmedia/VddsMmi.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "compat/Profile.h"
#include "host/ExportGuard.h"
#include "host/KtFiles.h"
#include "moxfremd/VddsMedia.h"

namespace imaging {

// The lower-case copy is only used to find ".exe " without regard to case. The split is made on
// the original text at p+4, so "C:\X\Sim.EXE /p" gives the executable "C:\X\Sim.EXE" and the
// arguments " /p". A value with no ".exe" followed by a blank is all executable.
PatDatImport ReadPatDatImport(const std::string& programKey) {
  char buffer[260];
  compat::GetPrivateProfileString(programKey.c_str(), "PatDatImport", "", buffer, sizeof buffer, kVddsMmiIni);
  std::string value = buffer;
  if (value.empty()) return {};
  std::string lower = value;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  PatDatImport import;
  size_t p = lower.find(".exe ");
  if (p != std::string::npos) {
    import.executable = value.substr(0, p + 4);
    import.arguments = value.substr(p + 4);
  } else {
    import.executable = value;
  }
  return import;
}

PatDatImport GetPatDatImport(const std::string& programKey) {
  PatDatImport import = ReadPatDatImport(programKey);
  if (import.executable.empty() || !FileExists(import.executable)) return {};
  return import;
}

namespace {

// Trims only spaces; text made of spaces alone gives an empty string.
std::string TrimBlanks(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

}  // namespace

std::vector<std::string> RegisteredVddsPrograms() {
  std::vector<std::string> programs;
  // The section comes back as NUL-terminated "key=value" strings ended by an empty one, which
  // stops the loop.
  std::vector<char> buffer(32767);
  std::uint32_t n = compat::GetPrivateProfileSection("BVS", buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                                     kVddsMmiIni);
  if (n == 0) return programs;
  for (const char* line = buffer.data(); *line; line += std::char_traits<char>::length(line) + 1) {
    std::string entry = line;
    size_t eq = entry.find('=');
    // Keys match "NAME" in any case, so "Name2=X" yields "X". Entries under four characters or
    // without '=' are skipped.
    if (entry.size() < 4 || eq == std::string::npos) continue;
    std::string head = entry.substr(0, 4);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::toupper(c); });
    if (head != "NAME") continue;
    std::string key = TrimBlanks(entry.substr(eq + 1));
    // Empty values and the two excluded program keys are left out.
    if (key.empty() || key.compare(0, 7, "PAVDTQ_") == 0 || key == "DREVAN_ARVELON") continue;
    programs.push_back(key);
  }
  return programs;
}

}  // namespace imaging

// Appends to the caller's vector without clearing it.
void FindVDDSmedia(std::vector<std::string>& programs) try {
  for (auto& key : imaging::RegisteredVddsPrograms())
    if (!imaging::GetPatDatImport(key).executable.empty()) programs.push_back(key);
} MOX_EXPORT_CATCH("imaging")

std::string GetVDDSmediaName(const char* programKey) try {
  // A null key is treated as an empty one.
  std::string key = programKey ? programKey : "";
  char buffer[260];
  compat::GetPrivateProfileString(key.c_str(), "Name", "", buffer, sizeof buffer, imaging::kVddsMmiIni);
  // With no Name entry, the key itself serves as the name.
  return buffer[0] ? std::string(buffer) : key;
} MOX_EXPORT_CATCH("imaging", std::string())
