// Filing received invoices under their order folders, the VAT question for
// foreign laboratories, order folders and file masks.
#include <gtest/gtest.h>

#include "LabPractice.h"
#include "compat/InstallDirs.h"
#include "compat/Library.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPools.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/LabRechExport.h"
#include "moxfremd/LabRechKZBV.h"
#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"

namespace {

// Lifts protected members of CLabRechKZBV to public for these tests.
class Rech : public CLabRechKZBV {
 public:
  using CLabRechKZBV::AddAMD;
  using CLabRechKZBV::DoImportFile;
  using CLabRechKZBV::GetAMDs;
};

// Minimal v4.5 invoice: one group with one NBL position of 10,00 (1000 cents × 1000 thousandths)
// at rate satz, in tenths of a percent. With a net of 1000 the VAT, 1000 * satz / 1000, is satz
// cents: 70 gives 70 VAT and a gross of 1070. The prefix of ort decides whether the lab counts as
// foreign.
std::string Datei(const std::string& auftrag, const std::string& ort, int satz) {
  const std::string mwst = std::to_string(1000 * satz / 1000);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Laborabrechnung Version=\"4.5\">"
         "<Rechnung Laborname=\"L\" Herstellungsort=\"" + ort + "\" Abrechnungsbereich=\"BE\" "
         "Laborlieferdatum=\"2024-03-05\" Laborrechnungsnummer=\"R\" Auftragsnummer=\"" + auftrag +
         "\" Gesamtbetrag_netto=\"1000\" Mehrwertsteuer_gesamt=\"" + mwst +
         "\" Gesamtbetrag_brutto=\"" + std::to_string(1000 + satz) + "\">"
         "<MWST-Gruppe Zwischensumme_netto=\"1000\" Mehrwertsteuersatz=\"" + std::to_string(satz) +
         "\" Mehrwertsteuerbetrag=\"" + mwst + "\">"
         "<Position Art=\"NBL\" Beschreibung=\"X\" Einzelpreis=\"1000\" Menge=\"1000\"/>"
         "</MWST-Gruppe></Rechnung></Laborabrechnung>";
}

class LabRechAblage : public testkit::PracticeDbRoot {
 protected:
  // Adds a practice with KZV "06" and plan 8040 of patient 600 for dentist 7. AddLabPractice
  // asserts inside a helper, which only leaves the helper, so HasFatalFailure stops SetUp before
  // the plan is written.
  void SetUp() override {
    PracticeDbRoot::SetUp();
    labtest::AddLabPractice("06");
    if (HasFatalFailure()) return;
    CZPlan plan;
    plan.ClearAll();
    plan.m_PatNr = "600";
    plan.m_LfdPlan = "8040";
    plan.m_PlanArt = "2";
    plan.m_LebId = "7";
    ASSERT_EQ(plan.Write(), kKtOk);
  }
  // Writes the bytes at the native location of a Windows-style path and returns that path, the
  // form DoImportFile takes.
  std::string Ablegen(const std::string& name, const std::string& text) {
    testkit::WriteFileBytes(Native("C:\\In\\" + name), text);
    return "C:\\In\\" + name;
  }
  // Records message boxes and answers them with whatever answer the test has set.
  testkit::RecordingHost m_host;
};

TEST_F(LabRechAblage, GoodFilesAreStoredUnderTheirOrderAndBadOnesNowhere) {
  const std::string gut = Datei("289202-600-ZE-8040-30-3", "D-Essen", 70);
  const std::string gutStern = Datei("289202*600*ZE*8040*31*5", "D-Essen", 70);
  const std::string schlechteNummer = Datei("kein-gueltiger-auftrag", "D-Essen", 70);
  std::string kaputt = gut;
  kaputt.replace(kaputt.find("Art=\"NBL\""), 9, "Art=\"XXX\"");
  struct Fall {
    std::string name, text;
    bool ok;
  } faelle[] = {{"a.XML", gut, true},
                {"b.XML", kaputt, false},
                {"c.XML", gutStern, true},
                {"d.XML", schlechteNummer, false},
                {"e.XML", "<kein", false}};
  std::string accepted, rejected, unused;
  // 2 means the VAT question has not been asked yet; the next test shows Yes turning it into 1 and
  // No into 0.
  int mwst = 2;
  for (const auto& f : faelle) {
    // Each call returns whether the file was filed and appends its name to accepted or rejected.
    EXPECT_EQ(Rech::DoImportFile(f.name, Ablegen(f.name, f.text), accepted, rejected, unused, mwst), f.ok)
        << f.name;
  }
  // Each name is preceded by '\n', so both lists start with a newline.
  EXPECT_EQ(accepted, "\na.XML\nc.XML");
  EXPECT_EQ(rejected, "\nb.XML\nd.XML\ne.XML");
  EXPECT_TRUE(unused.empty());
  // Patient 600 and plan 8040 from the number pick the order folder; its fifth field, 30 or 31,
  // picks the subfolder.
  const std::string ordner = GetMoxDataPath() + "LabRechKZBV\\600\\8040\\";
  std::string gespeichert;
  ASSERT_TRUE(LoadBinaryDB(ordner + "30\\I\\a.XML", gespeichert));
  EXPECT_EQ(gespeichert, gut);  // byte for byte
  // The star form files under its own fifth field, 31.
  EXPECT_TRUE(FileExistsDB(ordner + "31\\I\\c.XML"));
  auto alles = host::dbfiles::List(GetMoxDataPath() + "LabRechKZBV\\600\\8040\\30\\I\\");
  ASSERT_TRUE(alles);
  // Only a.XML lies in 30\I; the rejected files left nothing there.
  EXPECT_EQ(alles->size(), 1u);
  EXPECT_EQ(CLabRechKZBV::FindFile("600", "8040", "30", 0), ordner + "30\\I\\a.XML");
  // A lab in "D-Essen" never triggers the VAT question.
  EXPECT_TRUE(m_host.Boxes().Boxes().empty());
}

TEST_F(LabRechAblage, VatQuestionIsAskedOnceAndItsAnswerHoldsForTheRun) {
  const std::string ausland = Datei("289202-600-ZE-8040-30-3", "AT-Wien", 0);
  const std::string ausland2 = Datei("289202-600-ZE-8040-31-5", "AT-Wien", 0);
  std::string a, r, u;
  int mwst = 2;
  // The box answer is set before the import, and only the first foreign file asks.
  m_host.Boxes().Answer(host::BoxAnswer::Yes);
  ASSERT_TRUE(Rech::DoImportFile("x.XML", Ablegen("x.XML", ausland), a, r, u, mwst));
  ASSERT_TRUE(Rech::DoImportFile("y.XML", Ablegen("y.XML", ausland2), a, r, u, mwst));
  // Yes is kept as 1 for the rest of the run.
  EXPECT_EQ(mwst, 1);
  ASSERT_EQ(m_host.Boxes().Boxes().size(), 1u);
  CLabRechKZBV rech;
  // The stored file was rewritten: 7% on the 10,00 net gives 70 VAT and a gross of 1070.
  ASSERT_TRUE(rech.FromXMLFile(GetMoxDataPath() + "LabRechKZBV\\600\\8040\\31\\I\\y.XML")) << rech.m_ErrorText;
  EXPECT_EQ(rech.m_MWSTGruppen[0].m_Mehrwertsteuersatz, 70);
  EXPECT_EQ(rech.m_Mehrwertsteuer_gesamt, 70);
  EXPECT_EQ(rech.m_Gesamtbetrag_brutto, 1070);

  // "No" keeps the files as they came and is not asked again; 0 never asks.
  m_host.Boxes().Clear();
  int nein = 2;
  m_host.Boxes().Answer(host::BoxAnswer::No);
  ASSERT_TRUE(Rech::DoImportFile("x.XML", Ablegen("x.XML", ausland), a, r, u, nein));
  ASSERT_TRUE(Rech::DoImportFile("y.XML", Ablegen("y.XML", ausland2), a, r, u, nein));
  // No is kept as 0, and the file stays byte for byte as it came.
  EXPECT_EQ(nein, 0);
  EXPECT_EQ(m_host.Boxes().Boxes().size(), 1u);
  std::string bytes;
  ASSERT_TRUE(LoadBinaryDB(GetMoxDataPath() + "LabRechKZBV\\600\\8040\\31\\I\\y.XML", bytes));
  EXPECT_EQ(bytes, ausland2);
}

TEST_F(LabRechAblage, OrderFoldersPathsAndTheExport) {
  std::string nummer = "alt";
  // Builds the number from the plan records and overwrites the output on success.
  EXPECT_TRUE(MoxGetAuftragsnummer("600", "8040", "30", nummer));
  EXPECT_EQ(nummer, "289202-600-ZE-8040-30-3");
  EXPECT_FALSE(MoxGetAuftragsnummer("600", "9999", "30", nummer));
  // A missing plan clears the output.
  EXPECT_EQ(nummer, "");
  // false selects the M folder and a file named after the order number; an unknown patient gives
  // an empty path.
  const std::string pfad = CLabRechKZBV::CreateAuftragspfad("600", "8040", "30", false);
  EXPECT_EQ(pfad, GetMoxDataPath() + "LabRechKZBV\\600\\8040\\30\\M\\289202-600-ZE-8040-30-3.XML");
  EXPECT_EQ(CLabRechKZBV::CreateAuftragspfad("601", "8040", "30", true), "");
  // Parts that are not plain names never make a folder.
  EXPECT_EQ(CLabRechKZBV::Auftragsordner("..", "1", "1"), "");
  EXPECT_EQ(CLabRechKZBV::Auftragsordner("1", "a\\b", "1"), "");

  EXPECT_EQ(CLabRechKZBV::FindFile("600", "8040", "30", 0), "");
  ASSERT_TRUE(SaveTextFileDB(pfad, "m"));
  EXPECT_EQ(CLabRechKZBV::FindFile("600", "8040", "30", 1), "");
  EXPECT_EQ(CLabRechKZBV::FindFile("600", "8040", "30", 0), pfad);
  const std::string i = GetMoxDataPath() + "LabRechKZBV\\600\\8040\\30\\I\\l.XML";
  ASSERT_TRUE(SaveTextFileDB(i, "i"));
  EXPECT_EQ(CLabRechKZBV::FindFile("600", "8040", "30", 0), i);
  EXPECT_EQ(CLabRechKZBV::FindFile("600", "8040", "30", 2), pfad);
}

// The suite finds the export by its plain name, as it finds every exported
// function (C linkage), and gets the number through it.
TEST_F(LabRechAblage, TheOrderNumberExportIsFoundByItsPlainName) {
  // Loads moxfremd.dll from the folder of the library file and calls the export through a plain
  // function pointer, std::string out-parameter included.
  auto loader = compat::MakeRealLibraryLoader();
  std::string why;
  void* library = loader->Open((compat::LibraryFile().parent_path() / "moxfremd.dll").string(), why);
  ASSERT_NE(library, nullptr) << why;
  using Export = bool (*)(const char*, const char*, const char*, std::string&);
  auto* entry = reinterpret_cast<Export>(loader->Symbol(library, "MoxGetAuftragsnummer"));
  ASSERT_NE(entry, nullptr);
  std::string nummer;
  EXPECT_TRUE(entry("600", "8040", "30", nummer));
  EXPECT_EQ(nummer, "289202-600-ZE-8040-30-3");
  loader->Close(library);
}

TEST_F(LabRechAblage, OrderNumberWritesEntryAndExitLinesAtLevelThree) {
  std::string nummer;
  // At level 3 the call writes entry and exit lines to moxfremd.log; the level is set to -1 right
  // after the call.
  SetKtTraceLevel(3);
  MoxGetAuftragsnummer("600", "8040", "30", nummer);
  SetKtTraceLevel(-1);
  const std::string log = testkit::ReadFileBytes(Native(GetMoxLogPath() + "moxfremd.log"));
  // The entry line carries the level, the area and the source file name.
  EXPECT_NE(log.find("L3 LabRech LabRechAuftrag.cpp:"), std::string::npos) << log;
  EXPECT_NE(log.find("-> CLabRechKZBV::GetAuftragsnummer(600,8040,30)"), std::string::npos) << log;
  EXPECT_NE(log.find("<- CLabRechKZBV::GetAuftragsnummer(600,8040,30) = 289202-600-ZE-8040-30-3"), std::string::npos) << log;
}

TEST_F(LabRechAblage, MasksOfThePracticeIncludeFormerPrefixesAndSisterAssociations) {
  CZParPool pool;
  // The stored value "3311/99" adds the "33-1199" and "06-1199" masks.
  ASSERT_TRUE(pool.StoreParam(0, "stmpl1", "3311/99"));
  // Selects practice 2, whose mandant billing number "12/3428" appears without its slash as
  // "123428" after 06, 09, 33 and 34.
  dbPraxisId = "2";
  std::vector<std::string> masks;
  // Order matters, because the whole vector is compared.
  Rech::GetAMDs(masks);
  EXPECT_EQ(masks, (std::vector<std::string>{"06-123428-*.XML", "09-123428-*.XML", "33-123428-*.XML",
                                             "34-123428-*.XML", "2892*.XML", "33-1199-*.XML",
                                             "06-1199-*.XML", "9992*.XML"}));
}

}  // namespace
