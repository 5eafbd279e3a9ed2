// Patients, treatment entries and archive entries from the practice database.
// Record sets are read forward only, one row at a time, so memory does not
// grow with the practice.
#include "taxexport/PraxisTabellen.h"

#include "taxexport/GDPDUWerte.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZArchiv.h"
#include "host/records/ZBehandlung.h"
#include "host/records/ZPat.h"
#include "support/CodePage.h"
#include "support/LineEscape.h"

namespace gdpdu {

// Bounds are compared as strings; an empty von means no lower bound. An empty date sorts before
// any bis and so passes, but only a valid date can become fruehestesDatum. Example: with von
// empty, bis "20241231" and datum "", the row is kept and the earliest date does not change.
bool ExportLauf::ImZeitraum(const std::string& datum) {
  if ((!von.empty() && datum < von) || datum > bis) return false;
  if (IstDatum(datum) && (fruehestesDatum.empty() || datum < fruehestesDatum)) fruehestesDatum = datum;
  return true;
}

std::string_view ExportLauf::Datum(std::string_view tabelle, const std::string& patNr, std::string_view spalte,
                                   const std::string& wert) {
  // Returns a view of the caller's string, so the row must be written while that string lives. A
  // value that is not a date becomes empty plus one warning, and the row still passes the column
  // check in WriteValues.
  if (wert.empty() || IstDatum(wert)) return wert;
  warnungen.push_back(std::string(tabelle) + ", Patient " + support::EscapeLineField(patNr) + ": " +
                      std::string(spalte) + " \"" + support::EscapeLineField(wert) +
                      "\" ist kein Datum (JJJJMMTT), leer exportiert");
  return {};
}

// The patient is noted only after the row was written, and the progress callback runs last, so it
// sees the new row count.
bool ExportLauf::Zeile(CGDPDUTable& tabelle, const std::string& patNr, std::initializer_list<std::string_view> werte) {
  if (!tabelle.WriteLine(werte)) return Fehler(tabelle.GetError());
  if (!patNr.empty()) patienten.insert(patNr);
  if (zeile) zeile(tabelle);
  return true;
}

// Always returns false, so callers can return its result directly.
bool ExportLauf::Fehler(std::string text) {
  fehler = std::move(text);
  return false;
}

namespace {

bool Lesefehler(ExportLauf& lauf, const char* tabelle, const CKtRSet& rs) {
  return lauf.Fehler(std::string(tabelle) + ": Datenbank nicht gelesen (" + support::Utf8ToAnsi(rs.LastError()) + ")");
}

// Walks every record of `rs` in key-1 order; `zeile` returns false to stop.
template <class R, class F>
bool JederSatz(R& rs, const char* tabelle, ExportLauf& lauf, F zeile) {
  // Reads forward only and in key-1 order. GetAll positions on the first record, and NotFound for
  // an empty set or EndOfFile after the last record are normal ends; any other status is reported
  // as a read error.
  rs.SetForwardOnly(true);
  rs.SetKey(1);
  int st = rs.GetAll();
  for (; st == kKtOk; st = rs.Next()) {
    // A row that stops the walk has already set lauf.fehler through Zeile, so no read error is
    // added.
    if (!zeile()) return false;
  }
  if (st != kKtNotFound && st != kKtEndOfFile) return Lesefehler(lauf, tabelle, rs);
  return true;
}

}  // namespace

// The column order must match the values in SchreibePatienten.
CGDPDUTable PatientenTabelle() {
  CGDPDUTable t("patienten.txt", "Patienten", "Patienten der exportierten Buchungen");
  t.AddField("PatNr", GDPDU_TEXT, "Patientennummer", 0, true);
  t.AddField("Name", GDPDU_TEXT);
  t.AddField("Vorname", GDPDU_TEXT);
  t.AddField("Geburtsdatum", GDPDU_DATUM);
  t.AddField("Strasse", GDPDU_TEXT, "Stra\xDF" "e und Hausnummer");
  t.AddField("PLZ", GDPDU_TEXT, "Postleitzahl");
  t.AddField("Ort", GDPDU_TEXT);
  t.AddField("Aufnahme", GDPDU_DATUM, "Aufnahmedatum");
  t.AddField("Mandant", GDPDU_TEXT, "Abrechnender Mandant");
  return t;
}

// The column order must match the values in SchreibeBehandlungen, including the currency after the
// amount.
CGDPDUTable BehandlungenTabelle() {
  CGDPDUTable t("behandlungen.txt", "Behandlungen", "Erfasste Leistungen");
  t.AddField("PatNr", GDPDU_TEXT, "Patientennummer", 0, true);
  t.AddField("Datum", GDPDU_DATUM, "Behandlungsdatum", 0, true);
  t.AddField("LfdNr", GDPDU_TEXT, "Laufende Nummer am Tag", 0, true);
  t.AddField("Zahn", GDPDU_TEXT);
  t.AddField("Leistung", GDPDU_TEXT, "Geb\xFChrennummer");
  t.AddField("Anzahl", GDPDU_ZAHL);
  t.AddField("Behandler", GDPDU_TEXT, "Behandler-Id");
  t.AddField("Text", GDPDU_TEXT, "Leistungstext");
  t.AddField("Betrag", GDPDU_BETRAG);
  t.AddField("Waehrung", GDPDU_TEXT, "W\xE4hrung des Betrags (EUR, DM)");
  return t;
}

// The column order must match the values in SchreibeArchiv.
CGDPDUTable ArchivTabelle() {
  CGDPDUTable t("archiv.txt", "Archiv", "Archivierte Dokumente");
  t.AddField("PatNr", GDPDU_TEXT, "Patientennummer", 0, true);
  t.AddField("LfdNr", GDPDU_TEXT, "Laufende Nummer", 0, true);
  t.AddField("Datum", GDPDU_DATUM, "Archivierungsdatum");
  t.AddField("ArchivId", GDPDU_TEXT, "Archiv-Id");
  t.AddField("Referenz", GDPDU_TEXT, "Dokumentverweis im Archiv");
  t.AddField("TypNr", GDPDU_TEXT, "Dokumenttyp");
  t.AddField("Beschreibung", GDPDU_TEXT);
  t.AddField("Dateiname", GDPDU_TEXT);
  t.AddField("Text1", GDPDU_TEXT);
  t.AddField("Text2", GDPDU_TEXT);
  return t;
}

bool SchreibeBehandlungen(CGDPDUTable& t, ExportLauf& lauf) {
  CZBeh beh(dbDatabaseRO);
  return JederSatz(beh, "Behandlungen", lauf, [&] {
    if (!lauf.ImZeitraum(beh.m_Datum)) return true;
    // The amount is written from cents through Betrag, and its currency comes from the stored
    // value's own flag.
    return lauf.Zeile(t, beh.m_PatNr,
                      {beh.m_PatNr, lauf.Datum("Behandlungen", beh.m_PatNr, "Datum", beh.m_Datum), beh.m_LfdNr,
                       beh.m_Zahn, beh.m_Leistung, std::to_string(beh.m_Anzahl), beh.m_LebId, beh.m_Text,
                       Betrag(beh.m_Betrag.Cents()), beh.m_Betrag.IsEuro() ? "EUR" : "DM"});
  });
}

bool SchreibeArchiv(CGDPDUTable& t, ExportLauf& lauf) {
  CZArchiv a(dbDatabaseRO);
  return JederSatz(a, "Archiv", lauf, [&] {
    if (!lauf.ImZeitraum(a.m_Datum)) return true;
    return lauf.Zeile(t, a.m_PatNr,
                      {a.m_PatNr, a.m_LfdNr, lauf.Datum("Archiv", a.m_PatNr, "Datum", a.m_Datum), a.m_ArchivId,
                       a.m_Referenz, a.m_TypNr, a.m_Beschreibung, a.m_Dateiname, a.m_Text1, a.m_Text2});
  });
}

bool SchreibePatienten(CGDPDUTable& t, ExportLauf& lauf) {
  CZPatAdr p(dbDatabaseRO);
  return JederSatz(p, "Patienten", lauf, [&] {
    // Skips every patient whom no row of the other tables noted.
    if (!lauf.patienten.contains(p.m_PatNr)) return true;
    // Already among the patients: no need to note the number again.
    return lauf.Zeile(t, {},
                      {p.m_PatNr, p.m_Name, p.m_Vorname,
                       lauf.Datum("Patienten", p.m_PatNr, "Geburtsdatum", p.m_GebDatum), p.m_Strasse, p.m_PLZ,
                       p.m_Ort, lauf.Datum("Patienten", p.m_PatNr, "Aufnahme", p.m_Aufnahme), p.m_MdId});
  });
}

}  // namespace gdpdu
