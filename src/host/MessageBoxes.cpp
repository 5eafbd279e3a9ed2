/*
 * Defines message box back ends that share one way of answering: NullMessageBoxes answers from
 * button defaults, RecordingMessageBoxes stores every box, wait and progress call under a mutex
 * for later inspection, and ConsoleMessageBoxes writes one escaped line per box and, on a
 * terminal, redraws a single-line progress bar. Scripted answers are queued in order; NextAnswer
 * takes the front one for each question box, and ResolveAnswer fits it to the box's buttons.
 * ParseAnswers turns English or German words into such a script.
 */
#include "host/MessageBoxes.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "support/CodePage.h"

namespace host {

// These names head every console line; "?" covers a value outside the enumeration.
const char* KindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error: return "HaltE";
    case BoxKind::Info: return "HaltI";
    case BoxKind::Notice: return "Halt";
    case BoxKind::Question: return "SollIch";
    case BoxKind::QuestionCancel: return "SollIchAbbruch";
    case BoxKind::Wait: return "KeinHalt";
    case BoxKind::WaitInfo: return "KeinHaltI";
    case BoxKind::MsgBox: return "MoxMsgBox";
    case BoxKind::ParamBox: return "MoxParamBox";
    case BoxKind::Progress: return "Progress";
  }
  return "?";
}

// Without a script (null) the defaults are Ok, Cancel, No and No; OK and Yes count as consent, and
// YesNo turns Cancel into No.
BoxAnswer ResolveAnswer(BoxButtons buttons, const BoxAnswer* scripted) {
  switch (buttons) {
    case BoxButtons::Ok:
      return BoxAnswer::Ok;
    case BoxButtons::OkCancel:
      // "yes" presses OK; anything else, or nothing, cancels.
      return scripted && (*scripted == BoxAnswer::Yes || *scripted == BoxAnswer::Ok) ? BoxAnswer::Ok : BoxAnswer::Cancel;
    case BoxButtons::YesNo:
      return scripted && (*scripted == BoxAnswer::Yes || *scripted == BoxAnswer::Ok) ? BoxAnswer::Yes : BoxAnswer::No;
    case BoxButtons::YesNoCancel:
      if (!scripted) return BoxAnswer::No;
      if (*scripted == BoxAnswer::Ok) return BoxAnswer::Yes;
      // YesNoCancel passes Yes, No and Cancel through unchanged.
      return *scripted;
  }
  return BoxAnswer::No;
}

namespace {

// Takes the next scripted answer for a box with these buttons (plain OK boxes take none).
BoxAnswer NextAnswer(std::deque<BoxAnswer>& answers, BoxButtons buttons) {
  // OK boxes consume no scripted answer, so a script lists answers only for real questions.
  if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  if (answers.empty()) return ResolveAnswer(buttons, nullptr);
  BoxAnswer scripted = answers.front();
  answers.pop_front();
  return ResolveAnswer(buttons, &scripted);
}

}  // namespace

// ---- null ----

BoxAnswer NullMessageBoxes::Show(BoxKind, BoxButtons buttons, const std::string&, const std::string&) {
  return ResolveAnswer(buttons, nullptr);
}

// ---- recording ----

void RecordingMessageBoxes::Answer(BoxAnswer answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Queued answers are used first in, first out by Show.
  m_answers.push_back(answer);
}

void RecordingMessageBoxes::Answer(std::initializer_list<BoxAnswer> answers) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

std::vector<RecordedBox> RecordingMessageBoxes::Boxes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Returns a copy taken under the lock, so callers can read it while other threads keep adding
  // boxes.
  return m_boxes;
}

std::vector<RecordedBox> RecordingMessageBoxes::Boxes(BoxKind kind) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<RecordedBox> out;
  std::copy_if(m_boxes.begin(), m_boxes.end(), std::back_inserter(out), [&](const RecordedBox& b) { return b.kind == kind; });
  return out;
}

void RecordingMessageBoxes::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Clears only the recorded boxes; pending answers and progress state stay.
  m_boxes.clear();
}

size_t RecordingMessageBoxes::PendingAnswers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_answers.size();
}

bool RecordingMessageBoxes::WaitOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waitOpen;
}

RecordingMessageBoxes::Progress RecordingMessageBoxes::ProgressState() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_progress;
}

BoxAnswer RecordingMessageBoxes::Show(BoxKind kind, BoxButtons buttons, const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  BoxAnswer answer = NextAnswer(m_answers, buttons);
  // Records the answer actually returned, after fitting it to the buttons.
  m_boxes.push_back(RecordedBox{kind, caption, text, answer});
  return answer;
}

void RecordingMessageBoxes::OpenWait(BoxKind kind, const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Wait boxes are recorded as Ok but take no scripted answer.
  m_boxes.push_back(RecordedBox{kind, caption, text, BoxAnswer::Ok});
  m_waitOpen = true;
}

void RecordingMessageBoxes::CloseWait() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_waitOpen = false;
}

void RecordingMessageBoxes::OpenProgress(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Resets counts from any earlier progress; the opening text becomes the first entry in texts.
  m_progress = Progress{};
  m_progress.open = true;
  m_progress.caption = caption;
  m_progress.texts.push_back(text);
}

void RecordingMessageBoxes::SetProgressText(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progress.texts.push_back(text);
}

void RecordingMessageBoxes::UpdateProgress(long current, long total) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progress.current = current;
  m_progress.total = total;
  // Counts the calls, so a test can see how often progress was reported.
  ++m_progress.updates;
}

void RecordingMessageBoxes::CloseProgress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progress.open = false;
}

// ---- console ----

ConsoleMessageBoxes::ConsoleMessageBoxes(std::ostream& out, std::vector<BoxAnswer> answers, bool terminal)
    : m_out(out), m_answers(answers.begin(), answers.end()), m_terminal(terminal) {}

std::string ConsoleMessageBoxes::FormatLine(BoxKind kind, const std::string& caption, const std::string& text) {
  // One box, one line: line breaks and backslashes are escaped so the line
  // can be split again; '|' in the text stays (the text is the last field).
  auto escape = [](const std::string& ansi) {
    std::string out;
    for (size_t i = 0; i < ansi.size(); ++i) {
      char c = ansi[i];
      // CR LF is one break and a lone CR is a break too: "a", CR LF, "b", backslash, "c" becomes
      // a, backslash, n, b, two backslashes, c.
      if (c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') continue;  // CR LF is one break
      if (c == '\n' || c == '\r') out += "\\n";
      else if (c == '\\') out += "\\\\";
      else out += c;
    }
    // Escaping runs on the ANSI text before conversion to UTF-8.
    return support::AnsiToUtf8(out);
  };
  return std::string(KindName(kind)) + "|" + escape(caption) + "|" + escape(text);
}

BoxAnswer ConsoleMessageBoxes::Show(BoxKind kind, BoxButtons buttons, const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // While the bar is shown on a terminal, its line is cleared before the message and redrawn
  // after, so the bar stays last.
  if (m_terminal && m_progressOpen) m_out << "\r\x1b[K";
  m_out << FormatLine(kind, caption, text) << "\n";
  m_out.flush();
  if (m_terminal && m_progressOpen) DrawBar();
  // The answer is taken only after the line is printed, so the output shows each question before
  // its answer is used.
  return NextAnswer(m_answers, buttons);
}

void ConsoleMessageBoxes::OpenWait(BoxKind kind, const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_terminal && m_progressOpen) m_out << "\r\x1b[K";
  m_out << FormatLine(kind, caption, text) << "\n";
  m_out.flush();
  if (m_terminal && m_progressOpen) DrawBar();
}

void ConsoleMessageBoxes::OpenProgress(const std::string&, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progressOpen = true;
  m_progressText = text;
  // Zeroed so the new bar starts empty and without a count.
  m_current = m_total = 0;
  DrawBar();
}

void ConsoleMessageBoxes::SetProgressText(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progressText = text;
  DrawBar();
}

void ConsoleMessageBoxes::UpdateProgress(long current, long total) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_current = current;
  m_total = total;
  DrawBar();
}

void ConsoleMessageBoxes::CloseProgress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_terminal && m_progressOpen) {
    m_out << "\r\x1b[K";
    m_out.flush();
  }
  m_progressOpen = false;
}

void ConsoleMessageBoxes::DrawBar() {
  // Output that is not a terminal never gets progress lines.
  if (!m_terminal || !m_progressOpen) return;
  constexpr int kWidth = 30;
  int filled = 0;
  std::string count;
  if (m_total > 0) {
    long cur = std::clamp(m_current, 0L, m_total);
    // Current is clamped to 0..total: total 200 with current 50 fills 50 * 30 / 200 = 7 cells and
    // shows " 50/200"; total 0 draws an empty bar without a count.
    filled = static_cast<int>(cur * kWidth / m_total);
    count = " " + std::to_string(cur) + "/" + std::to_string(m_total);
  }
  std::string text = support::AnsiToUtf8(m_progressText);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  m_out << "\r\x1b[K[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(kWidth - filled), '-') << "]"
        << count << " " << text;
  m_out.flush();
}

bool ParseAnswers(const std::vector<std::string>& words, std::vector<BoxAnswer>& answers, std::string& error) {
  answers.clear();
  for (const std::string& word : words) {
    std::string w;
    // Matching ignores case; "ok" is not accepted.
    for (char c : word) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (w == "yes" || w == "y" || w == "ja" || w == "j") answers.push_back(BoxAnswer::Yes);
    else if (w == "no" || w == "n" || w == "nein") answers.push_back(BoxAnswer::No);
    else if (w == "cancel" || w == "c" || w == "abbruch") answers.push_back(BoxAnswer::Cancel);
    else {
      // Stops at the first unknown word; answers keeps the ones parsed before it.
      error = "unknown answer '" + word + "' (yes, no or cancel)";
      return false;
    }
  }
  return true;
}

}  // namespace host
