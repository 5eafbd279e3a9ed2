// moxfremd ebz write PATNR PLANNR --kind K [--version V] [--preview]
//                    [--signer PID] [--change N]
//   writes, validates and files an application (or notification) for a plan:
//   FillAntrag, the plan module's block, AntragsEnde. Prints "antrag=NUMBER"
//   and "file=STORED FILE", or "error=CODE" when the document could not be
//   written (the messages go to stderr as message boxes).
// moxfremd ebz show FILE
//   the preview of a stored document (stylesheet, opened with the shell).
#include <iostream>

#include "EbzCommand.h"
#include "EbzPlans.h"
#include "ebz/EbzPlanModule.h"
#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPlan.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"
#include "support/Atoi.h"

namespace cli::ebz {
namespace {

// The sequence of the plan's status line of that application or
// notification, empty when it has none.
std::string LfdNrOf(const std::string& patNr, const std::string& planNr, const std::string& antrag) {
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(patNr, planNr, lines);
  for (const auto& line : lines)
    if ((line.m_sArt == "1" || line.m_sArt == "2") && line.m_sAntragsNummer == antrag) return line.m_sLfdNr;
  return {};
}

// The running number for the new document: the plan's last application
// (or notification) again while it may still be rewritten, else the next.
unsigned NextLfdNr(const std::string& patNr, const std::string& planNr, bool mitteilung) {
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(patNr, planNr, lines);
  unsigned last = 0;
  std::string lastAntrag;
  for (const auto& line : lines) {
    if (line.m_sArt != "1" && line.m_sArt != "2") continue;
    const std::string lfd = CEplanAntrag::GetLfdNrFromAntrag(line.m_sAntragsNummer);
    if (!IsNumeric(lfd)) continue;
    const unsigned n = static_cast<unsigned>(support::Atoi(lfd));
    if ((n >= 61) != mitteilung || n < last) continue;
    last = n;
    lastAntrag = line.m_sAntragsNummer;
  }
  if (last == 0) return mitteilung ? 61 : 1;
  return CEplanAntrag::IsEBZUpdatePossible(patNr, planNr, lastAntrag) ? last : last + 1;
}

struct WriteArgs {
  std::string patNr, planNr, kind, version, signer, change = "0";
  bool preview = false;
};

int ParseWrite(const std::vector<std::string>& args, WriteArgs& out) {
  const char* usage =
      "ebz write: usage: moxfremd ebz write PATNR PLANNR --kind ZER|KFO|KBR|KGL|PAR|PMB|UPT|MIT [--version V] "
      "[--preview] [--signer PID] [--change N]";
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= args.size()) return false;
      target = support::Utf8ToAnsi(args[++i]);
      return true;
    };
    if (a == "--kind" || a == "--version" || a == "--signer" || a == "--change") {
      std::string& target = a == "--kind" ? out.kind : a == "--version" ? out.version : a == "--signer" ? out.signer : out.change;
      if (!value(target)) return UsageError(usage);
    } else if (a == "--preview") {
      out.preview = true;
    } else if (a.rfind("--", 0) == 0) {
      return UsageError(usage);
    } else {
      positional.push_back(support::Utf8ToAnsi(a));
    }
  }
  if (positional.size() != 2 || out.kind.empty()) return UsageError(usage);
  // Patient and plan numbers end up in file names: digits and blanks only.
  if (!IsDigitsOrBlanks(positional[0]) || !IsDigitsOrBlanks(positional[1]))
    return UsageError("ebz write: PATNR and PLANNR are numbers");
  out.patNr = positional[0];
  out.planNr = positional[1];
  return kExitOk;
}

int RunWrite(const std::vector<std::string>& args) {
  WriteArgs wa;
  if (int rc = ParseWrite(args, wa); rc != kExitOk) return rc;
  if (!OpenPracticeDatabase("ebz write")) return kExitFailed;
  struct Closer {
    ~Closer() { host::ClosePracticeDatabase(); }
  } closer;

  CZPlan plan(dbDatabaseRO);
  if (!FindPlan(wa.patNr, wa.planNr, plan)) return Failure("ebz write: no plan " + wa.patNr + " " + wa.planNr);
  const std::string version = wa.version.empty() ? CEplanAntrag::GetCurrentLogicVersion() : wa.version;
  const std::string today = GetKtDate();

  CEplanAntrag rec;
  rec.m_bPreview = wa.preview;
  const int rc = rec.FillAntrag(plan.m_PatNr, plan.m_LebId, today, wa.kind, version);
  if (rc != 0) {
    std::cout << "error=" << rc << '\n';
    return kExitFailed;
  }
  const std::string antrag = rec.GetNewAntragsnummer(plan.m_LebId, today, wa.kind, plan.m_PatNr, plan.m_LfdPlan,
                                                     NextLfdNr(plan.m_PatNr, plan.m_LfdPlan, wa.kind == "MIT"));
  if (antrag.empty()) {
    std::cout << "error=" << rec.m_nError << '\n';
    return kExitFailed;
  }
  if (!::ebz::WritePlanBlock(rec, plan.m_PatNr, plan.m_LfdPlan, wa.kind))
    return Failure("ebz write: the plan block could not be written");
  const std::string file = rec.CreateEBZFileName("", antrag, antrag);
  // A rewrite of an application not yet sent replaces its file; its old
  // status line goes only once the new one is written, so a refused
  // rewrite leaves the history as it was.
  const std::string superseded = wa.preview ? std::string() : LfdNrOf(plan.m_PatNr, plan.m_LfdPlan, antrag);
  if (!rec.AntragsEnde(file, wa.signer, wa.change)) return kExitFailed;
  if (!superseded.empty()) CEplanAntrag::RemoveEBZEntry(plan.m_PatNr, plan.m_LfdPlan, antrag, superseded);
  std::cout << "antrag=" << support::AnsiToUtf8(antrag) << '\n';
  std::cout << "file=" << support::AnsiToUtf8(wa.preview ? file : CEplanAntrag::GetAntragsfile(antrag)) << '\n';
  return kExitOk;
}

int RunShow(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("ebz show: usage: moxfremd ebz show FILE");
  const std::string file = support::Utf8ToAnsi(args[0]);
  std::string title = CEplanAntrag::GetFileName(file);
  title = title.substr(0, title.rfind('.'));
  if (!OpenPracticeDatabase("ebz show")) return kExitFailed;
  const bool shown = CEplanAntrag::ShowXML(CEplanAntrag::GetDokArtFromAntrag(title.size() > 6 ? title.substr(6) : ""), file);
  host::ClosePracticeDatabase();
  return shown ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace cli::ebz

MOX_EBZ_SUBCOMMAND("write",
                   "write PATNR PLANNR --kind K [--version V] [--preview] [--signer PID] [--change N]  write, "
                   "validate and file an application",
                   cli::ebz::RunWrite);
MOX_EBZ_SUBCOMMAND("show", "show FILE                   preview of a document (stylesheet, opened with the shell)",
                   cli::ebz::RunShow);
