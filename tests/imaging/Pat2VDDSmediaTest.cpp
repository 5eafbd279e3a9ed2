/*
 * Tests the hand-off of a patient to VDDS-media imaging programs registered in VDDS_MMI.INI. The
 * call writes a CP1252, CRLF transfer file in C:\Mox\Temp and starts the program with that path.
 * It then waits for the program to set READY, or for the process to end, and reads ERRORLEVEL. The
 * fixture's launcher records command lines and transfer bytes, and its answer callback plays the
 * program by editing the file. Each failure path checks its one message, a false return, an empty
 * temp folder and a released named lock. A second fixture checks that the hand-off is journalled
 * first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/VddsMediaRoot.h"
#include "compat/NamedLock.h"
#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "host/dialog/DialogDriver.h"
#include "host/audit/AuditJournal.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPools.h"
#include "imaging/vddsmedia/VddsMmi.h"
#include "moxfremd/VddsMedia.h"
#include "store/PracticeStore.h"
#include "support/CodePage.h"
#include "testkit/FullDisk.h"

using namespace support::literals;

namespace {

class Pat2VDDSmediaTest : public vddstest::VddsMediaRoot {};

// The command splits right after ".exe", matched regardless of case, and the arguments keep their
// leading space. MISSING is written straight into the INI rather than through RegisterProgram and
// yields an empty executable, as does a section that does not exist.
TEST_F(Pat2VDDSmediaTest, PatDatImportSplitsAfterExeAndNeedsAnExistingFile) {
  RegisterProgram("WITHARGS", "C:\\Img\\Prog.EXE /p");
  RegisterProgram("PLAIN", "C:\\Img\\plain.exe");
  (void)compat::profile::WriteString("VDDS_MMI.INI", "MISSING", "PatDatImport", "C:\\Img\\gone.exe /p");
  auto a = imaging::GetPatDatImport("WITHARGS");
  EXPECT_EQ(a.executable, "C:\\Img\\Prog.EXE");
  EXPECT_EQ(a.arguments, " /p");
  auto b = imaging::GetPatDatImport("PLAIN");
  EXPECT_EQ(b.executable, "C:\\Img\\plain.exe");
  EXPECT_EQ(b.arguments, "");
  EXPECT_EQ(imaging::GetPatDatImport("MISSING").executable, "");
  EXPECT_EQ(imaging::GetPatDatImport("NOSECTION").executable, "");
}

// Only keys named NAMEn, in any case, are taken from [BVS], in file order; OTHER is ignored and
// values are trimmed. The upper-case PAVDTQ_X and DREVAN_ARVELON are left out while their
// lower-case spellings are listed. GONE and the empty NAME7 are skipped. Results are appended
// after "kept".
TEST_F(Pat2VDDSmediaTest, FindListsUsableProgramsInOrderAndSkipsReservedKeys) {
  for (const char* key : {"PAVDTQ_X", "pavdtq_y", "DREVAN_ARVELON", "drevan_arvelon", "B_PROG", "A_PROG"})
    RegisterProgram(key, std::string("C:\\Img\\") + key + ".exe");
  (void)compat::profile::WriteString("VDDS_MMI.INI", "GONE", "PatDatImport", "C:\\Img\\gone.exe");
  (void)compat::profile::WriteSection("VDDS_MMI.INI", "BVS",
                                {"NAME1=PAVDTQ_X", "Name2= pavdtq_y ", "NAME3=DREVAN_ARVELON", "NAME4=drevan_arvelon",
                                 "OTHER=A_PROG", "NAME5=GONE", "name6=B_PROG", "NAME7=", "NAME8=A_PROG"});
  std::vector<std::string> programs{"kept"};
  FindVDDSmedia(programs);
  EXPECT_EQ(programs, (std::vector<std::string>{"kept", "pavdtq_y", "drevan_arvelon", "B_PROG", "A_PROG"}));
}

// An empty or missing Name both fall back to the key itself.
TEST_F(Pat2VDDSmediaTest, NameFallsBackToTheKey) {
  (void)compat::profile::WriteString("VDDS_MMI.INI", "P1", "Name", "Röntgen"_ansi);
  (void)compat::profile::WriteString("VDDS_MMI.INI", "P2", "Name", "");
  EXPECT_EQ(GetVDDSmediaName("P1"), "Röntgen"_ansi);
  EXPECT_EQ(GetVDDSmediaName("P2"), "P2");
  EXPECT_EQ(GetVDDSmediaName("P3"), "P3");
}

// dbPraxisId "  12" is trimmed to PRXNR=12. The file path is appended after the registered
// arguments and starts with C:\Mox\Temp\zvd. ERRORLEVEL and READY start at 0, and the file is
// removed once the call ends.
TEST_F(Pat2VDDSmediaTest, TransferFileHoldsTheKeysInOrderAsCp1252WithCrlf) {
  AddPatient();
  RegisterProgram("IMG", "C:\\Img\\img.exe /p");
  dbPraxisId = "  12";
  ASSERT_TRUE(Pat2VDDSmedia("1001", "IMG"));
  ASSERT_EQ(m_launcher->commandLines.size(), 1u);
  const std::string& cmd = m_launcher->commandLines[0];
  EXPECT_EQ(cmd.rfind("\"C:\\Img\\img.exe\" /p C:\\Mox\\Temp\\zvd", 0), 0u) << cmd;
  std::string expected =
      "[PATIENT]\r\nPVS=RAVIK_MOX\r\nBVS=IMG\r\nPRXNR=12\r\nPATID=1001\r\nLASTNAME=von Müller\r\nFIRSTNAME=Eva\r\nTITLE=Prof.\r\nNAMEADDON=von\r\n"
      "BIRTHDAY=19800229\r\nSEX=W\r\nSALUTATION=2\r\nSTREET=Hauptstraße 5\r\nCITY=Ulm\r\nZIP=89073\r\nCOUNTRY=D\r\n"
      "PROFESSION=Lehrerin\r\nHOMEPHONE=07311234\r\nWORKPHONE=\r\nCELLULAR=+49170555\r\nEMAIL=eva@example.org\r\n"
      "INSURANCESTATUS=R\r\nINSURANCE=AOK Ulm\r\nINSURANCENUMBER=4711\r\nPOLICYNUMBER=V99\r\nINSURANCEID=A123456789\r\n"
      "EMPLOYER=Bäckerei Korn\r\nDOCTOR=Dr. Anna Berg\r\nERRORLEVEL=0\r\nERRORTEXT=\r\nREADY=0\r\n"_ansi;
  EXPECT_EQ(m_launcher->transferBytes[0], expected);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(m_host->Lines().empty());
}

// wstrntm001 picks PRXNR: 0 gives the practice id 12, and 1 gives the client id 34. vddslpatnr
// picks PATID (0 gives 1001, 1 gives 77) unless a per-program value exists. That value is stored
// here in group 400 under "imgprogram", the key's first ten characters in lower case. Cases share
// the pool, so a leftover per-program value is deleted.
TEST_F(Pat2VDDSmediaTest, SwitchesChoosePracticeOrMandantAndPatientOrRunningNumber) {
  AddPatient();
  RegisterProgram("IMGPROGRAM_LONG", "C:\\Img\\img.exe");
  dbPraxisId = "  12";
  dbMdId = " 34";
  dbLfdWorkstation = "  1";
  CZParPool pool;
  struct Case {
    const char* wstrntm;
    const char* defaultSwitch;
    const char* perProgram;  // value of group 321 "imgprogram" (nullptr: none)
    const char* prxnr;
    const char* patid;
  } cases[] = {
      {"0", "0", nullptr, "12", "1001"},
      {"1", "1", nullptr, "34", "77"},
      {"1", "1", "0", "34", "1001"},
      {"0", "0", "2", "12", "77"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pool.StoreParam(0, "wstrntm001", c.wstrntm));
    ASSERT_TRUE(pool.StoreParam(0, "vddslpatnr", c.defaultSwitch));
    if (c.perProgram) ASSERT_TRUE(pool.StoreParam(400, "imgprogram", c.perProgram));
    else pool.DeleteParam(400, "imgprogram");
    m_launcher->transferBytes.clear();
    ASSERT_TRUE(Pat2VDDSmedia("1001", "IMGPROGRAM_LONG"));
    const std::string& f = m_launcher->transferBytes.at(0);
    EXPECT_NE(f.find("\r\nPRXNR=" + std::string(c.prxnr) + "\r\n"), std::string::npos) << c.wstrntm;
    EXPECT_NE(f.find("\r\nPATID=" + std::string(c.patid) + "\r\n"), std::string::npos) << c.defaultSwitch;
  }
}

// "Frau Dr." matches no salutation, so the SALUTATION key is left out entirely. Geschlecht "F"
// maps to nothing and leaves SEX empty.
TEST_F(Pat2VDDSmediaTest, NoSalutationMatchLeavesTheKeyOutAndNoSexGivesAnEmptyValue) {
  AddPatient();
  CZPatAdr pat;
  pat.m_PatNr = "1001";
  ASSERT_EQ(pat.GetByK1(), kKtOk);
  pat.m_Anrede = "Frau Dr.";
  pat.m_Geschlecht = "F";
  ASSERT_EQ(pat.Rewrite(), kKtOk);
  RegisterProgram("IMG", "C:\\Img\\img.exe");
  ASSERT_TRUE(Pat2VDDSmedia("1001", "IMG"));
  const std::string& f = m_launcher->transferBytes.at(0);
  EXPECT_EQ(f.find("SALUTATION"), std::string::npos);
  EXPECT_NE(f.find("\r\nSEX=\r\nSTREET="), std::string::npos);
}

// Each CR or LF becomes one space, so no line can add a key or section. For example,
// "X\r\nREADY=1" is written as "von X  READY=1", carrying the name addon prefix. The callback
// reads the file as the imaging program would, finds READY still 0 and a single section, then sets
// READY=1 so the wait ends.
TEST_F(Pat2VDDSmediaTest, LineBreaksInRecordFieldsCannotAddOrChangeKeys) {
  AddPatient();
  CZPatAdr pat;
  pat.m_PatNr = "1001";
  ASSERT_EQ(pat.GetByK1(), kKtOk);
  pat.m_Name = "X\r\nREADY=1\r\n[MMOS]\nCOUNT=5";
  pat.m_Strasse = "[PATIENT]\rERRORLEVEL=9 = [x]";
  ASSERT_EQ(pat.Rewrite(), kKtOk);
  RegisterProgram("IMG", "C:\\Img\\img.exe");
  m_launcher->answer = [](const std::string& file) {
    // Read as the other program would: the first READY must still be 0.
    EXPECT_EQ(compat::profile::ReadString(file, "PATIENT", "READY"), "0");
    EXPECT_EQ(compat::profile::ReadString(file, "PATIENT", "ERRORLEVEL"), "0");
    EXPECT_EQ(compat::profile::SectionNames(file), std::vector<std::string>{"PATIENT"});
    (void)compat::profile::WriteString(file, "PATIENT", "READY", "1");
  };
  ASSERT_TRUE(Pat2VDDSmedia("1001", "IMG"));
  const std::string& f = m_launcher->transferBytes.at(0);
  EXPECT_NE(f.find("\r\nLASTNAME=von X  READY=1  [MMOS] COUNT=5\r\n"), std::string::npos) << f;
  EXPECT_NE(f.find("\r\nSTREET=[PATIENT] ERRORLEVEL=9 = [x]\r\n"), std::string::npos) << f;
}

// Cases run in order, and "no transfer file" must stay last because it deletes the temp folder.
// Every case must return false with its box (none for an unknown patient), leave no temp file and
// release the named lock. Only two cases reach the launcher.
TEST_F(Pat2VDDSmediaTest, EveryFailureShowsItsMessageReturnsFalseAndReleasesEverything) {
  AddPatient();
  RegisterProgram("IMG", "C:\\Img\\img.exe");
  struct Case {
    std::string name;
    std::function<void()> arrange;
    const char* patient;
    const char* key;
    std::vector<std::string> boxes;
  };
  // Builds an arrange step whose answer writes the given ERRORLEVEL and sets READY=1, so the wait
  // ends at once.
  auto level = [this](const char* value) {
    return [this, value] {
      m_launcher->answer = [value](const std::string& file) {
        (void)compat::profile::WriteString(file, "PATIENT", "ERRORLEVEL", value);
        (void)compat::profile::WriteString(file, "PATIENT", "READY", "1");
      };
    };
  };
  std::vector<Case> cases = {
      {"no program", [] {}, "1001", "NONE", {"HaltE|Mox|Kann NONE-Programm nicht finden!"}},
      {"no patient", [] {}, "9999", "IMG", {}},
      {"not started", [this] { m_launcher->failStart = true; }, "1001", "IMG",
       {"HaltE|Mox|Fehler Das System kann die angegebene Datei nicht finden. beim Aufruf von IMG!"}},
      {"errorlevel 7", level("7"), "1001", "IMG", {"HaltE|Mox|Fehler Nr. 7 beim Aufruf von IMG!"}},
      // Last: the temp folder is gone, so no transfer file can be made.
      {"no transfer file", [] { std::filesystem::remove_all(compat::MapPath("C:\\Mox\\Temp")); }, "1001", "IMG",
       {"HaltE|Mox|Kann Übergabedatei nicht erzeugen!"_ansi}},
  };
  for (auto& c : cases) {
    m_launcher->failStart = false;
    m_launcher->answer = nullptr;
    m_host->Boxes().Clear();
    c.arrange();
    EXPECT_FALSE(Pat2VDDSmedia(c.patient, c.key)) << c.name;
    EXPECT_EQ(m_host->Lines(), c.boxes) << c.name;
    EXPECT_TRUE(TempFiles().empty()) << c.name;
    // A lock named after the key can be taken only if the call released its own; the probe is
    // freed at the end of each iteration.
    compat::NamedLock probe(c.key);
    EXPECT_TRUE(probe.TryLock()) << c.name;
  }
  EXPECT_EQ(m_launcher->commandLines.size(), 2u);  // started only for "not started" and "errorlevel 7"
  // Not a number: counts as success.
  std::filesystem::create_directories(compat::MapPath("C:\\Mox\\Temp"));
  level("abc")();
  EXPECT_TRUE(Pat2VDDSmedia("1001", "IMG"));
}

// While another holder keeps the key's lock, the call stops with the guard message before writing
// a transfer file or starting anything.
TEST_F(Pat2VDDSmediaTest, AProgramKeyHeldElsewhereShowsTheGuardsMessage) {
  AddPatient();
  RegisterProgram("IMG", "C:\\Img\\img.exe");
  compat::NamedLock other("IMG");
  ASSERT_TRUE(other.TryLock());
  EXPECT_FALSE(Pat2VDDSmedia("1001", "IMG"));
  EXPECT_EQ(m_host->Lines(),
            std::vector<std::string>{"HaltE|Mox|IMG-Anbindung wird bereits von einer anderen Mox-Instanz verwendet!"});
  EXPECT_TRUE(m_launcher->commandLines.empty());
  EXPECT_TRUE(TempFiles().empty());
}

// The key matches regardless of case, and the message uses the spelling passed in. The answer sets
// no READY, so only the process end ends the wait; ERRORLEVEL 3 then fails the call.
TEST_F(Pat2VDDSmediaTest, DuerrWaitsForTheProcessWithoutDialogAndReadsErrorLevel) {
  AddPatient();
  RegisterProgram("DUERR_DBSWIN", "C:\\Duerr\\dbswin.exe");
  // No READY: only the process end counts on this path.
  m_launcher->answer = [](const std::string& file) { (void)compat::profile::WriteString(file, "PATIENT", "ERRORLEVEL", "3"); };
  EXPECT_FALSE(Pat2VDDSmedia("1001", "duerr_dbswin"));
  EXPECT_EQ(m_host->Lines(), std::vector<std::string>{"HaltE|Mox|Fehler Nr. 3 beim Aufruf von duerr_dbswin!"});
}

// The answer never sets READY. After 600 ms the scripted dialog presses OnExit, which ends the
// wait with false, no box and no temp file left behind.
TEST_F(Pat2VDDSmediaTest, EndingTheWaitDialogReturnsFalseWithoutMessage) {
  AddPatient();
  RegisterProgram("IMG", "C:\\Img\\img.exe");
  m_launcher->answer = [](const std::string&) {};  // never answers
  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  driver->Wait(std::chrono::milliseconds(600)).Press("OnExit");
  host::CurrentHost().dialogs = driver;
  EXPECT_FALSE(Pat2VDDSmedia("1001", "IMG"));
  EXPECT_TRUE(driver->Errors().empty());
  EXPECT_TRUE(m_host->Lines().empty());
  EXPECT_TRUE(TempFiles().empty());
}

// An answer too large to be read ends the wait and is an error, not a
// success (the wait limit makes a wait that never ends fail instead of hang).
TEST_F(Pat2VDDSmediaTest, AnAnswerTooLargeToReadEndsTheWaitAsAnError) {
  AddPatient();
  RegisterProgram("IMG", "C:\\Img\\img.exe");
  // The answer sets READY=1 but makes the file larger than kMaxProfileFileSize, so reading it
  // fails.
  m_launcher->answer = [](const std::string& file) {
    std::string big = "[PATIENT]\r\nERRORLEVEL=0\r\nREADY=1\r\n[PAD]\r\n";
    big += std::string(compat::kMaxProfileFileSize, 'x') + "\r\n";
    testkit::WriteFileBytes(compat::MapPath(file), big);
  };
  // The wait limit keeps a wait that could never end from hanging the test.
  host::CurrentHost().waitLimit = std::chrono::seconds(5);
  EXPECT_FALSE(Pat2VDDSmedia("1001", "IMG"));
  ASSERT_EQ(m_host->Lines().size(), 1u);
  EXPECT_EQ(m_host->Lines()[0].rfind("HaltE|Mox|Fehler beim Lesen der Antwort von IMG: ", 0), 0u) << m_host->Lines()[0];
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace

namespace {

class Pat2VDDSmediaJournalTest : public vddstest::VddsMediaRoot {};

// A successful hand-off writes one audit entry naming the receiver, the patient and the data
// kinds. After the store is wrapped so that writes fail, the call returns false before writing a
// transfer file or starting the program. The launcher count stays at 1, and the box names the
// hand-off and the database error.
TEST_F(Pat2VDDSmediaJournalTest, TheHandOffIsJournalledFirstAndNotMadeWhenTheJournalCannotBeWritten) {
  AddPatient();
  RegisterProgram("IMG", "C:\\Img\\img.exe");
  ASSERT_TRUE(Pat2VDDSmedia("1001", "IMG"));
  auto entries = host::audit::List(*dbDatabase.Connection());
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].receiver, "VDDS-media IMG");
  EXPECT_EQ((*entries)[0].patient, "1001");
  EXPECT_EQ((*entries)[0].kinds, "identity,address,insurance");

  auto inner = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  ASSERT_TRUE(inner.ok());
  // FullDisk wraps the reopened store so that its writes fail with "database or disk is full".
  dbDatabase.Attach(testkit::FullDisk(std::move(*inner)));
  EXPECT_FALSE(Pat2VDDSmedia("1001", "IMG"));
  EXPECT_EQ(m_launcher->commandLines.size(), 1u) << "the program was started without a journal entry";
  EXPECT_TRUE(TempFiles().empty()) << "a transfer file was written";
  ASSERT_EQ(m_host->Lines().size(), 1u);
  EXPECT_NE(m_host->Lines()[0].find("Die Übergabe an VDDS-media IMG wurde nicht ausgeführt"_ansi), std::string::npos)
      << m_host->Lines()[0];
  EXPECT_NE(m_host->Lines()[0].find("database or disk is full"), std::string::npos);
}

}  // namespace
