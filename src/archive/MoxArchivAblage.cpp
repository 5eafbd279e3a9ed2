// CMoxArchiv: filing documents, the patient's folders, fetching documents,
// capture through VDDS-media; the folder and type dialog of filing.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "archive/ArchivEntries.h"
#include "compat/PathMap.h"
#include "host/KtDate.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "moxfremd/MoxArchiv.h"
#include "moxfremd/VddsMedia.h"
#include "support/Atoi.h"
#include "support/CodePage.h"

using compat::Variant;

namespace {

constexpr const char* kCaption = "Mox-Archiv";

bool EndsWithPdf(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".pdf";
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ArchivDateiArt(const std::string& path) { return EndsWithPdf(path) ? "6" : "7"; }

// Imports one file (from the exchange folder when the archive runs on the
// client workstation): disk id, file id and archive id, or false.
bool CMoxArchiv::ImportDocument(const std::string& path, long& diskId, long& fileId, int& archivId) {
  std::string source = path;
  std::string copy;
  if (m_disp.IsClient()) {
    copy = m_disp.ExchangeFolder() + FileName(path);
    std::error_code ec;
    std::filesystem::copy_file(compat::MapPath(source), compat::MapPath(copy),
                               std::filesystem::copy_options::overwrite_existing, ec);
    source = copy;
  }
  std::vector<Variant> args{Variant::Bstr(source), Variant::I4(0).Out(), Variant::I4(0).Out(), Variant::I2(0).Out()};
  bool imported = m_disp.CallBool(68, args);
  if (!copy.empty()) {
    std::error_code ec;
    std::filesystem::remove(compat::MapPath(copy), ec);
  }
  diskId = args[1].intVal;
  fileId = args[2].intVal;
  archivId = args[3].intVal;
  return imported;
}

namespace {

// The archive entry of one filed document, with the next running number.
int WriteAblageEntry(const std::string& patNr, const SAblageDocument& doc, int docType, const std::string& ordner,
                            int archivId, long diskId, long fileId, CZArchiv& entry) {
  entry.ClearAll();
  entry.m_PatNr = patNr;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d", archivId);
  entry.m_ArchivId = buf;
  entry.m_Referenz = archive::Referenz(archivId, diskId, fileId);
  entry.m_Referenz20 = archive::Referenz20(diskId, fileId);
  entry.m_TypNr = std::to_string(docType);
  entry.m_Beschreibung = doc.m_Beschreibung.substr(0, 50);
  entry.m_Datum = GetKtDate();
  entry.m_Text1 = doc.m_Text1;
  entry.m_Text2 = doc.m_Text2.empty() ? ordner : doc.m_Text2;
  entry.m_Dateiname = FileName(doc.m_Pfad);
  return archive::WriteWithNextLfdNr(entry);
}

}  // namespace

bool CMoxArchiv::AblageDocument(compat::HWND owner, const std::string& patNr, const std::vector<SAblageDocument>& docs,
                                const std::string& folder, int docType, bool silent, std::vector<std::string>* filed) {
  if (!Connected()) return false;
  CZPat pat;
  if (pat.GetByPatNr(patNr) != kKtOk) {
    if (!silent) HaltE(kCaption, "Fehler beim Laden der Patientendaten!");
    return false;
  }
  std::string ordner = folder;
  if (!silent) {
    CdiaLogDocType dlg(pat, *this, owner);
    dlg.m_Ordner = folder;
    dlg.m_DocType = docType;
    bool ok = dlg.DoModal() == compat::IDOK;
    ordner = ok ? dlg.m_Ordner : ordner;
    docType = ok ? dlg.m_DocType : -1;
  }
  if (auto id = host::ExternArchivId(); docType < 0 || !id || !LstSetzeDaten(pat, *id)) return false;
  for (const auto& doc : docs) {
    long diskId = 0, fileId = 0;
    int archivId = 0;
    if (!DoFuelleIndexFeld(11, ArchivDateiArt(doc.m_Pfad)) || !DoFuelleIndexFeld(12, ArchivDocTypeText(docType)) ||
        !DoFuelleIndexFeld(9, doc.m_Beschreibung) || !DoFuelleIndexFeld(80, ordner) ||
        !m_disp.CallBool(35, {Variant::I4(1)}) || !ImportDocument(doc.m_Pfad, diskId, fileId, archivId))
      return false;
    CZArchiv entry;
    if (WriteAblageEntry(patNr, doc, docType, ordner, archivId, diskId, fileId, entry) != kKtOk) {
      if (!silent) HaltE(kCaption, "Fehler beim Speichern der Archivdaten!");
      return false;
    }
    if (filed) filed->push_back(entry.m_LfdNr + "\t" + entry.m_Referenz);
  }
  return true;
}

bool CMoxArchiv::GetOrdner(const CZPat& patient, int archivId, std::set<std::string>& folders) {
  std::string nr = Connected() ? ArchivSetzeDaten(patient, NurPatNr, archivId) : std::string();
  bool ok = !nr.empty() && m_disp.CallBool(10);
  std::string file = ok ? GetXMLIntegrationFile(true) : std::string();
  std::vector<Variant> args{Variant::Bstr(file), Variant::I2(0).Out()};
  if (ok && m_disp.CallBool(18, args)) {
    CXMLArchivIntegrationFile xml;
    if (xml.LoadXMLIntegrationFile(file))
      for (const auto& p : xml.GetXMLArchivPatients())
        if (support::Atoi(p.patientID) == support::Atoi(nr)) folders.insert(p.folders.begin(), p.folders.end());
  }
  if (Connected()) m_disp.CallBool(2);
  return ok;
}

bool CMoxArchiv::LoadDocument(const std::string& patNr, const std::string& entryKey, const std::string& outBase,
                              bool asTiff, std::vector<std::string>& files) {
  int archivId = 0;
  long diskId = 0, fileId = 0;
  std::string reference;
  CZPat pat;
  if (pat.GetByPatNr(patNr) != kKtOk) return false;
  if (!ArchivGetId(patNr, entryKey, archivId, diskId, fileId, reference)) {
    CZArchiv entry;
    entry.ClearAll();
    entry.m_PatNr = patNr;
    entry.m_LfdNr = archive::LfdNrKey(entryKey);
    if (entry.GetByK1() != kKtOk) {
      HaltE(kCaption, "Fehler beim Bestimmen der Archivdaten!");
      return false;
    }
    archivId = support::Atoi(entry.m_ArchivId);
    diskId = fileId = -1;  // to be located by the search condition
  }
  return DoLoadDocument(archivId, diskId, fileId, pat.GetArchivPatNr(), outBase, asTiff, files);
}
