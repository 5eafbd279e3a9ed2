/*
 * Checks CKtXmlSchemaValidator against a schema set the fixture writes side by side. dat.xsd
 * includes types.xsd, which limits PLZ to five digits, and imports bas.xsd for the urn:bas Name
 * element. Each test first registers schemas with AddToSchemaCache, then calls Validate with
 * either document text or a file path, and reads GetError and GetErrorLine. Doc builds a five-line
 * instance, and the error tests depend on its line numbers.
 */
#include <gtest/gtest.h>

#include "host/xml/CKtXmlSchemaValidator.h"
#include "testkit/TestRoot.h"

namespace {

// A main schema that includes a types file and imports a second namespace,
// all beside each other, as the published schema sets are laid out.
class XmlSchema : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    // Files are written through Native() of the Windows path, while kSchema hands the validator
    // the Windows form itself, so the validator must find them under that name.
    auto dir = Native("C:\\Mox\\DataRO\\Telematik");
    testkit::WriteFileBytes(dir / "types.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
  targetNamespace="urn:dat" xmlns="urn:dat" elementFormDefault="qualified">
  <xs:simpleType name="PLZ"><xs:restriction base="xs:string"><xs:pattern value="[0-9]{5}"/></xs:restriction></xs:simpleType>
</xs:schema>)");
    testkit::WriteFileBytes(dir / "bas.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
  targetNamespace="urn:bas" elementFormDefault="qualified">
  <xs:element name="Name" type="xs:string"/>
</xs:schema>)");
    testkit::WriteFileBytes(dir / "dat.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
  targetNamespace="urn:dat" xmlns="urn:dat" xmlns:bas="urn:bas" elementFormDefault="qualified">
  <xs:include schemaLocation="types.xsd"/>
  <xs:import namespace="urn:bas" schemaLocation="bas.xsd"/>
  <xs:element name="Nutzdaten">
    <xs:complexType><xs:sequence>
      <xs:element ref="bas:Name"/>
      <xs:element name="Postleitzahl" type="PLZ"/>
    </xs:sequence>
    <xs:attribute name="version" type="xs:string" use="required"/></xs:complexType>
  </xs:element>
</xs:schema>)");
  }
  const std::string kSchema = "C:\\Mox\\DataRO\\Telematik\\dat.xsd";
};

std::string Doc(const std::string& plz, const std::string& attrs = " version=\"1\"") {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<Nutzdaten xmlns=\"urn:dat\" xmlns:bas=\"urn:bas\"" + attrs + ">\n"
         "  <bas:Name>M\xFCller</bas:Name>\n"
         "  <Postleitzahl>" + plz + "</Postleitzahl>\n"
         "</Nutzdaten>\n";
}

TEST_F(XmlSchema, ValidatesFilesAndTextThroughIncludeAndImport) {
  CKtXmlSchemaValidator v;
  ASSERT_TRUE(v.AddToSchemaCache("urn:dat", kSchema)) << v.GetError();
  // The same Validate call takes document text here and a file path below. The file is written
  // through Native() but passed in its Windows form.
  EXPECT_TRUE(v.Validate(Doc("12345"))) << v.GetError();
  EXPECT_TRUE(v.GetError().empty());
  testkit::WriteFileBytes(Native("C:\\Mox\\Temp\\a.xml"), Doc("12345"));
  EXPECT_TRUE(v.Validate("C:\\Mox\\Temp\\a.xml")) << v.GetError();
}

TEST_F(XmlSchema, ErrorsNameTheLine) {
  CKtXmlSchemaValidator v;
  ASSERT_TRUE(v.AddToSchemaCache("urn:dat", kSchema)) << v.GetError();
  struct Case {
    const char* label;
    std::string doc;
    int line;
    const char* words;
  } cases[] = {
      {"pattern", Doc("1234"), 4, "Postleitzahl"},
      {"missing attribute", Doc("12345", ""), 2, "version"},
      {"malformed", Doc("12345</x>"), 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testkit::WriteFileBytes(Native("C:\\Mox\\Temp\\b.xml"), c.doc);
    EXPECT_FALSE(v.Validate("C:\\Mox\\Temp\\b.xml"));
    EXPECT_EQ(v.GetErrorLine(), c.line) << v.GetError();
    EXPECT_EQ(v.GetError().rfind("Zeile " + std::to_string(c.line) + ",", 0), 0u) << v.GetError();
    EXPECT_NE(v.GetError().find(c.words), std::string::npos) << v.GetError();
  }
}

TEST_F(XmlSchema, CacheRefusesWrongNamespaceAndMissingFile) {
  CKtXmlSchemaValidator v;
  // dat.xsd declares targetNamespace urn:dat, so registering it as urn:other fails, and the
  // message must name the namespace the file really declares.
  EXPECT_FALSE(v.AddToSchemaCache("urn:other", kSchema));
  EXPECT_NE(v.GetError().find("urn:dat"), std::string::npos) << v.GetError();
  EXPECT_FALSE(v.AddToSchemaCache("urn:dat", "C:\\Mox\\DataRO\\Telematik\\fehlt.xsd"));
  EXPECT_FALSE(v.Validate(Doc("12345")));  // nothing in the cache: never valid
}

TEST_F(XmlSchema, SeveralNamespacesInOneCache) {
  CKtXmlSchemaValidator v;
  ASSERT_TRUE(v.AddToSchemaCache("urn:dat", kSchema)) << v.GetError();
  // bas.xsd is already imported by dat.xsd. Registering it on its own still succeeds, and it lets
  // a bare urn:bas Name document validate.
  ASSERT_TRUE(v.AddToSchemaCache("urn:bas", "C:\\Mox\\DataRO\\Telematik\\bas.xsd")) << v.GetError();
  EXPECT_TRUE(v.Validate(Doc("12345"))) << v.GetError();
  EXPECT_TRUE(v.Validate("<Name xmlns=\"urn:bas\">x</Name>")) << v.GetError();
  // A single digit breaks the PLZ pattern, so adding a second namespace does not loosen checking
  // in the first.
  EXPECT_FALSE(v.Validate(Doc("1")));
}

}  // namespace
