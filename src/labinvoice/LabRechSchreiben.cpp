// Writing an invoice in the format it is read in.
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "host/xml/CKtXMLWriter.h"
#include "labinvoice/LabRechSchema.h"
#include "moxfremd/LabRechKZBV.h"

namespace {

// "YYYYMMDD" -> "YYYY-MM-DD"; anything else as stored.
std::string MitStrichen(const std::string& datum) {
  // Only the length is checked, so any 8-character text gets a dash after its fourth and sixth
  // character; a value that is already dashed (10 characters) or empty passes through unchanged.
  if (datum.size() != 8) return datum;
  return datum.substr(0, 4) + "-" + datum.substr(4, 2) + "-" + datum.substr(6, 2);
}

}  // namespace

bool CLabRechKZBV::ToXMLFile(const std::string& path) {
  // Every exit below goes through trace.Return, so the trace records the result on each path.
  CKtTraceScope trace("LabRech", __FILE__, __LINE__, "CLabRechKZBV::ToXMLFile", path);
  using std::to_string;
  CKtXMLWriter w;
  // Each step is called first and then combined with ok, so a failed step never skips the later
  // ones: every element is still started and ended in order, and only the check after EndDocument
  // decides.
  bool ok = w.StartDocument(xml::Encoding::Utf8, true);
  ok = w.StartElement("Laborabrechnung",
                       {{"xsi:noNamespaceSchemaLocation", labinvoice::kSchemaName},
                        {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                        {"Version", m_Version}}) && ok;
  ok = w.StartElement("Rechnung",
                       {{"Laborsoftwarehersteller", m_Laborsoftwarehersteller},
                        {"Laborsoftware", m_Laborsoftware},
                        {"Laborsoftwareversion", m_Laborsoftwareversion},
                        {"Laborname", m_Laborname},
                        {"Labor-ID", m_LaborID},
                        {"Herstellungsort", m_Herstellungsort},
                        {"Abrechnungsbereich", AbrechnungsbereichKuerzel()},
                        {"Laborlieferdatum", MitStrichen(m_Laborlieferdatum)},
                        {"Laborrechnungsnummer", m_Laborrechnungsnummer},
                        {"Auftragsnummer", m_Auftragsnummer},
                        {"Gesamtbetrag_netto", to_string(m_Gesamtbetrag_netto)},
                        {"Mehrwertsteuer_gesamt", to_string(m_Mehrwertsteuer_gesamt)},
                        {"Gesamtbetrag_brutto", to_string(m_Gesamtbetrag_brutto)}}) && ok;
  // A VAT group without positions is left out entirely, so no empty MWST-Gruppe element is
  // written.
  for (const CLabRechKZBVMWSTGruppe& gruppe : m_MWSTGruppen) {
    if (!gruppe.HasPositions()) continue;
    ok = w.StartElement("MWST-Gruppe",
                         {{"Zwischensumme_netto", to_string(gruppe.m_Zwischensumme_netto)},
                          {"Mehrwertsteuersatz", to_string(gruppe.m_Mehrwertsteuersatz)},
                          {"Mehrwertsteuerbetrag", to_string(gruppe.m_Mehrwertsteuerbetrag)}}) && ok;
    for (const CLabRechKZBVPosition& pos : gruppe.m_Positionen) {
      xml::Attributes attrs{{"Art", pos.Art()}};
      // Only positions of art ART_BEL carry a Nummer, placed between Art and Beschreibung; other
      // positions have four attributes.
      if (pos.m_Art == CLabRechKZBVPosition::ART_BEL) attrs.emplace_back("Nummer", pos.m_Nummer);
      attrs.emplace_back("Beschreibung", pos.m_Beschreibung);
      attrs.emplace_back("Einzelpreis", to_string(pos.m_Einzelpreis));
      attrs.emplace_back("Menge", to_string(pos.m_Menge));
      ok = w.SimpleElement("Position", attrs) && ok;
    }
    // Closes the MWST-Gruppe opened above; the next two calls close Rechnung and then
    // Laborabrechnung, in reverse order of opening.
    ok = w.EndElement() && ok;
  }
  ok = w.EndElement() && ok;
  ok = w.EndElement() && ok;
  ok = w.EndDocument() && ok;
  // When the writer failed, nothing is saved and m_FileName keeps its old value.
  if (!ok) return trace.Return(false);

  // Paths inside the data path are saved through the database file store with the writer's bytes;
  // any other path is written by the writer itself.
  const bool gespeichert = ContainsMoxDataPath(path) ? SaveTextFileDB(path, w.Bytes()) : w.Write(path);
  if (!gespeichert) return trace.Return(false);
  // The remembered file name changes only after a successful save.
  m_FileName = path;
  return trace.Return(true);
}
