// The exported order number and its adapter for `moxfremd call`.
#include "frame/CallTable.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/LabRechKZBV.h"
#include "moxfremd/LabRechExport.h"

std::string MoxGetAuftragsnummer(const std::string& patNr, const std::string& lfdPlan,
                                 const std::string& ape) {
  return CLabRechKZBV::GetAuftragsnummer(patNr, lfdPlan, ape);
}

namespace {

support::Result<frame::CallOutput> CallMoxGetAuftragsnummer(const frame::CallArgs& args) {
  // The number is built from the practice's records; a host without an open
  // practice database (the CLI) opens the root's one for it.
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  frame::CallOutput out;
  out.result = MoxGetAuftragsnummer(args[0], args[1], args[2]);
  return out;
}

}  // namespace

MOX_REGISTER_EXPORT("MoxGetAuftragsnummer", "PATNR LFDPLAN APE", 3, 3, CallMoxGetAuftragsnummer);
