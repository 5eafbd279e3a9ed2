// The dialogs of a plan's EBZ exchange, worked by a script on the document
// fixture's practice: the choice dialog with its history list and commands,
// the send dialog's exits, the answer display, the insurer list, the signer
// and the change-of-case dialog.
#include <gtest/gtest.h>

#include "DocumentFixture.h"
#include "compat/Registry.h"
#include "host/Workstation.h"
#include "host/dbfiles/DBFiles.h"
#include "host/dialog/DialogDriver.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZBehandlung.h"
#include "host/records/ZPools.h"
#include "moxfremd/DiaEBZ.h"
#include "support/Clock.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace ebztest {
namespace {

using V = std::vector<std::string>;
using host::BoxAnswer;

// Patient 1234, plan 1: two dentures applications and a UPT extension.
const std::string kA = "0611123452403ZE000000123400101";
// Same patient and plan as kA; only the last two digits, the running number, differ.
const std::string kB = "0611123452403ZE000000123400102";
// A UPT extension: the same patient but type code UP. Its file is stored under the PA folder.
const std::string kU = "0611123452403UP000000123400103";
// Stored documents go in a folder per type code below this one, such as ZE or PA.
const std::string kStore = "C:\\Mox\\Data\\EBZ\\1234\\";

// Builds an answer document for an application number and an answer code, with an optional
// approval block. The decision date is fixed.
std::string Answer(const std::string& antrag, const std::string& kz, const std::string& block) {
  return "<Nutzdaten><Antwort><Antragsnummer_Mitteilungsnummer>" + antrag +
         "</Antragsnummer_Mitteilungsnummer><Antwortkennzeichen>" + kz +
         "</Antwortkennzeichen><Erlaeuterung>ok</Erlaeuterung><Datum_der_Entscheidung>20240305"
         "</Datum_der_Entscheidung>" + block + "</Antwort></Nutzdaten>";
}

// A dentures approval with subsidy level 2, a sum of 812.40 and one finding, 2.1.
// AnswerDisplayFillsTheFieldsOrStaysEmpty reads these values back.
const std::string kZeBlock =
    "<Angaben_zur_Bewilligung_von_Zahnersatz><Zuschusshoehe>2</Zuschusshoehe><Festzuschuesse>"
    "<Summe_Festzuschussbetraege>812.40</Summe_Festzuschussbetraege><Befund_fuer_Festzuschuss><B>2.1</B><Z>15</Z>"
    "<A>1</A></Befund_fuer_Festzuschuss></Festzuschuesse></Angaben_zur_Bewilligung_von_Zahnersatz>";

class EbzDialogs : public DocumentRoot {
 protected:
  // Two active dentists, L1 with P7 and L2 with P8, and user anna with permission level 1 for plan
  // applications. The signer tests rely on this setup.
  void SetUp() override {
    DocumentRoot::SetUp();
    CZLeb l1;
    l1.m_LebId = "L1";
    l1.m_GueltigAb = "20000101";
    // The comma operator sets both fields in one statement.
    Change(l1, [](CZLeb& r) { r.m_PersNr = "P7", r.m_Aktiv = "1"; });
    CZLeb l2;
    l2.m_LebId = "L2";
    l2.m_GueltigAb = "20000101";
    l2.m_MdIdK = "M1";
    l2.m_PersNr = "P8";
    l2.m_ZANr = "223456789";
    l2.m_Aktiv = "1";
    // Written directly as a new record; the write must succeed or later signer counts differ.
    ASSERT_EQ(l2.Write(), kKtOk);
    ASSERT_TRUE(SetMoxMachineParameter("Benutzer", "anna").ok());
    Grant(1);
  }
  // Level 0 is used later to take the permission away.
  static void Grant(long level) {
    CZProgPool pool;
    ASSERT_TRUE(pool.SetPermission(kProgEBZPlanantrag, "anna", level));
  }
  // Installs the script on the current host. The driver is returned so a test can read its errors
  // after the dialog has run.
  std::shared_ptr<host::CScriptedDialogDriver> Script(host::CScriptedDialogDriver script) {
    auto driver = std::make_shared<host::CScriptedDialogDriver>(std::move(script));
    host::CurrentHost().dialogs = driver;
    return driver;
  }
  // Records a status line of the plan; returns it with its sequence.
  CEBZStatusline Add(const std::string& antrag, const std::string& art, const std::string& sendeDatum = "",
                     const std::string& stoerung = "", const std::string& kz = "", const std::string& wk = "") {
    CEBZStatusline l;
    l.m_sAntragsNummer = antrag;
    l.m_sArt = art;
    // Only application types 1 and 2 get a date; other lines keep it empty.
    l.m_sDatum = art == "1" || art == "2" ? "20240301" : "";
    l.m_sSendeDatum = sendeDatum;
    l.m_sStoerung = stoerung;
    l.m_sAntwortKz = kz;
    l.m_sKasBehWechsel = wk;
    l.m_sIK = "101575519";
    // Writes the line and fills in its sequence, which RowOf compares against.
    EXPECT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, l));
    return l;
  }
  std::vector<CEBZStatusline> History() {
    std::vector<CEBZStatusline> lines;
    CEplanAntrag::DoReadEBZ(kPat, kPlan, lines);
    return lines;
  }
  // A choice dialog of the fixture's plan, run with the script.
  compat::INT_PTR Choose(CDiaEBZChoice& dialog, host::CScriptedDialogDriver script, const std::string& art = "ZER") {
    dialog.m_sPatNr = kPat;
    dialog.m_sPlanNr = kPlan;
    dialog.m_sPlanArt = art;
    dialog.m_sLebId = "L1";
    Script(std::move(script));
    return dialog.DoModal();
  }
  // The history row of the status line with that sequence.
  static int RowOf(const CDiaEBZChoice& dialog, const CEBZStatusline& line) {
    // Rows are sorted and do not follow line order, so each row is mapped back through its line
    // index into m_Status. The result is -1 when the line is not listed.
    for (size_t r = 0; r < dialog.Rows().size(); ++r)
      if (dialog.m_Status[dialog.Rows()[r].line].m_sLfdNr == line.m_sLfdNr) return static_cast<int>(r);
    return -1;
  }
};

TEST_F(EbzDialogs, HistoryRowsShowTypeResultMarksAndFileOfEachLine) {
  // The answer's stored document says approved although its line kept "3": the document decides.
  ASSERT_TRUE(SaveTextFileDB(kStore + "ZE\\EEBZ1_" + kA + "_20240305120000.xml", Answer(kA, "1", "")));
  // Added first, but it sorts after all of kA's rows because rows are ordered by application
  // number.
  Add(kB, "1", "20240302", "", "", "3");
  Add(kA, "1", "", "1");
  // The answer line is written, then given the document date and receive time so its file name
  // matches the stored document.
  CEBZStatusline answer = Add(kA, "3", "", "", "3");
  answer.m_sDokumentDatum = "20240305";
  answer.m_sErhaltTime = "120000";
  // Written again with the same sequence, so it updates the line and adds no row: eight Add calls,
  // eight rows.
  ASSERT_TRUE(CEplanAntrag::CreateOrUpdateEBZentry(kPat, kPlan, answer));
  Add(kB, "3", "", "", "2");
  Add(kB, "4");
  Add(kA, "3", "", "", "3");
  Add(kU, "1", "", "2");
  Add(kA, "9");

  struct Row {
    std::string typ, ergebnis, farbe, wk, marke, datei;
  };
  // The UP number sorts before both ZE numbers. Type 1 lines point at EEBZ0_<number>.xml. Answers
  // point at EEBZ1_<number>_<date><time>.xml, or at nothing when the date is missing. Type 4 shows
  // as Fehler, type 9 as unbekannt, disturbance 1 as Stoerung16 and disturbance 2 as EBZIgnore16.
  const std::vector<Row> expected = {
      {"UPT Verl.", "", "", "", "EBZIgnore16", kStore + "PA\\EEBZ0_" + kU + ".xml"},
      {"Erstantrag", "", "", "", "Stoerung16", kStore + "ZE\\EEBZ0_" + kA + ".xml"},
      {"Antwort", "genehmigt", "gruen", "", "", kStore + "ZE\\EEBZ1_" + kA + "_20240305120000.xml"},
      {"Antwort", "abgelehnt", "rot", "", "", ""},
      {"unbekannt", "", "", "", "", ""},
      {"Erstantrag", "", "", "3", "", kStore + "ZE\\EEBZ0_" + kB + ".xml"},
      {"Antwort", "fehlende Versicherung", "rot", "", "", ""},
      {"Fehler", "", "", "", "", ""},
  };
  const auto rows = BuildEBZHistoryRows(History());
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].typ, expected[i].typ);
    EXPECT_EQ(rows[i].ergebnis, expected[i].ergebnis);
    EXPECT_EQ(rows[i].farbe, expected[i].farbe);
    EXPECT_EQ(rows[i].wk, expected[i].wk);
    EXPECT_EQ(rows[i].marke, expected[i].marke);
    EXPECT_EQ(rows[i].datei, expected[i].datei);
  }
  // Lines of one number keep their order (stable), and the dialog's list shows the same rows.
  EXPECT_LT(rows[2].line, rows[3].line);
  // kA's three later lines keep the order in which they were added.
  EXPECT_LT(rows[3].line, rows[4].line);
  CDiaEBZChoice dialog;
  int listed = -1;
  // The call runs while the dialog is open, so it sees the filled list.
  Choose(dialog, host::CScriptedDialogDriver().Call([&](CWPFMoxDialog&) { listed = dialog.History().GetRowCount(); }));
  EXPECT_EQ(listed, 8);
  // Column 2 holds the result; row 6 is kB's answer with code 2.
  EXPECT_EQ(dialog.History().GetCell(6, 2), "fehlende Versicherung");
  EXPECT_EQ(m_host.Lines(), V{});
}

// Each option is named "EBZ_K<n>", so option[5] is its digit: "EBZ_K4" gives 4. The lock is
// cleared on each pass so an earlier lock cannot refuse the next start.
TEST_F(EbzDialogs, OptionsOneToEightLockThePlanNineDoesNotAndALockRefusesTheNext) {
  for (const auto& [option, locks] : {std::pair{"EBZ_K9", false}, std::pair{"EBZ_K4", true}, std::pair{"EBZ_K1", true}}) {
    SCOPED_TRACE(option);
    ASSERT_TRUE(CEplanAntrag::ClearEBZLock(kPat, kPlan));
    CDiaEBZChoice dialog;
    EXPECT_EQ(Choose(dialog, host::CScriptedDialogDriver().Check(option)), compat::IDOK);
    EXPECT_EQ(dialog.m_nOption, option[5] - '0');
    EXPECT_EQ(CEplanAntrag::HasEBZLock(kPat, kPlan), locks);
  }
  // Locked: the lock mark shows and the next start is refused; the dialog stays open.
  CDiaEBZChoice second;
  // The lock left by EBZ_K1 is still set. Save is refused with a message, the dialog stays open,
  // and only OnExit ends it, with IDCANCEL.
  bool markShown = false;
  EXPECT_EQ(Choose(second, host::CScriptedDialogDriver()
                               .Call([&](CWPFMoxDialog&) { markShown = second.LockMark().IsWindowVisible(); })
                               .Check("EBZ_K2")
                               .Press("OnSaveAndExit")
                               .Press("OnExit")),
            compat::IDCANCEL);
  EXPECT_TRUE(markShown);
  EXPECT_EQ(m_host.Lines(), V{"HaltE|Versand nicht möglich|Der EBZ-Vorgang läuft bereits."_ansi});
  // Ctrl+U: "no" keeps the lock, "yes" clears it and hides the mark.
  m_host.Boxes().Clear();
  // Answers are used in order: the first Ctrl+U gets No, the second gets Yes.
  m_host.Boxes().Answer({BoxAnswer::No, BoxAnswer::Yes});
  CDiaEBZChoice third;
  // afterYes starts as true, so the check below fails if that step never ran.
  bool afterNo = false, afterYes = true;
  Choose(third, host::CScriptedDialogDriver()
                    .Press("OnCTRL_U")
                    .Call([&](CWPFMoxDialog&) { afterNo = third.LockMark().IsWindowVisible(); })
                    .Press("OnCTRL_U")
                    .Call([&](CWPFMoxDialog&) { afterYes = third.LockMark().IsWindowVisible(); })
                    .Press("OnExit"));
  EXPECT_TRUE(afterNo);
  EXPECT_FALSE(afterYes);
  EXPECT_FALSE(CEplanAntrag::HasEBZLock(kPat, kPlan));
  EXPECT_EQ(m_host.Lines(), (V{"SollIch|EBZ Bearbeitung|Sperre aufheben?", "SollIch|EBZ Bearbeitung|Sperre aufheben?"}));
}

TEST_F(EbzDialogs, PracticeCardNeedsTheUsersYesElseTheSignerListHasTheFocus) {
  // The first confirmation gets No, which keeps the dialog open and moves the focus. The second
  // gets Yes.
  m_host.Boxes().Answer({BoxAnswer::No, BoxAnswer::Yes});
  CDiaEBZChoice dialog;
  std::string focus;
  int rows = 0;
  // Row 2 is the third row, the practice card, which asks the user before it is accepted.
  EXPECT_EQ(Choose(dialog, host::CScriptedDialogDriver()
                               .Call([&](CWPFMoxDialog&) { rows = dialog.Signers().GetRowCount(); })
                               .Select("SIGBEH", 2)
                               .Press("OnSaveAndExit")
                               .Call([&](CWPFMoxDialog&) { focus = dialog.Focus(); })
                               .Press("OnSaveAndExit")),
            compat::IDOK);
  EXPECT_EQ(rows, 3);  // two dentists and the practice card
  EXPECT_EQ(focus, "SIGBEH");
  EXPECT_EQ(dialog.m_nSignerType, 2);
  // The practice card carries no signer id.
  EXPECT_EQ(dialog.m_sSignerId, "");
  ASSERT_EQ(m_host.Boxes().Boxes().size(), 2u);

  // A dentist's row signs with his card; the treating dentist is preselected.
  CDiaEBZChoice other;
  // An empty script. The test only checks the preselection, which comes from treating dentist L1.
  Choose(other, host::CScriptedDialogDriver());
  EXPECT_EQ(other.m_nSignerType, 1);
  EXPECT_EQ(other.m_sSignerId, "P7");
}

TEST_F(EbzDialogs, SendOfARowWithSendDateDoesNothingAndOfOneWithoutSendsAndComments) {
  // Added first, so History()[0] is this line and History()[1] is the open one.
  const CEBZStatusline sent = Add(kA, "1", "20240302");
  const CEBZStatusline open = Add(kB, "1");
  const auto before = History();
  CDiaEBZChoice first;
  // Sending a row that already has a send date does nothing: no message, no lock and no new line.
  EXPECT_EQ(Choose(first, host::CScriptedDialogDriver()
                              .Call([&](CWPFMoxDialog& d) { static_cast<CDiaEBZChoice&>(d).History().SetSelectedRow(RowOf(first, sent)); })
                              .Press("Senden")
                              .Press("OnExit")),
            compat::IDCANCEL);
  EXPECT_EQ(m_host.Lines(), V{});
  EXPECT_FALSE(CEplanAntrag::HasEBZLock(kPat, kPlan));
  EXPECT_EQ(History().size(), before.size());
  EXPECT_EQ(History()[1].m_sSendeDatum, "");

  // KIM simulation: the transport counts as done.
  compat::HKEY key = nullptr;
  ASSERT_EQ(compat::RegCreateKeyEx(compat::HKEY_LOCAL_MACHINE, "Software\\Kelto\\Mox", 0, nullptr, 0,
                                   compat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            compat::ERROR_SUCCESS);
  const compat::DWORD one = 1;
  // The DWORD value is 4 bytes long, written from the address of one.
  ASSERT_EQ(compat::RegSetValueEx(key, "MoxKimSim", 0, compat::REG_DWORD, reinterpret_cast<const compat::BYTE*>(&one), 4),
            compat::ERROR_SUCCESS);
  compat::RegCloseKey(key);
  CDiaEBZChoice second;
  // With the simulation switched on, sending the open row completes and the dialog closes with
  // IDOK.
  EXPECT_EQ(Choose(second, host::CScriptedDialogDriver().Call([&](CWPFMoxDialog&) {
    second.History().SetSelectedRow(RowOf(second, open));
  }).Press("Senden")),
            compat::IDOK);
  EXPECT_EQ(History()[1].m_sSendeDatum, "20240301");
  EXPECT_FALSE(CEplanAntrag::HasEBZLock(kPat, kPlan));
  EXPECT_EQ(m_host.Lines(), V{"HaltI|Vorgang abgeschlossen|Dokument erfolgreich versendet."});
  CZBeh beh;
  beh.ClearAll();
  beh.m_PatNr = kPat;
  std::vector<std::pair<std::string, std::string>> comments;
  // Reads the patient's treatment comments by key 1, starting at kKtLeading, until the patient
  // number changes.
  for (int st = beh.GetByK1(kKtLeading); st == kKtOk && beh.m_PatNr == kPat; st = beh.Next())
    comments.emplace_back(beh.m_LebId, beh.m_Text);
  EXPECT_EQ(comments, (std::vector<std::pair<std::string, std::string>>{{"L1", "(eHKP) Plan versendet"}}));
}

// The sent comment depends on the document's type code and art. Art 2 of PA gives the CPT notice,
// the same as MI, while art 1 gives the ePAR text. An unknown code gets a generic text.
TEST_F(EbzDialogs, SentCommentByDocumentCode) {
  const std::pair<std::pair<const char*, const char*>, std::string> cases[] = {
      {{"ZE", "1"}, "(eHKP) Plan versendet"},
      {{"KB", "1"}, "(eKBR) Plan versendet"},
      {{"KG", "1"}, "(eKBR) Plan versendet"},
      {{"KF", "1"}, "(eKFO)Plan versendet"},
      {{"PA", "1"}, "(ePAR) Plan versendet"},
      {{"PM", "1"}, "(ePAR) Plan versendet"},
      {{"PA", "2"}, "CPT Mitteilung versendet"},
      {{"MI", "2"}, "CPT Mitteilung versendet"},
      {{"UP", "1"}, "UPT Verlängerungsantrag versendet"_ansi},
      {{"XX", "1"}, "unbekanntes Dokument versendet"},
  };
  for (const auto& [in, comment] : cases) EXPECT_EQ(EBZSentComment(in.first, in.second), comment) << in.first;
}

TEST_F(EbzDialogs, DeleteAsksTakesTheLineAndFileAndResetsThePlansNumber) {
  const std::string file = kStore + "ZE\\EEBZ0_" + kB + ".xml";
  ASSERT_TRUE(SaveTextFileDB(file, "<Nutzdaten/>"));
  Add(kA, "1", "20240302");
  const CEBZStatusline b = Add(kB, "1");
  // The first delete gets No and keeps everything; the second gets Yes.
  m_host.Boxes().Answer({BoxAnswer::No, BoxAnswer::Yes});
  CDiaEBZChoice dialog;
  auto select = [&](CWPFMoxDialog&) { dialog.History().SetSelectedRow(RowOf(dialog, b)); };
  // The row is selected again before the second delete.
  Choose(dialog, host::CScriptedDialogDriver().Call(select).Press("OnDelete").Call(select).Press("OnDelete").Press("OnExit"));
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(History()[0].m_sAntragsNummer, kA);
  EXPECT_FALSE(FileExistsDB(file));
  EXPECT_FALSE(CEplanAntrag::HasEBZLock(kPat, kPlan));
  CZPlan plan;
  plan.m_PatNr = kPat;
  plan.m_LfdPlan = kPlan;
  ASSERT_EQ(plan.GetByK1(), kKtOk);
  // Deleting kB's running number 02 sets the plan's number back to kA's 01.
  EXPECT_EQ(plan.m_AntragsNummer, kA);
  EXPECT_EQ(m_host.Lines(), (V{"SollIch|Sicher?|Eintrag wirklich löschen?"_ansi, "SollIch|Sicher?|Eintrag wirklich löschen?"_ansi}));

  // Running number 00 has no previous one: the reset fails and says so.
  m_host.Boxes().Clear();
  // Ends in running number 00, so there is no earlier number to reset to.
  const CEBZStatusline zero = Add("0611123452403ZE000000123400100", "1");
  m_host.Boxes().Answer(BoxAnswer::Yes);
  CDiaEBZChoice again;
  Choose(again, host::CScriptedDialogDriver()
                    .Call([&](CWPFMoxDialog&) { again.History().SetSelectedRow(RowOf(again, zero)); })
                    .Press("OnDelete")
                    .Press("OnExit"));
  EXPECT_EQ(m_host.Lines(), (V{"SollIch|Sicher?|Eintrag wirklich löschen?"_ansi,
                               "HaltE|Problem|Antragsnummer Rücksetzung gescheitert,,,"_ansi}));
}

TEST_F(EbzDialogs, DisturbanceMarksToggleOnlyWhereTheyApply) {
  const CEBZStatusline unsent = Add(kB, "1");
  const CEBZStatusline approved = Add(kA, "1", "20240302");
  Add(kA, "3", "", "", "1");
  const CEBZStatusline waiting = Add(kU, "1", "20240302");
  CDiaEBZChoice dialog;
  // Returns a step that selects that line's row. It captures the dialog and the line by reference;
  // both outlive the Choose call.
  auto on = [&](const CEBZStatusline& l) {
    return [&dialog, &l](CWPFMoxDialog&) { dialog.History().SetSelectedRow(RowOf(dialog, l)); };
  };
  Choose(dialog, host::CScriptedDialogDriver()
                     .Call(on(unsent)).Press("Stoerfall")     // not sent: went by post
                     .Call(on(approved)).Press("Stoerfall")   // sent: cannot have gone by post
                     .Call(on(approved)).Press("EBZIgnore")   // approved: stays valid
                     .Call(on(unsent)).Press("EBZIgnore")     // went by post: counts as done
                     .Call(on(waiting)).Press("EBZIgnore")    // sent, no answer: marked invalid
                     .Press("OnExit"));
  const auto lines = History();
  ASSERT_EQ(lines.size(), 4u);
  // The unsent line was marked as gone by post, and the later ignore press left that mark.
  EXPECT_EQ(lines[0].m_sStoerung, "1");
  EXPECT_EQ(lines[1].m_sStoerung, "");
  // The sent line still waiting for an answer was marked invalid with 2.
  EXPECT_EQ(lines[3].m_sStoerung, "2");
  // The UP line sorts first, and disturbance 2 shows as the ignore mark.
  EXPECT_EQ(BuildEBZHistoryRows(lines)[0].marke, "EBZIgnore16");  // kU sorts first
}

TEST_F(EbzDialogs, OptionsFollowKindFlagsAndPermission) {
  struct Case {
    const char* art;
    // A fixed clock value, so the kinds are tested on both sides of the KFO change.
    const char* now;
    std::string visible;  // options shown, "1".."9"
  } cases[] = {
      {"ZER", "20240301093015", "12349"},
      {"KBR", "20240301093015", "1249"},
      {"PAR", "20240301093015", "123489"},
      {"KFO", "20240301093015", "145679"},
      {"KFO", "20250601093015", "14569"},  // logical version 200
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.art) + " " + c.now);
    // Every dialog in this loop sees this time as now.
    ASSERT_TRUE(support::SetFixedNow(c.now));
    CDiaEBZChoice dialog;
    std::string visible;
    Choose(dialog, host::CScriptedDialogDriver().Call([&](CWPFMoxDialog&) {
      for (int n = 1; n <= 9; ++n)
        if (dialog.Option(n).IsWindowVisible()) visible += std::to_string(n);
    }).Press("OnExit"), c.art);
    EXPECT_EQ(visible, c.visible);
  }
  // Sets the clock back to the first date for the rest of the test.
  ASSERT_TRUE(support::SetFixedNow("20240301093015"));
  // Flags of the caller, a plan that may not be sent, and no permission.
  CDiaEBZChoice flagged;
  // These caller flags, together with a plan that may not be sent, leave only option 9 both
  // visible and enabled.
  flagged.m_bOptionDisabled[4] = true;
  flagged.m_bOptionHidden[3] = true;
  flagged.m_bSendPossible = false;
  std::string enabled;
  Choose(flagged, host::CScriptedDialogDriver().Call([&](CWPFMoxDialog&) {
    for (int n = 1; n <= 9; ++n)
      if (flagged.Option(n).IsWindowEnabled() && flagged.Option(n).IsWindowVisible()) enabled += std::to_string(n);
  }).Press("OnExit"));
  EXPECT_EQ(enabled, "9");
  // With no permission, the plain dialog also leaves only option 9.
  Grant(0);
  CDiaEBZChoice refused;
  enabled.clear();
  Choose(refused, host::CScriptedDialogDriver().Call([&](CWPFMoxDialog&) {
    for (int n = 1; n <= 9; ++n)
      if (refused.Option(n).IsWindowEnabled() && refused.Option(n).IsWindowVisible()) enabled += std::to_string(n);
  }).Press("OnExit"));
  EXPECT_EQ(enabled, "9");
}

TEST_F(EbzDialogs, EveryExitOfTheSendDialogLeavesThePlanUnlocked) {
  // Signing and sending therefore fail.
  Add(kB, "1");  // no stored file: signing fails
  struct Case {
    const char* name;
    std::vector<const char*> presses;
    compat::INT_PTR result;
  } cases[] = {
      {"later", {"BTN_SIGNLATER"}, 2},
      {"cancel", {"OnExit"}, 2},
      {"confirm", {"OnSaveAndExit"}, 1},
      {"sign_fails_then_cancel", {"BTN_SIGN", "OnExit"}, 2},
      {"send_fails_then_the_script_ends", {"BTN_SIGNSEND"}, 1},
      {"a_bad_step_cancels", {"NoSuchButton"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lock is set before each case, so each exit path must clear it itself.
    ASSERT_TRUE(CEplanAntrag::SetEBZLock(kPat, kPlan));
    host::CScriptedDialogDriver script;
    for (const char* press : c.presses) script.Press(press);
    Script(std::move(script));
    compat::INT_PTR result = 0;
    {
      // The dialog lives only in this block, so the lock is checked after it has been destroyed.
      CDiaEBZSend dialog;
      dialog.m_sFile = "EEBZ0_" + kB + ".xml";
      dialog.m_sPatNr = kPat;
      dialog.m_sPlanNr = kPlan;
      dialog.m_sArt = "ZER";
      result = dialog.DoModal();
    }
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(CEplanAntrag::HasEBZLock(kPat, kPlan));
  }
}

TEST_F(EbzDialogs, AnswerDisplayFillsTheFieldsOrStaysEmpty) {
  const std::string file = kStore + "ZE\\EEBZ1_" + kA + "_20240305120000.xml";
  ASSERT_TRUE(SaveTextFileDB(file, Answer(kA, "1", kZeBlock)));
  CDiaEBZDisplayAntw shown(file);
  Script(host::CScriptedDialogDriver());
  shown.DoModal();
  EXPECT_EQ(shown.Field("ANTRAGSNUMMER")->GetWindowText(), kA);
  // Answer code 1 is shown as Genehmigt. The subsidy level and sum come from kZeBlock.
  EXPECT_EQ(shown.Field("ANTKZ")->GetWindowText(), "Genehmigt");
  EXPECT_EQ(shown.Field("ZEZU")->GetWindowText(), "2");
  EXPECT_EQ(shown.Field("FESTKOSTEN")->GetWindowText(), "812.40");
  EXPECT_EQ(shown.Findings().GetCell(0, 0), "2.1");
  EXPECT_FALSE(shown.Field("KFOZU")->IsWindowVisible());  // a dentures answer drops the orthodontic fields
  EXPECT_TRUE(shown.SuccessMark().IsWindowVisible());
  EXPECT_FALSE(shown.ErrorMark().IsWindowVisible());

  // Codes 2 and 3 show their text and the error mark instead of the success mark.
  for (const auto& [kz, text] : {std::pair{"2", "Fehlende Versicherung"}, std::pair{"3", "Abgelehnt"}}) {
    ASSERT_TRUE(SaveTextFileDB(file, Answer(kA, kz, "")));
    CDiaEBZDisplayAntw refused(file);
    refused.DoModal();
    EXPECT_EQ(refused.Field("ANTKZ")->GetWindowText(), text);
    EXPECT_FALSE(refused.SuccessMark().IsWindowVisible());
    EXPECT_TRUE(refused.ErrorMark().IsWindowVisible());
  }

  // A file that does not exist fails to read and leaves every field empty and both marks hidden.
  CDiaEBZDisplayAntw missing(kStore + "ZE\\EEBZ1_none.xml");
  missing.DoModal();
  EXPECT_FALSE(missing.Read());
  for (const char* name : CDiaEBZDisplayAntw::FieldNames()) EXPECT_EQ(missing.Field(name)->GetWindowText(), "") << name;
  EXPECT_FALSE(missing.SuccessMark().IsWindowVisible());
  EXPECT_FALSE(missing.ErrorMark().IsWindowVisible());
}

TEST_F(EbzDialogs, InsurerListSkipsLinesWithoutEqualsAndReturnsTheTickedOnes) {
  // The line without an equals sign is skipped, so two rows remain. The text after # is converted
  // from the code page to UTF-8, so \xFC arrives as \xC3\xBC.
  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\ikliste.txt",
                             "101575519=AOK Bayern#KIM\r\nKommentarzeile ohne Zeichen\r\n108310400=TK#"
                             "Techniker\xFC\r\n"));
  CDiaEBZIkAbfrage dialog;
  int rows = 0;
  std::string tick;
  Script(host::CScriptedDialogDriver()
             .Call([&](CWPFMoxDialog&) { rows = dialog.List().GetRowCount(), tick = dialog.List().GetCell(1, 0); })
             .Cell("IKLISTE", 1, 0, "True"));
  EXPECT_EQ(dialog.DoModal(), compat::IDOK);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(tick, "False");
  ASSERT_EQ(dialog.m_Selected.size(), 1u);
  EXPECT_EQ(dialog.m_Selected[0].m_sIK, "108310400");
  EXPECT_EQ(dialog.m_Selected[0].m_sText, "Techniker\xC3\xBC");
}

TEST_F(EbzDialogs, SignerListHiddenWithOneSignerAndThePreselectedDentistSigns) {
  // Both dentists are active, so the list shows and L2's dentist P8 is preselected.
  CDiaEBZSelectSignatur both("L2");
  Script(host::CScriptedDialogDriver());
  EXPECT_EQ(both.DoModal(), compat::IDOK);
  EXPECT_TRUE(both.Signers().IsWindowVisible());
  EXPECT_EQ(both.m_nSignerType, 1);
  EXPECT_EQ(both.m_sSignerId, "P8");

  CZLeb l2;
  l2.m_LebId = "L2";
  l2.m_GueltigAb = "20000101";
  // With L2 inactive only one signer is left, so the list is hidden and P7 signs.
  Change(l2, [](CZLeb& r) { r.m_Aktiv = "0"; });
  CDiaEBZSelectSignatur one("L2");
  EXPECT_EQ(one.DoModal(), compat::IDOK);
  EXPECT_FALSE(one.Signers().IsWindowVisible());
  EXPECT_EQ(one.m_sSignerId, "P7");
}

TEST_F(EbzDialogs, ChangeDialogWithEveryChangeUnavailableAnswersNoChange) {
  // Every change is unavailable, so the preselected one is dropped. Checking the disabled option
  // records one script error, and the dialog answers no change.
  CDiaWechselOption blocked(EBZ_PLANTYP_ZE);
  blocked.PreSelect(EBZ_WECHSEL_KASSE);
  blocked.SetWechselOptionenNichtVerfuegbar({EBZ_WECHSEL_ZA_UEBERNAHME, EBZ_WECHSEL_ZA_NEUPLANUNG, EBZ_WECHSEL_KASSE,
                                             EBZ_WECHSEL_KASSE_ZA_UEBERNAHME, EBZ_WECHSEL_KASSE_ZA_NEUPLANUNG,
                                             EBZ_WECHSEL_KASSE_NACH_ZA});
  auto driver = Script(host::CScriptedDialogDriver().Check("Option_4"));
  blocked.DoModal();
  EXPECT_EQ(blocked.GetWechselOption(), EBZ_WECHSEL_KEIN);
  EXPECT_EQ(driver->Errors().size(), 1u);  // the disabled option could not be checked

  CDiaWechselOption open(EBZ_PLANTYP_KFO);
  // For KFO nothing is blocked, so the preselection stands.
  open.PreSelect(EBZ_WECHSEL_KASSE);
  Script(host::CScriptedDialogDriver());
  EXPECT_EQ(open.DoModal(), compat::IDOK);
  EXPECT_EQ(open.GetWechselOption(), EBZ_WECHSEL_KASSE);
}

TEST_F(EbzDialogs, InsurerChangeAndTheLastChangeIndicator) {
  CZVDesc later;
  later.m_PatNr = kPat;
  later.m_LfdNr = "2";
  // A second insurance record with a different IK, valid from 20240101.
  later.m_GueltigAb = "20240101";
  later.m_IkNummer = "108310400";
  ASSERT_EQ(later.Write(), kKtOk);
  std::string ik;
  // A change is found when the later record starts between the two dates; the new IK is returned.
  EXPECT_TRUE(CDiaWechselOption::HatKassenWechsel(kPat, "20230601", "20240201", ik));
  EXPECT_EQ(ik, "108310400");
  EXPECT_FALSE(CDiaWechselOption::HatKassenWechsel(kPat, "20240102", "20240201", ik));
  // For an unknown patient the IK is cleared as well.
  EXPECT_FALSE(CDiaWechselOption::HatKassenWechsel("      9999", "20230601", "20240201", ik));
  EXPECT_EQ(ik, "");

  EXPECT_EQ(CDiaWechselOption::GetLastKW(kPat, kPlan), EBZ_WECHSEL_KEIN);
  // A sent line with change code 4 gives EBZ_WECHSEL_KASSE_ZA_UEBERNAHME.
  Add(kA, "1", "20240302", "", "", "4");
  Add(kB, "1", "", "", "", "1");  // not sent: not the last one that went out
  EXPECT_EQ(CDiaWechselOption::GetLastKW(kPat, kPlan), EBZ_WECHSEL_KASSE_ZA_UEBERNAHME);
}

}  // namespace
}  // namespace ebztest
