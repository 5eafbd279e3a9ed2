#include <gtest/gtest.h>

#include "host/xml/CWPFApplication.h"
#include "testkit/TestRoot.h"
#include "xml/XmlDom.h"

namespace {

class DomXslt : public testkit::TestRoot {};

const char* kArchive = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- written by the archive -->
<root>
  <patient><masterData><patientData><patientID>7</patientID></patientData></masterData>
    <folder><folderName>R</folderName>
      <document><documentID>1</documentID></document>
      <document><documentID>2</documentID></document>
    </folder>
  </patient>
  <patient><masterData><patientData><patientID>8</patientID></patientData></masterData></patient>
</root>
)";

TEST_F(DomXslt, SelectsRemovesAndSavesTheRestUntouched) {
  xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes(kArchive).ok());
  auto patients = doc.SelectNodes("//patient");
  ASSERT_EQ(patients.size(), 2u);
  EXPECT_EQ(patients[0].SelectText("masterData/patientData/patientID"), "7");
  auto docs = patients[0].SelectNodes(".//document");
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[1].SelectText("documentID"), "2");
  EXPECT_TRUE(docs[0].Remove());
  EXPECT_TRUE(patients[1].Remove());
  EXPECT_TRUE(doc.SelectNodes("bad[[xpath").empty());

  ASSERT_TRUE(doc.Save("C:\\Archiv\\int.xml").ok());
  std::string saved = testkit::ReadFileBytes(Native("C:\\Archiv\\int.xml"));
  std::string expected = kArchive;
  auto cut = [&](const std::string& from, const std::string& to) {
    auto a = expected.find(from);
    expected.erase(a, expected.find(to, a) + to.size() - a);
  };
  cut("\n      <document><documentID>1", "</document>");
  cut("\n  <patient><masterData><patientData><patientID>8", "</patient>");
  EXPECT_EQ(saved, expected);
}

TEST_F(DomXslt, TransformsIntoAFile) {
  testkit::WriteFileBytes(Native("C:\\Mox\\DataRO\\Telematik\\s.xsl"), R"(<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/"><p><xsl:value-of select="//Name"/></p></xsl:template>
</xsl:stylesheet>)");
  ASSERT_TRUE(CWPFApplication::XSLTransform(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><Name>M\xFCller</Name></a>",
      "C:\\Mox\\DataRO\\Telematik\\s.xsl", "C:\\Mox\\Temp\\Temp.htm"));
  std::string html = testkit::ReadFileBytes(Native("C:\\Mox\\Temp\\Temp.htm"));
  EXPECT_NE(html.find("<p>M\xC3\xBCller</p>"), std::string::npos) << html;
}

TEST_F(DomXslt, StylesheetCannotWriteFilesOrReadOutsideItsFolder) {
  testkit::WriteFileBytes(Root() / "secret.txt", "<s>GEHEIM</s>");
  struct Case {
    const char* label;
    std::string body;
  } cases[] = {
      {"exsl:document writes a file",
       "<exsl:document href=\"" + (Root() / "pwned.txt").string() + "\">x</exsl:document>"},
      {"document() reads outside", "<xsl:value-of select=\"document('" + (Root() / "secret.txt").string() + "')\"/>"},
      {"document() over the network", "<xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testkit::WriteFileBytes(Native("C:\\xsl\\e.xsl"),
                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
                            " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                            "<xsl:template match=\"/\"><out>" + c.body + "</out></xsl:template></xsl:stylesheet>");
    bool ok = CWPFApplication::XSLTransform("<a/>", "C:\\xsl\\e.xsl", "C:\\out\\o.htm");
    EXPECT_FALSE(std::filesystem::exists(Root() / "pwned.txt"));
    if (ok) {
      EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\out\\o.htm")).find("GEHEIM"), std::string::npos);
    }
  }
  EXPECT_FALSE(CWPFApplication::XSLTransform("<a/>", "C:\\xsl\\fehlt.xsl", "C:\\out\\p.htm"));
  EXPECT_FALSE(std::filesystem::exists(Native("C:\\out\\p.htm")));
}

}  // namespace
