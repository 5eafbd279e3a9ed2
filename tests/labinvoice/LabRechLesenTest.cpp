// Reading and writing invoice files: the published sample, the reader's own
// error texts, hostile input, schema look-up and the writer's form.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "compat/RootSetup.h"
#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "moxfremd/LabRechKZBV.h"
#include "support/CodePage.h"
#include "testkit/Children.h"
#include "testkit/PracticeDb.h"

namespace {

namespace fs = std::filesystem;
using namespace support::literals;

// Relative to testkit::StandardsPath. The hyphenated order number in its name is the form
// m_Auftragsnummer holds after reading, while kKopf writes the same number with asterisks.
const std::string kSample = "laborabrechnung/samples/289202-600-ZE-8040-30-3.xml";

// One invoice around a body of groups; attributes of "Rechnung" replaceable.
std::string Rechnung(const std::string& rechnungAttrs, const std::string& body,
                     const std::string& root = "Laborabrechnung Version=\"4.5\"") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n<Rechnung " + rechnungAttrs +
         ">\n" + body + "</Rechnung>\n</Laborabrechnung>\n";
}

// Header attributes that pass both the schema and the reader's checks. The amounts agree (1000 net
// + 70 tax = 1070 gross), and the order number uses asterisks where the stored form has dashes.
const std::string kKopf =
    "Laborname=\"L\" Herstellungsort=\"D-Essen\" Abrechnungsbereich=\"NR\" "
    "Laborlieferdatum=\"2024-03-05\" Laborrechnungsnummer=\"R1\" "
    "Auftragsnummer=\"289202*600*ZE*8040*30*3\" Gesamtbetrag_netto=\"1000\" "
    "Mehrwertsteuer_gesamt=\"70\" Gesamtbetrag_brutto=\"1070\"";
// One VAT group with a single position, whose subtotal and tax match kKopf. Tests repeat it to
// exceed the group count or swap it for a variant with one defect.
const std::string kGruppe =
    "<MWST-Gruppe Zwischensumme_netto=\"1000\" Mehrwertsteuersatz=\"70\" Mehrwertsteuerbetrag=\"70\">"
    "<Position Art=\"NBL\" Beschreibung=\"X\" Einzelpreis=\"1000\" Menge=\"1000\"/></MWST-Gruppe>\n";

class LabRechDatei : public testkit::PracticeDbRoot {
 protected:
  // Writes the text as a file of the test root and reads it.
  bool Lies(CLabRechKZBV& rech, const std::string& text, const std::string& name = "r.xml") {
    // The file is written through the native path but read through the Windows path, so
    // FromXMLFile's own path mapping is exercised. The same name is overwritten on each call, so
    // one object can be read again and again.
    testkit::WriteFileBytes(Native("C:\\In\\" + name), text);
    return rech.FromXMLFile("C:\\In\\" + name);
  }
  // Reads into a fresh object, requires the read to fail and returns m_ErrorText, so the cases can
  // compare exact messages.
  std::string Fehler(const std::string& text) {
    CLabRechKZBV rech;
    EXPECT_FALSE(Lies(rech, text));
    return rech.m_ErrorText;
  }
};

TEST_F(LabRechDatei, PublishedSampleReadsChecksAndWritesBackValid) {
  CLabRechKZBV rech;
  const std::string sample = testkit::StandardsPath(kSample).string();
  ASSERT_TRUE(rech.FromXMLFile(sample)) << rech.m_ErrorText;
  EXPECT_EQ(rech.m_FileName, sample);
  EXPECT_EQ(rech.m_Version, "4.5");
  EXPECT_EQ(rech.m_Laborname, "Dentallabor Test");
  // The dashed date in the file is held as eight digits; the writer adds the dashes back, as the
  // writer test checks.
  EXPECT_EQ(rech.m_Laborlieferdatum, "20250509");
  // For the sample the area gives "30"; kKopf's "NR" gives "13" in a later test.
  EXPECT_EQ(rech.AbrechnungsbereichNummer(), "30");
  EXPECT_EQ(rech.m_Auftragsnummer, "289202-600-ZE-8040-30-3");
  ASSERT_EQ(rech.m_MWSTGruppen[0].m_Positionen.size(), 4u);
  // The _ansi literal gives the expected text in the code page in which read strings are compared,
  // so the umlauts match byte for byte.
  EXPECT_EQ(rech.m_MWSTGruppen[0].m_Positionen[2].m_Beschreibung, "Vollständige Unterfütterung"_ansi);
  // The second group slot exists even though the sample puts no positions in it.
  EXPECT_TRUE(rech.m_MWSTGruppen[1].m_Positionen.empty());
  EXPECT_TRUE(rech.TestBetraege());
  EXPECT_TRUE(rech.TestMussFelder());

  // Writing also moves m_FileName to the target, as the next line checks.
  ASSERT_TRUE(rech.ToXMLFile("C:\\Out\\back.xml"));
  EXPECT_EQ(rech.m_FileName, "C:\\Out\\back.xml");
  const fs::path back = Native("C:\\Out\\back.xml");
  const std::string xsd =
      testkit::StandardsPath("laborabrechnung/Laborabrechnungsdaten_(KZBV-VDZI-VDDS)_(V4-5).xsd").string();
  // Needs xmllint on the path. Its stderr is discarded, so on failure the written file is printed
  // instead.
  const std::string cmd = "xmllint --noout --schema '" + xsd + "' '" + back.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << testkit::ReadFileBytes(back);

  CLabRechKZBV wieder;
  ASSERT_TRUE(wieder.FromXMLFile("C:\\Out\\back.xml")) << wieder.m_ErrorText;
  // Equal KlarText after write and re-read means the round trip keeps everything that KlarText
  // shows.
  EXPECT_EQ(wieder.KlarText(), rech.KlarText());
}

TEST_F(LabRechDatei, WriterKeepsAttributeOrderDateDashesAndStoredQuantities) {
  CLabRechKZBV rech;
  rech.m_Version = "3";
  rech.m_Laborname = "L";
  rech.m_Herstellungsort = "D-Essen";
  rech.m_Laborlieferdatum = "20240305";
  // Only group 1 gets a position; group 0 stays empty and so must not be written.
  auto& pos = rech.m_MWSTGruppen[1].m_Positionen.emplace_back();
  pos.SetArt("MAT");
  // Set on purpose: the expected Position line below has no Nummer attribute.
  pos.m_Nummer = "not written";
  pos.m_Beschreibung = "A&B <x>";
  pos.m_Menge = 2;
  ASSERT_TRUE(rech.ToXMLFile("C:\\Out\\w.xml"));
  const std::string text = testkit::ReadFileBytes(Native("C:\\Out\\w.xml"));
  // The schema location and the xsi namespace come before Version, and the version is written as
  // set ("3"). The order of the attributes is part of the written form.
  EXPECT_NE(text.find("<Laborabrechnung xsi:noNamespaceSchemaLocation=\"Laborabrechnungsdaten_(KZBV-VDZI-VDDS).xsd\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Version=\"3\">"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Laborlieferdatum=\"2024-03-05\""), std::string::npos);
  // An unset Abrechnungsbereich is still written, as an empty attribute.
  EXPECT_NE(text.find("Abrechnungsbereich=\"\""), std::string::npos);
  // &, < and > are escaped, an unset Einzelpreis is written as 0, and Menge 2 appears exactly as
  // stored.
  EXPECT_NE(text.find("<Position Art=\"MAT\" Beschreibung=\"A&amp;B &lt;x&gt;\" Einzelpreis=\"0\" Menge=\"2\"/>"),
            std::string::npos)
      << text;
  // Only groups with positions are written.
  EXPECT_EQ(text.find("<MWST-Gruppe"), text.rfind("<MWST-Gruppe"));
}

TEST_F(LabRechDatei, ReaderStopsWithItsOwnErrorTexts) {
  // Four groups, more than the reader accepts.
  const std::string vierte = kGruppe + kGruppe + kGruppe + kGruppe;
  std::string ohneDatum = kKopf;
  // Cuts exactly 30 characters: the 16-letter name, =", the 10-character date, the closing quote
  // and the following space.
  ohneDatum.replace(ohneDatum.find("Laborlieferdatum"), 30, "");
  // Each case differs from a valid invoice in one place. The header with only Herstellungsort
  // lacks every other field, yet the reader names Laborname. An Art in lower case gives a format
  // error, not a missing-field error.
  struct Fall {
    std::string text;
    std::string fehler;
  } faelle[] = {
      {Rechnung(kKopf, vierte), "Zu viele MwSt-Gruppen"},
      {Rechnung(ohneDatum, kGruppe), "XML-Feld 'Laborlieferdatum' fehlt"},
      {Rechnung("Herstellungsort=\"D\"", kGruppe), "XML-Feld 'Laborname' fehlt"},
      {Rechnung(kKopf, "<MWST-Gruppe Zwischensumme_netto=\"1\" Mehrwertsteuerbetrag=\"1\">"
                       "<Position Art=\"NBL\" Beschreibung=\"X\" Einzelpreis=\"1\" Menge=\"1\"/></MWST-Gruppe>"),
       "XML-Feld 'Mehrwertsteuersatz' fehlt"},
      {Rechnung(kKopf, "<MWST-Gruppe Zwischensumme_netto=\"1\" Mehrwertsteuersatz=\"1\" Mehrwertsteuerbetrag=\"1\">"
                       "<Position Art=\"NBL\" Einzelpreis=\"1\" Menge=\"1\"/></MWST-Gruppe>"),
       "XML-Feld 'Beschreibung' fehlt"},
      {Rechnung(kKopf, "<MWST-Gruppe Zwischensumme_netto=\"1\" Mehrwertsteuersatz=\"1\" Mehrwertsteuerbetrag=\"1\">"
                       "<Position Art=\"bel\" Beschreibung=\"X\" Einzelpreis=\"1\" Menge=\"1\"/></MWST-Gruppe>"),
       "Formatfehler Feld 'Art'"},
  };
  // Every case must fail with exactly the listed text; the document is printed on a mismatch.
  for (const auto& fall : faelle) EXPECT_EQ(Fehler(fall.text), fall.fehler) << fall.text;

  // Dashes missing (9 characters), absent entirely, or extra (11 characters) are all refused. Even
  // the eight-digit form held in memory is not accepted in the file.
  for (const char* datum : {"202403-05", "20240305", "2024-03-0-5"}) {
    std::string kopf = kKopf;
    // Replaces the 10-character date inside a copy of kKopf.
    kopf.replace(kopf.find("2024-03-05"), 10, datum);
    EXPECT_EQ(Fehler(Rechnung(kopf, kGruppe)), "Formatfehler Feld 'Laborlieferdatum'") << datum;
  }
}

// The state table on its own (a schema would refuse these documents before).
TEST(LabRechZustand, MisplacedElementsAreIgnoredWithEverythingInside) {
  // Calls the SAX callbacks directly on one object, with no file and no schema, so elements can
  // appear where validation would have refused them.
  CLabRechKZBV rech;
  const std::vector<xml::SaxAttribute> keine;
  // Laborlieferdatum is empty here, which the reader accepts.
  const std::vector<xml::SaxAttribute> kopf = {
      {"", "Laborname", "Laborname", "L"},          {"", "Herstellungsort", "Herstellungsort", "D-X"},
      {"", "Abrechnungsbereich", "", "BE"},         {"", "Laborlieferdatum", "", ""},
      {"", "Laborrechnungsnummer", "", "1"},        {"", "Auftragsnummer", "", "1"},
      {"", "Gesamtbetrag_netto", "", "0"},          {"", "Mehrwertsteuer_gesamt", "", "0"},
      {"", "Gesamtbetrag_brutto", "", "0"}};
  const std::vector<xml::SaxAttribute> gruppe = {{"", "Zwischensumme_netto", "", "5"},
                                                 {"", "Mehrwertsteuersatz", "", "70"},
                                                 {"", "Mehrwertsteuerbetrag", "", "0"}};
  const std::vector<xml::SaxAttribute> pos = {{"", "Art", "", "NBL"}, {"", "Beschreibung", "", "x"},
                                              {"", "Einzelpreis", "", "5"}, {"", "Menge", "", "1"}};
  // Passes the name as both the local and the qualified name; a non-empty ns puts the element into
  // that namespace.
  auto start = [&](const char* name, const std::vector<xml::SaxAttribute>& a, const char* ns = "") {
    return rech.startElement(ns, name, name, SAXAttributes(a));
  };
  auto ende = [&](const char* name) { return rech.endElement("", name, name); };

  // "Rechnung" outside "Laborabrechnung", and one in a namespace: ignored.
  EXPECT_EQ(start("Rechnung", kopf), S_OK);
  ende("Rechnung");
  EXPECT_EQ(start("Laborabrechnung", keine), S_OK);
  EXPECT_EQ(start("Rechnung", kopf, "urn:x"), S_OK);
  // Neither the stray Rechnung before the root nor the namespaced one inside it marked the invoice
  // as seen.
  EXPECT_FALSE(rech.m_RechnungGesehen);
  // A "Position" directly inside "Rechnung" is not read.
  EXPECT_EQ(start("Rechnung", kopf), S_OK);
  EXPECT_TRUE(rech.m_RechnungGesehen);
  EXPECT_EQ(start("Position", pos), S_OK);
  ende("Position");
  // No group is open, so the stray Position was dropped rather than filed.
  EXPECT_EQ(rech.m_CurrentGruppe, -1);
  EXPECT_EQ(start("MWST-Gruppe", gruppe), S_OK);
  EXPECT_EQ(start("Position", pos), S_OK);
  ende("Position");
  ende("MWST-Gruppe");
  // The same Position inside MWST-Gruppe lands in group 0, and the subtotal 5 comes from the
  // group's attributes.
  EXPECT_EQ(rech.m_MWSTGruppen[0].m_Positionen.size(), 1u);
  EXPECT_EQ(rech.m_MWSTGruppen[0].m_Zwischensumme_netto, 5);
  // Only root and invoice remain on the stack. The namespaced Rechnung, never closed, pushed no
  // state, and the early ende("Rechnung") popped none.
  EXPECT_EQ(rech.m_States, (std::vector<CLabRechKZBV::STATE>{CLabRechKZBV::STATE_LABORABRECHNUNG,
                                                             CLabRechKZBV::STATE_RECHNUNG}));
}

TEST_F(LabRechDatei, EmptyDateAndAsterisksInTheOrderNumberAreAccepted) {
  CLabRechKZBV rech;
  std::string kopf = kKopf;
  // Removing the 10 date characters leaves Laborlieferdatum="", which is read as an empty date.
  kopf.replace(kopf.find("2024-03-05"), 10, "");
  ASSERT_TRUE(Lies(rech, Rechnung(kopf, kGruppe))) << rech.m_ErrorText;
  EXPECT_EQ(rech.m_Laborlieferdatum, "");
  // The asterisks of kKopf's order number are stored as dashes.
  EXPECT_EQ(rech.m_Auftragsnummer, "289202-600-ZE-8040-30-3");
  EXPECT_EQ(rech.AbrechnungsbereichNummer(), "13");
  // A document without an invoice element.
  EXPECT_FALSE(Lies(rech, "<Andere/>"));
  EXPECT_FALSE(rech.m_ErrorText.empty());
}

TEST_F(LabRechDatei, SchemaErrorsCarryLineAndColumnAndTheFirstStands) {
  std::string kopf = kKopf;
  // The first "1000" in kKopf belongs to Gesamtbetrag_netto, so only that attribute becomes
  // non-numeric.
  kopf.replace(kopf.find("\"1000\""), 6, "\"zehn\"");
  const std::string fehler = Fehler(Rechnung(kopf, kGruppe));
  EXPECT_EQ(fehler.rfind("Zeile 3 Spalte ", 0), 0u) << fehler;
  EXPECT_NE(fehler.find("Gesamtbetrag_netto"), std::string::npos) << fehler;
}

TEST_F(LabRechDatei, HostileAndBrokenInputEndsQuicklyWithAClearError) {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  // Each entity a1..a9 refers ten times to the one before. So a1 is 100 characters, and a9 would
  // expand to 10^10 characters (about 10 GB).
  for (int i = 1; i < 10; ++i) {
    bomb += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) bomb += "&a" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";";
    bomb += "\">";
  }
  bomb += "]><Laborabrechnung>&a9;</Laborabrechnung>";
  // 200000 pseudo-random bytes from a fixed seed, so every run sees the same input.
  std::string zufall(200000, '\0');
  std::mt19937 rng(5);
  for (char& c : zufall) c = static_cast<char>(rng());
  // Plain text, an external entity naming a local file, the entity chain, random bytes, a valid
  // invoice cut after 300 characters, and a declared UTF-7 document with a stray byte.
  const std::string faelle[] = {
      "kein XML",
      "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<Laborabrechnung><Rechnung Laborname=\"&x;\"/></Laborabrechnung>",
      bomb,
      zufall,
      Rechnung(kKopf, kGruppe).substr(0, 300),
      // The parser stops at a byte it cannot convert, without an error of its own.
      "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<Laborabrechnung Version=\"4.5\"><Rechnung " + kKopf +
          ">\xC3" + kGruppe + "</Rechnung></Laborabrechnung>",
  };
  for (const auto& text : faelle) {
    // Each case is timed against testkit::kTestDeadline.
    const auto start = std::chrono::steady_clock::now();
    const std::string fehler = Fehler(text);
    EXPECT_FALSE(fehler.empty());
    EXPECT_EQ(fehler.find("root:"), std::string::npos) << fehler;
    // An entity bomb that expanded would take far longer (and gigabytes); a
    // loaded machine does not come near this.
    EXPECT_LT(std::chrono::steady_clock::now() - start, testkit::kTestDeadline);
  }
  CLabRechKZBV rech;
  // A file that does not exist also fails and leaves an error text.
  EXPECT_FALSE(rech.FromXMLFile("C:\\In\\fehlt.xml"));
  EXPECT_FALSE(rech.m_ErrorText.empty());
}

TEST_F(LabRechDatei, AnySchemaNameOrNoneValidatesAgainstAKnownSchema) {
  // Unknown or missing schema names fall back to the built-in schema, which
  // still refuses a broken structure.
  const std::string mitName = "Laborabrechnung Version=\"4.5\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xsi:noNamespaceSchemaLocation=\"../../elsewhere/Unbekannt.xsd\"";
  CLabRechKZBV rech;
  // The schema location names an unknown file, yet the read passes, checked by the built-in
  // schema.
  EXPECT_TRUE(Lies(rech, Rechnung(kKopf, kGruppe, mitName))) << rech.m_ErrorText;
  EXPECT_TRUE(Lies(rech, Rechnung(kKopf, kGruppe))) << rech.m_ErrorText;
  // A group without positions is refused even by the built-in schema.
  EXPECT_FALSE(Lies(rech, Rechnung(kKopf, "<MWST-Gruppe Zwischensumme_netto=\"1\" Mehrwertsteuersatz=\"1\" "
                                           "Mehrwertsteuerbetrag=\"1\"/>")));

  // A schema of that name in the read-only data folder is used before the
  // built-in one: this one allows no "Rechnung" at all.
  testkit::WriteFileBytes(Native(GetMoxDataROPath() + "Laborabrechnung\\Unbekannt.xsd"),
                          "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                          "<xs:element name=\"Laborabrechnung\"><xs:complexType/></xs:element></xs:schema>");
  // Only the file name Unbekannt.xsd counts, not the ../../elsewhere path. The data-folder copy
  // allows an empty Laborabrechnung only, so the same document now fails.
  EXPECT_FALSE(Lies(rech, Rechnung(kKopf, kGruppe, mitName)));
  // ... and one beside the file before that.
  testkit::WriteFileBytes(Native("C:\\In\\Unbekannt.xsd"),
                          testkit::ReadFileBytes(testkit::StandardsPath(
                              "laborabrechnung/Laborabrechnungsdaten_(KZBV-VDZI-VDDS)_(V4-5).xsd")));
  // The full 4.5 schema beside the input file wins over the data-folder one, so the document
  // passes again.
  EXPECT_TRUE(Lies(rech, Rechnung(kKopf, kGruppe, mitName))) << rech.m_ErrorText;
}

TEST_F(LabRechDatei, InitInstallsThePublishedSchemasWhichThenValidateExactly) {
  // The published 4.5 schema knows the fee list; the built-in one takes any
  // number. An invoice naming the published schema with an unknown number is
  // accepted until init has installed the published schemas, then refused.
  const std::string sample = testkit::ReadFileBytes(testkit::StandardsPath(kSample));
  std::string unbekannt = sample;
  // Replaces the first Nummer="0010" (13 characters) with a number outside the published list.
  unbekannt.replace(unbekannt.find("Nummer=\"0010\""), 13, "Nummer=\"0000\"");
  CLabRechKZBV rech;
  // The published schema is not yet in the data folder, so the lenient built-in schema applies.
  EXPECT_TRUE(Lies(rech, unbekannt)) << rech.m_ErrorText;

  ASSERT_TRUE(compat::SetUpRoot({}).ok());
  // The empty suffix is the unversioned name. Each installed file must equal its standards copy
  // byte for byte.
  for (const char* version : {"", "_(V4-1)", "_(V4-2)", "_(V4-4)", "_(V4-5)"}) {
    const std::string name = std::string("Laborabrechnungsdaten_(KZBV-VDZI-VDDS)") + version + ".xsd";
    EXPECT_EQ(testkit::ReadFileBytes(Native(GetMoxDataROPath() + "Laborabrechnung\\" + name)),
              testkit::ReadFileBytes(testkit::StandardsPath("laborabrechnung/" + name)))
        << name;
  }
  // This schema name has a different publisher part; it is only required to exist.
  EXPECT_TRUE(fs::is_regular_file(Native(GetMoxDataROPath() + "Laborabrechnung\\Laborabrechnungsdaten_(KZBV-VDDS)_(V4-3).xsd")));
  // With the published schema installed, the unknown number is refused, and the error names the
  // attribute.
  EXPECT_FALSE(Lies(rech, unbekannt));
  EXPECT_NE(rech.m_ErrorText.find("Nummer"), std::string::npos) << rech.m_ErrorText;
  EXPECT_TRUE(Lies(rech, sample)) << rech.m_ErrorText;
}

TEST_F(LabRechDatei, StoreFilesReadWithoutByteOrderMarkAndWriteBack) {
  const std::string pfad = GetMoxDataPath() + "LabRechKZBV\\t\\a.XML";
  // The stored text begins with a UTF-8 byte order mark, and FromXMLFile must still read it.
  ASSERT_TRUE(SaveTextFileDB(pfad, "\xEF\xBB\xBF" + Rechnung(kKopf, kGruppe)));
  CLabRechKZBV rech;
  ASSERT_TRUE(rech.FromXMLFile(pfad)) << rech.m_ErrorText;
  // An umlaut set in the code page must survive a write to the store and a re-read, and m_FileName
  // follows the target.
  rech.m_Laborname = "Müller"_ansi;
  const std::string ziel = GetMoxDataPath() + "LabRechKZBV\\t\\b.XML";
  ASSERT_TRUE(rech.ToXMLFile(ziel));
  CLabRechKZBV wieder;
  ASSERT_TRUE(wieder.FromXMLFile(ziel)) << wieder.m_ErrorText;
  EXPECT_EQ(wieder.m_Laborname, "Müller"_ansi);
  EXPECT_EQ(wieder.m_FileName, ziel);
}

}  // namespace
