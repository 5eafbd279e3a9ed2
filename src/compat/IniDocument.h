// An INI file kept as its list of raw lines, so that an edit changes only the
// lines it affects and every other byte (blank lines, comments, odd spacing,
// line ends) stays as it was. The parse rules are those of the Windows profile
// functions (see Profile.h):
//   - lines end with CRLF, CR or LF; the end of each line is kept;
//   - "blank" means bytes 0x09-0x0D, 0x20 and 0x1A (^Z);
//   - a line whose first non-blank byte is ';' is a comment; it is left out of
//     enumerations but a direct lookup of a key ";x" still finds ";x=1";
//   - "[name]" opens a section, the name running to the LAST ']' on the line,
//     trimmed; a '[' line without ']' is a key line;
//   - "key=value": key and value trimmed (inner blanks kept); "=value" is a
//     key with an empty name; a line without '=' is listed by GetSection but
//     is no key;
//   - lines before the first header belong to no section and are never found;
//   - names compare without regard to case (CP1252); the first section and the
//     first key of a name win.
// Every string is CP1252 bytes. A UTF-8 byte order mark at the start is kept
// and skipped when parsing.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compat {

enum class IniLineKind { Blank, Comment, Header, Entry, Bare };

struct IniLineInfo {
  IniLineKind kind = IniLineKind::Blank;
  std::string name;   // section name (Header) or key name (Entry, Comment with '=')
  std::string value;  // trimmed value (Entry, Comment with '=')
  bool hasEquals = false;
};

// True for the bytes the profile functions treat as blank.
bool IsIniBlank(char c);
std::string_view TrimIni(std::string_view s);
// Classifies one line (without its line end).
IniLineInfo ClassifyIniLine(std::string_view text);

class IniDocument {
 public:
  static IniDocument Parse(std::string_view bytes);
  std::string Serialize() const;

  // Section names in file order, each once (first spelling), "" left out.
  std::vector<std::string> SectionNames() const;
  bool HasSection(std::string_view section) const;
  // The trimmed value of the first key in the first such section (quotes kept).
  std::optional<std::string> FindValue(std::string_view section, std::string_view key) const;
  // Key names of lines with '=' (comments and empty names left out); nullopt
  // when the section is missing.
  std::optional<std::vector<std::string>> KeyNames(std::string_view section) const;
  // "key=value" of every entry line and the bare text of lines without '='
  // (comments and blank lines left out); nullopt when the section is missing.
  std::optional<std::vector<std::string>> SectionLines(std::string_view section) const;
  // Every key FindValue can find, in one pass and file order: section (as
  // written), key, trimmed value (quotes kept). Only the first section of a
  // name is walked; a key given twice comes twice (the first one counts).
  void ForEachValue(const std::function<void(const std::string&, const std::string&, const std::string&)>& fn) const;

  // Edits. New lines end with CRLF; a changed line keeps its own line end.
  // Callers check names and values with IsWritable* first.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);
  // Replaces the entries of a section (comment and blank lines stay) with the
  // given lines, creating the section at the end when it is missing.
  void ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

  // Whether a name or value can be written without changing the file's
  // structure: no CR, LF or NUL anywhere; a key holds no '='; the line
  // "key=value" must not read as a header ("[a=b]"); a header line must read
  // back as the same name.
  static bool IsWritableSection(std::string_view section);
  static bool IsWritableKey(std::string_view key);
  static bool IsWritableEntry(std::string_view key, std::string_view value);
  // A whole line given to ReplaceSection: no CR/LF/NUL and no header.
  static bool IsWritableSectionLine(std::string_view line);

 private:
  struct Line {
    std::string text;
    std::string eol;
  };
  struct Range {
    std::size_t header;  // index of the header line
    std::size_t end;     // one past the last line of the section
  };

  std::optional<Range> FindSection(std::string_view section) const;
  std::vector<std::size_t> FindKeyLines(const Range& range, std::string_view key) const;
  std::size_t AppendPoint(const Range& range) const;
  void Insert(std::size_t at, std::string text);
  void AppendSectionHeader(std::string_view section);
  void Reclassify();

  std::string m_bom;
  std::vector<Line> m_lines;
  std::vector<IniLineInfo> m_info;  // parallel to m_lines
};

}  // namespace compat
