// CEplanAntrag: construction, versions by date, admitted fee codes, document
// kinds and the file names of the EBZ store.
#include "moxfremd/EplanAntrag.h"

#include <array>
#include <cstring>

#include "compat/Registry.h"
#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "support/CodePage.h"
#include "support/Atoi.h"

using namespace support::literals;

// One value shared by every CEplanAntrag, empty until something sets it.
std::string CEplanAntrag::m_sWantedVersion;

const std::string& CEBZStatusline::Field(int number) const {
  static const std::string kNone;
  // Field numbers 1 to kFieldCount map to the members in this order; e.g. 4 gives m_sSendeDatum.
  const std::array<const std::string*, kFieldCount> fields = {
      &m_sAntragsNummer, &m_sDatum, &m_sSignaturDatum, &m_sSendeDatum, &m_sDokumentDatum,
      &m_sIK, &m_sPid, &m_sLfdNr, &m_sArt, &m_sErhaltTime,
      &m_sBezug, &m_sAntwortKz, &m_sStoerung, &m_sReserve, &m_sKasBehWechsel};
  // Out of range returns a static empty string, so the caller always gets a valid reference.
  if (number < 1 || number > kFieldCount) return kNone;
  return *fields[number - 1];
}

CEplanAntrag::CEplanAntrag() = default;
CEplanAntrag::~CEplanAntrag() = default;

// Members are default-initialised first, then the assignment copies the listed ones.
CEplanAntrag::CEplanAntrag(const CEplanAntrag& other) { *this = other; }

// Copies only the members listed here; any other member keeps its current value.
CEplanAntrag& CEplanAntrag::operator=(const CEplanAntrag& other) {
  if (this == &other) return *this;
  m_bPreview = other.m_bPreview;
  m_nError = other.m_nError;
  m_sBezug = other.m_sBezug;
  m_bHeaderFlag = other.m_bHeaderFlag;
  m_sIK = other.m_sIK;
  m_sVersion = other.m_sVersion;
  m_Status = other.m_Status;
  m_BemaMap = other.m_BemaMap;
  return *this;
}

// ---- versions ----

std::string CEplanAntrag::GetCurrentLogicVersion() {
  // Each pair names the first day on which the next version applies, as a YYYYMMDD string.
  // Lexicographic order is therefore date order: the first switch day still ahead decides the
  // version.
  static const std::pair<const char*, const char*> kSwitches[] = {
      {"20220401", "120"}, {"20220701", "130"}, {"20230401", "140"}, {"20231001", "150"},
      {"20240401", "160"}, {"20250101", "170"}, {"20260401", "200"}};
  const std::string today = GetKtDate();
  for (const auto& [before, version] : kSwitches)
    if (today < before) return version;
  // Past the last switch day, the newest version applies.
  return "210";
}

bool CEplanAntrag::IsValidEBZVersion(const std::string& version) {
  // Dotted and compact forms are both accepted: "1.7.0" becomes "170".
  const std::string v = CompactVersion(version);
  const std::string today = GetKtDate();
  // Version 160 is refused once its end has passed. Version 170 gets a warning but is still
  // allowed within its last month, and is refused after it. Every other version passes.
  if (v == "160" && today > "20240630") {
    HaltE("EBZ Version ungültig"_ansi,
          "Sie verwenden für das Versenden des Dokuments eine nicht mehr gültige EBZ-Version.\n"
          "Bitte installieren Sie zunächst das aktuelle Mox/Mox Practice Suite Update\n"
          "und nehmen danach den Versand erneut vor."_ansi);
    return false;
  }
  if (v == "170" && today >= "20250301" && today < "20250331") {
    HaltI("EBZ Version läuft demnächst ab"_ansi,
          "Sie verwenden für das Versenden des Antragsdatensatzes nicht die aktuell gültige EBZ-Version "
          "(logische Version).\nBitte installieren Sie zeitnah das aktuelle Mox/Mox Practice Suite Update.\n"
          "Mit dieser Mox/Mox Practice Suite Version ist das Versenden von EBZ-Anträgen nur noch bis zum "
          "Quartalsende möglich!"_ansi);
    return true;
  }
  if (v == "170" && today > "20250331") {
    HaltE("EBZ Version ungültig"_ansi,
          "Sie verwenden für das Versenden des Antragsdatensatzes eine nicht mehr gültige EBZ-Version "
          "(logische Version).\nBitte installieren Sie zunächst das aktuelle Mox/Mox Practice Suite Update "
          "und nehmen danach den Versand erneut vor."_ansi);
    return false;
  }
  return true;
}

std::string CEplanAntrag::DottedVersion(const std::string& version) {
  // A version that is already dotted, or is shorter than 3 characters, is returned unchanged.
  // "150" gives "1.5.0", and "1234" gives "1.2.34".
  if (version.find('.') != std::string::npos || version.size() < 3) return version;
  return version.substr(0, 1) + "." + version.substr(1, 1) + "." + version.substr(2);
}

std::string CEplanAntrag::CompactVersion(const std::string& version) {
  std::string out;
  for (char c : version)
    if (c != '.') out += c;
  return out;
}

// ---- admitted fee codes ----

void CEplanAntrag::BuildBemaMap() {
  static const char* const kCodes[] = {
      "Ä925a", "Ä925b", "Ä925c", "Ä925d", "Ä928", "Ä934a", "Ä934b", "Ä934c", "Ä935a", "Ä935b", "Ä935c",
      "Ä935d", "12", "2", "7a", "7b", "K1", "K2", "K3", "K4", "K6", "K7", "K8", "K9", "101a", "101b", "102",
      "103a", "103b", "103c", "104a", "104b", "5", "116", "117", "118", "119a", "119b", "119c", "119d",
      "120a", "120b", "120c", "120d", "121", "122a", "122b", "122c", "123a", "123b", "124", "125", "126a",
      "126b", "126c", "126d", "127a", "127b", "128a", "128b", "128c", "129", "130", "131a", "131b", "131c",
      "18a", "18b", "19", "19i", "20a", "20ai", "20b", "20bi", "20c", "21", "22", "24a", "24ai", "24b",
      "24bi", "24c", "24ci", "89", "90", "91a", "91b", "91c", "91d", "91e", "92", "93", "93a", "93b", "94a",
      "94b", "95a", "95b", "95c", "95d", "95e", "95f", "96a", "96b", "96c", "97a", "97ai", "97b", "97bi",
      "98a", "98b", "98bi", "98c", "98ci", "98d", "98di", "98e", "98ei", "98f", "98g", "98h/1", "98h/2",
      "99a", "99b", "99c", "100a", "100ai", "100b", "100bi", "100c", "100ci", "100d", "100di", "100e",
      "100ei", "100f", "100fi", "601", "602", "603", "604", "605"};
  // Each code maps to 1, and the keys are stored as support::Ansi converts them. A caller must
  // therefore pass codes like "Ä925a" in that form to find them.
  for (const char* code : kCodes) m_BemaMap[support::Ansi(code)] = 1;
}

bool CEplanAntrag::IsValidEBZBemaLeistung(const std::string& code) {
  // The table is built lazily: a missing entry "19", or one that is not 1, means it is not filled
  // yet. A rebuild only sets every code to 1 again.
  auto built = m_BemaMap.find("19");
  if (built == m_BemaMap.end() || built->second != 1) BuildBemaMap();
  auto it = m_BemaMap.find(code);
  return it != m_BemaMap.end() && it->second == 1;
}

// ---- document kinds and file names ----

std::string CEplanAntrag::DokArtFromNachrichtentyp(const std::string& typ) {
  // Maps the message type to the two-letter document kind; an unknown type gives an empty string.
  static const std::pair<const char*, const char*> kKinds[] = {
      {"ZER", "ZE"}, {"KFO", "KF"}, {"KBR", "KB"}, {"KGL", "KG"},
      {"PAR", "PA"}, {"PMB", "PM"}, {"UPT", "UP"}, {"MIT", "MI"}};
  for (const auto& [t, code] : kKinds)
    if (typ == t) return code;
  return {};
}

namespace {

// Empty text is refused here, without relying on IsNumeric for it.
bool IsDigits(const std::string& text) { return !text.empty() && IsNumeric(text); }

bool IsUpperAlpha(char c) { return c >= 'A' && c <= 'Z'; }

// A file name that stays in its folder: letters, digits, "_", "-" and "."
// but no "..", no separators, no drive.
bool IsPlainFileName(const std::string& name) {
  // ".." is refused anywhere in the name, even inside "a..b". The character check below rules out
  // separators and the drive colon.
  if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
  for (char c : name) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string CEplanAntrag::GetEBZStorePath(const std::string& patNr, const std::string& dokArt) {
  // The patient number becomes a folder name: only digits may pass, so that
  // no number can point the store elsewhere.
  const std::string pat = Trim(patNr);
  // Only a digits-only patient number and a kind starting with two capital letters pass; any other
  // input gives an empty path, which callers treat as refusal.
  if (!IsDigits(pat) || dokArt.size() < 2 || !IsUpperAlpha(dokArt[0]) || !IsUpperAlpha(dokArt[1])) return {};
  std::string kind = dokArt.substr(0, 2);
  // UP documents share the PA folder. E.g. patient " 42 " with kind "UPx" gives GetMoxDataPath() +
  // "EBZ\42\PA\".
  if (kind == "UP") kind = "PA";
  return GetMoxDataPath() + "EBZ" + "\\" + pat + "\\" + kind + "\\";
}

std::string CEplanAntrag::MakeEBZFileName(const std::string& antrag, const std::string& name) {
  const std::string path = GetEBZStorePath(GetPatNrFromAntrag(antrag), GetDokArtFromAntrag(antrag));
  // Empty when either the store path or the file name is refused.
  if (path.empty() || !IsPlainFileName(name)) return {};
  return path + name;
}

std::string CEplanAntrag::GetFileName(const std::string& path) {
  // Splits at the last backslash, slash or colon: "C:\a\b.xml" gives "b.xml", and "C:x" gives "x".
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string CEplanAntrag::CutPath(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  // Keeps the separator: "C:\a\b.xml" gives "C:\a\", and a name with no separator gives an empty
  // string.
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// ---- transport switches ----

bool CEplanAntrag::IsKIMSimulationActive() {
  using namespace compat;
  HKEY key = nullptr;
  // A missing key or value means the simulation is off.
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kelto\\Mox", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  BYTE data[64] = {};
  DWORD size = sizeof(data);
  const LONG rc = RegQueryValueEx(key, "MoxKimSim", nullptr, &type, data, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  long value = 0;
  // A DWORD is read from the first four bytes through memcpy. A value of any other type stays 0
  // and so means off.
  if (type == REG_DWORD && size >= 4) {
    std::uint32_t v = 0;
    std::memcpy(&v, data, 4);
    value = static_cast<long>(v);
  } else if (type == REG_SZ) {
    // The value need not end in a NUL: read no further than its size.
    const char* text = reinterpret_cast<const char*>(data);
    value = support::Atoi(std::string_view(text, strnlen(text, size)));
  }
  // Only a positive value switches the simulation on; 0 and negative values leave it off.
  return value > 0;
}
