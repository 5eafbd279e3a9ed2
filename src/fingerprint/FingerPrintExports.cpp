// The exports of the fingerprint sign-in and their `moxfremd call` adapters.
#include <atomic>
#include <exception>

#include "compat/ModuleState.h"
#include "fingerprint/PrintRecord.h"
#include "fingerprint/diaFingerPrint.h"
#include "frame/CallTable.h"
#include "host/ExportGuard.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/FingerPrint.h"

namespace {

// Set while a scan dialog is open. The exchange in ScanFingerPrints lets one caller in at a time,
// and any other gets false.
std::atomic<bool> g_dialogRuns{false};

support::Result<frame::CallOutput> CallInstalled(const frame::CallArgs&) {
  return frame::CallOutput{frame::BoolText(IsFingerPrintInstalled()), {}};
}

support::Result<frame::CallOutput> CallScan(const frame::CallArgs& args) {
  // The practice database is opened first. args[0] is the user id; the registration fixes the call
  // to one argument.
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{frame::BoolText(ScanFingerPrints(nullptr, args[0].c_str())), {}};
}

}  // namespace

extern "C" bool IsFingerPrintInstalled() try {
  fingerprint::CGrFinger sdk;
  // True when the SDK library loads; the object is discarded afterwards.
  return sdk.Load();
} MOX_EXPORT_CATCH("fingerprint", false)

extern "C" bool ScanFingerPrints(compat::HWND parent, const char* userId) try {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  const std::string id = userId ? userId : "";
  // A null userId becomes empty. Only the identify id or a valid user id opens the dialog.
  if (id != fingerprint::kIdentifyUserId && !fingerprint::IsValidUserId(id)) {
    MOX_TRACE(1, "fingerprint", "ScanFingerPrints: user id refused");
    return false;
  }
  if (g_dialogRuns.exchange(true)) return false;
  struct Ended {
    // The guard clears the flag on every way out, also when the dialog throws.
    ~Ended() { g_dialogRuns = false; }
  } ended;
  CdiaFingerPrint dialog(id, parent);
  const compat::INT_PTR end = dialog.DoModal();
  // Identifying succeeds on any end but -1; enrolling a user succeeds only on IDOK.
  return id == fingerprint::kIdentifyUserId ? end != -1 : end == compat::IDOK;
} MOX_EXPORT_CATCH("fingerprint", false)

MOX_REGISTER_EXPORT("IsFingerPrintInstalled", "", 0, 0, CallInstalled);
MOX_REGISTER_EXPORT("ScanFingerPrints", "USER", 1, 1, CallScan);
