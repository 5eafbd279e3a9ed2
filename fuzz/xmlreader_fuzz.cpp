// Outside XML into the readers: the tree reader and the streaming SAX reader
// must never crash, hang or read a file, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/xml/CKtSimpleXMLReader.h"
#include "host/xml/SAXHandlers.h"

namespace {

struct Walker : SAXContentHandlerImpl {
  HRESULT startElement(const std::string&, const std::string&, const std::string&,
                       const SAXAttributes& attributes) override {
    std::string v;
    GetTrimmedValueFromName(attributes, "Laborname", v);
    return S_OK;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CKtSimpleXMLReader reader;
  if (reader.ReadBytes(bytes)) {
    (void)reader.FindElement("Laborabrechnung/Rechnung");
  }
  (void)reader.ReadString(bytes);

  Walker content;
  SAXErrorHandlerImpl errors;
  SAXXMLReader sax;
  sax.putContentHandler(&content);
  sax.putErrorHandler(&errors);
  (void)sax.parseBytes(bytes);
  return 0;
}
