// The seam behind the message box functions (host/MsgBox.h): one interface,
// three implementations (recording for tests, console for the CLI, null).
#pragma once
#include <cstdio>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// Kind of a box; KindName() gives the function name ("HaltE", "SollIch", ...),
// which is also the first field of the CLI's box line.
enum class BoxKind { Error, Info, Notice, Question, QuestionCancel, Wait, WaitInfo, MsgBox, ParamBox, Progress };
const char* KindName(BoxKind kind);

enum class BoxAnswer { Ok, Yes, No, Cancel };
// The buttons a modal box offers; only boxes with more than OK take a scripted answer.
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
// The answer a box with these buttons gives for a scripted answer (nullptr:
// none left, which means No, or Cancel where there is no No).
BoxAnswer ResolveAnswer(BoxButtons buttons, const BoxAnswer* scripted);

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // A modal box; returns the button pressed. caption and text are CP1252.
  virtual BoxAnswer Show(BoxKind kind, BoxButtons buttons, const std::string& caption, const std::string& text) = 0;
  // The non-modal waiting note.
  virtual void OpenWait(BoxKind kind, const std::string& caption, const std::string& text) = 0;
  virtual void CloseWait() = 0;
  // The progress box.
  virtual void OpenProgress(const std::string& caption, const std::string& text) = 0;
  virtual void SetProgressText(const std::string& text) = 0;
  virtual void UpdateProgress(long current, long total) = 0;
  virtual void CloseProgress() = 0;
};

// Swallows every box; questions are answered No.
class NullMessageBoxes : public IMessageBoxes {
 public:
  BoxAnswer Show(BoxKind kind, BoxButtons buttons, const std::string&, const std::string&) override;
  void OpenWait(BoxKind, const std::string&, const std::string&) override {}
  void CloseWait() override {}
  void OpenProgress(const std::string&, const std::string&) override {}
  void SetProgressText(const std::string&) override {}
  void UpdateProgress(long, long) override {}
  void CloseProgress() override {}
};

// One recorded box (modal or waiting note). `answer` is what the box returned.
struct RecordedBox {
  BoxKind kind;
  std::string caption;  // CP1252, as shown
  std::string text;     // CP1252, exact
  BoxAnswer answer = BoxAnswer::Ok;
};

// Keeps every box; answers questions from a script (none left: No).
// Thread-safe: boxes may come from worker threads.
class RecordingMessageBoxes : public IMessageBoxes {
 public:
  // Queues answers for the next questions, in order.
  void Answer(BoxAnswer answer);
  void Answer(std::initializer_list<BoxAnswer> answers);

  std::vector<RecordedBox> Boxes() const;
  // Boxes of one kind only.
  std::vector<RecordedBox> Boxes(BoxKind kind) const;
  void Clear();
  // Answers still queued.
  size_t PendingAnswers() const;

  bool WaitOpen() const;
  // Progress box: whether open, its caption, every text it showed and the last position.
  struct Progress {
    bool open = false;
    std::string caption;
    std::vector<std::string> texts;
    long current = 0, total = 0;
    int updates = 0;
  };
  Progress ProgressState() const;

  BoxAnswer Show(BoxKind kind, BoxButtons buttons, const std::string& caption, const std::string& text) override;
  void OpenWait(BoxKind kind, const std::string& caption, const std::string& text) override;
  void CloseWait() override;
  void OpenProgress(const std::string& caption, const std::string& text) override;
  void SetProgressText(const std::string& text) override;
  void UpdateProgress(long current, long total) override;
  void CloseProgress() override;

 private:
  mutable std::mutex m_mutex;
  std::vector<RecordedBox> m_boxes;
  std::deque<BoxAnswer> m_answers;
  bool m_waitOpen = false;
  Progress m_progress;
};

// The CLI's boxes: each modal box and waiting note as one UTF-8 line
// "<Kind>|<caption>|<text>" with line breaks written as "\n" (a backslash
// itself as "\\"); questions take the scripted answers in order (none left:
// No). The progress box draws a bar when `terminal` is true, else nothing.
class ConsoleMessageBoxes : public IMessageBoxes {
 public:
  ConsoleMessageBoxes(std::ostream& out, std::vector<BoxAnswer> answers, bool terminal);

  BoxAnswer Show(BoxKind kind, BoxButtons buttons, const std::string& caption, const std::string& text) override;
  void OpenWait(BoxKind kind, const std::string& caption, const std::string& text) override;
  void CloseWait() override {}
  void OpenProgress(const std::string& caption, const std::string& text) override;
  void SetProgressText(const std::string& text) override;
  void UpdateProgress(long current, long total) override;
  void CloseProgress() override;

  // The line written for a box (UTF-8, without the newline).
  static std::string FormatLine(BoxKind kind, const std::string& caption, const std::string& text);

 private:
  void DrawBar();
  std::mutex m_mutex;
  std::ostream& m_out;
  std::deque<BoxAnswer> m_answers;
  bool m_terminal;
  bool m_progressOpen = false;
  std::string m_progressText;
  long m_current = 0, m_total = 0;
};

// Parses the CLI's answer words: "yes"/"ja"/"y"/"j", "no"/"nein"/"n",
// "cancel"/"abbruch"/"c" (any case). Returns false and names the bad word in
// `error` on an unknown word.
bool ParseAnswers(const std::vector<std::string>& words, std::vector<BoxAnswer>& answers, std::string& error);

}  // namespace host
