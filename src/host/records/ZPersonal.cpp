/*
 * Table layouts for dated practitioner versions, for staff, and for staff joined with their
 * address, plus lookups that choose a practitioner version. GetByPatNr reads the patient through
 * CZPat on the same database. It then asks GetValid for the version valid today, and if that fails
 * it falls back to a key read on the practitioner id.
 */
#include "host/records/ZPersonal.h"

#include "host/records/ZPat.h"
#include "support/Clock.h"

const KtTable& CZLeb::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "leb";
    t.fields = {
      KT_TEXT(CZLeb, LebId, 0),
      KT_TEXT(CZLeb, GueltigAb, 0),
      KT_TEXT(CZLeb, PersNr, 0),
      KT_TEXT(CZLeb, MdIdK, 0),
      KT_TEXT(CZLeb, MdIdP, 0),
      KT_TEXT(CZLeb, ZANr, 0),
      KT_TEXT(CZLeb, LANR, 0),
      KT_TEXT(CZLeb, Aktiv, 0),
      KT_TEXT(CZLeb, Fachgebiet, 0)};
    t.keys = {{"LebId", "GueltigAb"}, {"PersNr"}, {"ZANr"}};
    return t;
  }();
  return table;
}

CZLeb::CZLeb(CKtDatabase& db) : CKtRSet(db, Description()) {}

int CZLeb::GetValid(const std::string& lebId, const std::string& date) {
  ClearAll();
  return Select("m.LebId = ? AND m.GueltigAb <= ?", {lebId, date}, 1, true);
}

int CZLeb::GetByPatNr(const std::string& patNr) {
  CZPat pat(Database());
  // A non-zero status from the patient read is returned as is; here only zero counts as success.
  if (int st = pat.GetByPatNr(patNr)) return st;
  // A patient whose practitioner id is empty or all blank has nothing to look up.
  if (pat.m_LebId.find_first_not_of(' ') == std::string::npos) return kKtNotFound;
  if (GetValid(pat.m_LebId, support::Now().DateText()) == kKtOk) return kKtOk;
  // When no version is valid today, for example when all of them start later, the record is
  // cleared and read again by LebId alone on the first key.
  ClearAll();
  m_LebId = pat.m_LebId;
  return GetByK1(kKtLeading);
}

std::string CZLeb::GetLANR() const {
  std::string out;
  // Only blanks are dropped, inner ones too: " 12 345 " gives "12345". Tabs and other whitespace
  // stay.
  for (char c : m_LANR)
    if (c != ' ') out += c;
  return out;
}

const KtTable& CZPersonal::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "personal";
    AddPersonalFields<CZPersonal>(t.fields, 0);
    t.keys = {{"PersNr"}, {"Mnemo"}, {"Benutzer"}};
    return t;
  }();
  return table;
}

CZPersonal::CZPersonal(CKtDatabase& db) : CKtRSet(db, Description()) {}

const KtTable& CZPersonalAdr::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "personal";
    AddPersonalFields<CZPersonalAdr>(t.fields, 0);
    AddAdrFields<CZPersonalAdr>(t.fields, 1);
    t.joinTable = "adr";
    t.joinColumn = "AdrNr";
    t.link = "AdrNr";
    t.keys = {{"PersNr"}, {"Name", "Vorname"}};
    return t;
  }();
  return table;
}

CZPersonalAdr::CZPersonalAdr(CKtDatabase& db) : CKtRSet(db, Description()) {}
