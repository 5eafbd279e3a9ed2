/*
 * Derives values from the stored address text: phone numbers cut down to digits, the trimmed
 * e-mail and full names in three forms. It also builds the CZAdr table description once, with
 * AdrNr as the first key.
 */
#include "host/records/ZAdr.h"

#include <cctype>

namespace {

// Only spaces are trimmed, not tabs or other white space.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void AppendWord(std::string& out, const std::string& word) {
  std::string w = Trim(word);
  if (w.empty()) return;
  if (!out.empty()) out += ' ';
  out += w;
}

}  // namespace

std::string SAdrFields::NormalizeRufNummer(const std::string& number) {
  std::string out;
  for (char c : number) {
    // Example: "+49 (0)30/123-45 abends" becomes "+4903012345". A "+" after a digit is not a
    // separator and cuts the number.
    if (std::isdigit(static_cast<unsigned char>(c))) out += c;
    else if (c == '+' && out.empty()) out += c;
    else if (c == ' ' || c == '/' || c == '-' || c == '(' || c == ')' || c == '.') continue;
    else break;
  }
  // Input giving nothing but a leading "+" yields an empty number.
  return out == "+" ? std::string() : out;
}

std::string SAdrFields::GetRufNummer(int which) const {
  switch (which) {
    case 0: return NormalizeRufNummer(m_TelPrivat);
    case 1: return NormalizeRufNummer(m_TelGeschaeft);
    case 2: return NormalizeRufNummer(m_TelMobil);
    case 3: return NormalizeRufNummer(m_Fax);
    default: return {};
  }
}

std::string SAdrFields::GetEMail() const { return Trim(m_EMail); }

std::string SAdrFields::MakeFullName(int form) const {
  std::string out;
  switch (form) {
    case 1: {
      AppendWord(out, m_Name);
      AppendWord(out, m_NamensVorsatz);
      std::string first = Trim(m_Vorname);
      // If surname and prefix are both empty, the first name stands alone without a leading comma.
      if (!first.empty()) out += out.empty() ? first : ", " + first;
      break;
    }
    case 2:
      AppendWord(out, m_Anrede);
      // Form 2 prepends the salutation, then continues with form 0's parts; any form number other
      // than 1 or 2 is treated as form 0.
      [[fallthrough]];
    default:
      AppendWord(out, m_Titel);
      AppendWord(out, m_Vorname);
      AppendWord(out, m_NamensVorsatz);
      AppendWord(out, m_Name);
      break;
  }
  return out;
}

const KtTable& CZAdr::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "adr";
    t.fields = {
      KT_TEXT(CZAdr, AdrNr, 0)};
    AddAdrFields<CZAdr>(t.fields, 0);
    // The first key, AdrNr alone, is the one export orders by and import matches for replacement.
    t.keys = {{"AdrNr"}, {"Name", "Vorname"}, {"PLZ", "Name"}, {"GebDatum"}};
    return t;
  }();
  return table;
}

CZAdr::CZAdr(CKtDatabase& db) : CKtRSet(db, Description()) {}
