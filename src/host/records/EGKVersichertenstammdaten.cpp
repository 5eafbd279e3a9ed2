/*
 * Converts the insured master data of the health card to and from line-oriented text. The kFields
 * table pairs each stored name with a pointer to its member, so the parser and the encoder share
 * one list and one field order. Parsing fills a fresh struct and assigns it to out only on
 * success, so out keeps its old value on any failure. The encoder escapes backslash, line feed and
 * carriage return, and Unescape reverses exactly these three escapes.
 */
#include "host/records/EGKVersichertenstammdaten.h"

#include <iterator>
#include <string_view>

namespace {

using S = SEGKVersichertenstammdaten;

struct Entry {
  const char* name;
  std::string S::*member;
};

// The order of this table is the order in which EGKVersichertenstammdatenToString writes the
// fields.
const Entry kFields[] = {
    {"Versicherten_ID", &S::m_Versicherten_ID},
    {"Geburtsdatum", &S::m_Geburtsdatum},
    {"Vorname", &S::m_Vorname},
    {"Nachname", &S::m_Nachname},
    {"Geschlecht", &S::m_Geschlecht},
    {"Vorsatzwort", &S::m_Vorsatzwort},
    {"Namenszusatz", &S::m_Namenszusatz},
    {"Titel", &S::m_Titel},
    {"Strasse", &S::m_Strasse},
    {"Hausnummer", &S::m_Hausnummer},
    {"Anschriftenzusatz", &S::m_Anschriftenzusatz},
    {"Postleitzahl", &S::m_Postleitzahl},
    {"Ort", &S::m_Ort},
    {"Wohnsitzlaendercode", &S::m_Wohnsitzlaendercode},
    {"Postfach", &S::m_Postfach},
    {"PostfachPLZ", &S::m_PostfachPLZ},
    {"PostfachOrt", &S::m_PostfachOrt},
    {"PostfachLaendercode", &S::m_PostfachLaendercode},
    {"Kostentraegerkennung", &S::m_Kostentraegerkennung},
    {"Kostentraegername", &S::m_Kostentraegername},
    {"Versichertenart", &S::m_Versichertenart},
    {"BesonderePersonengruppe", &S::m_BesonderePersonengruppe},
    {"DMP_Kennzeichnung", &S::m_DMP_Kennzeichnung},
    {"Beginn", &S::m_Beginn},
    {"Ende", &S::m_Ende},
};

bool Unescape(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    // A backslash at the very end of a value, or one followed by any character other than "\", "n"
    // or "r", makes the whole text fail.
    if (++i == in.size()) return false;
    switch (in[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

bool StringToEGKVersichertenstammdaten(const std::string& text, SEGKVersichertenstammdaten& out) {
  SEGKVersichertenstammdaten parsed;
  bool any = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    // When the last line has no line feed, end equals the text size and pos moves past it, which
    // ends the loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines, including a line holding only "\r", are skipped and do not count as content.
    if (line.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::string value;
    if (!Unescape(line.substr(eq + 1), value)) return false;
    std::string_view name = line.substr(0, eq);
    // A name not in the table matches nothing, so its value is dropped while the line still
    // counts; when a name repeats, the last value wins.
    for (const auto& f : kFields)
      if (name == f.name) parsed.*f.member = std::move(value);
    any = true;
  }
  // A struct with every field empty encodes to empty text, and that text does not decode, because
  // at least one line is required.
  if (!any) return false;
  out = std::move(parsed);
  return true;
}

std::string EGKVersichertenstammdatenToString(const SEGKVersichertenstammdaten& data) {
  std::string out;
  for (const auto& f : kFields) {
    const std::string& v = data.*f.member;
    // Empty fields are left out, so decoding restores them as empty.
    if (v.empty()) continue;
    out += f.name;
    out += '=';
    for (char c : v) {
      if (c == '\\') out += "\\\\";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else out += c;
    }
    out += '\n';
  }
  return out;
}
