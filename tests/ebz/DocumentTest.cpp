// The EBZ document: every logical version written and validated against the
// installed frame schema, root attributes in the version's order, namespace
// versions, the error codes of FillAntrag and the messages of AntragsEnde.
#include <gtest/gtest.h>

#include <regex>

#include "DocumentFixture.h"
#include "ebz/EbzNamespaces.h"
#include "host/KtFiles.h"
#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "support/Clock.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace ebztest {
namespace {

const std::string kNs = "http://www.gkv-datenaustausch.de/";

// The root's attributes in document order (name, value).
std::vector<std::pair<std::string, std::string>> RootAttributes(const std::string& doc) {
  std::vector<std::pair<std::string, std::string>> out;
  // Only the Nutzdaten start tag is scanned, so attributes of nested elements never count.
  const size_t start = doc.find("<Nutzdaten"), end = doc.find('>', start);
  const std::string tag = doc.substr(start, end - start);
  // The name class includes the colon, so prefixed names such as xmlns:bas match as one name.
  static const std::regex kAttr(R"re(([A-Za-z_:]+)="([^"]*)")re");
  for (auto it = std::sregex_iterator(tag.begin(), tag.end(), kAttr); it != std::sregex_iterator(); ++it)
    out.emplace_back((*it)[1], (*it)[2]);
  return out;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& attrs) {
  std::vector<std::string> names;
  for (const auto& a : attrs) names.push_back(a.first);
  return names;
}

std::string Value(const std::vector<std::pair<std::string, std::string>>& attrs, const std::string& name) {
  for (const auto& a : attrs)
    if (a.first == name) return a.second;
  // A sentinel distinct from an empty value, so tests can require an attribute to be absent.
  return "<none>";
}

using V = std::vector<std::string>;

TEST_F(DocumentRoot, EveryVersionValidatesWithItsHeader) {
  // Up to 1.3 every module namespace is declared before the default one; from 1.4 only basis, ANT
  // and ZER remain, and from 2.0 the default namespace moves ahead of zer. Only 1.2 carries
  // abrechnungsnummer and lacks the maker attributes, and kim_adresse_zahnarzt is gone from 1.6
  // on.
  const V old = {"xmlns:xsi", "xmlns:ant", "xmlns:anw", "xmlns:feh", "xmlns:kbr", "xmlns:kfo", "xmlns:kgl",
                 "xmlns:mit", "xmlns:zer", "xmlns:bas", "xmlns"};
  const V tail = {"ik_krankenkasse", "erstellungsdatum", "erstellungszeit", "verfahrenskennzeichen",
                  "logische_version", "nachrichtentyp"};
  const V maker = {"aktenzeichen_softwarehersteller", "softwarename_und_version"};
  auto join = [](std::initializer_list<V> parts) {
    V out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const V v12 = join({old, {"abrechnungsnummer", "kim_adresse_zahnarzt"}, tail});
  const V v13 = join({old, {"kim_adresse_zahnarzt"}, tail, maker});
  const V v14 = join({{"xmlns:xsi", "xmlns:bas", "xmlns:ant", "xmlns:zer", "xmlns", "kim_adresse_zahnarzt"}, tail, maker});
  const V v16 = join({{"xmlns:xsi", "xmlns:bas", "xmlns:ant", "xmlns:zer", "xmlns"}, tail, maker});
  const V v20 = join({{"xmlns:xsi", "xmlns:bas", "xmlns:ant", "xmlns", "xmlns:zer"}, tail, maker});
  struct Case {
    const char* version;  // as the caller passes it
    const V* order;
    const char* basis;  // namespace versions
    const char* ant;
    const char* dat;
    const char* zer;
  };
  // Versions are given both undotted and dotted to exercise DottedVersion; 2.1 raises only the
  // basis namespace and leaves ANT, DAT and ZER at 2.0.
  const Case cases[] = {{"120", &v12, "1.1", "1.1", "1.1", "1.1"}, {"1.3.0", &v13, "1.2", "1.2", "1.2", "1.2"},
                        {"140", &v14, "1.3", "1.3", "1.3", "1.3"}, {"150", &v14, "1.4", "1.4", "1.4", "1.4"},
                        {"160", &v16, "1.5", "1.5", "1.5", "1.5"}, {"170", &v16, "1.6", "1.6", "1.6", "1.6"},
                        {"200", &v20, "2.0", "2.0", "2.0", "2.0"}, {"210", &v20, "2.1", "2.0", "2.0", "2.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CEplanAntrag rec;
    const std::string antrag = Write(rec, "ZER", c.version);
    // On failure, prints the error code and any host messages to show which step stopped.
    ASSERT_FALSE(antrag.empty()) << rec.m_nError << " " << testing::PrintToString(m_host.Lines());
    const auto attrs = RootAttributes(Stored(antrag));
    EXPECT_EQ(Names(attrs), *c.order);
    EXPECT_EQ(Value(attrs, "logische_version"), CEplanAntrag::DottedVersion(c.version));
    EXPECT_EQ(Value(attrs, "xmlns:bas"), kNs + "XMLSchema/EEBZ0-basis/" + c.basis);
    EXPECT_EQ(Value(attrs, "xmlns:ant"), kNs + "XMLSchema/EEBZ0-ANT/" + c.ant);
    EXPECT_EQ(Value(attrs, "xmlns"), kNs + "xml-schema/EEBZ0-DAT/" + c.dat);
    EXPECT_EQ(Value(attrs, "xmlns:zer"), kNs + "XMLSchema/EEBZ0-ZER/" + c.zer);
    // The time comes from the fixture's fixed clock, and the insurer number from its insurance
    // record.
    EXPECT_EQ(Value(attrs, "erstellungszeit"), "09:30:15");
    EXPECT_EQ(Value(attrs, "ik_krankenkasse"), "101575519");
  }
  // No version may raise a message box.
  EXPECT_TRUE(m_host.Lines().empty()) << testing::PrintToString(m_host.Lines());
}

TEST_F(DocumentRoot, EveryKindValidatesInEveryVersion) {
  // MIT needs running number 61, which StoredWithStatusLine shows producing status type 2 instead
  // of 1.
  for (const auto& version : ebz::KnownLogicalVersions())
    for (const char* kind : {"KFO", "KBR", "KGL", "PAR", "PMB", "UPT", "MIT"}) {
      CEplanAntrag rec;
      const bool mit = std::string(kind) == "MIT";
      EXPECT_FALSE(Write(rec, kind, version, mit ? 61 : 1).empty())
          << version << " " << kind << " " << testing::PrintToString(m_host.Lines());
    }
}

TEST_F(DocumentRoot, ModuleAndSubModuleNamespaces) {
  struct Case {
    const char* kind;
    const char* version;
    std::vector<std::pair<std::string, std::string>> expected;  // prefix -> path+version
  };
  const Case cases[] = {
      {"PAR", "2.0.0", {{"xmlns:par", "EEBZ0-PAR/3.0"}, {"xmlns:para", "EEBZ0-PARA/1.0"}, {"xmlns:parb", "EEBZ0-PARB/1.0"}}},
      {"PAR", "2.1.0", {{"xmlns:par", "EEBZ0-PAR/3.0"}, {"xmlns:para", "EEBZ0-PARA/1.1"}, {"xmlns:parb", "EEBZ0-PARB/1.0"}}},
      {"KFO", "2.1.0", {{"xmlns:kfo", "EEBZ0-KFO/2.0"}, {"xmlns:kfoa", "EEBZ0-KFOA/1.0"}, {"xmlns:kfob", "EEBZ0-KFOB/1.0"}}},
      {"PMB", "1.6.0", {{"xmlns:pmb", "EEBZ0-PMB/1.2"}, {"xmlns:pmba", "<none>"}}},
      {"UPT", "1.7.0", {{"xmlns:upt", "EEBZ0-UPT/1.1"}}},
      {"MIT", "1.5.0", {{"xmlns:mit", "EEBZ0-MIT/2.1"}}},
  };
  for (const Case& c : cases) {
    CEplanAntrag rec;
    const std::string antrag = Write(rec, c.kind, c.version, std::string(c.kind) == "MIT" ? 61 : 1);
    ASSERT_FALSE(antrag.empty()) << c.kind << c.version;
    const auto attrs = RootAttributes(Stored(antrag));
    for (const auto& [prefix, path] : c.expected)
      EXPECT_EQ(Value(attrs, prefix), path == "<none>" ? path : kNs + "XMLSchema/" + path) << c.kind << c.version;
    // The sub-module declarations come last.
    if (std::string(c.version) >= "2.0.0" && c.expected.size() == 3) {
      EXPECT_EQ(attrs.back().first, c.expected[2].first);
    }
  }
}

TEST_F(DocumentRoot, UnknownKindIsASchemaError) {
  for (const char* version : {"1.2.0", "2.0.0"}) {
    CEplanAntrag rec;
    // An unknown kind fails with code 3 in both an old and a new version, raising one schema box
    // per attempt.
    EXPECT_EQ(rec.FillAntrag(kPat, "L1", "", "XYZ", version), 3);
    EXPECT_EQ(rec.m_nError, 3);
  }
  EXPECT_EQ(m_host.Lines(), (V{"HaltE|Schema-Fehler|Antragstyp unbekannt: XYZ", "HaltE|Schema-Fehler|Antragstyp unbekannt: XYZ"}));
}

// Each error code of FillAntrag from one changed record.
TEST_F(DocumentRoot, FillAntragErrorCodes) {
  const std::string noInsurance =
      "HaltE|EBZ nicht möglich|Das Versichertenverhältnis kann nicht ermittelt werden.\n"
      "Bitte lesen Sie die eGK des Versicherten ein."_ansi;
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* version;
    int code;
    std::string box;  // the one box expected, empty: none
  };
  // Codes: 1 no owner, 2 no owner address, 3 practice missing, KIM address missing or version 180
  // unsupported, 4 insurance undeterminable, 99 street missing, 98 version out of validity once
  // the clock moves forward. Only some of these raise a box.
  const std::vector<Case> cases = {
      {"owner missing", [] { CZMandant m; m.m_MdId = "M1"; ASSERT_EQ(m.Delete(), kKtOk); }, "160", 1, ""},
      {"owner address missing", [] { ASSERT_EQ(OwnerAdr().Delete(), kKtOk); }, "160", 2, ""},
      {"practice missing", [] { CZPraxis p; p.m_PraxisId = "1"; ASSERT_EQ(p.Delete(), kKtOk); }, "160", 3, ""},
      {"no KIM address", [] { g_kim.clear(); }, "160", 3, "HaltE|Achtung|KIM-Mailadresse nicht zu bestimmen."},
      {"unsupported version", [] {}, "180", 3, ""},
      {"no insurance", [] { ASSERT_EQ(VDesc().Delete(), kKtOk); }, "160", 4, noInsurance},
      {"no insured number and blank card data",
       [] { Change(VDesc(), [](CZVDesc& v) { v.m_VersNr.clear(); v.m_KartenDaten = std::string(70, ' '); }); },
       "160", 4, noInsurance},
      {"street missing", [] { Change(PatAdr(), [](CZAdr& a) { a.m_Strasse.clear(); }); }, "160", 99,
       "HaltE|EBZ nicht möglich|Bei der Adresse fehlt die Angabe der Strasse."_ansi},
      {"version expired", [] { ASSERT_TRUE(support::SetFixedNow("20240701")); }, "160", 98, "<any>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown then SetUp restores the database, g_kim and the clock. The host is a member that
    // survives this, so its boxes are cleared before the change is applied.
    TearDown();
    SetUp();
    m_host.Boxes().Clear();
    c.change();
    CEplanAntrag rec;
    EXPECT_EQ(rec.FillAntrag(kPat, "L1", "", "ZER", c.version), c.code);
    EXPECT_EQ(rec.m_nError, c.code);
    // For the expired version only the number of boxes is checked, not their text.
    if (c.box == "<any>")
      EXPECT_EQ(m_host.Lines().size(), 1u);
    else
      EXPECT_EQ(m_host.Lines(), c.box.empty() ? V{} : V{c.box});
  }
}

TEST_F(DocumentRoot, PreviewAndTrainingNeedNoKimAddress) {
  g_kim.clear();
  CEplanAntrag preview;
  preview.m_bPreview = true;
  // Preview succeeds without a KIM address and leaves the maker's file reference empty.
  EXPECT_EQ(preview.FillAntrag(kPat, "L1", "", "ZER", "2.0.0"), 0);
  EXPECT_EQ(Value(RootAttributes(preview.m_xml.ToString()), "aktenzeichen_softwarehersteller"), "");
  dbSchulversion = true;
  CEplanAntrag training;
  // The training version also succeeds and writes XXX as the KIM address; the flag is cleared
  // right after, so the checks and later code run as the normal version.
  EXPECT_EQ(training.FillAntrag(kPat, "L1", "", "ZER", "1.5.0"), 0);
  dbSchulversion = false;
  EXPECT_EQ(Value(RootAttributes(training.m_xml.ToString()), "kim_adresse_zahnarzt"), "XXX");
  EXPECT_TRUE(m_host.Lines().empty());
}

TEST_F(DocumentRoot, StoredWithStatusLine) {
  CEplanAntrag rec;
  rec.m_sBezug = "REF";
  // Change indicator 1 reappears as m_sKasBehWechsel; running number 61 makes the second document
  // a type 2 entry without the reference.
  const std::string antrag = Write(rec, "ZER", "1.6.0", 1, "1");
  ASSERT_FALSE(antrag.empty());
  CEplanAntrag note;
  const std::string mitteilung = Write(note, "ZER", "1.6.0", 61);
  ASSERT_FALSE(mitteilung.empty());
  std::vector<CEBZStatusline> lines;
  // Both documents for this patient and plan are read back, in writing order.
  ASSERT_EQ(CEplanAntrag::DoReadEBZ(kPat, kPlan, lines), 2);
  EXPECT_EQ(lines[0].m_sAntragsNummer, antrag);
  // The plan number keeps its three-character padding.
  EXPECT_EQ(lines[0].m_sLfdNr, "  1");
  EXPECT_EQ(lines[0].m_sArt, "1");
  EXPECT_EQ(lines[0].m_sBezug, "REF");
  EXPECT_EQ(lines[0].m_sIK, "101575519");
  EXPECT_EQ(lines[0].m_sPid, "P7");
  EXPECT_EQ(lines[0].m_sDatum, "20240301");
  EXPECT_EQ(lines[0].m_sKasBehWechsel, "1");
  EXPECT_EQ(lines[1].m_sArt, "2");
  EXPECT_EQ(lines[1].m_sBezug, "");
  // The working file is gone, the stored one is in the database store.
  EXPECT_FALSE(FileExists(GetMoxTempPath() + "EEBZ0_" + antrag + ".xml"));
  EXPECT_EQ(CEplanAntrag::GetAntragsfile(antrag),
            GetMoxDataPath() + "EBZ\\1234\\ZE\\EEBZ0_" + antrag + ".xml");
  EXPECT_TRUE(FileExistsDB(CEplanAntrag::GetAntragsfile(antrag)));
}

// Each message of AntragsEnde; nothing is stored and the working file is gone.
TEST_F(DocumentRoot, AntragsEndeRefusals) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* version;
    const char* change_indicator;
    std::string caption;
  };
  // Data checks refuse a missing birth date and an eight-digit insurer number; a blank change
  // indicator in 2.0.0 is refused under a configuration caption instead.
  const std::vector<Case> cases = {
      {"birth date missing", [] { Change(PatAdr(), [](CZAdr& a) { a.m_GebDatum.clear(); }); }, "1.6.0", "0",
       "EBZ Antragsdaten fehlerhaft"},
      {"insurer code too short", [] { Change(VDesc(), [](CZVDesc& v) { v.m_IkNummer = "10157551"; }); }, "2.1.0", "0",
       "EBZ Antragsdaten fehlerhaft"},
      {"change indicator blank", [] {}, "2.0.0", " ", "Konfig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    m_host.Boxes().Clear();
    c.change();
    CEplanAntrag rec;
    ASSERT_EQ(rec.FillAntrag(kPat, "L1", "", "ZER", c.version), 0);
    const std::string antrag = rec.GetNewAntragsnummer("L1", "", "ZER", kPat, kPlan, 1);
    const std::string file = rec.CreateEBZFileName("", antrag, "");
    // Refused after FillAntrag succeeded, so the refusal comes from AntragsEnde's own checks.
    EXPECT_FALSE(rec.AntragsEnde(file, "", c.change_indicator));
    ASSERT_EQ(m_host.Boxes().Boxes().size(), 1u);
    EXPECT_EQ(m_host.Boxes().Boxes()[0].caption, c.caption);
    // After a refusal, no working file, stored copy or plan link remains.
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(FileExistsDB(CEplanAntrag::GetAntragsfile(antrag)));
    EXPECT_FALSE(CEplanAntrag::HasEBZPlan(kPat, kPlan));
  }
  // The validator's description follows the fixed text.
  TearDown();
  SetUp();
  m_host.Boxes().Clear();
  // A year-only birth date passes FillAntrag but fails schema validation, and the line-numbered
  // description follows the fixed warning text.
  Change(PatAdr(), [](CZAdr& a) { a.m_GebDatum = "1985"; });
  CEplanAntrag rec;
  EXPECT_TRUE(Write(rec, "ZER", "1.6.0").empty());
  ASSERT_EQ(m_host.Texts().size(), 1u);
  // rfind from position 0 returning 0 checks that the text starts with the prefix.
  EXPECT_EQ(m_host.Texts()[0].rfind("Achtung! Die Antragsdaten entsprechen nicht dem EBZ Regelwerk, der Antrag kann "
                                    "nicht versendet werden.\r\n\r\nTechnische Fehlerbeschreibung:\r\nZeile ",
                                    0),
            0u)
      << m_host.Texts()[0];
  EXPECT_NE(m_host.Texts()[0].find("Geburtsdatum"), std::string::npos);

  m_host.Boxes().Clear();
  CEplanAntrag empty;
  ASSERT_EQ(empty.FillAntrag(kPat, "L1", "", "ZER", "1.6.0"), 0);
  // An empty application number gives the file name EEBZ0_.xml and is refused with a Panik box.
  EXPECT_FALSE(empty.AntragsEnde(GetMoxTempPath() + "EEBZ0_.xml", "", "0"));
  EXPECT_EQ(m_host.Lines(), V{"HaltE|Panik|Antragsnummer ist leer!"});
}

TEST_F(DocumentRoot, InsuredAndDentistBlocks) {
  // Post-office box, old card without insured number, long practice name,
  // empty house number before 1.5.0.
  Change(PatAdr(), [](CZAdr& a) { a.m_Postfach = "1234"; });
  // With no insured number, the card data's leading X12345678901 becomes the Ersatznummer, and the
  // padding and trailing text are dropped.
  Change(VDesc(), [](CZVDesc& v) { v.m_VersNr.clear(); v.m_KartenDaten = "X12345678901" + std::string(10, ' ') + "Rest"; });
  Change(OwnerAdr(), [](CZAdr& a) { a.m_Name = std::string(50, 'N'); });
  CEplanAntrag rec;
  const std::string doc = Stored(Write(rec, "ZER", "1.6.0"));
  ASSERT_FALSE(doc.empty()) << testing::PrintToString(m_host.Lines());
  EXPECT_NE(doc.find("<bas:Postfach>1234</bas:Postfach>"), std::string::npos);
  // A post-office box replaces the street element entirely.
  EXPECT_EQ(doc.find("Strasse>"), std::string::npos);
  EXPECT_NE(doc.find("<bas:Ersatznummer>X12345678901</bas:Ersatznummer>"), std::string::npos);
  // The 50-character owner name is cut to 45, and person group 4 is written as 04.
  EXPECT_NE(doc.find("<bas:Name>" + std::string(45, 'N') + "</bas:Name>"), std::string::npos);
  EXPECT_NE(doc.find("<bas:Besondere_Personengruppe>04</bas:Besondere_Personengruppe>"), std::string::npos);

  Change(PatAdr(), [](CZAdr& a) { a.m_Postfach.clear(); a.m_Strasse = "Am Anger"; });
  // A street without a house number gets Hausnummer 0 before 1.5.0 and no Hausnummer element from
  // 1.5.0 on.
  for (const auto& [version, hnr] : {std::pair{"1.4.0", true}, std::pair{"1.5.0", false}}) {
    CEplanAntrag r;
    const std::string d = Stored(Write(r, "ZER", version));
    ASSERT_FALSE(d.empty()) << version;
    EXPECT_NE(d.find("<bas:Strasse>Am Anger</bas:Strasse>"), std::string::npos) << version;
    EXPECT_EQ(d.find("<bas:Hausnummer>0</bas:Hausnummer>") != std::string::npos, hnr) << version;
  }
}

TEST(DocumentStreet, SplitStrHnr) {
  struct Case {
    const char* line;
    const char* strasse;
    const char* hnr;
    const char* zusatz;
  };
  // The house number starts at the first digit, even without a space as in Hauptstr.12. A lone
  // letter after it joins it (41a), and later words become the suffix. A lone 0 is not taken as a
  // number, so Weg 0 stays whole.
  const Case cases[] = {
      {"Hauptstraße 12", "Hauptstraße", "12", ""},
      {"Am Alten Markt 7", "Am Alten Markt", "7", ""},
      {"Amalienstraße 41 a", "Amalienstraße", "41a", ""},
      {"Lindenweg 3 Hinterhaus", "Lindenweg", "3", "Hinterhaus"},
      {"Hauptstr.12", "Hauptstr.", "12", ""},
      {"Am Anger", "Am Anger", "", ""},
      {"Marktplatz", "Marktplatz", "", ""},
      {"Straße des 17. Juni 4", "Straße des", "17.", "Juni 4"},
      {"Weg 0", "Weg 0", "", ""},
  };
  for (const Case& c : cases) {
    std::string s, h, z;
    // Input and expected street are converted with Ansi, so umlauts compare in the stored
    // encoding.
    CEplanAntrag::SplitStrHnr(support::Ansi(c.line), s, h, z);
    EXPECT_EQ(s, support::Ansi(c.strasse)) << c.line;
    EXPECT_EQ(h, c.hnr) << c.line;
    EXPECT_EQ(z, c.zusatz) << c.line;
  }
}

}  // namespace
}  // namespace ebztest
