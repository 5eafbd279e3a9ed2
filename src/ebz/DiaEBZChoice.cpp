// The choice dialog before an EBZ action on a plan: options, signer, the
// plan's history and the commands on its entries.
#include <set>

#include "ebz/DiaEBZSigner.h"
#include "ebz/EbzDocumentAttribute.h"
#include "ebz/EbzTransportReport.h"
#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPlan.h"
#include "moxfremd/DiaEBZ.h"
#include "support/CodePage.h"

namespace {

// Shared by both lock refusals, LockForCommand and OnSave.
constexpr const char* kLockCaption = "Versand nicht möglich";
constexpr const char* kLockText = "Der EBZ-Vorgang läuft bereits.";
// The "no EBZ" choice. It stays enabled without EBZ permission and needs no lock in OnSave.
constexpr int kNoEbzOption = 9;

// Options a plan kind does not offer: the orthodontic ones (5, 6, 7) outside
// orthodontic plans, the notification (3) where the kind has none, the UPT
// extension (8) outside periodontal plans, sign-only (2) for orthodontic
// plans; from logical version 200 orthodontic plans drop option 7.
std::set<int> HiddenByKind(const std::string& art) {
  // For example, a KBR plan hides options 3, 5, 6, 7 and 8, leaving 1, 2, 4 and 9, unless the
  // caller hides more.
  if (art == "ZER") return {5, 6, 7, 8};
  if (art == "KBR" || art == "KGL") return {3, 5, 6, 7, 8};
  if (art == "PMB") return {5, 6, 7, 8};
  if (art == "PAR" || art == "UPT") return {5, 6, 7};
  if (art == "KFO") {
    std::set<int> hidden{2, 3, 8};
    if (CEplanAntrag::GetCurrentLogicVersion() >= "200") hidden.insert(7);
    return hidden;
  }
  return {};
}

std::string AntragOf(const CEBZStatusline& line) { return line.m_sAntragsNummer; }

// Only lines of kind 1 or 2 count as applications. Sending, signing, fault marks and the reset of
// the plan number all require them.
bool IsApplication(const CEBZStatusline& line) { return line.m_sArt == "1" || line.m_sArt == "2"; }

}  // namespace

std::string CDiaEBZChoice::StoerfallTip() {
  // Returns the German help text on the fault and invalid marks and the WK column, converted with
  // support::Ansi.
  return support::Ansi(
    "Bitte als Störfall markieren, wenn aufgrund einer Störung der Versand nicht möglich war und der Stylesheet - "
    "Ausdruck per Post versendet wurde.\nBitte als ungültig markieren, wenn aufgrund einer Störung das Dokument bei "
    "der Kasse nicht angekommen ist, obwohl ein Versand stattfand.\nIm Falle eines Wechsels (bspw. bei einer "
    "Planübernahme oder eines Kassenwechsels) wird in der Spalte WK das zugehörige Wechselkennzeichen (1 – 6) "
    "ausgegeben");
}

CDiaEBZChoice::CDiaEBZChoice(compat::HWND parent) : CWPFMoxDialog("moxfremd/DiaEBZChoice", parent) {}

CDiaEBZChoice::~CDiaEBZChoice() = default;

bool CDiaEBZChoice::IsKnownPlanArt(const std::string& art) {
  // The same seven kinds HiddenByKind distinguishes. Any other kind hides no option there.
  static const std::set<std::string> kKinds = {"ZER", "KFO", "KBR", "KGL", "PAR", "PMB", "UPT"};
  return kKinds.count(art) != 0;
}

bool CDiaEBZChoice::OnInitDialog() {
  // Options 1 to 9 share the group "EBZ" and are bound to EBZ_K1 to EBZ_K9. The index n is the
  // option number that OnSave stores in m_nOption.
  for (int n = 1; n <= 9; ++n) {
    Option(n).SetGroup("EBZ");
    Attach(Option(n), "EBZ_K" + std::to_string(n));
  }
  Attach(m_icdSignatur, "CB_ICDSIGNATUR");
  Attach(m_signers, "SIGBEH");
  Attach(m_history, "KTLISTBOX_EBZ");
  Attach(m_lock, "EBZLOCK");
  AddHandler("Senden", [this] { Senden(); });
  AddHandler("KomplettSenden", [this] { KomplettSenden(); });
  AddHandler("Stoerfall", [this] { Stoerfall(); });
  AddHandler("EBZIgnore", [this] { EBZIgnore(); });
  AddHandler("DoppelKlick", [this] { DoppelKlick(); });
  // The plan key must be set before Refresh, which reads the history and the lock of m_pat/m_plan.
  std::tie(m_pat, m_plan) = CEplanAntrag::GetPlanKey(m_sPatNr, m_sPlanNr);
  m_sendLabel = m_bWechsel ? "Kassen- / ZA-Wechsel versenden" : "";
  m_lock.SetImage("EBZLock16");
  m_sigPids = ebz::FillSigBehandler(m_signers, m_sLebId);
  // Refresh runs before ApplyOptions, and focus goes to option 1 only when it is both visible and
  // enabled after that.
  Refresh();
  ApplyOptions();
  m_focus = Option(1).IsWindowEnabled() && Option(1).IsWindowVisible() ? "EBZ_K1" : "";
  return true;
}

void CDiaEBZChoice::ApplyOptions() {
  m_permitted = HasEBZPermission();
  const std::set<int> hidden = HiddenByKind(m_sPlanArt);
  for (int n = 1; n <= 9; ++n) {
    const size_t i = static_cast<size_t>(n);
    // An option can be disabled by the caller's flag, by a send that is not possible (options 1
    // and 2 only), or by missing permission (all options but 9). Hiding depends only on the plan
    // kind and the caller's hidden flag.
    bool enabled = !m_bOptionDisabled[i];
    if (!m_bSendPossible && (n == 1 || n == 2)) enabled = false;
    if (!m_permitted && n != kNoEbzOption) enabled = false;
    Option(n).ShowWindow(!hidden.count(n) && !m_bOptionHidden[i]);
    Option(n).EnableWindow(enabled);
  }
}

void CDiaEBZChoice::OnControlChanged(CWPFControl& control) {
  // The check box signs with the practice card: its row of the signer list,
  // also where the list is hidden because one dentist alone can sign.
  if (&control != &m_icdSignatur) return;
  if (m_icdSignatur.GetCheck()) {
    // The practice-card row follows the dentists' rows, so its index is the number of dentists.
    m_signers.SetSelectedRow(static_cast<int>(m_sigPids.size()));
  } else {
    // Unchecking refills the list, which brings back its default selection.
    ebz::FillSigBehandler(m_signers, m_sLebId);
  }
}

void CDiaEBZChoice::Refresh() {
  CEplanAntrag::DoReadEBZ(m_pat, m_plan, m_Status);
  ShowEBZHist();
  CheckEBZLock();
}

void CDiaEBZChoice::ShowEBZHist() {
  // The previous row index is reapplied after rebuilding, as long as it still exists.
  const int selected = m_history.GetSelectedRow();
  m_rows = BuildEBZHistoryRows(m_Status);
  m_history.DeleteAllRows();
  m_history.SetColumns({"Datum", "Typ", "Ergebnis", "WK", "Status", "Datei"});
  for (const auto& row : m_rows) {
    const int at = m_history.AddRow({row.datum, row.typ, row.ergebnis, row.wk, row.marke,
                                     CEplanAntrag::GetFileName(row.datei)});
    // The row data holds the line's index into m_Status. SelectedLine itself reads that index from
    // m_rows.
    m_history.SetRowData(at, static_cast<long long>(row.line));
  }
  if (selected < m_history.GetRowCount()) m_history.SetSelectedRow(selected);
}

void CDiaEBZChoice::CheckEBZLock() { m_lock.ShowWindow(CEplanAntrag::HasEBZLock(m_pat, m_plan)); }

CEBZStatusline* CDiaEBZChoice::SelectedLine() {
  const int row = m_history.GetSelectedRow();
  // Both indexes are checked: the row against m_rows, and the stored line against m_Status, which
  // Refresh may have shrunk.
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
  const size_t line = m_rows[static_cast<size_t>(row)].line;
  return line < m_Status.size() ? &m_Status[line] : nullptr;
}

bool CDiaEBZChoice::LockForCommand() {
  // An existing lock, or one that cannot be set, refuses the command with a message, and the lock
  // icon is updated. On success the caller must call Unlock.
  if (CEplanAntrag::HasEBZLock(m_pat, m_plan) || !CEplanAntrag::SetEBZLock(m_pat, m_plan)) {
    HaltE(support::Ansi(kLockCaption), support::Ansi(kLockText));
    CheckEBZLock();
    return false;
  }
  return true;
}

void CDiaEBZChoice::Unlock() { CEplanAntrag::ClearMyEBZLock(m_pat, m_plan); }

bool CDiaEBZChoice::OnSave() {
  // With several options checked, the highest one wins.
  m_nOption = 0;
  for (int n = 1; n <= 9; ++n)
    if (Option(n).GetCheck()) m_nOption = n;
  // The signer is confirmed for every choice, the no-EBZ option included.
  if (!ebz::ConfirmSigner(m_signers, m_sigPids, m_nSignerType, m_sSignerId)) {
    m_focus = "SIGBEH";
    return false;
  }
  if (m_nOption == 0 || m_nOption == kNoEbzOption) return true;
  // A disabled option cannot be chosen; one set by the caller is refused the same way.
  if (!Option(m_nOption).IsWindowEnabled() || !Option(m_nOption).IsWindowVisible()) return false;
  // The lock is set and kept when OnSave returns true for an action option. This dialog does not
  // clear it.
  if (CEplanAntrag::HasEBZLock(m_pat, m_plan) || !CEplanAntrag::SetEBZLock(m_pat, m_plan)) {
    HaltE(support::Ansi(kLockCaption), support::Ansi(kLockText));
    CheckEBZLock();
    return false;
  }
  return true;
}

void CDiaEBZChoice::Sent(CEBZStatusline& line) {
  CEplanAntrag rec;
  // Records the send in the plan's comment, shows the success message and closes the dialog with
  // IDOK.
  rec.Kommentieren(m_pat, m_plan, m_sLebId, EBZSentComment(CEplanAntrag::GetDokArtFromAntrag(AntragOf(line)), line.m_sArt));
  HaltI("Vorgang abgeschlossen", "Dokument erfolgreich versendet.");
  EndDialog(compat::IDOK);
}

void CDiaEBZChoice::Senden() {
  CEBZStatusline* line = SelectedLine();
  // Only an application that has not been sent can be sent, and only by a permitted user.
  if (!line || !m_permitted || !IsApplication(*line) || !Trim(line->m_sSendeDatum).empty()) return;
  const std::string file = CEplanAntrag::GetAntragsfile(AntragOf(*line));
  if (file.empty() || !LockForCommand()) return;
  CEplanAntrag rec;
  rec.m_sVersion = ebz::StoredDocumentAttribute(file, "logische_version", 5);
  const std::string dokArt = CEplanAntrag::GetDokArtFromAntrag(AntragOf(*line));
  // While KIM simulation is active, result stays 1, and the line is marked sent without any
  // transport.
  int result = 1;
  if (!CEplanAntrag::IsKIMSimulationActive())
    result = rec.KimTransport(nullptr, m_pat, dokArt, Trim(line->m_sIK), file, file + ".p7s");
  // The lock is released before the outcome is handled, on success and failure alike.
  Unlock();
  if (result != 1) {
    ebz::ReportTransport(result, dokArt, m_pat, m_plan, AntragOf(*line), line->m_sArt == "2");
    Refresh();
    return;
  }
  // The send is stored from a copy, because Refresh rereads m_Status and can invalidate `line`.
  CEBZStatusline sent = *line;
  sent.m_sSendeDatum = GetKtDate();
  CEplanAntrag::CreateOrUpdateEBZentry(m_pat, m_plan, sent);
  if (sent.m_sArt == "1") CEplanAntrag::SetPlanMarker(m_pat, m_plan, 5, AntragOf(sent), false);
  Refresh();
  Sent(sent);
}

void CDiaEBZChoice::KomplettSenden() {
  CEBZStatusline* line = SelectedLine();
  if (!line || !m_permitted || !IsApplication(*line)) return;
  // A copy is kept because Refresh, after the resend, replaces m_Status and the pointer into it.
  const CEBZStatusline chosen = *line;
  const std::string file = CEplanAntrag::GetAntragsfile(AntragOf(chosen));
  if (file.empty() || !LockForCommand()) return;
  // The line's own signer; else the dentist selected in the signer list.
  std::string pid = Trim(chosen.m_sPid);
  const int row = m_signers.GetSelectedRow();
  // A selected row beyond the dentists, such as the practice-card row, leaves pid empty.
  if (pid.empty() && row >= 0 && row < static_cast<int>(m_sigPids.size())) pid = m_sigPids[static_cast<size_t>(row)].first;
  CEplanAntrag rec;
  rec.m_sVersion = ebz::StoredDocumentAttribute(file, "logische_version", 5);
  const bool ok = rec.ResendAntragwithKim(GetSafeHwnd(), file, Trim(chosen.m_sIK), pid, chosen.m_sArt);
  Unlock();
  Refresh();
  // After Refresh, the line for the application is looked up again in the new m_Status.
  if (ok) Sent(m_Status[CEplanAntrag::FindStatusLine(AntragOf(chosen), m_Status, "12")]);
}

void CDiaEBZChoice::OnCTRL_G() {
  CEBZStatusline* line = SelectedLine();
  if (!line || !m_permitted || !IsApplication(*line)) return;
  CEplanAntrag rec;
  // A correction (kind 2) is signed as "MIT". Any other application is signed with the plan's own
  // kind.
  if (rec.OnlySignAntrag(GetSafeHwnd(), m_pat, m_plan, CEplanAntrag::GetAntragsfile(AntragOf(*line)),
                         line->m_sArt == "2" ? "MIT" : m_sPlanArt))
    HaltI("Vorgang abgeschlossen", support::Ansi("Signatur erfolgreich durchgeführt."));
  Refresh();
}

void CDiaEBZChoice::OnCTRL_R() {
  CEBZStatusline* line = SelectedLine();
  if (!line) return;
  // A signed line is only sent. An unsigned one goes through KomplettSenden, which signs and
  // sends.
  if (!Trim(line->m_sSignaturDatum).empty()) Senden();
  else KomplettSenden();
}

void CDiaEBZChoice::OnCTRL_U() {
  if (SollIch("EBZ Bearbeitung", "Sperre aufheben?") != kMsgYes) return;
  // Clears the lock whoever set it, unlike Unlock, which clears only this user's lock.
  // ApplyOptions then rereads the permission.
  CEplanAntrag::ClearEBZLock(m_pat, m_plan);
  CheckEBZLock();
  ApplyOptions();
}

void CDiaEBZChoice::OnDelete() {
  CEBZStatusline* line = SelectedLine();
  if (!line || !m_permitted) return;
  if (SollIch("Sicher?", support::Ansi("Eintrag wirklich löschen?")) != kMsgYes) return;
  // The line and its file are copied before locking, because the removal and the reread change
  // m_Status.
  const CEBZStatusline doomed = *line;
  const std::string file = m_rows[static_cast<size_t>(m_history.GetSelectedRow())].datei;
  if (!LockForCommand()) return;
  if (CEplanAntrag::RemoveEBZEntry(m_pat, m_plan, AntragOf(doomed), doomed.m_sLfdNr)) {
    // The file goes with the last line that names it.
    bool named = false;
    // The remaining lines are read into a separate list, so m_Status stays unchanged until
    // Refresh.
    std::vector<CEBZStatusline> rest;
    CEplanAntrag::DoReadEBZ(m_pat, m_plan, rest);
    for (const auto& row : BuildEBZHistoryRows(rest)) named = named || row.datei == file;
    if (!file.empty() && !named) DeleteFileDB(file);
    // Only an application or notification held a number of the plan.
    if (IsApplication(doomed)) {
      const std::string previous = CEplanAntrag::DecrementAntragsnummer(AntragOf(doomed));
      CZPlan plan(dbDatabase);
      plan.ClearAll();
      plan.m_PatNr = m_pat;
      plan.m_LfdPlan = m_plan;
      bool reset = false;
      // The reset needs a previous number and the plan record read by its key. If either is
      // missing, or the rewrite fails, an error box is shown.
      if (!previous.empty() && plan.GetByK1(kKtExact) == kKtOk) {
        plan.m_AntragsNummer = previous;
        reset = plan.SafeRewrite() == kKtOk;
      }
      if (!reset) HaltE("Problem", support::Ansi("Antragsnummer Rücksetzung gescheitert,,,"));
    }
  }
  // Unlock and Refresh also run when RemoveEBZEntry fails.
  Unlock();
  Refresh();
}

void CDiaEBZChoice::Stoerfall() {
  CEBZStatusline* line = SelectedLine();
  // Only a document that did not go out can have gone by post instead.
  if (!line || !m_permitted || !IsApplication(*line) || !Trim(line->m_sSendeDatum).empty()) return;
  CEBZStatusline marked = *line;
  // Fault (1) and invalid (2, from EBZIgnore) share m_sStoerung, so setting one replaces the
  // other. Setting the same mark again clears it.
  marked.m_sStoerung = marked.m_sStoerung == "1" ? "" : "1";
  CEplanAntrag::CreateOrUpdateEBZentry(m_pat, m_plan, marked);
  Refresh();
}

void CDiaEBZChoice::EBZIgnore() {
  CEBZStatusline* line = SelectedLine();
  if (!line || !m_permitted || !IsApplication(*line)) return;
  std::string text;
  // A status of 1 from GetAntragsStatus leaves the line unchanged.
  if (CEplanAntrag::GetAntragsStatus(m_pat, m_plan, AntragOf(*line), text) == 1) return;
  CEBZStatusline marked = *line;
  marked.m_sStoerung = marked.m_sStoerung == "2" ? "" : "2";
  CEplanAntrag::CreateOrUpdateEBZentry(m_pat, m_plan, marked);
  Refresh();
}

void CDiaEBZChoice::DoppelKlick() {
  CEBZStatusline* line = SelectedLine();
  if (!line) return;
  const std::string file = m_rows[static_cast<size_t>(m_history.GetSelectedRow())].datei;
  // An answer (kind 3) opens its own display, and the answer is kept only when that dialog reports
  // it read. An error (kind 4) shows the error display. An application shows its XML.
  if (line->m_sArt == "3") {
    CDiaEBZDisplayAntw answer(file, GetSafeHwnd());
    answer.DoModal();
    if (answer.Read()) {
      m_bAntwortGelesen = true;
      m_Antwort = answer.Antwort();
    }
  } else if (line->m_sArt == "4") {
    CEplanAntrag rec;
    rec.EBZDisplayFehler(file);
  } else if (IsApplication(*line)) {
    CEplanAntrag::ShowXML(CEplanAntrag::GetDokArtFromAntrag(AntragOf(*line)), file);
  }
}
