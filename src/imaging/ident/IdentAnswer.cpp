#include "imaging/ident/IdentAnswer.h"

#include "host/KtEncoding.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace imaging::ident {
namespace {

// One element found by text search: the text after its opening tag's fixed
// length up to its closing tag.
struct Found {
  bool ok = false;
  std::string error;  // the message when not ok
  std::string_view text;
};

std::string TagError(std::string_view tag) { return "Fehler in den Ergebnisdaten: '" + std::string(tag) + "'!"; }

// `open` is searched from the start of `in`; the text starts `skip`
// characters after it (the opening tag with its angle brackets) and ends at
// `close`, which must come at or after that point.
Found Locate(std::string_view in, const std::string& open, const std::string& close, std::size_t skip) {
  auto start = in.find(open);
  if (start == std::string_view::npos) return {false, TagError(open), {}};
  std::size_t from = start + skip;
  auto end = from <= in.size() ? in.find(close, from) : std::string_view::npos;
  if (end == std::string_view::npos) return {false, TagError(close), {}};
  return {true, "", in.substr(from, end - from)};
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && std::string_view(" \t\r\n").find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && std::string_view(" \t\r\n").find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

std::string CodeError(std::string_view block, std::string_view code) {
  Found message = Locate(block, "<resultMessage", "</resultMessage", 15);
  if (!message.ok) return "Fehler: " + std::string(code);
  return "Fehler: " + std::string(code) + " - " + support::Utf8ToAnsi(message.text);
}

bool Decipher(std::string_view base64, std::string& text) {
  std::string data;
  if (!DecodeBase64(base64, data) || data.empty()) return false;
  std::size_t keyLength = static_cast<unsigned char>(data[0]);
  if (keyLength == 0 || 1 + keyLength > data.size()) return false;
  std::string key = data.substr(1, keyLength);
  text = data.substr(1 + keyLength);
  RC4Crypt(text, key);
  text = text.substr(0, text.find('\0'));
  return true;
}

}  // namespace

std::string ReadIdentAnswer(std::string_view method, std::string_view answer, std::string& result) {
  const std::string name(method);
  Found block = Locate(answer, "<" + name + "Result", "</" + name + "Result", name.size() + 7);
  if (!block.ok) return block.error;
  Found code = Locate(block.text, "<resultCode", "</resultCode", 12);
  if (!code.ok) return code.error;
  if (support::ParseInteger(TrimBlanks(code.text)) != 0) return CodeError(block.text, code.text);
  Found daten = Locate(block.text, "<resultDaten", "</resultDaten", 13);
  if (!daten.ok) return daten.error;
  std::string text;
  if (!Decipher(daten.text, text)) return support::Ansi("Fehler beim Entschlüsseln der Ergebnisdaten!");
  result = std::move(text);
  return "";
}

std::string MissingResultMessage(std::string_view method) { return TagError("<" + std::string(method) + "Result"); }

}  // namespace imaging::ident
