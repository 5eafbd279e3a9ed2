// Letters, opening files and URL commands end to end: the built CLI on an
// `init --demo` root, where the recording program opens documents and web
// addresses and writes each into its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "testkit/DemoRootCli.h"

namespace {

namespace fs = std::filesystem;
using testkit::CliResult;

class DocumentsCli : public testkit::DemoRootCli {
 protected:
  std::string OpenedLog() { return testkit::ReadFileBytes(Root() / "drive_c/Programme/MoxOeffnen/geoeffnet.log"); }
  // Addresses go to the recorder without waiting for it: the log once it
  // has `lines` lines, or as it is after 10 s.
  std::string OpenedLogOf(size_t lines) {
    for (int i = 0; i < 100; ++i) {
      std::string log = OpenedLog();
      if (static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= lines) return log;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return OpenedLog();
  }
  std::string Script(const std::string& text) {
    testkit::WriteFileBytes(Root() / "script.txt", text);
    return "--dialog '" + (Root() / "script.txt").string() + "' ";
  }
};

TEST_F(DocumentsCli, LetterIsFilledSavedAndOpened) {
  CliResult r = Cli("letter Vorsorge.rtf --out 'C:\\Mox\\Temp\\brief.rtf' '[NAME]=Anna Müller' "
                    "'[STRASSE]=Weg {1}\\2' '[ANREDE]=Liebe Frau Müller'");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "C:\\Mox\\Temp\\brief.rtf\n");
  EXPECT_EQ(OpenedLog(), "C:\\Mox\\Temp\\brief.rtf\n");
  std::string letter = testkit::ReadFileBytes(Native("C:\\Mox\\Temp\\brief.rtf"));
  EXPECT_NE(letter.find("Anna M\\'fcller\\par"), std::string::npos) << letter;
  EXPECT_NE(letter.find("Weg \\{1\\}\\\\2\\par"), std::string::npos) << letter;
  EXPECT_NE(letter.find("[ORT]"), std::string::npos);  // no value given: the placeholder stays

  CliResult temp = Cli("letter Vorsorge.rtf");
  ASSERT_EQ(temp.rc, 0) << temp.err;
  EXPECT_EQ(temp.out.rfind("C:\\Mox\\Temp\\mox", 0), 0u) << temp.out;

  CliResult missing = Cli("letter Fehlt.rtf '[NAME]=x'");
  EXPECT_EQ(missing.rc, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("cannot be read"), std::string::npos) << missing.err;
  EXPECT_EQ(Cli("letter Vorsorge.rtf NAME").rc, 2);
}

// The letter exports as the suite calls them: filled, saved, opened with
// wait; a template that is not there opens nothing.
TEST_F(DocumentsCli, LetterExportsThroughCall) {
  CliResult ex = Cli("call ShowRTFFileEx Vorsorge.rtf 'C:\\Mox\\Temp\\ex.rtf' '[NAME]=Anna Müller'");
  ASSERT_EQ(ex.rc, 0) << ex.err;
  EXPECT_EQ(ex.out, "true\n");
  EXPECT_NE(testkit::ReadFileBytes(Native("C:\\Mox\\Temp\\ex.rtf")).find("Anna M\\'fcller\\par"), std::string::npos);

  CliResult temp = Cli("call ShowRTFFile Vorsorge.rtf '[NAME]=Paul'");
  ASSERT_EQ(temp.rc, 0) << temp.err;
  EXPECT_EQ(temp.out, "true\n");
  const std::string log = OpenedLog();
  ASSERT_EQ(log.rfind("C:\\Mox\\Temp\\ex.rtf\nC:\\Mox\\Temp\\mox", 0), 0u) << log;
  const std::string made = log.substr(log.find('\n') + 1, log.rfind('\n') - log.find('\n') - 1);
  EXPECT_EQ(fs::path(made).extension(), ".rtf");
  EXPECT_NE(testkit::ReadFileBytes(Native(made)).find("Paul\\par"), std::string::npos);

  EXPECT_EQ(Cli("call ShowRTFFile Fehlt.rtf '[NAME]=x'").out, "false\n");
  EXPECT_EQ(OpenedLog(), log);  // nothing opened
  EXPECT_EQ(Cli("call ShowRTFFile Vorsorge.rtf NAME").rc, 2);
  EXPECT_EQ(Cli("call ShowRTFFileEx Vorsorge.rtf").rc, 2);
}

TEST_F(DocumentsCli, OpenByTypeAndFromTheDatabase) {
  testkit::WriteFileBytes(Native("C:\\Mox\\Temp\\notiz.txt"), "x");
  CliResult r = Cli("open 'C:\\Mox\\Temp\\notiz.txt'");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "true\n");

  CliResult db = Cli("open --db 'C:\\Mox\\Data\\rtfvorlagen\\Vorsorge.rtf'");
  ASSERT_EQ(db.rc, 0) << db.err;
  std::string log = OpenedLogOf(2);  // "open" does not wait: its line may come second
  EXPECT_NE(log.find("C:\\Mox\\Temp\\notiz.txt\n"), std::string::npos) << log;
  size_t at = log.find("C:\\Mox\\Temp\\dbt");
  ASSERT_NE(at, std::string::npos) << log;
  std::string copy = log.substr(at, log.find('\n', at) - at);
  EXPECT_EQ(fs::path(copy).extension(), ".rtf");
  EXPECT_FALSE(fs::exists(Native(copy)));  // removed after the viewer ended
}

TEST_F(DocumentsCli, WithoutAnyOpenerTheFailureIsClearAndImmediate) {
  // A PATH that holds only `timeout`: no desktop opener.
  fs::create_directories(Root() / "nopath");
  fs::create_symlink("/usr/bin/timeout", Root() / "nopath/timeout");
  std::string oldPath = getenv("PATH");
  setenv("PATH", (Root() / "nopath").c_str(), 1);
  CliResult r = Cli("open 'C:\\Mox\\Temp\\bild.xyz'");
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "false\n");
  EXPECT_FALSE(r.timedOut);
}

TEST_F(DocumentsCli, UrlParseAndShow) {
  testkit::WriteFileBytes(Native("C:\\Mox\\HTML\\seite.htm"),
                          "<title>Hilfe</title><a href='HTTP://hilfe.example.de/'>Web</a><a href='javascript:x()'>JS</a>"
                          "<a href='file:///etc/passwd'>Pw</a>");
  EXPECT_EQ(Cli("url parse seite.htm 'C:\\Mox\\HTML\\'").out, "file:///C:/Mox/HTML/seite.htm\n");
  EXPECT_EQ(Cli("url parse fehlt.htm ''").out, "\n");

  CliResult web = Cli("url show HTTP://X.DE/Termin");
  EXPECT_EQ(web.out, "true\n");
  CliResult page = Cli(Script("click Web\nclick JS\nclick Pw\n") + "url show file:///C:/Mox/HTML/seite.htm");
  EXPECT_EQ(page.out, "true\n") << page.err;
  EXPECT_EQ(page.err, "");
  EXPECT_EQ(OpenedLogOf(2), "HTTP://X.DE/Termin\nhttp://hilfe.example.de/\n");

  CliResult badClick = Cli(Script("click Nirgends\n") + "url show file:///C:/Mox/HTML/seite.htm");
  EXPECT_EQ(badClick.out, "false\n");
  EXPECT_NE(badClick.err.find("dialog script line 1"), std::string::npos) << badClick.err;
  EXPECT_EQ(Cli("url show file:///etc/shadow").out, "false\n");
}

}  // namespace
