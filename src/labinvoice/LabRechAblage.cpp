// Order folders, received invoices and the file masks of this practice.
#include "host/Trace.h"
#include "labinvoice/LabRechAblage.h"

#include <algorithm>
#include <filesystem>

#include "compat/PathMap.h"
#include "host/KtFiles.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZBehandlung.h"
#include "host/records/ZPools.h"
#include "host/records/ZPraxis.h"
#include "labinvoice/LabRechPraefix.h"
#include "moxfremd/LabRechKZBV.h"
#include "support/CodePage.h"

namespace fs = std::filesystem;

namespace {

// A part of an order folder must be one plain name: it comes from outside
// (an invoice's order number, a caller's arguments).
bool IstName(const std::string& teil) {
  // Rejects an empty string, "." and "..", and any text with a backslash, slash or colon. For
  // example, "12/3" or "C:x" cannot become a folder level.
  return !teil.empty() && teil != "." && teil != ".." &&
         teil.find_first_of("\\/:") == std::string::npos;
}

// Removes every blank, not only those at the ends: "  0" becomes "0".
std::string OhneBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

std::string CLabRechKZBV::Auftragsordner(const std::string& patNr, const std::string& lfdPlan,
                                         const std::string& lfdNr) {
  const std::string p = OhneBlanks(patNr), l = OhneBlanks(lfdPlan), a = OhneBlanks(lfdNr);
  if (!IstName(p) || !IstName(l) || !IstName(a)) return {};
  return GetMoxDataPath() + "LabRechKZBV\\" + p + "\\" + l + "\\" + a + "\\";
}

std::string CLabRechKZBV::GetFirstDBFile(const std::string& folder) {
  // Folders inside the Mox data path are listed through the dbfiles store, and the first entry
  // that is not a folder is taken in the listing's own order. Any other folder is read from disk.
  if (ContainsMoxDataPath(folder)) {
    auto eintraege = host::dbfiles::List(folder, "*");
    if (!eintraege) return {};
    for (const auto& e : *eintraege) {
      if (!e.folder) return folder + e.name;
    }
    return {};
  }
  std::vector<std::string> namen;
  std::error_code ec;
  // A directory error ends the loop without a report; the names gathered up to then still count.
  for (fs::directory_iterator it(compat::MapPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) namen.push_back(support::Utf8ToAnsi(it->path().filename().string()));
  }
  if (namen.empty()) return {};
  // On disk, the file with the smallest ANSI name by plain string comparison is chosen.
  return folder + *std::min_element(namen.begin(), namen.end());
}

// Mode 0 looks in "I" and then in "M", mode 1 only in "I", and mode 2 only in "M". Any other mode,
// or an order folder that cannot be built, gives an empty string.
std::string CLabRechKZBV::FindFile(const std::string& patNr, const std::string& lfdPlan,
                                   const std::string& lfdNr, int mode) {
  const std::string ordner = Auftragsordner(patNr, lfdPlan, lfdNr);
  if (ordner.empty()) return {};
  std::string datei;
  if (mode == 0 || mode == 1) datei = GetFirstDBFile(ordner + "I\\");
  if (datei.empty() && (mode == 0 || mode == 2)) datei = GetFirstDBFile(ordner + "M\\");
  return datei;
}

std::string CLabRechKZBV::CreateAuftragspfad(const std::string& patNr, const std::string& lfdPlan,
                                             const std::string& lfdNr, bool bVomLabor) {
  // Both the order number from the practice records and a valid folder are needed. The file is
  // named after the order number, so a plan without a number gets no path.
  const std::string nummer = GetAuftragsnummer(patNr, lfdPlan, lfdNr);
  const std::string ordner = Auftragsordner(patNr, lfdPlan, lfdNr);
  if (nummer.empty() || ordner.empty()) return {};
  // "I" holds files from the laboratory and "M" the practice's own. A directory is created only on
  // disk; paths in the Mox data path are left to the dbfiles store.
  const std::string pfad = ordner + (bVomLabor ? "I\\" : "M\\");
  if (!ContainsMoxDataPath(pfad)) {
    std::error_code ec;
    fs::create_directories(compat::MapPath(pfad), ec);
  }
  return pfad + nummer + ".XML";
}

bool labinvoice::ImportiereDatei(const std::string& fileName, const std::string& path, int& nMwSt,
                                 std::string& grund) {
  // CLabRechKZBV's protected members are the filing's own tools.
  struct Rech : CLabRechKZBV {
    using CLabRechKZBV::IsAuslandOhneMwSt;
  };
  Rech rech;
  // On a parse failure the parser's own error text becomes the reason.
  if (!rech.FromXMLFile(path)) {
    grund = rech.m_ErrorText;
    return false;
  }
  std::string o1, o2, o3, o4, patNr, planArt, lfdPlan, lfdNr, pruef;
  // Only patient, plan and order fields of the invoice's number are used here. The invoice is
  // filed under the order that its own number names, not under anything the caller passes.
  if (!CLabRechKZBV::TestAuftragsnummer(rech.m_Auftragsnummer, o1, o2, o3, o4, patNr, planArt,
                                        lfdPlan, lfdNr, pruef)) {
    grund = support::Ansi("Auftragsnummer ungültig: ") + rech.m_Auftragsnummer;
    return false;
  }
  // Only the file name part of `fileName` is kept, and it must be a plain name too.
  const std::string name = CPath(fileName).GetFileName();
  const std::string ordner = CLabRechKZBV::Auftragsordner(patNr, lfdPlan, lfdNr);
  if (ordner.empty() || !IstName(name)) {
    grund = support::Ansi("Ablageort ungültig: ") + fileName;
    return false;
  }
  const std::string ziel = ordner + "I\\" + name;

  // nMwSt 0 never adds VAT and 1 adds it without asking. Any other value asks once and replaces
  // nMwSt with the answer, so later calls sharing the same variable are not asked again.
  if (nMwSt != 0 && rech.IsAuslandOhneMwSt()) {
    // The rate passed to SetMwSt depends on what CZGO::UStKeyHack gives for key "7" at the
    // laboratory's delivery date.
    const int satz = CZGO::UStKeyHack("7", rech.m_Laborlieferdatum) == "7" ? 70 : 50;
    if (nMwSt != 1) {
      const bool ja = SollIch(6, support::Ansi(
                                     "Mox hat festgestellt, dass mindestens eine XML-Datei keine "
                                     "MwSt enthält.\nFalls Sie mit einem ausländischen Labor "
                                     "zusammenarbeiten, kann Mox\njetzt die aktuell gültige MwSt "
                                     "berechnen.")) == kMsgYes;
      nMwSt = ja ? 1 : 0;
    }
    if (nMwSt == 1) {
      rech.SetMwSt(satz);
      // With VAT added, the invoice is written from the changed object, not copied byte for byte.
      if (!rech.ToXMLFile(ziel)) {
        grund = "Datei nicht gespeichert: " + ziel;
        return false;
      }
      return true;
    }
  }
  bool ok = false;
  // A source in the Mox data path is read from the store and written back as text. A source on
  // disk is handed to SaveFileDB.
  if (ContainsMoxDataPath(path)) {
    std::string bytes;
    ok = LoadBinaryDB(path, bytes) && SaveTextFileDB(ziel, bytes);
  } else {
    ok = SaveFileDB(path, ziel);
  }
  if (!ok) grund = "Datei nicht gespeichert: " + ziel + " (" + support::Utf8ToAnsi(GetLastDBFileError()) + ")";
  return ok;
}

bool CLabRechKZBV::DoImportFile(const std::string& fileName, const std::string& path,
                                std::string& accepted, std::string& rejected,
                                std::string& /*unused*/, int& nMwSt) {
  CKtTraceScope trace("LabRech", __FILE__, __LINE__, "CLabRechKZBV::DoImportFile", fileName);
  std::string grund;
  // The reason is dropped here; the file name is appended after a newline to `accepted` or
  // `rejected`, so both strings grow over a run.
  const bool ok = labinvoice::ImportiereDatei(fileName, path, nMwSt, grund);
  (ok ? accepted : rejected) += "\n" + fileName;
  return trace.Return(ok);
}

void CLabRechKZBV::AddAMD(std::vector<std::string>& masks, const std::string& mask, bool bKompakt) {
  masks.push_back(mask);
  // Compact masks and masks shorter than two characters stay alone. For the others, a first pair
  // "06" also yields "09", "33" and "34", and each of those also yields "06". Example:
  // "06-123-*.XML" adds "09-123-*.XML", "33-123-*.XML" and "34-123-*.XML".
  if (bKompakt || mask.size() < 2) return;
  const std::string rest = mask.substr(2);
  const std::string kopf = mask.substr(0, 2);
  if (kopf == "06") {
    for (const char* k : {"09", "33", "34"}) masks.push_back(k + rest);
  } else if (kopf == "09" || kopf == "33" || kopf == "34") {
    masks.push_back("06" + rest);
  }
}

void CLabRechKZBV::GetAMDs(std::vector<std::string>& masks) {
  auto paar = [&masks](const std::string& lang, const std::string& kompakt) {
    if (!lang.empty()) AddAMD(masks, lang + "*.XML", false);
    if (!kompakt.empty()) AddAMD(masks, kompakt + "*.XML", true);
  };
  CZMandant mandant(dbDatabaseRO);
  if (mandant.GetAll() == kKtOk) {
    do {
      // With an empty dbPraxisId, every mandant counts. The continue jumps to the while condition,
      // so Next() still advances.
      if (!dbPraxisId.empty() && mandant.m_PraxisId != dbPraxisId) continue;
      paar(AuftragsnummerMandant(mandant.m_MdId, false, false),
           AuftragsnummerMandant(mandant.m_MdId, false, true));
    } while (mandant.Next() == kKtOk);
  }
  // Further prefixes a practice used before (another association or billing
  // number): "stmpl<mandant>" = A followed by B.
  CZParPool pool(dbDatabaseRO);
  if (pool.GetByTeilKuerzel("stmpl") == kKtOk) {
    do {
      // The mandant id is the two characters after "stmpl", trimmed: key "stmpl01" gives "01".
      const std::string mdId = Trim(pool.m_Kuerzel.substr(std::min<std::size_t>(5, pool.m_Kuerzel.size()), 2));
      const std::string wert = Trim(pool.m_Wert);
      // Values shorter than three characters are skipped. Otherwise the first two characters
      // become A and the rest B: "0612345" gives "06" and "12345".
      if (wert.size() < 3) continue;
      CZMandantAdr adr(dbDatabaseRO);
      adr.ClearAll();
      adr.m_MdId = mdId;
      // Without an address record the postcode is empty, so the compact prefix gets blanks there
      // that Praefix turns into zeros.
      const std::string plz = adr.GetByK1() == kKtOk ? adr.m_PLZ : std::string();
      const std::string a = wert.substr(0, 2), b = wert.substr(2);
      paar(labinvoice::Praefix(a, b, plz, mdId, false, false),
           labinvoice::Praefix(a, b, plz, mdId, false, true));
    } while (pool.Next() == kKtOk);
  }
}
