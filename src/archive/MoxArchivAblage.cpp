// CMoxArchiv: filing documents (through the filing journal), the patient's
// folders, and the entry's reference for fetching a document.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "archive/AblageJournal.h"
#include "archive/ArchivEntries.h"
#include "compat/PathMap.h"
#include "host/audit/HandOff.h"
#include "host/KtDate.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "moxfremd/MoxArchiv.h"
#include "moxfremd/VddsMedia.h"
#include "support/Atoi.h"
#include "support/CodePage.h"
#include "support/Number.h"

using compat::Variant;

namespace {

constexpr const char* kCaption = "Mox-Archiv";

bool EndsWithPdf(const std::string& path) {
  // Paths shorter than four characters cannot end in ".pdf". The comparison ignores case, so
  // "A.PDF" matches.
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".pdf";
}

std::string FileName(const std::string& path) {
  // Both kinds of separator are accepted. A path without one is returned whole.
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// "6" is used for a PDF and "7" for any other file. The value fills index field 11 when filing.
std::string ArchivDateiArt(const std::string& path) { return EndsWithPdf(path) ? "6" : "7"; }

// Setting the message and returning false lets callers write `return Fail(...)`.
bool CMoxArchiv::Fail(const std::string& message) {
  m_lastError = message;
  return false;
}

// Imports one file (from the exchange folder when the archive runs on the
// client workstation): disk id, file id and archive id, or false.
bool CMoxArchiv::ImportDocument(const std::string& path, long& diskId, long& fileId, int& archivId) {
  std::string source = path;
  std::string copy;
  // In client mode the import names a copy in the exchange folder instead of the local path.
  if (m_disp.IsClient()) {
    copy = m_disp.ExchangeFolder() + FileName(path);
    std::error_code ec;
    std::filesystem::copy_file(compat::MapPath(source), compat::MapPath(copy),
                               std::filesystem::copy_options::overwrite_existing, ec);
    // Importing the exchange folder's file after a failed copy would file
    // whatever an earlier run left there under this name.
    if (ec)
      return Fail("cannot copy " + support::AnsiToUtf8(path) + " into the exchange folder " +
                  support::AnsiToUtf8(copy) + ": " + ec.message());
    source = copy;
  }
  // The path goes in. Three out-parameters come back: disk id (I4), file id (I4) and archive id
  // (I2).
  std::vector<Variant> args{Variant::Bstr(source), Variant::I4(0).Out(), Variant::I4(0).Out(), Variant::I2(0).Out()};
  bool imported = m_disp.CallBool(68, args);
  // The copy is removed whether or not the import succeeded, and removal errors are ignored.
  if (!copy.empty()) {
    std::error_code ec;
    std::filesystem::remove(compat::MapPath(copy), ec);
  }
  // The ids are copied out even after a failed import. AblageDocument returns false at once then,
  // before the journal is saved again.
  diskId = args[1].intVal;
  fileId = args[2].intVal;
  archivId = args[3].intVal;
  return imported;
}

bool CMoxArchiv::LeseAuswahl(CXMLArchivIntegrationFile& xml) {
  // Call 18 writes the current selection into the exchange-folder XML file, which is then loaded.
  std::string file = GetXMLIntegrationFile(true);
  std::vector<Variant> args{Variant::Bstr(file), Variant::I2(0).Out()};
  return m_disp.CallBool(18, args) && xml.LoadXMLIntegrationFile(file);
}

bool CMoxArchiv::FindeUnbekanntes(const std::string& patNr, const std::string& archivPatNr, const SAblageDocument& doc,
                                  const std::string& folder, const std::function<bool(int, long, long)>& claimed,
                                  int& archivId, long& diskId, long& fileId) {
  CXMLArchivIntegrationFile xml;
  if (!m_disp.CallBool(10) || !LeseAuswahl(xml)) return false;
  bool found = false;
  for (const auto& p : xml.GetXMLArchivPatients()) {
    // Patient numbers are compared after Atoi, so leading zeros do not matter.
    if (support::Atoi(p.patientID) != support::Atoi(archivPatNr)) continue;
    for (const auto& d : p.documents) {
      auto a = support::ParseInteger(d.archiveID, INT16_MIN, INT16_MAX);
      auto disk = support::ParseInteger(d.documentID, INT32_MIN, INT32_MAX);
      auto file = support::ParseInteger(d.pageNo, INT32_MIN, INT32_MAX);
      // Ids outside the int16 or int32 ranges are skipped. So is any document whose description or
      // folder differs.
      if (!a || !disk || !file || d.label1 != doc.m_Beschreibung || d.folder != folder) continue;
      CZArchiv known;
      // Documents that already have an entry for this patient, or that another journal step holds,
      // are skipped. This avoids binding two filings to one archived document.
      if (known.GetByIds(patNr, static_cast<long>(*a), static_cast<long>(*disk), static_cast<long>(*file)) == kKtOk ||
          claimed(static_cast<int>(*a), static_cast<long>(*disk), static_cast<long>(*file)))
        continue;
      // The loop runs on after a match, so the last matching document wins.
      archivId = static_cast<int>(*a);
      diskId = static_cast<long>(*disk);
      fileId = static_cast<long>(*file);
      found = true;
    }
  }
  return found;
}

namespace {

// The archive entry of one filed document, with the next running number.
int WriteAblageEntry(const std::string& patNr, const SAblageDocument& doc, int docType, const std::string& ordner,
                            int archivId, long diskId, long fileId, CZArchiv& entry) {
  entry.ClearAll();
  entry.m_PatNr = patNr;
  char buf[16];
  // The archive id is right-aligned in five characters; for example, 12 becomes "   12".
  std::snprintf(buf, sizeof buf, "%5d", archivId);
  entry.m_ArchivId = buf;
  entry.m_Referenz = archive::Referenz(archivId, diskId, fileId);
  entry.m_Referenz20 = archive::Referenz20(diskId, fileId);
  entry.m_TypNr = std::to_string(docType);
  // The description is cut to 50 characters for the entry.
  entry.m_Beschreibung = doc.m_Beschreibung.substr(0, 50);
  entry.m_Datum = GetKtDate();
  entry.m_Text1 = doc.m_Text1;
  // The folder is used as Text2 when the document brings none.
  entry.m_Text2 = doc.m_Text2.empty() ? ordner : doc.m_Text2;
  entry.m_Dateiname = FileName(doc.m_Pfad);
  // WriteWithNextLfdNr assigns the next running number, and its status is returned to the caller.
  return archive::WriteWithNextLfdNr(entry);
}

// True when the entry an earlier run wrote is still there, naming the document.
bool EntryStands(const std::string& patNr, const archive::AblageSchritt& s) {
  CZArchiv entry;
  entry.ClearAll();
  entry.m_PatNr = patNr;
  entry.m_LfdNr = archive::LfdNrKey(s.lfdNr);
  // The entry counts only when its running number still exists and its reference matches the ids
  // in the journal. A number reused for another document does not count.
  return entry.GetByK1() == kKtOk && entry.m_Referenz == archive::Referenz(s.archivId, s.diskId, s.fileId);
}

std::string Trimmed(const std::string& lfdNr) {
  // Only leading spaces are stripped: "   42" becomes "42", and all spaces give an empty string.
  size_t b = lfdNr.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : lfdNr.substr(b);
}

}  // namespace

// Each document goes through the journal's states, each written through to
// the disk before the step it allows: "begonnen" before the import,
// "importiert" with the ids before the entry, "eingetragen" after it. What a
// run cut off left is so found by the next: an entered document is only
// reported, an imported one gets its entry, and for one whose import had no
// answer the archive is searched for the document before it is filed anew.
bool CMoxArchiv::AblageDocument(compat::HWND owner, const std::string& patNr, const std::vector<SAblageDocument>& docs,
                                const std::string& folder, int docType, bool silent, const AblageMeldung& report) {
  m_lastError.clear();
  if (!Connected()) return false;
  CZPat pat;
  if (pat.GetByPatNr(patNr) != kKtOk) {
    if (!silent) HaltE(kCaption, "Fehler beim Laden der Patientendaten!");
    return Fail("no patient " + support::AnsiToUtf8(patNr));
  }
  std::string ordner = folder;
  if (!silent) {
    CdiaLogDocType dlg(pat, *this, owner);
    dlg.m_Ordner = folder;
    dlg.m_DocType = docType;
    bool ok = dlg.DoModal() == compat::IDOK;
    // Cancelling keeps the folder and sets docType to -1. The check below then returns false
    // without setting m_lastError.
    ordner = ok ? dlg.m_Ordner : ordner;
    docType = ok ? dlg.m_DocType : -1;
  }
  auto id = host::ExternArchivId();
  // Without an external archive id nothing is filed.
  if (docType < 0 || !id) return false;
  const host::audit::HandOff handOff{"document archive", "archive file", patNr,
                                     host::audit::kIdentity | host::audit::kDocuments};
  // A silent run gets the journal's error message. An interactive run only learns whether
  // RecordHandOff succeeded. Either failure stops before any data is set.
  if (silent) {
    if (auto logged = host::audit::JournalHandOff(handOff); !logged) return Fail(logged.error().message);
  } else if (!host::audit::RecordHandOff(handOff)) {
    return Fail("the audit journal cannot be written");
  }
  if (!LstSetzeDaten(pat, *id)) return false;
  archive::AblageJournal journal;
  if (auto st = journal.Open(); !st) return Fail(st.error().message);
  using Stand = archive::AblageSchritt::Stand;
  // The save helper returns false and puts the journal's error into m_lastError.
  auto save = [&] {
    auto st = journal.Save();
    return st ? true : Fail(st.error().message);
  };
  for (size_t i = 0; i < docs.size(); ++i) {
    const SAblageDocument& doc = docs[i];
    const std::string key = archive::AblageKey(patNr, ordner, docType, doc);
    // Take returns the step an earlier run left for the same patient, folder, type and document.
    // Otherwise a new step is added, and `earlier` stays empty.
    std::optional<size_t> earlier = journal.Take(key);
    const size_t at = earlier ? *earlier : journal.Add(key);
    archive::AblageSchritt& s = journal[at];
    // An entered document whose entry still stands is only reported, marked as coming from an
    // earlier run.
    if (s.stand == Stand::Eingetragen && EntryStands(patNr, s)) {
      if (report) report({i, archive::LfdNrKey(s.lfdNr), archive::Referenz(s.archivId, s.diskId, s.fileId), true});
      continue;
    }
    // Dropping back to Importiert reuses the recorded ids, so only the entry is written again and
    // nothing is imported a second time.
    if (s.stand == Stand::Eingetragen) s.stand = Stand::Importiert;  // its entry is gone: write it again
    if (s.stand == Stand::Begonnen) {
      // These index fields are filled before either the search or the import: 11 is the file kind,
      // 12 the type, 9 the description and 80 the folder. Any failure leaves the step at Begonnen.
      if (!DoFuelleIndexFeld(11, ArchivDateiArt(doc.m_Pfad)) || !DoFuelleIndexFeld(12, ArchivDocTypeText(docType)) ||
          !DoFuelleIndexFeld(9, doc.m_Beschreibung) || !DoFuelleIndexFeld(80, ordner))
        return false;
      // Step `at` is excluded, so only the ids that other steps hold count as claimed.
      auto claimed = [&](int a, long d, long f) { return journal.HoldsDocument(a, d, f, at); };
      // Only a step left by an earlier run is searched for, since its import may have happened
      // without an answer reaching this program.
      if (earlier && FindeUnbekanntes(patNr, pat.GetArchivPatNr(), doc, ordner, claimed, s.archivId, s.diskId, s.fileId)) {
        s.stand = Stand::Importiert;
      } else {
        // Resetting `earlier` makes the report below treat this document as newly filed.
        earlier.reset();
        // The journal is saved at Begonnen before calls 35 and the import. A run cut off after
        // this point therefore searches next time instead of importing twice.
        if (!save() || !m_disp.CallBool(35, {Variant::I4(1)}) ||
            !ImportDocument(doc.m_Pfad, s.diskId, s.fileId, s.archivId))
          return false;
        s.stand = Stand::Importiert;
      }
      if (!save()) return false;
    }
    CZArchiv entry;
    // If the entry fails, the step stays saved as Importiert, so the next run writes only the
    // entry.
    if (WriteAblageEntry(patNr, doc, docType, ordner, s.archivId, s.diskId, s.fileId, entry) != kKtOk) {
      if (!silent) HaltE(kCaption, "Fehler beim Speichern der Archivdaten!");
      return Fail("the archive entry cannot be written: " + entry.LastError());
    }
    s.stand = Stand::Eingetragen;
    // The running number is stored trimmed. EntryStands rebuilds the key with LfdNrKey.
    s.lfdNr = Trimmed(entry.m_LfdNr);
    if (!save()) return false;
    // The last flag is true only when this document finished a step that an earlier run left.
    if (report) report({i, entry.m_LfdNr, entry.m_Referenz, earlier.has_value()});
  }
  // After every document has been handled, the run is dropped from the journal, and the final save
  // decides the result.
  journal.DropRun();
  return save();
}

bool CMoxArchiv::GetOrdner(const CZPat& patient, int archivId, std::set<std::string>& folders) {
  // With no connection or an empty patient number, ok is false and no search (10) is made.
  std::string nr = Connected() ? ArchivSetzeDaten(patient, NurPatNr, archivId) : std::string();
  bool ok = !nr.empty() && m_disp.CallBool(10);
  CXMLArchivIntegrationFile xml;
  if (ok && LeseAuswahl(xml))
    for (const auto& p : xml.GetXMLArchivPatients())
      if (support::Atoi(p.patientID) == support::Atoi(nr)) folders.insert(p.folders.begin(), p.folders.end());
  // Call 2 follows whenever the connection stands, even after a failed search.
  if (Connected()) m_disp.CallBool(2);
  // The result reflects only the search. A failed read of the selection still gives true.
  return ok;
}

bool CMoxArchiv::LoadDocument(const std::string& patNr, const std::string& entryKey, const std::string& outBase,
                              bool asTiff, std::vector<std::string>& files) {
  int archivId = 0;
  long diskId = 0, fileId = 0;
  std::string reference;
  CZPat pat;
  if (pat.GetByPatNr(patNr) != kKtOk) return false;
  // When the entry's reference cannot be parsed, the entry is looked up again by its padded key.
  // Its archive id is then used with -1 for both ids.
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
