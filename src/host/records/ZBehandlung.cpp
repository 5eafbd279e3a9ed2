/*
 * Table layouts for treatment entries, findings, fee-schedule entries and free texts. Each is
 * built once in a function-local static and passed to CKtRSet by the matching constructor. The
 * file also holds a date-dependent remapping of VAT keys.
 */
#include "host/records/ZBehandlung.h"

const KtTable& CZBeh::Description() {
  // The lambda runs only on the first call, so every CZBeh shares one layout.
  static const KtTable table = [] {
    KtTable t;
    t.table = "beh";
    t.fields = {
      KT_TEXT(CZBeh, PatNr, 0),
      KT_TEXT(CZBeh, Datum, 0),
      KT_TEXT(CZBeh, LfdNr, 0),
      KT_TEXT(CZBeh, Zahn, 0),
      KT_TEXT(CZBeh, Leistung, 0),
      KT_LONG(CZBeh, Anzahl, 0),
      KT_TEXT(CZBeh, LebId, 0),
      KT_TEXT(CZBeh, Text, 0),
      KT_BETRAG(CZBeh, Betrag, 0),
      KT_TEXT(CZBeh, Art, 0),
      KT_TEXT(CZBeh, PlanNr, 0),
      KT_TEXT(CZBeh, Benutzer, 0)};
    // The first key orders a patient's entries by date and running number, and the second reaches
    // entries by practitioner and date.
    t.keys = {{"PatNr", "Datum", "LfdNr"}, {"LebId", "Datum"}};
    return t;
  }();
  return table;
}

CZBeh::CZBeh(CKtDatabase& db) : CKtRSet(db, Description()) {}

const KtTable& CZABefund::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "abefund";
    t.fields = {
      KT_TEXT(CZABefund, PatNr, 0),
      KT_TEXT(CZABefund, Datum, 0),
      KT_TEXT(CZABefund, LfdNr, 0),
      KT_TEXT(CZABefund, Art, 0),
      KT_TEXT(CZABefund, Befund, 0),
      KT_TEXT(CZABefund, Text, 0)};
    t.keys = {{"PatNr", "Datum", "LfdNr"}};
    return t;
  }();
  return table;
}

CZABefund::CZABefund(CKtDatabase& db) : CKtRSet(db, Description()) {}

const KtTable& CZGO::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "go";
    t.fields = {
      KT_TEXT(CZGO, GOArt, 0),
      KT_TEXT(CZGO, Nummer, 0),
      KT_TEXT(CZGO, GueltigAb, 0),
      KT_TEXT(CZGO, Text, 0),
      KT_LONG(CZGO, Punkte, 0),
      KT_BETRAG(CZGO, Betrag, 0),
      KT_TEXT(CZGO, UStKey, 0)};
    // GueltigAb is part of the key beside schedule and number.
    t.keys = {{"GOArt", "Nummer", "GueltigAb"}};
    return t;
  }();
  return table;
}

CZGO::CZGO(CKtDatabase& db) : CKtRSet(db, Description()) {}

std::string CZGO::UStKeyHack(const std::string& ustKey, const std::string& date) {
  // Dates compare as text, and both bounds are inclusive. This matches the date order only for
  // eight-digit "YYYYMMDD" values: "20201115" falls inside, while "2020-11-15" sorts before
  // "20200701" and passes through.
  if (date >= "20200701" && date <= "20201231") {
    // Only the exact texts "19" and "7" are mapped. A key with blanks such as " 19", or any other
    // key, is returned unchanged.
    if (ustKey == "19") return "16";
    if (ustKey == "7") return "5";
  }
  return ustKey;
}

const KtTable& CZFreiText::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "freitext";
    t.fields = {
      KT_TEXT(CZFreiText, Art, 0),
      KT_TEXT(CZFreiText, Kuerzel, 0),
      KT_TEXT(CZFreiText, LfdNr, 0),
      KT_TEXT(CZFreiText, Text, 0)};
    t.keys = {{"Art", "Kuerzel", "LfdNr"}};
    return t;
  }();
  return table;
}

CZFreiText::CZFreiText(CKtDatabase& db) : CKtRSet(db, Description()) {}
