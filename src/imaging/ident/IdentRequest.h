// The SOAP 1.1 request of a VDDS iDENT method, written with the host's XML
// writer (UTF-8):
//   <soap:Envelope xmlns:xsi=.. xmlns:xsd=.. xmlns:soap=..><soap:Body>
//     <METHOD xmlns="NAMESPACE"><user>..</user><pwd>..</pwd><NAME>VALUE</NAME>...
// and its two headers, Content-Type and SOAPAction ("NAMESPACE/METHOD" in
// double quotes).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "net/HttpClient.h"

namespace imaging::ident {

using IdentParams = std::vector<std::pair<std::string, std::string>>;  // CP1252 name, value

struct IdentRequestText {
  // 0: built; 2: a writer step failed (e.g. a name that is no XML name);
  // 1: the document could not be turned into text.
  int error = 0;
  std::string body;  // UTF-8 bytes
};

IdentRequestText BuildIdentRequest(const std::string& nameSpace, const std::string& method, const std::string& user,
                                   const std::string& password, const IdentParams& params);

std::vector<net::HttpHeader> IdentHeaders(const std::string& nameSpace, const std::string& method);

// The 32-character password: the upper-case hexadecimal MD5 digest of the
// digest input.
std::string IdentPassword(const std::string& digestInput);

}  // namespace imaging::ident
