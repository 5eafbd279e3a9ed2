// Sub-commands of the CLI. Each command lives in its own file and registers
// itself with MOX_CLI_COMMAND; main.cpp parses the global options first.
#pragma once
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

namespace cli {

// Global options, given before the command word.
struct GlobalOptions {
  std::string root;                  // --root DIR
  std::string now;                   // --now YYYYMMDDHHMMSS
  std::vector<std::string> answers;  // --answers yes,no,... (message box questions)
  std::string dialogScript;          // --dialog FILE
  int timeoutSeconds = 0;            // --timeout SECONDS: time limit of wait dialogs (0: none)
};

const GlobalOptions& Options();

// Exit codes, one rule for every command: 0 done, 1 the operation failed or
// was refused (a called function's false or failure value included), 2 the
// command line is wrong.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// args: the words after the command word (UTF-8, as the terminal gives them).
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

// `help NAME` and `NAME --help`: each form of a command a line (without
// "moxfremd "), as a text or made when asked (a group whose subcommands
// register themselves lists them from its own table).
class UsageForms {
 public:
  UsageForms() = default;
  UsageForms(const char* text) : m_text(text) {}
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<std::string, F>>>
  UsageForms(F make) : m_make(std::move(make)) {}
  std::string Text() const { return m_make ? m_make() : m_text; }

 private:
  std::string m_text;
  std::function<std::string()> m_make;
};

struct CommandEntry {
  std::string name;
  std::string synopsis;  // one line for the help text: "FORMS  what it does"
  CommandFn run;
  // For groups whose synopsis cannot list every subcommand with its
  // arguments; empty: the forms of the synopsis are the usage.
  UsageForms usage = {};
};

// The forms of a group's one-line usage text ("[group: ]usage: [moxfremd ]
// group A ARGS | B ARGS | group C"): each alternative a line, the group
// word first. Alternatives inside one argument ("yes|no") stay together.
std::string UsageFormsOf(const std::string& group, const std::string& usage);

// The forms part of a synopsis "FORMS  what it does" (two or more blanks
// between), and what it does.
std::pair<std::string, std::string> SplitSynopsis(const std::string& synopsis);

void RegisterCommand(CommandEntry entry);

// Prints "moxfremd: " + message to stderr and returns kExitUsage.
int UsageError(const std::string& message);
// Prints "moxfremd: " + message to stderr and returns kExitFailed.
int Failure(const std::string& message);

// Record text (CP1252) for output of one record a line: control characters
// and backslashes escaped (support/LineEscape.h), as UTF-8. Every command
// that prints records as lines prints their text through this.
std::string LineField(const std::string& ansi);

// An option value naming a kind ("sqlite", ...) is taken in any case: the
// kind of `kinds` it names without regard to case, else the value as it is.
std::string KindWord(const std::string& value, std::initializer_list<const char*> kinds);

// Opens the practice database of the root for a command; prints
// "moxfremd: COMMAND: cannot open the practice database: ..." on failure.
bool OpenPracticeDatabase(const std::string& command);
// The same when the root has a practice database; true without one (the
// command then works on files outside the data path only).
bool OpenPracticeDatabaseIfPresent(const std::string& command);

struct CommandRegistrar {
  explicit CommandRegistrar(CommandEntry entry) { RegisterCommand(std::move(entry)); }
};

}  // namespace cli

#define MOX_CLI_CONCAT2(a, b) a##b
#define MOX_CLI_CONCAT(a, b) MOX_CLI_CONCAT2(a, b)
// MOX_CLI_COMMAND("name", "synopsis", function [, "usage lines"])
#define MOX_CLI_COMMAND(...) \
  static const ::cli::CommandRegistrar MOX_CLI_CONCAT(g_moxCommand_, __LINE__)(::cli::CommandEntry{__VA_ARGS__})
