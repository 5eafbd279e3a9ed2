// Reading the answer of a VDDS iDENT method by plain text search, as the
// service's answers are read everywhere (no XML parsing):
//   <METHODResult> ... </METHODResult>           the result block
//     <resultCode>N</resultCode>                 0: success
//     <resultDaten>BASE64</resultDaten>          with code 0
//     <resultMessage>UTF-8 text</resultMessage>  optional, with other codes
// The result data, Base64-decoded: byte 0 = key length n (1..255), bytes
// 1..n = the RC4 key, the rest = the RC4-enciphered 8-bit result text,
// which ends at its first NUL byte (or at the end of the data).
#pragma once
#include <string>
#include <string_view>

namespace imaging::ident {

// Reads `answer` (the whole response body) for `method`. On success returns
// an empty text and stores the deciphered result in `result`; otherwise
// returns the user's message (CP1252) and leaves `result` unchanged:
//   "Fehler in den Ergebnisdaten: '<METHODResult'!" (and the other tags),
//   "Fehler: CODE - MESSAGE", "Fehler: CODE",
//   "Fehler beim Entschlüsseln der Ergebnisdaten!" (bad Base64, no data, a
//   key length of 0 or longer than the data).
// A code that is not a decimal number (blanks around it allowed) counts as
// an error code, never as success.
std::string ReadIdentAnswer(std::string_view method, std::string_view answer, std::string& result);

// The message for an answer that was cut at the size limit: the opening tag
// message, as for an answer without a usable result block.
std::string MissingResultMessage(std::string_view method);

}  // namespace imaging::ident
