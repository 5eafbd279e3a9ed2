/*
 * Table layouts and lookups for patients: the plain pat table, the same table joined with adr on
 * AdrNr, and per-kind patient texts. The shared field lists come from AddPatFields and
 * AddAdrFields. The address fields are added with part 1 when the table is joined.
 */
#include "host/records/ZPat.h"

const KtTable& CZPat::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "pat";
    AddPatFields<CZPat>(t.fields, 0);
    t.keys = {{"PatNr"}, {"ArchivPatNr"}, {"PId"}, {"AdrNr"}};
    return t;
  }();
  return table;
}

CZPat::CZPat(CKtDatabase& db) : CKtRSet(db, Description()) {}

int CZPat::GetByPatNr(const std::string& patNr) {
  ClearAll();
  m_PatNr = patNr;
  return GetByK1(kKtExact);
}

int CZPat::GetByArchivPatNr(const std::string& archivPatNr) {
  // A number that is empty or all blank returns kKtNotFound before any read, so it never matches
  // patients whose archive number is blank.
  if (archivPatNr.find_first_not_of(' ') == std::string::npos) return kKtNotFound;
  ClearAll();
  m_ArchivPatNr = archivPatNr;
  return GetByK2(kKtExact);
}

int CZPat::GetWithQuilonDaten() { return Select("m.QuilonUID <> ''", {}, 1, false); }

const KtTable& CZPatAdr::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "pat";
    AddPatFields<CZPatAdr>(t.fields, 0);
    AddAdrFields<CZPatAdr>(t.fields, 1);
    t.joinTable = "adr";
    t.joinColumn = "AdrNr";
    t.link = "AdrNr";
    // The joined layout's second key uses Name and Vorname from the address fields, where CZPat's
    // second key is ArchivPatNr.
    t.keys = {{"PatNr"}, {"Name", "Vorname"}, {"ArchivPatNr"}};
    return t;
  }();
  return table;
}

CZPatAdr::CZPatAdr(CKtDatabase& db) : CKtRSet(db, Description()) {}

int CZPatAdr::GetByPatNr(const std::string& patNr) {
  ClearAll();
  m_PatNr = patNr;
  return GetByK1(kKtExact);
}

const KtTable& CZPatInfo::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "patinfo";
    t.fields = {
      KT_TEXT(CZPatInfo, PatNr, 0),
      KT_TEXT(CZPatInfo, InfoArt, 0),
      KT_TEXT(CZPatInfo, Text, 0)};
    t.keys = {{"PatNr", "InfoArt"}};
    return t;
  }();
  return table;
}

CZPatInfo::CZPatInfo(CKtDatabase& db) : CKtRSet(db, Description()) {}
