// The Mox-Kranio hand-off with a launcher that plays the program: the
// parameter file, the checks before the start, the command line, and the
// diagnosis lines read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "compat/Registry.h"
#include "compat/WindowTable.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPraxis.h"
#include "imaging/ceph/KranioParameter.h"
#include "moxfremd/Kranio.h"
#include "support/CodePage.h"
#include "testkit/FakeProcesses.h"
#include "testkit/VddsMediaRoot.h"

using namespace support::literals;

namespace {

// The same path is passed to WriteKranioParameters and expected after /ParamFile: on the command
// line.
constexpr const char* kParamFile = "C:\\Mox\\Temp\\MoxKR.ini";

// Records every start and lets the test play the program.
class KranioLauncher : public compat::IProcessLauncher {
 public:
  // Records the start, then either fails with NotFound or runs the program callback synchronously
  // before returning. As a result the callback sees the parameter file exactly as written before
  // the start. Whatever it writes is also in place when the caller reads the diagnoses back.
  support::Result<std::shared_ptr<compat::IProcess>> Start(const compat::ProcessStart& start) override {
    starts.push_back(start);
    if (failStart) return support::MakeError(support::Errc::NotFound, "no such program");
    if (program) program();
    return std::shared_ptr<compat::IProcess>(std::make_shared<testkit::FakeProcess>(0));
  }
  std::vector<compat::ProcessStart> starts;
  bool failStart = false;
  std::function<void()> program;
};

// Builds on VddsMediaRoot and swaps the process launcher and shell opener for recorders, so starts
// and opened pages can be checked.
class KranioTest : public vddstest::VddsMediaRoot {
 protected:
  compat::Services MakeServices() override {
    compat::Services s = VddsMediaRoot::MakeServices();
    s.processes = m_kranio;
    s.shell = m_shell;
    return s;
  }
  // Sets the registry Dir value, creates an empty Kranio.exe and writes kranio.ini with version
  // and minimize as CRLF lines. Calling it again overwrites all three.
  void Install(const std::string& version, const std::string& minimize = "yes",
               const std::string& dir = "C:\\Kranio") {
    ASSERT_EQ(compat::RegSetString(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltowerk\\Kranio\\Kranio32", "Dir", dir),
              compat::ERROR_SUCCESS);
    testkit::WriteFileBytes(Native(dir + "\\Kranio.exe"), "");
    testkit::WriteFileBytes(Native(dir + "\\kranio.ini"),
                            "[kranio]\r\nversion=" + version + "\r\nminimize=" + minimize + "\r\n");
  }
  // Two versions of practitioner L1 (one staff member), an inactive one, and
  // one whose staff member is inactive; two clients, one of them inactive.
  void AddPractice() {
    AddPatient();  // patient 1001, practitioner L1 -> staff P1 (Dr. Anna Berg)
    // P1 is made active and given a mnemonic and birth date, which appear in [doctor1]. P2 is
    // written as an inactive staff member for L3.
    CZPersonalAdr p1;
    p1.m_PersNr = "P1";
    ASSERT_EQ(p1.GetByK1(), kKtOk);
    p1.m_Aktiv = "1";
    p1.m_Mnemo = "BER";
    p1.m_GebDatum = "19700102";
    ASSERT_EQ(p1.Rewrite(), kKtOk);
    CZPersonalAdr p2;
    p2.m_PersNr = "P2";
    p2.m_AdrNr = "A8";
    p2.m_Name = "Ruhe";
    p2.m_Aktiv = "0";
    ASSERT_EQ(p2.Write(), kKtOk);
    // L1 is written twice with different GueltigAb dates but must appear once. L2 is inactive and
    // left out. L3 is listed with only LebId, MdIdK and MdIdP, because its staff member P2 is
    // inactive.
    for (auto [id, from, pers, active] : {std::tuple{"L1", "20000101", "P1", "1"}, {"L1", "20200101", "P1", "1"},
                                          {"L2", "20000101", "P9", "0"}, {"L3", "20000101", "P2", "1"}}) {
      CZLeb leb;
      leb.m_LebId = id;
      leb.m_GueltigAb = from;
      // A record with the same key may exist already, so it is deleted first and Write can add it
      // afresh.
      if (leb.GetByK1() == kKtOk) leb.Delete();
      leb.m_PersNr = pers;
      leb.m_Aktiv = active;
      leb.m_MdIdK = "1";
      ASSERT_EQ(leb.Write(), kKtOk);
    }
    CZPraxis praxis;
    praxis.m_PraxisId = "1";
    praxis.m_KZV = "11";
    praxis.m_KZVAbrNr = "112345";
    ASSERT_EQ(praxis.Write(), kKtOk);
    CZAdr adr;
    adr.m_AdrNr = "M1";
    adr.m_Name = "Praxis am Münster"_ansi;
    adr.m_Ort = "Ulm";
    ASSERT_EQ(adr.Write(), kKtOk);
    // Client 1 is active and client 2 inactive, so only [praxis1] is written and the praxis count
    // is 1.
    AddClient("1", "1", "M1");
    AddClient("2", "0", "M1");
  }
  void AddClient(const char* id, const char* active, const char* adrNr) {
    CZMandant m;
    m.m_MdId = id;
    m.m_PraxisId = "1";
    m.m_AdrNr = adrNr;
    m.m_Aktiv = active;
    m.m_Fachgebiet = "Zahnheilkunde";
    ASSERT_EQ(m.Write(), kKtOk);
  }
  // The "<missing>" default tells an absent key apart from an empty value.
  std::string Param(const char* section, const char* key) {
    return compat::profile::ReadString(kParamFile, section, key, "<missing>");
  }

  std::shared_ptr<KranioLauncher> m_kranio = std::make_shared<KranioLauncher>();
  std::shared_ptr<testkit::FakeShellOpener> m_shell = std::make_shared<testkit::FakeShellOpener>();
};

// Each CR and LF in the first name becomes a space, so "Eva\r\n[diag]" turns into "Eva  [diag]"
// and no section is added. Dates are written as DD.MM.YYYY, and with no bank record the IBAN key
// is left out.
TEST_F(KranioTest, ParameterFileHoldsPatientActiveClientsAndEachPractitionerOnce) {
  AddPractice();
  ChangePatient([](CZPatAdr& p) { p.m_Vorname = "Eva\r\n[diag]\r\ndiag1=injected"; });
  ASSERT_TRUE(imaging::ceph::WriteKranioParameters(kParamFile, "1001", false));
  EXPECT_EQ(compat::profile::SectionNames(kParamFile),
            (std::vector<std::string>{"patient", "praxis1", "praxis", "doctor1", "doctor2", "doctor"}));
  std::string file = testkit::ReadFileBytes(Native(kParamFile));
  EXPECT_EQ(file.substr(0, file.find("[praxis1]")),
            "[patient]\r\npatnumstr=1001\r\nsurname=Müller\r\nfirstname=Eva  [diag]  diag1=injected\r\nbirthday=29.02.1980\r\n"
            "doctor=Berg\r\nsex=1\r\nethnic=0\r\n"_ansi);
  EXPECT_EQ(Param("praxis1", "MdId"), "1");
  EXPECT_EQ(Param("praxis1", "Kzv"), "11");
  EXPECT_EQ(Param("praxis1", "KzvAbrNr"), "112345");
  EXPECT_EQ(Param("praxis1", "Name"), "Praxis am Münster"_ansi);
  EXPECT_EQ(Param("praxis1", "IBAN"), "<missing>") << "no bank record";
  EXPECT_EQ(Param("praxis", "count"), "1");
  EXPECT_EQ(file.substr(file.find("[doctor1]")),
            "[doctor1]\r\nLebId=L1\r\nMdIdK=1\r\nMdIdP=\r\nMnemo=BER\r\nField=\r\nName=Berg\r\nFirstName=Anna\r\n"
            "NameAffix=\r\nTitle=Dr.\r\nBirthday=02.01.1970\r\n"
            "[doctor2]\r\nLebId=L3\r\nMdIdK=1\r\nMdIdP=\r\n[doctor]\r\ncount=2\r\n");
}

// Patient 4711 does not exist, so [patient] holds only ethnic=0. The only client is inactive,
// giving count=0. The third argument true adds [diag] with ReturnDiag=1.
TEST_F(KranioTest, NoActiveClientGivesCountZeroAndAMissingPatientOnlyEthnic) {
  AddClient("1", "0", "");
  ASSERT_TRUE(imaging::ceph::WriteKranioParameters(kParamFile, "4711", true));
  EXPECT_EQ(testkit::ReadFileBytes(Native(kParamFile)),
            "[patient]\r\nethnic=0\r\n[praxis]\r\ncount=0\r\n[doctor]\r\ncount=0\r\n[diag]\r\nReturnDiag=1\r\n");
}

// Cases run in order on shared state. Only the first, with no registry key, opens the information
// page. The rest show their (b)/(c)/(d) path messages or the version notice. Versions compare as
// text, so "10.0" sorts below "5.1" and counts as too old. Every case returns 0 and never starts
// the program.
TEST_F(KranioTest, ChecksBeforeTheStartShowTheirMessages) {
  AddPatient();
  struct Case {
    const char* why;
    std::function<void()> arrange;
    std::vector<std::string> boxes;
  };
  const std::string notInstalled = "Mox-Kranio ist nicht oder nicht vollständig installiert"_ansi;
  const std::string tooOld = "HaltE|Funktion nicht verfügbar|Die Funktion ist erst ab Mox-Kranio Version 5.1 verfügbar."_ansi;
  // Returns an arrange step that creates the registry key and sets Dir only when a value is given;
  // nullptr leaves Dir absent.
  auto dir = [](const char* value) {
    return [value] {
      compat::HKEY key = nullptr;
      ASSERT_EQ(compat::RegCreateKeyEx(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltowerk\\Kranio\\Kranio32", 0, nullptr,
                                       0, compat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                compat::ERROR_SUCCESS);
      if (value) compat::RegSetString(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltowerk\\Kranio\\Kranio32", "Dir", value);
      compat::RegCloseKey(key);
    };
  };
  Case cases[] = {
      {"no key: the information page instead", [] {}, {}},
      {"no Dir", dir(nullptr), {"HaltE|(b) Pfad nicht gefunden|" + notInstalled}},
      {"empty Dir", dir(""), {"HaltE|(c) Pfad nicht gefunden|" + notInstalled}},
      {"no program file", dir("C:\\Nowhere"), {"HaltE|(d) Pfad nicht gefunden|" + notInstalled}},
      {"4.9", [this] { Install("4.9"); }, {tooOld}},
      {"5.0", [this] { Install("5.0"); }, {tooOld}},
      {"10.0 compares as text", [this] { Install("10.0"); }, {tooOld}},
  };
  for (auto& c : cases) {
    m_host->Boxes().Clear();
    c.arrange();
    EXPECT_EQ(MoxStartKranioWithPat("1001"), 0) << c.why;
    EXPECT_EQ(m_host->Lines(), c.boxes) << c.why;
  }
  // Exactly one shell call over all cases, which is the information page from the first case.
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].verb, "open");
  EXPECT_EQ(m_shell->calls[0].file, "C:\\Mox\\HTML\\Software\\Kranio\\Kranio.htm");
  EXPECT_TRUE(m_kranio->starts.empty());
}

// A program path with a space is quoted, while the /ParamFile: argument is not. The program folder
// becomes the current directory. With minimize=yes the existing window whose title names the
// patient is brought forward. After a failed start the call returns 0 and shows the program path.
TEST_F(KranioTest, StartsWithTheParameterFileInTheProgramFolder) {
  AddPatient();
  Install("5.1", "yes", "C:\\Program Files\\Kranio");
  auto window = compat::CreateTopLevelWindow("KranioMain", "Mox-Kranio - M\xFCller, Eva");
  ASSERT_TRUE(window);
  EXPECT_EQ(MoxStartKranioWithPat("1001"), 1);
  ASSERT_EQ(m_kranio->starts.size(), 1u);
  EXPECT_EQ(m_kranio->starts[0].commandLine,
            "\"C:\\Program Files\\Kranio\\Kranio.exe\" /ParamFile:C:\\Mox\\Temp\\MoxKR.ini");
  EXPECT_EQ(m_kranio->starts[0].currentDirectory, "C:\\Program Files\\Kranio");
  EXPECT_EQ(compat::GetForegroundWindow(), *window) << "minimize=yes: the window is brought forward";
  EXPECT_TRUE(m_host->Lines().empty());

  m_kranio->failStart = true;
  EXPECT_EQ(MoxStartKranioWithPat("1001"), 0);
  EXPECT_EQ(m_host->Lines(), std::vector<std::string>{"HaltE|Fehler beim Programmstart|Fehler beim Aufruf von "
                                                      "Mox-Kranio:\nC:\\Program Files\\Kranio\\Kranio.exe"});
}

// A stale diag1 from an earlier run is planted first; the callback checks that the file was
// rewritten without it. The callback then writes diag1 in quotes, a 300-character diag2 and diag4
// with no diag3. Reading stops at the missing diag3, strips the quotes and cuts diag2 to 255
// characters. Results are appended after "kept". Version 5.2 still reads the lines but shows the
// HaltI notice.
TEST_F(KranioTest, DiagnosesAreReadUpToTheFirstMissingLineAfterTheNoticeBefore54) {
  AddPatient();
  Install("5.2", "no");
  // An earlier run's answer must not come back: the file is made afresh.
  testkit::WriteFileBytes(Native(kParamFile), "[diag]\r\ndiag1=old\r\n");
  m_kranio->program = [] {
    EXPECT_EQ(compat::profile::ReadString(kParamFile, "diag", "diag1", "<none>"), "<none>");
    EXPECT_EQ(compat::profile::ReadString(kParamFile, "diag", "ReturnDiag"), "1");
    // As the profile functions read a line into 256 bytes: quotes off, cut at 255.
    (void)compat::profile::WriteString(kParamFile, "diag", "diag1", "\"Klasse II/1\"");
    (void)compat::profile::WriteString(kParamFile, "diag", "diag2", std::string(300, 'x'));
    (void)compat::profile::WriteString(kParamFile, "diag", "diag4", "never read");
  };
  std::vector<std::string> diagnoses{"kept"};
  EXPECT_EQ(MoxStartKranioWithPatDiag("1001", &diagnoses), 1);
  EXPECT_EQ(diagnoses, (std::vector<std::string>{"kept", "Klasse II/1", std::string(255, 'x')}));
  EXPECT_EQ(m_host->Lines(),
            std::vector<std::string>{"HaltI|Funktion nicht verfügbar|Die Übernahme klinischer Kommentare ist erst ab "
                                     "Mox-Kranio Version 5.4 verfügbar."_ansi});

  // From 5.4 on no notice; without diagnoses requested no "diag" section.
  Install("5.4", "no");
  m_host->Boxes().Clear();
  // Without diagnoses requested the file has no [diag] section, and with no active client there is
  // no [praxis1] either.
  m_kranio->program = [] {
    EXPECT_EQ(compat::profile::SectionNames(kParamFile),
              (std::vector<std::string>{"patient", "praxis", "doctor"}));
  };
  EXPECT_EQ(MoxStartKranioWithPat("1001"), 1);
  EXPECT_TRUE(m_host->Lines().empty());
}

}  // namespace
