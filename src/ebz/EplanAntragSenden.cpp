// Signing and KIM dispatch of stored applications: SendAntragwithKim and its
// variants, KimTransport with the service codes, the signers.
#include <memory>

#include "ebz/EbzSendClaim.h"
#include "ebz/EbzTelematik.h"
#include "ebz/EbzTransportReport.h"
#include "host/audit/HandOff.h"
#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPersonal.h"
#include "moxfremd/EplanAntrag.h"
#include "support/Clock.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

constexpr const char* kTrace = "EBZ";
// What a plan application carries: the patient, the insurance and the planned treatment.
constexpr unsigned kApplicationData = host::audit::kIdentity | host::audit::kInsurance | host::audit::kFindings;

// "…\EEBZ0_<number>.xml" -> "<number>"
std::string AntragFromFile(const std::string& file) {
  // Drops ".xml" only as an exact lower-case suffix, then the first six characters of the name.
  // Example: "EEBZ0_123.xml" becomes "EEBZ0_123", then "123". A name of six characters or fewer
  // gives an empty string.
  std::string name = CEplanAntrag::GetFileName(file);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) name.resize(name.size() - 4);
  return name.size() > 6 ? name.substr(6) : std::string();
}

// "YYYYMMDDHHMMSS" of the host's clock.
std::string TimeStamp() { return GetKtDate() + GetKtTime(); }

// Closes the progress box on every way out of a send.
struct ProgressBox {
  // SignAntragFile holds the box in a unique_ptr only when progress is asked for.
  // SendAntragwithKim holds one for its whole signing and sending block.
  ProgressBox(const std::string& caption, const std::string& text) { MoxOpenProgressBox(caption, text); }
  ~ProgressBox() { MoxCloseProgressBox(); }
};

// A send that did not happen takes its claim back; the lines are read again.
void NotSent(const std::string& pat, const std::string& plan, const std::string& lfdNr, const std::string& date,
             std::vector<CEBZStatusline>& status) {
  // Releasing the claim lets the application be sent again. Reading the lines again makes `status`
  // match the stored lines after the release.
  if (!ebz::ReleaseSendClaim(pat, plan, lfdNr, date)) HaltE("Achtung", "EBZ Update gescheitert...");
  CEplanAntrag::DoReadEBZ(pat, plan, status);
}

}  // namespace

// Turns a KimTransport result into a message. For 2 (user abort) and -1 the plan gets event 4
// again. -99 means no service code was found and -2 means the fund has no receiving address.
// Result 1 shows nothing.
void ebz::ReportTransport(int result, const std::string& kind, const std::string& pat, const std::string& plan,
                          const std::string& antrag, bool mitteilung) {
  switch (result) {
    case -99: HaltE("Achtung", "Dienstkennung " + kind + " unbekannt"); break;
    case 2:
      CEplanAntrag::SetPlanMarker(pat, plan, 4, antrag, mitteilung);
      HaltI(kMsgStdCaption, "Abbruch durch den Benutzer.");
      break;
    case -1:
      CEplanAntrag::SetPlanMarker(pat, plan, 4, antrag, mitteilung);
      HaltE("Achtung", "Versand gescheitert...");
      break;
    case -2:
      HaltE(kMsgStdCaption, "Aufgrund der fehlenden Empfangsadresse der zuständigen Krankenkasse kann das Dokument "
                            "nicht übermittelt werden."_ansi);
      break;
    default: break;  // -3: the KIM address was reported already
  }
}

// Any kind other than "MIT", including an empty one, gives "1".
std::string CEplanAntrag::SetEBZDokArt(const std::string& kind) { return kind == "MIT" ? "2" : "1"; }

// Finds the row whose version text equals dottedVersion exactly, then the column of the two-letter
// document kind. Example: "1.5.0" with "PA" gives column 4, so 50. It returns 0 when the version
// or the kind is not listed, or when the table holds 0 there (e.g. "UP" before "1.6.0").
int CEplanAntrag::GetServiceCode(const std::string& dottedVersion, const std::string& dokArt) {
  static const char* const kCodes[] = {"ZE", "KG", "KB", "KF", "PA", "PM", "MI", "UP"};
  struct Row {
    const char* version;
    int codes[8];
  };
  static const Row kRows[] = {{"1.2.0", {10, 11, 12, 13, 0, 0, 16, 0}},      {"1.3.0", {25, 26, 27, 28, 0, 0, 31, 0}},
                              {"1.4.0", {34, 35, 36, 37, 33, 43, 40, 0}},    {"1.5.0", {51, 52, 53, 54, 50, 59, 57, 0}},
                              {"1.6.0", {65, 66, 67, 68, 64, 73, 71, 74}},   {"1.7.0", {76, 77, 78, 79, 75, 84, 82, 85}},
                              {"2.0.0", {87, 88, 89, 90, 86, 95, 93, 96}},   {"2.1.0", {117, 118, 119, 120, 116, 125, 123, 126}}};
  for (const Row& row : kRows) {
    if (dottedVersion != row.version) continue;
    for (int i = 0; i < 8; ++i)
      if (dokArt == kCodes[i]) return row.codes[i];
  }
  return 0;
}

// Loads the stored application into a temporary file and has it signed into a ".p7s" file beside
// it. The signed file is stored under the stored name plus ".p7s", and the signature date goes
// into the application's status line. The temporary files are deleted and the line is written back
// on every path, failure included.
bool CEplanAntrag::SignAntragFile(compat::HWND, const std::string& patNr, const std::string& planNr,
                                  const std::string& file, const std::string& kind, std::string& signedFile,
                                  bool progress) {
  CKtTraceScope trace("EBZ", __FILE__, __LINE__, "CEplanAntrag::SignAntragFile", file);
  const auto [pat, plan] = GetPlanKey(patNr, planNr);
  const std::string antrag = AntragFromFile(file);
  DoReadEBZ(pat, plan, m_Status);
  // `line` refers into m_Status, so the signature date set below reaches CreateOrUpdateEBZentry.
  CEBZStatusline& line = m_Status[FindStatusLine(antrag, m_Status, "12")];
  const std::string stored = GetAntragsfile(antrag);
  const std::string name = GetFileName(stored);
  const std::string input = GetMoxTempPath() + name, output = input + ".p7s";
  bool ok = false;
  if (stored.empty() || !LoadFileDB(stored, input)) {
    HaltE("Fehler Signieren", "Der zu signierende Antrag konnte nicht aus der Datenbank geladen werden");
  } else if (!IsKIMSimulationActive() && !host::audit::RecordHandOff({"Telematik signature", "EBZ sign " + antrag, pat,
                                                                      kApplicationData})) {
    // Not journalled: the document does not go to the signature card.
  } else {
    // The box is made only when asked for. SendAntragwithKim passes false because it already shows
    // its own box.
    std::unique_ptr<ProgressBox> box;
    if (progress) box = std::make_unique<ProgressBox>("Bitte warten", "Das Dokument wird signiert..");
    // In KIM simulation the input is copied to the output unsigned. Otherwise the line's trimmed
    // signer id goes to the signing module.
    const bool signedOk = IsKIMSimulationActive() ? LoadFileDB(input, output)
                                                  : ebz::ModuleSign(nullptr, Trim(line.m_sPid), input, output);
    const std::string target = stored + ".p7s";
    ok = signedOk && SaveFileDB(output, target);
    if (ok) {
      signedFile = target;
      line.m_sSignaturDatum = GetKtDate();
      // Event 4 marks the plan after a successful signature. For a Mitteilung line (m_sArt "2")
      // SetPlanMarker leaves the plan's fields as they are.
      SetPlanMarker(pat, plan, 4, antrag, line.m_sArt == "2");
    }
  }
  DeleteFileDB(input);
  DeleteFileDB(output);
  // On failure the line is written back unchanged.
  CreateOrUpdateEBZentry(pat, plan, line);
  MOX_TRACE(3, kTrace, "SignAntragFile %s: %s", antrag.c_str(), ok ? "signed" : "failed");
  return trace.Return(ok);
}

bool CEplanAntrag::OnlySignAntrag(compat::HWND parent, const std::string& patNr, const std::string& planNr,
                                  const std::string& file, const std::string& kind) {
  std::string signedFile;
  return SignAntragFile(parent, patNr, planNr, file, kind, signedFile, true);
}

// Returns 1 when sent, -3 without a KIM address, -99 without a service code, -1 when preparing or
// journalling fails, and otherwise ModuleSend's result. The version comes from m_sVersion when it
// is set, else from the current logic version in dotted form.
int CEplanAntrag::KimTransport(void* progress, const std::string& patNr, const std::string& dokArt,
                               const std::string& ik, const std::string& fileName, const std::string& signedFile) {
  CKtTraceScope trace("EBZ", __FILE__, __LINE__, "CEplanAntrag::KimTransport", fileName);
  const std::string version = m_sVersion.empty() ? DottedVersion(GetCurrentLogicVersion()) : m_sVersion;
  const std::string kim = GetKimMailAdr();
  if (kim == "XXX") {
    HaltE("KIM-Emailadresse ungültig"_ansi, "Die KIM-Emailadresse für EBZ ist nicht zu bestimmen!"_ansi);
    return trace.Return(-3);
  }
  std::string signedPath = signedFile;
  // A signed path outside the data path is rebuilt as an EBZ file name from the application number
  // and the signed file's name.
  if (!ContainsMoxDataPath(signedPath)) signedPath = MakeEBZFileName(AntragFromFile(fileName), GetFileName(signedFile));
  // Only the first two characters of the document kind choose the column.
  const int service = GetServiceCode(version, dokArt.substr(0, 2));
  if (service == 0) return trace.Return(-99);
  std::string toSend = signedPath;
  // From logic version "150" on (compared as text), a copy named with the time is sent. Example:
  // "x.p7s" is sent as "x_YYYYMMDDHHMMSS.p7s", so each send has its own file name.
  if (GetCurrentLogicVersion() >= "150") {
    std::string stem = signedPath;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".p7s") == 0) stem.resize(stem.size() - 4);
    toSend = stem + "_" + TimeStamp() + ".p7s";
    std::string bytes;
    if (!LoadBinaryDB(signedPath, bytes) || !SaveTextFileDB(toSend, bytes)) return trace.Return(-1);
  }
  // ModuleSend gets a temporary copy, which is deleted on every path.
  const std::string copy = GetMoxTempPath() + GetFileName(toSend);
  int result = -1;
  // The hand-off is journalled before the transfer; without a journal entry nothing is sent.
  if (!host::audit::RecordHandOff({"KIM", "EBZ send IK " + Trim(ik), patNr, kApplicationData})) result = -1;
  else if (LoadFileDB(toSend, copy)) result = ebz::ModuleSend(progress, service, kim, Trim(patNr), ik, GetFileName(fileName), copy);
  DeleteFileDB(copy);
  // The time-stamped copy is kept only after a successful send. The signed file itself always
  // stays.
  if (result != 1 && toSend != signedPath) DeleteFileDB(toSend);
  return trace.Return(result);
}

// The send date is stored as the application's claim before anything is
// signed or handed over (ebz/EbzSendClaim.h), not only after the hand-over:
// a second sender, or a retry after a crash between the hand-over and the
// write of the date, finds it and is refused. A send that did not happen
// takes its claim back, so the application can be sent again.
bool CEplanAntrag::SendAntragwithKim(compat::HWND parent, const std::string& patNr, const std::string& planNr,
                                     const std::string& file, const std::string& kind) {
  CKtTraceScope trace("EBZ", __FILE__, __LINE__, "CEplanAntrag::SendAntragwithKim", file);
  // Without the fund's IK nothing is claimed, signed or sent.
  if (Trim(m_sIK).empty()) {
    HaltE(kMsgStdCaption, "IKNUMMER der Kasse unbekannt, Versand nicht möglich"_ansi);
    return trace.Return(false);
  }
  const auto [pat, plan] = GetPlanKey(patNr, planNr);
  const std::string antrag = AntragFromFile(file);
  DoReadEBZ(pat, plan, m_Status);
  // `at` is looked up again after the send, because SignAntragFile reads m_Status anew and so
  // invalidates references into it.
  size_t at = FindStatusLine(antrag, m_Status, "12");
  auto sentAlready = [] {
    HaltE("Versand nicht nögkich"_ansi, "Das Dokument wurde schon übermittelt."_ansi);
    return false;
  };
  // A send date already on the line refuses the send before anything is stored or claimed.
  if (!Trim(m_Status[at].m_sSendeDatum).empty()) return trace.Return(sentAlready());
  const std::string today = GetKtDate();
  {
    // The line is stored with today's date, the IK and the trimmed signer before the claim is
    // made.
    CEBZStatusline& line = m_Status[at];
    line.m_sDatum = today;
    line.m_sIK = m_sIK;
    line.m_sPid = Trim(line.m_sPid);
    if (!CreateOrUpdateEBZentry(pat, plan, line)) return trace.Return(false);
    // Only Claimed goes on. SentAlready refuses with the same message as above, and Failed stops
    // after its own message.
    switch (ebz::ClaimSend(pat, plan, line.m_sLfdNr, today)) {
      case ebz::SendClaim::Claimed: line.m_sSendeDatum = today; break;
      case ebz::SendClaim::SentAlready: return trace.Return(sentAlready());
      case ebz::SendClaim::Failed: HaltE("Achtung", "EBZ Update gescheitert..."); return trace.Return(false);
    }
  }
  const std::string lfdNr = m_Status[at].m_sLfdNr;
  const bool mitteilung = SetEBZDokArt(kind) == "2";
  // In KIM simulation nothing is signed or sent and `result` stays 1, so the application is marked
  // as sent.
  const bool sim = IsKIMSimulationActive();
  int result = 1;
  {
    // The box closes at the end of this block, before any result message is shown.
    ProgressBox box("Bitte warten", "Das Dokument wird signiert und verschickt...");
    std::string signedFile;
    if (!sim) {
      if (!SignAntragFile(parent, pat, plan, file, kind, signedFile, false)) {
        NotSent(pat, plan, lfdNr, today, m_Status);
        return trace.Return(false);
      }
      result = KimTransport(nullptr, pat, GetDokArtFromAntrag(antrag), m_sIK, file, signedFile);
    }
  }
  // Any result but 1 is reported and its claim is released.
  if (result != 1) {
    ebz::ReportTransport(result, kind, pat, plan, antrag, mitteilung);
    NotSent(pat, plan, lfdNr, today, m_Status);
    return trace.Return(false);
  }
  at = FindStatusLine(antrag, m_Status, "12");
  CEBZStatusline& line = m_Status[at];
  // The re-read line gets the claimed date as its send date and is stored.
  line.m_sSendeDatum = today;
  CreateOrUpdateEBZentry(pat, plan, line);
  MOX_TRACE(3, kTrace, "SendAntragwithKim %s: sent", antrag.c_str());
  // Plan number "999" gets no plan marker. Any other plan gets event 5, as a Mitteilung when the
  // kind or the line says so.
  if (Trim(plan) != "999") SetPlanMarker(pat, plan, 5, antrag, mitteilung || line.m_sArt == "2");
  return trace.Return(true);
}

// Sets the IK for this send and, when needed, the signer on the line, then sends. An art of "2" is
// passed as "MIT", so SetEBZDokArt gives "2" again.
bool CEplanAntrag::ResendAntragwithKim(compat::HWND parent, const std::string& file, const std::string& ik,
                                       const std::string& signerPid, const std::string& art) {
  m_sIK = ik;
  const std::string antrag = AntragFromFile(file);
  const auto [pat, plan] = GetPlanKeyFromAntrag(antrag);
  // The signer chosen for this send goes into the application's line.
  DoReadEBZ(pat, plan, m_Status);
  CEBZStatusline& line = m_Status[FindStatusLine(antrag, m_Status, "12")];
  // Only an existing, unsent line whose signer differs gets the new signer. A sent line keeps its
  // signer, and SendAntragwithKim then refuses it.
  if (!line.m_sLfdNr.empty() && Trim(line.m_sSendeDatum).empty() && line.m_sPid != signerPid) {
    line.m_sPid = signerPid;
    CreateOrUpdateEBZentry(pat, plan, line);
  }
  return SendAntragwithKim(parent, pat, plan, file, art == "2" ? "MIT" : art);
}

// The trimmed personnel number of the CZLeb record valid today, or empty when none is valid.
std::string CEplanAntrag::GetPid4Kim(const std::string& lebId) {
  CZLeb leb(dbDatabaseRO);
  leb.ClearAll();
  if (leb.GetValid(lebId, GetKtDate()) != kKtOk) return {};
  return Trim(leb.m_PersNr);
}

// Walks all CZLeb records and, for each active ("1") record that has a personnel number, collects
// that number with its ZANr. A number seen earlier keeps its first ZANr, and the order is the
// order of the records.
std::vector<std::pair<std::string, std::string>> CEplanAntrag::DoGetSigPid() {
  std::vector<std::pair<std::string, std::string>> signers;
  CZLeb leb(dbDatabaseRO);
  leb.ClearAll();
  for (int st = leb.GetAll(); st == kKtOk; st = leb.Next()) {
    const std::string pid = Trim(leb.m_PersNr);
    if (pid.empty() || Trim(leb.m_Aktiv) != "1") continue;
    bool known = false;
    for (const auto& s : signers) known = known || s.first == pid;
    if (!known) signers.emplace_back(pid, Trim(leb.m_ZANr));
  }
  return signers;
}
