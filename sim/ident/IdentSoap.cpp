/*
 * Reads a SOAP request and writes the answers by plain string search and concatenation.
 * ReadSoapCall finds the method element after soap:Body and collects its children, in order, as
 * name and value pairs. Answers are built from the inside out: ResultData RC4-encrypts the text,
 * prefixes a key-length byte and the key, and Base64-encodes the whole. ResultXml wraps that, or a
 * message, with the result code. SoapAnswer or SoapFault then builds the envelope. Md5Hex and
 * Utf8ToLatin1 serve password checking and text filling.
 */
#include "IdentSoap.h"

#include <openssl/evp.h>

#include <cstdio>

#include "../common/SimXml.h"

namespace identsim {
namespace {

// The scan moves past each replacement, so "&amp;lt;" becomes "&lt;", not "<". Unknown entities
// pass through unchanged.
std::string Unescape(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool done = false;
    for (const auto& [entity, plain] : kEntities)
      if (text.compare(i, std::string(entity).size(), entity) == 0) {
        out += plain;
        i += std::string(entity).size();
        done = true;
        break;
      }
    if (!done) out += text[i++];
  }
  return out;
}

std::string ElementName(const std::string& xml, std::size_t at) {
  // The name ends at a space, slash, '>' or line-break character. With none of these the result is
  // "".
  auto end = xml.find_first_of(" />\t\r\n", at);
  return end == std::string::npos ? "" : xml.substr(at, end - at);
}

void Rc4(std::string& data, const std::string& key) {
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  // The key schedule mixes the key into the state. The XOR loop below is its own inverse, so the
  // same call encrypts and decrypts.
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 255;
    std::swap(s[i], s[j]);
  }
  for (std::size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    data[n] = static_cast<char>(data[n] ^ s[(s[i] + s[j]) & 255]);
  }
}

std::string Base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

}  // namespace

bool ReadSoapCall(const std::string& body, SoapCall& call) {
  auto soapBody = body.find("<soap:Body>");
  if (soapBody == std::string::npos) return false;
  // 11 is the length of "<soap:Body>". The body must use exactly that prefix and tag.
  auto open = body.find('<', soapBody + 11);
  if (open == std::string::npos) return false;
  call.method = ElementName(body, open + 1);
  // A closing tag right after soap:Body means there is no method element.
  if (call.method.empty() || call.method[0] == '/') return false;
  const std::string end = "</" + call.method + ">";
  auto stop = body.find(end, open);
  // Only elements between the method's opening tag and its matching closing tag are read as
  // parameters.
  for (auto at = body.find('>', open); at != std::string::npos && at < stop;) {
    auto child = body.find('<', at);
    if (child == std::string::npos || child >= stop) break;
    std::string name = ElementName(body, child + 1);
    auto textStart = body.find('>', child) + 1;
    // A '/' just before '>' marks a self-closing child such as <x/>, whose value is "".
    bool empty = body[textStart - 2] == '/';
    auto close = empty ? textStart : body.find("</" + name + ">", textStart);
    if (close == std::string::npos) return false;
    call.params.emplace_back(name, empty ? "" : Unescape(body.substr(textStart, close - textStart)));
    // Reading continues after "</name>", whose length is name.size() + 3.
    at = empty ? textStart : close + name.size() + 3;
  }
  return true;
}

std::string SoapAnswer(const std::string& method, const std::string& nameSpace, const std::string& result,
                       bool withResult) {
  // With withResult false the Response element is empty, as in the "noresult" mode.
  std::string inner = withResult ? "<" + method + "Result>" + result + "</" + method + "Result>" : "";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
         "<soap:Body><" + method + "Response xmlns=\"" + sim::XmlEscape(nameSpace) + "\">" + inner + "</" + method +
         "Response></soap:Body></soap:Envelope>";
}

std::string SoapFault(const std::string& text) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
         "<faultcode>soap:Server</faultcode><faultstring>" + sim::XmlEscape(text) +
         "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
}

std::string ResultXml(const std::string& code, const std::string& message, const std::string& data) {
  std::string xml = "<resultCode>" + code + "</resultCode>";
  if (!message.empty()) xml += "<resultMessage>" + sim::XmlEscape(message) + "</resultMessage>";
  // The data is inserted unescaped, which Base64 text does not need.
  if (!data.empty()) xml += "<resultDaten>" + data + "</resultDaten>";
  return xml;
}

std::string ResultData(const std::string& text, const std::string& sentKey, const std::string& cipherKey,
                       bool zeroLength) {
  std::string cipher = text;
  Rc4(cipher, cipherKey);
  // The first byte holds the sent key's length, which is at most 255 with the configured keys.
  // zeroLength writes 0 here but still sends the key.
  std::string bytes(1, static_cast<char>(zeroLength ? 0 : sentKey.size()));
  // Sending one key while encrypting with another lets a caller test the wrong-key case.
  return Base64(bytes + sentKey + cipher);
}

std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  char two[3];
  // Two upper-case hex digits per byte, so an MD5 digest gives 32 characters.
  for (unsigned i = 0; i < size; ++i) hex += (std::snprintf(two, sizeof two, "%02X", digest[i]), two);
  return hex;
}

std::string Utf8ToLatin1(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Only lead bytes C2 and C3, that is U+0080..U+00FF, are converted. For "ä" (C3 A4): (3 << 6)
    // | 0x24 = 0xE4. All other bytes are copied as they are.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace identsim
