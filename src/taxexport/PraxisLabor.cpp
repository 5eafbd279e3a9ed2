// Lab invoices of the practice: every invoice filed under the order folders
// (data path "LabRechKZBV\<patient>\<plan>\<order>\I\" for invoices received
// from a laboratory, "...\M\" for the practice's own), read and checked by
// the lab invoice reader. An invoice that cannot be read stops the export:
// a tax export must not leave out a document silently.
#include <vector>

#include "taxexport/GDPDUWerte.h"
#include "taxexport/PraxisTabellen.h"
#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "labinvoice/LabRechRechnen.h"
#include "moxfremd/LabRechKZBV.h"
#include "support/CodePage.h"

namespace gdpdu {
namespace {

// One invoice file found under the root, with the four folder names that lie between the root and
// the file.
struct Rechnungsdatei {
  std::string pfad;  // full Windows path
  std::string teile[4];  // patient, plan, order, "I" or "M"
};

// The storage folder is accepted in either case.
bool IstAblage(const std::string& name) { return name == "I" || name == "M" || name == "i" || name == "m"; }

// Files at depth five below the order root whose fourth folder is I or M.
bool SammleDateien(const std::string& ordner, std::vector<std::string>& teile,
                   std::vector<Rechnungsdatei>& dateien, std::string& fehler) {
  // If a folder cannot be listed, the whole walk stops, and the message names that folder.
  auto eintraege = host::dbfiles::List(ordner, "*");
  if (!eintraege) {
    fehler = "Laborrechnungen: Ordner nicht gelesen: " + ordner + " (" + support::Utf8ToAnsi(eintraege.error().message) + ")";
    return false;
  }
  for (const auto& e : *eintraege) {
    if (e.folder && teile.size() < 4) {
      teile.push_back(e.name);
      const bool ok = SammleDateien(ordner + e.name + "\\", teile, dateien, fehler);
      teile.pop_back();
      // Passes the first failure upward; fehler is already set by the call that failed.
      if (!ok) return false;
    } else if (!e.folder && teile.size() == 4 && IstAblage(teile[3])) {
      dateien.push_back(Rechnungsdatei{ordner + e.name, {teile[0], teile[1], teile[2], teile[3]}});
    }
  }
  return true;
}

}  // namespace

// The column order must match the values SchreibeLabor writes for each invoice.
CGDPDUTable LaborrechnungenTabelle() {
  CGDPDUTable t("laborrechnungen.txt", "Laborrechnungen", "Abgelegte Laborrechnungen");
  t.AddField("Datei", GDPDU_TEXT, "Abgelegte Datei unter dem Datenpfad", 0, true);
  t.AddField("Herkunft", GDPDU_TEXT, "Fremdlabor oder Praxislabor");
  t.AddField("PatNr", GDPDU_TEXT, "Patientennummer");
  t.AddField("PlanNr", GDPDU_TEXT, "Laufende Plannummer");
  t.AddField("AuftragNr", GDPDU_TEXT, "Laborauftragsnummer");
  t.AddField("Auftragsnummer", GDPDU_TEXT, "Auftragsnummer der Rechnung");
  t.AddField("Laborname", GDPDU_TEXT);
  t.AddField("LaborID", GDPDU_TEXT);
  t.AddField("Rechnungsnummer", GDPDU_TEXT, "Laborrechnungsnummer");
  t.AddField("Lieferdatum", GDPDU_DATUM, "Laborlieferdatum");
  t.AddField("Netto", GDPDU_BETRAG, "Gesamtbetrag netto");
  t.AddField("MwSt", GDPDU_BETRAG, "Mehrwertsteuer gesamt");
  t.AddField("Brutto", GDPDU_BETRAG, "Gesamtbetrag brutto");
  return t;
}

// Datei and PosNr together form the key. PosNr counts from 1 across all VAT groups of one invoice.
CGDPDUTable LaborpositionenTabelle() {
  CGDPDUTable t("laborpositionen.txt", "Laborpositionen", "Positionen der Laborrechnungen");
  t.AddField("Datei", GDPDU_TEXT, "Abgelegte Datei der Rechnung", 0, true);
  t.AddField("PosNr", GDPDU_ZAHL, "Position in der Rechnung", 0, true);
  t.AddField("MwStSatz", GDPDU_BETRAG, "Mehrwertsteuersatz in Prozent");
  t.AddField("Art", GDPDU_TEXT, "BEL, NBL, EDM, MAT oder RBT");
  t.AddField("Nummer", GDPDU_TEXT, "BEL-Nummer");
  t.AddField("Beschreibung", GDPDU_TEXT);
  t.AddField("Einzelpreis", GDPDU_BETRAG);
  t.AddField("Menge", GDPDU_ZAHL);
  t.AddField("Mengeneinheit", GDPDU_TEXT, "St\xFC" "ck oder 1/1000 St\xFC" "ck");
  t.AddField("Betrag", GDPDU_BETRAG, "Betrag netto");
  return t;
}

// Collects every file first, then reads each one in turn. An unreadable invoice ends the export,
// and an invoice whose delivery date lies outside the period is skipped.
bool SchreibeLabor(CGDPDUTable& rechnungen, CGDPDUTable& positionen, ExportLauf& lauf) {
  const std::string wurzel = GetMoxDataPath() + "LabRechKZBV\\";
  std::vector<Rechnungsdatei> dateien;
  std::vector<std::string> teile;
  if (!SammleDateien(wurzel, teile, dateien, lauf.fehler)) return false;
  for (const Rechnungsdatei& d : dateien) {
    CLabRechKZBV r;
    if (!r.FromXMLFile(d.pfad)) return lauf.Fehler("Laborrechnung " + d.pfad + ": " + r.m_ErrorText);
    if (!lauf.ImZeitraum(r.m_Laborlieferdatum)) continue;
    // The root begins with the data path, so cutting its length leaves the path below it, e.g.
    // "LabRechKZBV\123\2\45\I\r.xml".
    const std::string datei = d.pfad.substr(GetMoxDataPath().size());
    const bool praxis = d.teile[3] == "M" || d.teile[3] == "m";
    // Passing the patient number makes the patient table include this patient later; the position
    // rows pass none.
    if (!lauf.Zeile(rechnungen, d.teile[0],
                    {datei, praxis ? "Praxislabor" : "Fremdlabor", d.teile[0], d.teile[1], d.teile[2],
                     r.m_Auftragsnummer, r.m_Laborname, r.m_LaborID, r.m_Laborrechnungsnummer,
                     lauf.Datum("Laborrechnungen", d.teile[0], "Lieferdatum", r.m_Laborlieferdatum),
                     Betrag(r.m_Gesamtbetrag_netto), Betrag(r.m_Mehrwertsteuer_gesamt),
                     Betrag(r.m_Gesamtbetrag_brutto)}))
      return false;
    const bool immer1000 = r.Immer1000();
    long posNr = 0;
    for (const auto& gruppe : r.m_MWSTGruppen) {
      for (const auto& pos : gruppe.m_Positionen) {
        int betrag = 0;
        // The amount is computed per position with the invoice's immer1000 flag; if it cannot be
        // represented, the export stops and names the file.
        if (!labinvoice::PositionBetrag(pos, immer1000, betrag))
          return lauf.Fehler("Laborrechnung " + d.pfad + ": Betrag einer Position nicht darstellbar");
        const bool anzahl = labinvoice::MengeIstAnzahl(pos, immer1000);
        if (!lauf.Zeile(positionen, {},
                        {datei, std::to_string(++posNr), Betrag(std::int64_t{gruppe.m_Mehrwertsteuersatz} * 10),
                         pos.Art(), pos.m_Nummer, pos.m_Beschreibung, Betrag(pos.m_Einzelpreis),
                         std::to_string(pos.m_Menge), anzahl ? "St\xFC" "ck" : "1/1000 St\xFC" "ck", Betrag(betrag)}))
          return false;
      }
    }
  }
  return true;
}

}  // namespace gdpdu
