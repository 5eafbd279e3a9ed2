#include "host/Trace.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "compat/PathMap.h"
#include "host/Paths.h"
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

bool LooksSecret(std::string_view name) {
  static const std::vector<std::string> words = {"passw", "pwd", "kennwort", "secret", "geheim", "token", "pin", "key",
                                                  "schluessel", support::Ansi("schlüssel")};
  std::string lower;
  for (char c : name) lower += Lower(c);
  for (const auto& w : words)
    if (lower.find(w) != std::string::npos) return true;
  return false;
}

bool IsValueEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '&' || c == ')' || c == '<';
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
  host::AppendTraceLine(compat::MapPath(GetMoxLogPath() + "moxfremd.log"), entry, host::ReadTraceRotation());
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!IsNameChar(static_cast<unsigned char>(text[i]))) {
      out += text[i++];
      continue;
    }
    size_t start = i;
    while (i < text.size() && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
    std::string_view name = text.substr(start, i - start);
    out.append(name);
    if (!LooksSecret(name)) continue;

    bool tag = start > 0 && text[start - 1] == '<' && i < text.size() && text[i] == '>';
    size_t j = i;
    if (tag) {
      ++j;
    } else {
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      bool separator = j < text.size() && (text[j] == '=' || text[j] == ':');
      if (separator) {
        ++j;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      } else if (!(j < text.size() && text[j] == '"')) {
        continue;  // a secret's name without a value
      }
    }
    out.append(text.substr(i, j - i));
    size_t end = j;
    if (!tag && j < text.size() && (text[j] == '"' || text[j] == '\'')) {
      char quote = text[j];
      end = text.find(quote, j + 1);
      end = end == std::string_view::npos ? text.size() : end + 1;
      out += quote;
      out += "***";
      if (end <= text.size() && end > j + 1 && text[end - 1] == quote) out += quote;
    } else {
      while (end < text.size() && (tag ? text[end] != '<' : !IsValueEnd(text[end]))) ++end;
      if (end > j) out += "***";
    }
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
  return static_cast<int>(GetMoxMachineNumber("TraceLevel", 1, 0, INT_MAX));
}

CKtTraceScope::CKtTraceScope(const char* category, const char* file, int line, const char* method, std::string argument)
    : m_category(category), m_file(file), m_line(line), m_method(method), m_argument(std::move(argument)) {
  KtTraceEnter(m_category, m_file, m_line, m_method, m_argument);
}

CKtTraceScope::~CKtTraceScope() { KtTraceExit(m_category, m_file, m_line, m_method, m_argument, m_result); }
