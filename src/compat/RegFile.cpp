/*
 * Parses registry export text in the REGEDIT4 format into key sections with their value entries,
 * holds keys and values in an in-memory tree, and writes keys back as REGEDIT4 text. RegHive owns
 * the root key. Each RegKey owns its children through a map keyed by the upper-cased name, and
 * keeps its values in a list in insertion order with a second, upper-cased index. Look-ups
 * therefore ignore case while names keep their spelling. SplitKeyPath splits the path on every
 * look-up, and ParseRegText only produces sections without touching any hive.
 */
#include "compat/RegFile.h"

#include <cstdio>
#include <utility>

#include "compat/PathMap.h"

namespace compat {
namespace {

// Produces the index key for names, so look-ups ignore case as far as ToUpperAnsi folds it.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToUpperAnsi(c);
  return out;
}

// Blanks are trimmed at both ends but CR only at the end, which removes the CR of a CRLF line once
// the text has been split at LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

support::Error LineError(int line, const std::string& what) {
  return support::MakeError(support::Errc::Parse, "line " + std::to_string(line) + ": " + what);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text with \\ and \" escapes starting at s[pos] == '"'.
// On success pos is just past the closing quote.
bool ReadQuoted(std::string_view s, size_t& pos, std::string& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\') {
      if (pos + 1 >= s.size() || (s[pos + 1] != '\\' && s[pos + 1] != '"')) return false;
      c = s[++pos];
    }
    out += c;
  }
  // Reaching the end without a closing quote is a failure.
  return false;
}

bool ParseHexBytes(std::string_view s, std::string& out) {
  s = Trim(s);
  if (s.empty()) return true;
  size_t pos = 0;
  for (;;) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    int value = 0, digits = 0;
    // Up to three digits are read so that a third one can be caught: "abc" fails, while "a" and
    // "0a" both give 0x0a.
    for (; pos < s.size() && HexDigit(s[pos]) >= 0 && digits < 3; ++pos, ++digits) value = value * 16 + HexDigit(s[pos]);
    if (digits == 0 || digits > 2) return false;
    out += static_cast<char>(value);
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    if (pos == s.size()) return true;
    if (s[pos] != ',') return false;
    ++pos;
    // A comma followed only by blanks ends the list, so "0a, b,ff," gives 0a 0b ff. Empty input
    // gives no bytes and succeeds.
    if (Trim(s.substr(pos)).empty()) return true;  // a trailing comma
  }
}

// Parses the part after '=' of a value line into the entry.
bool ParseData(std::string_view data, RegFileEntry& e, std::string& why) {
  data = Trim(data);
  // "-" marks the value for removal and leaves its type and data unset.
  if (data == "-") {
    e.remove = true;
    return true;
  }
  if (!data.empty() && data.front() == '"') {
    size_t pos = 0;
    std::string text;
    if (!ReadQuoted(data, pos, text) || !Trim(data.substr(pos)).empty()) {
      why = "bad string data (write \\\\ for a backslash and \\\" for a quote)";
      return false;
    }
    e.value.type = REG_SZ;
    // String data is stored with its terminating NUL, which IsPlainString requires before it will
    // format the value as a quoted string.
    e.value.data = text + '\0';
    return true;
  }
  if (data.substr(0, 6) == "dword:") {
    std::string_view digits = Trim(data.substr(6));
    // More than 8 digits would not fit in 32 bits, so such data is refused rather than wrapped.
    if (digits.empty() || digits.size() > 8) {
      why = "dword data needs 1 to 8 hex digits";
      return false;
    }
    DWORD v = 0;
    for (char c : digits) {
      if (HexDigit(c) < 0) {
        why = "dword data needs 1 to 8 hex digits";
        return false;
      }
      v = v * 16 + static_cast<DWORD>(HexDigit(c));
    }
    e.value.type = REG_DWORD;
    // The value is stored little-endian: dword:0000012a becomes the bytes 2a 01 00 00.
    e.value.data.assign({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)});
    return true;
  }
  if (data.substr(0, 3) == "hex") {
    std::string_view rest = data.substr(3);
    DWORD type = REG_BINARY;
    if (!rest.empty() && rest.front() == '(') {
      size_t close = rest.find(')');
      // close is the index of ')' within rest. A value of 1 means "hex()", and anything above 9
      // means more than 8 type digits.
      if (close == std::string_view::npos || close == 1 || close > 9) {
        why = "bad hex(type)";
        return false;
      }
      type = 0;
      for (char c : rest.substr(1, close - 1)) {
        if (HexDigit(c) < 0) {
          why = "bad hex(type)";
          return false;
        }
        type = type * 16 + static_cast<DWORD>(HexDigit(c));
      }
      rest = rest.substr(close + 1);
    }
    if (rest.empty() || rest.front() != ':') {
      why = "expected ':' after hex";
      return false;
    }
    e.value.type = type;
    if (!ParseHexBytes(rest.substr(1), e.value.data)) {
      why = "bad hex bytes (two hex digits each, separated by commas)";
      return false;
    }
    return true;
  }
  why = "unknown value data (expected \"text\", dword:, hex: or -)";
  return false;
}

void AppendEscaped(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

bool IsPlainString(const std::string& data) {
  // Only data that ends in one NUL, with no NUL, CR or LF before it, can be written as a quoted
  // string and read back unchanged; all other data goes out as hex.
  if (data.empty() || data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == '\0' || data[i] == '\r' || data[i] == '\n') return false;
  return true;
}

// lineStart marks where the current output line began, so the name and "=" before the hex count
// towards the line's length.
void AppendHex(std::string& out, const std::string& data, size_t lineStart) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    auto b = static_cast<unsigned char>(data[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
    if (i + 1 < data.size()) {
      out += ',';
      // Once a line passes 76 characters it is broken after a comma with a backslash, CRLF and two
      // blanks. Setting lineStart two before the end counts those blanks on the new line.
      // ParseRegText joins such lines back together.
      if (out.size() - lineStart > 76) {
        out += "\\\r\n  ";
        lineStart = out.size() - 2;
      }
    }
  }
}

}  // namespace

// ---- RegKey, RegHive --------------------------------------------------------

std::string RegKey::Path() const {
  // Collects the keys from this one up to the root, without the root itself, which has no parent.
  // The root's own path is "".
  std::vector<const RegKey*> chain;
  for (const RegKey* k = this; k->m_parent; k = k->m_parent) chain.push_back(k);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '\\';
    out += (*it)->m_name;
  }
  return out;
}

RegValue* RegKey::FindValue(std::string_view name) {
  auto it = m_valueIndex.find(Upper(name));
  // The index holds list iterators, which stay valid while other values are added or removed.
  return it == m_valueIndex.end() ? nullptr : &*it->second;
}

void RegKey::SetValue(std::string_view name, DWORD type, std::string data) {
  // A new name is appended with the spelling given. An existing name keeps its spelling and place
  // and gets only the new type and data.
  auto [it, inserted] = m_valueIndex.try_emplace(Upper(name));
  if (inserted) it->second = m_values.insert(m_values.end(), RegValue{std::string(name), type, {}});
  it->second->type = type;
  it->second->data = std::move(data);
}

bool RegKey::RemoveValue(std::string_view name) {
  auto it = m_valueIndex.find(Upper(name));
  if (it == m_valueIndex.end()) return false;
  // The list entry and its index entry are removed together, so the two stay in step.
  m_values.erase(it->second);
  m_valueIndex.erase(it);
  return true;
}

// The root has an empty name and no parent; Path and Remove recognise it by the missing parent.
RegHive::RegHive() : m_root(std::make_unique<RegKey>("", nullptr)) {}

RegKey* RegHive::Find(std::string_view path) {
  return const_cast<RegKey*>(std::as_const(*this).Find(path));
}

const RegKey* RegHive::Find(std::string_view path) const {
  std::vector<std::string> names;
  // A path that fails to split, or is deeper than kMaxKeyDepth, finds nothing. An empty path finds
  // the root.
  if (!SplitKeyPath(path, names) || names.size() > kMaxKeyDepth) return nullptr;
  const RegKey* key = m_root.get();
  for (const auto& n : names) {
    auto it = key->m_children.find(Upper(n));
    if (it == key->m_children.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

RegKey* RegHive::Create(std::string_view path, bool* created) {
  std::vector<std::string> names;
  if (!SplitKeyPath(path, names) || names.size() > kMaxKeyDepth) return nullptr;
  RegKey* key = m_root.get();
  bool isNew = false;
  for (auto& n : names) {
    // Missing keys along the path are created with the caller's spelling; keys that already exist
    // keep theirs.
    auto [it, inserted] = key->m_children.try_emplace(Upper(n));
    if (inserted) it->second = std::make_unique<RegKey>(std::move(n), key);
    key = it->second.get();
    isNew = inserted;
  }
  // created tells only whether the last key was new. An empty path returns the root with created
  // false.
  if (created) *created = isNew;
  return key;
}

bool RegHive::Remove(std::string_view path, bool recursive) {
  RegKey* key = Find(path);
  if (!key || !key->m_parent) return false;  // missing, or the root
  if (!key->m_children.empty() && !recursive) return false;
  // Erasing the owning pointer destroys the key together with its whole subtree. recursive only
  // decides whether a key that has children may be removed.
  key->m_parent->m_children.erase(Upper(key->m_name));
  return true;
}

std::vector<const RegKey*> RegHive::Children(std::string_view path) const {
  std::vector<const RegKey*> out;
  if (const RegKey* key = Find(path))
    for (const auto& [upper, child] : key->m_children) out.push_back(child.get());
  return out;
}

std::vector<const RegKey*> RegHive::Subtree(std::string_view path) const {
  std::vector<const RegKey*> out;
  const RegKey* self = Find(path);
  if (!self) return out;
  std::vector<const RegKey*> pending{self};  // a stack, so depth costs no recursion
  while (!pending.empty()) {
    const RegKey* key = pending.back();
    pending.pop_back();
    out.push_back(key);
    // Children are pushed in reverse so they pop in map order. The result is a pre-order walk: a
    // key, then each child's subtree in turn.
    for (auto it = key->m_children.rbegin(); it != key->m_children.rend(); ++it) pending.push_back(it->second.get());
  }
  return out;
}

// ---- text format -------------------------------------------------------------

bool SplitKeyPath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  std::string cur;
  auto flush = [&] {
    // Empty parts are dropped, so leading, trailing and doubled backslashes are ignored: "\A\\B\"
    // gives A and B.
    if (cur.empty()) return true;
    if (cur.size() > kMaxKeyNameLength) return false;
    names.push_back(std::move(cur));
    // cur is cleared after the move so that the next part starts empty.
    cur.clear();
    return true;
  };
  for (char c : path) {
    if (c == '\\') {
      if (!flush()) return false;
    } else {
      cur += c;
    }
  }
  return flush();
}

std::string JoinKeyPath(std::string_view parent, std::string_view child) {
  if (parent.empty()) return std::string(child);
  if (child.empty()) return std::string(parent);
  return std::string(parent) + "\\" + std::string(child);
}

support::Result<std::vector<RegFileSection>> ParseRegText(std::string_view text) {
  // A UTF-8 byte order mark is skipped.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      // A last line without LF is kept only when it is not empty, so a trailing newline adds no
      // empty line.
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  std::vector<RegFileSection> sections;
  bool sawHeader = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    int lineNo = static_cast<int>(i + 1);
    std::string_view line = Trim(lines[i]);
    if (line.empty() || line.front() == ';') continue;
    if (!sawHeader) {
      // The first line that is neither blank nor a comment must be exactly REGEDIT4.
      if (line != "REGEDIT4") return LineError(lineNo, "expected the header REGEDIT4");
      sawHeader = true;
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') return LineError(lineNo, "a key line must end with ']'");
      RegFileSection sec;
      sec.line = lineNo;
      std::string_view key = line.substr(1, line.size() - 2);
      // "[-KEY]" marks the key for removal, and such a section may not hold value lines.
      if (!key.empty() && key.front() == '-') {
        sec.remove = true;
        key.remove_prefix(1);
      }
      if (Trim(key).empty()) return LineError(lineNo, "empty key name");
      sec.key = std::string(key);
      sections.push_back(std::move(sec));
      continue;
    }
    if (line.front() != '@' && line.front() != '"')
      return LineError(lineNo, "expected [KEY], \"name\"=data or @=data");
    if (sections.empty()) return LineError(lineNo, "value line before the first [KEY]");
    if (sections.back().remove) return LineError(lineNo, "value line under a key that is being deleted");
    RegFileEntry e;
    e.line = lineNo;
    size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (!ReadQuoted(line, pos, e.value.name)) {
      return LineError(lineNo, "bad value name");
    }
    if (e.value.name.size() > kMaxValueNameLength)
      return LineError(lineNo, "value name longer than " + std::to_string(kMaxValueNameLength) + " characters");
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return LineError(lineNo, "expected '=' after the value name");
    std::string data(Trim(line.substr(pos + 1)));
    // Only hex data may continue onto further lines. Each line ending in a backslash loses that
    // backslash and has the next trimmed line appended, while errors still report the first line.
    if (data.rfind("hex", 0) == 0) {
      // hex data may go on over lines that end in a backslash
      while (!data.empty() && data.back() == '\\' && i + 1 < lines.size()) {
        data.pop_back();
        data += Trim(lines[++i]);
      }
    }
    std::string why;
    if (!ParseData(data, e, why)) return LineError(lineNo, why);
    sections.back().entries.push_back(std::move(e));
  }
  if (!sawHeader) return LineError(1, "expected the header REGEDIT4");
  return sections;
}

std::string FormatRegText(const std::vector<const RegKey*>& keys, std::string_view rootName) {
  std::string out = "REGEDIT4\r\n";
  for (const RegKey* key : keys) {
    out += "\r\n[";
    out += rootName;
    std::string path = key->Path();
    // The root key's empty path gives just rootName.
    if (!path.empty()) out += "\\" + path;
    out += "]\r\n";
    for (const auto& v : key->Values()) {
      size_t lineStart = out.size();
      if (v.name.empty()) {
        out += '@';
      } else {
        AppendEscaped(out, v.name);
      }
      out += '=';
      if (v.type == REG_SZ && IsPlainString(v.data)) {
        AppendEscaped(out, std::string_view(v.data).substr(0, v.data.size() - 1));
      } else if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = 0;
        // Reads the four bytes little-endian, the reverse of ParseData: 2a 01 00 00 prints as
        // dword:0000012a.
        for (int b = 3; b >= 0; --b) d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(b)]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        out += buf;
      } else {
        if (v.type == REG_BINARY) {
          out += "hex:";
        } else {
          char buf[20];
          // Types other than REG_BINARY keep their number in the text; type 7 is written as
          // hex(7):.
          std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
          out += buf;
        }
        AppendHex(out, v.data, lineStart);
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace compat
