#include <gtest/gtest.h>

#include "host/xml/SAXHandlers.h"
#include "testkit/TestRoot.h"

namespace {

const char* kSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Laborabrechnung"><xs:complexType><xs:sequence>
    <xs:element name="Rechnung" maxOccurs="unbounded"><xs:complexType>
      <xs:attribute name="Laborname" type="xs:string" use="required"/>
      <xs:attribute name="Menge" type="xs:nonNegativeInteger"/>
    </xs:complexType></xs:element>
  </xs:sequence><xs:attribute name="Version" type="xs:string"/></xs:complexType></xs:element>
</xs:schema>)";

std::string Invoice(const std::string& rechnungen) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Laborabrechnung xsi:noNamespaceSchemaLocation=\"rech.xsd\"\n"
         "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Version=\" 4.5\t\">\n" +
         rechnungen + "</Laborabrechnung>\n";
}

// Records what arrives, the way the lab invoice reader uses the callbacks.
struct Recorder : SAXContentHandlerImpl {
  std::vector<std::string> events;
  std::string stopAt;
  HRESULT startElement(const std::string& ns, const std::string& local, const std::string&,
                       const SAXAttributes& attributes) override {
    std::string v;
    bool has = GetTrimmedValueFromName(attributes, local == "Rechnung" ? "Laborname" : "Version", v);
    events.push_back(local + (has ? "=" + v : std::string("-")));
    return local == stopAt ? E_FAIL : S_OK;
  }
  HRESULT endElement(const std::string&, const std::string& local, const std::string&) override {
    events.push_back("/" + local);
    return S_OK;
  }
};

// Keeps every call, as a caller that overrides fatalError does.
struct Errors : SAXErrorHandlerImpl {
  int calls = 0;
  HRESULT fatalError(const SAXLocator& l, const std::string& m, HRESULT code) override {
    ++calls;
    return SAXErrorHandlerImpl::fatalError(l, m, code);
  }
};

class SaxReader : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    testkit::WriteFileBytes(Native("C:\\in\\rech.xsd"), kSchema);
  }
  HRESULT Parse(const std::string& bytes) {
    testkit::WriteFileBytes(Native("C:\\in\\r.xml"), bytes);
    m_reader.putContentHandler(&m_content);
    m_reader.putErrorHandler(&m_errors);
    m_reader.putFeature("schema-validation", true);
    return m_reader.parseURL("C:\\in\\r.xml");
  }
  SAXXMLReader m_reader;
  Recorder m_content;
  Errors m_errors;
};

TEST_F(SaxReader, DeliversElementsWithTrimmedAttributesThroughTheDocumentsSchema) {
  // A UTF-8 byte-order mark in front is accepted.
  ASSERT_EQ(Parse("\xEF\xBB\xBF" + Invoice("  <Rechnung Laborname=\"  Dental M\xC3\xBCller \"/>\n")), S_OK)
      << m_errors.GetErrorMessage();
  EXPECT_EQ(m_content.events, (std::vector<std::string>{"Laborabrechnung=4.5", "Rechnung=Dental M\xFCller",
                                                         "/Rechnung", "/Laborabrechnung"}));
  EXPECT_FALSE(m_errors.HasError());
}

TEST_F(SaxReader, ValidationErrorCarriesLineAndColumnAndStops) {
  std::string body =
      "  <Rechnung Laborname=\"A\"/>\n"
      "  <Rechnung Menge=\"-1\" Laborname=\"B\"/>\n"  // line 5: invalid value
      "  <Rechnung/>\n";                             // line 6: missing attribute
  EXPECT_TRUE(FAILED(Parse(Invoice(body))));
  EXPECT_EQ(m_errors.GetErrorLine(), 5);
  EXPECT_EQ(m_errors.GetErrorColumn(), 37);  // the end of the start tag ("/>")
  EXPECT_NE(m_errors.GetErrorMessage().find("Menge"), std::string::npos) << m_errors.GetErrorMessage();
  EXPECT_EQ(m_errors.calls, 1);
  // The offending element is seen before its check; nothing after it.
  EXPECT_EQ(m_content.events.back(), "Rechnung=B");
}

TEST_F(SaxReader, ExhaustiveErrorsKeepTheFirst) {
  std::string body = "  <Rechnung Menge=\"x\" Laborname=\"B\"/>\n  <Rechnung/>\n";
  m_reader.putFeature("exhaustive-errors", true);
  struct GoOn : Errors {
    HRESULT fatalError(const SAXLocator& l, const std::string& m, HRESULT code) override {
      Errors::fatalError(l, m, code);
      return S_OK;
    }
  } goOn;
  testkit::WriteFileBytes(Native("C:\\in\\r.xml"), Invoice(body));
  m_reader.putErrorHandler(&goOn);
  m_reader.putFeature("schema-validation", true);
  EXPECT_TRUE(FAILED(m_reader.parseURL("C:\\in\\r.xml")));
  EXPECT_EQ(goOn.calls, 2);
  EXPECT_EQ(goOn.GetErrorLine(), 4);
}

TEST_F(SaxReader, MalformedInputIsFatalWithPosition) {
  EXPECT_TRUE(FAILED(Parse(Invoice("  <Rechnung Laborname=\"A\">\n"))));
  EXPECT_EQ(m_errors.GetErrorLine(), 5);
  EXPECT_GT(m_errors.GetErrorColumn(), 0);
}

TEST_F(SaxReader, InputTheDeclaredEncodingCannotConvertIsNotASuccess) {
  // libxml2 stops quietly at the byte it cannot convert; the open elements
  // show the document was cut short.
  m_reader.putContentHandler(&m_content);
  m_reader.putErrorHandler(&m_errors);
  const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<a><b>x\xC3</b></a>";
  EXPECT_TRUE(FAILED(m_reader.parseBytes(doc, "C:\\in\\")));
}

TEST_F(SaxReader, HandlerFailureStopsWithItsCode) {
  m_content.stopAt = "Rechnung";
  EXPECT_EQ(Parse(Invoice("  <Rechnung Laborname=\"A\"/>\n  <Rechnung Laborname=\"B\"/>\n")), E_FAIL);
  EXPECT_EQ(m_content.events.back(), "Rechnung=A");
  EXPECT_FALSE(m_errors.HasError());  // the handler's own failure is no parse error
}

TEST_F(SaxReader, NamedSchemaThatCannotBeFoundIsAnError) {
  std::string doc = Invoice("  <Rechnung Laborname=\"A\"/>\n");
  doc.replace(doc.find("rech.xsd"), 8, "http://127.0.0.1:9/fehlt.xsd");
  EXPECT_TRUE(FAILED(Parse(doc)));
  EXPECT_NE(m_errors.GetErrorMessage().find("Schema nicht gefunden"), std::string::npos);
  // Found by its name in a schema folder instead: the URL is only a hint.
  testkit::WriteFileBytes(Native("C:\\Mox\\DataRO\\fehlt.xsd"), kSchema);
  m_reader.AddSchemaFolder("C:\\Mox\\DataRO\\");
  Errors fresh;
  m_reader.putErrorHandler(&fresh);
  EXPECT_EQ(m_reader.parseURL("C:\\in\\r.xml"), S_OK) << fresh.GetErrorMessage();
}

TEST_F(SaxReader, MemoryAndTextInput) {
  m_reader.putContentHandler(&m_content);
  m_reader.putFeature("schema-validation", true);
  std::string doc = Invoice("  <Rechnung Laborname=\"\xC3\xA4\"/>\n");
  EXPECT_EQ(m_reader.parseBytes(doc, "C:\\in\\"), S_OK);
  EXPECT_EQ(m_content.events[1], "Rechnung=\xE4");
  m_content.events.clear();
  // CP1252 text: the UTF-8 declaration does not turn the a-umlaut into garbage.
  std::string text = Invoice("  <Rechnung Laborname=\"\xE4\"/>\n");
  EXPECT_EQ(m_reader.parse(text, "C:\\in\\"), S_OK);
  EXPECT_EQ(m_content.events[1], "Rechnung=\xE4");
}

}  // namespace
