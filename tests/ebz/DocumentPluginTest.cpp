// The KIM address through the real stand-in telematics module (libmoxegk.so
// loaded by name from the root's plugin folder) and its settings file, and
// the preview through the installed stylesheets.
#include <gtest/gtest.h>

#include <filesystem>

#include "DocumentFixture.h"
#include "compat/PathMap.h"
#include "host/KtFiles.h"
#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "testkit/TestRoot.h"

namespace {

namespace fs = std::filesystem;

class DocumentPlugin : public testkit::TestRoot {};

// Without the module in the plugin folder, loading fails with exactly one message and the address
// falls back to XXX.
TEST_F(DocumentPlugin, KimAddressFromTheModuleSettings) {
  testkit::RecordingHost host;
  EXPECT_EQ(CEplanAntrag::GetKimMailAdr(), "XXX");
  EXPECT_EQ(host.Lines(), std::vector<std::string>{"HaltE|Mox|LoadLibrary fehlgeschlagen!\nmoxegk.dll"});

  const fs::path plugin = testkit::PluginPath("libmoxegk.so");
  ASSERT_TRUE(fs::exists(plugin)) << plugin;
  // Copying the built module into the root's plugin folder lets the loader find it by name.
  fs::create_directories(Root() / "plugins");
  fs::copy_file(plugin, Root() / "plugins" / "libmoxegk.so");
  // The address comes from the Adresse key of the KIM section; an empty value or a different
  // section gives the XXX fallback.
  const std::pair<const char*, const char*> cases[] = {
      {"[KIM]\r\nAdresse=praxis@demo.kim.telematik\r\n", "praxis@demo.kim.telematik"},
      {"[KIM]\r\nAdresse=\r\n", "XXX"},
      {"[Anders]\r\nAdresse=x@y\r\n", "XXX"},
  };
  for (const auto& [ini, expected] : cases) {
    // Rewritten before each lookup, and each lookup reflects the file's current content.
    testkit::WriteFileBytes(Root() / "plugins" / "moxegk.ini", ini);
    EXPECT_EQ(CEplanAntrag::GetKimMailAdr(), expected) << ini;
  }
}

class DocumentPreview : public ebztest::DocumentRoot {};

TEST_F(DocumentPreview, StylesheetTransformsAndOpens) {
  CEplanAntrag rec;
  // Writes a ZER document so ShowXML has a stored file to transform.
  const std::string antrag = Write(rec, "ZER", "1.6.0");
  ASSERT_FALSE(antrag.empty());
  ASSERT_TRUE(CEplanAntrag::ShowXML("ZE", CEplanAntrag::GetAntragsfile(antrag)));
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].verb, "open");
  // The transform result lands in the temp folder as Temp.htm and is opened with the open verb;
  // its text includes the insurer number from the fixture's insurance record.
  EXPECT_EQ(m_shell->calls[0].file, GetMoxTempPath() + "Temp.htm");
  const std::string html = testkit::ReadFileBytes(compat::MapPath(GetMoxTempPath() + "Temp.htm"));
  EXPECT_NE(html.find("Versicherter"), std::string::npos);
  EXPECT_NE(html.find("101575519"), std::string::npos);

  // A stylesheet that is not installed: reported, nothing opened.
  fs::remove(compat::MapPath(GetMoxDataROPath() + "Telematik\\Stylesheet_EBZ_ZER_1.6.0.xsl"));
  // The shell call count stays at one, so the failed preview opened nothing.
  EXPECT_FALSE(CEplanAntrag::ShowXML("ZE", CEplanAntrag::GetAntragsfile(antrag)));
  EXPECT_EQ(m_host.Lines(), std::vector<std::string>{"HaltE|Mox|Stylesheet_EBZ_ZER_1.6.0.xsl nicht installiert!"});
  EXPECT_EQ(m_shell->calls.size(), 1u);
}

TEST_F(DocumentPreview, PreviewShowsInsteadOfStoring) {
  CEplanAntrag rec;
  rec.m_bPreview = true;
  ASSERT_EQ(rec.FillAntrag(kPat, "L1", "", "UPT", "2.1.0"), 0);
  // The dots, slash and space of ../x y all come out as underscores, which keeps the preview file
  // inside the temp folder.
  const std::string file = rec.CreateEBZFileName("", "", "../x y");
  EXPECT_EQ(file, GetMoxTempPath() + "Mox_E____x_y.xml");
  // A blank change indicator passes here, although outside preview 2.0.0 refuses it. The document
  // is only shown, not stored, so no plan link exists afterwards.
  EXPECT_TRUE(rec.AntragsEnde(file, "", " "));
  ASSERT_EQ(m_shell->calls.size(), 1u);  // common 2.1.0 stylesheet
  EXPECT_EQ(m_shell->calls[0].file, GetMoxTempPath() + "Temp.htm");
  EXPECT_FALSE(CEplanAntrag::HasEBZPlan(kPat, kPlan));
  EXPECT_TRUE(m_host.Lines().empty());
}

TEST_F(DocumentPreview, StoredFileNamesStayInTheStore) {
  const std::string antrag = "0112345622403ZE000000123400101";
  const std::string store = GetMoxDataPath() + "EBZ\\1234\\ZE\\";
  ASSERT_TRUE(SaveTextFileDB(store + "EEBZ1_" + antrag + "_20240301101010.xml", "<a/>"));
  ASSERT_TRUE(SaveTextFileDB(store + "EEBZ1_" + antrag + "_20240302090000.xml", "<a/>"));
  // Of two answer files for one number, the one with the later timestamp wins; with no error file
  // present, the error lookup is empty.
  EXPECT_EQ(CEplanAntrag::GetAntwortfile(antrag), store + "EEBZ1_" + antrag + "_20240302090000.xml");
  EXPECT_EQ(CEplanAntrag::GetErrorfile(antrag), "");
  // Numbers containing path parts, a slash or nothing at all resolve to no file and no file name.
  for (const char* hostile : {"0112345624ZE..\\..\\..\\x00101", "011234562403ZE00000/123400101", ""}) {
    EXPECT_EQ(CEplanAntrag::GetAntragsfile(hostile), "") << hostile;
    EXPECT_EQ(CEplanAntrag::GetAntwortfile(hostile), "") << hostile;
    CEplanAntrag rec;
    EXPECT_EQ(rec.CreateEBZFileName("", hostile, ""), "") << hostile;
  }
}

}  // namespace
