// The player list in the parameter pool and the call's address, URL and answer rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"
#include "patientcall/MeditecConnect.h"
#include "patientcall/MeditecPlayerList.h"
#include "support/CodePage.h"
#include "testkit/Children.h"
#include "testkit/PracticeDb.h"

using patientcall::SMeditecPlayer;

namespace {

class PlayerListTest : public testkit::PracticeDbRoot {
 protected:
  // Writes each non-empty field of one entry straight into the parameter pool under its key,
  // bypassing WritePlayerList, so tests can build gaps and half-filled entries; an empty field is
  // not stored at all.
  void Store(const std::string& scope, int index, const std::string& n, const std::string& l, const std::string& k) {
    CZParPool pool;
    for (auto [letter, value] : {std::pair{'n', n}, {'l', l}, {'k', k}})
      if (!value.empty()) {
        ASSERT_TRUE(pool.StoreParam(5, patientcall::PlayerParamKey(scope, index, letter), value));
      }
  }
  // Renders each player as index:name so an assertion shows which stored index an entry came from.
  static std::vector<std::string> Names(const std::vector<SMeditecPlayer>& players) {
    std::vector<std::string> names;
    for (const auto& p : players) names.push_back(std::to_string(p.index) + ":" + p.name);
    return names;
  }
};

TEST_F(PlayerListTest, KeysAreBlankPaddedIndexesAfterScope) {
  // The key is mdtc, then the scope, then the index right-aligned in three columns padded with
  // blanks, then the field letter; scope WZ, index 0 and letter n give "mdtcWZ  0n". With an empty
  // scope, index 999 fills all three columns.
  EXPECT_EQ(patientcall::PlayerParamKey("WZ", 0, 'n'), "mdtcWZ  0n");
  EXPECT_EQ(patientcall::PlayerParamKey("WZ", 42, 'l'), "mdtcWZ 42l");
  EXPECT_EQ(patientcall::PlayerParamKey("", 999, 'k'), "mdtc999k");
}

TEST_F(PlayerListTest, AnEmptyEntryEndsTheListAndIncompleteOnesAreSkippedOnlyForTheCall) {
  // Reading walks up from index 0 and stops at the first index with no field at all. The flag true
  // also drops entries with an empty field but keeps the original indexes, so C still reads as
  // 2:C.
  Store("WZ", 0, "A", "a.local", "k0");
  Store("WZ", 1, "B", "", "k1");  // incomplete
  Store("WZ", 2, "C", "c.local", "k2");
  Store("WZ", 4, "E", "e.local", "k4");  // behind the empty entry 3
  EXPECT_EQ(Names(patientcall::ReadPlayerList("WZ", false)), (std::vector<std::string>{"0:A", "1:B", "2:C"}));
  EXPECT_EQ(Names(patientcall::ReadPlayerList("WZ", true)), (std::vector<std::string>{"0:A", "2:C"}));
}

// Index 2 is empty, so D at index 3 is never reached, whatever the flag.
TEST_F(PlayerListTest, EntriesZeroOneAndThreeWithTwoEmptyReadAsTwo) {
  Store("WZ", 0, "A", "a", "k");
  Store("WZ", 1, "B", "b", "k");
  Store("WZ", 3, "D", "d", "k");
  EXPECT_EQ(Names(patientcall::ReadPlayerList("WZ", false)), (std::vector<std::string>{"0:A", "1:B"}));
  EXPECT_EQ(Names(patientcall::ReadPlayerList("WZ", true)), (std::vector<std::string>{"0:A", "1:B"}));
}

TEST_F(PlayerListTest, WritingReplacesEveryStoredEntryOfTheScopeOnly) {
  Store("WZ", 0, "A", "a", "k");
  Store("WZ", 1, "B", "b", "k");
  Store("WZ", 3, "Stale", "s", "k");  // behind a gap: must not come back as entry 3
  Store("WZX", 0, "Other", "o", "k");
  // Six rows, two of them fully empty and N2 without a location. Writing renumbers the non-empty
  // rows 0 to 3, keeps the incomplete N2 and removes the scope's old entries, Stale at index 3
  // among them.
  const std::vector<SMeditecPlayer> grid{
      {"N1", "l1", "k1"}, {"", "", ""}, {"N2", "", "k2"}, {"N3", "l3", "k3"}, {"N4", "l4", "k4"}, {"", "", ""}};
  ASSERT_TRUE(patientcall::WritePlayerList("WZ", grid).ok());
  // Empty rows are left out, so none of them hides the rows behind it.
  EXPECT_EQ(Names(patientcall::ReadPlayerList("WZ", false)),
            (std::vector<std::string>{"0:N1", "1:N2", "2:N3", "3:N4"}));
  EXPECT_TRUE(patientcall::ReadPlayer("WZ", 4).AllEmpty());
  EXPECT_EQ(patientcall::ReadPlayer("WZ", 1).location, "");
  // WZX starts with WZ yet keeps its entry, so the write matches its scope exactly rather than by
  // prefix.
  EXPECT_EQ(Names(patientcall::ReadPlayerList("WZX", false)), (std::vector<std::string>{"0:Other"}));

  // Writing an empty list clears the scope entirely.
  ASSERT_TRUE(patientcall::WritePlayerList("WZ", {}).ok());
  EXPECT_TRUE(patientcall::ReadPlayerList("WZ", false).empty());
  CZParPool pool;
  int left = 0;
  // The prefix mdtcWZ also matches mdtcWZX; the three keys left are the n, l and k fields of the
  // WZX entry.
  for (int st = pool.GetByTeilKuerzel("mdtcWZ"); st == kKtOk; st = pool.Next()) ++left;
  EXPECT_EQ(left, 3);  // only the other scope's entry
}

TEST_F(PlayerListTest, AFailedWriteLeavesTheOldList) {
  Store("WZ", 0, "A", "a", "k");
  // Closing the database makes the write fail, and after reopening the old entry is still there,
  // so the failed write removed nothing.
  dbDatabase.Close();
  EXPECT_FALSE(patientcall::WritePlayerList("WZ", {{"B", "b", "k"}}).ok());
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  EXPECT_EQ(Names(patientcall::ReadPlayerList("WZ", false)), (std::vector<std::string>{"0:A"}));
}

// Two processes change their own entry at once, each counting up in its
// key: a change that rewrote the other's entry as it had read it earlier
// would set that count back.
TEST_F(PlayerListTest, TwoProcessesChangingTheListAtOnceLoseNoChange) {
  // Both keys start at "0" so each child can parse its key and count it up.
  ASSERT_TRUE(patientcall::WritePlayerList("WZ", {{"A", "a", "0"}, {"B", "b", "0"}}).ok());
  constexpr int kChanges = 40;
  // Closed before forking so the parent and the children share no connection; each child, and
  // afterwards the parent, opens its own.
  host::ClosePracticeDatabase();  // each process opens its own connections
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Exit code 90 marks a failed open, and 1 marks failed writes; WaitForChild must return 0
      // for both children.
      if (!host::OpenPracticeDatabase()) _exit(90);
      int failures = 0;
      for (int i = 0; i < kChanges; ++i) {
        // Each round reads only this child's entry and writes it back through SetPlayer. If
        // SetPlayer rewrote the other entry from an older read, that count would fall back and end
        // below 40.
        SMeditecPlayer mine = patientcall::ReadPlayer("WZ", w);
        mine.key = std::to_string(std::stoi(mine.key) + 1);
        if (!patientcall::SetPlayer("WZ", w, mine)) ++failures;
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children[w] = pid;
  }
  const auto deadline = std::chrono::steady_clock::now() + testkit::kTestDeadline;
  // Both children share one deadline taken from kTestDeadline rather than each getting a full one.
  for (pid_t pid : children) EXPECT_EQ(testkit::WaitForChild(pid, deadline), 0) << "writer " << pid;
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
  const auto players = patientcall::ReadPlayerList("WZ", false);
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0].key, std::to_string(kChanges));
  EXPECT_EQ(players[1].key, std::to_string(kChanges));
}

TEST_F(PlayerListTest, SetAndDeleteRefuseGapsAndMissingEntries) {
  Store("WZ", 0, "A", "a", "k");
  // Index 2 would leave a gap after the single entry and -1 is out of range, so both are refused
  // as InvalidArgument; deleting an index that holds no entry gives NotFound.
  const struct {
    bool set;
    int index;
    support::Errc code;
  } cases[] = {{true, 2, support::Errc::InvalidArgument}, {true, -1, support::Errc::InvalidArgument},
               {false, 1, support::Errc::NotFound}, {false, -1, support::Errc::NotFound}};
  for (const auto& c : cases) {
    auto st = c.set ? patientcall::SetPlayer("WZ", c.index, {"X", "x", "k"}) : patientcall::DeletePlayer("WZ", c.index);
    ASSERT_FALSE(st.ok()) << c.set << " " << c.index;
    EXPECT_EQ(st.error().code, c.code) << st.error().message;
  }
  EXPECT_EQ(Names(patientcall::ReadPlayerList("WZ", false)), (std::vector<std::string>{"0:A"}));
}

TEST(PlayerAddressTest, LocationRules) {
  const struct {
    const char* location;
    const char* address;
    const char* why;
  } cases[] = {
      {"192.168.1.20/", "http://192.168.1.20:3178", "bare address with trailing slash"},
      {"//player.local//", "http://player.local:3178", "slashes on both sides"},
      {"http://player.local:3178", "http://player.local:3178", "complete: unchanged"},
      {"http://player.local:3178/", "http://player.local:3178", "complete with slash"},
      {"player.local:8080", "http://player.local:8080", "own port kept (would be :8080:3178)"},
      {"http://127.0.0.1:49152", "http://127.0.0.1:49152", "own port kept"},
      {"HTTP://Player", "HTTP://Player:3178", "scheme in capitals is not doubled"},
      {"https://player.local", "https://player.local:3178", "https kept"},
      {"player.local/wz", "http://player.local:3178/wz", "port behind the host, not the path"},
      {"[::1]", "http://[::1]:3178", "IPv6 without port"},
      {"[::1]:8080", "http://[::1]:8080", "IPv6 with port"},
      {"player:", "http://player::3178", "a colon without digits is no port"},
  };
  for (const auto& c : cases) EXPECT_EQ(patientcall::PlayerAddress(c.location), c.address) << c.why;
}

TEST(PlayerAddressTest, TextAndKeyAreEncodedAsUtf8) {
  // The text is converted from the ANSI code page to UTF-8 before percent-encoding, so ü becomes
  // %C3%BC; space, &, :, ?, + and = are encoded in both the text and the key, and the location
  // follows the address rules above.
  EXPECT_EQ(patientcall::PatientCallUrl("wz", support::Ansi("Frau Müller & Sohn: Zimmer 2?"), "a+b=c&d"),
            "http://wz:3178/external/patientenruf?text=Frau%20M%C3%BCller%20%26%20Sohn%3A%20Zimmer%202%3F"
            "&key=a%2Bb%3Dc%26d");
  // Empty text and key still give both parameters, with empty values.
  EXPECT_EQ(patientcall::PatientCallUrl("wz", "", ""), "http://wz:3178/external/patientenruf?text=&key=");
}

TEST(PlayerAnswerTest, OnlyABooleanTrueSuccessCounts) {
  const struct {
    const char* body;
    bool success;
  } cases[] = {
      {R"({"success": true})", true},
      {R"({"success":true,"shown":"x"})", true},
      {R"({"success": false})", false},
      {R"({"success": "true"})", false},
      {R"({"success": 1})", false},
      {R"({"shown": true})", false},
      {R"([{"success": true}])", false},
      {R"({"success": true)", false},
      {"<html>ok</html>", false},
      {"", false},
      {"true", false},
  };
  // Only a JSON object whose success member is the literal true counts. A string or number true,
  // an array, truncated JSON, HTML, an empty body and a bare true are all failures.
  for (const auto& c : cases) EXPECT_EQ(patientcall::IsSuccessAnswer(c.body), c.success) << c.body;
}

}  // namespace
