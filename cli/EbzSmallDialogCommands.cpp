// The smaller EBZ dialogs, worked by --dialog SCRIPT and --answers:
// moxfremd ebz answer FILE
//   the answer display: every field shown as "NAME=value" (the control
//   names), "FESTGRID=a,b,c" per finding, "SUCESS=" and "ERROR=" (1 shown,
//   0 not); exit 1 when the answer cannot be read (the fields stay empty).
// moxfremd ebz insurers
//   the participating-insurers list: one line per ticked insurer, code TAB
//   name TAB text.
// moxfremd ebz signer [--dentist LEBID]
//   who signs: "signer-type=", "signer-id=", "result=".
// moxfremd ebz change-option --plan-type KFO|ZE|PAR [--preselect N] [--unavailable N,...]
//   the change-of-case dialog: "option=" (0 to 6).
// moxfremd ebz insurer-change PATNR DATE1 DATE2
//   whether the patient changed insurer between the dates: "change=true|false"
//   and "ik=" (the code at DATE2).
#include <iostream>

#include "EbzCommand.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/DiaEBZ.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace cli::ebz {
namespace {

// Closes the practice database when it leaves scope, so every return after the open, early ones
// included, closes it.
struct Closer {
  ~Closer() { host::ClosePracticeDatabase(); }
};

int RunAnswer(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("ebz answer: usage: moxfremd ebz answer FILE");
  if (!OpenPracticeDatabaseIfPresent("ebz answer")) return kExitFailed;
  Closer closer;
  CDiaEBZDisplayAntw dialog(support::Utf8ToAnsi(args[0]));
  dialog.DoModal();
  // Only fields whose control is visible are printed; a hidden control yields no line at all.
  for (const char* name : CDiaEBZDisplayAntw::FieldNames())
    if (const CWPFTextBox* field = dialog.Field(name); field && field->IsWindowVisible())
      std::cout << name << '=' << LineField(field->GetWindowText()) << '\n';
  // Finding rows are printed only while the grid is visible, each row as its first three cells
  // joined with commas.
  const CWPFMatrixBase& grid = dialog.Findings();
  if (grid.IsWindowVisible())
    for (int row = 0; row < grid.GetRowCount(); ++row)
      std::cout << "FESTGRID=" << LineField(grid.GetCell(row, 0) + "," + grid.GetCell(row, 1) + "," + grid.GetCell(row, 2))
                << '\n';
  // Both marks are always printed, as 1 or 0, whatever the read result.
  std::cout << "SUCESS=" << (dialog.SuccessMark().IsWindowVisible() ? 1 : 0) << '\n';
  std::cout << "ERROR=" << (dialog.ErrorMark().IsWindowVisible() ? 1 : 0) << '\n';
  // The exit status comes from the read result after everything is printed, so a failed read still
  // prints whatever the dialog shows.
  return dialog.Read() ? kExitOk : kExitFailed;
}

int RunInsurers(const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("ebz insurers: usage: moxfremd ebz insurers");
  if (!OpenPracticeDatabaseIfPresent("ebz insurers")) return kExitFailed;
  Closer closer;
  CDiaEBZIkAbfrage dialog;
  // A dialog not closed with OK prints nothing and still exits with success.
  if (dialog.DoModal() != compat::IDOK) return kExitOk;
  for (const auto& entry : dialog.m_Selected)
    std::cout << LineField(entry.m_sIK) << '\t' << LineField(entry.m_sName) << '\t'
              << LineField(support::Utf8ToAnsi(entry.m_sText)) << '\n';
  return kExitOk;
}

int RunSigner(const std::vector<std::string>& args) {
  std::string dentist;
  // Only the exact pair "--dentist LEBID" is accepted; no arguments leaves the dentist empty,
  // anything else is a usage error.
  if (args.size() == 2 && args[0] == "--dentist") dentist = support::Utf8ToAnsi(args[1]);
  else if (!args.empty()) return UsageError("ebz signer: usage: moxfremd ebz signer [--dentist LEBID]");
  if (!OpenPracticeDatabase("ebz signer")) return kExitFailed;
  Closer closer;
  CDiaEBZSelectSignatur dialog(dentist);
  // The signer fields are printed whatever the dialog returned, and the raw result value follows
  // them; the exit status is success either way.
  const auto result = dialog.DoModal();
  std::cout << "signer-type=" << dialog.m_nSignerType << '\n';
  std::cout << "signer-id=" << LineField(dialog.m_sSignerId) << '\n';
  std::cout << "result=" << result << '\n';
  return kExitOk;
}

int RunChangeOption(const std::vector<std::string>& args) {
  const char* usage =
      "ebz change-option: usage: moxfremd ebz change-option --plan-type KFO|ZE|PAR [--preselect N] [--unavailable N,...]";
  std::string type, preselect, unavailable;
  // Arguments are taken in pairs; a lone trailing argument is never visited here and is caught by
  // the count check below.
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--plan-type") type = args[i + 1];
    else if (args[i] == "--preselect") preselect = args[i + 1];
    else if (args[i] == "--unavailable") unavailable = args[i + 1];
    else return UsageError(usage);
  }
  // An odd count or a missing plan type is a usage error, e.g. "--plan-type" alone gives one
  // argument, the loop does not run, and 1 is odd.
  if (args.size() % 2 != 0 || type.empty()) return UsageError(usage);
  EnEBZPlanTypWechsel planType;
  if (type == "KFO") planType = EBZ_PLANTYP_KFO;
  else if (type == "ZE") planType = EBZ_PLANTYP_ZE;
  else if (type == "PAR") planType = EBZ_PLANTYP_PAR;
  else return Failure("ebz change-option: unknown plan type \"" + type + "\" (KFO, ZE or PAR)");
  // Parses an option number bounded to 0..6; a non-number or an out-of-range value gives an empty
  // result.
  auto option = [](const std::string& text) { return support::ParseInteger(text, 0, 6); };
  std::vector<EnEBZWechsel> off;
  // Splits the comma list, e.g. "2,5": pos 0 takes "2", pos 2 takes "5" up to the end, then pos 4
  // exceeds size 3 and stops. A trailing comma, as in "2,", reaches pos 2 equal to the size,
  // parses "" and fails.
  for (size_t pos = 0; !unavailable.empty() && pos <= unavailable.size();) {
    size_t comma = unavailable.find(',', pos);
    if (comma == std::string::npos) comma = unavailable.size();
    const auto n = option(unavailable.substr(pos, comma - pos));
    if (!n) return Failure("ebz change-option: unknown option \"" + unavailable.substr(pos, comma - pos) + "\" (0 to 6)");
    off.push_back(static_cast<EnEBZWechsel>(*n));
    pos = comma + 1;
  }
  std::optional<std::int64_t> pre;
  // The preselect value is parsed and assigned inside the condition, and only when the option was
  // given.
  if (!preselect.empty() && !(pre = option(preselect)))
    return Failure("ebz change-option: unknown option \"" + preselect + "\" (0 to 6)");
  CDiaWechselOption dialog(planType);
  if (pre) dialog.PreSelect(static_cast<EnEBZWechsel>(*pre));
  dialog.SetWechselOptionenNichtVerfuegbar(off);
  const bool confirmed = dialog.DoModal() == compat::IDOK;
  // A cancelled dialog prints option 0, so 0 also stands for no confirmed choice.
  std::cout << "option=" << (confirmed ? static_cast<int>(dialog.GetWechselOption()) : 0) << '\n';
  return kExitOk;
}

// Only shape is checked: eight digits, so "99999999" passes and is not tested as a calendar date.
bool IsDate(const std::string& text) {
  return text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos;
}

int RunInsurerChange(const std::vector<std::string>& args) {
  if (args.size() != 3) return UsageError("ebz insurer-change: usage: moxfremd ebz insurer-change PATNR DATE1 DATE2");
  if (!IsDate(args[1]) || !IsDate(args[2])) return Failure("ebz insurer-change: the dates are YYYYMMDD");
  if (!OpenPracticeDatabase("ebz insurer-change")) return kExitFailed;
  Closer closer;
  // The patient number as the records store it, so "1001" finds "      1001" too.
  const std::string patNr = CEplanAntrag::GetPlanKey(support::Utf8ToAnsi(args[0]), "1").first;
  std::string ik;
  // The insurer code is filled in through the last argument.
  bool change = CDiaWechselOption::HatKassenWechsel(patNr, args[1], args[2], ik);
  // A second query with the trimmed number runs only when the first found no code and the stored
  // form carried blanks; its answer replaces the first.
  if (ik.empty() && patNr != Trim(patNr)) change = CDiaWechselOption::HatKassenWechsel(Trim(patNr), args[1], args[2], ik);
  std::cout << "change=" << (change ? "true" : "false") << '\n';
  std::cout << "ik=" << LineField(ik) << '\n';
  return kExitOk;
}

}  // namespace
}  // namespace cli::ebz

// Each registration pairs the sub-command name with its help line and handler.
MOX_EBZ_SUBCOMMAND("answer", "answer FILE                 the answer display: NAME=value per field, SUCESS=, ERROR=",
                   cli::ebz::RunAnswer);
MOX_EBZ_SUBCOMMAND("insurers", "insurers                    the participating insurers ticked: code TAB name TAB text",
                   cli::ebz::RunInsurers);
MOX_EBZ_SUBCOMMAND("signer", "signer [--dentist LEBID]    who signs: signer-type=, signer-id=", cli::ebz::RunSigner);
MOX_EBZ_SUBCOMMAND("change-option",
                   "change-option --plan-type KFO|ZE|PAR [--preselect N] [--unavailable N,...]  option= (0 to 6)",
                   cli::ebz::RunChangeOption);
MOX_EBZ_SUBCOMMAND("insurer-change", "insurer-change PATNR DATE1 DATE2  change=true|false, ik= (code at DATE2)",
                   cli::ebz::RunInsurerChange);
