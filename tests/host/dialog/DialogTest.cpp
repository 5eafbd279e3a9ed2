/*
 * Tests CWPFMoxDialog run modally under CScriptedDialogDriver, which plays a list of steps against
 * whichever dialog is on top and records an error for a step that does not fit. After a bad step
 * the dialog and every later one are cancelled. A used-up script confirms the dialog through
 * OnSave. Timers keep running in the modal loop and nested dialogs stack. The host wait limit
 * cancels only dialogs that close themselves, and does so through their OnExit.
 */
#include <gtest/gtest.h>

#include "host/HostServices.h"
#include "host/dialog/DialogDriver.h"
#include "host/dialog/WPFMoxDialog.h"
#include "host/dialog/WindowStack.h"
#include "support/CodePage.h"

namespace {

using namespace std::chrono_literals;
using host::CScriptedDialogDriver;

// Installs a driver (and a time limit for waits) as the host's for one test.
struct WithDriver {
  // driver is declared before scope, so it is already set when Services reads it here, and scope
  // is destroyed before driver.
  explicit WithDriver(std::shared_ptr<CScriptedDialogDriver> d, std::chrono::milliseconds waitLimit = {})
      : driver(std::move(d)), scope(Services(driver, waitLimit)) {}
  static host::HostServices Services(std::shared_ptr<host::IDialogDriver> d, std::chrono::milliseconds waitLimit) {
    // The current services are copied so that only the dialog driver and the wait limit change; a
    // zero limit is the default.
    host::HostServices s = host::CurrentHost();
    s.dialogs = std::move(d);
    s.waitLimit = waitLimit;
    return s;
  }
  std::shared_ptr<CScriptedDialogDriver> driver;
  host::ScopedHost scope;
};

// A form with one control of every kind; OnSave copies the state out.
class FormDialog : public CWPFMoxDialog {
 public:
  FormDialog() : CWPFMoxDialog("moxfremd/diaForm") {}
  bool OnInitDialog() override {
    Attach(m_name, "txtName");
    Attach(m_consent, "chkConsent");
    Attach(m_fax, "rbFax");
    Attach(m_mail, "rbMail");
    Attach(m_kind, "cmbKind");
    Attach(m_table, "gridDocs");
    Attach(m_locked, "txtLocked");
    Attach(m_picture, "imgPreview");
    // The locked text box is disabled so that a script step on it is refused.
    m_locked.EnableWindow(false);
    m_mail.Select();
    for (const char* k : {"Brief", "Befund", "Rechnung"}) m_kind.AddString(k);
    m_table.SetColumns({"Datum", "Titel"});
    m_table.AddRow({"20240101", "A"});
    m_table.AddRow({"20240202", "B"});
    m_table.AddRow({"20240303", "C"});
    // The delete button removes the selected row; the later rows and their ticks move up.
    AddHandler("btnDelete", [this] { m_table.DeleteRow(m_table.GetSelectedRow()); });
    return true;
  }
  bool OnSave() override {
    ++saves;
    name = m_name.GetWindowText();
    consent = m_consent.GetCheck();
    // True only when rbFax is checked and rbMail is not, which shows that checking one radio
    // button cleared the other.
    fax = m_fax.GetCheck() && !m_mail.GetCheck();
    kind = m_kind.GetWindowText();
    selected = m_table.GetSelectedRow();
    ticked = m_table.TickedRows();
    rows = m_table.GetRowCount();
    // Returning false refuses to save and keeps the dialog open.
    return !refuse;
  }
  void OnCTRL_P() override { ++ctrlP; }
  void OnControlChanged(CWPFControl& c) override { changed.push_back(c.Name()); }

  CWPFTextBox m_name, m_locked;
  CWPFCheckBox m_consent;
  CWPFRadioButton m_fax, m_mail;
  CWPFComboBox m_kind;
  CWPFImage m_picture;
  CWPFMatrixBase m_table;

  bool refuse = false;
  // selected stays -2 if OnSave never ran.
  int saves = 0, ctrlP = 0, selected = -2, rows = 0;
  std::string name, kind;
  bool consent = false, fax = false;
  std::vector<int> ticked;
  std::vector<std::string> changed;
};

TEST(Dialog, ScriptSetsEveryKindOfControlAndPressesHandlers) {
  auto d = std::make_shared<CScriptedDialogDriver>();
  // Ticking rows 0 and 2, then unticking 0, leaves only C ticked. Deleting the selected row A
  // leaves B and C, and selecting 1 picks C before OnSaveAndExit saves.
  d->Set("txtName", support::Ansi("Müller, Jörg"))
      .Check("chkConsent")
      .Check("rbFax")
      .Set("cmbKind", "Befund")
      .Tick("gridDocs", 0)
      .Tick("gridDocs", 2)
      .Untick("gridDocs", 0)
      .Select("gridDocs", 0)
      .Press("btnDelete")
      .Select("gridDocs", 1)
      .Press("OnCTRL_P")
      .Press("OnSaveAndExit");
  WithDriver with(d);
  FormDialog dlg;
  EXPECT_EQ(dlg.DoModal(), compat::IDOK);
  // The first error is printed only on failure, when the list is not empty.
  EXPECT_TRUE(d->Errors().empty()) << d->Errors()[0];
  EXPECT_EQ(dlg.name, support::Ansi("Müller, Jörg"));
  EXPECT_TRUE(dlg.consent);
  EXPECT_TRUE(dlg.fax);
  EXPECT_EQ(dlg.kind, "Befund");
  EXPECT_EQ(dlg.rows, 2);
  EXPECT_EQ(dlg.selected, 1);
  EXPECT_EQ(dlg.ticked, std::vector<int>{1});  // the ticked row C moved up
  EXPECT_EQ(dlg.ctrlP, 1);
  // The first step, on txtName, is the first change reported.
  EXPECT_EQ(dlg.changed.front(), "txtName");
  EXPECT_FALSE(dlg.IsRunning());
}

TEST(Dialog, BadStepNamesItCancelsTheDialogAndEveryLaterOne) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"set txtMissing x\n", "line 1: control 'txtMissing' of dialog diaForm does not exist"},
      {"check chkConsent\nset chkConsent x\n", "line 2: control 'chkConsent' of dialog diaForm takes no text"},
      {"\n# comment\nselect gridDocs 7\n", "line 3: control 'gridDocs' of dialog diaForm has no row 7"},
      {"set txtLocked x\n", "line 1: control 'txtLocked' of dialog diaForm is disabled or hidden"},
      {"uncheck rbMail\n", "line 1: control 'rbMail' of dialog diaForm cannot be unchecked"},
      {"press OnCTRL_Z\n", "line 1: dialog diaForm has no handler 'OnCTRL_Z'"},
      {"save gridDocs p.png\n", "line 1: control 'gridDocs' of dialog diaForm holds no picture"},
      {"save imgPreview p.png\n", "line 1: control 'imgPreview' of dialog diaForm shows no picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto actions = host::ParseDialogScript(c.script);
    ASSERT_TRUE(actions) << actions.error().message;
    auto d = std::make_shared<CScriptedDialogDriver>(std::move(*actions));
    WithDriver with(d);
    FormDialog first, second;
    // The second dialog is cancelled without running any step, and neither dialog saves.
    EXPECT_EQ(first.DoModal(), compat::IDCANCEL);
    EXPECT_EQ(second.DoModal(), compat::IDCANCEL);
    EXPECT_EQ(first.saves + second.saves, 0);
    // The failure is recorded once, with "dialog script " before the message.
    ASSERT_EQ(d->Errors().size(), 1u);
    EXPECT_EQ(d->Errors()[0], std::string("dialog script ") + c.error);
  }
}

TEST(Dialog, ScriptFileParsingNamesTheBadLine) {
  auto ok = host::ParseDialogScript("set txtName  two  blanks \r\n\npress OnSave\nwait 10\ntick g 0\nuntick g 3\n");
  ASSERT_TRUE(ok) << ok.error().message;
  ASSERT_EQ(ok->size(), 5u);
  EXPECT_EQ((*ok)[0].text, " two  blanks ");
  EXPECT_EQ((*ok)[2].duration, 10ms);
  EXPECT_EQ((*ok)[4].row, 3);
  EXPECT_EQ((*ok)[4].line, 6);

  const std::pair<const char*, const char*> bad[] = {
      {"press OnSave\nklick btnOk\n", "line 2: unknown action 'klick'"},
      {"select grid\n", "line 1: 'select' needs NAME ROW"},
      {"select grid -1\n", "line 1: 'select' needs NAME ROW with ROW a number from 0"},
      {"tick grid 1x\n", "line 1: 'tick' needs NAME ROW with ROW a number from 0"},
      {"wait soon\n", "line 1: 'wait' needs milliseconds"},
      {"press\n", "line 1: 'press' needs HANDLER"},
      {"check a b\n", "line 1: 'check' takes one word"},
      {"save imgPreview\n", "line 1: 'save' needs NAME FILE"},
  };
  for (const auto& [script, error] : bad) {
    auto r = host::ParseDialogScript(script);
    ASSERT_FALSE(r) << script;
    // The message has to start with the expected text.
    EXPECT_EQ(r.error().message.rfind(error, 0), 0u) << r.error().message;
  }
}

TEST(Dialog, UsedUpScriptConfirmsAndARefusingDialogIsCancelled) {
  {
    auto d = std::make_shared<CScriptedDialogDriver>();
    // Once this single step is done, the script is used up and the driver confirms the dialog,
    // which saves "Abel".
    d->Set("txtName", "Abel");
    WithDriver with(d);
    FormDialog dlg;
    EXPECT_EQ(dlg.DoModal(), compat::IDOK);
    EXPECT_EQ(dlg.name, "Abel");
  }
  {
    auto d = std::make_shared<CScriptedDialogDriver>();
    WithDriver with(d);
    FormDialog dlg;
    dlg.refuse = true;
    // The driver's confirm calls OnSave, which refuses; the dialog is then cancelled, and the
    // error says it stayed open.
    EXPECT_EQ(dlg.DoModal(), compat::IDCANCEL);
    EXPECT_EQ(dlg.saves, 1);
    ASSERT_EQ(d->Errors().size(), 1u);
    EXPECT_NE(d->Errors()[0].find("stayed open"), std::string::npos);
    // Not a script fault: the next dialog is confirmed as usual.
    FormDialog next;
    EXPECT_EQ(next.DoModal(), compat::IDOK);
  }
}

// Like the imaging wait dialog: counts ticks of timer 300 and, once done,
// closes on timer 301 only while it is the top of the window stack.
class WaitDialog : public CWPFMoxDialog {
 public:
  // ticksUntilDone is the tick of timer 300 after which the dialog starts trying to close on timer
  // 301.
  explicit WaitDialog(int ticksUntilDone) : CWPFMoxDialog("moxfremd/diaWarten"), m_until(ticksUntilDone) {}
  bool OnInitDialog() override {
    Attach(m_image, "WartenAVI");
    SetTimer(300, 25);
    AddHandler("btnNested", [this] {
      FormDialog nested;
      nestedResult = nested.DoModal();
      ticksWhileNested = ticks;
    });
    return true;
  }
  void OnTimer(compat::UINT_PTR id) override {
    if (id == 300) {
      // The image name cycles from vddsw0 to vddsw4, so tick 4 shows "vddsw4".
      m_image.SetImage("vddsw" + std::to_string(++ticks % 5));
      if (ticks == m_until) {
        KillTimer(300);
        SetTimer(301, 25);
      }
    } else if (id == 301) {
      ++closeTries;
      // Closing waits until no other dialog is above this one on CKtWindowStack.
      if (CKtWindowStack::Top() == GetSafeHwnd()) {
        KillTimer(301);
        EndDialog(compat::IDOK);
      }
    }
  }
  // The user's cancel; the first `refuseExits` are ignored (as a dialog that asks first might).
  void OnExit() override {
    if (++exits > refuseExits) CWPFMoxDialog::OnExit();
  }
  // Returning true marks a dialog that ends on its own timers; the host wait limit acts only on
  // such dialogs, and FormDialog, which does not override this, is left to its script.
  bool ClosesItself() const override { return true; }

  CWPFImage m_image;
  int m_until;
  int ticks = 0, closeTries = 0, ticksWhileNested = -1, exits = 0, refuseExits = 0;
  compat::INT_PTR nestedResult = 0;
};

TEST(Dialog, TimersRunInTheModalLoopAndTheDialogClosesOnlyWhenOnTop) {
  auto d = std::make_shared<CScriptedDialogDriver>();
  // The nested form stays on top for 300 ms (its own wait) while the wait dialog's timers go on.
  d->Press("btnNested").Wait(300ms).Call([](CWPFMoxDialog& top) {
    EXPECT_EQ(top.DialogName(), "diaForm");
    EXPECT_EQ(CKtWindowStack::Top(), top.GetSafeHwnd());
  }).Press("OnExit");
  WithDriver with(d);
  WaitDialog dlg(4);
  EXPECT_EQ(dlg.DoModal(), compat::IDOK);
  EXPECT_TRUE(d->Errors().empty()) << d->Errors()[0];
  EXPECT_EQ(dlg.nestedResult, compat::IDCANCEL);
  EXPECT_EQ(dlg.ticksWhileNested, 4);  // done while the form was open...
  EXPECT_GE(dlg.closeTries, 3);        // ...but it waited for the form to go
  EXPECT_EQ(dlg.m_image.GetImage(), "vddsw4");
  // Both dialogs are gone, so the window stack is empty.
  EXPECT_EQ(CKtWindowStack::Top(), nullptr);
}

TEST(Dialog, WaitUntilWatchesTheDialogAndGivesUpAtItsLimit) {
  {
    auto d = std::make_shared<CScriptedDialogDriver>();
    // The condition is polled on the dialog, and OnExit follows as soon as two ticks have run,
    // before a third.
    d->WaitUntil([](CWPFMoxDialog& dlg) { return static_cast<WaitDialog&>(dlg).ticks >= 2; }).Press("OnExit");
    WithDriver with(d);
    WaitDialog dlg(100);
    EXPECT_EQ(dlg.DoModal(), compat::IDCANCEL);
    EXPECT_EQ(dlg.ticks, 2);
  }
  {
    auto d = std::make_shared<CScriptedDialogDriver>();
    // A condition that is never met fails the step once its 80 ms pass, and the dialog is
    // cancelled.
    d->WaitUntil([](CWPFMoxDialog&) { return false; }, 80ms);
    WithDriver with(d);
    WaitDialog dlg(100);
    EXPECT_EQ(dlg.DoModal(), compat::IDCANCEL);
    ASSERT_EQ(d->Errors().size(), 1u);
    EXPECT_EQ(d->Errors()[0], "dialog diaWarten, step 'wait-until': condition not met within 80 ms");
  }
}

// The host's time limit for waits ends a wait dialog that never finishes
// through the same handler as the user's cancel, with the same result.
TEST(Dialog, WaitLimitCancelsAWaitDialogAsTheUserWould) {
  constexpr auto kLimit = 100ms;
  const auto never = [](CWPFMoxDialog&) { return false; };
  // When the first cancel is refused, the limit runs out twice, so the second OnExit comes after
  // at least 200 ms.
  struct Case {
    const char* tag;
    int refuseExits;
    compat::INT_PTR result;
    int exits;
    std::chrono::milliseconds atLeast;
  } cases[] = {
      {"cancelled at the limit", 0, compat::IDCANCEL, 1, kLimit},
      {"a refused cancel is repeated after another limit", 1, compat::IDCANCEL, 2, 2 * kLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // The script only guards the test: it would give up with an error after 10 s.
    auto d = std::make_shared<CScriptedDialogDriver>();
    d->WaitUntil(never, 10s);
    WithDriver with(d, kLimit);
    WaitDialog dlg(1000000);
    dlg.refuseExits = c.refuseExits;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_GE(std::chrono::steady_clock::now() - start, c.atLeast);
    EXPECT_EQ(dlg.exits, c.exits);
    EXPECT_GT(dlg.ticks, 0);  // its timers ran while it waited
    // A cancel by the wait limit is not a script error.
    EXPECT_TRUE(d->Errors().empty()) << d->Errors()[0];
  }

  // The user's own cancel, for comparison: the same handler, the same result.
  auto d = std::make_shared<CScriptedDialogDriver>();
  d->Press("OnExit");
  WithDriver with(d);
  WaitDialog dlg(1000000);
  EXPECT_EQ(dlg.DoModal(), compat::IDCANCEL);
  EXPECT_EQ(dlg.exits, 1);
}

TEST(Dialog, WaitLimitLeavesFinishedWaitsAndOtherDialogsAlone) {
  {
    auto d = std::make_shared<CScriptedDialogDriver>();
    WithDriver with(d, 10s);
    WaitDialog dlg(2);  // done after two ticks, long before the limit
    EXPECT_EQ(dlg.DoModal(), compat::IDOK);
    // The wait limit never fired, so OnExit never ran.
    EXPECT_EQ(dlg.exits, 0);
  }
  {
    // A dialog that does not close itself is worked by its script, whatever the limit.
    auto d = std::make_shared<CScriptedDialogDriver>();
    d->Wait(50ms).Set("txtName", "Abel");
    // A 1 ms limit does not cancel the form, even through a 50 ms wait.
    WithDriver with(d, 1ms);
    FormDialog dlg;
    EXPECT_EQ(dlg.DoModal(), compat::IDOK);
    EXPECT_EQ(dlg.name, "Abel");
  }
}

}  // namespace
