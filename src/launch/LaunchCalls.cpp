// `moxfremd call` adapters of the side-program exports.
#include "advisor/PatTransferLines.h"
#include "frame/CallTable.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/PatTransfer.h"
#include "moxfremd/SidePrograms.h"

namespace {

using frame::BoolText;
using frame::CallArgs;
using frame::CallOutput;
using Out = support::Result<CallOutput>;

// The launchers read workstation parameters; the CLI opens the root's
// practice database for them.
template <typename Fn>
frame::CallAdapter WithDb(Fn fn) {
  // The practice database is opened before every call; if that fails, its error is returned and
  // the export is not run.
  return [fn](const CallArgs& args) -> Out {
    if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
    return fn(args);
  };
}

// The adapter for exports without parameters ignores its arguments and prints the boolean result.
template <bool (*Fn)()>
Out Bool(const CallArgs&) { return CallOutput{BoolText(Fn()), {}}; }

// An optional argument that was not given is passed as an empty string.
std::string Arg(const CallArgs& args, size_t i) { return i < args.size() ? args[i] : std::string(); }

// a[0] is present because the registration below asks for at least one argument; the transfer
// lines are printed only when the advisor imported data.
Out RunOv(const CallArgs& a) {
  CPatTransfer answer;
  CallOutput out{BoolText(Run_Mox_OV(a[0], Arg(a, 1), Arg(a, 2), Arg(a, 3), Arg(a, 4), &answer)), {}};
  if (answer.imported) out.outs = advisor::TransferLines(answer);
  return out;
}

Out CallOv(const CallArgs& a) {
  CPatTransfer answer;
  CallOutput out{BoolText(Call_Mox_OV(a[0].c_str(), Arg(a, 1).c_str(), &answer)), {}};
  if (answer.imported) out.outs = advisor::TransferLines(answer);
  return out;
}

// All three arguments are optional, so a missing one is passed as an empty string; the integer
// result is printed in decimal.
template <int (*Fn)(const std::string&, const std::string&, const std::string&)>
Out Raz(const CallArgs& a) { return CallOutput{std::to_string(Fn(Arg(a, 0), Arg(a, 1), Arg(a, 2))), {}}; }

Out Ovl(const CallArgs& a) { return CallOutput{std::to_string(RunOVL(Arg(a, 0), Arg(a, 1))), {}}; }

Out Daisy(const CallArgs& a) {
  // A missing or empty SCHEDULE means 0; only 0 to 3 are accepted before the cast to GebOrdnung,
  // so "7" is rejected with InvalidArgument.
  auto schedule = frame::ArgInt(Arg(a, 1).empty() ? "0" : a[1], "SCHEDULE");
  if (!schedule) return schedule.error();
  if (*schedule < 0 || *schedule > 3)
    return support::MakeError(support::Errc::InvalidArgument, "SCHEDULE must be 0 (BEMA) to 3 (GOAE)");
  // A missing or empty HOZ means false.
  auto hoz = frame::ArgBool(Arg(a, 3).empty() ? "0" : a[3], "HOZ");
  if (!hoz) return hoz.error();
  return CallOutput{BoolText(RunDaisy(a[0], static_cast<GebOrdnung>(*schedule), Arg(a, 2), *hoz)), {}};
}

// The text is printed even when the export fails, and is then empty.
Out Begruendung(const CallArgs&) {
  std::string text;
  return CallOutput{BoolText(DaisyBegruendung(text)), {{"text", text}}};
}

Out Analogie(const CallArgs&) {
  SDaisyAnalogie r;
  // All seven fields are printed even on failure, so the output always has the same keys.
  return CallOutput{BoolText(DaisyAnalogierechner(r)),
                    {{"gebuehrenordnung", r.gebuehrenordnung}, {"analogziffer", r.analogziffer},
                     {"punkte", r.punkte}, {"honorar_einfach", r.honorar_einfach}, {"faktor", r.faktor},
                     {"honorar", r.honorar}, {"text", r.text}}};
}

// a[0] exists because both exports here require exactly one argument.
Out PptDemo(const CallArgs& a) { return CallOutput{BoolText(RunPPTDemo(a[0])), {}}; }
Out Virentest(const CallArgs& a) { return CallOutput{std::to_string(RunVirentest(a[0])), {}}; }

Out KsPath(const CallArgs&) {
  std::string path;
  return CallOutput{BoolText(GetKSZahnarztverlagPath(path)), {{"path", path}}};
}

Out Telemed(const CallArgs& a) {
  // The number is parsed as FLAG and then narrowed to int for the export.
  auto flag = frame::ArgInt(a[0], "FLAG");
  if (!flag) return flag.error();
  return CallOutput{std::to_string(RunTelemed(static_cast<int>(*flag))), {}};
}

Out Infoseiten(const CallArgs&) { return CallOutput{BoolText(ShowInfoseiten(nullptr)), {}}; }

Out WerbeData(const CallArgs& a) {
  // As with FLAG, the parsed number is narrowed to int.
  auto n = frame::ArgInt(a[0], "N");
  if (!n) return n.error();
  std::string page, image;
  const bool ok = GetLstWerbeData(static_cast<int>(*n), page, image);
  return CallOutput{BoolText(ok), {{"page", page}, {"image", image}}};
}

}  // namespace

// Each entry gives the export's name, its usage text, the minimum and maximum argument count, and
// its adapter, which opens the database first.
MOX_REGISTER_EXPORT("Has_Mox_OV", "", 0, 0, WithDb(Bool<Has_Mox_OV>));
MOX_REGISTER_EXPORT("Run_Mox_OV", "PATNR [CALLER [INFILE [OUTFILE [BEFUND32]]]]", 1, 5, WithDb(RunOv));
MOX_REGISTER_EXPORT("Call_Mox_OV", "PATNR [TEXT]", 1, 2, WithDb(CallOv));
MOX_REGISTER_EXPORT("Has_RAZ", "", 0, 0, WithDb(Bool<Has_RAZ>));
MOX_REGISTER_EXPORT("RunRAZ", "[BEFUND [PLAN [RAZPLAN]]]", 0, 3, WithDb(Raz<RunRAZ>));
MOX_REGISTER_EXPORT("RunRAZ2", "[BEFUND [PLAN [RAZPLAN]]]", 0, 3, WithDb(Raz<RunRAZ2>));
MOX_REGISTER_EXPORT("RunOVL", "[BEFUND [PLAN]]", 0, 2, WithDb(Ovl));
MOX_REGISTER_EXPORT("UseAsgard", "", 0, 0, WithDb(Bool<UseAsgard>));
MOX_REGISTER_EXPORT("HasDaisyHOZ", "", 0, 0, WithDb(Bool<HasDaisyHOZ>));
MOX_REGISTER_EXPORT("RunDaisy", "LINK [SCHEDULE(0-3) [FEENUMBER [HOZ]]]", 1, 4, WithDb(Daisy));
MOX_REGISTER_EXPORT("DaisyBegruendung", "", 0, 0, WithDb(Begruendung));
MOX_REGISTER_EXPORT("DaisyAnalogierechner", "", 0, 0, WithDb(Analogie));
MOX_REGISTER_EXPORT("RunPPTDemo", "NAME", 1, 1, WithDb(PptDemo));
MOX_REGISTER_EXPORT("RunMediservDemo", "", 0, 0, WithDb(Bool<RunMediservDemo>));
MOX_REGISTER_EXPORT("VirentestVorhanden", "", 0, 0, WithDb(Bool<VirentestVorhanden>));
MOX_REGISTER_EXPORT("RunVirentest", "PATH", 1, 1, WithDb(Virentest));
MOX_REGISTER_EXPORT("GetKSZahnarztverlagPath", "", 0, 0, WithDb(KsPath));
MOX_REGISTER_EXPORT("RunTelemed", "FLAG", 1, 1, WithDb(Telemed));
MOX_REGISTER_EXPORT("ShowInfoseiten", "", 0, 0, WithDb(Infoseiten));
MOX_REGISTER_EXPORT("GetLstWerbeData", "N", 1, 1, WithDb(WerbeData));
MOX_REGISTER_EXPORT("RunMV", "", 0, 0, WithDb(Bool<RunMV>));
