// The smaller side-program exports: virus scanner, DAISY and the fee
// commentary, demos, telemedicine, information pages, KS path, MV.
#include <gtest/gtest.h>

#include <filesystem>

#include "compat/CommandLine.h"
#include "host/HostServices.h"
#include "host/Workstation.h"
#include "launch/Daisy.h"
#include "launch/LaunchRoot.h"
#include "moxfremd/SidePrograms.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

constexpr const char* kRow7 = "SOFTWARE\\McAfee\\VirusScan";
constexpr const char* kRow10 = "SOFTWARE\\Network Associates\\TVD\\VirusScan\\AVConsol\\General";
constexpr const char* kRow18 = "SOFTWARE\\McAfee\\DesktopProtection";

class SideProgramsTest : public launchtest::LaunchRoot {
 protected:
  void SetUp() override {
    LaunchRoot::SetUp();
    // Windows XP: the scanner runs without the elevation detour, whoever runs the tests.
    Put(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "5.1");
    launch::ForgetUseAsgard();
  }
  void TearDown() override {
    launch::ForgetUseAsgard();
    LaunchRoot::TearDown();
  }
};

TEST_F(SideProgramsTest, VirusScannerResultsFollowTheLookUp) {
  const std::string noScanner = "HaltI|Virenscanner nicht installiert...|Der Virenscanner ist nicht installiert!\n"
                                "Die Virensuche kann nicht gestartet werden!";
  EXPECT_FALSE(VirentestVorhanden());
  EXPECT_EQ(RunVirentest("C:\\"), 11);
  EXPECT_EQ(m_host->Lines().back(), noScanner);

  Put(compat::HKEY_LOCAL_MACHINE, kRow7, "Scan32EXE", "C:\\Scan\\alt.exe");  // its file is missing
  EXPECT_EQ(RunVirentest("C:\\"), 11) << "a row other than 18 counts only with its file";

  Put(compat::HKEY_LOCAL_MACHINE, kRow18, "szInstallDir", "C:\\Scan\\");
  EXPECT_FALSE(VirentestVorhanden());
  EXPECT_EQ(RunVirentest("C:\\"), 12) << "row 18 counts as soon as it has a value";
  EXPECT_EQ(m_host->Lines().back(), "HaltE|Virenscanner-Programm fehlt...|Der Virenscanner wurde nicht gefunden!\n"
                                    "Die Virensuche kann nicht gestartet werden!");
  EXPECT_TRUE(m_launcher->starts.empty());

  Touch("C:\\Scan\\scan32.exe");
  ASSERT_TRUE(VirentestVorhanden());
  EXPECT_EQ(RunVirentest("C:\\Daten 1\\x\" /Delete"), 0);
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts.back().commandLine),
            (std::vector<std::string>{"C:\\Scan\\scan32.exe", "C:\\Daten 1\\x\" /Delete", "/AutoScan", "/All",
                                      "/NoSplash", "/NoBreak", "/AutoExit"}));
  m_launcher->exitCode = 3;
  EXPECT_EQ(RunVirentest("C:\\"), 13);
  m_launcher->failStart = true;
  EXPECT_EQ(RunVirentest("C:\\"), 13);
  EXPECT_EQ(m_host->Lines().back(), "HaltE|Mox|Fehler beim Ausführen des Virenscanners!"_ansi);

  m_launcher->failStart = false;
  Put(compat::HKEY_LOCAL_MACHINE, kRow10, "szScannerExe", "C:\\Scan\\first.exe");
  Touch("C:\\Scan\\first.exe");
  m_launcher->exitCode = 0;
  EXPECT_EQ(RunVirentest("C:\\"), 0);
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts.back().commandLine)[0], "C:\\Scan\\first.exe");
}

TEST_F(SideProgramsTest, TelemedRunsOnlyWhenAskedAndAllowed) {
  EXPECT_EQ(RunTelemed(1), 0);
  EXPECT_TRUE(m_host->Lines().empty()) << "silently";
  EXPECT_EQ(RunTelemed(0), 1);
  EXPECT_EQ(m_host->Texts().back(), "telemed ist nicht installiert!");
  Put(compat::HKEY_CURRENT_USER, "SOFTWARE\\telemed\\telemed\\General", "InstallPath", "C:\\telemed");
  Touch("C:\\telemed\\telemed.exe");
  EXPECT_EQ(RunTelemed(0), 0);
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts.back().commandLine)[0], "C:\\telemed\\telemed.exe");
  ASSERT_TRUE(SetMoxMachineParameter("OnlineAllowed", "0"));
  EXPECT_EQ(RunTelemed(0), 0);
  EXPECT_EQ(m_launcher->starts.size(), 1u) << "not started when online functions are off";
}

TEST_F(SideProgramsTest, NoticePagesComeFromTheProductFolder) {
  std::string page, image;
  EXPECT_FALSE(GetLstWerbeData(3, page, image));
  EXPECT_EQ(page, "C:\\Mox\\HTML\\hinweise\\Produkt\\CHX\\Mox\\hinweis3.htm");
  EXPECT_EQ(image, "C:\\Mox\\HTML\\hinweise\\Produkt\\CHX\\Mox\\hinweis3.bmp");
  Touch("C:\\Mox\\HTML\\hinweise\\Produkt\\Sensodyne\\Mox\\hinweis2.htm");
  EXPECT_FALSE(GetLstWerbeData(2, page, image)) << "the picture is missing";
  Touch("C:\\Mox\\HTML\\hinweise\\Produkt\\Sensodyne\\Mox\\hinweis2.bmp");
  EXPECT_TRUE(GetLstWerbeData(2, page, image));
  EXPECT_EQ(page, "C:\\Mox\\HTML\\hinweise\\Produkt\\Sensodyne\\Mox\\hinweis2.htm");
}

TEST_F(SideProgramsTest, UseAsgardReadsItsParameterOnce) {
  Param("wstasgd001", "1");
  EXPECT_TRUE(UseAsgard());
  Param("wstasgd001", "0");
  EXPECT_TRUE(UseAsgard()) << "cached until the process ends";
  launch::ForgetUseAsgard();
  EXPECT_FALSE(UseAsgard());
}

TEST_F(SideProgramsTest, HozWithTheCommentaryOpensThePlayerOrTheOnlinePage) {
  EXPECT_FALSE(HasDaisyHOZ());
  Param("wstasgd001", "1");
  launch::ForgetUseAsgard();
  ASSERT_TRUE(HasDaisyHOZ());
  ASSERT_TRUE(RunDaisy("", GebOrdnung::Goz12, "2040 x", true));
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].file,
            "https://kommentar.asgard-verlag.de/asgard/asgard-bema-xopp/start.xav?start=goz12_2040x");
  Put(compat::HKEY_LOCAL_MACHINE,
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Asgard-Verlag_DER Kommentar zu BEMA und GOZ_dn",
      "InstallLocation", "C:\\Asgard");
  ASSERT_TRUE(RunDaisy("", GebOrdnung::Bema, "01", true));
  EXPECT_EQ(m_shell->calls[1].file, "C:\\Asgard\\bin\\xaverplayer.exe");
  EXPECT_EQ(m_shell->calls[1].parameters, "-mid bema_01");
}

class DaisyTest : public SideProgramsTest {
 protected:
  void Install(const std::string& version) {
    testkit::WriteFileBytes(Native("C:\\Windows\\Daisy.INI"),
                            "[Daisy]\r\nDaisy=C:\\Daisy\\daisy.exe\r\nVersion=" + version + "\r\n");
  }
  void Answers(const std::string& json) {
    m_launcher->program = [this, json](const compat::ProcessStart& s) {
      m_folder = s.currentDirectory;
      for (const char* f : {"begruendung.json", "analogie.json"}) testkit::WriteFileBytes(Native(s.currentDirectory + f), json);
    };
  }
  std::string m_folder;
};

TEST_F(DaisyTest, ReasoningAndCalculatorReadTheJsonAnswer) {
  Install("5.2");
  Answers(R"({"text": "Gr\u00f6\u00dfere Versorgung", "gebuehrenordnung": "GOZ", "analogziffer": "2197a",
              "punkte": 120, "honorar_einfach": 6.75, "faktor": "2,3", "honorar": 15.52})");
  std::string text;
  ASSERT_TRUE(DaisyBegruendung(text));
  EXPECT_EQ(text, "Größere Versorgung"_ansi);
  EXPECT_EQ(Args(), (std::vector<std::string>{"_bg", "caller=moxpro"}));
  SDaisyAnalogie a;
  ASSERT_TRUE(DaisyAnalogierechner(a));
  EXPECT_EQ(Args(1), (std::vector<std::string>{"?link=/analogie/rechner", "caller=moxpro"}));
  EXPECT_EQ(a.analogziffer + "|" + a.punkte + "|" + a.honorar_einfach + "|" + a.faktor, "2197a|120|6.75|2,3");
  EXPECT_TRUE(m_host->Lines().empty());
}

TEST_F(DaisyTest, MessagesForOnlineOldMissingAndBadAnswers) {
  struct Row {
    const char* why;
    std::string version, answer;
    bool calculator;
    std::string text;
  } rows[] = {
      {"online variant", "online", "{}", false, "Funktioniert nicht mit der DAISY-Onlinevariante!"},
      {"old version", "3.1", "{}", true, "Veraltete DAISY-Version!"},
      {"not JSON", "5", "text=x", false, "Fehler beim Lesen der Leistungsdaten!"},
      {"no answer", "5", "", true, "Fehler beim Lesen der Leistungsdaten!"},
  };
  for (const auto& r : rows) {
    Install(r.version);
    if (r.answer.empty()) m_launcher->program = nullptr;
    else Answers(r.answer);
    std::string text;
    SDaisyAnalogie a;
    EXPECT_FALSE(r.calculator ? DaisyAnalogierechner(a) : DaisyBegruendung(text)) << r.why;
    EXPECT_EQ(m_host->Texts().back(), r.text) << r.why;
  }
  m_launcher->failStart = true;
  Install("5");
  std::string text;
  EXPECT_FALSE(DaisyBegruendung(text));
  EXPECT_EQ(m_host->Texts().back(), "Fehler beim Starten von DAISY!");
}

// An answer is a flat object: a file larger or deeper than any answer is
// refused before it is parsed (a parser's tree of 10 MiB of "[" takes most of
// a gigabyte), with the message of an unreadable answer.
TEST_F(DaisyTest, AnswersLargerOrDeeperThanAnyAnswerAreRefusedUnread) {
  auto nested = [](int arrays) {
    return R"({"text": "tief", "x": )" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  // `{"text": "` and `"}` around the text: 12 bytes.
  auto sized = [](size_t bytes) { return R"({"text": ")" + std::string(bytes - 12, 'a') + R"("})"; };
  struct Row {
    const char* why;
    std::string answer;
    size_t textSize;  // of the text read; 0: refused
  } rows[] = {
      {"eight levels", nested(7), 4},
      {"nine levels", nested(8), 0},
      {"1 MiB", sized(1u << 20), (1u << 20) - 12},
      {"1 MiB and a byte", sized((1u << 20) + 1), 0},
  };
  Install("5");
  for (const auto& r : rows) {
    Answers(r.answer);
    m_host->Boxes().Clear();
    std::string text = "vorher";
    EXPECT_EQ(DaisyBegruendung(text), r.textSize > 0) << r.why;
    if (r.textSize > 0) EXPECT_EQ(text.size(), r.textSize) << r.why;
    else EXPECT_EQ(text, "vorher") << r.why;
    EXPECT_EQ(m_host->Texts(), r.textSize > 0 ? std::vector<std::string>{}
                                              : std::vector<std::string>{"Fehler beim Lesen der Leistungsdaten!"})
        << r.why;
  }
}

// Nobody may be there to close DAISY: the host's wait limit (--timeout) ends
// the wait, and an answer written meanwhile is not taken for one.
TEST_F(DaisyTest, TheHostsWaitLimitEndsTheWaitForDaisy) {
  Install("5");
  Answers(R"({"text": "zu früh gelesen"})");
  m_launcher->neverEnds = true;
  host::CurrentHost().waitLimit = std::chrono::seconds(3);
  std::string text = "vorher";
  EXPECT_FALSE(DaisyBegruendung(text));
  EXPECT_EQ(m_launcher->waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(3)}));
  EXPECT_EQ(text, "vorher");
  EXPECT_EQ(m_host->Texts(), std::vector<std::string>{"DAISY hat innerhalb der Wartezeit nicht geantwortet!"});
  // Someone at the screen closes DAISY when done: no limit of our own.
  host::CurrentHost().waitLimit = {};
  EXPECT_FALSE(DaisyBegruendung(text));
  EXPECT_EQ(m_launcher->waits.back(), compat::kWaitInfinite);
}

TEST_F(DaisyTest, AnOldAnswerIsDeletedBeforeTheStart) {
  Install("5");
  testkit::WriteFileBytes(Native("C:\\Mox\\Temp\\Daisy\\begruendung.json"), R"({"text": "alt"})");
  std::string text;
  EXPECT_FALSE(DaisyBegruendung(text)) << "the program wrote nothing";
  EXPECT_EQ(text, "");
}

TEST_F(DaisyTest, RunDaisyPassesTheLinkAsOneArgument) {
  EXPECT_FALSE(RunDaisy("x", GebOrdnung::Bema, "", false));
  EXPECT_EQ(m_host->Lines().size(), 1u);
  Install("5");
  ASSERT_TRUE(RunDaisy("?link=/a b&c", GebOrdnung::Bema, "", false));
  EXPECT_EQ(Args(), (std::vector<std::string>{"?link=/a b&c"}));
  ASSERT_TRUE(RunDaisy(":2197 x", GebOrdnung::Bema, "", false));
  EXPECT_EQ(Args(1), (std::vector<std::string>{"_bg", "2197 x", "/G"}));
}

TEST_F(SideProgramsTest, DemosByKind) {
  EXPECT_TRUE(RunPPTDemo("Zahn.EXE"));
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts[0].commandLine),
            (std::vector<std::string>{"C:\\Mox\\PPTDemos\\Zahn.EXE"}));
  EXPECT_TRUE(RunPPTDemo("Implantat 2.pps"));
  EXPECT_EQ(compat::CommandLineToArgv(m_launcher->starts[1].commandLine),
            (std::vector<std::string>{"C:\\Mox\\PPTDemos\\ppview32.exe", "C:\\Mox\\PPTDemos\\Implantat 2.pps"}));
  EXPECT_TRUE(RunPPTDemo("Info.pdf"));
  EXPECT_EQ(m_shell->calls.at(0).file, "C:\\Mox\\PPTDemos\\Info.pdf");
  EXPECT_FALSE(RunPPTDemo("..\\..\\Windows\\x.exe"));
  EXPECT_EQ(m_launcher->starts.size(), 2u);
  EXPECT_FALSE(RunMediservDemo());
  EXPECT_EQ(m_host->Texts().back(), "Mediserv-Demo nicht installiert!");
  EXPECT_FALSE(ShowInfoseiten());
  Touch("C:\\Mox\\HTML\\infoseiten.htm");
  EXPECT_TRUE(ShowInfoseiten());
  EXPECT_EQ(m_shell->calls.back().file, "C:\\Mox\\HTML\\infoseiten.htm");
}

TEST_F(SideProgramsTest, KsPathTakesTheFirstExistingFolder) {
  std::string path = "old";
  EXPECT_FALSE(GetKSZahnarztverlagPath(path));
  EXPECT_EQ(path, "");
  std::filesystem::create_directories(Native("C:\\Programme\\KS-Zahnarztverlag"));
  ASSERT_TRUE(GetKSZahnarztverlagPath(path));
  EXPECT_EQ(path, "C:\\Programme\\KS-Zahnarztverlag\\");
  std::filesystem::create_directories(Native("C:\\KS machine"));
  Put(compat::HKEY_LOCAL_MACHINE,
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components\\"
      "6BEA16D098850994AADC36382B376CE1",
      "758E1E8968EE4E34CA19F9980551B903", "C:\\KS machine\\");
  ASSERT_TRUE(GetKSZahnarztverlagPath(path));
  EXPECT_EQ(path, "C:\\KS machine\\");
  ASSERT_TRUE(SetMoxMachineParameter("KSPath", "C:\\missing"));
  ASSERT_TRUE(GetKSZahnarztverlagPath(path));
  EXPECT_EQ(path, "C:\\KS machine\\") << "a parameter naming no folder is passed over";
}

TEST_F(SideProgramsTest, MvStartsInItsFolderElseShowsItsPage) {
  Touch("C:\\Mox\\HTML\\Software\\Zuvorov\\MatV.htm");
  EXPECT_FALSE(RunMV());
  EXPECT_EQ(m_shell->calls.at(0).file, "C:\\Mox\\HTML\\Software\\Zuvorov\\MatV.htm");
  Put(compat::HKEY_LOCAL_MACHINE, "Software\\Keltowerk\\MV\\MVCLI", "AppBasePath", "C:\\MV");
  EXPECT_TRUE(RunMV());
  EXPECT_EQ(m_launcher->starts.at(0).commandLine, "\"C:\\MV\\exe\\mvmen.exe\"");
  EXPECT_EQ(m_launcher->starts.at(0).currentDirectory, "C:\\MV\\exe");
}

}  // namespace
