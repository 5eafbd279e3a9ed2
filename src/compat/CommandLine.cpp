/*
 * Converts between a Windows-style command line and an argument vector in both directions.
 * CommandLineToArgv parses a line; QuoteArgument, QuoteProgram and ArgvToCommandLine build lines
 * that it splits back into the same vector.
 */
#include "compat/CommandLine.h"

namespace compat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> CommandLineToArgv(std::string_view s) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i == s.size()) return args;
  // The blank scan above only detects an all-blank line; argv[0] starts at the first character, so
  // " a" gives "" and then "a".
  i = 0;  // a leading blank makes argv[0] empty, as on Windows

  std::string prog;
  if (!s.empty() && s[0] == '"') {
    // With no closing quote the program runs to the end of the line.
    for (i = 1; i < s.size() && s[i] != '"'; ++i) prog += s[i];
    if (i < s.size()) ++i;  // the closing quote
  } else {
    for (; i < s.size() && !IsBlank(s[i]); ++i) prog += s[i];
  }
  args.push_back(std::move(prog));

  for (;;) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i >= s.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < s.size() && (quoted || !IsBlank(s[i]))) {
      if (s[i] == '\\') {
        size_t n = 0;
        while (i < s.size() && s[i] == '\\') ++n, ++i;
        // Three backslashes then a quote (n=3) give one backslash and a literal quote, and quoting
        // is not toggled.
        if (i < s.size() && s[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (s[i] == '"') {
        // Inside quotes, "a""b" gives a"b.
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += s[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string QuoteArgument(std::string_view arg, bool always) {
  // An empty argument is always quoted; otherwise it would vanish from the line.
  if (!always && !arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled, plus one to escape it: a\" becomes "a\\\"".
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string QuoteProgram(std::string_view path) {
  if (path.find('"') != std::string_view::npos) return {};
  return "\"" + std::string(path) + "\"";
}

std::string ArgvToCommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) return {};
  const std::string& program = argv[0];
  // argv[0] knows no escapes: a quote in it only survives in a bare word.
  std::string line = QuoteProgram(program);
  // A program holding a quote can still go out as a bare word, but only with no blank and no
  // leading quote.
  if (line.empty()) {
    if (program.front() == '"' || program.find_first_of(" \t") != std::string::npos) return {};
    line = program;
  }
  for (size_t i = 1; i < argv.size(); ++i) line += " " + QuoteArgument(argv[i]);
  return line;
}

}  // namespace compat
