// Text for the simulators' hand-written XML and HTML (they stand for outside
// programs, so they do not use the library's writer): the characters markup
// gives a meaning escaped. Header-only; each simulator includes it.
#pragma once
#include <string>

namespace sim {

inline std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace sim
