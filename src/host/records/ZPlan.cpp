/*
 * Table layouts for treatment plans, their EBZ history lines and their orthodontic blocks. Each is
 * built once on first use and handed to CKtRSet by its constructor. All three tables lead their
 * first key with PatNr and LfdPlan, so history lines and blocks are keyed under their plan. Plans
 * and history lines can both be reached by AntragsNummer.
 */
#include "host/records/ZPlan.h"

const KtTable& CZPlan::Description() {
  // The function-local static is initialised once, so every CZPlan shares this table.
  static const KtTable table = [] {
    KtTable t;
    t.table = "plan";
    t.fields = {
      KT_TEXT(CZPlan, PatNr, 0),
      KT_TEXT(CZPlan, LfdPlan, 0),
      KT_TEXT(CZPlan, PlanArt, 0),
      KT_TEXT(CZPlan, LebId, 0),
      KT_TEXT(CZPlan, MdId, 0),
      KT_TEXT(CZPlan, Datum, 0),
      KT_TEXT(CZPlan, Bezeichnung, 0),
      KT_BETRAG(CZPlan, Betrag, 0),
      KT_TEXT(CZPlan, EBZStatus, 0),
      KT_TEXT(CZPlan, EBZSendedatum, 0),
      KT_TEXT(CZPlan, EBZAntwortdatum, 0),
      KT_TEXT(CZPlan, EBZLock, 0),
      KT_TEXT(CZPlan, AntragsNummer, 0),
      KT_TEXT(CZPlan, PARCPTDatum, 0),
      KT_TEXT(CZPlan, AntragsDatum, 0),
      KT_TEXT(CZPlan, AntragsStatus, 0),
      KT_TEXT(CZPlan, KFOAntragsDatum, 0)};
    // The second key orders a practitioner's plans by date, and the third finds a plan from its
    // application number.
    t.keys = {{"PatNr", "LfdPlan"}, {"LebId", "Datum"}, {"AntragsNummer"}};
    return t;
  }();
  return table;
}

CZPlan::CZPlan(CKtDatabase& db) : CKtRSet(db, Description()) {}

const KtTable& CZEBZ::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "ebz";
    t.fields = {
      KT_TEXT(CZEBZ, PatNr, 0),
      KT_TEXT(CZEBZ, LfdPlan, 0),
      KT_TEXT(CZEBZ, LfdNr, 0),
      KT_TEXT(CZEBZ, Datum, 0),
      KT_TEXT(CZEBZ, SignaturDatum, 0),
      KT_TEXT(CZEBZ, SendeDatum, 0),
      KT_TEXT(CZEBZ, DokumentDatum, 0),
      KT_TEXT(CZEBZ, Art, 0),
      KT_TEXT(CZEBZ, Bezug, 0),
      KT_TEXT(CZEBZ, AntwortKz, 0),
      KT_TEXT(CZEBZ, AntragsNummer, 0),
      KT_TEXT(CZEBZ, IkNummer, 0),
      KT_TEXT(CZEBZ, Pid, 0),
      KT_TEXT(CZEBZ, ErhaltTime, 0),
      KT_TEXT(CZEBZ, Stoerung, 0),
      KT_TEXT(CZEBZ, KasBehWechsel, 0)};
    // History lines add their own running number LfdNr to the plan key, so one plan can hold many
    // lines.
    t.keys = {{"PatNr", "LfdPlan", "LfdNr"}, {"AntragsNummer"}};
    return t;
  }();
  return table;
}

CZEBZ::CZEBZ(CKtDatabase& db) : CKtRSet(db, Description()) {}

const KtTable& CZLBlock::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "lblock";
    t.fields = {
      KT_TEXT(CZLBlock, PatNr, 0),
      KT_TEXT(CZLBlock, LfdPlan, 0),
      KT_TEXT(CZLBlock, LfdLBlock, 0),
      KT_TEXT(CZLBlock, LebId, 0),
      KT_TEXT(CZLBlock, Datum, 0),
      KT_TEXT(CZLBlock, Art, 0),
      KT_TEXT(CZLBlock, Bezeichnung, 0),
      KT_BETRAG(CZLBlock, Betrag, 0)};
    // Blocks likewise add LfdLBlock under the plan key, and LebId alone reaches them by
    // practitioner.
    t.keys = {{"PatNr", "LfdPlan", "LfdLBlock"}, {"LebId"}};
    return t;
  }();
  return table;
}

CZLBlock::CZLBlock(CKtDatabase& db) : CKtRSet(db, Description()) {}
