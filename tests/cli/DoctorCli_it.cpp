// `moxfremd doctor` on a demo root: nothing fails there, and each check
// turns WARN or FAIL on the fault it is there to find, with the exit status
// following the worst line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "host/Workstation.h"
#include "store/Sql.h"
#include "testkit/DemoRootCli.h"
#include "testkit/TextLines.h"

namespace {

namespace fs = std::filesystem;

// Each test runs the CLI through Cli() on the root given by Root(); the two static helpers read
// its output and change the machine parameters.
class DoctorCli : public testkit::DemoRootCli {
 protected:
  // The lines of one check ("database integrity"), as "LEVEL rest".
  static std::vector<std::string> LinesOf(const testkit::CliResult& r, const std::string& check) {
    // Keeps a line only if the text after its first space starts with the check name plus a colon.
    // "WARN trace rotation: ..." matches "trace rotation", but "ebz keys: ..." does not match
    // "ebz", so a check name that begins another one picks up only its own lines.
    std::vector<std::string> out;
    for (const auto& line : testkit::Lines(r.out)) {
      const auto space = line.find(' ');
      if (space != std::string::npos && line.compare(space + 1, check.size() + 1, check + ":") == 0) out.push_back(line);
    }
    return out;
  }
  static void SetIni(const std::string& key, const std::string& value) {
    // A failed ASSERT here returns only from this helper, so the calling lambda goes on and the
    // faulty row shows up in its later expectations.
    ASSERT_TRUE(SetMoxMachineParameter(key, value).ok());
  }
};

TEST_F(DoctorCli, AFreshDemoRootIsAllOkInLinesAndJson) {
  const auto text = Cli("doctor");
  EXPECT_EQ(text.rc, 0) << text.out << text.err;
  const auto lines = testkit::Lines(text.out);
  // The demo root must yield at least 12 lines, and each one must carry level OK.
  ASSERT_GE(lines.size(), 12u);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("OK ", 0), 0u) << line;
  // Each named check must print at least one line, so a check that quietly prints nothing also
  // fails the test.
  for (const char* check : {"registry hives", "workstation folders", "trace settings", "trace rotation", "database schema",
                            "database integrity", "database settings", "vddsmedia programs", "platform client",
                            "labinvoice schemas", "taxexport definition", "ebz certificates", "ebz keys", "programs table", "ident url", "ebz telematics", "payment terminal", "payment bank-data",
                            "fingerprint sdk", "ebz schemas"})
    EXPECT_FALSE(LinesOf(text, check).empty()) << check;
  // The demo's imaging programs are our simulators, and are said to be.
  for (const auto& line : LinesOf(text, "vddsmedia programs")) EXPECT_NE(line.find("simulator"), std::string::npos) << line;

  const auto json = Cli("doctor --json");
  EXPECT_EQ(json.rc, 0);
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["status"], "OK");
  // The JSON form must list one entry per text line, and its "ok" count must equal that number
  // when nothing warns or fails.
  ASSERT_EQ(doc["checks"].size(), lines.size());
  EXPECT_EQ(doc["ok"], lines.size());
  for (const auto& c : doc["checks"]) {
    EXPECT_EQ(c["level"], "OK");
    EXPECT_FALSE(c["integration"].get<std::string>().empty());
    EXPECT_FALSE(c["found"].get<std::string>().empty());
  }
  // Exit status 2 comes back here even though every check is OK, so the option itself is refused.
  EXPECT_EQ(Cli("doctor --verbose").rc, 2);
}

// Each row: a fault put into the demo root, the check that must name it and
// how, and how to take the fault out again so the next row starts clean.
TEST_F(DoctorCli, EachCheckFindsItsFault) {
  const fs::path root = Root();
  const fs::path vdds = Native("C:\\Programme\\VddsSim\\vddsmedia.exe");
  const fs::path quilon = Native("C:\\Programme\\Quilon\\Quilon.exe");
  const fs::path telemed = Native("C:\\Programme\\telemed\\telemed.exe");
  const fs::path moxegk = root / "plugins" / "libmoxegk.so";
  const fs::path mkl32 = root / "plugins" / "libMKL32.so";
  const fs::path stylesheet = Native("C:\\Mox\\DataRO\\Telematik\\Stylesheet_EBZ_2.1.0.xsl");
  const fs::path key = root / "plugins" / "moxegk-karten" / "SMCB.key";
  fs::path schema;
  // Takes any .xsd in the folder, the last one in directory order; the labinvoice row only needs
  // one shipped schema to change.
  for (const auto& e : fs::directory_iterator(Native("C:\\Mox\\DataRO\\Laborabrechnung")))
    if (e.path().extension() == ".xsd") schema = e.path();
  const fs::path dtd = Native("C:\\Mox\\DataRO\\GDPdU\\gdpdu-01-08-2002.dtd");
  const fs::path db = root / "practice.sqlite";
  // Every row either removes or rewrites one of these files, so each must exist before the first
  // row runs.
  ASSERT_TRUE(fs::exists(vdds) && fs::exists(quilon) && fs::exists(telemed) && fs::exists(moxegk) && fs::exists(mkl32) && fs::exists(stylesheet) &&
              fs::exists(key) && fs::exists(dtd) && fs::exists(db));
  ASSERT_FALSE(schema.empty());

  // Holds the bytes of the one file the current row changes. keep overwrites it, so each row's
  // undo must run before the next row's fault.
  std::string saved;
  auto keep = [&](const fs::path& p) { saved = testkit::ReadFileBytes(p); };
  // Rewrites the kept bytes and sets mode 0755. This puts back the executable bits on a file that
  // was removed, and on the platform client after the row that cut its mode to owner read and
  // write.
  auto put = [&](const fs::path& p) {
    testkit::WriteFileBytes(p, saved);
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  };
  struct Case {
    const char* check;
    const char* level;  // of the faulty line
    const char* says;   // part of what it found
    std::function<void()> fault, undo;
    // Only the certificates row sets this: "--now" with a date far ahead makes the shipped
    // certificates count as expired without touching any file.
    std::string globals = {};  // options before the command
  };
  const Case cases[] = {
      {"registry hives", "FAIL", "system.reg",
       [&] { keep(root / "system.reg"), testkit::WriteFileBytes(root / "system.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A\n"); },
       [&] { testkit::WriteFileBytes(root / "system.reg", saved); }},
      {"workstation folders", "FAIL", "Doku", [&] { fs::remove_all(Native("C:\\Mox\\Doku")); },
       [&] { fs::create_directories(Native("C:\\Mox\\Doku")); }},
      {"trace settings", "WARN", "TraceGenerations=many", [&] { SetIni("TraceGenerations", "many"); },
       [&] { SetIni("TraceGenerations", "5"); }},
      {"trace rotation", "WARN", "without limit", [&] { SetIni("TraceMaxSizeKB", "0"); },
       [&] { SetIni("TraceMaxSizeKB", "10240"); }},
      {"trace rotation", "WARN", "not rotated",
       [&] {
         // Nothing may trace during the run, or that line would rotate the file.
         SetIni("TraceLevel", "0");
         // With a 1 KB limit, the 5000-byte log written next is over the limit and has not been
         // rotated, which is what the row expects doctor to report.
         SetIni("TraceMaxSizeKB", "1");
         testkit::WriteFileBytes(Native("C:\\Mox\\Log\\moxfremd.log"), std::string(5000, 'x'));
       },
       [&] {
         // Puts back the trace level and the 10240 KB limit that the other rows expect, and
         // removes the oversized log.
         SetIni("TraceLevel", "1");
         SetIni("TraceMaxSizeKB", "10240");
         fs::remove(Native("C:\\Mox\\Log\\moxfremd.log"));
       }},
      {"database settings", "WARN", "DbWriterWaitMs=-5", [&] { SetIni("DbWriterWaitMs", "-5"); },
       [&] { SetIni("DbWriterWaitMs", "10000"); }},
      {"database schema", "WARN", "schema",
       [&] {
         keep(db);
         // Opens the copy kept just before with a 5000 ms wait, so the database can be rewritten
         // from those saved bytes on undo.
         auto c = store::OpenSqlite(db, store::OpenMode::ReadWrite, std::chrono::milliseconds(5000));
         ASSERT_TRUE(c.ok());
         // Removing the row with the highest version makes the recorded schema version lower than
         // the newest one, which doctor reports as a schema WARN.
         ASSERT_TRUE(store::Execute(**c, "DELETE FROM schema_version WHERE version = (SELECT max(version) FROM schema_version)").ok());
       },
       [&] { testkit::WriteFileBytes(db, saved); }},
      {"database integrity", "FAIL", "",
       [&] {
         keep(db);
         std::string bytes = saved;
         // More than three 4096-byte blocks are needed so that the range changed below is not
         // empty.
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Flips bits in every 97th byte from offset 4104 up to the last 4096 bytes. In a
         // 16384-byte file these are bytes 4104, 4201 and so on, stopping below 12288.
         for (size_t i = 4096 + 8; i < bytes.size() - 4096; i += 97) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
         testkit::WriteFileBytes(db, bytes);
       },
       [&] { testkit::WriteFileBytes(db, saved); }},
      {"vddsmedia programs", "FAIL", "does not exist", [&] { keep(vdds), fs::remove(vdds); }, [&] { put(vdds); }},
      {"vddsmedia programs", "FAIL", "simulator",
       [&] {
         keep(vdds);
         // Swaps the program for a script that names a root and a program that do not exist, so
         // that this row's FAIL line mentions "simulator".
         testkit::WriteFileBytes(vdds, "#!/bin/bash\nexport MOXFREMD_ROOT='/x'\nexec '/nonexistent/mox-vddsmedia' \"$@\"\n");
       },
       [&] { put(vdds); }},
      {"programs table", "FAIL", "telemed.exe", [&] { keep(telemed), fs::remove(telemed); }, [&] { put(telemed); }},
      {"ident url", "FAIL", "no http",
       [&] { ASSERT_EQ(Cli("reg add 'HKLM\\Software\\Kelto\\Mox\\VDDSiDENT' /v Url /d 'ftp://x/' /f").rc, 0); },
       [&] { ASSERT_EQ(Cli("reg delete 'HKLM\\Software\\Kelto\\Mox\\VDDSiDENT' /v Url /f").rc, 0); }},
      {"ebz schemas", "FAIL", "Stylesheet_EBZ_2.1.0.xsl", [&] { keep(stylesheet), fs::remove(stylesheet); },
       [&] { testkit::WriteFileBytes(stylesheet, saved); }},
      {"ebz telematics", "WARN", "not installed", [&] { keep(moxegk), fs::remove(moxegk); }, [&] { put(moxegk); }},
      {"payment terminal", "FAIL", "does not load", [&] { keep(mkl32), testkit::WriteFileBytes(mkl32, "not a library"); },
       [&] { put(mkl32); }},
      {"platform client", "FAIL", "not a runnable",
       [&] { keep(quilon), fs::permissions(quilon, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace); },
       [&] { put(quilon); }},
      {"labinvoice schemas", "FAIL", "differs", [&] { keep(schema), testkit::WriteFileBytes(schema, saved + " "); },
       [&] { testkit::WriteFileBytes(schema, saved); }},
      {"taxexport definition", "FAIL", "missing", [&] { keep(dtd), fs::remove(dtd); },
       [&] { testkit::WriteFileBytes(dtd, saved); }},
      {"ebz keys", "FAIL", "SMCB.key", [&] { fs::permissions(key, fs::perms::group_read, fs::perm_options::add); },
       [&] { fs::permissions(key, fs::perms::group_read, fs::perm_options::remove); }},
      {"ebz certificates", "FAIL", "expired", [] {}, [] {}, "--now 21000101000000 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.check) + " " + c.says);
    // A clean doctor run before every fault shows that the previous row's undo really restored the
    // root.
    const auto before = Cli("doctor");
    ASSERT_EQ(before.rc, 0) << before.out;
    c.fault();
    // The row's global options go in front of "doctor", the place where global options belong.
    const auto after = Cli(c.globals + "doctor");
    const auto lines = LinesOf(after, c.check);
    ASSERT_FALSE(lines.empty()) << after.out;
    const auto faulty = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      // The line must start with the row's level and contain its text. The integrity row's text is
      // empty, and find("") returns 0, so any FAIL line of that check matches.
      return l.rfind(std::string(c.level) + " ", 0) == 0 && l.find(c.says) != std::string::npos;
    });
    ASSERT_NE(faulty, lines.end()) << after.out;
    // Every faulty line must carry a " | fix: " hint for the operator.
    EXPECT_NE(faulty->find(" | fix: "), std::string::npos) << *faulty;
    // The exit status follows the worst line: 2 for a FAIL and 1 for a WARN.
    EXPECT_EQ(after.rc, std::string(c.level) == "FAIL" ? 2 : 1) << after.out;
    c.undo();
  }
  // After all rows have been undone, the root must be fully clean again.
  EXPECT_EQ(Cli("doctor").rc, 0);
}

}  // namespace
