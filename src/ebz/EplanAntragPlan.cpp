// The plan's EBZ status character with its dates, and the plan's edit lock.
#include <cstdlib>

#include "compat/Library.h"
#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/ZPlan.h"
#include "moxfremd/EplanAntrag.h"
#include "support/Atoi.h"

namespace {

// Every record access in this file is traced under this category.
constexpr const char* kTrace = "EBZ";

// Clears every field before setting the two key fields, so no value from an earlier read reaches
// the exact lookup on key 1. It is true only when the lookup returns kKtOk, and `plan` then holds
// the found record for the caller to change and write back with SafeRewrite.
bool ReadPlan(CZPlan& plan, const std::string& patNr, const std::string& planNr) {
  plan.ClearAll();
  plan.m_PatNr = patNr;
  plan.m_LfdPlan = planNr;
  return plan.GetByK1(kKtExact) == kKtOk;
}

// True for the empty string and for text of spaces only. Only the space character counts as blank,
// so a tab makes the text non-blank.
bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The application's running number as an int, or -1 when its text is not numeric. A comparison
// with 50 or 51 therefore treats a non-numeric running number as below both.
int LfdNr(const std::string& antrag) {
  const std::string lfd = CEplanAntrag::GetLfdNrFromAntrag(antrag);
  return IsNumeric(lfd) ? support::Atoi(lfd) : -1;
}

// Tells the periodontal plan module that a UPT extension went out.
void NotifyUptVersendet(const std::string& patNr, const std::string& planNr) {
  using Entry = void (*)(const char*, const char*);
  // The library is loaded on each call. When loading fails, a message is shown and there is
  // nothing to free.
  compat::HMODULE module = compat::LoadLibrary("MoxPaPlan");
  if (!module) {
    HaltE(kMsgStdCaption, "LoadLibrary fehlgeschlagen!\nMoxPaPlan");
    return;
  }
  // A missing entry point shows a notice instead of a call. The library is freed in both cases.
  if (auto entry = reinterpret_cast<Entry>(compat::GetProcAddress(module, "SetUPTVerlaengerungsAntragVersendet")))
    entry(patNr.c_str(), planNr.c_str());
  else
    HaltI("Hinweis", "Programm in Vorbereitung!");
  compat::FreeLibrary(module);
}

// This workstation's lock text. SetEBZLock writes it and ClearMyEBZLock compares the stored lock
// with it.
std::string MyLockText() { return dbLfdWorkstation + dbLfdInstanz; }

}  // namespace

// Reads the plan, changes its EBZ fields according to `event` and writes it back. It returns the
// status character held after the change, or an empty string when the plan is not found. A failed
// rewrite is only traced, so the returned status need not be the stored one.
std::string CEplanAntrag::SetPlanMarker(const std::string& patNr, const std::string& planNr, int event,
                                        const std::string& antrag, bool bMitteilung) {
  CZPlan plan(dbDatabase);
  if (!ReadPlan(plan, patNr, planNr)) return {};
  const std::string today = GetKtDate();
  const bool par = plan.m_PlanArt == "4";
  if (event >= 1 && event <= 4) {
    // Events 1 to 4 change nothing for a Mitteilung. They also change nothing for a kind "4" plan
    // whose application number is blank or has a running number of 50 or more. Example: kind "4",
    // running number 12, event 3 gives status 'd'; running number 60 keeps the old status.
    if (!bMitteilung && !(par && (IsBlank(antrag) || LfdNr(antrag) >= 50))) {
      switch (event) {
        // Events 1 and 2 also store today as the answer date; events 3 and 4 set only the status
        // character.
        case 1: plan.SetEBZStatus('l'); plan.SetEBZAntwortdatum(today); break;
        case 2: plan.SetEBZStatus('e'); plan.SetEBZAntwortdatum(today); break;
        case 3: plan.SetEBZStatus('d'); break;
        case 4: plan.SetEBZStatus('b'); break;
      }
    }
  } else if (event == 5) {
    if (bMitteilung) {
      // For a Mitteilung, event 5 only stores today's date in the PARCPT field of a kind "4" plan.
      // Other plans keep their fields.
      if (par) plan.SetPARCPTdatum(today);
    } else if (par && LfdNr(antrag) >= 51) {
      // A kind "4" plan with running number 51 or more gets no send marks here. The plan is still
      // rewritten below, unchanged.
      NotifyUptVersendet(patNr, planNr);
    } else {
      // An ordinary send sets the send date, status 'c', the application date and status "1". A
      // plan of kind "n" also gets the KFO application date, and status "2" replaces the "1".
      plan.SetEBZSendedatum(today);
      plan.SetEBZStatus('c');
      plan.m_AntragsDatum = today;
      plan.m_AntragsStatus = "1";
      if (plan.m_PlanArt == "n") {
        plan.m_KFOAntragsDatum = today;
        plan.m_AntragsStatus = "2";
      }
    }
  }
  // Reached for every plan that was read, even when no event matched (e.g. event 0 or 6), so such
  // a call rewrites the plan unchanged.
  if (int st = plan.SafeRewrite(); st != kKtOk)
    MOX_TRACE(1, kTrace, "SetPlanMarker: %s/%s: %d %s", patNr.c_str(), planNr.c_str(), st, plan.LastError().c_str());
  return plan.m_EBZStatus;
}

// Blanks only the status character; the dates stored by SetPlanMarker stay.
bool CEplanAntrag::ClearPLanMarker(const std::string& patNr, const std::string& planNr) {
  CZPlan plan(dbDatabase);
  if (!ReadPlan(plan, patNr, planNr)) return false;
  plan.SetEBZStatus(' ');
  return plan.SafeRewrite() == kKtOk;
}

// With bClear four spaces are written, otherwise this workstation's lock text. The current lock is
// not read first.
bool CEplanAntrag::SetEBZLock(const std::string& patNr, const std::string& planNr, bool bClear) {
  CZPlan plan(dbDatabase);
  if (!ReadPlan(plan, patNr, planNr)) return false;
  plan.SetEBZLock(bClear ? std::string(4, ' ') : MyLockText());
  // SafeRewrite: of two workstations locking at once only one succeeds.
  if (int st = plan.SafeRewrite(); st != kKtOk) {
    MOX_TRACE(1, kTrace, "SetEBZLock: %s/%s: %d %s", patNr.c_str(), planNr.c_str(), st, plan.LastError().c_str());
    return false;
  }
  return true;
}

std::string CEplanAntrag::GetEBZLock(const std::string& patNr, const std::string& planNr) {
  // Reads through the read-only handle. An unknown plan gives an empty string, which HasEBZLock
  // counts as no lock.
  CZPlan plan(dbDatabaseRO);
  return ReadPlan(plan, patNr, planNr) ? plan.GetEBZLock() : std::string();
}

bool CEplanAntrag::HasEBZLock(const std::string& patNr, const std::string& planNr) {
  return !IsBlank(GetEBZLock(patNr, planNr));
}

bool CEplanAntrag::ClearEBZLock(const std::string& patNr, const std::string& planNr) {
  return SetEBZLock(patNr, planNr, true);
}

bool CEplanAntrag::ClearMyEBZLock(const std::string& patNr, const std::string& planNr) {
  // Another workstation's lock stays in place, and the call returns false without writing.
  if (GetEBZLock(patNr, planNr) != MyLockText()) return false;
  return SetEBZLock(patNr, planNr, true);
}

// Finds the stored spelling of a plan key. A blank patient number returns the input as given.
// Otherwise the aligned form is tried first, then the trimmed form, and the first record found
// supplies the key as it is stored.
std::pair<std::string, std::string> CEplanAntrag::GetPlanKey(const std::string& patNr, const std::string& planNr) {
  if (Trim(patNr).empty()) return {patNr, planNr};
  // Right-aligned, never cut: a longer number must not meet another plan.
  auto align = [](const std::string& text, size_t width) {
    const std::string t = Trim(text);
    // Example: patNr "  123" is trimmed to "123" and right-aligned to 10 places by RightFix. A
    // trimmed 12-character number is kept whole.
    return t.size() >= width ? t : RightFix(t, width);
  };
  const std::string pat = align(patNr, 10), plan = align(planNr, 3);
  for (const auto& [p, l] : {std::pair{pat, plan}, std::pair{Trim(pat), Trim(plan)}}) {
    CZPlan rec(dbDatabaseRO);
    rec.ClearAll();
    rec.m_PatNr = p;
    rec.m_LfdPlan = l;
    if (rec.GetByK1(kKtExact) == kKtOk) return {rec.m_PatNr, rec.m_LfdPlan};
  }
  // Neither form was found, so the aligned pair is returned.
  return {pat, plan};
}

std::pair<std::string, std::string> CEplanAntrag::GetPlanKeyFromAntrag(const std::string& antrag) {
  // The patient and plan numbers are taken from the application number and then looked up in their
  // stored form.
  return GetPlanKey(GetPatNrFromAntrag(antrag), GetPlanNrFromAntrag(antrag));
}
