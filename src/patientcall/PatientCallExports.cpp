// The exports of the patient call and their `moxfremd call` adapters.
#include <exception>

#include "compat/ModuleState.h"
#include "frame/CallTable.h"
#include "host/ExportGuard.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/PatientCall.h"
#include "patientcall/diaMeditecPlayerConfig.h"
#include "patientcall/diaPatientenrufMeditecPlayer.h"

namespace {

// A null pointer becomes an empty string, so the dialogs never get null.
std::string Text(const char* text) { return text ? text : ""; }

template <typename Fn>
bool Guarded(const char* method, Fn&& run) {
  return host::GuardedExport("patientcall", method, false, std::forward<Fn>(run));
}

// The call adapters open the practice database before any dialog and pass a null parent window;
// args[0] is the scope.
support::Result<frame::CallOutput> CallShowConfig(const frame::CallArgs& args) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return frame::CallOutput{frame::BoolText(MoxShowMeditecPlayerConfig(args[0].c_str(), nullptr)), {}};
}

support::Result<frame::CallOutput> CallRufePatient(const frame::CallArgs& args) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  // The registration allows two or three arguments, so args[2] is read only when given and
  // defaults to "".
  const char* place = args.size() > 2 ? args[2].c_str() : "";
  return frame::CallOutput{
      frame::BoolText(MoxRufePatientMeditecPlayer(args[0].c_str(), args[1].c_str(), place, nullptr)), {}};
}

}  // namespace

extern "C" bool MoxShowMeditecPlayerConfig(const char* scope, compat::HWND parent) {
  // The resources object lives through the whole call, so the dialog is built from this library's
  // dialogs and texts.
  compat::CLibraryResources resources;  // this library's dialogs and texts
  return Guarded("MoxShowMeditecPlayerConfig", [&] {
    CDiaMeditecPlayerConfig dialog(Text(scope), parent);
    // True only when the dialog closes with IDOK.
    return dialog.DoModal() == compat::IDOK;
  });
}

extern "C" bool MoxRufePatientMeditecPlayer(const char* scope, const char* patientNumber, const char* place,
                                            compat::HWND parent) {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  return Guarded("MoxRufePatientMeditecPlayer", [&] {
    CDiaPatientenrufMeditecPlayer dialog(Text(scope), Text(patientNumber), Text(place), parent);
    return dialog.DoModal() == compat::IDOK;
  });
}

// The scope is the only argument, at least and at most one.
MOX_REGISTER_EXPORT("MoxShowMeditecPlayerConfig", "SCOPE", 1, 1, CallShowConfig);
// PATNR is required, PLACE optional: two to three arguments.
MOX_REGISTER_EXPORT("MoxRufePatientMeditecPlayer", "SCOPE PATNR [PLACE]", 2, 3, CallRufePatient);
