// CMoxQuilon::UpdateRemotePatient: one patient's change, sent together with
// every update still queued, in batches of 20. An update that cannot be
// delivered waits in the parameter store (type 309, key = patient key, value
// = the status) until a later batch carries it.
#include <set>

#include "frame/CallTable.h"
#include "host/KtDate.h"
#include "host/quilon/DataRelay.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZPools.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"
#include "platform/QuilonRemotePatient.h"
#include "support/Number.h"

using namespace platform::quilon;

namespace {

constexpr std::size_t kBatch = 20;

// The node of one patient, when it takes part with that status. A patient
// whose record is gone can still be deleted on the platform by its key.
bool BuildNode(const std::string& key, QuilonSyncStatus status, const std::string& today, SComplexCustomParam& node) {
  CZPat pat(dbDatabaseRO);
  SPatientMasterData data;
  if (pat.GetByPatNr(key) != kKtOk) {
    if (status != eQlSyncDelete) return false;
    data.m_PatientId = AisId(key);
    node = RemotePatientNode(key, status, data);
    return true;
  }
  CZAdr adr(dbDatabaseRO);
  adr.ClearAll();
  adr.m_AdrNr = pat.m_AdrNr;
  if (adr.GetByK1(kKtExact) != kKtOk) adr.ClearAll();
  if (!TakesPart(pat, adr.m_GebDatum, status, {})) return false;
  if (!ReadMasterData(pat, today, data)) return false;
  node = RemotePatientNode(key, status, data);
  return true;
}

QuilonSyncStatus StoredStatus(const std::string& value) {
  auto status = support::ParseInteger(value);
  if (!status || *status < eQlSyncNew || *status > eQlSyncDelete) return eQlSyncChange;
  return static_cast<QuilonSyncStatus>(*status);
}

}  // namespace

SQuilonError CMoxQuilon::DoUpdateRemotePatient(std::vector<std::string>& keys, CComplexCustomParamList& tree,
                                               CZParPool& pool, QuilonSyncStatus /*status*/) {
  CCustomParamList answer;
  long rc = MoxDPCustomfunctionComplex(kAddress, "updateRemotePatients", tree, answer, 1);
  if (rc != 0) return SQuilonError::DocPortalError(rc);
  SQuilonError error;
  for (const auto& pair : answer) GetError(pair, error);
  if (error.IsOK())
    for (const auto& key : keys) pool.DeleteParam(kPendingUpdateType, key);
  return error;
}

SQuilonError CMoxQuilon::UpdateRemotePatient(const std::string& patientKey, QuilonSyncStatus status) {
  if (m_InstitutionUID.empty()) return SQuilonError(4);
  CZParPool pool(dbDatabase);
  const std::string today = GetKtDate();
  const CComplexCustomParamList head = ToTree(Head(true, true, false));
  CComplexCustomParamList tree = head;
  std::vector<std::string> keys;  // of the batch being built
  std::set<std::string> handled;  // of every batch, so none is sent twice
  std::size_t nodes = 0;

  auto queueGiven = [&] { pool.StoreParam(kPendingUpdateType, patientKey, std::to_string(static_cast<int>(status))); };
  auto add = [&](const std::string& key, QuilonSyncStatus s) {
    SComplexCustomParam node;
    if (BuildNode(key, s, today, node)) tree.push_back(std::move(node)), ++nodes;
    keys.push_back(key);
    handled.insert(key);
  };
  auto send = [&]() -> SQuilonError {
    SQuilonError error = DoUpdateRemotePatient(keys, tree, pool, status);
    if (error.IsOK()) tree = head, keys.clear(), nodes = 0;
    return error;
  };

  add(patientKey, status);
  // The queue is read whole before anything is sent: a delivered batch
  // deletes entries of the table being walked.
  std::vector<std::pair<std::string, std::string>> pending;
  {
    CZParPool walk(dbDatabaseRO);
    walk.ClearAll();
    walk.m_Gruppe = CZParPool::FormatGruppe(kPendingUpdateType);
    for (int rc = walk.GetByK1(kKtLeading); rc == kKtOk; rc = walk.Next()) pending.emplace_back(walk.m_Kuerzel, walk.m_Wert);
  }
  for (const auto& [key, value] : pending) {
    if (handled.count(key)) continue;
    add(key, StoredStatus(value));
    if (nodes == kBatch)
      if (SQuilonError error = send(); !error.IsOK()) return queueGiven(), error;
  }
  if (nodes > 0)
    if (SQuilonError error = send(); !error.IsOK()) return queueGiven(), error;
  return {};
}

bool MoxUpdateRemotePatient(const std::string& patientKey) {
  CMoxQuilon quilon;
  quilon.Init(dbPraxisId);
  if (!quilon.IsInit()) return false;
  return quilon.UpdateRemotePatient(patientKey, eQlSyncChange).IsOK();
}

namespace {

support::Result<frame::CallOutput> CallMoxUpdateRemotePatient(const frame::CallArgs& args) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  frame::CallOutput out;
  out.result = frame::BoolText(MoxUpdateRemotePatient(args[0]));
  return out;
}

}  // namespace

MOX_REGISTER_EXPORT("MoxUpdateRemotePatient", "PATNR", 1, 1, CallMoxUpdateRemotePatient);
