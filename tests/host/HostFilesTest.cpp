#include <gtest/gtest.h>

#include <filesystem>

#include "compat/LastError.h"
#include "host/KtFiles.h"
#include "host/MoxStrings.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "support/CodePage.h"
#include "testkit/TestRoot.h"

using namespace support::literals;
namespace fs = std::filesystem;

class HostFilesTest : public testkit::TestRoot {};

TEST_F(HostFilesTest, SaveTextFileReplacesAtOnceAndReportsMissingFolder) {
  fs::create_directories(Native("C:\\Mox\\Temp"));
  ASSERT_TRUE(SaveTextFile("C:\\Mox\\Temp\\a.txt", "alt"));
  ASSERT_TRUE(SaveTextFile("C:\\Mox\\Temp\\a.txt", "neu\r\n\xE4"));
  EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\Mox\\Temp\\a.txt")), "neu\r\n\xE4");
  EXPECT_TRUE(FileExists("c:\\mox\\temp\\A.TXT"));
  EXPECT_FALSE(FileExists("C:\\Mox\\Temp"));
  EXPECT_TRUE(DirExists("C:\\Mox\\Temp\\"));
  EXPECT_EQ(fs::directory_iterator(Native("C:\\Mox\\Temp")) == fs::directory_iterator(), false);
  EXPECT_EQ(std::distance(fs::directory_iterator(Native("C:\\Mox\\Temp")), fs::directory_iterator()), 1);  // no leftovers

  EXPECT_FALSE(SaveTextFile("C:\\Fehlt\\b.txt", "x"));
  EXPECT_EQ(compat::GetLastError(), compat::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetLastErrorString(), "Das System kann den angegebenen Pfad nicht finden.");
  EXPECT_EQ(GetLastErrorString(99999), "Fehler Nr. 99999");
}

TEST_F(HostFilesTest, TemporaryFilesAndFoldersAreUniqueAndScopeBound) {
  fs::create_directories(Native("C:\\Mox\\Temp"));
  std::string a = GetTempFilePath("", "ebz");
  std::string b = GetTempFilePath("C:\\Mox\\Temp", "ebz");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("C:\\Mox\\Temp\\ebz", 0), 0u);
  EXPECT_TRUE(FileExists(a));
  EXPECT_EQ(GetTempFilePath("C:\\Fehlt", "x"), "");

  std::string file, dir;
  {
    CTmpFile tmp("vd");
    CTmpDir tmpDir("gd");
    ASSERT_TRUE(tmp.IsValid() && tmpDir.IsValid());
    file = tmp.GetPath();
    dir = tmpDir.GetPath();
    ASSERT_TRUE(SaveTextFile(dir + "inner.txt", "x"));
    EXPECT_EQ(dir.back(), '\\');
  }
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(DirExists(dir));
  std::string kept;
  {
    CTmpFile tmp;
    tmp.Keep();
    kept = tmp.GetPath();
  }
  EXPECT_TRUE(FileExists(kept));
}

TEST(CPath, Operations) {
  CPath p("C:/Mox/Data/brief.rtf");
  EXPECT_EQ(p.Get(), "C:\\Mox\\Data\\brief.rtf");
  EXPECT_EQ(p.GetFileName(), "brief.rtf");
  EXPECT_EQ(p.GetFileTitle(), "brief");
  EXPECT_EQ(p.GetExtension(), ".rtf");
  EXPECT_EQ(p.GetFolder(), "C:\\Mox\\Data\\");
  EXPECT_EQ(CPath(p).RenameExtension("pdf").Get(), "C:\\Mox\\Data\\brief.pdf");
  EXPECT_EQ(CPath(p).RemoveFileSpec().Get(), "C:\\Mox\\Data");
  EXPECT_EQ(CPath("C:\\").RemoveBackslash().Get(), "C:\\");
  EXPECT_EQ(CPath("C:\\a.b\\datei").GetExtension(), "");
  EXPECT_EQ(CPath("C:\\a").Append("\\b").Append("c.txt").Get(), "C:\\a\\b\\c.txt");
  EXPECT_TRUE(CPath("a\\b").IsRelative());
  EXPECT_FALSE(CPath("\\\\srv\\x").IsRelative());
  EXPECT_TRUE(CPath("\\\\srv\\x").IsUNC());
  EXPECT_FALSE(CPath("D:\\x").IsRelative());
}

TEST_F(HostFilesTest, WorkstationSettingsAndOnlineSwitch) {
  EXPECT_TRUE(IsOnlineAllowed(0));
  EXPECT_FALSE(GetWorkstation().empty());
  EXPECT_EQ(GetTerminalServer(), GetWorkstation());
  ASSERT_TRUE(SetMoxMachineParameter("Name", "PRAXIS-03").ok());
  ASSERT_TRUE(SetMoxMachineParameter("TerminalServer", "TS1").ok());
  ASSERT_TRUE(SetMoxMachineParameter("OnlineAllowed", "0").ok());
  EXPECT_EQ(GetWorkstation(), "PRAXIS-03");
  EXPECT_EQ(GetTerminalServer(), "TS1");
  EXPECT_FALSE(IsOnlineAllowed(0));
  EXPECT_EQ(GetMoxMachineParameter("Fehlt", "d"), "d");
}

TEST(MoxStrings, RegisteredTextsLoadAsAnsi) {
  static const host::MoxStringRegistrar s(64001, "-Demo nicht installiert! Größe");
  std::string text = "alt";
  EXPECT_TRUE(LoadMoxString(64001, text));
  EXPECT_EQ(text, "-Demo nicht installiert! Größe"_ansi);
  EXPECT_FALSE(LoadMoxString(64002, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(host::RegisterMoxString(64001, "anders"));
  EXPECT_EQ(LoadMoxString(64001), "-Demo nicht installiert! Größe"_ansi);
}

class TraceTest : public testkit::TestRoot {
 protected:
  void TearDown() override {
    SetKtTraceLevel(-1);
    testkit::TestRoot::TearDown();
  }
  std::string Log() { return testkit::ReadFileBytes(Native(GetMoxLogPath() + "moxfremd.log")); }
};

TEST_F(TraceTest, LevelsFromTheSettingAndEntryExitLines) {
  KtTrace(2, "EBZ", "/src/ebz/Send.cpp", 10, "nicht geschrieben");
  KtTrace(1, "EBZ", "/src/ebz/Send.cpp", 11, "Fehler %d\nzweite Zeile", 7);
  ASSERT_TRUE(SetMoxMachineParameter("TraceLevel", "3").ok());
  {
    CKtTraceScope scope("EBZ", "Send.cpp", 20, "CEplanAntrag::Send", "4711");
    scope.SetResult("true");
  }
  std::string log = Log();
  EXPECT_EQ(log.find("nicht geschrieben"), std::string::npos);
  EXPECT_NE(log.find(" L1 EBZ Send.cpp:11 Fehler 7 zweite Zeile\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" L3 EBZ Send.cpp:20 -> CEplanAntrag::Send(4711)\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" L3 EBZ Send.cpp:20 <- CEplanAntrag::Send(4711) = true\n"), std::string::npos) << log;

  SetKtTraceLevel(0);
  KtTrace(1, "EBZ", "x.cpp", 1, "aus");
  EXPECT_EQ(Log().find("aus"), std::string::npos);
}

TEST_F(TraceTest, SecretsNeverReachTheLog) {
  SetKtTraceLevel(3);
  KtTrace(1, "Cloud", "c.cpp", 1, "Login user=anna Password=Sup3r;pin: 1234 token \"a b c\" <Kennwort>geh eim</Kennwort> ok");
  KtTraceEnter("Cloud", "c.cpp", 2, "CKeltoConnect::Login", "apiKey=abc123, mandant=7");
  std::string log = Log();
  for (const char* secret : {"Sup3r", "1234", "a b c", "geh eim", "abc123"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_NE(log.find("user=anna Password=***;pin: *** token \"***\" <Kennwort>***</Kennwort> ok"), std::string::npos) << log;
  EXPECT_NE(log.find("apiKey=***, mandant=7"), std::string::npos) << log;
}

TEST(MaskSecrets, MasksEveryCommonFormOfASecret) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"password": "hunter2"})", R"({"password": "***"})"},
      {R"({"user":"anna","password":"hun\"ter2","n":1})", R"({"user":"anna","password":"***","n":1})"},
      {R"({"pin":1234})", R"({"pin":***})"},
      {R"({"secret": {"a": "x}", "b": [1, 2]}, "ok": true})", R"({"secret": ***, "ok": true})"},
      {R"({'token': 'abc'})", R"({'token': '***'})"},
      {"Kennwort 'x y'", "Kennwort '***'"},
      {"Kennwort \"x y\"", "Kennwort \"***\""},
      {"pass=x&user=y", "pass=***&user=y"},
      {"https://user:secret@host/path", "https://user:***@host/path"},
      {"ftp://anna:geh:eim@10.0.0.1:21/", "ftp://anna:***@10.0.0.1:21/"},
      {"Authorization: Bearer eyJhbGci.x-y", "Authorization: ***"},
      {"X-Api-Key: abc123", "X-Api-Key: ***"},
      {"<Passwort>a b</Passwort>", "<Passwort>***</Passwort>"},
      {"pwd=", "pwd="},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MaskSecrets(in), out) << in;
}

// Short words mean a secret only as a word of the name, so a ping's result,
// a mapping or a keyboard layout stay readable in the trace.
TEST(MaskSecrets, ShortSecretWordsCountOnlyAsWordsOfTheName) {
  const std::pair<std::string, std::string> cases[] = {
      {"ping: code=0", "ping: code=0"},
      {"ping=ok mapping=C:\\x keyboard=de author=anna", "ping=ok mapping=C:\\x keyboard=de author=anna"},
      {"PIN=1234 kimPin=1 SMCBPin: 2 pin_code=3 PIN1=4", "PIN=*** kimPin=*** SMCBPin: *** pin_code=*** PIN1=***"},
      {"key=a X-Api-Key: b privateKey=c keys=d", "key=*** X-Api-Key: *** privateKey=*** keys=***"},
      {"userPassword=a clientsecret=b accessToken=c pass=d auth=e", "userPassword=*** clientsecret=*** accessToken=*** pass=*** auth=***"},
      // the peers' own keys that run the PIN into one word
      {"superpin=1 kimpin=2 smcbpin=3", "superpin=*** kimpin=*** smcbpin=***"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MaskSecrets(in), out) << in;
  EXPECT_FALSE(LooksSecret("ping"));
  EXPECT_TRUE(LooksSecret("Schlüsselnummer"_ansi));
}

TEST(MaskSecrets, LeavesOrdinaryTextAlone) {
  EXPECT_EQ(MaskSecrets("Patient 4711: Datei C:\\a.xml (3 Seiten)"), "Patient 4711: Datei C:\\a.xml (3 Seiten)");
  EXPECT_EQ(MaskSecrets("Passwort fehlt"), "Passwort fehlt");
  EXPECT_EQ(MaskSecrets("PIN="), "PIN=");
  EXPECT_EQ(MaskSecrets("https://host/a?b=c"), "https://host/a?b=c");
  EXPECT_EQ(MaskSecrets("Mail an anna@example.org: 3 Dateien"), "Mail an anna@example.org: 3 Dateien");
}
