/*
 * Parses INI bytes into raw lines plus a parallel list of classifications, answers lookups from
 * the classifications, and edits by touching only the affected lines. Parse splits the bytes into
 * lines, keeping each line end, then Reclassify fills m_info. Every edit changes m_lines and
 * m_info together so that index i means the same line in both. Lookups go through FindSection,
 * which takes the first header of a name compared without case, and then FindKeyLines. Serialize
 * writes the BOM and then each line with its own end.
 */
#include "compat/IniDocument.h"

#include <unordered_set>

#include "compat/PathMap.h"

namespace compat {

bool IsIniBlank(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // 0x09-0x0D covers tab, LF, VT, FF and CR; 0x1A is ^Z.
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x1A;
}

std::string_view TrimIni(std::string_view s) {
  while (!s.empty() && IsIniBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsIniBlank(s.back())) s.remove_suffix(1);
  return s;
}

IniLineInfo ClassifyIniLine(std::string_view text) {
  IniLineInfo info;
  std::string_view t = TrimIni(text);
  if (t.empty()) return info;
  if (t.front() == '[') {
    // rfind makes the name run to the last ']', so "[a]b]" gives the name "a]b". A '[' line with
    // no ']' falls through and is read as a key line.
    std::size_t close = t.rfind(']');
    if (close != std::string_view::npos) {
      info.kind = IniLineKind::Header;
      info.name = std::string(TrimIni(t.substr(1, close - 1)));
      return info;
    }
  }
  // A ';' line is still split on '=', so the key ";x" finds the line ";x=1" because its name is
  // ";x".
  info.kind = t.front() == ';' ? IniLineKind::Comment : IniLineKind::Entry;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) {
    // A comment without '=' stays Comment; only a non-comment line becomes Bare, with the whole
    // trimmed text as its name.
    if (info.kind == IniLineKind::Entry) info.kind = IniLineKind::Bare;
    info.name = std::string(t);
    return info;
  }
  info.hasEquals = true;
  info.name = std::string(TrimIni(t.substr(0, eq)));
  info.value = std::string(TrimIni(t.substr(eq + 1)));
  return info;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  // The BOM is cut off before splitting so it never joins the first line's text, and it is kept
  // for Serialize.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.m_bom = std::string(bytes.substr(0, 3));
    bytes.remove_prefix(3);
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      // A final line with no terminator gets an empty eol, so Serialize adds no line end the file
      // did not have.
      doc.m_lines.push_back({std::string(bytes.substr(start)), ""});
      break;
    }
    // CR LF is one 2-byte line end, while a lone CR or LF ends a line alone. For example "a\r\rb"
    // gives the lines a, empty, b. Empty input gives no lines.
    std::size_t eolLen = (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
    doc.m_lines.push_back({std::string(bytes.substr(start, end - start)), std::string(bytes.substr(end, eolLen))});
    start = end + eolLen;
  }
  doc.Reclassify();
  return doc;
}

std::string IniDocument::Serialize() const {
  std::string out = m_bom;
  for (const auto& l : m_lines) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

void IniDocument::Reclassify() {
  m_info.clear();
  m_info.reserve(m_lines.size());
  for (const auto& l : m_lines) m_info.push_back(ClassifyIniLine(l.text));
}

std::optional<IniDocument::Range> IniDocument::FindSection(std::string_view section) const {
  std::string_view want = TrimIni(section);
  for (std::size_t i = 0; i < m_info.size(); ++i) {
    // Only the first matching header counts, so lines under a later duplicate are never reached.
    if (m_info[i].kind != IniLineKind::Header || !NamesEqualNoCase(m_info[i].name, want)) continue;
    std::size_t end = i + 1;
    while (end < m_info.size() && m_info[end].kind != IniLineKind::Header) ++end;
    return Range{i, end};
  }
  return std::nullopt;
}

std::vector<std::size_t> IniDocument::FindKeyLines(const Range& range, std::string_view key) const {
  std::string_view want = TrimIni(key);
  std::vector<std::size_t> hits;
  // Comment lines with '=' can match here; Bare lines have no '=' and never do.
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const auto& info = m_info[i];
    if ((info.kind == IniLineKind::Entry || info.kind == IniLineKind::Comment) && info.hasEquals &&
        NamesEqualNoCase(info.name, want))
      hits.push_back(i);
  }
  return hits;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& info : m_info) {
    // An empty name ("[]") is skipped, and duplicates are dropped by a case-insensitive scan that
    // keeps the first spelling.
    if (info.kind != IniLineKind::Header || info.name.empty()) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || NamesEqualNoCase(n, info.name);
    if (!seen) names.push_back(info.name);
  }
  return names;
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section).has_value(); }

std::optional<std::string> IniDocument::FindValue(std::string_view section, std::string_view key) const {
  auto range = FindSection(section);
  if (!range) return std::nullopt;
  auto hits = FindKeyLines(*range, key);
  if (hits.empty()) return std::nullopt;
  return m_info[hits.front()].value;
}

void IniDocument::ForEachValue(
    const std::function<void(const std::string&, const std::string&, const std::string&)>& fn) const {
  std::unordered_set<std::string> seen;  // section names met (capitals): later ones of a name are skipped
  const std::string* section = nullptr;
  for (const auto& info : m_info) {
    if (info.kind == IniLineKind::Header) {
      std::string upper = info.name;
      for (char& c : upper) c = ToUpperAnsi(c);
      // A repeated name sets section to null, which also silences the lines under it. Lines before
      // the first header are skipped because section starts null.
      section = seen.insert(std::move(upper)).second ? &info.name : nullptr;
    } else if (section && (info.kind == IniLineKind::Entry || info.kind == IniLineKind::Comment) && info.hasEquals) {
      fn(*section, info.name, info.value);
    }
  }
}

std::optional<std::vector<std::string>> IniDocument::KeyNames(std::string_view section) const {
  auto range = FindSection(section);
  if (!range) return std::nullopt;
  // Unlike FindKeyLines, this leaves out comment lines and lines whose key name is empty.
  std::vector<std::string> keys;
  for (std::size_t i = range->header + 1; i < range->end; ++i)
    if (m_info[i].kind == IniLineKind::Entry && m_info[i].hasEquals && !m_info[i].name.empty())
      keys.push_back(m_info[i].name);
  return keys;
}

std::optional<std::vector<std::string>> IniDocument::SectionLines(std::string_view section) const {
  auto range = FindSection(section);
  if (!range) return std::nullopt;
  std::vector<std::string> lines;
  // Entry lines are rebuilt from the trimmed name and value, so "a = b" comes back as "a=b"; Bare
  // lines give their trimmed text.
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const auto& info = m_info[i];
    if (info.kind == IniLineKind::Entry) lines.push_back(info.hasEquals ? info.name + "=" + info.value : info.name);
    else if (info.kind == IniLineKind::Bare) lines.push_back(info.name);
  }
  return lines;
}

std::size_t IniDocument::AppendPoint(const Range& range) const {
  // The result is just after the last entry or bare line, so trailing blank and comment lines stay
  // below new keys. With no entries it is directly under the header.
  std::size_t at = range.header + 1;
  for (std::size_t i = range.header + 1; i < range.end; ++i)
    if (m_info[i].kind == IniLineKind::Entry || m_info[i].kind == IniLineKind::Bare) at = i + 1;
  return at;
}

void IniDocument::Insert(std::size_t at, std::string text) {
  // The line before must end, or the new line would join it.
  if (at > 0 && m_lines[at - 1].eol.empty()) m_lines[at - 1].eol = "\r\n";
  // A new line always ends in CRLF, and its classification goes in at the same index to keep both
  // lists aligned.
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), "\r\n"});
  m_info.insert(m_info.begin() + static_cast<std::ptrdiff_t>(at), ClassifyIniLine(m_lines[at].text));
}

void IniDocument::AppendSectionHeader(std::string_view section) {
  // Inserting at the end first gives an unterminated last line a CRLF.
  Insert(m_lines.size(), "[" + std::string(TrimIni(section)) + "]");
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  // Only leading blanks are cut from the value; trailing ones are written but trimmed again when
  // read.
  std::string_view v = value;
  while (!v.empty() && IsIniBlank(v.front())) v.remove_prefix(1);
  auto range = FindSection(section);
  if (!range) {
    AppendSectionHeader(section);
    // Searches again so that range points at the header just appended at the end.
    range = FindSection(section);
  }
  auto hits = FindKeyLines(*range, key);
  if (!hits.empty()) {
    // Keep the line's own spelling of the key (and anything before '='); only
    // the value changes.
    Line& line = m_lines[hits.front()];
    // Everything up to and including the first '=' is kept: "  Key  =old" set to "new" becomes "
    // Key  =new", and the line end is untouched.
    line.text = line.text.substr(0, line.text.find('=') + 1) + std::string(v);
    m_info[hits.front()] = ClassifyIniLine(line.text);
    return;
  }
  // A missing key is written as trimmed key=value after the section's last entry.
  Insert(AppendPoint(*range), std::string(TrimIni(key)) + "=" + std::string(v));
}

void IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  auto range = FindSection(section);
  if (!range) return;
  auto hits = FindKeyLines(*range, key);
  // Erasing from the highest index down keeps the lower indices in hits valid; every duplicate of
  // the key is removed.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*it));
    m_info.erase(m_info.begin() + static_cast<std::ptrdiff_t>(*it));
  }
}

void IniDocument::DeleteSection(std::string_view section) {
  // Every section of that name goes, so that no later duplicate shows up.
  while (auto range = FindSection(section)) {
    // Each pass erases a header through its last line, then searches again until no header of the
    // name is left.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    m_info.erase(m_info.begin() + static_cast<std::ptrdiff_t>(range->header),
                 m_info.begin() + static_cast<std::ptrdiff_t>(range->end));
  }
}

void IniDocument::ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
  auto range = FindSection(section);
  if (!range) {
    AppendSectionHeader(section);
    range = FindSection(section);
  }
  std::optional<std::size_t> firstEntry;
  // Walks backward from the last line to just after the header, so erasing never shifts a line
  // still to be visited; firstEntry ends at the lowest erased index.
  for (std::size_t i = range->end; i-- > range->header + 1;) {
    if (m_info[i].kind != IniLineKind::Entry && m_info[i].kind != IniLineKind::Bare) continue;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
    m_info.erase(m_info.begin() + static_cast<std::ptrdiff_t>(i));
    // end shrinks with each erase so that AppendPoint below sees the smaller section.
    --range->end;
    firstEntry = i;
  }
  // Take a header at 0, entries at 2 and 4 and a comment at 3. Both entries go, firstEntry is 2,
  // and the new lines start at index 2, above the comment.
  std::size_t at = firstEntry ? *firstEntry : AppendPoint(*range);
  for (const auto& l : lines) Insert(at++, l);
}

namespace {
// The explicit length 3 puts the NUL in the set; the plain literal would stop after 2 characters.
bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }
}  // namespace

bool IniDocument::IsWritableSection(std::string_view section) {
  if (HasLineBreakOrNul(section)) return false;
  std::string line = "[" + std::string(TrimIni(section)) + "]";
  IniLineInfo info = ClassifyIniLine(line);
  // The header is built and classified just as it would be read back, and it passes only as a
  // Header with the same trimmed name.
  return info.kind == IniLineKind::Header && info.name == TrimIni(section);
}

bool IniDocument::IsWritableKey(std::string_view key) {
  return !HasLineBreakOrNul(key) && key.find('=') == std::string_view::npos;
}

bool IniDocument::IsWritableEntry(std::string_view key, std::string_view value) {
  if (!IsWritableKey(key) || HasLineBreakOrNul(value)) return false;
  std::string_view v = value;
  while (!v.empty() && IsIniBlank(v.front())) v.remove_prefix(1);
  // The trial line is built the way SetValue writes it. Key "[a" with value "b]" gives "[a=b]",
  // which reads as a header and fails.
  IniLineInfo info = ClassifyIniLine(std::string(TrimIni(key)) + "=" + std::string(v));
  return info.kind != IniLineKind::Header && info.hasEquals && info.name == TrimIni(key);
}

bool IniDocument::IsWritableSectionLine(std::string_view line) {
  // A header line would split the section, so it is refused; a '[' line without ']' passes as a
  // key line.
  return !HasLineBreakOrNul(line) && ClassifyIniLine(line).kind != IniLineKind::Header;
}

}  // namespace compat
