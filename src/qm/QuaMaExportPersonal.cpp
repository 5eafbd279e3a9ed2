// The staff export to the web-based quality-management program: a UTF-8 file
// of quoted fields separated by ";" in its exchange folder.
#include <filesystem>

#include "compat/PathMap.h"
#include "host/KtEncoding.h"
#include "host/KtFiles.h"
#include "host/MsgBox.h"
#include "host/records/ZPersonal.h"
#include "qm/diaQuaMaWahl.h"

namespace {

constexpr const char* kHeader = "\"firstname\";\"lastname\";\"title\";\"code\";\"birthdt\";\"email\";\"phone\";\"mobile\"\n";

// One field: at most `limit` characters, in UTF-8, in double quotes. A quote
// inside is doubled and a line break becomes a blank, so no value can end
// its field or its line early.
std::string Field(std::string text, size_t limit = std::string::npos) {
  if (text.size() > limit) text.resize(limit);
  std::string quoted = "\"";
  for (char c : AnsiToUTF8(text)) {
    if (c == '"') quoted += '"';
    quoted += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return quoted + "\"";
}

// "YYYYMMDD" -> "DD-MM-YYYY"; empty for anything else.
std::string DayFirst(const std::string& date) {
  if (date.size() != 8 || date.find_first_not_of("0123456789") != std::string::npos) return {};
  return date.substr(6, 2) + "-" + date.substr(4, 2) + "-" + date.substr(0, 4);
}

std::string StaffLine(const CZPersonalAdr& p) {
  return Field(p.m_Vorname, 30) + ";" + Field(p.m_Name, 50) + ";" + Field(p.m_Titel, 24) + ";" +
         Field(p.m_Mnemo, 24) + ";" + Field(DayFirst(p.m_GebDatum)) + ";" + Field(p.GetEMail()) + ";" +
         Field(p.GetRufNummer(0)) + ";" + Field(p.GetRufNummer(1)) + "\n";
}

}  // namespace

bool CdiaQuaMaWahl::ExportPersonal() {
  const std::string install = GetQMVardaInstallPath();
  if (install.empty()) {
    HaltE(kMsgStdCaption, "Fehler beim Bestimmen des Kelto PLANORA Verzeichnisses!");
    return false;
  }
  CZPersonalAdr staff;
  int rc = staff.GetAll();
  if (rc != kKtOk) {
    HaltE(kMsgStdCaption, "Fehler beim Lesen der Personaldaten!");
    return false;
  }
  std::string text = kHeader;
  for (; rc == kKtOk; rc = staff.Next())
    if (staff.m_Aktiv == "1" && !staff.m_Vorname.empty() && !staff.m_Name.empty()) text += StaffLine(staff);
  if (rc != kKtEndOfFile) {  // a walk that broke off would export part of the staff as if it were all
    HaltE(kMsgStdCaption, "Fehler beim Lesen der Personaldaten!");
    return false;
  }
  const std::string folder = install + "qmvarda\\exchange";
  const std::string path = folder + "\\empexch.csv";
  std::error_code ec;
  std::filesystem::create_directories(compat::MapPath(folder), ec);
  if (!SaveTextFile(path, text)) {
    HaltE(kMsgStdCaption, "Fehler beim Speichern der Datei '" + path + "'!");
    return false;
  }
  return true;
}
