// The trace facility: lines to "<log folder>\moxfremd.log" (GetMoxLogPath),
// one line per call: "YYYY-MM-DD HH:MM:SS L<level> <category> <file>:<line> <text>".
// Levels 1 (errors) to 3 (entry and exit lines); a line is written when its
// level is at most the threshold: the workstation setting "TraceLevel"
// (default 1; 0 writes nothing; a bad value counts as 1) or SetKtTraceLevel.
// The file rotates at a size limit, keeping older generations beside it
// (moxfremd.log.1, .2, ...): settings "TraceMaxSizeKB" and "TraceGenerations",
// see host/TraceFile.h.
//
// Secrets never reach the file: every line passes MaskSecrets, which replaces
// the value after a name that looks like a secret with "***". A name looks
// like one when it contains "passw", "passphrase", "pwd", "kennwort",
// "secret", "geheim", "token", "credential", "authoriz", "apikey",
// "schluessel" or "schlüssel", or when one of its words (split at "_", "-",
// ".", between letters and digits and where a capital starts a word: "kimPin",
// "SMCBPin") is
// "pin", "pins", "key", "keys", "pass", "auth" or "pw"; any case. So
// "kimPin: 1234" is masked and "ping: code=0" is not. Forms: name=value,
// name: value, name "value",
// name 'value', <name>value</name>, JSON members ("name": value, the value a
// string, number, object or array), "Bearer value" after such a name, and
// the password of a URL (scheme://user:***@host). Callers still must not
// trace secrets on purpose.
#pragma once
#include <string>
#include <string_view>

void KtTrace(int level, const char* category, const char* file, int line, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

// Entry and exit lines (level 3): "-> CClass::Method(argument)" and
// "<- CClass::Method(argument) = result".
void KtTraceEnter(const char* category, const char* file, int line, const char* method, const std::string& argument);
void KtTraceExit(const char* category, const char* file, int line, const char* method, const std::string& argument,
                 const std::string& result);

// Overrides the threshold for this process (-1: back to the setting).
void SetKtTraceLevel(int level);
int GetKtTraceLevel();

// The masking rule above, on one text (CP1252).
std::string MaskSecrets(std::string_view text);
// Whether a name looks like that of a secret by the rule above. For every
// output that shows named values.
bool LooksSecret(std::string_view name);

// Writes the entry line now and the exit line when the scope ends; the result
// is what SetResult gave last (empty if never).
class CKtTraceScope {
 public:
  CKtTraceScope(const char* category, const char* file, int line, const char* method, std::string argument);
  ~CKtTraceScope();
  void SetResult(std::string result) { m_result = std::move(result); }
  // Sets the result and hands it on: `return trace.Return(found);`. Bools
  // are written 1/0, numbers in decimal, texts as they are.
  bool Return(bool value) { return SetResult(value ? "1" : "0"), value; }
  int Return(int value) { return SetResult(std::to_string(value)), value; }
  std::string Return(std::string value) { return SetResult(value), value; }
  CKtTraceScope(const CKtTraceScope&) = delete;
  CKtTraceScope& operator=(const CKtTraceScope&) = delete;

 private:
  const char* m_category;
  const char* m_file;
  int m_line;
  const char* m_method;
  std::string m_argument;
  std::string m_result;
};

#define MOX_TRACE(level, category, ...) KtTrace(level, category, __FILE__, __LINE__, __VA_ARGS__)
