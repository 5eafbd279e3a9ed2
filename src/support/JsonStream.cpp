/*
 * Writes JSON straight to the file. m_stack tracks the open containers, and m_nonEmpty records for
 * each level whether a value was written, so BeforeValue and Key know when a comma is due. Inside
 * an object, Key must come before each value and sets m_afterKey, which that value consumes;
 * EndObject refuses a key still waiting for its value. Any misuse or short fwrite clears m_ok,
 * after which every call writes nothing.
 */
#include "support/JsonStream.h"

#include "support/CodePage.h"

namespace support {

JsonStreamWriter::JsonStreamWriter(std::FILE* file) : m_file(file) { m_ok = file != nullptr; }

void JsonStreamWriter::Put(std::string_view text) {
  if (m_ok && !text.empty() && std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) m_ok = false;
}

void JsonStreamWriter::BeforeValue() {
  if (!m_ok) return;
  if (m_stack.empty()) {
    if (m_wroteTop) m_ok = false;  // one document per writer
    m_wroteTop = true;
    return;
  }
  if (m_stack.back() == '{') {
    if (!m_afterKey) m_ok = false;  // an object member needs its name first
    m_afterKey = false;
    return;
  }
  // In an array the second and later elements get a comma first: after BeginArray and String("a")
  // the flag is set, so a second String writes ,"b".
  if (m_nonEmpty.back()) Put(",");
  m_nonEmpty.back() = true;
}

void JsonStreamWriter::BeginArray() {
  BeforeValue();
  Put("[");
  m_stack.push_back('[');
  m_nonEmpty.push_back(false);
}

void JsonStreamWriter::BeginObject() {
  BeforeValue();
  Put("{");
  m_stack.push_back('{');
  m_nonEmpty.push_back(false);
}

void JsonStreamWriter::EndArray() {
  if (m_stack.empty() || m_stack.back() != '[') m_ok = false;
  if (!m_ok) return;
  Put("]");
  m_stack.pop_back();
  m_nonEmpty.pop_back();
}

void JsonStreamWriter::EndObject() {
  if (m_stack.empty() || m_stack.back() != '{' || m_afterKey) m_ok = false;
  if (!m_ok) return;
  Put("}");
  m_stack.pop_back();
  m_nonEmpty.pop_back();
}

void JsonStreamWriter::Key(std::string_view name) {
  if (m_stack.empty() || m_stack.back() != '{' || m_afterKey) m_ok = false;
  if (!m_ok) return;
  if (m_nonEmpty.back()) Put(",");
  m_nonEmpty.back() = true;
  PutString(name);
  Put(":");
  m_afterKey = true;
}

void JsonStreamWriter::String(std::string_view ansi) {
  BeforeValue();
  PutString(ansi);
}

void JsonStreamWriter::PutString(std::string_view ansi) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(ansi.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    auto c = static_cast<unsigned char>(ansi[i]);
    // Consecutive bytes of 0x80 and above are converted together, and i moves to the run's last
    // byte, so the loop's ++i lands on the first byte after the run.
    if (c >= 0x80) {
      // Runs of non-ASCII bytes go through the code page as one piece.
      std::size_t end = i;
      while (end < ansi.size() && static_cast<unsigned char>(ansi[end]) >= 0x80) ++end;
      out += AnsiToUtf8(ansi.substr(i, end - i));
      i = end - 1;
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += "\\u00", out.push_back(kHex[c >> 4]), out.push_back(kHex[c & 15]);
      }
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  Put(out);
}

}  // namespace support
