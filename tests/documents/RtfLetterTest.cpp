// Letters from RTF templates and opening files, on a recording shell whose
// programs report what they found while they "ran".
#include <gtest/gtest.h>

#include <filesystem>

#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/Services.h"
#include "documents/OpenFile.h"
#include "documents/RtfLetter.h"
#include "host/HostServices.h"
#include "host/dbfiles/DBFiles.h"
#include "moxfremd/Documents.h"
#include "support/CodePage.h"
#include "testkit/PracticeDb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::Ansi;

// Builds a value map from the pairs in the order given. Later rows of FillsInTheMapsOrder depend
// on the entries being applied in that order.
CMapStringToString Values(std::initializer_list<std::pair<std::string, std::string>> entries) {
  CMapStringToString map;
  for (const auto& [k, v] : entries) map.SetAt(k, v);
  return map;
}

// Each placeholder is replaced everywhere in the text before the next one is handled. So a value
// can still be rewritten by a placeholder applied after it, but not by one applied before it. For
// example, in "<A>|<B>" with A="<B>!" the text becomes "<B>!|<B>", and then B gives "b!|b".
TEST(RtfLetterTest, FillsInTheMapsOrder) {
  struct Row {
    const char* text;
    CMapStringToString values;
    const char* out;
    const char* why;
  } rows[] = {
      {"<A> und <A>", Values({{"<A>", "x"}}), "x und x", "every occurrence"},
      {"<A>|<B>", Values({{"<A>", "<B>!"}, {"<B>", "b"}}), "b!|b", "a later placeholder inside a value is replaced again"},
      {"<B>|<A>", Values({{"<B>", "b"}, {"<A>", "<B>"}}), "b|<B>", "an earlier one is not"},
      {"<A><A>", Values({{"<A>", "(<A>)"}}), "(<A>)(<A>)", "a value holding its own placeholder: once, no loop"},
      {"abc", Values({{"", "x"}}), "abc", "an empty placeholder is skipped"},
      {"{\\b <A>}", Values({}), "{\\b <A>}", "no values: the template unchanged"},
  };
  // On a failure the row's why text is printed, which names the broken rule.
  for (const auto& row : rows) EXPECT_EQ(documents::FillTemplate(row.text, row.values), row.out) << row.why;
}

// Braces balance outside escapes, and no group closes before it opened.
bool ValidRtfGroups(const std::string& rtf) {
  // Counts the open groups. A brace written after a backslash is text, not a group.
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      // Skips the escaped character. In "\\\\{" the doubled backslash uses up both characters, so
      // the brace that follows still opens a group.
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth < 0) {
      return false;
    }
  }
  // A group that is never closed also fails.
  return depth == 0;
}

// ü becomes the hex escape of its code page byte. Braces get a backslash, and a backslash is
// doubled. CRLF becomes \line and a tab becomes \tab, each with a space after it. The control byte
// \x01 is dropped.
TEST(RtfLetterTest, ValuesAreWrittenAsRtfText) {
  EXPECT_EQ(documents::RtfText(Ansi("Müller {Weg} C:\\1\r\nZeile\t2\x01")),
            "M\\'fcller \\{Weg\\} C:\\\\1\\line Zeile\\tab 2");
  // The NAME value tries to close the template's group and open a bold one. Once escaped, it must
  // leave the groups balanced.
  const std::string letter = documents::FillTemplate("{\\rtf1\\ansi\\ansicpg1252 [NAME]\\par [ORT]}",
                                                     Values({{"[NAME]", "}{\\b Hack"}, {"[ORT]", Ansi("Köln ß")}}));
  EXPECT_TRUE(ValidRtfGroups(letter)) << letter;
  // Umlaut and ß in the value arrive as hex escapes, the same as ü above.
  EXPECT_NE(letter.find("K\\'f6ln \\'df"), std::string::npos) << letter;
}

// Names, including subfolders, are placed under the template folder. Empty names are refused, and
// so is ".." either alone or inside a path with either separator.
TEST(RtfLetterTest, TemplateNamesStayInTheTemplateFolder) {
  EXPECT_EQ(*documents::TemplatePath("Brief.rtf"), "C:\\Mox\\Data\\rtfvorlagen\\Brief.rtf");
  EXPECT_EQ(*documents::TemplatePath("Recall\\Brief.rtf"), "C:\\Mox\\Data\\rtfvorlagen\\Recall\\Brief.rtf");
  for (const char* bad : {"", "..\\secret.rtf", "a/../../b.rtf", ".."}) EXPECT_FALSE(documents::TemplatePath(bad).ok()) << bad;
}

// A shell that "starts" a viewer which, while it runs (Wait), notes whether
// the file it was given exists and how long it is waited for. It ends at
// once, or with `runsOn` never: a wait without limit for it would hang.
class ViewerShell : public compat::IShellOpener {
 public:
  // One record per Execute call, filled in later by the viewer's Wait.
  struct Opened {
    std::string file;
    bool existedWhileOpen = false;
    std::string content;
    std::vector<std::chrono::milliseconds> waits;
  };
  // The verb and the two other arguments are ignored. With fail set, the call returns NotFound
  // before recording anything, so opened stays unchanged.
  support::Result<std::shared_ptr<compat::IProcess>> Execute(const std::string& verb, const std::string& file,
                                                             const std::string&, const std::string&) override {
    if (fail) return support::MakeError(support::Errc::NotFound, "no program is associated");
    opened.emplace_back().file = file;
    // The viewer keeps an index rather than a reference, because a later emplace_back may move the
    // vector's elements.
    return std::shared_ptr<compat::IProcess>(std::make_shared<Viewer>(*this, opened.size() - 1));
  }
  std::vector<Opened> opened;
  // Makes Execute fail, as if no program were associated with the file.
  bool fail = false;
  // Makes every Wait behave as if the program were still running.
  bool runsOn = false;

 private:
  class Viewer : public compat::IProcess {
   public:
    Viewer(ViewerShell& shell, size_t index) : m_shell(shell), m_index(index) {}
    // The file is checked during Wait, the only moment the caller must still keep a temporary copy
    // in place. Each timeout asked for is recorded.
    bool Wait(std::chrono::milliseconds timeout) override {
      auto& o = m_shell.opened[m_index];
      fs::path native = compat::MapPath(o.file);
      o.existedWhileOpen = fs::exists(native);
      if (o.existedWhileOpen) o.content = testkit::ReadFileBytes(native);
      o.waits.push_back(timeout);
      // A program that ends reports success for any timeout.
      if (!m_shell.runsOn) return true;
      if (timeout == compat::kWaitInfinite) ADD_FAILURE() << "waits without limit for a program that never ends";
      // A running program reports a timeout for a finite wait. An infinite wait has already been
      // flagged as a failure; it returns true so the test cannot hang.
      return timeout == compat::kWaitInfinite;
    }
    std::optional<int> ExitCode() override { return 0; }
    int Id() const override { return 1; }

   private:
    // A plain reference: the shell must outlive every viewer, which LetterTest ensures by holding
    // the shell in a member.
    ViewerShell& m_shell;
    size_t m_index;
  };
};

class LetterTest : public testkit::PracticeDbRoot {
 protected:
  // Uses the practice database root's services but replaces the shell with the recording one.
  compat::Services MakeServices() override {
    auto s = PracticeDbRoot::MakeServices();
    s.shell = m_shell;
    return s;
  }
  void SetUp() override {
    PracticeDbRoot::SetUp();
    // Temporary letters and copies are written into this folder.
    fs::create_directories(Native("C:\\Mox\\Temp"));
  }
  // Shared between the services and the test, so the test can still inspect the calls after the
  // code under test used the shell.
  std::shared_ptr<ViewerShell> m_shell = std::make_shared<ViewerShell>();
};

TEST_F(LetterTest, ShowRTFFileExSavesTheLetterAndOpensItWithWait) {
  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\rtfvorlagen\\Brief.rtf", "{\\rtf1 Hallo [NAME]}"));
  // Outside the data path: the file itself is opened.
  ASSERT_TRUE(ShowRTFFileEx(nullptr, "Brief.rtf", Values({{"[NAME]", "Anna"}}), "C:\\Mox\\Temp\\b.rtf"));
  ASSERT_EQ(m_shell->opened.size(), 1u);
  EXPECT_EQ(m_shell->opened[0].file, "C:\\Mox\\Temp\\b.rtf");
  // The content was read during the wait, so it shows the filled letter as saved.
  EXPECT_EQ(m_shell->opened[0].content, "{\\rtf1 Hallo Anna}");

  // Under the data path the letter is stored there; the viewer gets a real
  // copy with the extension, removed once the viewer has ended.
  ASSERT_TRUE(ShowRTFFileEx(nullptr, "Brief.rtf", Values({}), "C:\\Mox\\Data\\Briefe\\b.rtf"));
  ASSERT_EQ(m_shell->opened.size(), 2u);
  const auto& copy = m_shell->opened[1];
  EXPECT_TRUE(copy.existedWhileOpen);
  // No values were given, so the placeholder is still in the copy.
  EXPECT_EQ(copy.content, "{\\rtf1 Hallo [NAME]}");
  EXPECT_EQ(fs::path(copy.file).extension(), ".rtf");
  // Once Wait has returned, the copy is gone, but the letter under the data path can still be
  // loaded.
  EXPECT_FALSE(fs::exists(compat::MapPath(copy.file)));
  std::string stored;
  EXPECT_TRUE(LoadTextFileDB("C:\\Mox\\Data\\Briefe\\b.rtf", stored));
}

TEST_F(LetterTest, TheViewerIsWaitedForUpToTheHostsWaitLimit) {
  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\rtfvorlagen\\Brief.rtf", "{\\rtf1 x}"));
  ASSERT_TRUE(ShowRTFFileEx(nullptr, "Brief.rtf", Values({}), "C:\\Mox\\Temp\\a.rtf"));
  // With no host limit set, the viewer is waited for once, with kWaitInfinite.
  EXPECT_EQ(m_shell->opened.back().waits, std::vector{compat::kWaitInfinite}) << "no limit set: as long as it runs";

  // A copy of the current host with a 2 s limit, installed through ScopedHost for the rest of this
  // test.
  host::HostServices limited = host::CurrentHost();
  limited.waitLimit = 2s;
  host::ScopedHost scope(limited);
  // The viewer now never ends, so the 2 s wait times out and ShowRTFFileEx returns false.
  m_shell->runsOn = true;
  EXPECT_FALSE(ShowRTFFileEx(nullptr, "Brief.rtf", Values({}), "C:\\Mox\\Data\\Briefe\\b.rtf"));
  const auto& copy = m_shell->opened.back();
  EXPECT_EQ(copy.waits, std::vector<std::chrono::milliseconds>{2s});
  EXPECT_TRUE(copy.existedWhileOpen);
  // The copy is removed even though the viewer is still running.
  EXPECT_FALSE(fs::exists(compat::MapPath(copy.file))) << "the copy goes when the wait ends";
  std::string stored;
  EXPECT_TRUE(LoadTextFileDB("C:\\Mox\\Data\\Briefe\\b.rtf", stored)) << "the letter stays";

  // Called on its own, the wait reports the Timeout code, not just false.
  auto open = documents::OpenWithWait("C:\\Mox\\Temp\\a.rtf");
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().code, support::Errc::Timeout) << open.error().message;
}

TEST_F(LetterTest, NoTemplateNoSaveOrNoProgramIsFalse) {
  // Both a missing template and a name outside the template folder fail before anything is written
  // or opened.
  EXPECT_FALSE(ShowRTFFileEx(nullptr, "Fehlt.rtf", Values({}), "C:\\Mox\\Temp\\x.rtf"));
  EXPECT_FALSE(ShowRTFFileEx(nullptr, "..\\rtfvorlagen2\\x.rtf", Values({}), "C:\\Mox\\Temp\\x.rtf"));
  EXPECT_TRUE(m_shell->opened.empty());
  EXPECT_FALSE(fs::exists(Native("C:\\Mox\\Temp\\x.rtf")));

  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\rtfvorlagen\\Brief.rtf", "{\\rtf1 x}"));
  // Saving fails for a target outside the data root, so the shell is never called.
  EXPECT_FALSE(ShowRTFFileEx(nullptr, "Brief.rtf", Values({}), "C:\\Mox\\Data\\..\\..\\x.rtf"));  // cannot be saved
  EXPECT_TRUE(m_shell->opened.empty());
  // A failed shell start also makes the call false.
  m_shell->fail = true;
  EXPECT_FALSE(ShowRTFFileEx(nullptr, "Brief.rtf", Values({}), "C:\\Mox\\Temp\\y.rtf"));
}

TEST_F(LetterTest, ShowRTFFileWritesATemporaryRtfAndLeavesNoTmp) {
  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\rtfvorlagen\\Brief.rtf", "{\\rtf1 [X]}"));
  ASSERT_TRUE(ShowRTFFile(nullptr, "Brief.rtf", Values({{"[X]", "1"}})));
  ASSERT_EQ(m_shell->opened.size(), 1u);
  const std::string& file = m_shell->opened[0].file;
  // With no output path, the letter goes to a new file under C:\Mox\Temp whose name starts with
  // mox and ends in .rtf.
  EXPECT_EQ(file.rfind("C:\\Mox\\Temp\\mox", 0), 0u) << file;
  EXPECT_EQ(fs::path(file).extension(), ".rtf");
  EXPECT_EQ(m_shell->opened[0].content, "{\\rtf1 1}");
  // The test also requires that no .tmp file is left in the Temp folder.
  for (const auto& entry : fs::directory_iterator(Native("C:\\Mox\\Temp\\")))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(LetterTest, OpenFileByTypeDBOpensACopyAndWaits) {
  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\Befunde\\b.pdf", "%PDF-1.4"));
  ASSERT_TRUE(OpenFileByTypeDB(nullptr, "C:\\Mox\\Data\\Befunde\\b.pdf", 1));
  ASSERT_EQ(m_shell->opened.size(), 1u);
  // The PDF under the data path is opened as a real copy that exists during the wait and is
  // removed afterwards.
  EXPECT_TRUE(m_shell->opened[0].existedWhileOpen);
  EXPECT_EQ(m_shell->opened[0].content, "%PDF-1.4");
  EXPECT_FALSE(fs::exists(compat::MapPath(m_shell->opened[0].file)));

  // A missing database file returns false without calling the shell.
  EXPECT_FALSE(OpenFileByTypeDB(nullptr, "C:\\Mox\\Data\\Befunde\\fehlt.pdf", 1));
  EXPECT_EQ(m_shell->opened.size(), 1u);
  EXPECT_TRUE(OpenFileByType(nullptr, "C:\\Mox\\x.pdf", 1));  // no wait, no copy
  EXPECT_EQ(m_shell->opened.back().file, "C:\\Mox\\x.pdf");
  m_shell->fail = true;
  // The plain variant reports a failed shell start as false.
  EXPECT_FALSE(OpenFileByType(nullptr, "C:\\Mox\\x.pdf", 1));
}

}  // namespace
