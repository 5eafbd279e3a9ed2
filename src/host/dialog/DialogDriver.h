// Who works a dialog. The modal loop of CWPFMoxDialog asks the host's dialog
// driver (host::HostServices::dialogs) for the next user action whenever no
// message is ready. A test or the CLI drives dialogs with a script of actions;
// a graphical host would put the user behind the same interface.
//
// Script actions, in order, go to whichever dialog's loop runs; a press that
// opens a nested dialog hands the following actions to that one. When the
// script is used up, a dialog is confirmed (OnSaveAndExit) unless it closes
// itself; a dialog that stays open after that is cancelled with an error, so
// a script can never hang the host. A dialog that closes itself runs on until
// it does, or until the host's time limit for waits cancels it
// (host::HostServices::waitLimit, see host/dialog/WPFMoxDialog.h).
//
// Script file (UTF-8, one action a line; blank lines and lines starting with
// '#' are skipped; rows count from 0):
//   set NAME TEXT      text box text / combo box item or text
//   check NAME         check box or radio button on
//   uncheck NAME       check box off
//   select NAME ROW    table row or combo box item
//   tick NAME ROW      tick mark of a table row on (untick NAME ROW: off)
//   cell NAME ROW COLUMN TEXT   the text of a grid cell
//   press HANDLER      OnSave, OnSaveAndExit, OnExit, ..., or the dialog's own
//   save NAME FILE     the picture of an image control as a PNG file
//   wait MS            let the dialog run (timers) for MS milliseconds
//   click LINK-TEXT    follow the link with this text in the dialog's browser
//                      control (the rest of the line, blanks collapsed)
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/Window.h"
#include "support/Result.h"

class CWPFMoxDialog;

namespace host {

class IDialogDriver {
 public:
  virtual ~IDialogDriver() = default;
  // Called from the dialog's modal loop whenever no message is ready. Acts on
  // the dialog and returns the time by which it wants to be called again
  // (time_point::max(): only after the next message or timer).
  virtual std::chrono::steady_clock::time_point Drive(CWPFMoxDialog& dialog) = 0;
};

// The driver of the current host services; a confirming one when none is set.
std::shared_ptr<IDialogDriver> CurrentDialogDriver();

struct DialogAction {
  enum class Kind { Set, Check, Uncheck, Select, Tick, Untick, Cell, Press, Wait, WaitUntil, Call, Click, Save };
  Kind kind = Kind::Press;
  std::string name;  // control or handler (CP1252)
  std::string text;  // Set, Cell; the link text of Click; the file of Save
  int row = -1;      // Select, Tick, Untick, Cell
  int column = -1;   // Cell
  std::chrono::milliseconds duration{0};  // Wait; time limit of WaitUntil
  std::function<bool(CWPFMoxDialog&)> until;  // WaitUntil
  std::function<void(CWPFMoxDialog&)> call;   // Call (tests: look at the dialog)
  int line = 0;  // line of the script file, 0 when built in code
};

// Parses a script file's text (UTF-8; names and texts are turned into CP1252).
// A bad line gives InvalidArgument naming the line: "line 3: ...".
support::Result<std::vector<DialogAction>> ParseDialogScript(std::string_view text);

// Applies one immediate action (not Wait/WaitUntil) to a dialog. Errors name
// the control or handler and what is wrong with it.
support::Status ApplyDialogAction(CWPFMoxDialog& dialog, const DialogAction& action);

class CScriptedDialogDriver : public IDialogDriver {
 public:
  explicit CScriptedDialogDriver(std::vector<DialogAction> actions = {});

  // Builders for tests.
  CScriptedDialogDriver& Set(std::string name, std::string text);
  CScriptedDialogDriver& Check(std::string name);
  CScriptedDialogDriver& Uncheck(std::string name);
  CScriptedDialogDriver& Select(std::string name, int row);
  CScriptedDialogDriver& Tick(std::string name, int row);
  CScriptedDialogDriver& Untick(std::string name, int row);
  CScriptedDialogDriver& Cell(std::string name, int row, int column, std::string text);
  CScriptedDialogDriver& Press(std::string handler);
  CScriptedDialogDriver& Click(std::string linkText);
  CScriptedDialogDriver& Wait(std::chrono::milliseconds duration);
  // Lets the dialog run until the condition holds; an error and IDCANCEL
  // after `limit`.
  CScriptedDialogDriver& WaitUntil(std::function<bool(CWPFMoxDialog&)> condition,
                                   std::chrono::milliseconds limit = std::chrono::seconds(10));
  CScriptedDialogDriver& Call(std::function<void(CWPFMoxDialog&)> call);

  // Errors so far (UTF-8), each naming the script line or the action.
  const std::vector<std::string>& Errors() const { return m_errors; }
  // Called with each error as it happens (the CLI prints it).
  void OnError(std::function<void(const std::string&)> sink) { m_sink = std::move(sink); }
  bool ScriptDone() const { return m_actions.empty(); }

  std::chrono::steady_clock::time_point Drive(CWPFMoxDialog& dialog) override;

 private:
  CScriptedDialogDriver& Add(DialogAction action);
  void Fail(CWPFMoxDialog& dialog, const DialogAction* action, const std::string& message);

  std::deque<DialogAction> m_actions;
  bool m_waiting = false;  // the front action (Wait/WaitUntil) has started
  std::chrono::steady_clock::time_point m_waitEnd;
  std::vector<compat::HWND> m_confirmed;  // dialog runs already confirmed once
  bool m_failed = false;                  // a script action failed: cancel every dialog
  std::vector<std::string> m_errors;
  std::function<void(const std::string&)> m_sink;
};

}  // namespace host
