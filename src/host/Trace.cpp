#include "host/Trace.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "host/TraceFile.h"
#include "host/Workstation.h"
#include "support/Clock.h"
#include "support/CodePage.h"

namespace {

std::atomic<int> g_override{-1};
std::mutex g_writeMutex;

bool IsNameChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80;
}

char Lower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);  // CP1252 capitals
  return c;
}

bool IsValueEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '&' || c == ')' || c == '<' || c == '}' ||
         c == ']';
}

size_t SkipBlanks(std::string_view text, size_t j) {
  while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
  return j;
}

// Where the value of the secret's name [start, end) begins: after "=" or
// ":" (also when the name is quoted, as in JSON), a quote right after the
// name, or the text of <name>...</name>; npos when no value follows.
size_t ValueStart(std::string_view text, size_t start, size_t end, bool& tag) {
  tag = start > 0 && text[start - 1] == '<' && end < text.size() && text[end] == '>';
  if (tag) return end + 1;
  size_t j = end;
  const bool quotedName = start > 0 && (text[start - 1] == '"' || text[start - 1] == '\'');
  if (quotedName && j < text.size() && text[j] == text[start - 1]) ++j;
  j = SkipBlanks(text, j);
  if (j < text.size() && (text[j] == '=' || text[j] == ':')) return SkipBlanks(text, j + 1);
  if (!quotedName && j < text.size() && (text[j] == '"' || text[j] == '\'')) return j;
  return std::string_view::npos;
}

// The end of a quoted text starting at j (its closing quote included; a
// backslash escapes the next character), or of the whole text.
size_t QuotedEnd(std::string_view text, size_t j) {
  for (size_t k = j + 1; k < text.size(); ++k) {
    if (text[k] == '\\') ++k;
    else if (text[k] == text[j]) return k + 1;
  }
  return text.size();
}

// The end of a JSON object or array starting at j, strings skipped.
size_t NestedEnd(std::string_view text, size_t j) {
  int depth = 0;
  for (size_t k = j; k < text.size(); ++k) {
    if (text[k] == '"') k = QuotedEnd(text, k) - 1;
    else if (text[k] == '{' || text[k] == '[') ++depth;
    else if ((text[k] == '}' || text[k] == ']') && --depth == 0) return k + 1;
  }
  return text.size();
}

bool IsAuthScheme(std::string_view word) {
  std::string lower;
  for (char c : word) lower += Lower(c);
  return lower == "bearer" || lower == "basic" || lower == "digest";
}

size_t ValueEnd(std::string_view text, size_t j, bool tag) {
  if (tag) return std::min(text.find('<', j), text.size());
  if (j >= text.size()) return j;
  if (text[j] == '"' || text[j] == '\'') return QuotedEnd(text, j);
  if (text[j] == '{' || text[j] == '[') return NestedEnd(text, j);
  size_t end = j;
  while (end < text.size() && !IsValueEnd(text[end])) ++end;
  // "Authorization: Bearer abc": the scheme and its credential.
  if (IsAuthScheme(text.substr(j, end - j)) && SkipBlanks(text, end) > end) return ValueEnd(text, SkipBlanks(text, end), false);
  return end;
}

// A quoted value keeps its quotes around the mask.
std::string Masked(std::string_view value) {
  if (value.empty()) return {};
  const char q = value[0];
  if (q != '"' && q != '\'') return "***";
  const bool closed = value.size() > 1 && value.back() == q;
  return std::string(1, q) + "***" + (closed ? std::string(1, q) : std::string());
}

// scheme://user:password@host: the password of the user part, from i (just
// after "://") on; returns where the caller goes on.
size_t MaskUserInfo(std::string_view text, size_t i, std::string& out) {
  out += "://";
  size_t at = i;
  while (at < text.size() && std::string_view("/@ \t\r\n?#").find(text[at]) == std::string_view::npos) ++at;
  const size_t colon = text.find(':', i);
  if (at >= text.size() || text[at] != '@' || colon >= at) return i;
  out.append(text.substr(i, colon + 1 - i));
  out += "***@";
  return at + 1;
}

std::string FormatV(const char* format, va_list args) {
  if (!format) return {};
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(n));
}

void WriteLine(int level, const char* category, const char* file, int line, const std::string& text) {
  if (level < 1 || level > GetKtTraceLevel()) return;
  std::string base = file ? file : "";
  if (auto slash = base.find_last_of("/\\"); slash != std::string::npos) base.erase(0, slash + 1);
  auto now = support::Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour, now.minute,
                now.second);
  std::string entry = std::string(stamp) + " L" + std::to_string(level) + " " + (category && *category ? category : "-") + " " +
                      base + ":" + std::to_string(line) + " ";
  for (char c : MaskSecrets(text)) entry += (c == '\n' || c == '\r') ? ' ' : c;  // one call, one line
  entry += "\n";

  // The named lock inside AppendTraceLine orders processes; this keeps the
  // threads of one process from polling it against each other.
  std::lock_guard<std::mutex> lock(g_writeMutex);
  host::AppendTraceLine(host::TraceFilePath(), entry, host::ReadTraceRotation());
}

}  // namespace

bool LooksSecret(std::string_view name) {
  // Stems long enough to mean a secret wherever they stand in a name
  // ("userPassword", "clientsecret", "Zugangsschluessel").
  static const std::vector<std::string> stems = {"passw", "passphrase", "pwd", "kennwort", "secret", "geheim", "token",
                                                 "credential", "authoriz", "apikey", "schluessel",
                                                 support::Ansi("schlüssel"),
                                                 // keys of our peers that run a PIN into one word
                                                 "superpin", "kimpin", "smcbpin"};
  // Short words that are secrets only as a word of their own: "pin" is one
  // in "PIN", "kimPin" or "pin_code", but not in "ping" or "mapping".
  static const std::vector<std::string> words = {"pin", "pins", "key", "keys", "pass", "auth", "pw"};
  std::string lower;
  for (char c : name) lower += Lower(c);
  for (const auto& stem : stems)
    if (lower.find(stem) != std::string::npos) return true;
  // Words: split at '_', '-', '.', between letters and digits and before a
  // capital that follows a small letter.
  const auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80; };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isSmall = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto isCapital = [](char c) { return c >= 'A' && c <= 'Z'; };
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    const bool end = i == name.size() || !(isLetter(name[i]) || isDigit(name[i])) ||
                     (i > start && ((isSmall(name[i - 1]) && isCapital(name[i])) ||
                                    (isLetter(name[i - 1]) != isLetter(name[i])) ||
                                    (isCapital(name[i - 1]) && isCapital(name[i]) && i + 1 < name.size() &&
                                     isSmall(name[i + 1]))));
    if (!end) continue;
    const std::string word = lower.substr(start, i - start);
    if (std::find(words.begin(), words.end(), word) != words.end()) return true;
    start = (i < name.size() && !(isLetter(name[i]) || isDigit(name[i]))) ? i + 1 : i;
  }
  return false;
}

std::string MaskSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, 3) == "://") {
      i = MaskUserInfo(text, i + 3, out);
      continue;
    }
    if (!IsNameChar(static_cast<unsigned char>(text[i]))) {
      out += text[i++];
      continue;
    }
    size_t start = i;
    while (i < text.size() && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
    out.append(text.substr(start, i - start));
    if (!LooksSecret(text.substr(start, i - start))) continue;
    bool tag = false;
    const size_t j = ValueStart(text, start, i, tag);
    if (j == std::string_view::npos) continue;  // a secret's name without a value
    out.append(text.substr(i, j - i));
    const size_t end = ValueEnd(text, j, tag);
    out += Masked(text.substr(j, end - j));
    i = end;
  }
  return out;
}

void KtTrace(int level, const char* category, const char* file, int line, const char* format, ...) {
  if (level < 1 || level > GetKtTraceLevel()) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  WriteLine(level, category, file, line, text);
}

void KtTraceEnter(const char* category, const char* file, int line, const char* method, const std::string& argument) {
  WriteLine(3, category, file, line, std::string("-> ") + (method ? method : "") + "(" + argument + ")");
}

void KtTraceExit(const char* category, const char* file, int line, const char* method, const std::string& argument,
                 const std::string& result) {
  WriteLine(3, category, file, line, std::string("<- ") + (method ? method : "") + "(" + argument + ") = " + result);
}

void SetKtTraceLevel(int level) { g_override = level; }

int GetKtTraceLevel() {
  int level = g_override.load();
  if (level >= 0) return level;
  return static_cast<int>(GetMoxMachineNumber(host::kTraceLevel));
}

CKtTraceScope::CKtTraceScope(const char* category, const char* file, int line, const char* method, std::string argument)
    : m_category(category), m_file(file), m_line(line), m_method(method), m_argument(std::move(argument)) {
  KtTraceEnter(m_category, m_file, m_line, m_method, m_argument);
}

CKtTraceScope::~CKtTraceScope() { KtTraceExit(m_category, m_file, m_line, m_method, m_argument, m_result); }
