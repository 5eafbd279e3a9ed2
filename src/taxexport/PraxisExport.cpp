/*
 * Runs the practice's tax-audit export into one folder. It checks the period and prepares the
 * folder, then fills one table at a time: it opens the table's data file, writes its rows and
 * closes it. The order is treatments, then archive, then the lab invoices together with their
 * positions, and patients last. Every row written notes its patient in the shared ExportLauf, and
 * the patient table writes only those patients. Only after every file is closed does it set each
 * table's validity, journal the hand-off and write the DTD and then the index. Aufraeumen removes
 * each file the run noted unless the index was written.
 */
#include "taxexport/PraxisExport.h"

#include <filesystem>

#include "compat/PathMap.h"
#include "taxexport/GDPDUWerte.h"
#include "taxexport/PraxisTabellen.h"
#include "host/audit/HandOff.h"
#include "host/KtDate.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPraxis.h"
#include "support/CodePage.h"

namespace gdpdu {
namespace {

namespace fs = std::filesystem;
using support::Errc;
using support::MakeError;

// The data set of this practice: its tables, in the order of the index.
class CGDPDUPraxis : public CGDPDUDataSet {
 public:
  // Keeps a pointer to the caller's vector, not a copy, so the vector must outlive this data set;
  // in ExportierePraxis it is declared earlier.
  CGDPDUPraxis(const std::string& name, const std::string& ort, const std::string& kommentar,
               std::vector<CGDPDUTable>& tabellen)
      : CGDPDUDataSet(name, ort, kommentar), m_tabellen(&tabellen) {}

 protected:
  // Adds the tables' elements in vector order; the first table that fails stops the loop and lends
  // its error text to the data set.
  bool AddTables(CKtXMLWriter& w) override {
    for (CGDPDUTable& t : *m_tabellen) {
      if (!t.AddXML(w)) {
        m_Error = t.GetError();
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<CGDPDUTable>* m_tabellen;
};

// Opens the host's progress box for the lifetime of the object, so every return from
// ExportierePraxis closes it again.
struct Fortschritt {
  Fortschritt() { MoxOpenProgressBox(kMsgStdCaption, "GDPdU-Export"); }
  ~Fortschritt() { MoxCloseProgressBox(); }
  Fortschritt(const Fortschritt&) = delete;
  Fortschritt& operator=(const Fortschritt&) = delete;
};

// The files this run put into the folder; removed again unless the run
// ends well, so a failed export leaves neither an index nor its files.
class Aufraeumen {
 public:
  void Merke(fs::path datei) { m_dateien.push_back(std::move(datei)); }
  void Fertig() { m_dateien.clear(); }
  // Removes every noted file and ignores failures, since the error_code overload does not throw;
  // after Fertig the list is empty and nothing is removed.
  ~Aufraeumen() {
    std::error_code ec;
    for (const fs::path& d : m_dateien) fs::remove(d, ec);
  }

 private:
  std::vector<fs::path> m_dateien;
};

// Ends the folder with a separator so file names can be appended: "C:\Export" becomes
// "C:\Export\", and "/tmp/x" becomes "/tmp/x/" because a leading '/' selects the native separator.
// An empty string stays empty.
std::string MitTrenner(std::string ordner) {
  if (!ordner.empty() && ordner.back() != '\\' && ordner.back() != '/') ordner += ordner.front() == '/' ? '/' : '\\';
  return ordner;
}

// Dates are compared as strings, which matches their calendar order only because both are eight
// digits: von "20240301" and bis "20240229" are rejected.
support::Status PruefeZeitraum(const ExportAuftrag& a) {
  if ((!a.von.empty() && !IstDatum(a.von)) || (!a.bis.empty() && !IstDatum(a.bis)))
    return MakeError(Errc::InvalidArgument, "a date must be YYYYMMDD");
  if (!a.von.empty() && !a.bis.empty() && a.von > a.bis)
    return MakeError(Errc::InvalidArgument, "the period ends before it begins");
  return {};
}

// The folder exists afterwards and holds no index; an existing folder with
// files only when the caller allows replacing.
support::Status BereiteOrdnerVor(const std::string& ordner, bool ersetzen) {
  if (ContainsMoxDataPath(ordner))
    return MakeError(Errc::InvalidArgument, "the export folder must not lie in the data path: " + support::AnsiToUtf8(ordner));
  const fs::path nativ = compat::MapPath(ordner);
  std::error_code ec;
  if (fs::exists(nativ, ec)) {
    if (!fs::is_directory(nativ, ec)) return MakeError(Errc::InvalidArgument, "not a folder: " + nativ.string());
    if (!fs::is_empty(nativ, ec) && !ersetzen)
      return MakeError(Errc::Conflict, "folder is not empty: " + nativ.string() + " (--force replaces an earlier export)");
  } else if (!fs::create_directories(nativ, ec) || ec) {
    return MakeError(Errc::Io, "cannot make " + nativ.string() + ": " + ec.message(), ec.value());
  }
  // An earlier index is removed before any file is written, so the folder never holds an index
  // beside files this run is rewriting or may remove again.
  const fs::path index = compat::MapPath(ordner + kGDPDUIndexFile);
  if (fs::exists(index, ec) && !fs::remove(index, ec))
    return MakeError(Errc::Io, "cannot remove the earlier " + index.string() + ": " + ec.message(), ec.value());
  return {};
}

// Leaves name and ort unchanged when the practice record is missing, and leaves ort unchanged when
// its address is missing.
void Lieferant(std::string& name, std::string& ort) {
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  praxis.m_PraxisId = dbPraxisId;
  if (praxis.GetByK1() != kKtOk) return;
  name = praxis.m_Bezeichnung;
  CZAdr adr(dbDatabaseRO);
  adr.ClearAll();
  adr.m_AdrNr = praxis.m_AdrNr;
  if (adr.GetByK1() == kKtOk) ort = adr.m_Ort;
}

// Messages from tables and the run are CP1252 and are converted to UTF-8 for the result.
support::Error Fehler(const std::string& text) { return MakeError(Errc::Io, support::AnsiToUtf8(text)); }

}  // namespace

support::Result<ExportErgebnis> ExportierePraxis(const ExportAuftrag& auftrag) {
  if (auto st = PruefeZeitraum(auftrag); !st) return st.error();
  if (auftrag.ordner.empty()) return MakeError(Errc::InvalidArgument, "no export folder");
  const std::string ordner = MitTrenner(auftrag.ordner);
  if (auto st = BereiteOrdnerVor(ordner, auftrag.ersetzen); !st) return st.error();

  // Declared before the tables: a table still open when the run fails is
  // closed by its destructor, and only then are the run's files removed.
  Aufraeumen aufraeumen;
  std::vector<CGDPDUTable> tabellen;
  tabellen.push_back(PatientenTabelle());
  tabellen.push_back(BehandlungenTabelle());
  tabellen.push_back(LaborrechnungenTabelle());
  tabellen.push_back(LaborpositionenTabelle());
  tabellen.push_back(ArchivTabelle());
  // The references are taken only after the last push_back, because a later push_back could
  // reallocate the vector and leave them dangling.
  CGDPDUTable &patienten = tabellen[0], &behandlungen = tabellen[1], &rechnungen = tabellen[2],
              &positionen = tabellen[3], &archiv = tabellen[4];

  Fortschritt fortschritt;
  ExportLauf lauf;
  lauf.von = auftrag.von;
  lauf.bis = auftrag.bis.empty() ? GetKtDate() : auftrag.bis;
  // Called after each written row, so the text changes at rows 1000, 2000 and so on, never at
  // zero.
  lauf.zeile = [](const CGDPDUTable& t) {
    if (t.GetRowCount() % 1000 == 0) MoxSetProgressBoxText(t.GetName() + ": " + std::to_string(t.GetRowCount()));
  };
  long schritt = 0;
  // One step per table; each of the five tables passes through schliesse exactly once.
  const long schritte = 5;
  auto oeffne = [&](CGDPDUTable& t) {
    MoxSetProgressBoxText(t.GetName());
    if (!t.Open(ordner)) return false;
    // The final name is noted even though the file appears under it only at Close, so the
    // destructor removes it whenever the run fails after this point.
    aufraeumen.Merke(compat::MapPath(ordner + t.GetURL()));
    return true;
  };
  auto schliesse = [&](CGDPDUTable& t) {
    MoxUpdateProgressBox2(++schritt, schritte);
    return t.Close();
  };
  // Patients last: they are the ones the other tables' rows refer to.
  const std::pair<CGDPDUTable*, bool (*)(CGDPDUTable&, ExportLauf&)> einzeln[] = {
      {&behandlungen, SchreibeBehandlungen}, {&archiv, SchreibeArchiv}};
  for (const auto& [t, schreibe] : einzeln) {
    if (!oeffne(*t)) return Fehler(t->GetError());
    if (!schreibe(*t, lauf)) return Fehler(lauf.fehler);
    if (!schliesse(*t)) return Fehler(t->GetError());
  }
  // Both lab tables are open together because SchreibeLabor writes an invoice and its positions in
  // one pass. If rechnungen is open, the failure was in positionen, whose error is reported.
  if (!oeffne(rechnungen) || !oeffne(positionen)) return Fehler(rechnungen.IsOpen() ? positionen.GetError() : rechnungen.GetError());
  if (!SchreibeLabor(rechnungen, positionen, lauf)) return Fehler(lauf.fehler);
  if (!schliesse(rechnungen)) return Fehler(rechnungen.GetError());
  if (!schliesse(positionen)) return Fehler(positionen.GetError());
  // Patients come last because lauf.patienten must already hold every number the other tables
  // wrote.
  if (!oeffne(patienten)) return Fehler(patienten.GetError());
  if (!SchreibePatienten(patienten, lauf)) return Fehler(lauf.fehler);
  if (!schliesse(patienten)) return Fehler(patienten.GetError());

  // Without a start the period begins with the earliest row written.
  const std::string von = !lauf.von.empty() ? lauf.von : !lauf.fruehestesDatum.empty() ? lauf.fruehestesDatum : lauf.bis;
  // Example: without von and with the earliest written date "20190105", every table is valid from
  // "20190105" to bis; if no valid date was written, the period begins on bis.
  for (CGDPDUTable& t : tabellen) t.SetValidity(von, lauf.bis);
  // Journalled before the index makes the folder an export: without an entry
  // the run fails and its files are removed.
  auto journalled = host::audit::JournalHandOff({"tax audit (GDPdU)", "gdpdu export", host::audit::kManyPatients,
                                                 host::audit::kIdentity | host::audit::kAddress | host::audit::kFindings |
                                                     host::audit::kBilling,
                                                 static_cast<std::int64_t>(patienten.GetRowCount())});
  // A failed journal entry returns here; aufraeumen then removes the data files, and no index has
  // been written yet.
  if (!journalled) return journalled.error();
  std::string name, ort;
  Lieferant(name, ort);
  CGDPDUPraxis dataSet(name, ort, "Zeitraum " + Db2Date(von) + " bis " + Db2Date(lauf.bis), tabellen);
  MoxSetProgressBoxText(kGDPDUIndexFile);
  // The DTD is noted only after it was copied, so a failure of the index removes it along with the
  // data files.
  if (!dataSet.CopyDTD(ordner)) return Fehler(dataSet.GetError() + " (moxfremd init installiert die DTD)");
  aufraeumen.Merke(compat::MapPath(ordner + kGDPDUDTDFile));
  if (!dataSet.WriteIndexXML(ordner)) return Fehler(dataSet.GetError());
  // From here on, the files stay in the folder.
  aufraeumen.Fertig();

  ExportErgebnis ergebnis;
  // The result lists the tables in vector order, which differs from the order they were written.
  for (const CGDPDUTable& t : tabellen)
    ergebnis.tabellen.push_back(ExportTabelle{t.GetName(), t.GetURL(), t.GetRowCount()});
  for (const std::string& w : lauf.warnungen) {
    MOX_TRACE(1, "GDPdU", "%s", w.c_str());
    ergebnis.warnungen.push_back(support::AnsiToUtf8(w));
  }
  return ergebnis;
}

}  // namespace gdpdu
