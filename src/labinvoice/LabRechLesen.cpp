// Reading an invoice file: a validating SAX parse in which the invoice itself
// is the content handler, driven by the state table s_States.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "compat/PathMap.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "labinvoice/LabRechSchema.h"
#include "moxfremd/LabRechKZBV.h"
#include "support/Atoi.h"
#include "support/CodePage.h"
#include "xml/SaxParser.h"

namespace {

// The namespace of the schema-location attribute; the local name alone is not matched.
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
// Enough to hold the root's start tag of any sensible invoice.
constexpr std::size_t kKopfBytes = 64 * 1024;

// Keeps the first error, with its line and column, as the invoice's error text.
class CLRKErrorHandler : public SAXErrorHandlerImpl {
 public:
  explicit CLRKErrorHandler(CLabRechKZBV* rech) : m_rech(rech) {}
  // A reason already stored is kept, including one from Fehler or the missing-schema text. The
  // message gets "Zeile n Spalte m" in front where the locator knows them, and the parser's code
  // goes back unchanged.
  HRESULT fatalError(const SAXLocator& locator, const std::string& message, HRESULT code) override {
    if (!m_rech->m_ErrorText.empty()) return code;
    std::string text;
    if (locator.line > 0) text += "Zeile " + std::to_string(locator.line) + " ";
    if (locator.column > 0) text += "Spalte " + std::to_string(locator.column) + " ";
    m_rech->m_ErrorText = text + message;
    return code;
  }

 private:
  CLabRechKZBV* m_rech;
};

// Reads the root's xsi:noNamespaceSchemaLocation and stops.
struct SchemaOrtSink : xml::SaxSink {
  std::string ort;
  // Returning false ends the parse at the root's start tag. When the attribute appears more than
  // once, the last value wins.
  bool StartElement(const std::string&, const std::string&, const std::string&,
                    const std::vector<xml::SaxAttribute>& attributes) override {
    for (const auto& a : attributes) {
      if (a.uri == kXsi && a.localName == "noNamespaceSchemaLocation") ort = a.value;
    }
    return false;
  }
};

// The parse result is ignored because the parse is stopped or cut short on purpose. A head without
// a readable root gives an empty location.
std::string SchemaOrt(std::string_view kopf) {
  SchemaOrtSink sink;
  (void)xml::SaxParser().ParseBytes(kopf, sink);
  return sink.ort;
}

// A missing or short file gives fewer bytes, down to an empty string, which then selects the
// built-in schema.
std::string DateiKopf(const std::string& path) {
  std::ifstream in(compat::MapPath(path), std::ios::binary);
  std::string kopf(kKopfBytes, '\0');
  in.read(kopf.data(), static_cast<std::streamsize>(kopf.size()));
  kopf.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return kopf;
}

std::string Fehlt(const char* feld) { return std::string("XML-Feld '") + feld + "' fehlt"; }

}  // namespace

// Used for files in the data store, which are not parsed by URL. A UTF-8 byte-order mark is
// dropped first.
HRESULT CLabRechKZBV::parseDBFile(SAXXMLReader& reader, const std::string& path) {
  std::string bytes;
  if (!LoadBinaryDB(path, bytes)) return E_FAIL;
  // The bytes go to the parser as the file holds them, so that the declared
  // encoding (UTF-8 by the format's rule) is honoured and umlauts survive.
  if (bytes.size() > 2 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return reader.parseBytes(bytes);
}

// Everything is reset first because this object is itself the content handler and would otherwise
// keep the group index and state stack from an earlier call.
bool CLabRechKZBV::FromXMLFile(const std::string& path) {
  CKtTraceScope trace("LabRech", __FILE__, __LINE__, "CLabRechKZBV::FromXMLFile", path);
  m_ErrorText.clear();
  Clear();
  m_CurrentGruppe = -1;
  m_States.clear();

  // Files in the data store come through LoadBinaryDB and have no folder, so no schema beside them
  // is looked for. Other files are read from disk.
  const bool imSpeicher = ContainsMoxDataPath(path);
  std::string kopf;
  std::string ordner;
  if (imSpeicher) {
    if (!LoadBinaryDB(path, kopf)) {
      m_ErrorText = "Datei nicht lesbar: " + path;
      return trace.Return(false);
    }
    kopf.resize(std::min(kopf.size(), kKopfBytes));
  } else {
    kopf = DateiKopf(path);
    ordner = compat::MapPath(path).parent_path().string();
  }
  const std::string schema = labinvoice::SchemaFuer(SchemaOrt(kopf), ordner);

  SAXXMLReader reader;
  reader.putContentHandler(this);
  reader.putFeature("schema-validation", true);
  reader.putFeature("exhaustive-errors", true);
  reader.putFeature("http://xml.org/sax/features/namespaces", true);
  reader.putFeature("http://xml.org/sax/features/namespace-prefixes", true);
  // The handler lives in this stack frame, which is why it is detached from the reader again
  // before returning.
  CLRKErrorHandler errors(this);
  reader.putErrorHandler(&errors);
  HRESULT hr = E_FAIL;
  if (schema.empty() || !reader.AddSchema("", schema)) {
    m_ErrorText = "Schema nicht lesbar: " + schema;
  } else {
    hr = imSpeicher ? parseDBFile(reader, path) : reader.parseURL(path);
  }
  reader.putErrorHandler(nullptr);

  // A missing Rechnung outranks the parse result, and a reason already stored, e.g. from
  // StartRechnung, is kept.
  if (!m_RechnungGesehen) {
    if (m_ErrorText.empty()) m_ErrorText = "XML-Abschnitt 'Rechnung' fehlt";
    return trace.Return(false);
  }
  if (SUCCEEDED(hr)) {
    m_FileName = path;
    return trace.Return(true);
  }
  if (m_ErrorText.empty()) {
    char text[32];
    // Fallback for a failure without a reason; E_FAIL shows as XML-Fehler: 80004005.
    std::snprintf(text, sizeof text, "XML-Fehler: %08X", static_cast<unsigned>(hr));
    m_ErrorText = text;
  }
  return trace.Return(false);
}

// Overwrites any earlier reason and returns E_FAIL, so a callback can return its result directly.
HRESULT CLabRechKZBV::Fehler(std::string text) {
  m_ErrorText = std::move(text);
  return E_FAIL;
}

// The value comes back trimmed. When the attribute is not found, the reason names it, e.g.
// XML-Feld 'Laborname' fehlt.
bool CLabRechKZBV::Muss(const SAXAttributes& attributes, const char* name, std::string& value) {
  if (GetTrimmedValueFromName(attributes, name, value)) return true;
  Fehler(Fehlt(name));
  return false;
}

// The built-in schema allows at most 9 digits, which fits into an int.
bool CLabRechKZBV::MussZahl(const SAXAttributes& attributes, const char* name, int& value) {
  std::string text;
  if (!Muss(attributes, name, text)) return false;
  value = support::Atoi(text);
  return true;
}

// The required attributes are checked in this order and the first missing one is reported. The
// totals are taken as the file states them, not computed.
HRESULT CLabRechKZBV::StartRechnung(const SAXAttributes& a) {
  std::string bereich, netto, mwst, brutto;
  if (!Muss(a, "Laborname", m_Laborname) || !Muss(a, "Herstellungsort", m_Herstellungsort) ||
      !Muss(a, "Abrechnungsbereich", bereich) || !Muss(a, "Laborlieferdatum", m_Laborlieferdatum) ||
      !Muss(a, "Laborrechnungsnummer", m_Laborrechnungsnummer) || !Muss(a, "Auftragsnummer", m_Auftragsnummer) ||
      !Muss(a, "Gesamtbetrag_netto", netto) || !Muss(a, "Mehrwertsteuer_gesamt", mwst) ||
      !Muss(a, "Gesamtbetrag_brutto", brutto)) {
    return E_FAIL;
  }
  // Stars in the order number become dashes.
  std::replace(m_Auftragsnummer.begin(), m_Auftragsnummer.end(), '*', '-');
  GetTrimmedValueFromName(a, "Laborsoftwarehersteller", m_Laborsoftwarehersteller);
  GetTrimmedValueFromName(a, "Laborsoftware", m_Laborsoftware);
  GetTrimmedValueFromName(a, "Laborsoftwareversion", m_Laborsoftwareversion);
  GetTrimmedValueFromName(a, "Labor-ID", m_LaborID);
  const int index = AbrechnungsbereichIndex(bereich);
  // An unknown billing area keeps ABRECHNUNGSBEREICH_KEINER from Clear.
  if (index >= 0) m_Abrechnungsbereich = index;
  if (!m_Laborlieferdatum.empty()) {
    // An empty date is allowed. Otherwise exactly two dashes must go, so 1111-22-33 becomes
    // 11112233, and any other count is a format error.
    const auto striche = std::erase(m_Laborlieferdatum, '-');
    if (striche != 2) return Fehler("Formatfehler Feld 'Laborlieferdatum'");
  }
  m_Gesamtbetrag_netto = support::Atoi(netto);
  m_Mehrwertsteuer_gesamt = support::Atoi(mwst);
  m_Gesamtbetrag_brutto = support::Atoi(brutto);
  // Set last, so a Rechnung that fails above counts as unseen.
  m_RechnungGesehen = true;
  return S_OK;
}

HRESULT CLabRechKZBV::StartMwstGruppe(const SAXAttributes& a) {
  // m_CurrentGruppe starts at -1, so the first group gets index 0. An index at MAX_MWST_GRUPPEN
  // fails before the array is touched.
  if (++m_CurrentGruppe >= MAX_MWST_GRUPPEN) return Fehler("Zu viele MwSt-Gruppen");
  // Pushed only for an index in range, so the closing tag pops it.
  m_States.push_back(STATE_MWSTGRUPPE);
  CLabRechKZBVMWSTGruppe& gruppe = m_MWSTGruppen[static_cast<std::size_t>(m_CurrentGruppe)];
  if (!MussZahl(a, "Zwischensumme_netto", gruppe.m_Zwischensumme_netto) ||
      !MussZahl(a, "Mehrwertsteuersatz", gruppe.m_Mehrwertsteuersatz) ||
      !MussZahl(a, "Mehrwertsteuerbetrag", gruppe.m_Mehrwertsteuerbetrag)) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CLabRechKZBV::StartPosition(const SAXAttributes& a) {
  std::string art, beschreibung;
  int preis = 0, menge = 0;
  if (!Muss(a, "Art", art) || !Muss(a, "Beschreibung", beschreibung) || !MussZahl(a, "Einzelpreis", preis) ||
      !MussZahl(a, "Menge", menge)) {
    return E_FAIL;
  }
  // The position joins the group opened last; startElement has already checked that index.
  auto& positionen = m_MWSTGruppen[static_cast<std::size_t>(m_CurrentGruppe)].m_Positionen;
  CLabRechKZBVPosition& pos = positionen.emplace_back();
  if (!pos.SetArt(art)) return Fehler("Formatfehler Feld 'Art'");
  // Only BEL positions keep a number; for other kinds it stays empty.
  if (pos.m_Art == CLabRechKZBVPosition::ART_BEL) GetTrimmedValueFromName(a, "Nummer", pos.m_Nummer);
  pos.m_Beschreibung = std::move(beschreibung);
  pos.m_Einzelpreis = preis;
  pos.m_Menge = menge;
  return S_OK;
}

HRESULT CLabRechKZBV::startElement(const std::string& namespaceUri, const std::string& localName,
                                   const std::string&, const SAXAttributes& attributes) {
  // Elements in any namespace are skipped.
  if (!namespaceUri.empty()) return S_OK;
  // The top of the state stack shows where an element stands. An element out of place, e.g. a
  // Position directly under Rechnung, is ignored without a push.
  const STATE oben = m_States.empty() ? STATE_UNBEKANNT : m_States.back();
  switch (Str2State(localName)) {
    case STATE_LABORABRECHNUNG:
      // Pushed wherever this element appears.
      m_States.push_back(STATE_LABORABRECHNUNG);
      GetTrimmedValueFromName(attributes, "Version", m_Version);
      return S_OK;
    case STATE_RECHNUNG:
      if (oben != STATE_LABORABRECHNUNG) return S_OK;
      m_States.push_back(STATE_RECHNUNG);
      return StartRechnung(attributes);
    case STATE_MWSTGRUPPE:
      return oben == STATE_RECHNUNG ? StartMwstGruppe(attributes) : S_OK;
    case STATE_POSITION:
      if (oben != STATE_MWSTGRUPPE || m_CurrentGruppe < 0 || m_CurrentGruppe >= MAX_MWST_GRUPPEN) return S_OK;
      m_States.push_back(STATE_POSITION);
      return StartPosition(attributes);
    case STATE_UNBEKANNT:
      break;
  }
  return S_OK;
}

HRESULT CLabRechKZBV::endElement(const std::string& namespaceUri, const std::string& localName,
                                 const std::string& qName) {
  if (!namespaceUri.empty() || m_States.empty()) return S_OK;
  // Pops only when the closing name matches the top state, so ignored or unknown elements leave
  // the stack as it is.
  if (Str2State(localName) == m_States.back()) m_States.pop_back();
  return S_OK;
}
