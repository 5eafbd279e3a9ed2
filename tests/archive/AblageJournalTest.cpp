// The filing journal on its own: what it reads back, what it keeps without
// reading it, and what it refuses.
#include <gtest/gtest.h>

#include "archive/AblageJournal.h"
#include "moxfremd/MoxArchiv.h"
#include "testkit/TestRoot.h"

namespace {

using archive::AblageJournal;
using Stand = archive::AblageSchritt::Stand;

class AblageJournalTest : public testkit::TestRoot {};

TEST_F(AblageJournalTest, ReadsItsRecordsKeepsOtherLinesAndRefusesWhatItMustNot) {
  const auto file = Native(AblageJournal::Path());
  // A tab or line break in a text cannot split the record.
  const SAblageDocument doc{"C:\\Briefe\\a.pdf", "Brief\tmit\nUmbruch", {}, {}};
  const std::string key = archive::AblageKey("1001", "Briefe", 13, doc);
  testkit::WriteFileBytes(file, "von Hand\n" "importiert\t1\t1001\t1\t\t" + key + "\n");
  {
    AblageJournal journal;
    ASSERT_TRUE(journal.Open().ok());
    AblageJournal second;
    auto busy = second.Open();
    ASSERT_FALSE(busy.ok());  // one filing at a time
    EXPECT_EQ(busy.error().code, support::Errc::Busy);
    const auto at = journal.Take(key);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(journal[*at].stand, Stand::Importiert);
    EXPECT_EQ(journal[*at].diskId, 1001);
    EXPECT_FALSE(journal.Take(key).has_value());  // a record serves one document of a run
    EXPECT_FALSE(journal.Take(archive::AblageKey("1001", "Briefe", 7, doc)).has_value());
    journal.DropRun();
    ASSERT_TRUE(journal.Save().ok());
  }
  EXPECT_EQ(testkit::ReadFileBytes(file), "von Hand\n");
  testkit::WriteFileBytes(file, std::string(AblageJournal::kMaxFileSize + 1, 'x'));
  AblageJournal tooLarge;
  EXPECT_FALSE(tooLarge.Open().ok());
  EXPECT_EQ(std::filesystem::file_size(file), AblageJournal::kMaxFileSize + 1);
}

}  // namespace
