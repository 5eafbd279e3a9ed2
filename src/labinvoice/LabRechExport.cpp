// The exported order number and its adapter for `moxfremd call`.
#include "frame/CallTable.h"
#include "host/ExportGuard.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/LabRechKZBV.h"
#include "moxfremd/LabRechExport.h"

extern "C" bool MoxGetAuftragsnummer(const char* patNr, const char* lfdPlan, const char* ape, std::string& nummer) try {
  const auto text = [](const char* t) { return std::string(t ? t : ""); };
  nummer = CLabRechKZBV::GetAuftragsnummer(text(patNr), text(lfdPlan), text(ape));
  return !nummer.empty();
} MOX_EXPORT_CATCH("LabRech", false)

namespace {

support::Result<frame::CallOutput> CallMoxGetAuftragsnummer(const frame::CallArgs& args) {
  // The number is built from the practice's records; a host without an open
  // practice database (the CLI) opens the root's one for it.
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  frame::CallOutput out;
  MoxGetAuftragsnummer(args[0].c_str(), args[1].c_str(), args[2].c_str(), out.result);
  return out;
}

}  // namespace

MOX_REGISTER_EXPORT("MoxGetAuftragsnummer", "PATNR LFDPLAN APE", 3, 3, CallMoxGetAuftragsnummer);
