/*
 * Writes a Plan element into an application document. It reads the plan by patient number and plan
 * number from the read-only practice database. It then writes the plan's number, date, description
 * and amount under a prefix made by lowercasing the kind, so "KFO" gives "kfo:Plan".
 */
#include "ebz/EbzPlanModule.h"

#include "ebz/EbzNamespaces.h"
#include "host/KtText.h"
#include "host/records/ZPlan.h"
#include "moxfremd/EplanAntrag.h"

namespace ebz {

bool WritePlanBlock(CEplanAntrag& rec, const std::string& patNr, const std::string& planNr,
                    const std::string& nachrichtentyp) {
  const std::string uri = DeclaredModuleNamespace(nachrichtentyp, rec.m_sVersion);
  // An unknown kind or a missing plan returns false before anything is written.
  if (uri.empty()) return false;
  CZPlan plan(dbDatabaseRO);
  plan.ClearAll();
  plan.m_PatNr = patNr;
  plan.m_LfdPlan = planNr;
  if (plan.GetByK1(kKtExact) != kKtOk) return false;
  std::string prefix;
  for (char c : nachrichtentyp) prefix += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // The block declares its namespace itself: old versions do not declare
  // every module in the root.
  auto& w = rec.m_xml;
  w.UseNameSpace("");
  w.StartElement(prefix + ":Plan", {{"xmlns:" + prefix, uri}});
  w.CharElement(prefix + ":Plannummer", Trim(plan.m_LfdPlan));
  if (!Trim(plan.m_Datum).empty()) w.CharElement(prefix + ":Plandatum", Trim(plan.m_Datum));
  if (!Trim(plan.m_Bezeichnung).empty()) w.CharElement(prefix + ":Bezeichnung", Trim(plan.m_Bezeichnung));
  // The amount is always written; the date and description only when they are not blank after
  // trimming.
  w.CharElement(prefix + ":Betrag", plan.m_Betrag.ToDb());
  return w.EndElement();
}

}  // namespace ebz
