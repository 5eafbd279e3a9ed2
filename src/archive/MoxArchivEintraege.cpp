// CMoxArchiv: integration files, taking new documents over, removing taken
// entries, and the document reference of an archive entry.
#include <cstdio>
#include <filesystem>

#include "archive/ArchivEntries.h"
#include "archive/IntegrationDocuments.h"
#include "compat/PathMap.h"
#include "host/KtDate.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "moxfremd/MoxArchiv.h"
#include "support/Atoi.h"
#include "support/CodePage.h"

using compat::Variant;

namespace {

constexpr const char* kCaption = "Mox-Archiv";

}  // namespace

std::string CMoxArchiv::GetXMLIntegrationFile(bool exchangeFolder) {
  // The result is empty while not connected.
  return Connected() ? m_disp.GetIntegrationFilePath(true, exchangeFolder) : std::string();
}

std::string CMoxArchiv::GetDATIntegrationFile(bool exchangeFolder) {
  return Connected() ? m_disp.GetIntegrationFilePath(false, exchangeFolder) : std::string();
}

// A file of our own naming in the exchange folder would never be written by
// the archive: its images would be listed by nobody.
std::string CMoxArchiv::GetDICOMIntegrationFile(bool exchangeFolder) {
  if (!Connected()) return {};
  // The exchangeFolder argument is only traced. The path comes from call 72 in client mode or 71
  // otherwise, and is empty without an archive id.
  auto id = host::ExternArchivId();
  std::string path = id ? m_disp.CallText(m_disp.IsClient() ? 72 : 71, {Variant::I2(*id)}) : std::string();
  MOX_TRACE(3, "archiv", "CMoxArchiv::GetDICOMIntegrationFile(%d,%d): %s", exchangeFolder ? 1 : 0,
            m_disp.IsClient() ? 1 : 0, path.c_str());
  return path;
}

void CMoxArchiv::AddBVS(const SXMLArchivPatient&, const SXMLArchivDocument& d, const std::string& folder,
                        std::vector<CBVSData>& entries) {
  auto id = host::ExternArchivId();
  if (!id) return;
  CBVSData e;
  char ref[96];
  // The reference is archive id, document id and page: "3/1200/1". Neuaufnahme2DB reads these
  // fields back.
  std::snprintf(ref, sizeof ref, "%d/%d/%d", *id, support::Atoi(d.documentID),
                support::Atoi(d.pageNo));
  e.m_Referenz = ref;
  e.m_Kategorie = d.categoryName;
  e.m_DocType = d.newDocType;
  e.m_Zaehne = std::to_string(d.teeth1);
  // Measured values get two decimals, for example 1.5 becomes "1.50".
  e.m_Belichtung = archive::Fixed2(d.exposure);
  e.m_Strom = archive::Fixed2(d.current);
  e.m_Spannung = archive::Fixed2(d.voltage);
  e.m_Kommentar = d.comment;
  e.m_Datum = d.created;
  e.m_Schwanger = d.pregnancy ? "1" : "0";
  e.m_Ordner = folder;
  entries.push_back(std::move(e));
}

// Only what was written leaves the file: the documents whose entry could not
// be written (the database busy or refusing) stay, so that the next take-over
// offers them again. The suite removed every document it had read, written or
// not, and so could lose documents for good.
bool CMoxArchiv::HoleEintraegeXML(const std::string& file, const std::string& patNr, const std::string& archivPatNr,
                                  const std::string& category, bool collectOnly) {
  // Clearing m_bvs first means every early return leaves an empty list.
  m_bvs.clear();
  if (!host::ExternArchivId()) return false;  // entries need it for their reference
  m_lastError.clear();
  // The result of call 2 is ignored.
  if (Connected()) m_disp.CallBool(2);
  CXMLArchivIntegrationFile xml;
  if (!xml.LoadXMLIntegrationFile(file))
    return Fail("the integration file cannot be read: " + support::AnsiToUtf8(xml.GetLastResult()));
  std::vector<SXMLArchivDocument*> taken;
  for (auto& p : xml.GetXMLArchivPatients()) {
    if (!archive::SameArchivPatNr(p.patientID, archivPatNr)) continue;
    for (auto& d : p.documents) {
      // The category filter applies only when writing. An empty category takes every document.
      if (!collectOnly && !category.empty() && d.categoryName != category) continue;
      AddBVS(p, d, d.folder, m_bvs);
      // taken[i] stays aligned with m_bvs[i] because both are appended together. The pointers stay
      // valid because xml is not changed afterwards.
      taken.push_back(&d);
    }
  }
  // In collectOnly mode m_bvs is left for the caller, and neither the database nor the file is
  // touched.
  if (collectOnly || m_bvs.empty()) return true;
  std::vector<bool> stored;
  const int written = Neuaufnahme2DB(m_bvs, patNr, &stored);
  std::vector<CBVSData> done;
  std::vector<SIntegrationFileEntry> handled;
  for (size_t i = 0; i < taken.size(); ++i) {
    // stored holds one flag per entry of m_bvs, with the same index as taken.
    if (!stored[i]) continue;
    done.push_back(m_bvs[i]);
    handled.push_back(archive::KeyOf(*taken[i]));
  }
  // Afterwards m_bvs holds only the entries that were written.
  m_bvs = std::move(done);
  // The file is read again for the removal: the archive may have reported
  // further documents while these were stored, and those must stay.
  std::string error;
  // A failed removal is reported even when every entry was written.
  if (!handled.empty() && !archive::RemoveHandledDocuments(file, archivPatNr, handled, error)) {
    HaltE(kCaption, "Fehler beim Speichern der Integrationsdatei:\n" + error);
    return Fail("the integration file cannot be saved: " + support::AnsiToUtf8(error));
  }
  if (written == static_cast<int>(taken.size())) return true;
  HaltE(kCaption, "Fehler beim Speichern der Archivdaten!");
  // For example, with 5 documents taken and 3 written, the message reads "2 of 5 documents could
  // not be stored".
  return Fail(std::to_string(taken.size() - written) + " of " + std::to_string(taken.size()) +
              " documents could not be stored; they stay in the integration file");
}

// An entry that already exists for the same ids is rewritten and keeps its running number. A new
// one gets the next number.
int CMoxArchiv::Neuaufnahme2DB(const std::vector<CBVSData>& entries, const std::string& patNr, std::vector<bool>* stored) {
  int written = 0;
  if (stored) stored->assign(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    const CBVSData& e = entries[i];
    int n = static_cast<int>(i);
    MOX_TRACE(3, "archiv", "CdiaLst::MMNeuaufnahme 3 [%d]:", n);
    long diskId = 0, fileId = 0;
    CZArchiv::ParseReferenz(e.m_Referenz, diskId, fileId);
    // The archive id is read by Atoi from the reference text, whose first field it is as AddBVS
    // writes it.
    long archivId = support::Atoi(e.m_Referenz);
    CZArchiv entry;
    bool exists = entry.GetByIds(patNr, archivId, diskId, fileId) == kKtOk;
    MOX_TRACE(3, "archiv", "CdiaLst::MMNeuaufnahme 4 [%d]:", n);
    if (!exists) entry.ClearAll();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5ld", archivId);
    entry.m_PatNr = patNr;
    entry.m_ArchivId = buf;
    entry.m_Referenz = e.m_Referenz;
    // Referenz20 is 20 characters, with disk id and file id each right-aligned in ten.
    std::snprintf(buf, sizeof buf, "%10ld%10u", diskId, static_cast<unsigned>(fileId));
    entry.m_Referenz20 = buf;
    entry.m_TypNr = e.m_DocType;
    entry.m_Beschreibung = e.m_Kategorie.substr(0, 50);
    // The document's own date is used, or today's when it has none.
    entry.m_Datum = e.m_Datum.empty() ? GetKtDate() : e.m_Datum;
    entry.m_Text1 = e.m_Kommentar;
    entry.m_Text2 = e.m_Ordner;
    MOX_TRACE(3, "archiv", "CdiaLst::MMNeuaufnahme 5 [%d]:", n);
    int st = exists ? entry.Rewrite() : archive::WriteWithNextLfdNr(entry);
    MOX_TRACE(3, "archiv", "CdiaLst::MMNeuaufnahme 6 [%d]:", n);
    if (st == kKtOk) ++written;
    else MOX_TRACE(1, "archiv", "archive entry %s of patient %s not written: %s", e.m_Referenz.c_str(), patNr.c_str(),
                   entry.LastError().c_str());
    // The flag tells the caller exactly which entries can leave the integration file.
    if (stored) (*stored)[i] = st == kKtOk;
    MOX_TRACE(3, "archiv", "CdiaLst::MMNeuaufnahme 7 [%d]:", n);
  }
  return written;
}

bool CMoxArchiv::GetPats(bool dicom, std::vector<long>& patientIds) {
  CXMLArchivIntegrationFile xml;
  if (!xml.LoadXMLIntegrationFile(dicom ? GetDICOMIntegrationFile(true) : GetXMLIntegrationFile())) return false;
  for (const auto& p : xml.GetXMLArchivPatients()) {
    CZPat pat;
    // Patients unknown to the database are skipped. Ids are appended without clearing, and the
    // result is true only when at least one was found.
    if (pat.GetByArchivPatNr(p.patientID) == kKtOk) patientIds.push_back(support::Atoi(pat.m_PId));
  }
  return !patientIds.empty();
}

bool CMoxArchiv::DeleteXMLIntegrationFileEntries(const std::vector<SIntegrationFileEntry>& entries) {
  if (!Connected()) return false;
  std::string path = GetXMLIntegrationFile();
  CXMLArchivIntegrationFile xml;
  if (!xml.LoadXMLIntegrationFile(path)) return false;
  bool marked = false;
  // Unlike RemoveHandledDocuments, this marks matching documents of every patient in the file.
  for (auto& p : xml.GetXMLArchivPatients())
    for (auto& d : p.documents)
      for (const auto& e : entries)
        if (e.Matches(d)) d.m_bDelete = marked = true;
  bool ok = !marked || xml.SaveXMLIntegrationFile(path);
  std::error_code ec;
  // The DAT file is removed whatever the save did, and removal errors are ignored. The result
  // reflects only the XML file.
  std::filesystem::remove(compat::MapPath(GetDATIntegrationFile()), ec);
  return ok;
}

bool CMoxArchiv::ArchivGetId(const std::string& patNr, const std::string& entryKey, int& archivId, long& diskId,
                             long& fileId, std::string& reference) {
  CZArchiv entry;
  entry.ClearAll();
  entry.m_PatNr = patNr;
  // The key is tried first as given, then padded through LfdNrKey.
  entry.m_LfdNr = entryKey;
  if (entry.GetByK1() != kKtOk) {
    entry.ClearAll();
    entry.m_PatNr = patNr;
    entry.m_LfdNr = archive::LfdNrKey(entryKey);
    if (entry.GetByK1() != kKtOk) return false;
  }
  archivId = support::Atoi(entry.m_ArchivId);
  // Referenz is preferred, with Referenz20 used when it is empty. Whether parsing succeeds decides
  // the result.
  reference = entry.m_Referenz.empty() ? entry.m_Referenz20 : entry.m_Referenz;
  return CZArchiv::ParseReferenz(reference, diskId, fileId);
}
