/*
 * Trims, cuts out delimited text, pads to a fixed width, wraps text into lines, tests for digits
 * and splits at separators, all on plain byte strings. A blank here is only space, tab, CR or LF,
 * as IsSpace defines it.
 */
#include "host/KtText.h"

namespace {
// Other control characters and the CP1252 non-breaking space are not treated as blanks.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool GetMidStr(std::string_view text, std::string_view before, std::string_view after, std::string& mid) {
  mid.clear();
  // The first `before` wins and `after` is searched only behind it: "a[b]c[d]" with "[" and "]"
  // gives "b".
  size_t start = text.find(before);
  if (start == std::string_view::npos) return false;
  start += before.size();
  size_t end = after.empty() ? text.size() : text.find(after, start);
  if (end == std::string_view::npos) return false;
  mid.assign(text.substr(start, end - start));
  return true;
}

std::string GetMidStr(std::string_view text, std::string_view before, std::string_view after) {
  std::string mid;
  GetMidStr(text, before, after, mid);
  return mid;
}

std::string LeftFix(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  // Cannot underflow, since out holds at most `width` characters.
  out.append(width - out.size(), ' ');
  return out;
}

std::string RightFix(std::string_view text, size_t width) {
  std::string cut(text.substr(0, width));
  return std::string(width - cut.size(), ' ') + cut;
}

std::string Blank(size_t count) { return std::string(count, ' '); }

std::string LineBreak(std::string_view text, size_t width) {
  // Width 0 returns the text unwrapped.
  if (width == 0) return std::string(text);
  std::string out;
  size_t pos = 0;
  // "<=" lets a text that ends in "\n" keep that final break, and an empty text still gives "".
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view para = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      while (i < para.size() && para[i] == ' ') ++i;
      size_t j = para.find(' ', i);
      std::string_view word = para.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
      i = j == std::string_view::npos ? para.size() : j;
      while (!word.empty()) {
        // Counts the joining blank: with width 10, "hello" plus "world" needs 11, so the line is
        // flushed first.
        size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
        if (need <= width) {
          if (!line.empty()) line += ' ';
          line.append(word);
          word = {};
        } else if (!line.empty()) {
          out += line + "\n";
          line.clear();
        } else {  // a word longer than a line
          // Cuts an overlong word into width-sized pieces: width 4 turns "abcdefghij" into "abcd",
          // "efgh", and "ij" starts the next line.
          out.append(word.substr(0, width)).append("\n");
          word.remove_prefix(width);
        }
      }
    }
    out += line;
    if (nl == std::string_view::npos) break;
    out += "\n";
    pos = nl + 1;
  }
  return out;
}

std::string itoc(long long value) { return std::to_string(value); }

bool IsNumeric(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "a,,b" gives "a", "", "b" and "a," gives "a", "".
std::vector<std::string> SeparatedStrToVec(std::string_view text, char separator) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t pos = 0;
  while (true) {
    size_t next = text.find(separator, pos);
    if (next == std::string_view::npos) {
      out.emplace_back(text.substr(pos));
      break;
    }
    out.emplace_back(text.substr(pos, next - pos));
    pos = next + 1;
  }
  return out;
}
