/*
 * Claims and releases a history line's send date inside one write transaction. InTransaction looks
 * the record up by its key, lets a lambda decide on and change it, and rewrites and commits only
 * when the lambda agrees. Its result has three states: empty when the connection, Begin, lookup,
 * Rewrite or Commit fails; false when the lambda declines; true after a commit. ClaimSend maps
 * these to Failed, SentAlready and Claimed.
 */
#include "ebz/EbzSendClaim.h"

#include <optional>

#include "host/KtText.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPlan.h"

namespace ebz {
namespace {

// The write lock is taken at Begin, so the record cannot change between the
// look at its send date and the write of the new one.
template <class Change>
std::optional<bool> InTransaction(const std::string& patNr, const std::string& planNr, const std::string& lfdNr,
                                  Change change) {
  if (!dbDatabase.Connection()) return std::nullopt;
  store::Transaction tx(*dbDatabase.Connection());
  if (!tx.Begin()) return std::nullopt;
  CZEBZ rec(dbDatabase);
  rec.ClearAll();
  rec.m_PatNr = patNr;
  rec.m_LfdPlan = planNr;
  rec.m_LfdNr = lfdNr;
  if (rec.GetByK1(kKtExact) != kKtOk) return std::nullopt;
  if (!change(rec)) return false;
  if (rec.Rewrite() != kKtOk || !tx.Commit()) {
    MOX_TRACE(1, "EBZ", "send claim %s/%s/%s: %s", patNr.c_str(), planNr.c_str(), lfdNr.c_str(), rec.LastError().c_str());
    return std::nullopt;
  }
  return true;
}

}  // namespace

SendClaim ClaimSend(const std::string& patNr, const std::string& planNr, const std::string& lfdNr,
                    const std::string& date) {
  const auto claimed = InTransaction(patNr, planNr, lfdNr, [&](CZEBZ& rec) {
    if (!Trim(rec.m_SendeDatum).empty()) return false;
    rec.m_SendeDatum = date;
    return true;
  });
  if (!claimed) return SendClaim::Failed;
  return *claimed ? SendClaim::Claimed : SendClaim::SentAlready;
}

bool ReleaseSendClaim(const std::string& patNr, const std::string& planNr, const std::string& lfdNr,
                      const std::string& date) {
  // Also true when the stored date differs and nothing is written; only a failed read, write or
  // commit gives false.
  return InTransaction(patNr, planNr, lfdNr, [&](CZEBZ& rec) {
           if (Trim(rec.m_SendeDatum) != Trim(date)) return false;
           rec.m_SendeDatum.clear();
           return true;
         }).has_value();
}

}  // namespace ebz
