/*
 * Splits program output for assertions, into lines on LF and lines into fields on tab.
 */
#include "testkit/TextLines.h"

namespace testkit {

// "a\n\nb\n" gives {"a", "", "b"}: empty lines stay, no final empty entry follows a last LF, and
// "" gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = text.find('\n', pos);
    out.push_back(text.substr(pos, end - pos));
    pos = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

// There is always one more field than tabs: "a\t\tb" gives {"a", "", "b"} and "" gives {""}.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t tab; (tab = line.find('\t', pos)) != std::string::npos; pos = tab + 1) out.push_back(line.substr(pos, tab - pos));
  out.push_back(line.substr(pos));
  return out;
}

}  // namespace testkit
