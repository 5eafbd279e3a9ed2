/*
 * Turns dialog scripts into actions and plays them against whichever modal dialog's loop asks for
 * work. ParseDialogScript reads UTF-8 lines into DialogAction records with CP1252 names and texts;
 * the test builders append the same records to a CScriptedDialogDriver's deque. Each Drive call
 * applies at most one immediate action from the front through ApplyDialogAction, then returns so
 * the dialog can handle its effects. Wait and WaitUntil stay at the front until their time or
 * condition is reached. With the queue empty, a dialog is confirmed once through OnSaveAndExit and
 * cancelled with an error if it is still open on a later call; a failed action clears the queue
 * and cancels every later dialog.
 */
#include "host/dialog/DialogDriver.h"

#include <algorithm>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "host/HostServices.h"
#include "host/dialog/WPFMoxDialog.h"
#include "host/dialog/WPFWebBrowser.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = DialogAction::Kind;

// The script verb of a kind, which Fail uses to name a step built in code; Call and WaitUntil get
// a name here although no script line can produce them.
const char* VerbOf(Kind kind) {
  switch (kind) {
    case Kind::Set: return "set";
    case Kind::Check: return "check";
    case Kind::Uncheck: return "uncheck";
    case Kind::Select: return "select";
    case Kind::Tick: return "tick";
    case Kind::Untick: return "untick";
    case Kind::Cell: return "cell";
    case Kind::Press: return "press";
    case Kind::Wait: return "wait";
    case Kind::WaitUntil: return "wait-until";
    case Kind::Call: return "call";
    case Kind::Click: return "click";
    case Kind::Save: return "save";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

support::Error Bad(int line, const std::string& message) {
  return support::MakeError(support::Errc::InvalidArgument, "line " + std::to_string(line) + ": " + message);
}

// Splits off the first word (blank- or tab-separated) of `rest`.
std::string_view NextWord(std::string_view& rest) {
  // Leading blanks and tabs are skipped; a rest made only of blanks is emptied and gives an empty
  // word.
  size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  size_t end = rest.find_first_of(" \t", start);
  std::string_view word = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // The separator that ended the word stays in `rest`, so for "set A  x" the rest is "  x";
  // callers that take a text drop exactly one character with substr(1), which keeps any further
  // blanks (" x").
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  return word;
}

// The control name is held in CP1252 and is turned into UTF-8 so that error messages stay UTF-8.
support::Error ControlError(const CWPFMoxDialog& dialog, const std::string& name, const std::string& what) {
  return support::MakeError(support::Errc::InvalidArgument,
                            "control '" + support::AnsiToUtf8(name) + "' of dialog " + dialog.DialogName() + " " + what);
}

DialogAction MakeAction(Kind kind, std::string name, std::string text = {}, int row = -1) {
  DialogAction a;
  a.kind = kind;
  a.name = std::move(name);
  a.text = std::move(text);
  a.row = row;
  return a;
}

// The user's click on a link of the dialog's (first usable) browser control.
support::Status ClickLink(CWPFMoxDialog& dialog, const std::string& text) {
  // Only an enabled, visible browser control counts, and the first one found ends the search
  // whether or not the click succeeds; its error keeps its code and gets the dialog's name in
  // front.
  for (CWPFControl* control : dialog.Controls()) {
    if (control->Kind() != WPFControlKind::WebBrowser || !control->IsWindowEnabled() || !control->IsWindowVisible())
      continue;
    auto st = static_cast<CWPFWebBrowser*>(control)->ClickLink(text);
    if (!st) return support::MakeError(st.error().code, "dialog " + dialog.DialogName() + ": " + st.error().message);
    return {};
  }
  return support::MakeError(support::Errc::NotFound, "dialog " + dialog.DialogName() + " has no browser control");
}

}  // namespace

// Without a host driver, one process-wide driver with an empty script is shared by all callers, so
// every dialog is confirmed at once through OnSaveAndExit, and its confirmed handles and failed
// flag carry over from one dialog to the next.
std::shared_ptr<IDialogDriver> CurrentDialogDriver() {
  if (auto driver = CurrentHost().dialogs) return driver;
  static const auto confirming = std::make_shared<CScriptedDialogDriver>();
  return confirming;
}

support::Result<std::vector<DialogAction>> ParseDialogScript(std::string_view text) {
  std::vector<DialogAction> actions;
  int lineNo = 0;
  // Lines are split on '\n' and a trailing '\r' is dropped; lineNo also counts skipped lines, so
  // errors name the real line of the file.
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    std::string_view verb = NextWord(rest);
    // A blank line and any line whose first word starts with '#' are skipped.
    if (verb.empty() || verb[0] == '#') continue;

    DialogAction a;
    a.line = lineNo;
    std::string_view name = NextWord(rest);
    // Every verb reads the second word into `name`; wait and click then reuse it as their argument
    // and clear it.
    auto needName = [&](const char* usage) -> support::Status {
      if (name.empty()) return Bad(lineNo, "'" + std::string(verb) + "' needs " + usage);
      return {};
    };
    if (verb == "set") {
      if (auto st = needName("NAME TEXT"); !st) return st.error();
      a.kind = Kind::Set;
      // The text is the rest of the line after one separator; it may hold blanks or be empty.
      a.text = support::Utf8ToAnsi(rest.empty() ? rest : rest.substr(1));
    } else if (verb == "check" || verb == "uncheck" || verb == "press") {
      // press takes the handler name in the name slot and, like check and uncheck, rejects any
      // further word, so "check A B" fails rather than ignoring B.
      if (auto st = needName(verb == "press" ? "HANDLER" : "NAME"); !st) return st.error();
      a.kind = verb == "check" ? Kind::Check : verb == "uncheck" ? Kind::Uncheck : Kind::Press;
      if (!NextWord(rest).empty()) return Bad(lineNo, "'" + std::string(verb) + "' takes one word");
    } else if (verb == "select" || verb == "tick" || verb == "untick") {
      if (auto st = needName("NAME ROW"); !st) return st.error();
      a.kind = verb == "select" ? Kind::Select : verb == "tick" ? Kind::Tick : Kind::Untick;
      // ROW must lie between 0 and 1000000000, so it fits the int field; a word after it is an
      // error.
      auto row = support::ParseInteger(NextWord(rest), 0, 1000000000);
      if (!row || !NextWord(rest).empty())
        return Bad(lineNo, "'" + std::string(verb) + "' needs NAME ROW with ROW a number from 0");
      a.row = static_cast<int>(*row);
    } else if (verb == "cell") {
      if (auto st = needName("NAME ROW COLUMN TEXT"); !st) return st.error();
      a.kind = Kind::Cell;
      auto row = support::ParseInteger(NextWord(rest), 0, 1000000000);
      // Nothing after COLUMN is rejected, because the rest of the line is the cell text, which may
      // be empty.
      auto column = support::ParseInteger(NextWord(rest), 0, 1000);
      if (!row || !column) return Bad(lineNo, "'cell' needs NAME ROW COLUMN TEXT with numbers from 0");
      a.row = static_cast<int>(*row);
      a.column = static_cast<int>(*column);
      a.text = support::Utf8ToAnsi(rest.empty() ? rest : rest.substr(1));
    } else if (verb == "click") {
      if (auto st = needName("LINK-TEXT"); !st) return st.error();
      a.kind = Kind::Click;
      // The link text begins with the name word, and later words are joined by single blanks, so
      // "click Mehr   Infos" gives "Mehr Infos"; the name is cleared because Click names no
      // control.
      std::string text(name);
      for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) text += " " + std::string(word);
      a.text = support::Utf8ToAnsi(text);
      name = {};
    } else if (verb == "save") {
      if (auto st = needName("NAME FILE"); !st) return st.error();
      a.kind = Kind::Save;
      // The file is the rest of the line after one separator; "save NAME" with nothing after it
      // fails.
      a.text = support::Utf8ToAnsi(rest.empty() ? rest : rest.substr(1));
      if (a.text.empty()) return Bad(lineNo, "'save' needs NAME FILE");
    } else if (verb == "wait") {
      // The milliseconds sit in the name slot and must lie between 0 and 3600000, which is one
      // hour.
      auto ms = support::ParseInteger(name, 0, 3600000);
      if (!ms || !NextWord(rest).empty()) return Bad(lineNo, "'wait' needs milliseconds (0 to 3600000)");
      a.kind = Kind::Wait;
      a.duration = std::chrono::milliseconds(*ms);
      name = {};
    } else {
      return Bad(lineNo, "unknown action '" + std::string(verb) +
                             "' (set, check, uncheck, select, tick, untick, cell, press, save, wait, click)");
    }
    // Every action kind gets its name converted here; wait and click leave it empty.
    a.name = support::Utf8ToAnsi(name);
    actions.push_back(std::move(a));
  }
  return actions;
}

// Press and Call skip the control lookup; a Call with an empty function succeeds without doing
// anything.
support::Status ApplyDialogAction(CWPFMoxDialog& dialog, const DialogAction& a) {
  if (a.kind == Kind::Press) return dialog.Press(a.name);
  if (a.kind == Kind::Call) {
    if (a.call) a.call(dialog);
    return {};
  }
  // Only Drive can carry out waits, because they need the loop to come back later.
  if (a.kind == Kind::Wait || a.kind == Kind::WaitUntil)
    return support::MakeError(support::Errc::InvalidArgument, "a wait is not an immediate action");
  if (a.kind == Kind::Click) return ClickLink(dialog, a.text);
  CWPFControl* control = dialog.FindControl(a.name);
  if (!control) return ControlError(dialog, a.name, "does not exist");
  // Every control action needs a control that exists and is both enabled and visible.
  if (!control->IsWindowEnabled() || !control->IsWindowVisible())
    return ControlError(dialog, a.name, "is disabled or hidden");
  const auto kind = control->Kind();
  // Setters that check a row or index report false when it is out of range, and this becomes the
  // "has no row N" error below.
  bool ok = true;
  switch (a.kind) {
    case Kind::Set:
      if (kind == WPFControlKind::TextBox) {
        auto* box = static_cast<CWPFTextBox*>(control);
        if (box->IsReadOnly()) return ControlError(dialog, a.name, "is read-only");
        box->SetWindowText(a.text);
      } else if (kind == WPFControlKind::ComboBox) {
        static_cast<CWPFComboBox*>(control)->SetWindowText(a.text);
      } else {
        return ControlError(dialog, a.name, "takes no text");
      }
      break;
    case Kind::Check:
      if (kind == WPFControlKind::RadioButton) {
        // Select also unchecks the other radio buttons of the same group in this dialog.
        static_cast<CWPFRadioButton*>(control)->Select();
      } else if (kind == WPFControlKind::CheckBox) {
        static_cast<CWPFCheckBox*>(control)->SetCheck(true);
      } else {
        return ControlError(dialog, a.name, "cannot be checked");
      }
      break;
    case Kind::Uncheck:
      // A radio button is unchecked only by checking another of its group.
      if (kind != WPFControlKind::CheckBox) return ControlError(dialog, a.name, "cannot be unchecked");
      static_cast<CWPFCheckBox*>(control)->SetCheck(false);
      break;
    case Kind::Select:
      // Parsed rows start at 0, but a builder may pass -1, which clears the selection of both a
      // matrix and a combo box.
      if (kind == WPFControlKind::Matrix) {
        ok = static_cast<CWPFMatrixBase*>(control)->SetSelectedRow(a.row);
      } else if (kind == WPFControlKind::ComboBox) {
        ok = static_cast<CWPFComboBox*>(control)->SetCurSel(a.row);
      } else {
        return ControlError(dialog, a.name, "has no rows");
      }
      break;
    case Kind::Tick:
    case Kind::Untick:
      if (kind != WPFControlKind::Matrix) return ControlError(dialog, a.name, "has no tick marks");
      ok = static_cast<CWPFMatrixBase*>(control)->SetTick(a.row, a.kind == Kind::Tick);
      break;
    case Kind::Cell:
      if (kind != WPFControlKind::Matrix) return ControlError(dialog, a.name, "has no cells");
      // The column is checked against the table's column count first, because SetCell would
      // otherwise grow the row to any column.
      if (a.column >= static_cast<CWPFMatrixBase*>(control)->GetColumnCount())
        return ControlError(dialog, a.name, "has no column " + std::to_string(a.column));
      ok = static_cast<CWPFMatrixBase*>(control)->SetCell(a.row, a.column, a.text);
      break;
    case Kind::Save: {
      if (kind != WPFControlKind::Image) return ControlError(dialog, a.name, "holds no picture");
      const auto& picture = static_cast<CWPFImage*>(control)->GetBitmap();
      if (picture.Empty()) return ControlError(dialog, a.name, "shows no picture");
      // The picture is encoded as PNG and written in one atomic step to the file-system path
      // mapped from the Windows path.
      auto png = support::EncodePng(picture);
      if (!png) return png.error();
      if (auto st = compat::posix::WriteFileAtomic(compat::MapPath(a.text), *png); !st)
        return support::MakeError(st.error().code, "cannot write " + support::AnsiToUtf8(a.text) + ": " + st.error().message);
      // Returns before UserChanged, because saving a picture changes no control.
      return {};  // the dialog's data is unchanged
    }
    // Press, Call, Wait, WaitUntil and Click have already returned above.
    default:
      break;
  }
  if (!ok) return ControlError(dialog, a.name, "has no row " + std::to_string(a.row));
  // Tells the dialog about the change as a user edit would, after each successful control change.
  dialog.UserChanged(*control);
  return {};
}

CScriptedDialogDriver::CScriptedDialogDriver(std::vector<DialogAction> actions)
    : m_actions(std::make_move_iterator(actions.begin()), std::make_move_iterator(actions.end())) {}

// Appends and returns the driver, so builders can be chained, e.g. driver.Set("Name",
// "x").Press("OnSave").
CScriptedDialogDriver& CScriptedDialogDriver::Add(DialogAction action) {
  m_actions.push_back(std::move(action));
  return *this;
}

CScriptedDialogDriver& CScriptedDialogDriver::Set(std::string name, std::string text) {
  return Add(MakeAction(Kind::Set, std::move(name), std::move(text)));
}
CScriptedDialogDriver& CScriptedDialogDriver::Check(std::string name) { return Add(MakeAction(Kind::Check, std::move(name))); }
CScriptedDialogDriver& CScriptedDialogDriver::Uncheck(std::string name) {
  return Add(MakeAction(Kind::Uncheck, std::move(name)));
}
CScriptedDialogDriver& CScriptedDialogDriver::Select(std::string name, int row) {
  return Add(MakeAction(Kind::Select, std::move(name), {}, row));
}
CScriptedDialogDriver& CScriptedDialogDriver::Tick(std::string name, int row) {
  return Add(MakeAction(Kind::Tick, std::move(name), {}, row));
}
CScriptedDialogDriver& CScriptedDialogDriver::Untick(std::string name, int row) {
  return Add(MakeAction(Kind::Untick, std::move(name), {}, row));
}
CScriptedDialogDriver& CScriptedDialogDriver::Cell(std::string name, int row, int column, std::string text) {
  DialogAction a = MakeAction(Kind::Cell, std::move(name), std::move(text), row);
  a.column = column;
  return Add(std::move(a));
}
CScriptedDialogDriver& CScriptedDialogDriver::Press(std::string handler) {
  return Add(MakeAction(Kind::Press, std::move(handler)));
}
CScriptedDialogDriver& CScriptedDialogDriver::Click(std::string linkText) {
  // Click names no control; the link text goes in `text`.
  return Add(MakeAction(Kind::Click, {}, std::move(linkText)));
}
CScriptedDialogDriver& CScriptedDialogDriver::Wait(std::chrono::milliseconds duration) {
  DialogAction a;
  a.kind = Kind::Wait;
  a.duration = duration;
  return Add(std::move(a));
}
// The limit is kept in `duration` and counts from the first Drive call that reaches this step.
CScriptedDialogDriver& CScriptedDialogDriver::WaitUntil(std::function<bool(CWPFMoxDialog&)> condition,
                                                        std::chrono::milliseconds limit) {
  DialogAction a;
  a.kind = Kind::WaitUntil;
  a.until = std::move(condition);
  a.duration = limit;
  return Add(std::move(a));
}
CScriptedDialogDriver& CScriptedDialogDriver::Call(std::function<void(CWPFMoxDialog&)> call) {
  DialogAction a;
  a.kind = Kind::Call;
  a.call = std::move(call);
  return Add(std::move(a));
}

void CScriptedDialogDriver::Fail(CWPFMoxDialog& dialog, const DialogAction* action, const std::string& message) {
  std::string where = "dialog " + dialog.DialogName();
  if (action) {
    where = action->line > 0 ? "dialog script line " + std::to_string(action->line)
                             : where + ", step '" + VerbOf(action->kind) +
                                   (action->name.empty() ? "" : " " + support::AnsiToUtf8(action->name)) + "'";
  }
  std::string text = where + ": " + message;
  m_errors.push_back(text);
  if (m_sink) m_sink(text);
  // A call without an action, made when a dialog stays open, cancels only that dialog and leaves
  // the script for later dialogs.
  if (action) {
    // After a failed step nothing the script meant can be trusted: every dialog is cancelled.
    m_failed = true;
    m_actions.clear();
    m_waiting = false;
  }
  dialog.EndDialog(compat::IDCANCEL);
}

Clock::time_point CScriptedDialogDriver::Drive(CWPFMoxDialog& dialog) {
  const auto now = Clock::now();
  // After a failed step each dialog that asks is cancelled at once.
  if (m_failed) {
    dialog.EndDialog(compat::IDCANCEL);
    return now;
  }
  while (!m_actions.empty()) {
    DialogAction& front = m_actions.front();
    // A wait stays at the front across calls; m_waitEnd is set only on the first call, so later
    // calls do not push it back.
    if (front.kind == Kind::Wait || front.kind == Kind::WaitUntil) {
      if (!m_waiting) {
        m_waiting = true;
        m_waitEnd = now + front.duration;
      }
      // A WaitUntil checks its condition on every call and is done as soon as it holds; a
      // WaitUntil with an empty condition is done at once.
      if (front.kind == Kind::WaitUntil && front.until && !front.until(dialog)) {
        if (now < m_waitEnd) return m_waitEnd;
        // The step is moved out before Fail runs, because Fail clears the queue and a reference to
        // the front would dangle.
        DialogAction failed = std::move(front);
        m_actions.pop_front();
        Fail(dialog, &failed, "condition not met within " + std::to_string(failed.duration.count()) + " ms");
        return now;
      }
      if (front.kind == Kind::Wait && now < m_waitEnd) return m_waitEnd;
      m_waiting = false;
      m_actions.pop_front();
      continue;
    }
    // Taken off before it runs: a press may open a nested dialog that drives on.
    DialogAction action = std::move(front);
    m_actions.pop_front();
    if (auto st = ApplyDialogAction(dialog, action); !st) Fail(dialog, &action, st.error().message);
    // One immediate action per call, so the dialog handles its messages before the next action.
    return now;  // let the dialog handle the effects before the next action
  }
  // A dialog that closes itself is driven again only after its next message or timer.
  if (dialog.ClosesItself()) return Clock::time_point::max();
  compat::HWND hwnd = dialog.GetSafeHwnd();
  // Confirmation is tracked by window handle: the first call after the script runs out sends
  // OnSaveAndExit, and a later call for the same handle means the dialog stayed open, so it is
  // cancelled.
  if (std::find(m_confirmed.begin(), m_confirmed.end(), hwnd) == m_confirmed.end()) {
    m_confirmed.push_back(hwnd);
    dialog.OnSaveAndExit();
    return now;
  }
  Fail(dialog, nullptr, "stayed open after OnSaveAndExit; cancelled");
  return now;
}

}  // namespace host
