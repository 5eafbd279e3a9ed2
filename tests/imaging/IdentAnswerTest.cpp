// Reading iDENT answers: the result block, code, message and data, and every
// malformed answer ending in its message without touching the result.
#include <gtest/gtest.h>

#include "host/KtEncoding.h"
#include "imaging/ident/IdentAnswer.h"
#include "imaging/ident/IdentRequest.h"
#include "support/CodePage.h"

namespace {

using imaging::ident::ReadIdentAnswer;
using support::Ansi;

// Base64(n, key, RC4(text)) as the service sends it.
std::string Data(const std::string& text, const std::string& key, int keyLength = -1) {
  // Encrypts a copy of the text in place with RC4Crypt, then Base64-encodes one length byte, the
  // key and the cipher. A non-negative keyLength replaces only the length byte, so a row can
  // announce a wrong key length while the real key bytes stay. For example, Data("t", "k", 0)
  // encodes byte 0, then "k", then the cipher of "t".
  std::string cipher = text;
  RC4Crypt(cipher, key);
  return EncodeBase64(std::string(1, static_cast<char>(keyLength < 0 ? key.size() : keyLength)) + key + cipher);
}

// Wraps the inner XML in a SOAP envelope with an AbfrageResponse element. The messages below show
// that ReadIdentAnswer, called with method "Abfrage", searches for "<AbfrageResult".
std::string Answer(const std::string& inner) {
  return "<?xml version=\"1.0\"?><soap:Envelope><soap:Body><AbfrageResponse xmlns=\"urn:x\">" + inner +
         "</AbfrageResponse></soap:Body></soap:Envelope>";
}

// Adds the AbfrageResult element around the inner XML, so rows only spell out resultCode,
// resultMessage and resultDaten.
std::string Block(const std::string& inner) { return Answer("<AbfrageResult>" + inner + "</AbfrageResult>"); }

// Each error message names the first tag it could not find, such as '<resultCode'. The code is
// judged as text: " 0\n" still counts as success, but "x" fails even though data follows. The
// UTF-8 message in the answer comes back in the Ansi code page. The deciphered text keeps its
// 8-bit bytes unconverted and ends at the first NUL.
TEST(IdentAnswer, MessagesAndResults) {
  // Ansi converts the UTF-8 source literal into the code page that ReadIdentAnswer returns its
  // messages in.
  const std::string decipher = Ansi("Fehler beim Entschlüsseln der Ergebnisdaten!");
  struct Row {
    const char* tag;
    std::string answer;
    std::string message;  // empty: success with `result`
    std::string result;
  } rows[] = {
      {"success", Block("<resultCode>0</resultCode><resultDaten>" + Data("Hallo Welt", "k") + "</resultDaten>"), "",
       "Hallo Welt"},
      {"text ends at NUL", Block("<resultCode>0</resultCode><resultDaten>" + Data(std::string("ab\0cd", 5), "key") +
                                 "</resultDaten>"), "", "ab"},
      {"8-bit text kept", Block("<resultCode> 0\n</resultCode><resultDaten>" + Data("\xC4rger", "k") +
                                "</resultDaten>"), "", "\xC4rger"},
      {"empty text", Block("<resultCode>0</resultCode><resultDaten>" + Data("", "k") + "</resultDaten>"), "", ""},
      {"code 3 with message", Block("<resultCode>3</resultCode><resultMessage>Zugang f\xC3\xBCr X gesperrt"
                                    "</resultMessage>"), Ansi("Fehler: 3 - Zugang für X gesperrt"), ""},
      {"code without message", Block("<resultCode>7</resultCode>"), "Fehler: 7", ""},
      {"code not a number", Block("<resultCode>x</resultCode><resultDaten>" + Data("t", "k") + "</resultDaten>"),
       "Fehler: x", ""},
      {"empty code", Block("<resultCode></resultCode>"), "Fehler: ", ""},
      {"no result block", Answer(""), "Fehler in den Ergebnisdaten: '<AbfrageResult'!", ""},
      {"block not closed", Answer("<AbfrageResult><resultCode>0</resultCode>"),
       "Fehler in den Ergebnisdaten: '</AbfrageResult'!", ""},
      {"close before open", Answer("</AbfrageResult><AbfrageResult>"),
       "Fehler in den Ergebnisdaten: '</AbfrageResult'!", ""},
      {"no code", Block("<resultDaten>x</resultDaten>"), "Fehler in den Ergebnisdaten: '<resultCode'!", ""},
      {"code not closed", Block("<resultCode>0"), "Fehler in den Ergebnisdaten: '</resultCode'!", ""},
      {"code self-closed", Block("<resultCode/>"), "Fehler in den Ergebnisdaten: '</resultCode'!", ""},
      {"no data", Block("<resultCode>0</resultCode>"), "Fehler in den Ergebnisdaten: '<resultDaten'!", ""},
      {"data not closed", Block("<resultCode>0</resultCode><resultDaten>AAAA"),
       "Fehler in den Ergebnisdaten: '</resultDaten'!", ""},
      {"key length 0", Block("<resultCode>0</resultCode><resultDaten>" + Data("t", "k", 0) + "</resultDaten>"),
       decipher, ""},
      {"key longer than data", Block("<resultCode>0</resultCode><resultDaten>" + Data("", "k", 200) +
                                     "</resultDaten>"), decipher, ""},
      {"empty data", Block("<resultCode>0</resultCode><resultDaten></resultDaten>"), decipher, ""},
      {"truncated Base64", Block("<resultCode>0</resultCode><resultDaten>" + Data("Hallo", "k").substr(0, 5) +
                                 "</resultDaten>"), decipher, ""},
      {"not Base64", Block("<resultCode>0</resultCode><resultDaten>&lt;&gt;</resultDaten>"), decipher, ""},
      {"empty answer", "", "Fehler in den Ergebnisdaten: '<AbfrageResult'!", ""},
  };
  // Presetting result to "alt" lets every failing row prove that the result was left untouched.
  for (const auto& row : rows) {
    std::string result = "alt";
    std::string message = ReadIdentAnswer("Abfrage", row.answer, result);
    EXPECT_EQ(message, row.message) << row.tag;
    // A row with an empty expected message must yield its result; any other row must still hold
    // "alt".
    EXPECT_EQ(result, row.message.empty() ? row.result : "alt") << row.tag;
  }
}

// The body puts user and pwd first, then the parameters in their given order. The Latin-1 byte
// \xFC becomes UTF-8 C3 BC, and &, < and > are escaped.
TEST(IdentRequest, DocumentHeadersAndPassword) {
  auto req = imaging::ident::BuildIdentRequest("urn:ns", "Abfrage", "abfrage_mox", "PWD",
                                               {{"PatNr", "1001"}, {"Name", "M\xFCller & <Co>"}});
  ASSERT_EQ(req.error, 0);
  EXPECT_EQ(req.body,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<soap:Body><Abfrage xmlns=\"urn:ns\"><user>abfrage_mox</user><pwd>PWD</pwd><PatNr>1001</PatNr>"
            "<Name>M\xC3\xBCller &amp; &lt;Co&gt;</Name></Abfrage></soap:Body></soap:Envelope>\n");
  // A parameter name containing a space gives error 2, so no body is built for it.
  EXPECT_EQ(imaging::ident::BuildIdentRequest("urn:ns", "Abfrage", "u", "p", {{"kein name", "1"}}).error, 2);
  // A quote in the method name is refused with the same error 2.
  EXPECT_EQ(imaging::ident::BuildIdentRequest("urn:ns", "Ab\"frage", "u", "p", {}).error, 2);
  // The SOAPAction value is the namespace, a slash and the method, in double quotes.
  auto headers = imaging::ident::IdentHeaders("urn:ns", "Abfrage");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].name + ": " + headers[0].value, "Content-Type: text/xml; charset=utf-8");
  EXPECT_EQ(headers[1].name + ": " + headers[1].value, "SOAPAction: \"urn:ns/Abfrage\"");
  // The password is sent as a fixed 32-digit uppercase hex string derived from the input.
  EXPECT_EQ(imaging::ident::IdentPassword("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
}

}  // namespace
