// Shell "open" through the root's file associations, on a recording launcher
// and a recording desktop opener.
#include "compat/ShellAssociation.h"

#include <gtest/gtest.h>

#include "compat/CommandLine.h"
#include "compat/PathMap.h"
#include "support/CodePage.h"
#include "testkit/FakeProcesses.h"
#include "testkit/TestRoot.h"

namespace {

// The association shell is built over a fake launcher that records each started command line and a
// fake desktop opener that records its calls. Open runs the "open" verb and splits the recorded
// command line back into arguments. The tests compare those arguments, not the quoting.
class ShellAssociationTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    TestRoot::SetUp();
    m_shell = compat::MakeAssociationShell(m_launcher, m_desktop);
  }
  // Opens `target`; the arguments of the started program, or the error.
  support::Result<std::vector<std::string>> Open(const std::string& target, const std::string& parameters = "") {
    auto process = m_shell->Execute("open", target, parameters, "");
    if (!process) return process.error();
    // Each Open must start exactly one program, so tests with several cases clear started between
    // them.
    EXPECT_EQ(m_launcher->started.size(), 1u);
    return compat::CommandLineToArgv(m_launcher->started.back().commandLine);
  }

  std::shared_ptr<testkit::FakeProcessLauncher> m_launcher = std::make_shared<testkit::FakeProcessLauncher>();
  std::shared_ptr<testkit::FakeShellOpener> m_desktop = std::make_shared<testkit::FakeShellOpener>();
  std::shared_ptr<compat::IShellOpener> m_shell;
};

// .pdf finds its command through the ProgID Mox.Doc. .txt uses a command registered on the
// extension itself. The extension and the scheme match in any case, and ? and & in the address
// stay inside one argument. When an association matches, the desktop opener is never called.
TEST_F(ShellAssociationTest, FileTypesAndSchemesFindTheirProgram) {
  ASSERT_TRUE(compat::RegisterOpenCommand("Mox.Doc", "\"C:\\Prog\\viewer.exe\" /v \"%1\""));
  ASSERT_TRUE(compat::RegisterFileType(".pdf", "Mox.Doc"));
  ASSERT_TRUE(compat::RegisterOpenCommand(".txt", "C:\\Prog\\edit.exe %1"));  // no ProgID: the extension's own command
  ASSERT_TRUE(compat::RegisterOpenCommand("http", "C:\\Prog\\browser.exe -url %1"));
  struct Case {
    std::string target;
    std::vector<std::string> argv;
  } cases[] = {
      {"C:\\Mox\\Befund 1.pdf", {"C:\\Prog\\viewer.exe", "/v", "C:\\Mox\\Befund 1.pdf"}},
      {"C:\\Mox\\BEFUND.PDF", {"C:\\Prog\\viewer.exe", "/v", "C:\\Mox\\BEFUND.PDF"}},
      {"C:\\Mox\\a b.txt", {"C:\\Prog\\edit.exe", "C:\\Mox\\a b.txt"}},  // unquoted %1 still one argument
      {"HTTP://X.DE/a?b=1&c=2", {"C:\\Prog\\browser.exe", "-url", "HTTP://X.DE/a?b=1&c=2"}},
  };
  for (const auto& c : cases) {
    m_launcher->started.clear();
    auto argv = Open(c.target);
    ASSERT_TRUE(argv.ok()) << c.target << ": " << argv.error().message;
    EXPECT_EQ(*argv, c.argv) << c.target;
  }
  EXPECT_TRUE(m_desktop->calls.empty());
}

TEST_F(ShellAssociationTest, PlaceholdersAndTargetsStayOneArgument) {
  // %* expands to the parameters as separate arguments, and %% becomes a single %. %2 has nothing
  // to stand for and disappears. With no %1 the target is appended last and stays one argument
  // despite its space and leading dash.
  ASSERT_TRUE(compat::RegisterOpenCommand(".rtf", "C:\\Prog\\w.exe /p %* 100%% %2"));  // no %1: appended
  auto argv = Open("C:\\Mox\\x y\\Brief -evil.rtf", "/a /b");
  ASSERT_TRUE(argv.ok());
  EXPECT_EQ(*argv, (std::vector<std::string>{"C:\\Prog\\w.exe", "/p", "/a", "/b", "100%", "C:\\Mox\\x y\\Brief -evil.rtf"}));

  m_launcher->started.clear();
  // A target that contains a double quote is refused with InvalidArgument before anything is
  // started.
  auto quoted = Open("C:\\Mox\\a\" /evil \".rtf");
  ASSERT_FALSE(quoted.ok());
  EXPECT_EQ(quoted.error().code, support::Errc::InvalidArgument);
  EXPECT_TRUE(m_launcher->started.empty());
}

// Wherever the command puts "%1" (alone, quoted, inside a larger token, as the
// program), the target ends up whole inside the one argument it stands in.
TEST_F(ShellAssociationTest, TargetStaysInItsArgumentInEveryFormOfCommand) {
  const std::string prog = "C:\\Prog\\w.exe";
  const struct {
    std::string command;
    std::vector<std::string> argv;  // "{}" stands for the target
  } rows[] = {
      {prog + " \"--file=%1\"", {prog, "--file={}"}},
      {prog + " --file=%1", {prog, "--file={}"}},
      {prog + " \"--file=%1\" -x", {prog, "--file={}", "-x"}},
      {prog + " \"a %1 b\"", {prog, "a {} b"}},
      {prog + " --dir=C:\\%1", {prog, "--dir=C:\\{}"}},
      {prog + " %1.bak", {prog, "{}.bak"}},
      {prog + " \"%1\"", {prog, "{}"}},
      {prog + " /a:\"%1\" /b:%L", {prog, "/a:{}", "/b:{}"}},
      {"\"%1\" /s", {"{}", "/s"}},
      {"%1 /s", {"{}", "/s"}},
  };
  // The file name that once became three arguments, and an address ending in
  // a backslash, which would escape a closing quote after it.
  for (const std::string target : {"C:\\Mox\\Brief an --print-to=X.rtf", "mox:a b\\"}) {
    for (const auto& row : rows) {
      // Both the .rtf extension and the mox scheme get the same command, so each row is tried with
      // a file name and with an address. %L is filled like %1.
      ASSERT_TRUE(compat::RegisterOpenCommand(".rtf", row.command));
      ASSERT_TRUE(compat::RegisterOpenCommand("mox", row.command));
      std::vector<std::string> expected;
      for (std::string arg : row.argv) {
        // Only the first "{}" in an argument is replaced. Each row uses it at most once per
        // argument.
        if (auto at = arg.find("{}"); at != std::string::npos) arg.replace(at, 2, target);
        expected.push_back(arg);
      }
      m_launcher->started.clear();
      auto argv = Open(target);
      ASSERT_TRUE(argv.ok()) << row.command << ": " << argv.error().message;
      EXPECT_EQ(*argv, expected) << row.command << " with " << target;
    }
  }
}

// A command whose program is a native path gets the target mapped through MapPath and converted
// from UTF-8 to the ANSI code page, not the Windows spelling.
TEST_F(ShellAssociationTest, NativeProgramGetsTheNativePath) {
  ASSERT_TRUE(compat::RegisterOpenCommand(".rtf", "/usr/bin/viewer \"%1\""));
  auto argv = Open("C:\\Mox\\Temp\\b.rtf");
  ASSERT_TRUE(argv.ok());
  ASSERT_EQ(argv->size(), 2u);
  EXPECT_EQ((*argv)[1], support::Utf8ToAnsi(compat::MapPath("C:\\Mox\\Temp\\b.rtf").string()));
}

// With no association, the desktop opener gets the Windows path unchanged. When the opener reports
// Unsupported, the shell answers NotFound with "no program is associated" instead. That holds for
// a file with an extension, one without, and an unknown scheme, and nothing is launched.
TEST_F(ShellAssociationTest, WithoutAssociationTheDesktopDecidesOrItFailsAtOnce) {
  auto viaDesktop = m_shell->Execute("open", "C:\\Mox\\x.odt", "", "");
  EXPECT_TRUE(viaDesktop.ok());
  ASSERT_EQ(m_desktop->calls.size(), 1u);
  EXPECT_EQ(m_desktop->calls[0].file, "C:\\Mox\\x.odt");

  // No desktop opener either: a clear failure, nothing started.
  struct NoDesktop : compat::IShellOpener {
    support::Result<std::shared_ptr<compat::IProcess>> Execute(const std::string&, const std::string&,
                                                               const std::string&, const std::string&) override {
      return support::MakeError(support::Errc::Unsupported, "no desktop opener (xdg-open) on this machine");
    }
  };
  auto bare = compat::MakeAssociationShell(m_launcher, std::make_shared<NoDesktop>());
  for (const char* target : {"C:\\Mox\\x.odt", "C:\\Mox\\ohne", "gopher://x"}) {
    auto failed = bare->Execute("open", target, "", "");
    ASSERT_FALSE(failed.ok()) << target;
    EXPECT_EQ(failed.error().code, support::Errc::NotFound);
    EXPECT_NE(failed.error().message.find("no program is associated"), std::string::npos);
  }
  EXPECT_TRUE(m_launcher->started.empty());
}

// A verb other than "open" skips the associations even when one matches (.exe is registered). It
// goes to the desktop opener with the verb kept as given.
TEST_F(ShellAssociationTest, OtherVerbsGoToTheDesktopUnchanged) {
  ASSERT_TRUE(compat::RegisterOpenCommand(".exe", "C:\\never.exe %1"));
  ASSERT_TRUE(m_shell->Execute("runas", "C:\\Prog\\setup.exe", "/s", "C:\\").ok());
  ASSERT_EQ(m_desktop->calls.size(), 1u);
  EXPECT_EQ(m_desktop->calls[0].verb, "runas");
  EXPECT_TRUE(m_launcher->started.empty());
}

}  // namespace
