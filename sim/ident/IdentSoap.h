// The simulated service's own reading of a SOAP request and writing of its
// answers (small code of its own, not the library's).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace identsim {

struct SoapCall {
  std::string method;
  std::vector<std::pair<std::string, std::string>> params;  // in order, user and pwd included; UTF-8
};

// False when the body holds no soap:Body with a method element.
bool ReadSoapCall(const std::string& body, SoapCall& call);

// The answer envelope around `result` (the inner XML of METHODResult); with
// `withResult` false the response element is empty.
std::string SoapAnswer(const std::string& method, const std::string& nameSpace, const std::string& result,
                       bool withResult = true);
std::string SoapFault(const std::string& text);

// <resultCode>..</resultCode> with message or data, as the service writes them.
std::string ResultXml(const std::string& code, const std::string& message, const std::string& data);

// Base64 of: key length byte, key, RC4(text) under `cipherKey`.
std::string ResultData(const std::string& text, const std::string& sentKey, const std::string& cipherKey,
                       bool zeroLength = false);

std::string Md5Hex(const std::string& text);
std::string Utf8ToLatin1(const std::string& text);

}  // namespace identsim
