/*
 * Maps three insurance tables onto CKtRSet records, each through a static KtTable built on first
 * use that lists its text columns and key column sets. It adds the lookups of a patient's
 * insurance descriptor: whether it carries card data, decoding that data, finding the descriptor
 * valid on a date, and classing an institution code.
 */
#include "host/records/ZVDesc.h"

#include "support/Clock.h"

const KtTable& CZVDesc::Description() {
  // Built once on first call, the table outlives every record that a constructor binds to it.
  static const KtTable table = [] {
    KtTable t;
    t.table = "vdesc";
    t.fields = {
      KT_TEXT(CZVDesc, PatNr, 0),
      KT_TEXT(CZVDesc, LfdNr, 0),
      KT_TEXT(CZVDesc, GueltigAb, 0),
      KT_TEXT(CZVDesc, GueltigBis, 0),
      KT_TEXT(CZVDesc, KasNr, 0),
      KT_TEXT(CZVDesc, KasName, 0),
      KT_TEXT(CZVDesc, IkNummer, 0),
      KT_TEXT(CZVDesc, VersNr, 0),
      KT_TEXT(CZVDesc, VStatus, 0),
      KT_TEXT(CZVDesc, VersArt, 0),
      KT_TEXT(CZVDesc, PersGruppe, 0),
      KT_TEXT(CZVDesc, KartenArt, 0),
      KT_TEXT(CZVDesc, EinleseDatum, 0),
      KT_TEXT(CZVDesc, KartenDaten, 0),
      KT_TEXT(CZVDesc, EGKDaten, 0),
      KT_TEXT(CZVDesc, Privat, 0),
      KT_TEXT(CZVDesc, PKVKASNAME, 0),
      KT_TEXT(CZVDesc, PKVKASNR, 0)};
    t.keys = {{"PatNr", "LfdNr"}, {"PatNr", "GueltigAb"}, {"IkNummer"}};
    return t;
  }();
  return table;
}

CZVDesc::CZVDesc(CKtDatabase& db) : CKtRSet(db, Description()) {}

// Any non-blank character counts, so an empty or all-blank m_EGKDaten means no card data.
bool CZVDesc::IsEGK() const { return m_EGKDaten.find_first_not_of(' ') != std::string::npos; }

bool CZVDesc::GetEGKDaten(SEGKVersichertenstammdaten& out) const {
  // The decoder runs only when IsEGK holds, so a blank field yields false without any decoding.
  return IsEGK() && StringToEGKVersichertenstammdaten(m_EGKDaten, out);
}

int CZVDesc::FindMatching(const std::string& patNr, const std::string& date, int mode) {
  // Any other mode returns kKtInvalid before the record is cleared or queried.
  if (mode != kKtExact && mode != kKtFrom) return kKtInvalid;
  std::string day = date.empty() ? support::Now().DateText() : date;
  ClearAll();
  // Dates compare as text, which follows date order for YYYYMMDD. On 20240615, a record valid from
  // 20240101 with an empty or 20241231 valid-to matches; one ending 20240331 does not.
  int st = Select("m.PatNr = ? AND m.GueltigAb <= ? AND (m.GueltigBis = '' OR m.GueltigBis >= ?)", {patNr, day, day}, 2, true);
  // The fallback runs only on kKtNotFound, so any other failure of the first query is returned as
  // it is.
  if (st == kKtNotFound && mode == kKtFrom) st = Select("m.PatNr = ?", {patNr}, 2, true);
  return st;
}

bool CZVDesc::IsIKSonst(const std::string& ik) {
  size_t b = ik.find_first_not_of(' ');
  // Leading blanks are skipped, so " 108310400" has class "10" and gives false, while "201234567",
  // "1" and an all-blank code give true.
  return b == std::string::npos || ik.compare(b, 2, "10") != 0;
}

const KtTable& CZKTraeger::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "ktraeger";
    t.fields = {
      KT_TEXT(CZKTraeger, IkNummer, 0),
      KT_TEXT(CZKTraeger, KasNr, 0),
      KT_TEXT(CZKTraeger, Name, 0),
      KT_TEXT(CZKTraeger, KurzName, 0),
      KT_TEXT(CZKTraeger, Strasse, 0),
      KT_TEXT(CZKTraeger, PLZ, 0),
      KT_TEXT(CZKTraeger, Ort, 0),
      KT_TEXT(CZKTraeger, KimAdresse, 0),
      KT_TEXT(CZKTraeger, EBZTeilnahme, 0),
      KT_TEXT(CZKTraeger, Kategorie, 0)};
    t.keys = {{"IkNummer"}, {"KasNr"}, {"Name"}};
    return t;
  }();
  return table;
}

CZKTraeger::CZKTraeger(CKtDatabase& db) : CKtRSet(db, Description()) {}

const KtTable& CZMoxKas::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "moxkas";
    t.fields = {
      KT_TEXT(CZMoxKas, KasNr, 0),
      KT_TEXT(CZMoxKas, IkNummer, 0),
      KT_TEXT(CZMoxKas, Name, 0),
      KT_TEXT(CZMoxKas, KasArt, 0),
      KT_TEXT(CZMoxKas, Ort, 0),
      KT_TEXT(CZMoxKas, GueltigAb, 0)};
    t.keys = {{"KasNr"}, {"IkNummer"}};
    return t;
  }();
  return table;
}

CZMoxKas::CZMoxKas(CKtDatabase& db) : CKtRSet(db, Description()) {}
