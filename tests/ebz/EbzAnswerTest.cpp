// Answer and error documents from outside (ReadEBZAntwort, ReadEBZFehler),
// storing received documents, the delivery export and the treatment
// comment, in process on the document fixture's practice.
#include <gtest/gtest.h>

#include "DocumentFixture.h"
#include "compat/Services.h"
#include "host/KtDate.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/TreatmentWindow.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZBehandlung.h"
#include "moxfremd/EbzExports.h"
#include "support/CodePage.h"
#include "testkit/FakeLibraries.h"

using namespace support::literals;

namespace ebztest {
namespace {

using V = std::vector<std::string>;

// Received documents are database-held, as the store keeps them.
const std::string kDoc = "C:\\Mox\\Data\\EBZ\\antwort.xml";
// Patient 1234, plan 1, ZE, running number 01.
const std::string kAntrag = "0611123452403ZE000000123400101";

// One stored document and the code each reader must return for it; the bytes "<missing>" mean
// nothing is stored at all.
struct ReadCase {
  const char* name;
  std::string bytes;
  int antwort;  // ReadEBZAntwort
  int fehler;   // ReadEBZFehler
};

// A parameterised fixture on the document root, run once for each ReadCase.
class EbzRead : public DocumentRoot, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(EbzRead, DocumentFromOutsideGivesItsCodeAndNothingElse) {
  const ReadCase& c = GetParam();
  // Only the "<missing>" marker skips storing, so the readers face an absent path; any other
  // bytes, even empty ones, are stored under kDoc first.
  if (c.bytes != "<missing>") {
    ASSERT_TRUE(SaveTextFileDB(kDoc, c.bytes));
  }
  CEplanAntrag rec;
  CEBZAntwort antwort;
  // The number is prefilled so the check below shows that a failed read leaves it empty rather
  // than keeping the caller's old value.
  antwort.m_sAntragsnummer = "left over";
  EXPECT_EQ(rec.ReadEBZAntwort(kDoc, antwort), c.antwort);
  // The returned code is also kept in the record's m_nError.
  EXPECT_EQ(rec.m_nError, c.antwort);
  EXPECT_EQ(antwort.m_sAntragsnummer, "");
  CEBZFehler fehler;
  // The same document is read again as an error document, and the codes differ by reader: for
  // not_xml the answer reader gives 7 and the error reader gives 11.
  EXPECT_EQ(rec.ReadEBZFehler(kDoc, fehler), c.fehler);
  EXPECT_EQ(fehler.m_sFehlertext, "");
  // Only code 12 brings up message boxes, one for each reader in call order; documents that are
  // unparseable or wrongly structured fail without a box.
  const V boxes = c.antwort == 12 ? V{"HaltE|Achtung|Antwortdatei konnte nicht gelesen werden...",
                                      "HaltE|Achtung|Fehlerdatei konnte nicht gelesen werden..."}
                                  : V{};
  EXPECT_EQ(m_host.Lines(), boxes);
}

// Code 12 covers absent, empty and oversized documents (17 << 20 bytes of filler). 7/11 covers
// text that does not parse, and both documents with DTD entity declarations also land here. 8/10
// means the root is not Nutzdaten, and 9 means neither an answer nor an error part is present.
const ReadCase kReads[] = {
    {"missing", "<missing>", 12, 12},
    {"empty", "", 12, 12},
    {"huge", "<Nutzdaten><Antwort><Erlaeuterung>" + std::string(17u << 20, 'x') + "</Erlaeuterung></Antwort></Nutzdaten>",
     12, 12},
    {"not_xml", "Antwortkennzeichen=1", 7, 11},
    {"truncated", "<Nutzdaten><Antwort><Antwortkennzeichen>1</Antwort", 7, 11},
    {"external_entity",
     "<!DOCTYPE Nutzdaten [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Nutzdaten><Antwort><Erlaeuterung>&x;"
     "</Erlaeuterung></Antwort><Fehlernachricht/></Nutzdaten>",
     7, 11},
    {"entity_expansion",
     "<!DOCTYPE Nutzdaten [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
     "<Nutzdaten><Antwort><Erlaeuterung>&b;&b;&b;</Erlaeuterung></Antwort></Nutzdaten>",
     7, 11},
    {"wrong_root", "<Antwort><Antragsnummer_Mitteilungsnummer>1</Antragsnummer_Mitteilungsnummer></Antwort>", 8, 10},
    {"neither_answer_nor_error", "<Nutzdaten><Antrag/></Nutzdaten>", 9, 9},
};

// Each instance is named after its case, e.g.
// Outside/EbzRead.DocumentFromOutsideGivesItsCodeAndNothingElse/missing.
INSTANTIATE_TEST_SUITE_P(Outside, EbzRead, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentRoot, AnswerFieldsWithPrefixesAndReasonTextsFromTheFreeTextTable) {
  // Two reason texts are written to the free-text table under kind "ebzgrund"; their keys carry a
  // leading blank, so code 11 is stored as " 11".
  for (const auto& [code, text] : {std::pair{"11", "Kein Anspruch"}, std::pair{"12", "Frist überschritten"}}) {
    CZFreiText t;
    t.m_Art = "ebzgrund";
    t.m_Kuerzel = std::string(" ") + code;
    // The text is stored in the ANSI code page, which is why the ü comes back as byte 0xFC in the
    // joined reason text.
    t.m_Text = support::Ansi(text);
    ASSERT_EQ(t.Write(), kKtOk);
  }
  // Every element carries the namespace prefix "a:", and one element name holds a non-ASCII
  // letter; the fields are still read. Code 99 has no free-text entry, and the second finding has
  // only two parts.
  ASSERT_TRUE(SaveTextFileDB(kDoc,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a:Nutzdaten xmlns:a=\"urn:x\"><a:Antwort>"
      "<a:Verarbeitungskennzeichen>1</a:Verarbeitungskennzeichen>"
      "<a:Antragsnummer_Mitteilungsnummer>" + kAntrag + "</a:Antragsnummer_Mitteilungsnummer>"
      "<a:Antwortkennzeichen>3</a:Antwortkennzeichen><a:Erlaeuterung>Zu teuer</a:Erlaeuterung>"
      "<a:Begruendungen><a:S>11</a:S><a:T>x</a:T><a:S>12</a:S><a:T>y</a:T><a:S>99</a:S></a:Begruendungen>"
      "<a:Datum_der_Entscheidung>20240305</a:Datum_der_Entscheidung><a:Endedatum>20240905</a:Endedatum>"
      "<a:Angaben_zur_Bewilligung_von_Zahnersatz><a:Zuschusshoehe>2</a:Zuschusshoehe>"
      "<a:Härtefallkennzeichen>1</a:Härtefallkennzeichen><a:Festzuschuesse>"
      "<a:Summe_Festzuschussbetraege>812.40</a:Summe_Festzuschussbetraege>"
      "<a:Befund_fuer_Festzuschuss><a:B>2.1</a:B><a:Z>15</a:Z><a:A>1</a:A></a:Befund_fuer_Festzuschuss>"
      "<a:Befund_fuer_Festzuschuss><a:B>2.7</a:B><a:Z>16</a:Z></a:Befund_fuer_Festzuschuss>"
      "</a:Festzuschuesse></a:Angaben_zur_Bewilligung_von_Zahnersatz></a:Antwort></a:Nutzdaten>"));
  // The record only parses here; no application has to exist for the number.
  CEplanAntrag rec;
  CEBZAntwort a;
  ASSERT_EQ(rec.ReadEBZAntwort(kDoc, a), 0);
  EXPECT_EQ(a.m_sAntragsnummer, kAntrag);
  EXPECT_EQ(a.m_sAntwortkennzeichen, "3");
  EXPECT_EQ(a.m_sErlaeuterung, "Zu teuer");
  // All three codes are kept in document order, including 99, which the table does not know.
  EXPECT_EQ(a.m_Begruendungen, (V{"11", "12", "99"}));
  // Only codes found in the table contribute texts, joined by CRLF, so 99 adds nothing; the
  // document's own T texts "x" and "y" are not used.
  EXPECT_EQ(a.m_sBegruendungstext, "Kein Anspruch\r\nFrist \xFC" "berschritten");
  EXPECT_EQ(a.m_sDatumEntscheidung, "20240305");
  EXPECT_EQ(a.m_sEndedatum, "20240905");
  // No element of the document holds "ZER"; the reader yields it for this document.
  EXPECT_EQ(a.m_sArt, "ZER");
  EXPECT_EQ(a.m_sZuschusshoehe, "2");
  EXPECT_EQ(a.m_sHaertefall, "1");
  EXPECT_EQ(a.m_sSummeFestzuschuesse, "812.40");
  EXPECT_EQ(a.m_Befunde, (std::vector<V>{{"2.1", "15", "1"}}));  // a finding of two parts is no triple
}

TEST_F(DocumentRoot, ErrorFieldsAndTheirDisplay) {
  ASSERT_TRUE(SaveTextFileDB(kDoc,
      "<Nutzdaten><Fehlernachricht><Antragsnummer_Mitteilungsnummer>" + kAntrag +
      "</Antragsnummer_Mitteilungsnummer><Fehler><Fehlerinformation><Fehlernummer>101</Fehlernummer>"
      "<Fehlertext>Antrag fehlerhaft</Fehlertext><XPath>/Nutzdaten/Antrag</XPath></Fehlerinformation></Fehler>"
      "</Fehlernachricht></Nutzdaten>"));
  CEplanAntrag rec;
  CEBZFehler f;
  ASSERT_EQ(rec.ReadEBZFehler(kDoc, f), 0);
  EXPECT_EQ(f.m_sAntragsnummer, kAntrag);
  EXPECT_EQ(f.m_sFehlernummer, "101");
  EXPECT_EQ(f.m_sFehlertext, "Antrag fehlerhaft");
  EXPECT_EQ(f.m_sXPath, "/Nutzdaten/Antrag");
  // The display reads the file again by its path and shows one box with number, error number and
  // text; the XPath is not shown.
  rec.EBZDisplayFehler(kDoc);
  EXPECT_EQ(m_host.Lines(), V{"HaltE|Mox|Antragsnummer:\t" + kAntrag +
                              "\n\nFehlernummer:\t101\nFehlertext:\tAntrag fehlerhaft\n"});
}

// The code depends on both version and document code, and combinations without a code give 0: "UP"
// yields 126 under 2.1.0 but 0 under 1.5.0, and "ZE" yields 0 under 1.1.0.
TEST_F(DocumentRoot, ServiceCodesByVersionAndDocument) {
  EXPECT_EQ(CEplanAntrag::GetServiceCode("2.1.0", "UP"), 126);
  EXPECT_EQ(CEplanAntrag::GetServiceCode("2.1.0", "ZE"), 117);
  EXPECT_EQ(CEplanAntrag::GetServiceCode("1.6.0", "MI"), 71);
  EXPECT_EQ(CEplanAntrag::GetServiceCode("1.2.0", "KF"), 13);
  EXPECT_EQ(CEplanAntrag::GetServiceCode("1.3.0", "PA"), 0);
  EXPECT_EQ(CEplanAntrag::GetServiceCode("1.5.0", "UP"), 0);
  EXPECT_EQ(CEplanAntrag::GetServiceCode("1.1.0", "ZE"), 0);
}

// Loads plan planNr of patient 1234 by key 1, with the patient number right-aligned in ten
// characters. The check is non-fatal, so a failed lookup still returns the plan for the caller's
// comparison.
CZPlan ReadPlan(const std::string& planNr) {
  CZPlan plan;
  plan.ClearAll();
  plan.m_PatNr = "      1234";
  plan.m_LfdPlan = planNr;
  EXPECT_EQ(plan.GetByK1(), kKtOk);
  return plan;
}

TEST_F(DocumentRoot, DeliveryMarksThePlanButNeverPlan999) {
  CZPlan p999;
  p999.m_PatNr = kPat;
  p999.m_LfdPlan = "999";
  ASSERT_EQ(p999.Write(), kKtOk);
  // The first 25 characters end with the patient digits 0000001234; appending "99901" gives plan
  // 999 with running number 01.
  const std::string for999 = kAntrag.substr(0, 25) + "99901";
  // Delivery for plan 999 succeeds and shows an info box, yet leaves the plan's status empty.
  EXPECT_TRUE(EBZVersandErfolgt(for999.c_str(), false));
  EXPECT_EQ(ReadPlan("999").m_EBZStatus, "");
  EXPECT_TRUE(EBZVersandErfolgt(kAntrag.c_str(), true));
  // Delivery for plan 1 marks the plan "d".
  EXPECT_EQ(ReadPlan(kPlan).m_EBZStatus, "d");
  // A broken number changes nothing.
  EXPECT_FALSE(EBZVersandErfolgt("..\\..\\0000000000000000000000000", false));
  // Of all three calls, only the plan 999 delivery leaves a box.
  EXPECT_EQ(m_host.Lines(), V{"HaltI|KIM|Zustellung erfolgt, Patient: 1234 PlanNr: 999"});
}

// The creation-date attribute holds no digits, so the stored name takes the date 20240301 shown
// below; the time "10:11:12" is kept as its digits 101112.
TEST_F(DocumentRoot, StoredAnswerTakesOnlyDigitsFromTheDocumentForItsName) {
  const std::string text = "<Nutzdaten erstellungsdatum=\"..\\..\\x\" erstellungszeit=\"10:11:12\"><Antwort>"
                           "<Antwortkennzeichen>1</Antwortkennzeichen><Zuschusshoehe>9</Zuschusshoehe></Antwort></Nutzdaten>";
  // The file name is built from the number and the prefix "EEBZ1_" plus the number; the stored
  // file appends the time stamp and ".xml" to it.
  const std::string target = CEplanAntrag::MakeEBZFileName(kAntrag, "EEBZ1_" + kAntrag);
  const std::string stored = CEplanAntrag::StoreReceivedXML(target, kPat, kPlan, text, 1);
  EXPECT_EQ(stored, target + "_20240301101112.xml");  // the fixture's today
  std::string back;
  EXPECT_TRUE(LoadTextFileDB(stored, back));
  EXPECT_EQ(back, text);
  std::vector<CEBZStatusline> lines;
  // Storing added exactly one history line of kind "3" with answer mark "1" taken from the
  // document, and set the plan's status to "l".
  CEplanAntrag::DoReadEBZ(kPat, kPlan, lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].m_sArt, "3");
  EXPECT_EQ(lines[0].m_sAntwortKz, "1");
  EXPECT_EQ(ReadPlan(kPlan).m_EBZStatus, "l");
}

// A received document is filed under the number its message names only when
// the document names that number itself (an error document may name none)
// and the plan's history holds that application; else nothing of a patient
// changes and the document is kept aside with a message.
struct AssignCase {
  const char* name;
  int kind;                  // 1 answer, 2 error document
  const char* message;       // number the message names: "A" the application, "O" another patient's, "U" unknown
  const char* document;      // number the document names, "" none
  // True when the document is filed under patient 1234.
  bool assigned;
};

class EbzAssign : public DocumentRoot, public ::testing::WithParamInterface<AssignCase> {};

// Declared ahead because the assignment test checks comment lines before the definition further
// down.
V CommentLines();

TEST_P(EbzAssign, ReceivedDocumentIsFiledOnlyUnderItsOwnApplication) {
  const AssignCase& c = GetParam();
  CEplanAntrag rec;
  // An application is written first, so the plan's history holds one line and there is a number to
  // answer.
  const std::string a = Write(rec, "ZER", "1.6.0");
  ASSERT_FALSE(a.empty()) << rec.m_nError;
  // The boxes from writing are cleared, so only the messages from receiving are counted.
  m_host.Boxes().Clear();
  // "O" replaces the ten patient digits at offset 15 with 0000001235. "U" keeps the first 28
  // characters and sets running number 02, which the history does not hold. Any other text, such
  // as "", gives no number.
  auto number = [&](const std::string& which) {
    if (which == "A") return a;
    if (which == "O") return a.substr(0, 15) + "0000001235" + a.substr(25);  // patient 1235
    if (which == "U") return a.substr(0, 28) + "02";
    return std::string();
  };
  const std::string message = number(c.message), named = number(c.document);
  // The document names a number only when the case gives one.
  const std::string own = named.empty() ? "" : "<Antragsnummer_Mitteilungsnummer>" + named + "</Antragsnummer_Mitteilungsnummer>";
  const std::string text = c.kind == 1 ? "<Nutzdaten><Antwort>" + own + "<Antwortkennzeichen>1</Antwortkennzeichen></Antwort></Nutzdaten>"
                                       : "<Nutzdaten><Fehlernachricht>" + own +
                                             "<Fehler><Fehlerinformation><Fehlernummer>101</Fehlernummer>"
                                             "<Fehlertext>x</Fehlertext></Fehlerinformation></Fehler></Fehlernachricht></Nutzdaten>";
  // The status is taken before receiving, so a refused document can be shown to leave it
  // unchanged.
  const std::string status = ReadPlan(kPlan).m_EBZStatus;
  // Both callbacks return the patient number as text, and it is empty when the document is not
  // filed.
  const std::string patient = c.kind == 1 ? EBZAntwortErhalten(nullptr, message.c_str(), text.c_str())
                                          : EBZVersandFehler(nullptr, message.c_str(), text.c_str(), true);
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(kPat, kPlan, lines);
  // A filed document adds a second history line beside the written application.
  if (c.assigned) {
    EXPECT_EQ(patient, "1234");
    EXPECT_EQ(lines.size(), 2u);
    return;
  }
  // For a refused document, the patient's history, plan status and comment lines all stay as they
  // were.
  EXPECT_EQ(patient, "");
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(ReadPlan(kPlan).m_EBZStatus, status);
  EXPECT_EQ(CommentLines(), V{});
  // The kept copy lies in the Unzugeordnet folder, prefixed by kind and named after the message's
  // number, not the document's.
  const std::string kept = "C:\\Mox\\Data\\EBZ\\Unzugeordnet\\" + std::string(c.kind == 1 ? "EEBZ1_" : "EEBZ2_") +
                           message + "_20240301093015.xml";
  std::string back;
  EXPECT_TRUE(LoadTextFileDB(kept, back));
  EXPECT_EQ(back, text);
  ASSERT_EQ(m_host.Lines().size(), 1u);
  // Exactly one box appears, an error titled "EBZ", and it names the kept path.
  EXPECT_EQ(m_host.Lines()[0].rfind("HaltE|EBZ|", 0), 0u) << m_host.Lines()[0];
  EXPECT_NE(m_host.Lines()[0].find(kept), std::string::npos) << m_host.Lines()[0];
}

// An answer must name its own number, while an error document naming none is still filed under the
// message's number; naming another number is refused in both kinds.
const AssignCase kAssigns[] = {
    {"answer_of_the_application", 1, "A", "A", true},
    {"answer_naming_another_application", 1, "A", "O", false},
    {"answer_under_another_patients_number", 1, "O", "A", false},
    {"answer_naming_none", 1, "A", "", false},
    {"answer_to_an_unknown_application", 1, "U", "U", false},
    {"error_naming_none", 2, "A", "", true},
    {"error_naming_another_application", 2, "A", "O", false},
    {"error_to_an_unknown_application", 2, "U", "U", false},
};

INSTANTIATE_TEST_SUITE_P(Received, EbzAssign, ::testing::ValuesIn(kAssigns),
                         [](const auto& info) { return std::string(info.param.name); });

// Records each call to the plan entry point as "patient/plan".
std::vector<std::string> g_openedPlans;
void FakeZePlan(const char* patNr, const char* planNr) { g_openedPlans.push_back(std::string(patNr) + "/" + planNr); }

// A received document the store cannot take has been reported by the store;
// it still belongs to its patient and plan, so the plan module opens and
// the patient number goes back to the telematics module.
TEST_F(DocumentRoot, DocumentThatCannotBeStoredStillOpensThePlanAndNamesThePatient) {
  CEplanAntrag rec;
  const std::string a = Write(rec, "ZER", "1.6.0");
  ASSERT_FALSE(a.empty()) << rec.m_nError;
  // The current services use the testkit's fake loader, so registering moxzeplan.dll with
  // MoxZePlanEBZ routes the plan-opening call to FakeZePlan.
  auto libs = std::dynamic_pointer_cast<testkit::FakeLibraryLoader>(compat::CurrentServices().libraries);
  ASSERT_TRUE(libs);
  libs->Add("moxzeplan.dll", {{"MoxZePlanEBZ", reinterpret_cast<void*>(&FakeZePlan)}});
  g_openedPlans.clear();
  // The trigger aborts every insert into dbfile whose path contains EEBZ1 or EEBZ2, so both
  // received kinds fail to store while other files still store.
  ASSERT_TRUE(dbDatabase.Connection()
                  ->ExecScript("CREATE TRIGGER refuse_received BEFORE INSERT ON dbfile WHEN NEW.path LIKE '%EEBZ1%' OR "
                               "NEW.path LIKE '%EEBZ2%' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")
                  .ok());
  m_host.Boxes().Clear();
  const std::string answer = "<Nutzdaten><Antwort><Antragsnummer_Mitteilungsnummer>" + a +
                             "</Antragsnummer_Mitteilungsnummer><Antwortkennzeichen>1</Antwortkennzeichen></Antwort></Nutzdaten>";
  const std::string error = "<Nutzdaten><Fehlernachricht><Fehler><Fehlerinformation><Fehlernummer>101</Fehlernummer>"
                            "<Fehlertext>x</Fehlertext></Fehlerinformation></Fehler></Fehlernachricht></Nutzdaten>";
  // Both callbacks still name patient 1234 although storing failed.
  EXPECT_EQ(EBZAntwortErhalten(nullptr, a.c_str(), answer.c_str()), "1234");
  EXPECT_EQ(EBZVersandFehler(nullptr, a.c_str(), error.c_str(), true), "1234");
  // The plan is opened once for each document, with patient and plan numbers unpadded.
  EXPECT_EQ(g_openedPlans, (std::vector<std::string>{"1234/1", "1234/1"}));
  const auto boxes = m_host.Lines();
  ASSERT_EQ(boxes.size(), 2u);
  // Each failed store reports its own box.
  for (const auto& box : boxes) EXPECT_NE(box.find("Fehler beim Speichern der XML-Antwort!"), std::string::npos) << box;
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(kPat, kPlan, lines);
  EXPECT_EQ(lines.size(), 1u);  // nothing recorded of a document that is not there
}

// Level 3 shows each callback and each step of the answer's way in with its
// argument and result.
TEST_F(DocumentRoot, AnswerWritesEntryAndExitLinesAtLevelThree) {
  CEplanAntrag rec;
  const std::string a = Write(rec, "ZER", "1.6.0");
  ASSERT_FALSE(a.empty()) << rec.m_nError;
  const std::string answer = "<Nutzdaten><Antwort><Antragsnummer_Mitteilungsnummer>" + a +
                             "</Antragsnummer_Mitteilungsnummer><Antwortkennzeichen>1</Antwortkennzeichen></Antwort></Nutzdaten>";
  // Tracing is raised only around the callback and set back to -1 afterwards, so the level does
  // not carry into later steps.
  SetKtTraceLevel(3);
  const std::string patient = EBZAntwortErhalten(nullptr, a.c_str(), answer.c_str());
  SetKtTraceLevel(-1);
  EXPECT_EQ(patient, "1234");
  // The log must hold the source tag, plus entry and exit lines with the number as argument and
  // 1234 as result, for both the callback and the storing step.
  const std::string log = testkit::ReadFileBytes(Native(GetMoxLogPath() + "moxfremd.log"));
  for (const std::string& line : std::vector<std::string>{"L3 EBZ EbzExports.cpp:", "-> EBZAntwortErhalten(" + a + ")",
                                  "<- EBZAntwortErhalten(" + a + ") = 1234", "-> CEplanAntrag::StoreReceivedXML(",
                                  "<- CEplanAntrag::StoreReceivedXML("})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The disturbance note goes only on a stored application without send date.
TEST_F(DocumentRoot, DisturbanceOnlyForAStoredApplicationNeverSent) {
  CEplanAntrag rec;
  const std::string a = Write(rec, "ZER", "1.6.0");
  ASSERT_FALSE(a.empty()) << rec.m_nError;
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(kPat, kPlan, lines);
  ASSERT_EQ(lines.size(), 1u);
  // Two altered copies of the stored line: one carries a send date, and the other has lost its
  // running number.
  CEBZStatusline sent = lines[0], unstored = lines[0];
  sent.m_sSendeDatum = "20240301";
  unstored.m_sLfdNr.clear();
  // Both copies are refused, and the re-read confirms that neither wrote a note.
  EXPECT_FALSE(CEplanAntrag::SetStoerfall(kPat, kPlan, sent));
  EXPECT_FALSE(CEplanAntrag::SetStoerfall(kPat, kPlan, unstored));
  CEplanAntrag::DoReadEBZ(kPat, kPlan, lines);
  EXPECT_EQ(lines[0].m_sStoerung, "");
  // The unaltered line, stored and unsent, is accepted and reads back with disturbance "1".
  EXPECT_TRUE(CEplanAntrag::SetStoerfall(kPat, kPlan, lines[0]));
  CEplanAntrag::DoReadEBZ(kPat, kPlan, lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].m_sStoerung, "1");
  // The document kind maps "MIT" to "2" and "ZER" to "1".
  EXPECT_EQ(CEplanAntrag::SetEBZDokArt("MIT"), "2");
  EXPECT_EQ(CEplanAntrag::SetEBZDokArt("ZER"), "1");
}

// Comment lines of the patient: plan, text.
V CommentLines() {
  // Walks patient 1234's treatment records from the first key match until the status stops being
  // ok, keeping only kind "k" with dentist id and date added.
  V out;
  CZBeh beh;
  beh.ClearAll();
  beh.m_PatNr = "      1234";
  for (int st = beh.GetByK1(kKtLeading); st == kKtOk; st = beh.Next())
    if (beh.m_Art == "k") out.push_back(beh.m_PlanNr + "|" + beh.m_Text + "|" + beh.m_LebId + "|" + beh.m_Datum);
  return out;
}

TEST_F(DocumentRoot, CommentGoesToTheTreatmentWindowShowingThePatientElseIntoTheRecord) {
  V received;
  // The window copies the text passed in lParam for each comment message and ignores every other
  // message.
  compat::HWND window = compat::CreateMessageWindow([&](compat::HWND, compat::UINT msg, compat::WPARAM, compat::LPARAM l) {
    if (msg == kMsgBehKommentar) received.push_back(reinterpret_cast<const char*>(l));
    return compat::LRESULT{0};
  });
  // While the window shows patient 1234, comments for that patient go to it instead of the record.
  SetTreatmentWindow(window, "1234");
  CEplanAntrag rec;
  rec.Kommentieren(kPat, kPlan, "L1", "(eHKP) Antwort der Kasse: genehmigt (75%)");
  rec.Kommentieren(kPat, "999", "L1", "ohne Plan");
  // The comment for plan 1 is tagged "~1 >" and quoted, while the one for plan 999 gets only ">"
  // and quotes.
  EXPECT_EQ(received, (V{"~1 >\"(eHKP) Antwort der Kasse: genehmigt (75%)\"", ">\"ohne Plan\""}));
  EXPECT_EQ(CommentLines(), V{});
  // Another patient in the window: into the record, in lines of at most 60 characters.
  SetTreatmentWindow(window, "1235");
  // 50 a, a blank, 30 b, a blank, then 70 c, 152 characters in all; the lines break at the blanks,
  // and the 70-character word is cut into 60 and 10.
  const std::string longer = std::string(50, 'a') + " " + std::string(30, 'b') + " " + std::string(70, 'c');
  rec.Kommentieren(kPat, kPlan, "L1", longer);
  // With no plan 999, the comment is stored with an empty plan number.
  rec.Kommentieren(kPat, "999", "L1", "ohne Plan");
  EXPECT_EQ(CommentLines(), (V{"1|" + std::string(50, 'a') + "|L1|20240301", "1|" + std::string(30, 'b') + "|L1|20240301",
                               "1|" + std::string(60, 'c') + "|L1|20240301", "1|" + std::string(10, 'c') + "|L1|20240301",
                               "|ohne Plan|L1|20240301"}));
  // The window link is cleared before the window is destroyed, so no later comment is sent to it.
  ClearTreatmentWindow();
  compat::DestroyWindow(window);
}

}  // namespace
}  // namespace ebztest
