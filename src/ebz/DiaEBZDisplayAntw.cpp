// An insurer's answer shown field by field.
#include "host/KtText.h"
#include "moxfremd/DiaEBZ.h"

namespace {

// The enumerators index both m_fields and FieldNames() in the same order, so a new field needs its
// name at the same position in both; kFestkosten is 11, the last of the twelve names.
enum FieldIndex { kAntragsnummer, kAntKz, kErlaeuterung, kDatum, kEnde, kZeZu, kKfoZu, kHaerte, kKfoAnspruch,
             kGrundangabe, kKennzeichen, kFestkosten };

}  // namespace

// The control names in FieldIndex order: OnInitDialog attaches m_fields[i] under name i, and Field
// finds a box by the position of its name.
const std::array<const char*, 12>& CDiaEBZDisplayAntw::FieldNames() {
  static const std::array<const char*, 12> kNames = {"ANTRAGSNUMMER", "ANTKZ",       "ERLAEUTERUNG", "DATUM",
                                                     "ENDE",          "ZEZU",        "KFOZU",        "HAERTE",
                                                     "KFOANSPRUCH",   "GRUNDANGABE", "KENNZEICHEN",  "FESTKOSTEN"};
  return kNames;
}

CDiaEBZDisplayAntw::CDiaEBZDisplayAntw(const std::string& answerFile, compat::HWND parent)
    : CWPFMoxDialog("moxfremd/DiaEBZDisplayAntw", parent), m_file(answerFile) {}

// Compares the name against each position in turn and returns that position's text box; a name
// outside the list, such as "FESTGRID", yields null.
const CWPFTextBox* CDiaEBZDisplayAntw::Field(const std::string& name) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (name == FieldNames()[i]) return &m_fields[i];
  return nullptr;
}

bool CDiaEBZDisplayAntw::OnInitDialog() {
  // Each text box is attached under its position's name and made read-only before any content is
  // set.
  for (size_t i = 0; i < m_fields.size(); ++i) {
    Attach(m_fields[i], FieldNames()[i]);
    m_fields[i].SetReadOnly(true);
  }
  Attach(m_festGrid, "FESTGRID");
  Attach(m_success, "SUCESS");
  Attach(m_error, "ERROR");
  m_festGrid.SetColumns({"Befund", "Zahn", "Anzahl"});
  // Both result marks start hidden, so a missing or unreadable answer shows neither.
  m_success.ShowWindow(false);
  m_error.ShowWindow(false);
  CEplanAntrag reader;
  // An empty file name counts as unread without calling the reader, and any reader result other
  // than 0 counts as a failure; either way the dialog still opens, with empty fields and a default
  // answer.
  m_read = !m_file.empty() && reader.ReadEBZAntwort(m_file, m_antwort) == 0;
  if (!m_read) {
    m_antwort = CEBZAntwort{};
    return true;
  }
  const CEBZAntwort& a = m_antwort;
  // Only the first character decides: "1" is approved, "2" is missing insurance, and anything
  // else, including empty, is rejected; the success mark shows only for "1", and the error mark
  // for every other value, "2" included.
  const std::string kz = a.m_sAntwortkennzeichen.substr(0, 1);
  m_fields[kAntragsnummer].SetWindowText(a.m_sAntragsnummer);
  m_fields[kAntKz].SetWindowText(kz == "1" ? "Genehmigt" : kz == "2" ? "Fehlende Versicherung" : "Abgelehnt");
  m_success.ShowWindow(kz == "1");
  m_error.ShowWindow(kz != "1");
  m_fields[kErlaeuterung].SetWindowText(a.m_sErlaeuterung);
  m_fields[kDatum].SetWindowText(a.m_sDatumEntscheidung);
  m_fields[kEnde].SetWindowText(a.m_sEndedatum);
  m_fields[kZeZu].SetWindowText(a.m_sZuschusshoehe);
  m_fields[kKfoZu].SetWindowText(a.m_sZuschussKFO);
  m_fields[kHaerte].SetWindowText(a.m_sHaertefall);
  m_fields[kKfoAnspruch].SetWindowText(a.m_sAnspruchsbeginn);
  m_fields[kGrundangabe].SetWindowText(a.m_sBegruendungstext);
  std::string codes;
  // Joins the reason codes with ", ", so {"A","B","C"} gives "A, B, C"; an empty list leaves the
  // field empty.
  for (const auto& code : a.m_Begruendungen) codes += (codes.empty() ? "" : ", ") + code;
  m_fields[kKennzeichen].SetWindowText(codes);
  m_fields[kFestkosten].SetWindowText(a.m_sSummeFestzuschuesse);
  for (const auto& befund : a.m_Befunde) m_festGrid.AddRow(befund);
  // An orthodontic answer ("KFO") hides the denture fields and the grid, a denture answer ("ZER")
  // hides the two orthodontic fields, and any other kind keeps everything visible.
  if (a.m_sArt == "KFO") KillZeEntrys();
  else if (a.m_sArt == "ZER") KillKfoEntrys();
  return true;
}

void CDiaEBZDisplayAntw::KillZeEntrys() {
  for (FieldIndex f : {kZeZu, kHaerte, kFestkosten}) m_fields[f].ShowWindow(false);
  m_festGrid.ShowWindow(false);
}

void CDiaEBZDisplayAntw::KillKfoEntrys() {
  for (FieldIndex f : {kKfoZu, kKfoAnspruch}) m_fields[f].ShowWindow(false);
}
