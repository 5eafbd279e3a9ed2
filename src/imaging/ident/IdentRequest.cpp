/*
 * Writes the SOAP request body for one VDDS iDENT method call, its two HTTP headers and the
 * MD5-based password. BuildIdentRequest drives the XML writer through one chain of steps. The
 * first step that fails ends the document and decides the error code.
 */
#include "imaging/ident/IdentRequest.h"

#include "host/Md5.h"
#include "host/xml/CKtXMLWriter.h"

namespace imaging::ident {

IdentRequestText BuildIdentRequest(const std::string& nameSpace, const std::string& method, const std::string& user,
                                   const std::string& password, const IdentParams& params) {
  CKtXMLWriter w;
  bool ok = w.StartDocument(xml::Encoding::Utf8, false) &&
            w.StartElement("soap:Envelope", {{"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                                             {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"},
                                             {"xmlns:soap", "http://schemas.xmlsoap.org/soap/envelope/"}}) &&
            w.StartElement("soap:Body") && w.StartElement(method, {{"xmlns", nameSpace}}) &&
            w.CharElement("user", user) && w.CharElement("pwd", password);
  for (const auto& [name, value] : params) ok = ok && w.CharElement(name, value);
  // The three EndElement calls close the method, Body and Envelope elements, innermost first.
  ok = ok && w.EndElement() && w.EndElement() && w.EndElement() && w.EndDocument();
  if (!ok) return {2, {}};
  const std::string& bytes = w.Bytes();
  // Even when every writer step succeeded, a writer left in error or an empty text gives code 1
  // and no body.
  if (!w.Ok() || bytes.empty()) return {1, {}};
  return {0, bytes};
}

std::vector<net::HttpHeader> IdentHeaders(const std::string& nameSpace, const std::string& method) {
  return {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"" + nameSpace + "/" + method + "\""}};
}

std::string IdentPassword(const std::string& digestInput) { return host::Md5HexUpper(digestInput); }

}  // namespace imaging::ident
