#include "ArchiveFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "SimIni.h"
#include "SimXml.h"

namespace archive_sim {
namespace {

namespace fs = std::filesystem;

std::string DocumentXml(const StoredDocument& d) {
  std::ostringstream x;
  x << "      <document>\r\n"
    << "        <archiveID>" << d.archiveId << "</archiveID>\r\n"
    << "        <documentID>" << d.diskId << "</documentID>\r\n"
    << "        <pageNo>" << kFileOfDocument << "</pageNo>\r\n"
    << "        <newDocType>" << sim::XmlEscape(d.docType) << "</newDocType>\r\n"
    << "        <archived>" << d.created << "T08:00:00</archived>\r\n"
    << "        <created>" << d.created << "T08:00:00</created>\r\n"
    << "        <modified>" << d.created << "T08:00:00</modified>\r\n"
    << "        <categoryName>" << sim::XmlEscape(d.category) << "</categoryName>\r\n"
    << "        <label1>" << sim::XmlEscape(d.label) << "</label1>\r\n"
    << "        <comment>" << sim::XmlEscape(d.comment) << "</comment>\r\n"
    << "        <teeth1>0</teeth1>\r\n"
    << "        <pregnancy>0</pregnancy>\r\n"
    << "        <dataSourceType>1</dataSourceType>\r\n"
    << "      </document>\r\n";
  return x.str();
}

std::string PatientXml(const PatientData& p, const std::vector<StoredDocument>& docs) {
  std::ostringstream x;
  x << "  <patient>\r\n    <masterData>\r\n      <patientData><patientID>" << sim::XmlEscape(p.number)
    << "</patientID></patientData>\r\n      <personData><familyName>" << sim::XmlEscape(p.familyName) << "</familyName><firstName>"
    << sim::XmlEscape(p.firstName) << "</firstName><dateOfBirth>" << sim::XmlEscape(p.dateOfBirth) << "</dateOfBirth></personData>\r\n"
    << "    </masterData>\r\n";
  std::string folder = "\x01";
  for (const auto& d : docs) {
    if (d.folder != folder) {
      if (folder != "\x01") x << "    </folder>\r\n";
      folder = d.folder;
      x << "    <folder>\r\n      <folderName>" << sim::XmlEscape(folder) << "</folderName>\r\n";
    }
    x << DocumentXml(d);
  }
  if (folder != "\x01") x << "    </folder>\r\n";
  x << "  </patient>\r\n";
  return x.str();
}

bool WriteAll(const fs::path& file, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path tmp = file.string() + ".sim-new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) return false;
  }
  fs::rename(tmp, file, ec);
  return !ec;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<archive>\r\n";
constexpr const char* kTail = "</archive>\r\n";

void AppendDatLines(const fs::path& xmlFile, const std::vector<StoredDocument>& docs) {
  fs::path dat = xmlFile;
  dat.replace_extension(".DAT");
  std::ofstream out(dat, std::ios::binary | std::ios::app);
  for (const auto& d : docs) out << d.patientNr << ';' << d.archiveId << ';' << d.diskId << ';' << kFileOfDocument << "\r\n";
}

// A 1 x 1 white 24-bit bitmap.
std::string TinyBitmap() {
  const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                               24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0b, 0, 0, 0x13, 0x0b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0xff, 0xff, 0xff, 0};
  return std::string(reinterpret_cast<const char*>(bmp), sizeof bmp);
}

}  // namespace

fs::path ProgramFolder(const fs::path& root) { return root / "drive_c" / "Programme" / "Kelto" / "Arvelon"; }

fs::path Native(const fs::path& root, const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
    std::string rest = path.substr(3);
    for (char& c : rest) if (c == '\\') c = '/';
    return root / (std::string("drive_") + static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])))) / rest;
  }
  return path;
}

Settings ReadSettings(const fs::path& root) {
  Settings s;
  sim::Ini ini;
  if (!ini.Load((ProgramFolder(root) / "arvelon.ini").string())) return s;
  std::string v;
  auto number = [&](const char* key, int& out) {
    if (ini.Get("sim", key, v) && !v.empty()) out = std::atoi(v.c_str());
  };
  if (ini.Get("sim", "ProductVersion", v) && !v.empty()) s.version = v;
  number("SelectionPolls", s.selectionPolls);
  number("SelectionCount", s.selectionCount);
  number("CapturePolls", s.capturePolls);
  number("FailMethod", s.failMethod);
  number("DieInMethod", s.dieInMethod);
  number("HoldAfterMethod", s.holdAfterMethod);
  if (ini.Get("sim", "HoldUntil", v)) s.holdUntil = v;
  number("Pages", s.pages);
  number("SilentInMethod", s.silentInMethod);
  int web = 1;
  number("WebViewer", web);
  s.webViewer = web != 0;
  return s;
}

bool AppendToIntegrationFile(const fs::path& xmlFile, const PatientData& patient, const std::vector<StoredDocument>& docs) {
  std::string text = ReadAll(xmlFile);
  size_t end = text.rfind(kTail);
  if (end == std::string::npos) text = std::string(kHead) + kTail, end = text.rfind(kTail);
  text.insert(end, PatientXml(patient, docs));
  AppendDatLines(xmlFile, docs);
  return WriteAll(xmlFile, text);
}

bool WriteIntegrationFile(const fs::path& xmlFile, const PatientData& patient, const std::vector<StoredDocument>& docs) {
  return WriteAll(xmlFile, std::string(kHead) + (docs.empty() ? "" : PatientXml(patient, docs)) + kTail);
}

bool ExportDocument(const fs::path& source, const StoredDocument& doc, const fs::path& target, int format) {
  if (format == 29) return WriteAll(target, ReadAll(source));
  if (format != 5) return false;
  for (int page = 0; page < doc.pages; ++page) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%02d.bmp", page);
    if (!WriteAll(target.string() + suffix, TinyBitmap())) return false;
  }
  return true;
}

}  // namespace archive_sim
