// CMoxArchiv: the patient's index fields and the searches built on them.
#include <array>

#include "host/KtDate.h"
#include "host/MsgBox.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/MoxArchiv.h"
#include "moxfremd/VddsMedia.h"
#include "support/CodePage.h"

using compat::Variant;

namespace {

// An empty number returns false before adr is cleared, so adr keeps what it held; otherwise adr is
// cleared, keyed by the number and read, and only a kKtOk read counts as found.
bool ReadAdr(const std::string& adrNr, CZAdr& adr) {
  if (adrNr.empty()) return false;
  adr.ClearAll();
  adr.m_AdrNr = adrNr;
  return adr.GetByK1() == kKtOk;
}

// Maps the lowercase codes m, f and d to M, W and D; any other code, upper case included, gives an
// empty string, which DoFuelleIndexFeld skips instead of sending.
std::string GenderField(const std::string& g) {
  if (g == "m") return "M";
  if (g == "f") return "W";
  if (g == "d") return "D";
  return {};
}

// Maps "1", "3" and "5" to M, F and R; any other status gives an empty string, so no status field
// reaches the archive.
std::string StatusField(const std::string& s) {
  if (s == "1") return "M";
  if (s == "3") return "F";
  if (s == "5") return "R";
  return {};
}

}  // namespace

// Indexes a 32-entry text table by document type and converts the text with support::Ansi, e.g. 7
// gives "Foto" and 0 the empty text.
std::string ArchivDocTypeText(int type) {
  static const std::array<const char*, 32> kTypes = {
      "", "Kleinröntgen", "Bissflügel", "Panoramaschichtaufnahme (PSA)", "Fernröntgenseitenaufnahme (FRS)", "Status",
      "Video", "Foto", "Intraorales Bild", "Videobild", "Formular (AU,Rezept,Überweisung)", "Gutachten", "Rechnung",
      "Schriftverkehr Patient", "Kostenplan", "Eigenlabor", "Fremdlabor", "Materialbeleg", "Modellfoto", "PA-Röntgen",
      "Handröntgen", "Analyseergebnis", "Durchzeichnung", "Sonstige", "Unbekannt", "Eigenlabor-Rechnung (Privat)",
      "Eigenlabor-Rechnung (Kasse)", "Fremdlabor-Rechnung (Privat)", "Fremdlabor-Rechnung (Kasse)", "FR frontal",
      "Kiefergelenkaufnahme", "Kranio"};
  // A negative type, or 32 and above, returns empty before indexing, so the table is never read
  // out of bounds.
  if (type < 0 || type >= static_cast<int>(kTypes.size())) return {};
  return support::Ansi(kTypes[static_cast<size_t>(type)]);
}

// The field number is narrowed to 16 bits and sent with the value to dispatch member 5; the
// skipped empty case returns true, so callers chaining with && go on past blank fields.
bool CMoxArchiv::DoFuelleIndexFeld(int field, const std::string& value) {
  if (value.empty()) return true;  // an empty value is not sent
  return m_disp.CallBool(5, {Variant::I2(static_cast<std::int16_t>(field)), Variant::Bstr(value)});
}

// Three 16-bit out-arguments come back from member 15 and are joined with dots, e.g. 4, 14 and 0
// give "4.14.0"; without a connection or on a failed call the text is empty.
std::string CMoxArchiv::ProgrammVersion() {
  std::vector<Variant> args{Variant::I2(0).Out(), Variant::I2(0).Out(), Variant::I2(0).Out()};
  if (!Connected() || !m_disp.CallBool(15, args)) return {};
  return args[0].AsString() + "." + args[1].AsString() + "." + args[2].AsString();
}

// Selects the archive with member 8 and then fills fields in levels: the archive patient number
// always, name and birth date from MitName on, the rest from Alles on, and finally field 13. It
// returns that number only when every call succeeded; a patient whose archive number is empty also
// gets an empty result, which callers read as failure.
std::string CMoxArchiv::ArchivSetzeDaten(const CZPat& patient, RechercheTyp typ, int archivId) {
  if (!Connected() || !m_disp.CallBool(8, {Variant::I2(static_cast<std::int16_t>(archivId))})) return {};
  const std::string& nr = patient.GetArchivPatNr();
  bool ok = DoFuelleIndexFeld(3, nr);
  CZAdr adr;
  bool haveAdr = ReadAdr(patient.m_AdrNr, adr);
  // Both level tests use the enum order of RechercheTyp; without an address record the name fields
  // are skipped and the call can still succeed.
  if (typ >= MitName && haveAdr)
    ok = ok && DoFuelleIndexFeld(4, adr.m_Name) && DoFuelleIndexFeld(5, adr.m_Vorname) &&
         DoFuelleIndexFeld(8, Db2Date(adr.m_GebDatum));
  if (typ >= Alles && haveAdr) {
    const std::pair<int, std::string> fields[] = {
        {7, adr.m_Strasse}, {50, GenderField(adr.m_Geschlecht)}, {51, adr.m_Titel}, {52, adr.m_NamensVorsatz},
        {53, adr.m_NamensZusatz}, {55, adr.m_PLZ}, {57, adr.m_Ort}, {58, adr.m_Land}, {61, adr.m_Anrede},
        {63, adr.GetRufNummer(0)}, {64, adr.GetRufNummer(1)}, {65, adr.GetRufNummer(2)}, {67, adr.GetRufNummer(3)},
        {69, adr.GetEMail()}};
    // Each field short-circuits on ok, so after the first failed call no later field is sent.
    for (const auto& [field, value] : fields) ok = ok && DoFuelleIndexFeld(field, value);
    CZAdr employer;
    // The employer's name and town are sent only when an employer address number exists and is
    // found; a missing employer does not fail the call.
    if (ReadAdr(patient.m_ArbgAdrNr, employer))
      ok = ok && DoFuelleIndexFeld(54, employer.m_Name) && DoFuelleIndexFeld(56, employer.m_Ort);
    CZVDesc vdesc;
    // Insurance fields are sent only when FindMatching succeeds for the patient number; otherwise
    // they are left out without failing.
    if (vdesc.FindMatching(patient.m_PatNr, {}, 0) == kKtOk)
      ok = ok && DoFuelleIndexFeld(75, vdesc.m_KasName) && DoFuelleIndexFeld(76, vdesc.m_VersNr) &&
           DoFuelleIndexFeld(78, StatusField(vdesc.m_VStatus));
  }
  // Field 13 goes last and only when every earlier field was accepted.
  ok = ok && DoFuelleIndexFeld(13, "N");
  return ok ? nr : std::string();
}

// Always fills at the MitName level, then sends each extra pair in order and stops at the first
// rejected one.
bool CMoxArchiv::LstSetzeDaten(const CZPat& patient, int archivId, const ArchivFeldListe& extra) {
  if (ArchivSetzeDaten(patient, MitName, archivId).empty()) return false;
  // The cockpit's screen layout does not exist here: the archive keeps its own window.
  for (const auto& [field, value] : extra)
    if (!DoFuelleIndexFeld(field, value)) return false;
  return true;
}

// Needs archive version 4.12 or later and an external archive id; member 75 runs only after the
// full Alles data set was accepted.
bool CMoxArchiv::TransferMasterData(const CZPat& patient) {
  if (!ArchivVersionAtLeast(ProgrammVersion(), "4.12")) return false;
  auto id = host::ExternArchivId();
  return id && !ArchivSetzeDaten(patient, Alles, *id).empty() && m_disp.CallBool(75);
}

// Property 61 is set to true before the patient data; each step short-circuits, so Recherche runs
// only when all before it succeeded.
bool CMoxArchiv::ShowArchivXray(const CZPat& patient, const ArchivFeldListe& extra) {
  auto id = host::ExternArchivId();
  return id && Connected() && m_disp.PutBool(61, true) && LstSetzeDaten(patient, *id, extra) && Recherche();
}

// Two gates, each with its own message box: the version must be at least 4.14 and member 76 must
// return true; after that it follows ShowArchivXray but ends with member 80 instead of Recherche.
bool CMoxArchiv::ShowArchivXray2(const CZPat& patient, const ArchivFeldListe& extra) {
  if (!Connected()) return false;
  if (!ArchivVersionAtLeast(ProgrammVersion(), "4.14")) {
    Halt(kMsgStdCaption, support::Ansi("Es wird mindestens KELTO ARVELON Version 4.14 benötigt!"));
    return false;
  }
  if (!m_disp.CallBool(76)) {
    Halt(kMsgStdCaption, support::Ansi("Es wird mindestens KELTO ARVELON WEB 2.6 benötigt!"));
    return false;
  }
  auto id = host::ExternArchivId();
  return id && m_disp.PutBool(61, true) && LstSetzeDaten(patient, *id, extra) && m_disp.CallBool(80);
}

// With the VDDS media archive installed and a known entry whose reference has no '/', the picture
// is shown there and true is returned whatever ShowPicture does. Otherwise the patient data is
// set, property 61 is put to false and member 57 is called; then member 10 runs, or one member
// with the three ids: 4 for the older methods, 86 with the archive patient number added for the
// newer ones.
bool CMoxArchiv::LstRecherche(const std::string& patNr, const std::string& entryKey, const CZPat& patient,
                              const std::string& selector, const ArchivFeldListe& extra) {
  int archivId = 0;
  long diskId = 0, fileId = 0;
  std::string reference;
  bool known = ArchivGetId(patNr, entryKey, archivId, diskId, fileId, reference);
  if (m_vdds && m_vdds->IsArchivInstalled() && known && reference.find('/') == std::string::npos) {
    // 64 bytes hold three unsigned numbers of up to ten digits plus two slashes, e.g. 3, 120 and 2
    // give "00003/120/2".
    char picture[64];
    std::snprintf(picture, sizeof picture, "%05u/%u/%u", static_cast<unsigned>(archivId), static_cast<unsigned>(diskId),
                  static_cast<unsigned>(fileId));
    m_vdds->ShowPicture(nullptr, picture);
    return true;
  }
  auto id = host::ExternArchivId();
  if (!id || !Connected() || !LstSetzeDaten(patient, *id, extra) || !m_disp.PutBool(61, false) ||
      !m_disp.CallBool(57, {Variant::Bstr("Mox-Archiv")}))
    return false;
  // The selector is only tested for being empty; its text is never passed on.
  if (selector.empty() || !known) return m_disp.CallBool(10);
  std::vector<Variant> args{Variant::I2(static_cast<std::int16_t>(archivId)), Variant::I4(diskId), Variant::I4(fileId)};
  if (!UseNewMethods()) return m_disp.CallBool(4, args);
  args.push_back(Variant::Bstr(patient.GetArchivPatNr()));
  return m_disp.CallBool(86, args);
}

// The result is cleared first, so every failure returns it empty. True means the search and the
// selection wait ran; entries are copied from m_bvs only when something was chosen and
// HoleEintraegeXML succeeded.
bool CMoxArchiv::SuchArchiv(const CZPat& patient, std::vector<CBVSData>& result) {
  result.clear();
  std::string file = GetXMLIntegrationFile(true);
  short count = 0;
  auto id = host::ExternArchivId();
  if (!id || !LstSetzeDaten(patient, *id) || !Recherche() || !WaitAuswahl(file, count))
    return false;
  if (count > 0 && HoleEintraegeXML(file, patient.m_PatNr, patient.GetArchivPatNr(), {}, true)) result = m_bvs;
  return true;
}
