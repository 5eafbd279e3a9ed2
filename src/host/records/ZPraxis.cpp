/*
 * Table layouts for practice, mandant (alone and joined with its address), system and bank
 * records. The file also moves the platform's six values between a value list and six fixed
 * fields. The practice and system records share the ReadQuilon and WriteQuilon helpers, which walk
 * the fields in the order the caller lists them. Each SetQuilonDaten fills the fields and then
 * calls Rewrite on the current record.
 */
#include "host/records/ZPraxis.h"

#include <initializer_list>

namespace {

// The platform's six values ("QUILONDATEN") live in six fields of the
// practice record, or of the system record when kept system-wide.
bool ReadQuilon(std::vector<std::string>& values, std::initializer_list<const std::string*> fields) {
  // The list is cleared first, so it ends up with exactly one entry per field, even when fields
  // are empty.
  values.clear();
  bool any = false;
  for (const std::string* f : fields) {
    values.push_back(*f);
    // The result is true once any field is non-empty. When all are empty it returns false, but the
    // list still holds one empty string per field.
    any = any || !f->empty();
  }
  return any;
}

void WriteQuilon(const std::vector<std::string>& values, std::initializer_list<std::string*> fields) {
  size_t i = 0;
  for (std::string* f : fields) {
    *f = i < values.size() ? values[i] : std::string();
    ++i;
  }
}

}  // namespace

const KtTable& CZPraxis::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "praxis";
    t.fields = {
      KT_TEXT(CZPraxis, PraxisId, 0),
      KT_TEXT(CZPraxis, AdrNr, 0),
      KT_TEXT(CZPraxis, Bezeichnung, 0),
      KT_TEXT(CZPraxis, KZV, 0),
      KT_TEXT(CZPraxis, KZVAbrNr, 0),
      KT_TEXT(CZPraxis, BSNR, 0),
      KT_TEXT(CZPraxis, ExternPraxisId, 0),
      KT_TEXT(CZPraxis, GematikMandantId, 0),
      KT_TEXT(CZPraxis, RAVIKV3LocationId, 0),
      KT_TEXT(CZPraxis, KimAdresse, 0),
      KT_TEXT(CZPraxis, QuilonDaten1, 0),
      KT_TEXT(CZPraxis, QuilonDaten2, 0),
      KT_TEXT(CZPraxis, QuilonDaten3, 0),
      KT_TEXT(CZPraxis, QuilonDaten4, 0),
      KT_TEXT(CZPraxis, QuilonDaten5, 0),
      KT_TEXT(CZPraxis, QuilonDaten6, 0)};
    t.keys = {{"PraxisId"}};
    return t;
  }();
  return table;
}

CZPraxis::CZPraxis(CKtDatabase& db) : CKtRSet(db, Description()) {}

bool CZPraxis::GetQuilonDaten(std::vector<std::string>& values) const {
  // The pointer order fixes the mapping: values[0] is QuilonDaten1 and values[5] is QuilonDaten6.
  return ReadQuilon(values, {&m_QuilonDaten1, &m_QuilonDaten2, &m_QuilonDaten3, &m_QuilonDaten4, &m_QuilonDaten5, &m_QuilonDaten6});
}

int CZPraxis::SetQuilonDaten(const std::vector<std::string>& values) {
  WriteQuilon(values, {&m_QuilonDaten1, &m_QuilonDaten2, &m_QuilonDaten3, &m_QuilonDaten4, &m_QuilonDaten5, &m_QuilonDaten6});
  // The fields are changed before Rewrite runs, so in memory they keep the new values whatever
  // status Rewrite returns.
  return Rewrite();
}

const KtTable& CZMandant::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "mandant";
    AddMandantFields<CZMandant>(t.fields, 0);
    // The second key leads with PraxisId, so it groups a practice's mandants by MdId.
    t.keys = {{"MdId"}, {"PraxisId", "MdId"}};
    return t;
  }();
  return table;
}

CZMandant::CZMandant(CKtDatabase& db) : CKtRSet(db, Description()) {}

const KtTable& CZMandantAdr::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "mandant";
    AddMandantFields<CZMandantAdr>(t.fields, 0);
    AddAdrFields<CZMandantAdr>(t.fields, 1);
    // Mandant columns are part 0 and address columns part 1, joined with adr on the AdrNr column.
    t.joinTable = "adr";
    t.joinColumn = "AdrNr";
    t.link = "AdrNr";
    // The joined layout keeps the same two keys as CZMandant, so mandant lookups read the same way
    // with or without the address.
    t.keys = {{"MdId"}, {"PraxisId", "MdId"}};
    return t;
  }();
  return table;
}

CZMandantAdr::CZMandantAdr(CKtDatabase& db) : CKtRSet(db, Description()) {}

const KtTable& CZMoxSystem::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "moxsystem";
    t.fields = {
      KT_TEXT(CZMoxSystem, SystemId, 0),
      KT_TEXT(CZMoxSystem, KundenNr, 0),
      KT_TEXT(CZMoxSystem, PraxisId, 0),
      KT_TEXT(CZMoxSystem, MdId, 0),
      KT_TEXT(CZMoxSystem, QuilonGlobal, 0),
      KT_TEXT(CZMoxSystem, Demoversion, 0),
      KT_TEXT(CZMoxSystem, Schulversion, 0),
      KT_TEXT(CZMoxSystem, QuilonDaten1, 0),
      KT_TEXT(CZMoxSystem, QuilonDaten2, 0),
      KT_TEXT(CZMoxSystem, QuilonDaten3, 0),
      KT_TEXT(CZMoxSystem, QuilonDaten4, 0),
      KT_TEXT(CZMoxSystem, QuilonDaten5, 0),
      KT_TEXT(CZMoxSystem, QuilonDaten6, 0)};
    t.keys = {{"SystemId"}};
    return t;
  }();
  return table;
}

CZMoxSystem::CZMoxSystem(CKtDatabase& db) : CKtRSet(db, Description()) {}

bool CZMoxSystem::GetQuilonDaten(std::vector<std::string>& values) const {
  // The field order matches the practice record, so values read from either source line up index
  // for index.
  return ReadQuilon(values, {&m_QuilonDaten1, &m_QuilonDaten2, &m_QuilonDaten3, &m_QuilonDaten4, &m_QuilonDaten5, &m_QuilonDaten6});
}

int CZMoxSystem::SetQuilonDaten(const std::vector<std::string>& values) {
  WriteQuilon(values, {&m_QuilonDaten1, &m_QuilonDaten2, &m_QuilonDaten3, &m_QuilonDaten4, &m_QuilonDaten5, &m_QuilonDaten6});
  // As with the practice record, the fields hold the new values before Rewrite and keep them after
  // a failed rewrite.
  return Rewrite();
}

const KtTable& CZBank::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "bank";
    t.fields = {
      KT_TEXT(CZBank, BankNr, 0),
      KT_TEXT(CZBank, AdrNr, 0),
      KT_TEXT(CZBank, BLZ, 0),
      KT_TEXT(CZBank, KontoNr, 0),
      KT_TEXT(CZBank, IBAN, 0),
      KT_TEXT(CZBank, BIC, 0),
      KT_TEXT(CZBank, Institut, 0),
      KT_TEXT(CZBank, Inhaber, 0)};
    // Bank rows are reached by their own number, by the owning address or by IBAN.
    t.keys = {{"BankNr"}, {"AdrNr"}, {"IBAN"}};
    return t;
  }();
  return table;
}

CZBank::CZBank(CKtDatabase& db) : CKtRSet(db, Description()) {}
