// CPatTransfer: filling from the practice records, the findings text and the
// plan items as text.
#include "moxfremd/PatTransfer.h"

#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPraxis.h"
#include "support/Atoi.h"

namespace {

// An empty or all-blank text gives npos, and npos + 1 wraps to 0, so the whole text is erased.
std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A country other than Germany goes in front of the zip code ("A-1010").
std::string ZipCode(const std::string& country, const std::string& zip) {
  // Example: country "A " and zip "1010" give "A-1010". A blank country or "D" returns the zip
  // untouched, without trimming it.
  const std::string land = TrimRight(country);
  if (land.empty() || land == "D") return zip;
  return TrimRight(land + "-" + zip);
}

// The practice is found in two steps: the mandant by dbMdId, then the practice by the mandant's
// PraxisId. If either lookup fails, none of the three fields is set.
void FillPractice(CPatTransfer& t) {
  CZMandant mandant(dbDatabaseRO);
  mandant.ClearAll();
  mandant.m_MdId = dbMdId;
  if (mandant.GetByK1() != kKtOk) return;
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  praxis.m_PraxisId = mandant.m_PraxisId;
  if (praxis.GetByK1() != kKtOk) return;
  t.kzvgebiet = praxis.m_KZV;
  t.kzvabrnr = mandant.m_AbrNr;
  t.pvsmdid = dbMdId;
}

}  // namespace

// Returns false, leaving every member as it was, when the read-only database is closed or the
// patient is not found. Once the patient is read, a failed practice lookup still returns true.
bool CPatTransfer::FillPat(const std::string& patNr) {
  CZPatAdr pat(dbDatabaseRO);
  if (!dbDatabaseRO.IsOpen() || pat.GetByPatNr(patNr) != kKtOk) return false;
  firstname = pat.m_Vorname;
  lastname = pat.m_Name;
  street = pat.m_Strasse;
  zipcode = ZipCode(pat.m_Land, pat.m_PLZ);
  city = pat.m_Ort;
  dateofbirth = pat.m_GebDatum;
  salutation = pat.m_Anrede;
  sex = pat.m_Geschlecht;
  title = pat.m_Titel;
  pvspatnr = pat.m_PatNr;
  nameaffix = pat.m_NamensZusatz;
  FillPractice(*this);
  return true;
}

// The text is cut or padded with blanks to exactly 32 codes, so a short findings text still yields
// both jaws. The first 16 codes are the upper jaw, the next 16 the lower.
void CPatTransfer::FillBefund(const std::string& befund) {
  std::string codes = befund.substr(0, 32);
  codes.resize(32, ' ');
  plandata.m_Head.m_BefundOK = MakeBefund(codes.substr(0, 16));
  plandata.m_Head.m_BefundUK = MakeBefund(codes.substr(16, 16));
}

// Each code is followed by two blanks, with x turned into f and p into k, and trailing blanks are
// trimmed. Example: codes "x p" then 13 blanks give "f     k".
std::string CPatTransfer::MakeBefund(const std::string& codes) {
  std::string out;
  for (size_t i = 0; i < 16; ++i) {
    char c = i < codes.size() ? codes[i] : ' ';
    if (c == 'x') c = 'f';
    else if (c == 'p') c = 'k';
    out += c;
    out += "  ";
  }
  return TrimRight(out);
}

// Items are joined as "KEY,TEXT" separated by ';', in the container's iteration order. Example:
// {3:"a", 7:"b"} gives "3,a;7,b".
std::string OvPlanToText(const OvPlanItems& items) {
  std::string out;
  for (const auto& [key, text] : items) {
    if (!out.empty()) out += ';';
    out += std::to_string(key) + "," + text;
  }
  return out;
}

// The loop runs while from <= size, so the part after the last ';' is read too; empty parts are
// skipped. Only the first comma splits, so "3,a;;7,b,c" gives {3:"a", 7:"b,c"}. A part without a
// comma gets an empty text, and a repeated key keeps its last text.
OvPlanItems OvPlanFromText(const std::string& text) {
  OvPlanItems items;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(from, end - from);
    if (!part.empty()) {
      const size_t comma = part.find(',');
      items[support::Atoi(part.substr(0, comma))] = comma == std::string::npos ? "" : part.substr(comma + 1);
    }
    from = end + 1;
  }
  return items;
}
