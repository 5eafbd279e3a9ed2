#include "ArchiveFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "SimIni.h"
#include "SimXml.h"

namespace archive_sim {
namespace {

namespace fs = std::filesystem;

// A document that came through the DICOM interface carries no type of its
// own, only its source (36), as the archive writes it.
std::string DocumentXml(const StoredDocument& d, bool dicom) {
  std::ostringstream x;
  x << "      <document>\r\n"
    << "        <archiveID>" << d.archiveId << "</archiveID>\r\n"
    << "        <documentID>" << d.diskId << "</documentID>\r\n"
    << "        <pageNo>" << kFileOfDocument << "</pageNo>\r\n";
  if (!dicom) x << "        <newDocType>" << sim::XmlEscape(d.docType) << "</newDocType>\r\n";
  x
    << "        <archived>" << d.created << "T08:00:00</archived>\r\n"
    << "        <created>" << d.created << "T08:00:00</created>\r\n"
    << "        <modified>" << d.created << "T08:00:00</modified>\r\n"
    << "        <categoryName>" << sim::XmlEscape(d.category) << "</categoryName>\r\n"
    << "        <label1>" << sim::XmlEscape(d.label) << "</label1>\r\n"
    << "        <comment>" << sim::XmlEscape(d.comment) << "</comment>\r\n"
    << "        <teeth1>0</teeth1>\r\n"
    << "        <pregnancy>0</pregnancy>\r\n"
    << "        <dataSourceType>" << (dicom ? 36 : 1) << "</dataSourceType>\r\n"
    << "      </document>\r\n";
  return x.str();
}

std::string PatientXml(const PatientData& p, const std::vector<StoredDocument>& docs, bool dicom = false) {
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
    x << DocumentXml(d, dicom);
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

void Put16(std::string& b, unsigned v) { b += static_cast<char>(v & 0xff), b += static_cast<char>(v >> 8 & 0xff); }
void Put32(std::string& b, std::uint32_t v) { Put16(b, v & 0xffff), Put16(b, v >> 16); }

// A page of the document as the archive's viewer shows it, 320 x 240, 24 bits:
// a band in a colour of the document's bytes, then one grey bar per text
// line of the page (20 lines a page) as long as the line. A document that is
// a bitmap itself is its own page.
std::string PageBitmap(const std::string& content, int page) {
  if (content.size() > 54 && content[0] == 'B' && content[1] == 'M') return content;
  constexpr int kW = 320, kH = 240, kStride = kW * 3, kLines = 20;
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : content) hash = (hash ^ c) * 16777619u;
  std::vector<unsigned char> px(static_cast<size_t>(kStride) * kH, 0xff);  // top row first
  auto fill = [&](int x0, int y0, int x1, int y1, unsigned char r, unsigned char g, unsigned char b) {
    for (int y = y0; y < y1 && y < kH; ++y)
      for (int x = x0; x < x1 && x < kW; ++x) {
        unsigned char* p = &px[static_cast<size_t>(y) * kStride + x * 3];
        p[0] = b, p[1] = g, p[2] = r;
      }
  };
  fill(0, 0, kW, 24, hash & 0x7f, hash >> 8 & 0x7f, hash >> 16 & 0x7f);
  std::vector<size_t> lengths;
  for (size_t start = 0; start < content.size();) {
    size_t nl = content.find('\n', start);
    size_t end = nl == std::string::npos ? content.size() : nl;
    lengths.push_back(end - start);
    start = end + 1;
  }
  for (int i = 0; i < kLines; ++i) {
    size_t line = static_cast<size_t>(page) * kLines + i;
    if (line >= lengths.size()) break;
    fill(16, 36 + i * 10, 16 + static_cast<int>(std::min<size_t>(288, lengths[line] * 4)), 42 + i * 10, 0x40, 0x40, 0x40);
  }
  std::string b = "BM";
  Put32(b, 54 + static_cast<std::uint32_t>(px.size()));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, kW);
  Put32(b, kH);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>(px.size()));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = kH - 1; y >= 0; --y) b.append(reinterpret_cast<const char*>(&px[static_cast<size_t>(y) * kStride]), kStride);
  return b;
}

}  // namespace

std::string DicomFileName(int archiveId) {
  return std::string(kWinFolder) + "\\Integration\\DICOM" + std::to_string(archiveId) + ".XML";
}

fs::path DicomFile(const fs::path& root, int archiveId) { return Native(root, DicomFileName(archiveId)); }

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

bool AppendToIntegrationFile(const fs::path& xmlFile, const PatientData& patient, const std::vector<StoredDocument>& docs,
                             bool dicom) {
  std::string text = ReadAll(xmlFile);
  // The practice rewrites the file with its own line ends: the closing tag
  // is looked for alone, and a file without one is left as it is.
  size_t end = text.rfind("</archive>");
  if (end == std::string::npos && text.find_first_not_of(" \t\r\n") != std::string::npos) return false;
  if (end == std::string::npos) text = std::string(kHead) + kTail, end = text.rfind(kTail);
  text.insert(end, PatientXml(patient, docs, dicom));
  if (!dicom) AppendDatLines(xmlFile, docs);
  return WriteAll(xmlFile, text);
}

bool WriteIntegrationFile(const fs::path& xmlFile, const PatientData& patient, const std::vector<StoredDocument>& docs) {
  return WriteAll(xmlFile, std::string(kHead) + (docs.empty() ? "" : PatientXml(patient, docs)) + kTail);
}

bool ExportDocument(const fs::path& source, const StoredDocument& doc, const fs::path& target, int format) {
  if (format == 29) return WriteAll(target, ReadAll(source));
  if (format != 5) return false;
  const std::string content = ReadAll(source);
  for (int page = 0; page < doc.pages; ++page) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%02d.bmp", page);
    if (!WriteAll(target.string() + suffix, PageBitmap(content, page))) return false;
  }
  return true;
}

}  // namespace archive_sim
