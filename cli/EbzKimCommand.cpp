// moxfremd ebz sign FILE
//   signs a stored application through the telematics module; prints
//   "signed=" and the store path of the container (empty when it failed).
// moxfremd ebz send FILE [--signer PID]
//   signs and sends it over KIM to the insurer of its history line; prints
//   "true" or "false" (the messages go to stderr as message boxes).
// moxfremd ebz receive
//   lets the telematics module work its KIM inbox; one line per message:
//   "delivered=ANTRAG", "answer=ANTRAG" or "error=ANTRAG", with "patient=".
// FILE is the stored application as `ebz write` prints it (file=).
#include <iostream>

#include "EbzCommand.h"
#include "ebz/EbzDocumentAttribute.h"
#include "ebz/EbzTelematik.h"
#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

namespace cli::ebz {
namespace {

struct Closer {
  ~Closer() { host::ClosePracticeDatabase(); }
};

// "…\EEBZ0_<number>.xml" -> "<number>"
std::string AntragOf(const std::string& file) {
  std::string name = CEplanAntrag::GetFileName(file);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) name.resize(name.size() - 4);
  return name.rfind("EEBZ0_", 0) == 0 ? name.substr(6) : std::string();
}

// The application's history line; false when the plan has none of that number.
bool FindLine(const std::string& antrag, CEBZStatusline& line) {
  const auto [pat, plan] = CEplanAntrag::GetPlanKeyFromAntrag(antrag);
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(pat, plan, lines);
  const size_t at = CEplanAntrag::FindStatusLine(antrag, lines, "12");
  line = lines[at];
  return !line.m_sLfdNr.empty();
}

// Parses FILE [--signer PID]; the application's file and line.
int Prepare(const std::vector<std::string>& args, bool signer, std::string& file, std::string& pid,
            CEBZStatusline& line) {
  const std::string usage = signer ? "ebz send: usage: moxfremd ebz send FILE [--signer PID]"
                                   : "ebz sign: usage: moxfremd ebz sign FILE";
  bool pidGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (signer && args[i] == "--signer" && i + 1 < args.size()) {
      pid = support::Utf8ToAnsi(args[++i]);
      pidGiven = true;
    } else if (args[i].rfind("--", 0) == 0 || !file.empty()) {
      return UsageError(usage);
    } else {
      file = support::Utf8ToAnsi(args[i]);
    }
  }
  const std::string antrag = AntragOf(file);
  if (antrag.empty()) return UsageError(usage + " (FILE: EEBZ0_<application number>.xml)");
  if (!OpenPracticeDatabase(signer ? "ebz send" : "ebz sign")) return kExitFailed;
  if (!FindLine(antrag, line)) {
    host::ClosePracticeDatabase();
    return Failure("no application " + support::AnsiToUtf8(antrag) + " in the plan's history");
  }
  if (!pidGiven) pid = Trim(line.m_sPid);
  return kExitOk;
}

int RunSign(const std::vector<std::string>& args) {
  std::string file, pid;
  CEBZStatusline line;
  if (int rc = Prepare(args, false, file, pid, line); rc != kExitOk) return rc;
  Closer closer;
  const auto [pat, plan] = CEplanAntrag::GetPlanKeyFromAntrag(AntragOf(file));
  CEplanAntrag rec;
  std::string signedFile;
  const bool ok = rec.SignAntragFile(nullptr, pat, plan, file, line.m_sArt == "2" ? "MIT" : "", signedFile, true);
  std::cout << "signed=" << support::AnsiToUtf8(ok ? signedFile : std::string()) << '\n';
  return ok ? kExitOk : kExitFailed;
}

int RunSend(const std::vector<std::string>& args) {
  std::string file, pid;
  CEBZStatusline line;
  if (int rc = Prepare(args, true, file, pid, line); rc != kExitOk) return rc;
  Closer closer;
  const std::string antrag = AntragOf(file);
  const auto [pat, plan] = CEplanAntrag::GetPlanKeyFromAntrag(antrag);
  // The signer chosen for this send goes into the application's line first.
  if (pid != line.m_sPid && Trim(line.m_sSendeDatum).empty()) {
    line.m_sPid = pid;
    CEplanAntrag::CreateOrUpdateEBZentry(pat, plan, line);
  }
  const std::string stored = CEplanAntrag::GetAntragsfile(antrag);
  CEplanAntrag rec;
  rec.m_sIK = line.m_sIK;
  rec.m_sVersion = ::ebz::StoredDocumentAttribute(stored, "logische_version", 5);
  const bool ok = rec.SendAntragwithKim(nullptr, pat, plan, file, ::ebz::StoredDocumentAttribute(stored, "nachrichtentyp", 3));
  std::cout << (ok ? "true" : "false") << '\n';
  return ok ? kExitOk : kExitFailed;
}

int RunReceive(const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("ebz receive: usage: moxfremd ebz receive");
  if (!OpenPracticeDatabase("ebz receive")) return kExitFailed;
  Closer closer;
  const int count = ::ebz::ModuleReceive(nullptr, [](const std::string& kind, const std::string& antrag,
                                                       const std::string& patNr) {
    const std::string patient = kind == "delivered" ? Trim(CEplanAntrag::GetPatNrFromAntrag(antrag)) : patNr;
    std::cout << kind << '=' << LineField(antrag) << " patient=" << LineField(patient) << '\n';
  });
  return count < 0 ? kExitFailed : kExitOk;
}

}  // namespace
}  // namespace cli::ebz

MOX_EBZ_SUBCOMMAND("sign", "sign FILE                   sign a stored application (signed=CONTAINER)", cli::ebz::RunSign);
MOX_EBZ_SUBCOMMAND("send", "send FILE [--signer PID]    sign and send it over KIM (true/false)", cli::ebz::RunSend);
MOX_EBZ_SUBCOMMAND("receive", "receive                     take in the KIM inbox: KIND=ANTRAG patient=PATNR a message",
                   cli::ebz::RunReceive);
