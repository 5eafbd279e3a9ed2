/*
 * Runs XSL transformations on CP1252 text, restated first as a UTF-8 document, or on a file's raw
 * bytes. The result is written only once the transformation has succeeded.
 */
#include "host/xml/CWPFApplication.h"

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "support/CodePage.h"
#include "xml/XmlSecurity.h"
#include "xml/XslTransform.h"

namespace {

bool TransformTo(const std::string& documentBytes, const std::string& xslFile, const std::string& outFile) {
  auto out = xml::TransformBytes(documentBytes, compat::MapPath(xslFile));
  // The write is attempted only when the transformation produced output.
  return out && xml::WriteFileAtomic(compat::MapPath(outFile), *out).ok();
}

// The text is CP1252: restate it as UTF-8 with a declaration to match.
std::string AsUtf8Document(const std::string& ansiText) {
  std::string body = ansiText;
  auto start = body.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && body.compare(start, 5, "<?xml") == 0) {
    auto end = body.find("?>", start);
    // Everything up to the end of the declaration goes, leading white space included, so its
    // encoding can no longer contradict the converted bytes.
    if (end != std::string::npos) body.erase(0, end + 2);
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + support::AnsiToUtf8(body);
}

}  // namespace

bool CWPFApplication::XSLTransform(const std::string& xmlText, const std::string& xslFile,
                                   const std::string& outFile) {
  return TransformTo(AsUtf8Document(xmlText), xslFile, outFile);
}

bool CWPFApplication::XSLTransformFile(const std::string& xmlFile, const std::string& xslFile,
                                       const std::string& outFile) {
  auto bytes = compat::posix::ReadWholeFile(compat::MapPath(xmlFile));
  // An unreadable document file gives false before any transformation.
  return bytes && TransformTo(*bytes, xslFile, outFile);
}
