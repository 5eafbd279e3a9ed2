// The exports of the quality-management program access (moxfremd/QuaMa.h) and
// their `moxfremd call` adapters. The opened addresses go to the shell.
#include <exception>

#include "frame/CallTable.h"
#include "host/ExportGuard.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/QuaMa.h"
#include "qm/diaQuaMaWahl.h"

namespace {

using frame::BoolText;
using frame::CallArgs;
using frame::CallOutput;
using Out = support::Result<CallOutput>;

// Each export below runs its body through host::GuardedExport, tagged "QM" and with its own name,
// and returns the bool that call gives.
template <typename Fn>
bool Guarded(const char* method, Fn&& run) {
  return host::GuardedExport("QM", method, false, std::forward<Fn>(run));
}

Out CallStart(const CallArgs&) { return CallOutput{BoolText(MoxStartQuaMa(nullptr)), {}}; }

// Reads LEFT, TOP, RIGHT and BOTTOM in that order; the first argument that is not an integer
// returns its error, and the program is not started.
Out CallStartRect(const CallArgs& args) {
  long values[4] = {};
  const char* names[4] = {"LEFT", "TOP", "RIGHT", "BOTTOM"};
  for (int i = 0; i < 4; ++i) {
    auto v = frame::ArgInt(args[i], names[i]);
    if (!v) return v.error();
    values[i] = static_cast<long>(*v);
  }
  const compat::RECT rect{values[0], values[1], values[2], values[3]};
  return CallOutput{BoolText(MoxStartQuaMaRect(nullptr, &rect)), {}};
}

Out CallDashboard(const CallArgs&) { return CallOutput{BoolText(MoxQuaMaDashboard(nullptr)), {}}; }

// ShowICD gives no result, so the adapter's output is empty.
Out CallShowIcd(const CallArgs& args) {
  MoxQMShowICD(args[0].c_str());
  return CallOutput{};
}

// ExportPersonal reads the staff records, so the practice database must be there first; if it is
// not, that error is returned and nothing is exported.
Out CallExportPersonal(const CallArgs&) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return CallOutput{BoolText(MoxQMExportPersonal()), {}};
}

}  // namespace

bool MoxStartQuaMa(compat::HWND owner) {
  return Guarded("MoxStartQuaMa", [&] { return CdiaQuaMaWahl::StartQuaMa(owner, compat::RECT{}); });
}

bool MoxStartQuaMaRect(compat::HWND owner, const compat::RECT* rect) {
  // A null rectangle becomes all zeros, which StartQuaMa takes as "open whole" and wakes the
  // services.
  return Guarded("MoxStartQuaMaRect", [&] { return CdiaQuaMaWahl::StartQuaMa(owner, rect ? *rect : compat::RECT{}); });
}

bool MoxQuaMaDashboard(compat::HWND owner) {
  return Guarded("MoxQuaMaDashboard", [&] { return CdiaQuaMaWahl::QuaMaDashboard(owner); });
}

void MoxQMShowICD(const char* code) {
  // The comma makes the guarded body give true, because ShowICD returns nothing; a null code
  // becomes an empty one.
  Guarded("MoxQMShowICD", [&] { return CdiaQuaMaWahl::ShowICD(code ? code : ""), true; });
}

bool MoxQMExportPersonal() {
  return Guarded("MoxQMExportPersonal", [] { return CdiaQuaMaWahl::ExportPersonal(); });
}

// Each registration gives the export's name, its argument names and two counts equal to the number
// of those names; the adapters read args up to that count without checking its size.
MOX_REGISTER_EXPORT("MoxStartQuaMa", "", 0, 0, CallStart);
MOX_REGISTER_EXPORT("MoxStartQuaMaRect", "LEFT TOP RIGHT BOTTOM", 4, 4, CallStartRect);
MOX_REGISTER_EXPORT("MoxQuaMaDashboard", "", 0, 0, CallDashboard);
MOX_REGISTER_EXPORT("MoxQMShowICD", "CODE", 1, 1, CallShowIcd);
MOX_REGISTER_EXPORT("MoxQMExportPersonal", "", 0, 0, CallExportPersonal);
