/*
 * Checks that the XML entry points refuse documents that would pull data from outside the text
 * being parsed, and that the schema validator keeps includes inside the schema's folder. The
 * fixture writes a marker file under the test root. HostileDocs builds four documents around that
 * file's path, and each is fed to the simple reader, the DOM loader and the SAX reader, which must
 * all fail with an error. Other tests check that the refusal gives its reason and that a DOCTYPE
 * naming a local file still parses.
 */
#include <gtest/gtest.h>

#include <functional>

#include "host/xml/CKtSimpleXMLReader.h"
#include "host/xml/CKtXmlSchemaValidator.h"
#include "host/xml/SAXHandlers.h"
#include "testkit/TestRoot.h"
#include "xml/XmlDom.h"

namespace {

class XmlSafety : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    // The base SetUp runs first so Root() is ready, and the path is kept so the external entity
    // below points at a real, readable file.
    m_secret = (Root() / "secret.txt").string();
    testkit::WriteFileBytes(m_secret, "GEHEIM");
  }
  std::string m_secret;
};

struct Hostile {
  const char* label;
  std::string doc;
};

// Order matters: RefusalNamesTheReason takes entry 0 as the external entity and entry 2 as the
// network DTD.
std::vector<Hostile> HostileDocs(const std::string& secret) {
  std::string laughs = "<!DOCTYPE r [<!ENTITY e0 \"lol\">";
  // Each of e1 to e9 is ten references to the one before it, so &e9; would expand to 10^9 copies
  // of "lol", which is 3,000,000,000 characters, from a document of a few hundred bytes.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&e" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><r>&e9;</r>";
  return {
      {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>"},
      {"external parameter entity",
       "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/evil.dtd\"> %p;]><r/>"},
      {"network DTD", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>"},
      {"entity expansion bomb", laughs},
  };
}

// Every entry point that reads outside XML refuses the same documents, and
// no text of the secret file ever reaches a caller.
TEST_F(XmlSafety, HostileDocumentsAreRefusedEverywhere) {
  for (const Hostile& h : HostileDocs(m_secret)) {
    SCOPED_TRACE(h.label);
    CKtSimpleXMLReader reader;
    EXPECT_FALSE(reader.ReadString(h.doc));
    EXPECT_FALSE(reader.GetError().empty());

    xml::Document dom;
    EXPECT_FALSE(dom.LoadBytes(h.doc).ok());

    SAXErrorHandlerImpl errors;
    SAXXMLReader sax;
    // The handler must be attached before parse, or HasError below would have nothing recorded.
    sax.putErrorHandler(&errors);
    EXPECT_TRUE(FAILED(sax.parse(h.doc)));
    EXPECT_TRUE(errors.HasError());
    EXPECT_EQ(errors.GetErrorMessage().find("GEHEIM"), std::string::npos);
  }
}

TEST_F(XmlSafety, RefusalNamesTheReason) {
  CKtSimpleXMLReader reader;
  ASSERT_FALSE(reader.ReadString(HostileDocs(m_secret)[0].doc));
  EXPECT_NE(reader.GetError().find("Entit\xE4tsdeklaration"), std::string::npos) << reader.GetError();
  ASSERT_FALSE(reader.ReadString(HostileDocs(m_secret)[2].doc));
  EXPECT_NE(reader.GetError().find("DTD aus dem Netz"), std::string::npos) << reader.GetError();
}

TEST_F(XmlSafety, LocalDoctypeIsIgnoredNotLoaded) {
  // A local DTD (as some export formats name one) is neither loaded nor an error.
  CKtSimpleXMLReader reader;
  // The system identifier is the marker file itself, so loading it would read that file; the
  // document must parse anyway and keep its attribute.
  ASSERT_TRUE(reader.ReadString("<!DOCTYPE r SYSTEM \"" + m_secret + "\"><r a=\"1\"/>")) << reader.GetError();
  EXPECT_EQ(reader.GetRoot()->GetAttribute("a"), "1");
}

TEST_F(XmlSafety, SchemaCannotReachOutsideItsFolder) {
  // The include leaves folder a for a schema that exists and is valid, so the only cause for
  // refusal is the path going outside the folder.
  testkit::WriteFileBytes(Root() / "a" / "evil.xsd",
                          "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                          "<xs:include schemaLocation=\"../b/other.xsd\"/></xs:schema>");
  testkit::WriteFileBytes(Root() / "b" / "other.xsd",
                          "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                          "<xs:element name=\"r\"/></xs:schema>");
  CKtXmlSchemaValidator v;
  EXPECT_FALSE(v.AddToSchemaCache("", (Root() / "a" / "evil.xsd").string()));
  EXPECT_FALSE(v.GetError().empty());
}

}  // namespace
