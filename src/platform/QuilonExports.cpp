// MoxGetQlInstitutionUID and its adapter for `moxfremd call`.
#include "frame/CallTable.h"
#include "host/ExportGuard.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/MoxQuilon.h"

// Builds a connector for the message window, initialises it for the current practice and returns
// its institution UID. The catch macro is given an empty string as its fallback.
std::string MoxGetQlInstitutionUID(compat::HWND msgWnd) try {
  CMoxQuilon quilon(msgWnd);
  quilon.Init(dbPraxisId);
  return quilon.m_InstitutionUID;
} MOX_EXPORT_CATCH("platform", std::string())

namespace {

// A failure to open the practice database is passed on. No message window is given.
support::Result<frame::CallOutput> CallMoxGetQlInstitutionUID(const frame::CallArgs&) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  frame::CallOutput out;
  out.result = MoxGetQlInstitutionUID(nullptr);
  return out;
}

}  // namespace

MOX_REGISTER_EXPORT("MoxGetQlInstitutionUID", "", 0, 0, CallMoxGetQlInstitutionUID);
