// The EBZ history of a plan: status lines stored as CZEBZ records, their
// sequence numbers, look-ups and the state of an application.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/ZPlan.h"
#include "ebz/EplanAntragNummer.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"
#include "support/Atoi.h"

namespace {

constexpr const char* kTrace = "EBZ";

// Copies every stored field except patient and plan; several fields are read through the record's
// accessors rather than directly.
CEBZStatusline FromRecord(const CZEBZ& r) {
  CEBZStatusline l;
  l.m_sAntragsNummer = r.GetAntragsNummer();
  l.m_sDatum = r.m_Datum;
  l.m_sSignaturDatum = r.m_SignaturDatum;
  l.m_sSendeDatum = r.m_SendeDatum;
  l.m_sDokumentDatum = r.m_DokumentDatum;
  l.m_sIK = r.GetIkNummer();
  l.m_sPid = r.GetPid();
  l.m_sLfdNr = r.m_LfdNr;
  l.m_sArt = r.m_Art;
  l.m_sErhaltTime = r.GetErhaltTime();
  l.m_sBezug = r.m_Bezug;
  l.m_sAntwortKz = r.m_AntwortKz;
  l.m_sStoerung = r.GetStoerung();
  l.m_sKasBehWechsel = r.GetKasBehWechsel();
  return l;
}

// Everything but the key; field 14 is not stored.
void ToRecord(const CEBZStatusline& l, CZEBZ& r) {
  // The key fields (patient, plan, sequence) are left untouched; callers set them on the record
  // before or after this call.
  r.m_Datum = l.m_sDatum;
  r.m_SignaturDatum = l.m_sSignaturDatum;
  r.m_SendeDatum = l.m_sSendeDatum;
  r.m_DokumentDatum = l.m_sDokumentDatum;
  r.m_Art = l.m_sArt;
  r.m_Bezug = l.m_sBezug;
  r.m_AntwortKz = l.m_sAntwortKz;
  r.SetAntragsNummer(l.m_sAntragsNummer);
  r.SetIkNummer(l.m_sIK);
  r.SetPid(l.m_sPid);
  r.SetErhaltTime(l.m_sErhaltTime);
  r.SetStoerung(l.m_sStoerung);
  r.SetKasBehWechsel(l.m_sKasBehWechsel);
}

// Empty text and text made only of blanks both count as blank.
bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// An empty kind list matches every line. An empty kind never matches a non-empty list, which
// find("") alone would otherwise allow. With kinds "12", lines of kind "1" and "2" match.
bool KindIn(const std::string& kind, const std::string& kinds) {
  return kinds.empty() || (!kind.empty() && kinds.find(kind) != std::string::npos);
}

// The highest sequence of the plan's records.
unsigned long long HighestLfdNr(const std::string& patNr, const std::string& planNr) {
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(patNr, planNr, lines);
  int highest = 0;
  for (const auto& l : lines) highest = std::max(highest, support::Atoi(l.m_sLfdNr));  // clamped, never wraps
  return static_cast<unsigned long long>(highest);
}

}  // namespace

int CEplanAntrag::DoReadEBZ(const std::string& patNr, const std::string& planNr, std::vector<CEBZStatusline>& lines,
                            bool bAppend) {
  // Without bAppend the vector is emptied first, even when the keys are blank and nothing is read.
  if (!bAppend) lines.clear();
  if (IsBlank(patNr) || IsBlank(planNr)) return 0;
  CZEBZ rec(dbDatabaseRO);
  rec.ClearAll();
  rec.m_PatNr = patNr;
  rec.m_LfdPlan = planNr;
  int count = 0;
  // The reading starts at the first record for the patient and plan by leading key and continues
  // with Next while the status is ok. The count covers only the records read in this call, not
  // lines already in the vector.
  for (int st = rec.GetByK1(kKtLeading); st == kKtOk; st = rec.Next(), ++count) lines.push_back(FromRecord(rec));
  return count;
}

size_t CEplanAntrag::FindStatusLine(const std::string& antrag, std::vector<CEBZStatusline>& lines,
                                    const std::string& kinds) {
  // The search runs from the end, so the latest matching line wins.
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i].m_sAntragsNummer == antrag && KindIn(lines[i].m_sArt, kinds)) return i;
  // With no match, a line holding only the number is appended and its index returned. The caller's
  // vector therefore grows, and the index is always valid.
  CEBZStatusline fresh;
  fresh.m_sAntragsNummer = antrag;
  lines.push_back(fresh);
  return lines.size() - 1;
}

bool CEplanAntrag::CreateOrUpdateEBZentry(const std::string& patNr, const std::string& planNr,
                                          CEBZStatusline& line) {
  CZEBZ rec(dbDatabase);
  // A line with a sequence rewrites its existing record; a line without one gets a new record in
  // the loop below.
  if (!IsBlank(line.m_sLfdNr)) {
    // A send date once stored stays: a line read before another sender
    // claimed the application (ebz/EbzSendClaim.h) must not take the claim
    // away. The look and the write share one write lock.
    std::optional<store::Transaction> tx;
    if (dbDatabase.Connection()) {
      if (auto begun = tx.emplace(*dbDatabase.Connection()).Begin(); !begun) {
        MOX_TRACE(1, kTrace, "CreateOrUpdateEBZentry: %s", begun.error().message.c_str());
        HaltE("Achtung", "EBZ Update gescheitert...");
        return false;
      }
    }
    rec.ClearAll();
    rec.m_PatNr = patNr;
    rec.m_LfdPlan = planNr;
    rec.m_LfdNr = line.m_sLfdNr;
    // The record must already exist: a missing one halts with a message instead of being created.
    if (rec.GetByK1(kKtExact) != kKtOk) {
      MOX_TRACE(1, kTrace, "CreateOrUpdateEBZentry: %s/%s/%s: %s", patNr.c_str(), planNr.c_str(),
                line.m_sLfdNr.c_str(), rec.LastError().c_str());
      HaltE("Achtung", "Problem EBZ-Tabelle...");
      return false;
    }
    // The line is a reference, so the caller's line also receives the stored send date.
    if (IsBlank(line.m_sSendeDatum) && !IsBlank(rec.m_SendeDatum)) line.m_sSendeDatum = rec.m_SendeDatum;
    ToRecord(line, rec);
    // A failed rewrite or commit both halt with a message and return false. Without a connection,
    // no transaction is used and only the rewrite result counts.
    if (rec.Rewrite() != kKtOk || (tx && !tx->Commit())) {
      MOX_TRACE(1, kTrace, "CreateOrUpdateEBZentry: rewrite: %s", rec.LastError().c_str());
      HaltE("Achtung", "EBZ Update gescheitert...");
      return false;
    }
    return true;
  }
  // The write lock keeps other workstations from taking the same sequence
  // between reading the highest and writing; a writer outside it is refused
  // by the unique key, and the next one is tried.
  for (int attempt = 0; attempt < 5 && dbDatabase.Connection(); ++attempt) {
    store::Transaction tx(*dbDatabase.Connection());
    if (!tx.Begin()) break;
    char lfd[32];
    // The sequence is right-aligned to width 3: a highest sequence of 7 gives "  8", and 999 gives
    // "1000", which is wider.
    std::snprintf(lfd, sizeof lfd, "%*llu", 3, HighestLfdNr(patNr, planNr) + 1);
    rec.ClearAll();
    rec.m_PatNr = patNr;
    rec.m_LfdPlan = planNr;
    rec.m_LfdNr = lfd;
    ToRecord(line, rec);
    const int st = rec.Write();
    if (st == kKtOk && tx.Commit()) {
      // On success the new sequence is stored back into the caller's line, so a later call on that
      // line rewrites the record instead of adding another.
      line.m_sLfdNr = lfd;
      return true;
    }
    if (st != kKtDuplicate) break;
  }
  MOX_TRACE(1, kTrace, "CreateOrUpdateEBZentry: write: %s", rec.LastError().c_str());
  HaltE("Achtung", "EBZ Neueintrag gescheitert...");
  return false;
}

bool CEplanAntrag::WriteStatus(CEBZStatusline& line) {
  // Patient and plan come from positions inside the application number rather than from the
  // caller.
  const auto [patNr, planNr] = GetPlanKeyFromAntrag(line.m_sAntragsNummer);
  return CreateOrUpdateEBZentry(patNr, planNr, line);
}

bool CEplanAntrag::RemoveEBZEntry(const std::string& patNr, const std::string& planNr, const std::string& /*antrag*/,
                                  const std::string& lfdNr) {
  CZEBZ rec(dbDatabase);
  rec.ClearAll();
  rec.m_PatNr = patNr;
  rec.m_LfdPlan = planNr;
  rec.m_LfdNr = lfdNr;
  // False when no record has this exact key, as well as when deleting fails.
  if (rec.GetByK1(kKtExact) != kKtOk) return false;
  return rec.Delete() == kKtOk;
}

bool CEplanAntrag::ReplaceEBZEntry(const std::string& antrag) {
  // The same key look-up as the writers, so a plan stored without leading
  // blanks finds its own lines.
  const auto [patNr, planNr] = GetPlanKeyFromAntrag(antrag);
  std::vector<CEBZStatusline> lines;
  DoReadEBZ(patNr, planNr, lines);
  // Only the first stored line of kind 1 or 2 for the number is removed; its other lines stay. The
  // result is false when there is none.
  for (const auto& l : lines)
    if ((l.m_sArt == "1" || l.m_sArt == "2") && l.m_sAntragsNummer == antrag)
      return RemoveEBZEntry(patNr, planNr, antrag, l.m_sLfdNr);
  return false;
}

bool CEplanAntrag::HasEBZPlan(const std::string& patNr, const std::string& planNr) {
  std::vector<CEBZStatusline> lines;
  // True when at least one record exists for the patient and plan; blank keys give false.
  return DoReadEBZ(patNr, planNr, lines) > 0;
}

std::string CEplanAntrag::GetLastSendAntrag(const std::string& patNr, const std::string& planNr, std::string& ik,
                                            const std::string& kinds) {
  ik.clear();
  std::vector<CEBZStatusline> lines;
  DoReadEBZ(patNr, planNr, lines);
  // Lines are walked from newest to oldest. Lines of unwanted kinds and lines with disturbance "2"
  // are skipped. The first line sent by date or marked with disturbance "1" supplies the number
  // and the IK; otherwise both stay empty.
  for (size_t i = lines.size(); i-- > 0;) {
    const auto& l = lines[i];
    if (!KindIn(l.m_sArt, kinds) || l.m_sStoerung == "2") continue;
    if (l.m_sStoerung == "1" || !IsBlank(l.m_sSendeDatum)) {
      ik = l.m_sIK;
      return l.m_sAntragsNummer;
    }
  }
  return {};
}

bool CEplanAntrag::IstAntrag(const std::string& antrag, const std::vector<CEBZStatusline>& lines) {
  return std::any_of(lines.begin(), lines.end(), [&](const CEBZStatusline& l) {
    return l.m_sAntragsNummer == antrag && (l.m_sArt == "1" || l.m_sArt == "2");
  });
}

std::string CEplanAntrag::GetLastAcceptedAntrag(const std::string& patNr, const std::string& planNr) {
  std::vector<CEBZStatusline> lines;
  DoReadEBZ(patNr, planNr, lines);
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i].m_sArt == "3" && lines[i].m_sAntwortKz == "1" && IstAntrag(lines[i].m_sAntragsNummer, lines))
      return lines[i].m_sAntragsNummer;
  return {};
}

bool CEplanAntrag::IsEBZUpdatePossible(const std::string& patNr, const std::string& planNr,
                                       const std::string& antrag) {
  std::vector<CEBZStatusline> lines;
  DoReadEBZ(patNr, planNr, lines);
  bool any = false;
  for (const auto& l : lines) {
    if (l.m_sAntragsNummer != antrag) continue;
    any = true;
    // An unsent application line without a disturbance mark allows the update.
    if ((l.m_sArt == "1" || l.m_sArt == "2") && IsBlank(l.m_sSendeDatum) && IsBlank(l.m_sStoerung)) return true;
  }
  // A number with no lines at all also allows it, while lines that are all sent, disturbed or of
  // other kinds do not.
  return !any;
}

std::string CEplanAntrag::GetPrevAntragNr(const std::string& patNr, const std::string& planNr,
                                          const std::string& kinds) {
  std::string ik;
  return GetLastSendAntrag(patNr, planNr, ik, kinds);
}

std::string CEplanAntrag::GetPrevAntragNrIK(const std::string& patNr, const std::string& planNr, std::string& ik,
                                            const std::string& kinds) {
  return GetLastSendAntrag(patNr, planNr, ik, kinds);
}

int CEplanAntrag::GetAntragsStatus(const std::string& patNr, const std::string& planNr, const std::string& antrag,
                                   std::string& text) {
  std::vector<CEBZStatusline> lines;
  DoReadEBZ(patNr, planNr, lines);
  // The stable sort keeps the stored order among lines of the same number, so the first answer
  // line met is the oldest one.
  std::stable_sort(lines.begin(), lines.end(), [](const CEBZStatusline& a, const CEBZStatusline& b) {
    return a.m_sAntragsNummer < b.m_sAntragsNummer;
  });
  bool antragSeen = false, postSeen = false, errorSeen = false;
  for (const auto& l : lines) {
    if (l.m_sAntragsNummer != antrag) continue;
    // The first answer line decides at once: 1 when approved, otherwise -2. An earlier unsent
    // application line returns -1 before it is reached.
    if (l.m_sArt == "3") {
      const bool ok = l.m_sAntwortKz == "1";
      text = ok ? "genehmigt" : "abgelehnt";
      return ok ? 1 : -2;
    }
    // Only kind "1" counts as an application here; kind "2" lines leave the result at -3.
    if (l.m_sArt == "1") {
      antragSeen = true;
      if (IsBlank(l.m_sSendeDatum) && l.m_sStoerung != "1") {
        text = support::Ansi("nicht übermittelt");
        return -1;
      }
      if (l.m_sStoerung == "1") postSeen = true;
    } else if (l.m_sArt == "4") {
      errorSeen = true;
    }
  }
  // The order of checks gives an error document priority over a postal disturbance. For example, a
  // sent application plus an error line gives -5. A sent application with no other lines gives -4.
  if (!antragSeen) {
    text = "kein Antrag";
    return -3;
  }
  if (errorSeen) {
    text = "Fehlernachricht erhalten";
    return -5;
  }
  if (postSeen) {
    text = support::Ansi("Störfall, per Post versendet");
    return 1;
  }
  text = support::Ansi("übermittelt, keine Antwort");
  return -4;
}

// The history's part of bringing a number up to date: the record under the
// old number goes when the number changed.
std::string CEplanAntrag::RefreshAntragsnummer(const std::string& antrag, const std::string& date,
                                              const std::string& lebId) {
  m_nError = 0;
  // When the billing number cannot be found it comes back empty; the number is then returned
  // unchanged and m_nError keeps the code set by that look-up.
  const std::string renewed = ebz::RenewedAntragsnummer(antrag, date, GetAbrechnungsnummer(lebId));
  // The old record is removed only when the number really changed, so a repeated call does
  // nothing.
  if (renewed != antrag) ReplaceEBZEntry(antrag);
  return renewed;
}
