// A JSON writer that streams to a file as it goes, so a document of any
// length takes the same memory: arrays and objects are opened and closed in
// order, strings come in CP1252 and are written as UTF-8 with JSON escapes.
// The writer checks its own nesting; a misuse or a failed write makes Ok()
// false and the rest a no-op.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace support {

class JsonStreamWriter {
 public:
  // Writes to `file` (not owned); the caller opens and closes it.
  explicit JsonStreamWriter(std::FILE* file);

  void BeginArray();
  void EndArray();
  void BeginObject();
  void EndObject();
  // A member name inside an object; the value follows.
  void Key(std::string_view name);
  void String(std::string_view ansi);
  // Whether everything was written, every opened array and object closed.
  bool Ok() const { return m_ok; }
  bool Complete() const { return m_ok && m_stack.empty() && m_wroteTop; }

 private:
  void BeforeValue();
  void Put(std::string_view text);
  void PutString(std::string_view ansi);

  std::FILE* m_file;
  bool m_ok = true;
  bool m_wroteTop = false;
  bool m_afterKey = false;
  std::vector<char> m_stack;    // '[' or '{'
  std::vector<bool> m_nonEmpty;  // per level: a value was written
};

}  // namespace support
