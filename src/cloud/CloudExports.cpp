// The export of the update-service registration and its `moxfremd call` adapter.
#include "cloud/DiaVantrixRegister.h"
#include "frame/CallTable.h"
#include "host/ExportGuard.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/KeltoConnect.h"

namespace {

// Adapter for the call table: it fails with the practice database's error when that database
// cannot be ensured. Otherwise it opens the dialog without a parent and returns the dialog's
// result as text.
support::Result<frame::CallOutput> CallVantrixRegister(const frame::CallArgs&) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{std::to_string(MoxCallVantrixRegister(nullptr)), {}};
}

}  // namespace

extern "C" int MoxCallVantrixRegister(compat::HWND parent) {
  return host::GuardedExport("KeltoConnect", "MoxCallVantrixRegister", static_cast<int>(compat::IDCANCEL), [&] {
    CDiaVantrixRegister dialog(parent);
    return static_cast<int>(dialog.DoModal());
  });
}

// Registers the adapter under the same name as the exported function.
MOX_REGISTER_EXPORT("MoxCallVantrixRegister", "", 0, 0, CallVantrixRegister);
